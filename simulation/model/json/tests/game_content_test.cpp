/*
 * Checks the real game data and the matches built from it. ContentTest loads the content once per
 * suite and shares it, restoring the settings after each test because preparing a match writes
 * into them. PrototypeTest adds a simulation and a first frame in which prototypes are turned into
 * entities. BrokenContentTest works on a damaged copy in a temporary folder and looks for the
 * matching error. RunMatch plays a prepared match for a number of ticks and returns a checksum, so
 * that two kinds of session can be compared.
 */
#include "simulation/model/json/game_content.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/simengine/engine_components.h"
#include "platform/simengine/io/map_loader.h"
#include "platform/simengine/io/prototype_readers.h"
#include "platform/simengine/session.h"
#include "simulation/game/hollowtide_game.h"
#include "simulation/model/bot_components.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/heal_items.h"
#include "simulation/model/input.h"
#include "simulation/model/interactables.h"
#include "simulation/model/json/game_info_json.h"
#include "simulation/model/json/prototype_readers.h"
#include "simulation/model/loot_zone_spawn.h"
#include "simulation/model/runtime_player.h"
#include "simulation/model/singletons.h"
#include "simulation/model/weapons.h"

namespace ht {
namespace {

namespace fs = std::filesystem;
using Mode = GameExtraData::GameMode;

// The source folder comes in as a build macro, so the tests do not depend on the working
// directory.
const std::string kDataRoot = std::string(HT_SOURCE_DIR) + "/data";

// A file that cannot be opened gives an empty string, on which the JSON parse in the callers
// throws.
std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces the whole file. The parent folder has to exist already, since opening a stream does not
// create one. The stream closes on return, so the loader sees the full text.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::trunc);
  out << text;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const auto& l : lines) all += l + "\n";
  return all;
}

// The test map with four spawn points, so characters and bots can be placed.
std::shared_ptr<MapAsset> TestMap(const std::string& assetPath) {
  const std::string dir = kDataRoot + "/maps/test";
  nlohmann::json map = nlohmann::json::parse(ReadText(dir + "/test.map.json"));
  nlohmann::json entities = nlohmann::json::parse(ReadText(dir + "/test.entities.json"))["entities"];
  // Each row is x, z and the turn about the y axis in degrees: {10, 7, 180} becomes position [10,
  // 0, 7] and rotation [0, 180, 0].
  const double spawns[4][3] = {{2, 2, 0}, {2, 7, 90}, {10, 7, 180}, {20, 2, 270}};
  for (int i = 0; i < 4; ++i)
    entities.push_back({{"name", "spawn" + std::to_string(i)},
                        {"components",
                         {{"Transform3D",
                           {{"position", {spawns[i][0], 0, spawns[i][1]}},
                            {"rotation", {0, spawns[i][2], 0}}}},
                          {"SpawnComponent", nlohmann::json::object()}}}});
  // The enlarged entity list is embedded in the map below, so the reference to the separate file
  // is dropped and one source of entities is left.
  map.erase("entitiesFile");
  map["entities"] = entities;
  MapLoadResult loaded = LoadMapJson(map.dump(), "test.map.json", dir, GameReaders());
  EXPECT_TRUE(loaded.Ok()) << Joined(loaded.errors);
  // The caller chooses the path. Asset ids are derived from paths, so copies of this one map need
  // different paths to count as different assets.
  if (loaded.map) loaded.map->path = assetPath;
  return loaded.map;
}

// The real content with the test map standing in for every catalogue map
// whose file is not there yet.
class ContentTest : public ::testing::Test {
 protected:
  // GoogleTest calls this once for each suite that uses the fixture, so PrototypeTest gets a load
  // of its own after the ContentTest suite has released its content.
  static void SetUpTestSuite() {
    content_ = new GameContent(LoadGameContent(kDataRoot));
    ASSERT_TRUE(content_->Ok()) << Joined(content_->errors);
    auto& maps = content_->setup->Settings.listMapAssets;
    for (size_t i = 0; i < maps.size(); ++i) {
      if (maps[i].id != 0) continue;
      std::string error;
      ASSERT_TRUE(AddMap(*content_, int32_t(i), TestMap("maps/test/test@" + std::to_string(i)), error))
          << error;
    }
  }
  static void TearDownTestSuite() {
    delete content_;
    content_ = nullptr;
    // MasterData is cleared through a static call with no object in hand, so deleting the content
    // is not enough to reset it for the next suite.
    MasterData::Clear();
  }
  void SetUp() override {
    ASSERT_NE(content_, nullptr);
    // A full copy, taken before the test body runs, because PrepareMatch and AddMap change the
    // shared settings.
    saved_ = content_->setup->Settings;
  }
  void TearDown() override {
    // Only the settings are put back. Anything else a test changes in the shared content stays for
    // the tests after it.
    if (content_) content_->setup->Settings = saved_;
  }

  static GameContent* content_;
  GameExtraData saved_;
};
GameContent* ContentTest::content_ = nullptr;

