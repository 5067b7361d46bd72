#include "platform/simengine/asset_database.h"

namespace ht {

uint64_t AssetDatabase::IdFromPath(std::string_view path) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : path) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h == 0 ? 1 : h;
}

bool AssetDatabase::Add(std::shared_ptr<AssetBase> asset) {
  if (!asset) return false;
  if (asset->id == 0 && !asset->path.empty()) asset->id = IdFromPath(asset->path);
  if (asset->id == 0 || assets_.count(asset->id)) return false;
  uint64_t id = asset->id;
  assets_.emplace(id, std::move(asset));
  return true;
}

const AssetBase* AssetDatabase::Find(uint64_t id) const {
  auto it = assets_.find(id);
  return it == assets_.end() ? nullptr : it->second.get();
}

}  // namespace ht
