// A returning player: the client started a second time on the user data of a first run
// (the tutorial and the first match, which is a local one against bots) goes straight to
// the menu and plays an online match from there, matchmaking as a new player by the
// downloaded catalogue; its next match, as a player past the new players' matches, finds
// no room of such players and no one else comes, so it leaves the lobby after its
// patience and the run ends on the menu. Every service and each run of the client is a
// process of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <regex>

#include "apps/hollowtide/tests/service_processes.h"

namespace ht::test {
namespace {

using ReturningPlayer = ServiceProcessesTest;

TEST_F(ReturningPlayer, TheSecondStartPlaysOnlineAndLeavesALobbyNoOneElseComesTo) {
  // A player is new for its first two matches here, so the second start's second match
  // is a veteran's.
  StartServices({.catalogue = [](nlohmann::ordered_json& c) { c["gameplay"]["initGames"] = 2; }});
  const fs::path user = dir_ / "user";

  // The first start: the tutorial, the first match, the menu.
  Child first = StartClient("first", {"--autoplay", "--json"}, user);
  const nlohmann::json one = Finish(first, 240);
  ASSERT_TRUE(one.is_object());
  ASSERT_EQ(one["profileAfter"]["totalGames"], 1) << one.dump();

  // The second start: the menu at once, a whole online match, then a lobby that waits for
  // players who never come.
  Child second = StartClient("second", {"--autoplay", "--json", "--verbose", "--matches", "2", "--lobby-patience", "5"},
                             user);
  const nlohmann::json two = Finish(second, 240);
  const std::string log = ReadAll(second.err);
  ASSERT_TRUE(two.is_object()) << log;
  EXPECT_EQ(two["profileBefore"]["guid"], one["profileAfter"]["guid"]) << "the same player";
  EXPECT_EQ(std::count(two["screens"].begin(), two["screens"].end(), "terms"), 0) << "terms accepted before: " << two["screens"].dump();
  ASSERT_TRUE(two["match"].is_object()) << two.dump() << "\n" << log;
  EXPECT_FALSE(two["match"]["room"].get<std::string>().empty()) << "the match was played in a room";
  EXPECT_GT(two["match"]["roomPlayers"].get<int>(), 0);
  EXPECT_EQ(two["profileAfter"]["totalGames"], 2) << "its results were posted";
  EXPECT_EQ(two["matchesPlayed"], 1);
  // A player below the catalogue's games of a new player looks only for rooms of other
  // new players; past them, only for rooms of players past them.
  EXPECT_NE(log.find("C5 < 2"), std::string::npos) << log;
  EXPECT_NE(log.find("C5 >= 2"), std::string::npos) << log;
  EXPECT_EQ(log.find("is not in the catalogue"), std::string::npos) << log;

  // The veteran's lobby: no countdown alone, left through its cancel button after the
  // patience, and the run ends on the menu with the room given up.
  EXPECT_TRUE(two["lobbyGivenUp"].get<bool>()) << log;
  EXPECT_TRUE(two["reachedGoal"].get<bool>());
  EXPECT_NE(log.find("autoplay: no match came in 5 s in the lobby"), std::string::npos) << log;
  const auto& screens = two["screens"];
  const auto lastLobby = std::find(screens.rbegin(), screens.rend(), "lobby");
  ASSERT_NE(lastLobby, screens.rend()) << screens.dump();
  EXPECT_EQ(screens.back(), "menu") << screens.dump();
  EXPECT_EQ(std::find(screens.rbegin(), lastLobby, "match"), lastLobby) << "no match after the last lobby";
  // The service saw it leave the room it waited in.
  const std::string rooms = ReadAll(dir_ / "multiplayer.err");
  EXPECT_TRUE(std::regex_search(rooms, std::regex(": actor [0-9]+ left"))) << rooms;
}

}  // namespace
}  // namespace ht::test
