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

// The rules ask for the running map many times per tick: the last asset
// found is kept. Assets are never removed or replaced, so it stays right.
const AssetBase* AssetDatabase::Find(uint64_t id) const {
  if (id != 0 && id == lastId_) return last_;
  auto it = assets_.find(id);
  if (it == assets_.end()) return nullptr;
  lastId_ = id;
  last_ = it->second.get();
  return last_;
}

}  // namespace ht
