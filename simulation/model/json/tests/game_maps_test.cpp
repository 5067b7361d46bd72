// The game's maps under data/maps: each loads, agrees with its catalogue
// entry, materialises into the entities its files describe, lets a walker
// reach every spawn point from every other, and survives a snapshot, both
// freshly materialised and after the rules have set the match up on it.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/simengine/byte_stream.h"
#include "platform/simengine/engine_components.h"
#include "platform/simengine/engine_services.h"
#include "platform/simengine/event.h"
#include "platform/simengine/frame.h"
#include "platform/simengine/io/map_loader.h"
#include "platform/simengine/io/prototype_readers.h"
#include "platform/simengine/prototype.h"
#include "platform/simengine/simulation.h"
#include "simulation/game/component_registration.h"
#include "simulation/game/hollowtide_game.h"
#include "simulation/model/bot_components.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/interactables.h"
#include "simulation/model/json/game_info_json.h"
#include "simulation/model/json/prototype_readers.h"
#include "simulation/model/loot_zone_spawn.h"
#include "simulation/model/singletons.h"
#include "simulation/model/tutorial_components.h"

namespace ht {
namespace {

using nlohmann::json;

const std::string kDataRoot = std::string(HT_SOURCE_DIR) + "/data";
const std::string kMapsRoot = kDataRoot + "/maps";
// The set-up asset the maps name as their user asset.
constexpr const char* kSetupAssetPath = "setup/match";

json ReadJson(const std::string& path) {
  std::ifstream in(path);
  EXPECT_TRUE(in) << "cannot read " << path;
  std::stringstream s;
  s << in.rdbuf();
  return json::parse(s.str());
}

struct MapEntry {
  int32_t idMap;
  std::string path;  // below data/maps
};

void PrintTo(const MapEntry& e, std::ostream* os) { *os << e.path; }

// The match set-up's map list, in the catalogue's listMaps order.
std::vector<MapEntry> MapIndex() {
  std::vector<MapEntry> out;
  const json doc = ReadJson(kDataRoot + "/setup/match_setup.json");
  const std::string prefix = "maps/";
  for (const auto& e : doc["maps"]) {
    std::string path = e.get<std::string>();
    EXPECT_EQ(path.rfind(prefix, 0), 0u) << path;
    out.push_back({int32_t(out.size()), path.substr(prefix.size())});
  }
  return out;
}

const PrototypeReaderRegistry& Readers() { return GameReaders(); }

const GameInfoData& Catalogue(bool tutorial) {
  static GameInfoData normal, tutorialCopy;
  static bool loaded = [] {
    std::string error;
    bool ok = LoadBuiltInCatalogues(kDataRoot, normal, tutorialCopy, error);
    EXPECT_TRUE(ok) << error;
    return ok;
  }();
  (void)loaded;
  return tutorial ? tutorialCopy : normal;
}

std::shared_ptr<MapAsset> Load(const MapEntry& entry) {
  MapLoadResult r = LoadMapFile(kMapsRoot + "/" + entry.path, Readers());
  std::string all;
  for (const auto& e : r.errors) all += e + "\n";
  EXPECT_TRUE(r.Ok()) << all;
  return r.map;
}

// Component name -> how many of the map's entities the entities file gives it.
std::map<std::string, int> AuthoredCounts(const MapEntry& entry) {
  const std::string mapPath = kMapsRoot + "/" + entry.path;
  const json mapJson = ReadJson(mapPath);
  const std::string dir = mapPath.substr(0, mapPath.find_last_of('/'));
  std::map<std::string, int> counts;
  const json doc = ReadJson(dir + "/" + mapJson["entitiesFile"].get<std::string>());
  for (const auto& e : doc["entities"])
    for (auto it = e["components"].begin(); it != e["components"].end(); ++it) counts[it.key()]++;
  return counts;
}

template <class T>
void AddPlain(EntityPrototype& proto, const char* name, const T& value) {
  proto.components.push_back(std::make_shared<PlainComponentPrototype<T>>(name, value));
}

template <class T>
int Count(const Frame& f) {
  return int(f.Filter<T>().size());
}

class GameMapsTest : public ::testing::TestWithParam<MapEntry> {
 protected:
  void SetUp() override {
    RegisterEngineComponents();
    RegisterGameComponents();
    map = Load(GetParam());
    ASSERT_NE(map, nullptr);
  }
  bool IsTutorial() const { return GetParam().idMap == 0; }
  const GameInfoData::Map& Record() const { return Catalogue(IsTutorial()).listMaps.at(size_t(GetParam().idMap)); }

