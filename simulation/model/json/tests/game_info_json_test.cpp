// The catalogue's JSON form and the built-in catalogues under data/.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "simulation/model/game_extra_data.h"
#include "simulation/model/game_info_data.h"
#include "simulation/model/json/game_info_json.h"

namespace ht {
namespace {

using Info = GameInfoData;

// HT_SOURCE_DIR is a macro the build has to supply as a string. Paths start from it, so the tests
// find data/ without depending on the working directory.
std::string DataRoot() { return std::string(HT_SOURCE_DIR) + "/data"; }

// Binary mode keeps the bytes as stored, with no newline translation. A file that can't be opened
// gives an empty text, which nlohmann's parse rejects by throwing, so the calling test still
// fails.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// GoogleTest builds a new fixture for each test, so both catalogues are loaded afresh and one
// test's changes can't reach the next.
class BuiltInCatalogues : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // A fatal failure in SetUp keeps the test body from running, so the tests below may take both
    // catalogues as loaded.
    ASSERT_TRUE(LoadBuiltInCatalogues(DataRoot(), normal, tutorial, error)) << error;
  }
  Info normal, tutorial;
};

// ---- the format ------------------------------------------------------------------

TEST(GameInfoJson, FixedPointTravelsAsRawValue) {
  // The raw value counts 65536ths: 32768 / 65536 = 0.5, hence fp::Half. ReadGameInfoJson accepts a
  // fragment like this one, with a single field in an otherwise fresh record.
  Info info;
  std::string error;
  ASSERT_TRUE(ReadGameInfoJson(R"({"gameplay": {"gravity": {"RawValue": 32768}}})", "t", info, error))
      << error;
  EXPECT_EQ(info.gameplay.gravity, fp::Half);

  const auto written = nlohmann::json::parse(WriteGameInfoJson(info));
  // Compares parsed values, so spacing doesn't matter, but the object has to hold RawValue and
  // nothing else. A plain 0.5 or an extra key would fail.
  EXPECT_EQ(written["gameplay"]["gravity"], nlohmann::json({{"RawValue", 32768}}));
}

TEST(GameInfoJson, EnumerationsTravelAsNumbers) {
  Info info;
  std::string error;
  // The -1 shows that the number is read as signed, and the gap between 100 and 103 that it is the
  // enumerator's value, not its position.
  ASSERT_TRUE(ReadGameInfoJson(
      R"({"listSeasons": [{"rewards": [{"type": 100}, {"type": -1}, {"type": 103}]}]})", "t", info,
      error))
      << error;
  const auto& rewards = info.listSeasons.at(0).rewards;
  ASSERT_EQ(rewards.size(), 3u);
  EXPECT_EQ(rewards[0].type, Info::SeasonTypeReward::Gems);
  EXPECT_EQ(rewards[1].type, Info::SeasonTypeReward::None);
  EXPECT_EQ(rewards[2].type, Info::SeasonTypeReward::Lootbox);
}

TEST(GameInfoJson, FreshRecordsHoldOnlyTheEmoteTypes) {
  const Info info;
  // A default record already has these three entries, so a reader that appended to lists instead
  // of replacing them would give six after a round trip.
  EXPECT_EQ(info.itemTypesEmotes,
            (std::vector<Info::ItemType>{Info::ItemType::Dances, Info::ItemType::Emotes,
                                         Info::ItemType::Graffitis}));
  EXPECT_TRUE(info.listCharacters.empty() && info.listWeapons.empty() && info.listMaps.empty());
  EXPECT_EQ(info.gameplay, Info::Gameplay{});
  EXPECT_EQ(info.economy, Info::Economy{});
  const Info::Character c;
  EXPECT_EQ(c.maxHealth, fp::Zero);
  EXPECT_TRUE(c.progression.empty() && c.weapons.empty() && c.name.empty());
}

TEST(GameInfoJson, WritingFollowsDeclarationOrder) {
  // ordered_json keeps keys in the order they were written. Plain nlohmann::json sorts them by
  // name, which would put economy first and hide a change of order.
  const auto j = nlohmann::ordered_json::parse(WriteGameInfoJson(Info{}));
  std::vector<std::string> keys;
  for (const auto& [k, v] : j.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"itemTypesEmotes", "gameplay", "listCharacters",
                                            "listHorrors", "listWeapons", "listMaps", "listItems",
                                            "listHealItems", "listSeasons", "economy",
                                            "listLootboxes"}));
  // These exact counts, with the first and last key below, make a field added to or dropped from
  // the writer fail here until the numbers are updated.
  EXPECT_EQ(j["gameplay"].size(), 73u);
  EXPECT_EQ(j["economy"].size(), 33u);
  EXPECT_EQ(j["gameplay"].begin().key(), "gravity");
  EXPECT_EQ(std::prev(j["gameplay"].end()).key(), "aiSetup");
}