TEST(GameContentLoad, LoadsWithoutErrorsAndEveryMapNamesTheSetUp) {
  GameContent content = LoadGameContent(kDataRoot);
  ASSERT_TRUE(content.Ok()) << Joined(content.errors);
  // Notes are printed but do not fail the test; they stand for maps that have no file yet.
  for (const auto& n : content.notes) std::cout << "note: " << n << "\n";

  const GameExtraData& s = content.setup->Settings;
  const GameInfoData* info = content.Catalogue(Mode::Solo);
  ASSERT_NE(info, nullptr);
  // The set-up's lists and the catalogue's lists are indexed by the same ids, so a difference in
  // length would pair an id with the wrong record or with none.
  EXPECT_EQ(s.listMapAssets.size(), info->listMaps.size());
  EXPECT_EQ(s.weaponList.size(), info->listWeapons.size());
  EXPECT_EQ(s.healList.size(), info->listHealItems.size());
  // Compares pointers: the set-up has to refer to the very asset stored under the catalogue's
  // path, not to an equal copy.
  EXPECT_EQ(content.assets.Get(s.gameInfoData.Ref()), content.assets.FindByPath(kGameInfoAssetPath));
  EXPECT_NE(content.assets.Get(s.gameInfoTutorialData.Ref()), nullptr);
  // A catalogue map either loaded (and names the set-up) or was noted as not written yet.
  size_t loaded = 0;
  for (const MapAssetRef ref : s.listMapAssets) {
    if (ref.id == 0) continue;
    const MapAsset* map = content.assets.Get(ref);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->userAsset.id, content.setup->id) << map->path;
    EXPECT_FALSE(fs::path(map->path).is_absolute()) << map->path;
    ++loaded;
  }
  // One note per missing map is expected and no other notes: with four places and one file
  // present, 1 loaded plus 3 notes makes 4.
  EXPECT_EQ(loaded + content.notes.size(), s.listMapAssets.size());
  // Ids come from data-relative paths, so two data folders give the same ids.
  EXPECT_EQ(s.prototypeCharacter.id, AssetDatabase::IdFromPath("prototypes/character"));
  EXPECT_EQ(content.setup->id, AssetDatabase::IdFromPath(kMatchSetupAssetPath));
}

TEST(GameContentLoad, LayerMasksControllersAndJumpAreUsable) {
  GameContent content = LoadGameContent(kDataRoot);
  ASSERT_TRUE(content.Ok()) << Joined(content.errors);
  const GameExtraData& s = content.setup->Settings;
  const LayerSetup& l = s.layerSetup;
  // Each constant is a single bit at its layer's number: door is layer 4, so 16, and door |
  // furniture is 48. The numbers are written out by hand here and have to follow the set-up if its
  // layers are renumbered.
  const int32_t lootArea = 1 << 0, interaction = 1 << 3, door = 1 << 4, furniture = 1 << 5,
                zone = 1 << 6, character = 1 << 1, world = 1 << 8, ceiling = 1 << 13;
  // Trigger layers would stop shots, sight and the camera at every pickup and zone.
  for (int32_t mask : {l.cameraFollowMask, l.interactableItemsFloorMask, l.interactableRayHit,
                       l.autoAimLayermask, l.seePlayerLayermask, l.movementLayermask,
                       l.jumpLayermask, l.bulletLayermask, l.sprayLayermask, l.checkChestLayermask}) {
    // An empty mask would pass the next check for free, since 0 has no trigger bits, so it is
    // ruled out first.
    EXPECT_NE(mask, 0);
    EXPECT_EQ(mask & (interaction | zone | lootArea), 0) << mask;
  }
  // The interaction ray starts inside the interactable's door blocker or body;
  // either in its mask would refuse every interaction.
  EXPECT_EQ(l.interactableRayHit & (door | furniture), 0);
  // Shots, sight, aim and the interaction ray must reach characters; walls stop
  // shots and sight; walking must not collide with characters, and the crouch
  // ceiling is added by the movement rules alone.
  for (int32_t mask : {l.bulletLayermask, l.seePlayerLayermask, l.autoAimLayermask, l.interactableRayHit})
    EXPECT_NE(mask & character, 0) << mask;
  for (int32_t mask : {l.bulletLayermask, l.seePlayerLayermask, l.movementLayermask, l.cameraFollowMask})
    EXPECT_NE(mask & world, 0) << mask;
  // Tests two bits at once: character is 2 and ceiling is 8192, so the movement mask must share
  // nothing with 8194.
  EXPECT_EQ(l.movementLayermask & (character | ceiling), 0);

  const auto* kid = content.assets.Get(s.CharacterControllerConfig);
  const auto* horror = content.assets.Get(s.BossControllerConfig);
  const auto* agent = content.assets.Get(s.AgentControllerConfig);
  // The pointers are dereferenced below, so a missing controller has to end the test here.
  ASSERT_TRUE(kid && horror && agent);
  // The movement mask was just shown to lack the ceiling bit, so equality means that the
  // controller adds exactly that one layer. The agent's mask below has to match without it.
  EXPECT_EQ(kid->layerMask, l.movementLayermask | ceiling);
  EXPECT_EQ(horror->layerMask, l.movementLayermask | ceiling);
  EXPECT_EQ(agent->layerMask, l.movementLayermask);
  EXPECT_GT(horror->radius, kid->radius);
  EXPECT_GT(horror->height, kid->height);

  // The vault's progress speed stays above 0 over the whole jump, so it always lands.
  ASSERT_GT(s.jumpDuration, fp::Zero);
  ASSERT_FALSE(s.jumpCurve.keys.empty());
  // Samples 21 points from 0 to 1 in steps of 0.05. Multiplying before dividing keeps the last
  // sample at exactly one and stays in whole numbers.
  for (int i = 0; i <= 20; ++i)
    EXPECT_GT(s.jumpCurve.Evaluate(FP::FromRaw(FP::kOneRaw * i / 20)), fp::Zero) << i;
}

