// A map as an asset: its static physics, its navigation meshes, named
// points, and its entity list (index = map entity id). The running map is
// the one the frame's global record names; the engine's services reach it
// through the asset database installed on the simulation context.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/simengine/asset_database.h"
#include "platform/simengine/navmesh.h"
#include "platform/simengine/physics_scene.h"

namespace ht {

class Frame;

class MapAsset : public AssetBase {
 public:
  std::string name;
  PhysicsSceneData physics;
  std::vector<NavMesh> navMeshes;
  std::vector<EntityPrototype> entities;
  std::map<std::string, FPVector3> markers;
  AssetRef userAsset;  // the game's set-up asset this map names

  // -1 when the map has no mesh of that name.
  int32_t FindNavMesh(const std::string& meshName) const;
};
using MapAssetRef = AssetRefT<MapAsset>;

// The asset database of the frame's simulation, or null.
const AssetDatabase* Assets(const Frame& f);
// The map the frame runs on, or null.
const MapAsset* CurrentMap(const Frame& f);

}  // namespace ht
