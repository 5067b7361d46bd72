/*
 * Finds the running map by going from frame to context to asset database, ending in null when
 * either is absent.
 */
#include "platform/simengine/map_asset.h"

#include "platform/simengine/frame.h"

namespace ht {

int32_t MapAsset::FindNavMesh(const std::string& meshName) const {
  // With duplicate names the first mesh wins.
  for (size_t i = 0; i < navMeshes.size(); ++i)
    if (navMeshes[i].name == meshName) return int32_t(i);
  return -1;
}

const AssetDatabase* Assets(const Frame& f) {
  return f.Context() ? f.Context()->Service<AssetDatabase>() : nullptr;
}

const MapAsset* CurrentMap(const Frame& f) {
  const AssetDatabase* db = Assets(f);
  return db ? db->Get<MapAsset>(f.Global().map) : nullptr;
}

}  // namespace ht