// The masks only work when the maps put their colliders on the layers the
// set-up names.
TEST(GameContentLoad, MapsUseOnlyTheSetUpsLayers) {
  GameContent content = LoadGameContent(kDataRoot);
  ASSERT_TRUE(content.Ok()) << Joined(content.errors);
  // Layer numbers are taken from the set-up file itself, while the colliders come from the loaded
  // maps, so the two sides are read independently.
  const nlohmann::json setup = nlohmann::json::parse(ReadText(kDataRoot + "/" + kMatchSetupFile));
  // The set-up writes its masks with layer names. A collider on a number without a name could not
  // be picked by any such mask.
  std::set<int32_t> named;
  for (const auto& [name, layer] : setup["layers"].items()) named.insert(layer["number"].get<int32_t>());
  for (const MapAssetRef ref : content.setup->Settings.listMapAssets) {
    const MapAsset* map = content.assets.Get(ref);
    // Places whose map has no file yet resolve to nothing and are skipped.
    if (!map) continue;
    SCOPED_TRACE(map->path);
    for (const StaticCollider3D& c : map->physics.colliders)
      EXPECT_TRUE(named.count(c.layer)) << "static collider " << c.name << " on layer " << c.layer;
    for (const EntityPrototype& e : map->entities)
      for (const auto& form : e.components)
        if (const auto* c = dynamic_cast<const PlainComponentPrototype<PhysicsCollider3D>*>(form.get()))
          EXPECT_TRUE(named.count(c->Value().layer)) << "entity " << e.name << " on layer " << c->Value().layer;
  }
}

// ---- prototypes -------------------------------------------------------------------

class PrototypeTest : public ContentTest {
 protected:
  void SetUp() override {
    // Has to come first: it saves the settings that PrepareMatch then overwrites.
    ContentTest::SetUp();
    PreparedMatch match = PrepareMatch(*content_, 0, Mode::Private, 1);
    ASSERT_TRUE(match.Ok()) << match.error;
    prepared_ = std::make_unique<PreparedMatch>(std::move(match));
    sim_ = prepared_->CreateSimulation(MakeHollowtideGame());
    frame_ = sim_->CreateInitialFrame();
  }

  // Builds an entity from a prototype asset and fails the test on any error met on the way. An
  // unknown reference gives an empty EntityRef, and the failure message shows its id.
  EntityRef Create(EntityPrototypeRef ref) {
    const EntityPrototypeAsset* asset = content_->assets.Get(ref);
    EXPECT_NE(asset, nullptr) << ref.id;
    if (!asset) return {};
    MaterializationContext ctx;
    // Problems in building are collected in the context rather than returned, so they are checked
    // separately below.
    const EntityRef e = CreateFromPrototype(frame_, asset->prototype, &ctx);
    EXPECT_TRUE(ctx.Errors().empty()) << asset->path << ": " << Joined(ctx.Errors());
    return e;
  }

  // A pickup made at run time has no static collider of its own: index 0 would
  // alias the map's first collider.
  void ExpectRunTimePickup(EntityRef e, const std::string& what) {
    SCOPED_TRACE(what);
    // A failed ASSERT leaves this helper only; the calling test goes on with its own checks. It is
    // needed here because the component is dereferenced next.
    ASSERT_TRUE(frame_.Has<InteractableFields>(e));
    const InteractableFields* i = frame_.Get<InteractableFields>(e);
    EXPECT_LT(i->colliderIndex, 0);
    EXPECT_LT(i->colliderExtraIndex, 0);
    EXPECT_GT(i->RangeToInteract, fp::Zero);
    EXPECT_EQ(i->lootType, 0);
    EXPECT_TRUE(frame_.Has<Transform3D>(e));
    ASSERT_TRUE(frame_.Has<LootAreaGenerator>(e));
    EXPECT_GT(frame_.Get<LootAreaGenerator>(e)->areaRadius, fp::Zero);
    // Walk-over pickups need a trigger of their own.
    if (frame_.Has<Collectable>(e) || frame_.Has<CollectableAmmoInWeapon>(e)) {
      ASSERT_TRUE(frame_.Has<PhysicsCollider3D>(e));
      EXPECT_TRUE(bool(frame_.Get<PhysicsCollider3D>(e)->isTrigger));
    }
  }

  // Members are destroyed in reverse order, so the frame goes first, then the simulation, and the
  // match it was made from goes last.
  std::unique_ptr<PreparedMatch> prepared_;
  std::unique_ptr<Simulation> sim_;
  Frame frame_;
};