  std::shared_ptr<MapAsset> map;
};

TEST(GameMapIndex, FollowsTheCatalogueMapList) {
  const auto index = MapIndex();
  for (bool tutorial : {false, true}) {
    const auto& maps = Catalogue(tutorial).listMaps;
    ASSERT_EQ(index.size(), maps.size());
    for (size_t i = 0; i < index.size(); ++i) {
      EXPECT_EQ(index[i].idMap, int32_t(i));
      // The folder and the map's own name are the same word, so a map is named one way everywhere.
      const std::string folder = index[i].path.substr(0, index[i].path.find('/'));
      EXPECT_EQ(index[i].path, folder + "/" + folder + ".map.json");
    }
  }
}

TEST_P(GameMapsTest, AgreesWithItsCatalogueEntry) {
  const auto& rec = Record();
  const std::string folder = GetParam().path.substr(0, GetParam().path.find('/'));
  EXPECT_EQ(map->name, folder);
  EXPECT_EQ(map->userAsset.id, AssetDatabase::IdFromPath(kSetupAssetPath));
  EXPECT_GE(map->FindNavMesh("NavMesh"), 0);

  Frame f;
  MaterializationContext ctx;
  MaterializeAll(f, map->entities, ctx);
  ASSERT_TRUE(ctx.Errors().empty()) << ctx.Errors().front();

  EXPECT_EQ(Count<SpawnComponent>(f), rec.maxPlayers) << "one spawn point per seat";
  EXPECT_GE(Count<SpawnPortalComponent>(f), 1);

  // Chests (closets and lockers included) only in zones the catalogue describes,
  // and every zone it describes has some; plain chests within the map's range.
  std::set<int32_t> chestZones;
  int plainChests = 0;
  for (EntityRef e : f.Filter<InteractableChest>()) {
    const auto* c = f.Get<InteractableChest>(e);
    EXPECT_GE(c->zone, 0);
    EXPECT_LT(c->zone, int32_t(rec.zones.size()));
    chestZones.insert(c->zone);
    if (!c->isCloset) ++plainChests;
    EXPECT_TRUE(f.Exists(c->iaPos)) << "a bot needs a place to stand at every chest";
    EXPECT_EQ(bool(c->isCloset), f.Has<InteractableHideoutFields>(e));
  }
  EXPECT_EQ(chestZones.size(), rec.zones.size());
  EXPECT_GE(plainChests, rec.chestsMin);
  EXPECT_LE(plainChests, rec.chestsMax);

  for (EntityRef e : f.Filter<EnviromentZone>()) {
    const auto* z = f.Get<EnviromentZone>(e);
    EXPECT_EQ(z->idMap, GetParam().idMap);
    EXPECT_GE(z->idZone, 0);
    EXPECT_LT(z->idZone, int16_t(rec.zones.size()));
  }

  // Weapons and ammunition name catalogue weapons, never the melee weapon.
  const auto& weapons = Catalogue(IsTutorial()).listWeapons;
  for (EntityRef e : f.Filter<WeaponFields>()) {
    const auto& d = f.Get<WeaponFields>(e)->data;
    ASSERT_GE(d.id, 1);
    ASSERT_LT(d.id, int32_t(weapons.size()));
    EXPECT_GE(d.rarity, int32_t(weapons[size_t(d.id)].minRarity));
    EXPECT_LT(d.rarity, int32_t(weapons[size_t(d.id)].rarities.size()));
    EXPECT_EQ(d.weaponSkinIndex, d.id - 1);
  }
  for (EntityRef e : f.Filter<AmmunitionFields>()) {
    const auto& a = f.Get<AmmunitionFields>(e)->ammoData;
    ASSERT_GE(a.WeaponId, 1);
    ASSERT_LT(a.WeaponId, int32_t(weapons.size()));
    EXPECT_EQ(a.Amount, weapons[size_t(a.WeaponId)].bulletsPack);
    // The loot thinning can only take away ammunition that has a static collider.
    EXPECT_GE(f.Get<InteractableFields>(e)->colliderIndex, 0);
  }
  const auto& heals = Catalogue(IsTutorial()).listHealItems;
  for (EntityRef e : f.Filter<HealFields>()) {
    const auto& h = f.Get<HealFields>(e)->healData;
    ASSERT_GE(h.healId, 0);
    ASSERT_LT(h.healId, int32_t(heals.size()));
    EXPECT_EQ(h.recover, heals[size_t(h.healId)].recover);
    EXPECT_EQ(h.time, heals[size_t(h.healId)].time);
    EXPECT_EQ(h.maxAmount, heals[size_t(h.healId)].maxAmount);
    EXPECT_EQ(f.Has<AppleHealFields>(e), h.healId == 1);
  }

  // Every locked door has a key of its colour somewhere on the map.
  std::set<int32_t> keyColours;
  for (EntityRef e : f.Filter<InteractableKey>()) keyColours.insert(f.Get<InteractableKey>(e)->colorId);
  for (EntityRef e : f.Filter<InteractableDoorFields>()) {
    const auto* d = f.Get<InteractableDoorFields>(e);
    if (d->isLocked) EXPECT_TRUE(keyColours.count(d->colorId)) << "colour " << d->colorId;
  }

  // A door's colliders all exist: the use trigger, the closed blocker (on at
  // the start) and the open leaves (off at the start).
  const auto& cols = map->physics.colliders;
  auto valid = [&](int32_t i) { return i >= 0 && size_t(i) < cols.size(); };
  for (EntityRef e : f.Filter<InteractableDoorFields>()) {
    const auto* d = f.Get<InteractableDoorFields>(e);
    ASSERT_TRUE(valid(d->colliderIndexClosed) && valid(d->colliderIndexOpenIn) && valid(d->colliderIndexOpenOut));
    EXPECT_TRUE(cols[size_t(d->colliderIndexClosed)].enabled);
    EXPECT_FALSE(cols[size_t(d->colliderIndexOpenIn)].enabled);
    EXPECT_FALSE(cols[size_t(d->colliderIndexOpenOut)].enabled);
    EXPECT_TRUE(cols[size_t(f.Get<InteractableFields>(e)->colliderIndex)].isTrigger);
  }
  for (EntityRef e : f.Filter<InteractableDoubleDoorFields>()) {
    const auto* d = f.Get<InteractableDoubleDoorFields>(e);
    for (int32_t i : {d->colliderIndexOpenInA, d->colliderIndexOpenOutA, d->colliderIndexOpenInB,
                      d->colliderIndexOpenOutB}) {
      ASSERT_TRUE(valid(i));
      EXPECT_FALSE(cols[size_t(i)].enabled);
    }
    ASSERT_TRUE(valid(d->colliderIndexClosed));
    EXPECT_TRUE(cols[size_t(d->colliderIndexClosed)].enabled);
  }
  for (EntityRef e : f.Filter<InteractableAutoOpenDoor>()) {
    const auto* a = f.Get<InteractableAutoOpenDoor>(e);
    EXPECT_TRUE(f.Has<InteractableDoorFields>(a->doorEntity) || f.Has<InteractableDoubleDoorFields>(a->doorEntity));
    ASSERT_TRUE(valid(a->colliderIndex));
    EXPECT_TRUE(cols[size_t(a->colliderIndex)].isTrigger);
  }
  // Static collider indexes belong to one interactable each.
  std::set<int32_t> owned;
  for (EntityRef e : f.Filter<InteractableFields>()) {
    int32_t i = f.Get<InteractableFields>(e)->colliderIndex;
    if (i >= 0) EXPECT_TRUE(owned.insert(i).second) << "collider " << cols[size_t(i)].name;
  }

  if (IsTutorial()) {
    std::set<int32_t> triggers, positions;
    for (EntityRef e : f.Filter<TutorialTrigger>()) triggers.insert(f.Get<TutorialTrigger>(e)->trigger);
    for (EntityRef e : f.Filter<TutorialPosition>()) positions.insert(f.Get<TutorialPosition>(e)->idPosition);
    // The two one-time phases and some repeating checkpoints (20 and above).
    EXPECT_TRUE(triggers.count(6));
    EXPECT_TRUE(triggers.count(17));
    EXPECT_TRUE(triggers.count(20));
    EXPECT_EQ(positions.size(), size_t(Count<TutorialPosition>(f)));
    EXPECT_GE(Count<ControllableWall>(f), 1);
  } else {
    EXPECT_EQ(Count<TutorialTrigger>(f), 0);
    EXPECT_EQ(Count<TutorialPosition>(f), 0);
  }
}

TEST_P(GameMapsTest, MaterialisesEveryAuthoredEntityAndComponent) {
  Frame f;
  MaterializationContext ctx;
  std::vector<EntityRef> created = MaterializeAll(f, map->entities, ctx);
  ASSERT_TRUE(ctx.Errors().empty()) << ctx.Errors().front();
  EXPECT_EQ(created.size(), map->entities.size());

  const auto counts = AuthoredCounts(GetParam());
  const std::map<std::string, int> got = {
      {"Transform3D", Count<Transform3D>(f)},
      {"PhysicsCollider3D", Count<PhysicsCollider3D>(f)},
      {"SpawnComponent", Count<SpawnComponent>(f)},
      {"SpawnPortalComponent", Count<SpawnPortalComponent>(f)},
      {"InteractableFields", Count<InteractableFields>(f)},
      {"InteractableDoorFields", Count<InteractableDoorFields>(f)},
      {"InteractableDoubleDoorFields", Count<InteractableDoubleDoorFields>(f)},
      {"InteractableAutoOpenDoor", Count<InteractableAutoOpenDoor>(f)},
      {"InteractableHideoutFields", Count<InteractableHideoutFields>(f)},
      {"InteractableObstacleFields", Count<InteractableObstacleFields>(f)},
      {"InteractableChest", Count<InteractableChest>(f)},
      {"LootAreaGenerator", Count<LootAreaGenerator>(f)},
      {"InteractableKey", Count<InteractableKey>(f)},
      {"InteractablePX", Count<InteractablePX>(f)},
      {"WeaponFields", Count<WeaponFields>(f)},
      {"AmmunitionFields", Count<AmmunitionFields>(f)},
      {"HealFields", Count<HealFields>(f)},
      {"AppleHealFields", Count<AppleHealFields>(f)},
      {"AutoInteract", Count<AutoInteract>(f)},
      {"AutoDestructItCanOnlyBeOne", Count<AutoDestructItCanOnlyBeOne>(f)},
      {"Collectable", Count<Collectable>(f)},
      {"CollectableAmmoInWeapon", Count<CollectableAmmoInWeapon>(f)},
      {"EnviromentZone", Count<EnviromentZone>(f)},
      {"ControllableWall", Count<ControllableWall>(f)},
      {"TutorialTrigger", Count<TutorialTrigger>(f)},
      {"TutorialPosition", Count<TutorialPosition>(f)},
      {"SingletonChestSetup", Count<SingletonChestSetup>(f)},
  };
  for (const auto& [name, n] : counts) {
    auto it = got.find(name);
    ASSERT_NE(it, got.end()) << "the test does not count " << name;
    EXPECT_EQ(it->second, n) << name;
  }
  for (const auto& [name, n] : got)
    if (!counts.count(name)) EXPECT_EQ(n, 0) << name;

  // Every match map has each kind of thing the rules play with.
  for (const char* name : {"SpawnComponent", "SpawnPortalComponent", "InteractableDoorFields",
                           "InteractableAutoOpenDoor", "InteractableHideoutFields",
                           "InteractableObstacleFields", "InteractableChest", "LootAreaGenerator",
                           "InteractablePX", "WeaponFields", "AmmunitionFields",
                           "HealFields", "AppleHealFields", "EnviromentZone", "SingletonChestSetup"})
    EXPECT_GT(counts.count(name) ? counts.at(name) : 0, 0) << name;
  // The tutorial's house has no locked door and no key: no lesson teaches them.
  if (!IsTutorial())
    for (const char* name : {"InteractableDoubleDoorFields", "AutoDestructItCanOnlyBeOne", "InteractableKey"})
      EXPECT_GT(counts.count(name) ? counts.at(name) : 0, 0) << name;

  // The chest set-up lists exactly the map's chests, zone by zone.
  const auto* setup = f.GetSingleton<SingletonChestSetup>();
  ASSERT_NE(setup, nullptr);
  int listed = 0;
  auto zones = f.ResolveDictionary(setup->zones);
  ASSERT_TRUE(zones.IsValid());
  for (int32_t i = 0; i < zones.Count(); ++i) {
    const int32_t index = zones.KeyAt(i);
    const Zone& zone = zones.ValueAt(i);
    EXPECT_EQ(zone.index, index);
    auto chests = f.ResolveList(zone.chests);
    ASSERT_TRUE(chests.IsValid());
    for (int32_t c = 0; c < chests.Count(); ++c) {
      ASSERT_TRUE(f.Has<InteractableChest>(chests[c]));
      EXPECT_EQ(f.Get<InteractableChest>(chests[c])->zone, index);
    }
    listed += chests.Count();
    EXPECT_LE(zone.amountOfPocs, zone.amountOfChests);
  }
  EXPECT_EQ(listed, Count<InteractableChest>(f));
}

TEST_P(GameMapsTest, EverySpawnPointReachesEveryOther) {
  const NavMesh& mesh = map->navMeshes[size_t(map->FindNavMesh("NavMesh"))];
  Frame f;
  MaterializationContext ctx;
  MaterializeAll(f, map->entities, ctx);
  std::vector<FPVector3> spawns;
  for (EntityRef e : f.Filter<SpawnComponent>()) spawns.push_back(f.Get<Transform3D>(e)->position);
  ASSERT_GE(spawns.size(), 2u);
  std::vector<NavWaypoint> path;
  // Paths are symmetric on this mesh (every link used between spawns goes both
  // ways or is a drop that has a walk back), so test both directions anyway:
  // a one-way drop must never be the only way between two spawns.
  for (size_t a = 0; a < spawns.size(); ++a)
    for (size_t b = 0; b < spawns.size(); ++b)
      if (a != b)
        EXPECT_TRUE(mesh.FindPath(spawns[a], spawns[b], FP(1), path)) << "spawn " << a << " to " << b;
  // The portal, the chests' bot spots and the tutorial's bot positions are on the mesh too.
  for (EntityRef e : f.Filter<SpawnPortalComponent>())
    EXPECT_TRUE(mesh.FindPath(spawns[0], f.Get<Transform3D>(e)->position, FP(1), path));
  for (EntityRef e : f.Filter<TutorialPosition>())
    EXPECT_TRUE(mesh.FindPath(spawns[0], f.Get<Transform3D>(e)->position, FP(1), path));

  // The mesh leaves out the doorways of locked doors ("=" in the plan): bots
  // carry no keys, so a chest in a locked room is one the path finder
  // reports unreachable and the bots give up on, instead of walking into
  // the closed door for the rest of the match. With those doorways walkable
  // every bot spot is reached; without them, only the locked rooms' are not.
  const std::map<std::string, int> lockedRoomChests = {
      {"tutorial_house", 0}, {"old_schoolyard", 4}, {"thornwood_maze", 3}, {"hollowtide_hill", 5}};
  const std::string mapPath = kMapsRoot + "/" + GetParam().path;
  json open = ReadJson(mapPath);
  if (open["legend"].contains("=")) open["legend"]["="]["walkable"] = true;
  const MapLoadResult opened =
      LoadMapJson(open.dump(), mapPath, mapPath.substr(0, mapPath.find_last_of('/')), Readers());
  ASSERT_TRUE(opened.Ok());
  const NavMesh& openMesh = opened.map->navMeshes[size_t(opened.map->FindNavMesh("NavMesh"))];
  int locked = 0;
  for (EntityRef e : f.Filter<InteractableChest>()) {
    const FPVector3 spot = f.Get<Transform3D>(f.Get<InteractableChest>(e)->iaPos)->position;
    EXPECT_TRUE(openMesh.FindPath(spawns[0], spot, FP(1), path));
    locked += !mesh.FindPath(spawns[0], spot, FP(1), path);
  }
  const std::string name = mapPath.substr(mapPath.find_last_of('/') + 1);
  const auto expected = lockedRoomChests.find(name.substr(0, name.find('.')));
  ASSERT_NE(expected, lockedRoomChests.end()) << name;
  EXPECT_EQ(locked, expected->second);
}

bool RoundTrips(const Frame& f) {
  const std::vector<uint8_t> bytes = f.Serialize();
  Frame copy(f.Context());
  ByteReader in(bytes);
  if (!copy.Deserialize(in)) return false;
  return copy.Checksum() == f.Checksum() && copy.Serialize() == bytes;
}

TEST_P(GameMapsTest, MaterialisedStateRoundTripsThroughASnapshot) {
  Frame f;
  MaterializationContext ctx;
  MaterializeAll(f, map->entities, ctx);
  EXPECT_TRUE(RoundTrips(f));
}

// The whole game running on the map: the engine materialises it and the
// rules' start-of-match work (chest draw, loot thinning, keys, coin, portal,
// seats and bots) runs on it for the first ticks.
TEST_P(GameMapsTest, MatchSetUpOnTheMapRoundTripsThroughASnapshot) {
  AssetDatabase assets;
  std::string error;
  ASSERT_TRUE(AddBuiltInCatalogueAssets(assets, kDataRoot, error)) << error;
  auto add = [&](std::shared_ptr<AssetBase> a, const std::string& path) {
    a->path = path;
    EXPECT_TRUE(assets.Add(a)) << path;
    return a->id;
  };
  auto character = std::make_shared<EntityPrototypeAsset>();
  AddPlain(character->prototype, "Transform3D", Transform3D{});
  AddPlain(character->prototype, "PhysicsCollider3D", PhysicsCollider3D{});
  AddPlain(character->prototype, "CharacterFields", CharacterFields{});
  AddPlain(character->prototype, "PortalHunter", PortalHunter{});
  AddPlain(character->prototype, "Parkour", Parkour{});
  AddPlain(character->prototype, "IABehaviour", IABehaviour{});
  auto agent = std::make_shared<EntityPrototypeAsset>();
  AddPlain(agent->prototype, "Transform3D", Transform3D{});
  AddPlain(agent->prototype, "IAAgent", IAAgent{});
  AddPlain(agent->prototype, "NavMeshPathfinder", NavMeshPathfinder{});

  auto setupAsset = std::make_shared<GameExtraDataAsset>();
  GameExtraData& setup = setupAsset->Settings;
  setup.idMap = GetParam().idMap;
  setup.gameMode = IsTutorial() ? GameExtraData::GameMode::Tutorial : GameExtraData::GameMode::Solo;
  setup.totalPlayers = IsTutorial() ? 1 : Record().maxPlayers;
  setup.playersInTeam = 1;
  setup.enableIA = true;
  setup.doRandomSpawns = !IsTutorial();
  setup.gameInfoData = {AssetDatabase::IdFromPath(kGameInfoAssetPath)};
  setup.gameInfoTutorialData = {AssetDatabase::IdFromPath(kGameInfoTutorialAssetPath)};
  setup.prototypeCharacter = {add(character, "prototypes/character")};
  setup.prototypeAgent = {add(agent, "prototypes/agent")};
  setup.CharacterControllerConfig = {add(std::make_shared<CharacterController3DConfig>(), "config/kid")};
  setup.BossControllerConfig = {add(std::make_shared<CharacterController3DConfig>(), "config/horror")};
  setup.AgentControllerConfig = {add(std::make_shared<CharacterController3DConfig>(), "config/agent")};
  add(setupAsset, kSetupAssetPath);
  const uint64_t mapId = add(map, "maps/" + map->name);
  setup.listMapAssets.resize(size_t(GetParam().idMap) + 1);
  setup.listMapAssets[size_t(GetParam().idMap)] = {mapId};

  SimulationConfig config;
  config.seed = 11;
  config.map = AssetRef{mapId};
  Simulation sim(MakeHollowtideGame(), config);
  EngineServices services;
  services.assets = &assets;
  services.Install(sim.MutableContext());
  Frame f = sim.CreateInitialFrame();
  for (int tick = 1; tick <= 30; ++tick) {
    TickInput in;
    in.tick = tick;
    EventCollector events;
    sim.Advance(f, in, true, events);
  }
  MasterData::Clear();

  EXPECT_EQ(f.Number(), 30);
  // The engine created the map's entities before the rules' start-of-match work.
  EXPECT_EQ(Count<SpawnComponent>(f), Record().maxPlayers);
  EXPECT_GT(Count<InteractableFields>(f), 0);
  EXPECT_TRUE(RoundTrips(f));
}

INSTANTIATE_TEST_SUITE_P(Maps, GameMapsTest, ::testing::ValuesIn(MapIndex()),
                         [](const ::testing::TestParamInfo<MapEntry>& entry) {
                           return entry.param.path.substr(0, entry.param.path.find('/'));
                         });

}  // namespace
}  // namespace ht
