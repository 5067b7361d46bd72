// The match map scenes: one scene per map of the match set-up
// (data/setup/match_setup.json, its `maps` list, indexed like the catalogue's
// listMaps), listed in the engine's build by RegisterMapScenes. Map 0 is the
// tutorial's house and its scene is "LevelMapTutorial"; map i is "LevelMap"
// followed by i.
//
// A map scene's builder places the map's props from the map's entities file:
// one group object per kind of standing map furniture (doors, double doors,
// fences, gates, chests, wardrobes, lockers), in the order the kind first
// appears in the file, each prop an object named after its entity at the
// entity's place and heading; then the one SceneLoadProps of the scene with
// those groups, and (every map but the tutorial's) the match director. Pickups, spawn points, zones and triggers are simulation
// entities the views show, not scene props.
//
// The map table (MapInfo: scene name and map asset id, the asset id being the
// map file's path under the data folder without ".map.json") is sorted by
// scene name and kept per engine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ht {

struct MapInfo {
  std::string Scene;
  std::string Guid;  // the map asset's id, e.g. "maps/old_schoolyard/old_schoolyard"
  int32_t idMap = -1;
};

// False with `error` when the set-up or a map's entities file cannot be read;
// the maps read before the failure stay listed.
bool RegisterMapScenes(const std::string& dataDir, std::string& error);

class MapScenes {
 public:
  static constexpr const char* kTutorialScene = "LevelMapTutorial";
  // The table of this engine's registered map scenes, sorted by scene name.
  static const std::vector<MapInfo>& Table();
  static std::optional<MapInfo> GetMapInfoByGUID(const std::string& guid);
  // The scene of map `idMap`; empty when no such map is registered.
  static std::string SceneOfMap(int32_t idMap);
};

}  // namespace ht
