// Two hollowtide processes with the three services on loopback, each service and client a
// process of its own on free ports: both choose duos, meet in one room through
// matchmaking, play the match to its end and post their results, and both end on one
// verified tick and checksum (each stays in the match for its own while after the end,
// so the figure compared is the tick the match ended at); the first one's replay of the
// match plays back in hollowtide-sim's simulation to that same tick and checksum. The
// content is the game's with a short portal (the match ends by time within half a minute
// of game time, at the process fixture's online pace). A client defeated while its
// teammate plays on posts its results before its team has a place; they count too.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include <fmt/format.h>

#include "apps/hollowtide/tests/service_processes.h"
#include "apps/sim/hollowtide_adapter.h"
#include "apps/sim/sim_run.h"

namespace ht::test {
namespace {

using DuoMatch = ServiceProcessesTest;

TEST_F(DuoMatch, TwoClientsMeetThroughMatchmakingPlayTheMatchToItsEndAndBothPostTheirResults) {
  // Each client reaches the lobby after its own first-run tutorial, which takes its own
  // wall time on a loaded machine: a lobby that counted down from its first player could
  // start before the second came. Here a room counts down only once two are in it, and
  // each client waits for the other as long as the test does (its patience is game time,
  // which runs at the online pace).
  StartServices({.catalogue = [](nlohmann::ordered_json& c) {
    c["gameplay"]["initGames"] = 0;
    for (auto& map : c["listMaps"]) map["minPlayerMatchmaking"] = 2;
  }});
  std::vector<Child> clients;
  const std::string patience = std::to_string(240 * kOnlinePace);
  const std::string replay = (dir_ / "one.replay").string();
  clients.push_back(StartClient(
      "one", {"--autoplay", "--mode", "duos", "--json", "--lobby-patience", patience, "--replay", replay}));
  clients.push_back(StartClient("two", {"--autoplay", "--mode", "duos", "--json", "--lobby-patience", patience}));
  std::vector<nlohmann::json> summaries;
  for (auto& c : clients) {
    summaries.push_back(Finish(c, 240));
    ASSERT_TRUE(summaries.back().is_object());
  }
  std::set<std::string> guids;
  for (const auto& s : summaries) {
    ASSERT_TRUE(s["match"].is_object()) << s.dump();
    EXPECT_EQ(s["match"]["roomPlayers"], 2);
    EXPECT_EQ(s["profileAfter"]["totalGames"], 1) << "the results were posted and merged";
    ASSERT_TRUE(s["verified"].is_object()) << s.dump();
    EXPECT_TRUE(s["verified"]["matchEnded"].get<bool>()) << s["verified"].dump();
    EXPECT_GT(s["verified"]["tick"].get<int>(), 0);
    guids.insert(s["profileAfter"]["guid"].get<std::string>());
  }
  EXPECT_EQ(summaries[0]["match"]["room"], summaries[1]["match"]["room"]) << "one room, one match";
  EXPECT_EQ(summaries[0]["verified"], summaries[1]["verified"]) << "one match, one verified end";
  EXPECT_EQ(guids.size(), 2u);

  // The recorded inputs, played by the simulation alone on the same content, end the
  // match where both clients' verified frames did.
  EXPECT_TRUE(ExpectReplayEndsAt(replay, summaries[0]["verified"]).matchEnded);
}

}  // namespace
}  // namespace ht::test
