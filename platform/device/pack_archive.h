// Asset packs on the wire: the archive one pack travels as, and the pack server's
// manifest that names every pack with its size and SHA-256.
//
// Archive: "HTPACK 1\n", the file count and "\n", one line "<path>\t<size>\n" per file,
// then the files' bytes in the same order, nothing after them. Paths are relative to the
// game's data folder ("models/item/0001.json"): parts of letters, digits, '.', '_' and
// '-', separated by '/', none of them "." or "..". The reader refuses anything else
// (bad header, a path that could leave a folder, sizes that do not add up to the bytes,
// too many or too large files) with the reason, and never throws.
//
// Manifest (JSON): {"packs": [{"name": "item", "size": 181234, "sha256": "<64 hex>"}, ...]}
// in download order; names are 1 to 32 lower-case letters and digits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ht {

struct PackFile {
  std::string path;   // relative to the data folder
  std::string bytes;
};

struct PackManifestEntry {
  std::string name;
  uint64_t size = 0;
  std::string sha256;  // lower-case hex
};

inline constexpr size_t kMaxPackFiles = 4096;
inline constexpr uint64_t kMaxPackBytes = 256ull * 1024 * 1024;
inline constexpr size_t kMaxManifestPacks = 64;

std::string WritePackArchive(const std::vector<PackFile>& files);
bool ReadPackArchive(std::string_view bytes, std::vector<PackFile>& files, std::string& error);
bool IsSafePackPath(std::string_view path);

std::string WritePackManifest(const std::vector<PackManifestEntry>& packs);
bool ReadPackManifest(std::string_view text, std::vector<PackManifestEntry>& packs, std::string& error);
bool IsPackName(std::string_view name);

}  // namespace ht