TEST_F(BuiltInCatalogues, EconomyOnlyJsonLeavesTheRestAsItWas) {
  Info updated = normal;
  std::string error;
  // The JSON is applied on top of a full copy of the normal catalogue, so a field that is absent
  // has a real value to lose. Raw 49152 is 49152 / 65536 = 0.75.
  ASSERT_TRUE(ApplyGameInfoJson(R"({"economy": {"endExpKill": 999, "factorShortGame": {"RawValue": 49152}}})",
                                "update", updated, error))
      << error;
  EXPECT_EQ(updated.economy.endExpKill, 999);
  EXPECT_EQ(updated.economy.factorShortGame, FP::FromRaw(49152));
  // Keys the JSON does not carry keep their values, inside the economy too.
  EXPECT_EQ(updated.economy.endExpRank, normal.economy.endExpRank);
  EXPECT_EQ(updated.economy.rarityCost, normal.economy.rarityCost);
  // Putting the old economy back and comparing whole records shows that nothing outside the
  // economy moved, without naming each field.
  Info restored = updated;
  restored.economy = normal.economy;
  EXPECT_EQ(restored, normal);
}

TEST_F(BuiltInCatalogues, ListsAreReplacedWholeAndUnknownKeysIgnored) {
  Info updated = normal;
  std::string error;
  // Uses ReadGameInfoJson because a list with heal id 0 alone is refused by ApplyGameInfoJson,
  // which also checks that the entries fit together; see the listHealItems case in the bad input
  // test.
  ASSERT_TRUE(ReadGameInfoJson(
      R"({"listHealItems": [{"idHealItem": 0, "name": "Bandage"}], "futureKey": {"x": 1}})", "u",
      updated, error))
      << error;
  ASSERT_EQ(updated.listHealItems.size(), 1u);
  EXPECT_EQ(updated.listHealItems[0].name, "Bandage");
  EXPECT_EQ(updated.listHealItems[0].recover, fp::Zero);  // a fresh entry, not a merge
  EXPECT_EQ(updated.listWeapons, normal.listWeapons);
}

TEST_F(BuiltInCatalogues, RoundTripThroughJsonUnchanged) {
  for (const Info* info : {&normal, &tutorial}) {
    const std::string text = WriteGameInfoJson(*info);
    // Starts from a fresh record, so a value the writer left out would stay at its default and
    // show up as a difference for any field the catalogue sets otherwise.
    Info again;
    std::string error;
    ASSERT_TRUE(ApplyGameInfoJson(text, "written", again, error)) << error;
    EXPECT_EQ(again, *info);
  }
  // The files themselves are what the writer produces: no key is misspelt
  // (it would be ignored on reading) and none is missing.
  const auto file = nlohmann::ordered_json::parse(ReadText(DataRoot() + "/" + kGameInfoFile));
  // Equality of ordered_json objects also depends on key order, so a data file with the right
  // values in another order fails too.
  EXPECT_EQ(nlohmann::ordered_json::parse(WriteGameInfoJson(normal)), file);
  const auto tfile = nlohmann::ordered_json::parse(ReadText(DataRoot() + "/" + kGameInfoTutorialFile));
  EXPECT_EQ(nlohmann::ordered_json::parse(WriteGameInfoJson(tutorial)), tfile);
}

// ---- bad input ----------------------------------------------------------------------

