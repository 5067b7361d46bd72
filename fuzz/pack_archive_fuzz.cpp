// A pack's bytes and the pack service's manifest as the client reads them: what reads
// must be whole and safe (plain relative paths, sizes that add up), and written again it
// reads the same.
#include "fuzz/fuzz_target.h"
#include "platform/device/pack_archive.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = ht::fuzz::AsText(data, size);
  std::vector<ht::PackFile> files;
  std::string error;
  if (ht::ReadPackArchive(text, files, error)) {
    size_t total = 0;
    for (const auto& f : files) {
      if (!ht::IsSafePackPath(f.path)) __builtin_trap();
      total += f.bytes.size();
    }
    if (total > size) __builtin_trap();
    std::vector<ht::PackFile> again;
    if (!ht::ReadPackArchive(ht::WritePackArchive(files), again, error) || again.size() != files.size())
      __builtin_trap();
  }
  std::vector<ht::PackManifestEntry> packs;
  if (ht::ReadPackManifest(text, packs, error)) {
    std::vector<ht::PackManifestEntry> again;
    if (!ht::ReadPackManifest(ht::WritePackManifest(packs), again, error) || again.size() != packs.size())
      __builtin_trap();
  }
  return 0;
}
