/*
 * Checks the JSON form of the player requests and replies in both directions. Requests are built
 * as records, written to text and compared with whole strings, so key names, key order and empty
 * fields all count. Replies are read from partial or mistyped text to show which gaps are filled
 * and which are errors.
 */
#include "client/online/player_requests.h"
#include "client/foundation/json_helpers.h"

#include <gtest/gtest.h>

namespace ht {
namespace {

using PR = PlayerRequests;

TEST(PlayerRequests, RecordsAreWrittenByteExact) {
  // Enums go out as numbers, Ñ stays unescaped and a quote gets a backslash. The seed 4294967301
  // is 2^32 + 5, so cutting it to 32 bits would write 5 and fail.
  struct Case {
    std::string json, expected;
  } cases[] = {
      {JsonText(PR::RequestLoadPlayer{"dev", "es-ES", "", "", "Ñico"}),
       R"({"deviceID":"dev","culture":"es-ES","guid":"","account":"","nick":"Ñico"})"},
      {JsonText(PR::RequestPlayer{}), R"({"guid":""})"},
      {JsonText(PR::HandleFriendRequest{"g", "f", true}), R"({"guid":"g","guidFriend":"f","accept":true})"},
      {JsonText(PR::RequestSelectedItem{"g", 1, 2, GameInfoData::ItemType::Horror, 0}),
       R"({"guid":"g","idOldItem":1,"idNewItem":2,"itemType":1,"indexCategory":0})"},
      {JsonText(PR::RequestFinishGameData{"g", 3, 10, 20, 150, 7, 30, 2, 1, GameExtraData::GameMode::Duos, {}, "room-7",
                                          4294967301u, "p.1.2", ""}),
       R"({"guid":"g","idMap":3,"totalVictories":10,"totalKills":20,"exp":150,"points":7,"coins":30,"kills":2,"rank":1,"gameMode":1,"challenges":[],"roomName":"room-7","seed":4294967301,"matchProof":"p.1.2","matchId":""})"},
      {JsonText(PR::RequestStartMatch{"g", 3, GameExtraData::GameMode::Solo}), R"({"guid":"g","idMap":3,"gameMode":0})"},
      {JsonText(PR::RequestUpdateListChallenge{"g", {{5, 3, 1}, {6, 0, 2}}}),
       R"({"guid":"g","challenges":[{"id":5,"progress":3,"type":1},{"id":6,"progress":0,"type":2}]})"},
      {JsonText(PR::RequestRanking{"global_char3"}), R"({"rankName":"global_char3"})"},
      {JsonText(PR::RequestFriendSettings{"g", false, true}),
       R"({"guid":"g","enabledInvite":false,"enabledParty":true})"},
      {JsonText(PR::RequestUpdateNickname{"g", "a\"b"}), R"({"guid":"g","nickname":"a\"b"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.json, c.expected);
}

// An absent key leaves the field's default, but a key with the wrong type throws.
TEST(PlayerRequests, RepliesKeepDefaultsForMissingKeys) {
  auto account = JsonRead<PR::ResponsePlayerAccount>(R"({"guid":"x","nickName":"n","seasonLevel":"4"})");
  EXPECT_EQ(account.items, 0);
  // The level is text in the reply and stays text, not the number 4.
  EXPECT_EQ(account.seasonLevel, "4");
  EXPECT_EQ(account.seasonNumber, "");
  EXPECT_THROW(JsonRead<PR::ResponsePlayerAccount>(R"({"items":"many"})"), nlohmann::json::exception);
}

}  // namespace
}  // namespace ht
