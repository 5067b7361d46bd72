// AssetPackStore: the device's download service for asset packs, as a headless device
// has it. A pack is a folder of the game's content; asking for it downloads its size in
// bytes at `bytesPerSecond` of the caller's clock (Advance), so progress is seen over
// frames. A pack whose folder is missing fails. No threads: the caller advances it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace ht {

class AssetPackStore {
 public:
  enum class Status { NotRequested, Downloading, Completed, Failed };
  struct Pack {
    Status status = Status::NotRequested;
    uint64_t totalBytes = 0, downloadedBytes = 0;
    std::filesystem::path folder;
  };

  static AssetPackStore& Shared();

  std::filesystem::path contentRoot;  // where pack folders are; empty: $HT_DATA_DIR or "data"
  double bytesPerSecond = 64.0 * 1024 * 1024;

  // Starts (or keeps) the download of the pack whose folder is `relativeFolder` under
  // the content root.
  const Pack& Request(const std::string& name, const std::filesystem::path& relativeFolder);
  void Advance(double seconds);
  const Pack* Find(const std::string& name) const;
  void Reset() { packs.clear(); }

 private:
  std::map<std::string, Pack> packs;
};

}  // namespace ht