TEST_F(BuiltInCatalogues, BadInputIsRefusedNamingFileAndElement) {
  struct Case {
    const char* json;
    const char* expected;  // part of the message
  };
  // The cases go from broken syntax through wrong types and ranges to entries that parse but break
  // a catalogue rule. 4294967296 is 2^32, one more than 32 bits can hold. In the id cases an
  // entry's id has to match its place in the list: the second weapon, at index 1, has id 2 and is
  // refused.
  const Case cases[] = {
      {R"({"economy": )", "bad.json: malformed JSON"},
      {R"({"gameplay": {"gravity": 3}})", "bad.json: gameplay.gravity: expected {\"RawValue\""},
      {R"({"gameplay": {"gravity": {"Raw": 3}}})", "gameplay.gravity"},
      {R"({"gameplay": {"waitStartSolo": "15"}})", "gameplay.waitStartSolo: expected an integer"},
      {R"({"gameplay": {"waitStartSolo": 1.5}})", "gameplay.waitStartSolo: expected an integer"},
      {R"({"gameplay": {"playerTTL": 4294967296}})", "gameplay.playerTTL: value 4294967296 is out of range"},
      {R"({"listWeapons": {"idWeapons": 0}})", "listWeapons: expected a list"},
      {R"({"listMaps": [{"longGame": 1}]})", "listMaps[0].longGame: expected true or false"},
      {R"({"listCharacters": [{"name": 7}]})", "listCharacters[0].name: expected a text"},
      {R"({"listWeapons": [{"idWeapons": 0, "rarities": [{}, {}, {}, {}]}, {"idWeapons": 2}]})",
       "listWeapons[1].idWeapons is 2"},
      {R"({"listItems": [{"idItem": 0, "rarity": 9}]})", "listItems[0].rarity is 9"},
      {R"({"listHealItems": [{"idHealItem": 0}]})", "listHealItems needs heal id 0 (heal kit) and 1"},
      {R"({"listHorrors": [{"idCharacters": 7, "progression": [{}]}]})",
       "listHorrors[0].idCharacters is 7"},
      {R"({"listCharacters": [{"idCharacters": 0}]})", "listCharacters[0].progression is empty"},
      {R"({"gameplay": {"aiSetup": []}})", "gameplay.aiSetup is empty"},
      {R"({"economy": {"rarityCost": [{}, {}]}})", "economy.rarityCost holds 2 entries"},
      {R"({"listMaps": [{"idMap": 1}]})", "listMaps[0].idMap is 1"},
  };
  for (const Case& c : cases) {
    // Each case gets its own copy, so a change leaking from one refused JSON can't be blamed on
    // the next.
    Info info = normal;
    std::string error;
    EXPECT_FALSE(ApplyGameInfoJson(c.json, "bad.json", info, error)) << c.json;
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.json << " gave: " << error;
    // rfind with position 0 can match only at the very start, so this checks that the message
    // begins with the source name given to the call.
    EXPECT_EQ(error.rfind("bad.json: ", 0), 0u) << error;
    // Refusal is all or nothing: the caller's record has to be equal to what it was before the
    // call, with no half-applied fields.
    EXPECT_EQ(info, normal) << "a refused JSON changed the catalogue: " << c.json;
  }
}

TEST(GameInfoJson, BuiltInCataloguesBecomeAssetsAMatchCanSetUpWith) {
  AssetDatabase db;
  std::string error;
  ASSERT_TRUE(AddBuiltInCatalogueAssets(db, DataRoot(), error)) << error;
  GameExtraData setup;
  // Assets are looked up by an id derived from their path, so these have to be the same path
  // constants the catalogues were added under.
  setup.gameInfoData.Id = AssetDatabase::IdFromPath(kGameInfoAssetPath);
  setup.gameInfoTutorialData.Id = AssetDatabase::IdFromPath(kGameInfoTutorialAssetPath);
  setup.gameMode = GameExtraData::GameMode::Tutorial;
  // SetUpMatch reports failure as text, and an empty string means success.
  ASSERT_EQ(MasterData::SetUpMatch(db, setup), "");
  // 6553600000 / 65536 = 100000, the value the tutorial overrides set, so this shows that Tutorial
  // mode picked the tutorial catalogue.
  EXPECT_EQ(MasterData::gameInfoData()->gameplay.maxOxygenTime, FP::FromRaw(6553600000));
  setup.gameMode = GameExtraData::GameMode::Solo;
  setup.idMap = 3;  // the first local solo match
  ASSERT_EQ(MasterData::SetUpMatch(db, setup), "");
  EXPECT_EQ(MasterData::CurrentMap().idMap, 3);
  EXPECT_FALSE(AddBuiltInCatalogueAssets(db, DataRoot(), error));  // paths taken
  // MasterData is static and outlives this test and its local database, so it is cleared before
  // later tests in the same process can see this match.
  MasterData::Clear();
}

TEST(GameInfoJson, MissingFileIsNamed) {
  Info info;
  std::string error;
  EXPECT_FALSE(LoadGameInfoFile("/nonexistent/game_info.json", info, error));
  EXPECT_NE(error.find("/nonexistent/game_info.json"), std::string::npos);
}

// ---- the built-in content ----------------------------------------------------------