TEST_F(PrototypeTest, CharacterAndAgentCarryWhatTheRulesNeed) {
  const GameExtraData& s = content_->setup->Settings;
  const EntityRef c = Create(s.prototypeCharacter);
  EXPECT_TRUE(frame_.Has<Transform3D>(c));
  EXPECT_TRUE(frame_.Has<PhysicsCollider3D>(c));
  EXPECT_TRUE(frame_.Has<CharacterController3D>(c));
  EXPECT_TRUE(frame_.Has<CharacterFields>(c));
  EXPECT_TRUE(frame_.Has<PortalHunter>(c));
  EXPECT_TRUE(frame_.Has<Parkour>(c));
  ASSERT_TRUE(frame_.Has<IABehaviour>(c));
  const IABehaviour* bot = frame_.Get<IABehaviour>(c);
  // The character carries the bot component from the start, but switched off and with no agent.
  EXPECT_FALSE(bool(bot->handleByIA));
  EXPECT_EQ(bot->enemyQueryIndex, -1);
  EXPECT_TRUE(bot->agent == EntityRef{});
  const CharacterFields* f = frame_.Get<CharacterFields>(c);
  // An index left at 0 would read as the first entry, so fields with nothing to point at have to
  // be -1. For sprayHitLayer, 0 is a real layer number as well.
  EXPECT_EQ(f->autofireQueryIndex, -1);
  EXPECT_EQ(f->autoAimQueryIndex, -1);
  EXPECT_EQ(f->sprayHitLayer, -1);
  EXPECT_TRUE(f->inventorySlotsPtr.IsNull());  // the set-up makes the lists
  const PhysicsCollider3D* collider = frame_.Get<PhysicsCollider3D>(c);
  EXPECT_FALSE(bool(collider->isTrigger));
  // The collider stores a layer number while the mask stores bits, hence the shift: layer 1
  // becomes 2.
  EXPECT_NE((1 << collider->layer) & s.layerSetup.bulletLayermask, 0);
  // The component holds its own copy of the mask beside the one in the controller's config, and
  // the two have to agree.
  EXPECT_EQ(frame_.Get<CharacterController3D>(c)->layerMask,
            content_->assets.Get(s.CharacterControllerConfig)->layerMask);

  const EntityRef a = Create(s.prototypeAgent);
  EXPECT_TRUE(frame_.Has<Transform3D>(a));
  EXPECT_TRUE(frame_.Has<CharacterController3D>(a));
  EXPECT_TRUE(frame_.Has<IAAgent>(a));
  ASSERT_TRUE(frame_.Has<NavMeshPathfinder>(a));
  // The agent is invisible to queries and triggers: no collider.
  EXPECT_FALSE(frame_.Has<PhysicsCollider3D>(a));
  EXPECT_EQ(frame_.Get<NavMeshPathfinder>(a)->layerMask,
            content_->assets.Get(s.AgentControllerConfig)->layerMask);
}

// A weapon's id is its index in both the set-up and the catalogue. The test builds the pickup, the
// ammunition and the projectile for each id and checks that all three carry it.
TEST_F(PrototypeTest, WeaponAmmoAndProjectileMatchTheirWeaponId) {
  const GameExtraData& s = content_->setup->Settings;
  const GameInfoData& info = *content_->Catalogue(Mode::Solo);
  ASSERT_EQ(s.weaponList.size(), info.listWeapons.size());
  // The melee weapon never lies on the floor.
  EXPECT_EQ(s.weaponList[0].InteractableWeaponPrototypeRef.id, 0u);
  // Starts at 1 because weapon 0 has no pickup prototype to build.
  for (size_t id = 1; id < s.weaponList.size(); ++id) {
    SCOPED_TRACE("weapon " + std::to_string(id));
    const WeaponPrototypes& w = s.weaponList[id];
    const EntityRef pickup = Create(w.InteractableWeaponPrototypeRef);
    ExpectRunTimePickup(pickup, "pickup");
    ASSERT_TRUE(frame_.Has<WeaponFields>(pickup));
    EXPECT_EQ(frame_.Get<WeaponFields>(pickup)->data.id, int32_t(id));
    // Skins are counted without the melee weapon, so weapon 1 has skin index 0 and weapon 2 has 1.
    EXPECT_EQ(frame_.Get<WeaponFields>(pickup)->data.weaponSkinIndex, int32_t(id) - 1);

    const EntityRef ammo = Create(w.InteractableAmmoPrototypeRef);
    ExpectRunTimePickup(ammo, "ammo");
    ASSERT_TRUE(frame_.Has<AmmunitionFields>(ammo));
    EXPECT_EQ(frame_.Get<AmmunitionFields>(ammo)->ammoData.WeaponId, int32_t(id));
    // The size of an ammunition pickup is written in the prototype and again in the catalogue;
    // this keeps the two equal.
    EXPECT_EQ(frame_.Get<AmmunitionFields>(ammo)->ammoData.Amount, info.listWeapons[id].bulletsPack);

    const EntityRef shot = Create(w.ProjectilePrototypeRef);
    EXPECT_TRUE(frame_.Has<Transform3D>(shot));
    ASSERT_TRUE(frame_.Has<ProjectileFields>(shot));
    EXPECT_EQ(frame_.Get<ProjectileFields>(shot)->weaponGameData.id, int32_t(id));
    // A negative index means that the shot has no impact query yet.
    EXPECT_LT(frame_.Get<ProjectileFields>(shot)->ImpactQueryIndex, 0);
    // Projectiles travel by line casts; a collider would only get in the way.
    EXPECT_FALSE(frame_.Has<PhysicsCollider3D>(shot));
  }
}

