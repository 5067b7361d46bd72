/*
 * Pins down the values a room exchange depends on: the lobby filter, the properties a creator
 * writes, the map choice, event payload bytes and player data. The filter and the properties use
 * the same keys C1 to C7, so a change to one side must be matched on the other. Payloads carry no
 * type tags, so the reader needs the same type list as the writer.
 */
#include "client/online/room_protocol.h"

#include <gtest/gtest.h>

#include <random>

#include <nlohmann/json.hpp>

namespace ht::room {
namespace {

// In mode 0 ranks fall into three bands, up to 1, 2 to 7, and 8 upwards; the cases sit on the
// edges. Modes 1 and 2 get no C7 term.
TEST(RoomProtocol, LobbyFilterPerModeGamesAndRank) {
  struct Case {
    int32_t mode, mapMode, games, rank;
    const char* filter;
  } cases[] = {
      {0, 2, 0, 0, "C1 = '7' and C2 = 3 and C3 = 2 and C4 = 0 and C5 < 5 and C7 <= 1"},
      {0, 1, 7, 1, "C1 = '7' and C2 = 3 and C3 = 1 and C4 = 0 and C5 >= 5 and C7 <= 1"},
      {0, 2, 5, 2, "C1 = '7' and C2 = 3 and C3 = 2 and C4 = 0 and C5 >= 5 and C7 >= 2 and C7 <= 7"},
      {0, 2, 9, 7, "C1 = '7' and C2 = 3 and C3 = 2 and C4 = 0 and C5 >= 5 and C7 >= 2 and C7 <= 7"},
      {0, 2, 9, 8, "C1 = '7' and C2 = 3 and C3 = 2 and C4 = 0 and C5 >= 5 and C7 >= 8"},
      {1, 2, 0, 8, "C1 = '7' and C2 = 3 and C3 = 2 and C4 = 1 and C5 < 5"},  // no rank term in duos
      {1, 1, 9, 0, "C1 = '7' and C2 = 3 and C3 = 1 and C4 = 1 and C5 >= 5"},
      {2, 2, 9, 3, "C1 = '7' and C2 = 3 and C3 = 2 and C4 = 2 and C5 >= 5"},
  };
  for (const auto& c : cases) {
    // The 7 and 3 fill C1 and C2, and the 5 is the games limit: 0 games gives `C5 < 5`, exactly 5
    // gives `C5 >= 5`.
    MatchmakingValues v{7, 3, c.mapMode, c.mode, c.games, 5, c.rank};
    EXPECT_EQ(BuildLobbyFilter(v), c.filter);
  }
}

TEST(RoomProtocol, RoomPropertiesWrittenByTheCreator) {
  // iaSetup follows the rank bands of the filter, 0, 1 or 2, but here in modes 1 and 2 as well:
  // rank 9 in mode 1 gives 2.
  struct Case {
    int32_t mode, games, rank, idMap, iaSetup;
  } cases[] = {{0, 0, 0, 3, 0}, {0, 7, 1, 4, 0}, {0, 7, 7, 5, 1}, {0, 7, 8, 3, 2}, {1, 2, 9, 1, 2}, {2, 2, 4, 2, 1}};
  for (const auto& c : cases) {
    MatchmakingValues v{12, 4, 2, c.mode, c.games, 5, c.rank};
    const mp::Properties p = BuildRoomProperties(v, c.idMap);
    // Types count in the comparison: C1 is the text "12", while C2 to C7 are 32-bit integers.
    const mp::Properties expected = {
        {"C0", mp::PropertyValue("")},           {"C1", mp::PropertyValue("12")},
        {"C2", mp::PropertyValue(int32_t(4))},   {"C3", mp::PropertyValue(int32_t(2))},
        {"C4", mp::PropertyValue(c.mode)},       {"C5", mp::PropertyValue(c.games)},
        {"C6", mp::PropertyValue(c.idMap)},      {"C7", mp::PropertyValue(c.rank)},
        {"idIASetup", mp::PropertyValue(c.iaSetup)}};
    EXPECT_EQ(p, expected) << "rank " << c.rank;
  }
  // idIASetup is a room property but not among the lobby keys.
  EXPECT_EQ(LobbyPropertyKeys(), (std::vector<std::string>{"C0", "C1", "C2", "C3", "C4", "C5", "C6", "C7"}));
}

TEST(RoomProtocol, MapIndexStaysInTheModesRange) {
  // The fixed seed makes the draws repeatable, and 200 of them are enough to reach each index in
  // these small ranges.
  std::mt19937 rng(5);
  auto draw = [&](uint32_t n) { return rng() % n; };
  std::set<int32_t> first, later;
  for (int i = 0; i < 200; ++i) {
    first.insert(ChooseMapIndex(1, 6, draw));
    later.insert(ChooseMapIndex(2, 6, draw));
  }
  EXPECT_EQ(first, (std::set<int32_t>{1, 2}));
  EXPECT_EQ(later, (std::set<int32_t>{3, 4, 5}));
  // With four maps the later range starts and ends at 3, so one draw decides the check.
  EXPECT_EQ(ChooseMapIndex(2, 4, draw), 3);
}

TEST(RoomProtocol, EventPayloadsAreWrittenWithoutTagsLittleEndian) {
  EXPECT_EQ(WriteParams({int32_t(12)}), (std::vector<uint8_t>{0x0C, 0, 0, 0}));
  // Five letters, one of them two bytes in UTF-8: a length of 6, then the bytes.
  const std::string five = "ni\xC3\xB1os";
  std::vector<uint8_t> t = WriteParams({five});
  ASSERT_EQ(t.size(), 7u);
  EXPECT_EQ(t[0], 6);
  // Lengths take seven bits per byte, low bits first, with the top bit meaning more follows: 200
  // is 0x48 plus that bit, 0xC8, then 1. Two length bytes and 200 letters make 202.
  const std::vector<uint8_t> long200 = WriteParams({std::string(200, 'a')});
  EXPECT_EQ(long200[0], 0xC8);
  EXPECT_EQ(long200[1], 0x01);
  EXPECT_EQ(long200.size(), 202u);
  // Every kind, back through the reader.
  const std::vector<ParamValue> all = {true, uint8_t(200), char32_t(0x20AC), int16_t(-2), int32_t(-70000),
                                       int64_t(1) << 40, 1.5f, -2.25, Decimal{1, 2, 3, 0x80000000u},
                                       std::string("hé")};
  const auto bytes = WriteParams(all);
  // The character takes three bytes as UTF-8, the decimal four 32-bit words, and the text one
  // length byte plus three.
  EXPECT_EQ(bytes.size(), 1u + 1 + 3 + 2 + 4 + 8 + 4 + 8 + 16 + 4);
  auto back = ReadParams(bytes, {ParamType::Bool, ParamType::Byte, ParamType::Char, ParamType::Short,
                                 ParamType::Int, ParamType::Long, ParamType::Float, ParamType::Double,
                                 ParamType::Decimal, ParamType::Text});
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, all);
  // Any other value goes as its JSON text and comes back as that text.
  const auto other = WriteParams({nlohmann::json{{"a", 1}}});
  auto text = ReadParams(other, {ParamType::Other});
  ASSERT_TRUE(text);
  EXPECT_EQ(std::get<std::string>((*text)[0]), "{\"a\":1}");
  // Too few bytes: nothing, not a partial read.
  EXPECT_FALSE(ReadParams({0x0C, 0, 0}, {ParamType::Int}));
  // The length promises five bytes but one follows.
  EXPECT_FALSE(ReadParams({0x05, 'a'}, {ParamType::Text}));
}

TEST(RoomProtocol, PlayerDataIsOneObjectWithItsFourKeysInOrder) {
  PlayerData d{"guid-1", 3, 2, 17};
  EXPECT_EQ(ToJson(d), R"({"playerNick":"guid-1","playerActor":3,"playerRefIndex":2,"entityRefIndex":17})");
  EXPECT_EQ(PlayerDataFromJson(ToJson(d)), d);
  EXPECT_FALSE(PlayerDataFromJson(""));
  // A number in place of the nick is refused rather than converted.
  EXPECT_FALSE(PlayerDataFromJson("{\"playerNick\":1,\"playerActor\":3,\"playerRefIndex\":2,\"entityRefIndex\":1}"));
  EXPECT_FALSE(PlayerDataFromJson("{\"playerNick\":\"g\"}"));
  EXPECT_FALSE(PlayerDataFromJson("not json"));
}

}  // namespace
}  // namespace ht::room
