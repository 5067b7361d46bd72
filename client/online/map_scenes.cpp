/*
 * Turns the match set-up into one buildable scene per map. Registration does all the file reading:
 * each map file leads to its entities file, whose entries are filtered into prop groups. The
 * groups are stored inside the scene builder handed to the engine, so building a scene later reads
 * no file. The lookups scan the same per-engine table that registration fills, so they find
 * nothing until it has run.
 */
#include "client/online/map_scenes.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "client/online/game_director.h"
#include "client/online/sim_scene_loader.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/scene.h"

namespace ht {

namespace {

namespace fs = std::filesystem;

// The standing furniture a map scene shows; the rest of a map's entities are
// shown by the simulation's views.
constexpr std::array<const char*, 7> kPropKinds = {"door", "doubleDoor", "fence", "gate",
                                                    "chest", "wardrobe", "locker"};

struct Prop {
  std::string name;
  Vector3 position;
  Vector3 eulerDegrees;
};
struct PropGroup {
  std::string kind;
  std::vector<Prop> props;
};

// Wrapped in a type of its own because the engine's state is asked for by type.
struct MapSceneTable {
  std::vector<MapInfo> table;
};

std::optional<nlohmann::json> ReadJson(const fs::path& file, std::string& error) {
  std::ifstream in(file);
  if (!in) {
    error = file.string() + ": cannot be read";
    return std::nullopt;
  }
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions switched off, malformed text comes back as a discarded value, so it ends in
  // the error below and not in a throw.
  auto j = nlohmann::json::parse(text.str(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    error = file.string() + ": not a JSON object";
    return std::nullopt;
  }
  return j;
}

// Anything but a three-element array gives a default vector, while a single bad element only
// zeroes itself: [1, "a", 3] reads as (1, 0, 3).
Vector3 ReadVector(const nlohmann::json& j) {
  if (!j.is_array() || j.size() != 3) return {};
  auto num = [&](size_t i) { return j[i].is_number() ? j[i].get<float>() : 0.f; };
  return Vector3{num(0), num(1), num(2)};
}

// The kind of an entity named "<kind><number>"; empty for sub-entities ("door1.autoOpen").
std::string KindOf(const std::string& name) {
  if (name.find('.') != std::string::npos) return {};
  // Strips trailing digits only: "door12" gives "door", "door" stays whole, and a name made of
  // digits alone gives an empty kind. The cast matters because isdigit is undefined for negative
  // char values.
  size_t end = name.size();
  while (end > 0 && std::isdigit(static_cast<unsigned char>(name[end - 1]))) --end;
  return name.substr(0, end);
}

bool ReadProps(const fs::path& mapFile, std::vector<PropGroup>& groups, std::string& error) {
  auto map = ReadJson(mapFile, error);
  if (!map) return false;
  const std::string entitiesFile = map->value("entitiesFile", "");
  if (entitiesFile.empty()) {
    error = mapFile.string() + ": no entitiesFile";
    return false;
  }
  // The entities file is named relative to the map file's own folder, not to the data folder.
  auto entities = ReadJson(mapFile.parent_path() / entitiesFile, error);
  if (!entities) return false;
  const auto list = entities->find("entities");
  if (list == entities->end() || !list->is_array()) {
    error = (mapFile.parent_path() / entitiesFile).string() + ": no entities list";
    return false;
  }
  for (const auto& e : *list) {
    // One malformed entry is skipped and does not fail the map.
    if (!e.is_object() || !e.contains("name") || !e["name"].is_string()) continue;
    const std::string name = e["name"].get<std::string>();
    const std::string kind = KindOf(name);
    // The kind must match exactly, case included, so "fencePost1" is dropped although it begins
    // with "fence".
    if (std::find(kPropKinds.begin(), kPropKinds.end(), kind) == kPropKinds.end()) continue;
    Prop p{name, {}, {}};
    if (auto c = e.find("components"); c != e.end() && c->is_object()) {
      if (auto t = c->find("Transform3D"); t != c->end() && t->is_object()) {
        p.position = ReadVector(t->value("position", nlohmann::json()));
        p.eulerDegrees = ReadVector(t->value("rotation", nlohmann::json()));
      }
    }
    // Groups keep the order of first appearance: door1, chest1, door2 become door (door1, door2),
    // then chest (chest1).
    auto g = std::find_if(groups.begin(), groups.end(), [&](const PropGroup& x) { return x.kind == kind; });
    if (g == groups.end()) {
      groups.push_back({kind, {}});
      // push_back may reallocate the vector and invalidate g, so it is taken again from the new
      // end.
      g = groups.end() - 1;
    }
    g->props.push_back(std::move(p));
  }
  return true;
}

void BuildMapScene(const std::vector<PropGroup>& groups, bool tutorial) {
  GameObject* root = GameObject::Create("Props");
  std::vector<Transform*> geos;
  for (const PropGroup& g : groups) {
    GameObject* group = GameObject::Create(g.kind, &root->transform());
    geos.push_back(&group->transform());
    for (const Prop& p : g.props) {
      GameObject* prop = GameObject::Create(p.name, &group->transform());
      prop->layer = 2;
      // Local values serve as the entity's place because neither the root nor the group is moved
      // here.
      prop->transform().SetLocalPosition(p.position);
      prop->transform().SetLocalRotation(Quaternion::Euler(p.eulerDegrees.x, p.eulerDegrees.y, p.eulerDegrees.z));
    }
  }
  GameObject* stager = GameObject::Create("SceneLoadProps");
  stager->AddComponent<SceneLoadProps>()->listGeos = std::move(geos);
  // The tutorial's house has a director of its own (the scripted tutorial's).
  if (!tutorial) GameObject::Create("GameDirector")->AddComponent<GameDirector>();
}

MapSceneTable& TableState() { return Engine::Current().State<MapSceneTable>(); }

}  // namespace

bool RegisterMapScenes(const std::string& dataDir, std::string& error) {
  const fs::path root(dataDir);
  auto setup = ReadJson(root / "setup/match_setup.json", error);
  if (!setup) return false;
  const auto maps = setup->find("maps");
  if (maps == setup->end() || !maps->is_array()) {
    error = (root / "setup/match_setup.json").string() + ": no maps list";
    return false;
  }
  auto& table = TableState().table;
  // Cleared only once the set-up has been read, so a failed read leaves the earlier table as it
  // was.
  table.clear();
  bool ok = true;
  for (size_t i = 0; i < maps->size(); ++i) {
    // A skipped entry still uses up its index: with a number in second place, the third entry
    // remains map 2.
    if (!(*maps)[i].is_string()) continue;
    const std::string file = (*maps)[i].get<std::string>();
    std::vector<PropGroup> groups;
    std::string why;
    if (!ReadProps(root / file, groups, why)) {
      // Only the first failure's message is kept; the loop goes on, so maps after a failed one are
      // registered too.
      if (ok) error = why;
      ok = false;
      continue;
    }
    MapInfo info;
    info.idMap = int32_t(i);
    info.Scene = i == 0 ? MapScenes::kTutorialScene : "LevelMap" + std::to_string(i);
    const std::string suffix = ".map.json";
    // "maps/a/a.map.json" becomes "maps/a/a"; a name without the suffix, or consisting of nothing
    // else, is kept whole.
    info.Guid = file.size() > suffix.size() && file.ends_with(suffix) ? file.substr(0, file.size() - suffix.size()) : file;
    const bool tutorial = i == 0;
    // Captured by value, since both locals are gone by the time the scene is built.
    SceneManager::AddToBuild(info.Scene, [groups, tutorial](Scene&) { BuildMapScene(groups, tutorial); });
    table.push_back(std::move(info));
  }
  // The order is by text, not by number: LevelMap10 comes before LevelMap2, and LevelMapTutorial
  // after both. A position in the table is therefore not a map id.
  std::sort(table.begin(), table.end(), [](const MapInfo& a, const MapInfo& b) { return a.Scene < b.Scene; });
  return ok;
}

// This is the live table, so a new registration invalidates references to its entries.
const std::vector<MapInfo>& MapScenes::Table() { return TableState().table; }

// If the set-up lists one file twice, both entries share an id and the first in scene-name order
// is returned.
std::optional<MapInfo> MapScenes::GetMapInfoByGUID(const std::string& guid) {
  for (const auto& m : Table())
    if (m.Guid == guid) return m;
  return std::nullopt;
}

std::string MapScenes::SceneOfMap(int32_t idMap) {
  for (const auto& m : Table())
    if (m.idMap == idMap) return m.Scene;
  return {};
}

}  // namespace ht