TEST_F(PrototypeTest, HealsKeysCostumePieceAndPortal) {
  const GameExtraData& s = content_->setup->Settings;
  const GameInfoData& info = *content_->Catalogue(Mode::Solo);
  // Unlike weapons, heals are checked from id 0: each one has a pickup.
  for (size_t id = 0; id < s.healList.size(); ++id) {
    SCOPED_TRACE("heal " + std::to_string(id));
    const EntityRef e = Create(s.healList[id]);
    ExpectRunTimePickup(e, "heal");
    ASSERT_TRUE(frame_.Has<HealFields>(e));
    const Heal& h = frame_.Get<HealFields>(e)->healData;
    // The pickup carries its own copy of the catalogue's values, so a change to one file without
    // the other shows up in the comparisons below.
    const auto& record = info.listHealItems[id];
    EXPECT_EQ(h.healId, int32_t(id));
    EXPECT_EQ(h.healMode, record.healMode);
    EXPECT_EQ(h.maxAmount, record.maxAmount);
    EXPECT_EQ(h.recover, record.recover);
    EXPECT_EQ(h.time, record.time);
    EXPECT_GE(h.amount, 1);
    // Only heal 1 is the apple. Equality checks both directions: it must have the extra component,
    // and the others must not.
    EXPECT_EQ(frame_.Has<AppleHealFields>(e), id == 1);
  }
  // A chest's heal kit and apple are the same pickups as the dropped ones.
  EXPECT_EQ(s.healItem, s.healList[0]);
  EXPECT_EQ(s.tessalyHealApple, s.healList[1]);

  const EntityRef pink = Create(s.pinkKeyPrototypeRef);
  const EntityRef blue = Create(s.blueKeyPrototypeRef);
  ExpectRunTimePickup(pink, "pink key");
  ExpectRunTimePickup(blue, "blue key");
  ASSERT_TRUE(frame_.Has<InteractableKey>(pink) && frame_.Has<InteractableKey>(blue));
  // Colour 0 belongs to the pink key, so a blue key whose colour was left at the default would
  // count as pink.
  EXPECT_EQ(frame_.Get<InteractableKey>(pink)->colorId, 0);
  EXPECT_NE(frame_.Get<InteractableKey>(blue)->colorId, 0);

  const EntityRef poc = Create(s.InteractablePocPrototypeRef);
  ExpectRunTimePickup(poc, "costume piece");
  EXPECT_TRUE(frame_.Has<InteractablePoc>(poc));

  const EntityRef portal = Create(s.portal);
  EXPECT_TRUE(frame_.Has<Transform3D>(portal));
  EXPECT_TRUE(frame_.Has<InteractablePortalFields>(portal));
  ASSERT_TRUE(frame_.Has<PhysicsCollider3D>(portal));
  EXPECT_TRUE(bool(frame_.Get<PhysicsCollider3D>(portal)->isTrigger));
}

// ---- problems are reported with their file -----------------------------------------

class BrokenContentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep parallel runs out of each other's folders.
    root_ = fs::temp_directory_path() /
            ("ht_content_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier run may have left behind under the same name.
    fs::remove_all(root_);
    fs::create_directories(root_);
    // The maps folder is not copied, so each catalogue map counts as not written here unless a
    // test writes one.
    for (const char* dir : {"catalogue", "setup", "prototypes"})
      fs::copy(kDataRoot + "/" + dir, root_ / dir, fs::copy_options::recursive);
  }
  void TearDown() override { fs::remove_all(root_); }

 public:
  // These helpers are public because the case lambdas reach them through a BrokenContentTest
  // reference. Code in a derived test class may not use protected members that way.
  std::string Path(const std::string& rel) const { return (root_ / rel).string(); }
  // Parses the file anew on each call. Changes to the result have no effect until WriteSetup
  // stores them.
  nlohmann::json MatchSetup() const { return nlohmann::json::parse(ReadText(Path(kMatchSetupFile))); }
  void WriteSetup(const nlohmann::json& j) const { WriteText(Path(kMatchSetupFile), j.dump(2)); }

  fs::path root_;
};

