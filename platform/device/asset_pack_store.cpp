#include "platform/device/asset_pack_store.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

namespace ht {

AssetPackStore& AssetPackStore::Shared() {
  static AssetPackStore store;
  return store;
}

const AssetPackStore::Pack& AssetPackStore::Request(const std::string& name,
                                                    const std::filesystem::path& relativeFolder) {
  Pack& pack = packs[name];
  if (pack.status != Status::NotRequested && pack.status != Status::Failed) return pack;
  std::filesystem::path root = contentRoot;
  if (root.empty()) {
    const char* dir = std::getenv("HT_DATA_DIR");
    root = dir != nullptr ? std::filesystem::path(dir) : std::filesystem::path("data");
  }
  pack = Pack{};
  pack.folder = root / relativeFolder;
  std::error_code ec;
  if (!std::filesystem::is_directory(pack.folder, ec)) {
    pack.status = Status::Failed;
    return pack;
  }
  for (auto it = std::filesystem::recursive_directory_iterator(pack.folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    if (it->is_regular_file(ec)) pack.totalBytes += it->file_size(ec);
  pack.status = Status::Downloading;
  return pack;
}

void AssetPackStore::Advance(double seconds) {
  const double budget = std::max(0.0, seconds) * bytesPerSecond;
  for (auto& [name, pack] : packs) {
    if (pack.status != Status::Downloading) continue;
    const uint64_t step = static_cast<uint64_t>(budget);
    pack.downloadedBytes = std::min(pack.totalBytes, pack.downloadedBytes + std::max<uint64_t>(step, 1));
    if (pack.downloadedBytes >= pack.totalBytes) pack.status = Status::Completed;
  }
}

const AssetPackStore::Pack* AssetPackStore::Find(const std::string& name) const {
  auto it = packs.find(name);
  return it == packs.end() ? nullptr : &it->second;
}

}  // namespace ht
