// Catalogue queries, character progression, the set-up record and MasterData.
#include <gtest/gtest.h>

#include <memory>

#include "platform/simengine/asset_database.h"
#include "simulation/model/catalogue_queries.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/game_info_data.h"
#include "simulation/model/weapon_game_data.h"

namespace ht {
namespace {

using Info = GameInfoData;
using PT = Info::ProgressionType;

// Scales by 65536 to the raw fixed-point value and cuts off what is left, so whole numbers and
// halves are exact: F(1) has raw 65536.
FP F(double x) { return FP::FromRaw(int64_t(x * 65536)); }

Info::CharacterProgression Step(int32_t level, PT type) {
  Info::CharacterProgression s;
  s.level = level;
  s.type = type;
  return s;
}

// The three base parameters differ (8, 4, 2), so a test can tell which of them were scaled. The
// second step adds 1 to p1A1 alone, which shows whether later steps are scaled too.
Info::Character Horror() {
  Info::Character c;
  c.idCharacters = 1000;
  c.maxHealth = 300;
  c.maxSpeed = 6;
  c.damageMelee = 40;
  c.factorDamageRanged = 1;
  auto base = Step(1, PT::None);
  base.p1A1 = 8;
  base.p2A1 = 4;
  base.p3A1 = 2;
  base.speed = 99;  // never counts
  auto up = Step(2, PT::Ability1);
  up.p1A1 = 1;
  c.progression = {base, up};
  return c;
}

// Installs a catalogue with one map in MasterData, as a match set-up would.
void SetMatch(bool longGame, FP factorShortGame) {
  // The catalogue holds a single map, so idMap has to be 0. A test that wants another index must
  // set it after this call, which resets it.
  auto info = std::make_shared<Info>();
  info->economy.factorShortGame = factorShortGame;
  Info::Map map;
  map.longGame = longGame;
  info->listMaps = {map};
  MasterData::gameInfoData() = info;
  MasterData::gameExtraData().idMap = 0;
}

class CatalogueQueries : public ::testing::Test {
 protected:
  // MasterData is shared by all tests in the process. Clearing it on both sides keeps a catalogue
  // installed by one test from changing the scaling or the look-ups in another.
  void SetUp() override { MasterData::Clear(); }
  void TearDown() override { MasterData::Clear(); }
};

// ---- progression ---------------------------------------------------------------

TEST_F(CatalogueQueries, ProgressionAtLevelsZeroAndOneIsTheBase) {
  const Info::Character c = Horror();
  for (int level : {0, 1}) {
    const auto p = c.GetProgression(level, false);
    EXPECT_EQ(p.health, c.maxHealth);
    // The speed is the character's 6, not the 99 in the first step: that step supplies ability
    // parameters, while the basic figures come from the character.
    EXPECT_EQ(p.speed, c.maxSpeed);
    EXPECT_EQ(p.melee, c.damageMelee);
    EXPECT_EQ(p.factorRanged, c.factorDamageRanged);
    EXPECT_EQ(p.p1A1, FP(8));
    // The level asked for is reported back, so 0 is not raised to 1 even though both give the same
    // figures.
    EXPECT_EQ(p.level, level);
  }
}

TEST_F(CatalogueQueries, ProgressionAddsStepsByPositionUpToTheLevel) {
  Info::Character c;
  c.maxSpeed = 5;
  c.progression = {Step(1, PT::None)};
  for (int i = 0; i < 3; ++i) {
    auto s = Step(7 + i, PT::Stat);  // the steps' own levels play no part
    s.speed = 1;
    c.progression.push_back(s);
  }
  // Level 3 covers the base entry and two steps, 5 + 1 + 1 = 7. Level 10 runs past the four
  // entries, so it adds all three steps for 8 and still reports level 10.
  EXPECT_EQ(c.GetProgression(3, false).speed, FP(7));
  const auto top = c.GetProgression(10, false);
  EXPECT_EQ(top.speed, FP(8));
  EXPECT_EQ(top.level, 10);
}

TEST_F(CatalogueQueries, ProgressionWithoutStepsFails) {
  // An empty list is an error even at level 1, because the base parameters are taken from the
  // first entry.
  EXPECT_THROW(Info::Character{}.GetProgression(1, false), CatalogueError);
}

TEST_F(CatalogueQueries, HorrorOnShortMapIsScaledOnlyInBaseMeleeAndFirstTwoParameters) {
  const Info::Character c = Horror();
  SetMatch(/*longGame=*/false, fp::Half);
  const auto p = c.GetProgression(2, true);
  // With a factor of one half, melee goes from 40 to 20 and p2A1 from 4 to 2, while p3A1 keeps its
  // 2.
  EXPECT_EQ(p.melee, FP(20));
  EXPECT_EQ(p.p1A1, FP(4) + FP(1));  // base halved, the later step unscaled
  EXPECT_EQ(p.p2A1, FP(2));
  EXPECT_EQ(p.p3A1, FP(2));
  // A kid on the same map, and the horror on a long map, are not scaled.
  EXPECT_EQ(c.GetProgression(2, false).melee, FP(40));
  SetMatch(/*longGame=*/true, fp::Half);
  EXPECT_EQ(c.GetProgression(2, true).melee, FP(40));
  // With no catalogue there is no short map to scale for, so p1A1 is the plain sum 8 + 1.
  MasterData::Clear();
  EXPECT_EQ(c.GetProgression(2, true).p1A1, FP(9));
}

TEST_F(CatalogueQueries, AbilityTwoNeedsAStepBelowTheLevel) {
  Info::Character c;
  c.progression = {Step(1, PT::None), Step(2, PT::Stat), Step(3, PT::Ability2)};
  EXPECT_FALSE(c.HasAbility2(1));
  // The Ability2 step is third in the list, so level 2 covers only the two entries before it and
  // level 3 is the first to include it.
  EXPECT_FALSE(c.HasAbility2(2));
  EXPECT_TRUE(c.HasAbility2(3));
  c.progression = {Step(1, PT::None), Step(2, PT::Stat)};
  EXPECT_FALSE(c.HasAbility2(10));
}

TEST_F(CatalogueQueries, AbilityLevelCounts) {
  Info::Character c;
  c.progression = {Step(1, PT::None), Step(2, PT::Ability1), Step(3, PT::Stat), Step(4, PT::Ability1)};
  // The Ability1 steps stand at levels 2 and 4, so level 2 counts one and level 4 counts both.
  // Level 7 lies beyond the last step and adds nothing.
  EXPECT_EQ(c.GetCurrentAbilityLevel(1, 2), 1);
  EXPECT_EQ(c.GetCurrentAbilityLevel(1, 4), 2);
  EXPECT_EQ(c.GetCurrentAbilityLevel(1, 7), 2);
  EXPECT_EQ(c.GetCurrentAbilityLevel(3, 4), 0);
  EXPECT_EQ(c.GetAbilityLevelMax(1), 2);
  EXPECT_EQ(c.GetAbilityLevelMax(3), 0);
  // The search looks strictly above the given level: from 2 it finds 4, and from 4 it finds
  // nothing, which is reported as 0.
  EXPECT_EQ(c.GetNextLevelToUpgradeAbility(1, 2), 4);
  EXPECT_EQ(c.GetNextLevelToUpgradeAbility(1, 4), 0);
  EXPECT_EQ(c.GetNextRewardProgression(1), nullptr);
  c.progression.push_back(Step(6, PT::Reward));
  ASSERT_NE(c.GetNextRewardProgression(4), nullptr);
  EXPECT_EQ(c.GetNextRewardProgression(4)->level, 6);
  // The reward at level 6 is not its own successor, so asking from 6 gives null.
  EXPECT_EQ(c.GetNextRewardProgression(6), nullptr);
}

TEST_F(CatalogueQueries, CharacterWeaponOffsetsTakeTheLastEntry) {
  Info::Character c;
  // Weapon 5 is listed twice with different offsets, which shows that the later entry wins. Weapon
  // 7 is not listed and yields a default record and a zero offset, without an error.
  c.weapons = {{5, F(1), F(2), F(3)}, {2, F(9), F(9), F(9)}, {5, F(4), F(5), F(6)}};
  EXPECT_EQ(c.GetWeapon(5).offsetX, F(4));
  EXPECT_EQ(c.GetOffset(5), (FPVector3{F(4), F(5), F(6)}));
  EXPECT_EQ(c.GetWeapon(7), Info::CharacterWeapon{});
  EXPECT_EQ(c.GetOffset(7), FPVector3{});
}

// ---- catalogue look-ups -------------------------------------------------------------

Info PricedCatalogue() {
  Info info;
  for (int r = 0; r < 5; ++r) {
    Info::EconomyItemCost cost;
    // In each price the hundreds tell the kind and the last digit the rarity, so a wrong column or
    // row shows up in the failing value.
    cost.skin = 100 + r;
    cost.accesory = 200 + r;
    cost.weapon = 300 + r;
    cost.dance = 400 + r;
    cost.emote = 500 + r;
    cost.graffitti = 600 + r;
    cost.frags = 10 * (r + 1);
    info.economy.rarityCost.push_back(cost);
  }
  Info::Item melee;
  melee.idItem = 0;
  melee.type = Info::ItemType::WeaponMelee;
  melee.idType = 3;
  melee.rarity = Info::Rarity::Epic;
  // The copy keeps the Epic rarity; only the id, the type and idType differ from the melee item.
  Info::Item ranged = melee;
  ranged.idItem = 1;
  ranged.type = Info::ItemType::WeaponRanged;
  ranged.idType = 2;
  info.listItems = {melee, ranged};
  return info;
}

TEST_F(CatalogueQueries, ItemCostByType) {
  const Info info = PricedCatalogue();
  // All cases use rarity 2, hence the final digit 2. Types 0 and 1 share the skin price and 2 and
  // 3 the accessory price, while types outside 0 to 7 cost nothing.
  const struct { int type; int expected; } cases[] = {
      {0, 102}, {1, 102}, {2, 202}, {3, 202}, {4, 302}, {5, 402}, {6, 502}, {7, 602},
      {8, 0}, {9, 0}, {-1, 0}, {42, 0}};
  for (const auto& c : cases) EXPECT_EQ(info.GetItemCost(2, c.type), c.expected) << "type " << c.type;
  // Unpriced types never look at the rarity, priced ones refuse a missing one.
  EXPECT_EQ(info.GetItemCost(99, 8), 0);
  EXPECT_EQ(info.GetItemCost(-5, -1), 0);
  // The rows run from 0 to 4, so rarity 5 is the first one missing.
  EXPECT_THROW(info.GetItemCost(5, 0), CatalogueError);
}

TEST_F(CatalogueQueries, FragmentsAndDefaultWeaponSkin) {
  const Info info = PricedCatalogue();
  EXPECT_EQ(info.GetFragsForItemRarity(4), 50);
  // Item 0 is Epic, which is row 2, so it gives 10 * (2 + 1) = 30.
  EXPECT_EQ(info.GetFragsForItem(0), 30);
  EXPECT_THROW(info.GetFragsForItem(2), CatalogueError);
  EXPECT_THROW(info.GetFragsForItemRarity(-1), CatalogueError);
  // Type 2 belongs to the ranged item with id 1. For type 3 the melee item is passed over, and the
  // result is 6 instead of its id 0.
  EXPECT_EQ(info.GetItemIdWeaponDefault(2), 1);
  EXPECT_EQ(info.GetItemIdWeaponDefault(3), 6);  // only a melee item matches
}

TEST_F(CatalogueQueries, WeaponLookUpsRefuseIdsOutsideTheCatalogue) {
  Info info;
  Info::Weapon w;
  w.rarities.resize(2);
  // Only the second rarity gets a charger, so reading the wrong row would not give 8.
  w.rarities[1].charger = 8;
  info.listWeapons = {w};
  EXPECT_EQ(info.GetWeaponRarity(WeaponGameData{0, 1, 5}).charger, 8);
  // Index 1 is one past the only weapon. The cases below do the same for the rarity and for a
  // negative weapon index.
  EXPECT_THROW(info.GetWeapon(WeaponGameData{1, 0, 0}), CatalogueError);
  EXPECT_THROW(info.GetWeaponRarity(WeaponGameData{0, 2, 0}), CatalogueError);
  EXPECT_THROW(info.GetWeaponRarity(WeaponGameData{-1, 0, 0}), CatalogueError);
}

TEST_F(CatalogueQueries, CharacterSearch) {
  Info info;
  Info::Character kid, horror;
  kid.idCharacters = 3;
  horror.idCharacters = 1000;
  info.listCharacters = {kid};
  info.listHorrors = {horror};
  // Addresses are compared, since the look-up returns the catalogue's own entry and not a copy.
  // GetCharacter covers both lists, while GetKid and GetHorror each stay within their own.
  EXPECT_EQ(info.GetCharacter(3), &info.listCharacters[0]);
  EXPECT_EQ(info.GetCharacter(1000), &info.listHorrors[0]);
  EXPECT_EQ(info.GetKid(1000), nullptr);
  EXPECT_EQ(info.GetHorror(3), nullptr);
  EXPECT_EQ(info.GetCharacter(4), nullptr);
}

// ---- set-up record and MasterData -------------------------------------------------------

TEST_F(CatalogueQueries, CurrentMapBeforeAnyMatchIsAFreshRecord) {
  // Index 7 matches no map, yet it does no harm while no catalogue is installed. Once there is
  // one, an index outside its list throws, as the last line shows with 1.
  MasterData::gameExtraData().idMap = 7;
  EXPECT_EQ(MasterData::CurrentMap(), Info::Map{});
  EXPECT_EQ(MasterData::CurrentMap().idMap, 0);
  EXPECT_FALSE(MasterData::CurrentMap().longGame);
  SetMatch(true, fp::Half);
  MasterData::gameExtraData().idMap = 1;
  EXPECT_THROW(MasterData::CurrentMap(), CatalogueError);
}

TEST_F(CatalogueQueries, SetUpTakesTheCatalogueByModeAndKeepsItAfterwards) {
  AssetDatabase db;
  auto normal = std::make_shared<GameInfoDataAsset>();
  normal->path = "catalogue/normal";
  // The three waits differ, so the value read back tells both which catalogue was taken and which
  // of its fields was used.
  normal->Settings.gameplay.waitStartSolo = 15;
  normal->Settings.gameplay.waitStartMulti = 25;
  normal->Settings.listMaps.resize(1);
  auto tutorial = std::make_shared<GameInfoDataAsset>();
  tutorial->path = "catalogue/tutorial";
  tutorial->Settings.gameplay.waitStartSolo = 3;
  tutorial->Settings.listMaps.resize(1);
  tutorial->Settings.listMaps[0].longGame = true;
  ASSERT_TRUE(db.Add(normal));
  ASSERT_TRUE(db.Add(tutorial));

  GameExtraData setup;
  setup.gameInfoData.Id = normal->id;
  setup.gameInfoTutorialData.Id = tutorial->id;
  // Private games use the solo wait of the normal catalogue. Tutorial has to stay last, because
  // the checks after the loop rely on the state it leaves behind.
  const struct { GameExtraData::GameMode mode; int wait; } cases[] = {
      {GameExtraData::GameMode::Solo, 15}, {GameExtraData::GameMode::Duos, 25},
      {GameExtraData::GameMode::Private, 15}, {GameExtraData::GameMode::Tutorial, 3}};
  for (const auto& c : cases) {
    setup.gameMode = c.mode;
    ASSERT_EQ(MasterData::SetUpMatch(db, setup), "");
    EXPECT_EQ(MasterData::gameExtraData().WaitStart(), c.wait) << int(c.mode);
  }
  // The holder keeps the last match's map until the next set-up.
  EXPECT_TRUE(MasterData::CurrentMap().longGame);

  // A set-up naming no catalogue is refused and leaves the holder as it was.
  GameExtraData broken;
  // No asset was added under this id. The error must name the field at fault, and the mode must
  // still be the Tutorial of the last successful set-up.
  broken.gameInfoData.Id = 12345;
  EXPECT_NE(MasterData::SetUpMatch(db, broken).find("gameInfoData"), std::string::npos);
  EXPECT_EQ(MasterData::gameExtraData().gameMode, GameExtraData::GameMode::Tutorial);
}

TEST_F(CatalogueQueries, SetUpFollowsTheMapsUserAsset) {
  AssetDatabase db;
  auto info = std::make_shared<GameInfoDataAsset>();
  info->path = "catalogue/normal";
  auto setup = std::make_shared<GameExtraDataAsset>();
  setup->path = "setup/main";
  ASSERT_TRUE(db.Add(info));
  setup->Settings.gameInfoData.Id = info->id;
  setup->Settings.idMap = 2;
  ASSERT_TRUE(db.Add(setup));
  MapAsset map;
  map.name = "test";
  // The map leads to the set-up asset, which in turn names the catalogue, so both must be in the
  // database before SetUpMatch follows the chain.
  map.userAsset = {setup->id};
  ASSERT_EQ(MasterData::SetUpMatch(db, map), "");
  EXPECT_EQ(MasterData::currentMap(), 2);
  // This id does exist in the database, so the refusal comes from the asset's type and not from a
  // failed look-up.
  map.userAsset = {info->id};  // not a set-up asset
  EXPECT_NE(MasterData::SetUpMatch(db, map), "");
}

TEST(AssetRefs, HashesAndEquality) {
  EXPECT_EQ(AssetRefGameInfoData{5}.Hash(), 5u + 2449u);
  EXPECT_EQ(AssetRefGameExtraData{5}.Hash(), 5u + 2263u);
  // The upper half of the id counts as well: the halves 3 and 1 are combined by exclusive or to 2,
  // giving 2451.
  EXPECT_EQ(AssetRefGameInfoData{(uint64_t(1) << 32) | 3}.Hash(), (3u ^ 1u) + 2449u);
  EXPECT_EQ(AssetRefGameInfoData{7}, AssetRefGameInfoData{7});
  EXPECT_FALSE(AssetRefGameInfoData{7} == AssetRefGameInfoData{8});
}

}  // namespace
}  // namespace ht