TEST_F(BrokenContentTest, EachProblemNamesItsFileAndElement) {
  struct Case {
    const char* name;
    std::function<void(BrokenContentTest&)> breakIt;
    std::vector<std::string> expected;  // all in one error line
  };
  const std::vector<Case> cases = {
      {"unknown component in a prototype",
       [](BrokenContentTest& t) {
         auto j = nlohmann::json::parse(ReadText(t.Path("prototypes/character.json")));
         // No reader is registered under this name, so the loader has to report it along with the
         // prototype's file.
         j["components"]["Jetpack"] = nlohmann::json::object();
         WriteText(t.Path("prototypes/character.json"), j.dump());
       },
       {"prototypes/character.json", "Jetpack"}},
      {"prototype file missing",
       [](BrokenContentTest& t) { fs::remove(t.Path("prototypes/apple.json")); },
       {"prototypes/apple.json", "cannot read"}},
      {"unknown layer in a mask",
       [](BrokenContentTest& t) {
         auto j = t.MatchSetup();
         j["layerMasks"]["bulletLayermask"].push_back("Water");
         t.WriteSetup(j);
       },
       {"match_setup.json", "layerMasks.bulletLayermask", "Water"}},
      {"two layers share a number",
       [](BrokenContentTest& t) {
         auto j = t.MatchSetup();
         // The number 4 already belongs to the door layer, and the error has to name the newcomer.
         j["layers"]["Extra"] = 4;
         t.WriteSetup(j);
       },
       {"match_setup.json", "layers.Extra", "already"}},
      {"weapon list shorter than the catalogue",
       [](BrokenContentTest& t) {
         auto j = t.MatchSetup();
         // Drops the last weapon, so the list is one shorter than the catalogue and ids no longer
         // line up with entries.
         j["prototypes"]["weapons"].erase(j["prototypes"]["weapons"].size() - 1);
         t.WriteSetup(j);
       },
       {"match_setup.json", "prototypes.weapons", "catalogue"}},
      {"controller too thin",
       [](BrokenContentTest& t) {
         auto j = t.MatchSetup();
         j["controllers"]["horror"]["radius"] = 0;
         t.WriteSetup(j);
       },
       {"match_setup.json", "controllers.horror", "radius"}},
      {"prototype path leaves the data folder",
       [](BrokenContentTest& t) {
         auto j = t.MatchSetup();
         // The path climbs out of the data folder and has to be refused for that, not merely
         // reported as unreadable.
         j["prototypes"]["portal"] = "../outside/portal.json";
         t.WriteSetup(j);
       },
       {"match_setup.json", "prototypes.portal", "inside the data folder"}},
      {"jump keys out of order",
       [](BrokenContentTest& t) {
         auto j = t.MatchSetup();
         // Moves the third key back to 0.25. Key times have to rise, and the error has to name
         // index 2, counted from 0.
         j["jump"]["curve"][2]["time"] = 0.25;
         t.WriteSetup(j);
       },
       {"match_setup.json", "jump.curve[2]", "rise"}},
      {"set-up is not JSON",
       [](BrokenContentTest& t) { WriteText(t.Path(kMatchSetupFile), "{ \"layers\": "); },
       {"match_setup.json", "not valid JSON"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // GoogleTest ran SetUp once before this body. Rebuilding the folder for each case keeps the
    // damage of one from showing up in the next.
    TearDown();
    SetUp();
    c.breakIt(*this);
    GameContent content = LoadGameContent(root_.string());
    EXPECT_FALSE(content.Ok());
    // All the expected parts have to stand in one and the same error. Parts spread over several
    // lines do not count, while further unrelated errors are allowed.
    bool found = false;
    for (const auto& e : content.errors) {
      bool all = true;
      for (const auto& part : c.expected) all = all && e.find(part) != std::string::npos;
      found = found || all;
    }
    EXPECT_TRUE(found) << Joined(content.errors);
  }
}

TEST_F(BrokenContentTest, MapsNotWrittenYetAreNotedNotFailed) {
  auto j = MatchSetup();
  j["maps"][1] = "maps/not_yet/not_yet.map.json";
  WriteSetup(j);
  GameContent content = LoadGameContent(root_.string());
  EXPECT_TRUE(content.Ok()) << Joined(content.errors);
  // The fixture copied no maps, so each place in the list yields a note, not just the one renamed
  // above.
  EXPECT_EQ(content.notes.size(), content.setup->Settings.listMapAssets.size());
  bool noted = false;
  for (const auto& n : content.notes) noted = noted || n.find("maps/not_yet/not_yet.map.json") != std::string::npos;
  EXPECT_TRUE(noted) << Joined(content.notes);
  for (const MapAssetRef ref : content.setup->Settings.listMapAssets) EXPECT_EQ(ref.id, 0u);
  // A match on a map without its file is refused, not started on nothing.
  PreparedMatch match = PrepareMatch(content, 1, Mode::Solo, 1);
  EXPECT_FALSE(match.Ok());
  EXPECT_NE(match.error.find("no loaded map file"), std::string::npos) << match.error;
}

// Takes one map file through three states: malformed, well formed but naming another set-up, and
// correct. A map that exists but is wrong has to fail the load, unlike a missing one, which is
// only noted.
TEST_F(BrokenContentTest, ABrokenMapIsAnError) {
  const std::string map = "maps/tutorial_house/tutorial_house.map.json";
  fs::create_directories(root_ / "maps/tutorial_house");
  // This is valid JSON, so the failure has to come from reading it as a map and not from parsing.
  WriteText(Path(map), "{\"name\": 3}");
  GameContent content = LoadGameContent(root_.string());
  EXPECT_FALSE(content.Ok());
  EXPECT_NE(Joined(content.errors).find("tutorial_house.map.json"), std::string::npos)
      << Joined(content.errors);

  // A map that names another set-up would run its match on a different record.
  for (const char* f : {"test.plan.txt", "test.entities.json"})
    fs::copy_file(kDataRoot + "/maps/test/" + f, root_ / "maps/tutorial_house" / f,
                  fs::copy_options::overwrite_existing);
  // The test map is written under the tutorial map's name, with the two files copied beside it.
  auto j = nlohmann::json::parse(ReadText(kDataRoot + "/maps/test/test.map.json"));
  j["userAsset"] = "setup/other";
  WriteText(Path(map), j.dump());
  content = LoadGameContent(root_.string());
  EXPECT_FALSE(content.Ok());
  EXPECT_NE(Joined(content.errors).find("userAsset"), std::string::npos) << Joined(content.errors);
  // Puts back this one value and loads again. Success now shows that userAsset alone caused the
  // failure above.
  j["userAsset"] = kMatchSetupAssetPath;
  WriteText(Path(map), j.dump());
  content = LoadGameContent(root_.string());
  EXPECT_TRUE(content.Ok()) << Joined(content.errors);
  // This file belongs to place 0 of the map list, so that place now has a real id.
  EXPECT_NE(content.setup->Settings.listMapAssets[0].id, 0u);
}

// ---- match set-up ---------------------------------------------------------------------

TEST_F(ContentTest, PrepareMatchFillsTheModesValues) {
  struct Case {
    const char* name;
    Mode mode;
    int32_t map, players;
    MatchStartOptions options;
    // expected
    int32_t idMap, totalPlayers, playersInTeam, idIASetup;
    bool enableIA, randomSpawns;
    int seats;
  };
  const GameInfoData& info = *content_->Catalogue(Mode::Solo);
  // Seats depend on the map and the engine's limit, not on the players asked for: a map for 8 has
  // 8 seats in a 5-player match if kMaxPlayers allows it.
  const int seats3 = std::min(info.listMaps[3].maxPlayers, kMaxPlayers);
  const int seats1 = std::min(info.listMaps[1].maxPlayers, kMaxPlayers);
  const Case cases[] = {
      {"solo matchmade", Mode::Solo, 3, 5, {1, true, 9, 60}, 3, 5, 1, 1, true, true, seats3},
      {"first local solo", Mode::Solo, 3, 1, {0, false, 9, 60}, 3, 1, 1, 0, true, false, seats3},
      {"duos", Mode::Duos, 1, 4, {2, true, 9, 60}, 1, 4, 2, 2, true, true, seats1},
      {"private", Mode::Private, 1, 3, {0, true, 9, 60}, 1, 3, 1, 0, false, true, seats1},
      {"tutorial ignores what is asked", Mode::Tutorial, 2, 6, {2, true, 9, 60}, 0, 1, 1, 0, true,
       false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PreparedMatch m = PrepareMatch(*content_, c.map, c.mode, c.players, c.options);
    ASSERT_TRUE(m.Ok()) << m.error;
    const GameExtraData& s = content_->setup->Settings;
    EXPECT_EQ(s.gameMode, c.mode);
    EXPECT_EQ(s.idMap, c.idMap);
    EXPECT_EQ(s.totalPlayers, c.totalPlayers);
    EXPECT_EQ(s.playersInTeam, c.playersInTeam);
    EXPECT_EQ(s.idIASetup, c.idIASetup);
    EXPECT_EQ(s.enableIA, c.enableIA);
    EXPECT_EQ(s.doRandomSpawns, c.randomSpawns);
    // Compares the seats of the session, which is a different number from totalPlayers in the
    // settings.
    EXPECT_EQ(m.config.playerCount, c.seats);
    EXPECT_EQ(m.config.seed, 9u);
    EXPECT_EQ(m.config.map.id, s.listMapAssets[size_t(c.idMap)].id);
    ASSERT_NE(m.services, nullptr);
    // The match points at the content's own asset store rather than a copy, so the content has to
    // outlive the match.
    EXPECT_EQ(m.services->assets, &content_->assets);
    // The simulation finds the set-up through the map it runs on.
    const MapAsset* map = content_->assets.Get<MapAsset>(m.config.map);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->userAsset.id, content_->setup->id);
  }
}

// Each row breaks one condition, and the error has to say which. The settings are shared, so a
// refused match must leave the ones checked here as they were.
TEST_F(ContentTest, PrepareMatchRefusesImpossibleMatchesAndChangesNothing) {
  const GameInfoData& info = *content_->Catalogue(Mode::Solo);
  struct Case {
    const char* name;
    Mode mode;
    int32_t map, players, idIASetup;
    const char* expected;
  };
  const Case cases[] = {
      {"map outside the catalogue", Mode::Solo, int32_t(info.listMaps.size()), 1, 0, "not in the catalogue"},
      {"negative map", Mode::Duos, -1, 1, 0, "not in the catalogue"},
      {"no players", Mode::Solo, 1, 0, 0, "total players"},
      {"more players than seats", Mode::Private, 1, info.listMaps[1].maxPlayers + 1, 0, "total players"},
      {"bot set-up the catalogue lacks", Mode::Solo, 1, 2, int32_t(info.gameplay.aiSetup.size()), "bot set-up"},
      {"unknown mode", Mode(7), 1, 2, 0, "unknown game mode"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Has to be a copy: a reference would show the settings after the call and the comparisons
    // would prove nothing.
    const GameExtraData before = content_->setup->Settings;
    PreparedMatch m = PrepareMatch(*content_, c.map, c.mode, c.players, {c.idIASetup, true, 1, 60});
    EXPECT_FALSE(m.Ok());
    EXPECT_NE(m.error.find(c.expected), std::string::npos) << m.error;
    // A refused match gives no simulation, so a caller that skips Ok gets a null pointer here.
    EXPECT_EQ(m.CreateSimulation(MakeHollowtideGame()), nullptr);
    const GameExtraData& after = content_->setup->Settings;
    EXPECT_EQ(after.gameMode, before.gameMode);
    EXPECT_EQ(after.idMap, before.idMap);
    EXPECT_EQ(after.totalPlayers, before.totalPlayers);
    EXPECT_EQ(after.idIASetup, before.idIASetup);
    EXPECT_EQ(after.enableIA, before.enableIA);
  }
  // Private rooms play without bots, so their bot band is not checked.
  EXPECT_TRUE(PrepareMatch(*content_, 1, Mode::Private, 2, {99, true, 1, 60}).Ok());
}

// ---- a match built from the content ------------------------------------------------------

uint64_t RunMatch(GameContent& content, int32_t mapIndex, Mode mode, SessionKind kind, int ticks,
                  std::string& error) {
  // The seed is fixed at 42, so two runs of the same map and mode start alike and their checksums
  // can be compared.
  PreparedMatch match = PrepareMatch(content, mapIndex, mode, 1, {0, false, 42, 60});
  if (!match.Ok()) {
    error = match.error;
    return 0;
  }
  std::unique_ptr<Simulation> sim = match.CreateSimulation(MakeHollowtideGame());
  // The session works on the simulation by reference. The simulation is declared first, so it is
  // destroyed after the session.
  std::unique_ptr<Session> session = MakeSession(kind, *sim, 0);
  RuntimePlayer record;
  record.teamId = "team0";
  record.Nickname = "Player0";
  record.levelKid = 3;
  record.idHorror = 1000;
  record.idSkinHorror = 4;
  record.idSkinWeapons = std::vector<int32_t>{5, 6, 7, 8, 9, 385};
  // Ticks count from 1, which is why the verified frame has to stand at exactly the requested
  // number at the end.
  for (int t = 1; t <= ticks; ++t) {
    TickInput in;
    in.tick = t;
    PlayerTickInput& p = in.players[0];
    p.connected = true;
    WireInput wire;
    // Ticks 1 to 20 stand still and walking starts at tick 21, so a 60-tick run has 40 ticks of
    // movement.
    wire.EncodedDirection = t > 20 ? 3 : 0;  // walk a little once placed
    const std::vector<uint8_t> bytes = EncodeWireInput(wire);
    // The size is capped at the fixed input buffer, so the copy below cannot run past it.
    p.inputSize = uint8_t(std::min(bytes.size(), p.input.size()));
    std::copy_n(bytes.begin(), p.inputSize, p.input.begin());
    // The player's record goes in once, with the first tick; later ticks carry input alone.
    if (t == 1) p.playerData = RuntimePlayer::ToByteArray(record);
    // The tick's input has to be in the session before the update that plays this tick.
    session->AddConfirmedInput(in);
    session->Update(t);
    // Leaves the loop at the first failure, and the flush after it is skipped too. The tick check
    // below then fails as well if the run stopped early.
    if (session->Failed()) break;
  }
  if (!session->Failed()) session->Flush();
  error = session->Error();
  EXPECT_EQ(session->Verified().Number(), ticks);
  if (mode == Mode::Private) {
    // Without bots the player's record makes its character from the prototype.
    Frame& f = session->MutableVerified();
    const std::vector<EntityRef> characters = f.Filter<CharacterFields>();
    EXPECT_EQ(characters.size(), 1u);
    for (EntityRef c : characters) {
      EXPECT_EQ(f.Get<CharacterFields>(c)->Player, PlayerRef::FromIndex(0));
      EXPECT_TRUE(f.Has<CharacterController3D>(c));
      EXPECT_TRUE(f.Has<Parkour>(c));
    }
  }
  return session->Verified().Checksum();
}

TEST_F(ContentTest, AMatchOnTheTestMapRunsTheSameInLocalAndSyncTestSessions) {
  // Map 0 becomes the test map whether or not the tutorial map exists.
  std::string error;
  ASSERT_TRUE(AddMap(*content_, 0, TestMap("maps/test/test@run"), error)) << error;
  // Private covers a match without bots, Solo one with them.
  for (Mode mode : {Mode::Private, Mode::Solo}) {
    SCOPED_TRACE(int(mode));
    const uint64_t local = RunMatch(*content_, 0, mode, SessionKind::Local, 60, error);
    ASSERT_TRUE(error.empty()) << error;
    const uint64_t synctest = RunMatch(*content_, 0, mode, SessionKind::SyncTest, 60, error);
    ASSERT_TRUE(error.empty()) << error;
    // RunMatch returns 0 for a refused match, so two refusals cannot pass as two equal runs.
    EXPECT_NE(local, 0u);
    EXPECT_EQ(local, synctest);
  }
}

TEST_F(ContentTest, TheFirstLocalSoloMapRunsTheSameInLocalAndSyncTestSessions) {
  const GameExtraData& s = content_->setup->Settings;
  // The size is tested first, so that index 3 is not read from a shorter list.
  if (s.listMapAssets.size() <= 3 || !content_->assets.Get(s.listMapAssets[3]))
    GTEST_SKIP() << "map 3 is not written yet";
  std::string error;
  const uint64_t local = RunMatch(*content_, 3, Mode::Private, SessionKind::Local, 60, error);
  ASSERT_TRUE(error.empty()) << error;
  const uint64_t synctest = RunMatch(*content_, 3, Mode::Private, SessionKind::SyncTest, 60, error);
  ASSERT_TRUE(error.empty()) << error;
  EXPECT_EQ(local, synctest);
}

}  // namespace
}  // namespace ht