TEST_F(BuiltInCatalogues, HoldWhatTheRulesReachFor) {
  for (int kid = 0; kid <= 5; ++kid) {
    const Info::Character* c = normal.GetKid(kid);
    // Has to be an ASSERT: the lines below dereference the pointer, and an EXPECT would carry on
    // with null.
    ASSERT_NE(c, nullptr) << "kid " << kid;
    EXPECT_GE(c->progression.size(), 10u);
    EXPECT_GT(c->maxHealth, fp::Zero);
    EXPECT_NE(c->ability1, c->ability2);
    EXPECT_TRUE(c->HasAbility2(15));
  }
  for (int horror : {1000, 1001}) {
    const Info::Character* h = normal.GetHorror(horror);
    ASSERT_NE(h, nullptr) << "horror " << horror;
    EXPECT_FALSE(h->progression.empty());
    EXPECT_GT(h->progression[0].p1A1, fp::Zero);  // the ability's active time
  }
  // Dereferencing without a check is fine here, because the loop above has already stopped the
  // test if either horror is missing.
  EXPECT_EQ(int32_t(normal.GetHorror(1000)->ability1), 0);
  EXPECT_EQ(int32_t(normal.GetHorror(1001)->ability1), 1);

  ASSERT_GE(normal.listWeapons.size(), 5u);
  EXPECT_LE(normal.listWeapons.size(), 7u);  // ranged ids 1..6: skin index = id - 1
  for (const auto& w : normal.listWeapons) EXPECT_EQ(w.rarities.size(), 5u) << w.name;
  EXPECT_EQ(normal.listHealItems.at(0).name, "Heal Kit");
  EXPECT_EQ(normal.listHealItems.at(1).name, "Apple");
  EXPECT_EQ(normal.listHealItems.at(1).healMode, 6);
  EXPECT_GE(normal.gameplay.aiSetup.size(), 3u);

  std::set<Info::ItemType> types;
  for (const auto& item : normal.listItems) types.insert(item.type);
  EXPECT_TRUE(types.count(Info::ItemType::Avatar) && types.count(Info::ItemType::Banner));
  for (int w = 1; w < int(normal.listWeapons.size()); ++w) {  // every ranged weapon has a default skin
    // The default item's id is used directly as an index into listItems. A negative id turns into
    // a huge size_t, so at() throws and the test fails instead of reading outside the list.
    const Info::Item& skin = normal.listItems.at(size_t(normal.GetItemIdWeaponDefault(w)));
    EXPECT_EQ(skin.type, Info::ItemType::WeaponRanged);
    EXPECT_EQ(skin.idType, w);
  }

  EXPECT_FALSE(normal.listSeasons.empty());
  EXPECT_FALSE(normal.listSeasons[0].rewards.empty());
  EXPECT_EQ(normal.listLootboxes.size(), 5u);  // one per loot box kind
  ASSERT_GE(normal.listMaps.size(), 4u);
  for (const auto& m : normal.listMaps) {
    EXPECT_FALSE(m.zones.empty()) << m.name;
    int pieces = 0;
    for (const auto& z : m.zones) pieces += z.percentPieces;
    // The zones' shares are whole percentages that have to add up exactly: 50 + 30 + 20 passes,
    // while three zones of 33 give 99 and fail.
    EXPECT_EQ(pieces, 100) << m.name;
    EXPECT_GT(m.maxPlayers, 0);
  }
  EXPECT_GT(normal.economy.factorShortGame, fp::Zero);
  EXPECT_GT(normal.economy.GetTotalRankRewards(), 0);
}

TEST_F(BuiltInCatalogues, TutorialCopyCarriesTheTutorialOverrides) {
  Info expected = normal;
  // Builds the expected tutorial from the normal catalogue, so the two may differ only by the
  // overrides. The literal values below are still needed, because a wrong override could appear on
  // both sides of this comparison.
  ApplyTutorialOverrides(expected);
  EXPECT_EQ(tutorial, expected);
  EXPECT_EQ(tutorial.listHorrors[0].damageMelee, FP::FromRaw(6553600000));
  EXPECT_EQ(tutorial.listHorrors[1].damageMelee, FP::FromRaw(6553600000));
  EXPECT_EQ(tutorial.gameplay.maxOxygenTime, FP::FromRaw(6553600000));
  // 131072 / 65536 = 2.
  EXPECT_EQ(tutorial.listHealItems[0].time, FP::FromRaw(131072));
  EXPECT_EQ(tutorial.listMaps[0].portalTimeNotification, 3600) << "the script calls the portal up";
  // Applying them again at the tutorial start changes nothing.
  Info twice = tutorial;
  // Holds only while the overrides set fixed values. One that scaled, such as doubling a time,
  // would turn 2 into 4 on the second call.
  ApplyTutorialOverrides(twice);
  EXPECT_EQ(twice, tutorial);
}

}  // namespace
}  // namespace ht
