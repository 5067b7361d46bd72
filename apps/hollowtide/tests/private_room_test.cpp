// Three hollowtide processes against the local services, each a process on loopback: one
// creates a private room and reads its id off the lobby, a friend types that id, they
// meet and play the match to its end, and the friend's connection is cut a few seconds
// into it (the reconnect overlay takes it back into the running match, and the friend's
// replay of the match, recorded across the rejoin, still plays back to the match's
// verified end); a third types an id of the right form that names no room and gets the
// message.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>

#include <fmt/format.h>

#include "apps/hollowtide/tests/service_processes.h"
#include "apps/sim/hollowtide_adapter.h"
#include "apps/sim/sim_run.h"

namespace ht::test {
namespace {

// The room id the creator's autoplay read off its lobby, once it is there.
std::string ShownRoomId(const fs::path& err, int seconds) {
  static const std::regex shown("the lobby shows \"[^\"]* ([A-Z]{4})\"");
  for (int i = 0; i < seconds * 20; ++i) {
    std::smatch m;
    const std::string text = ReadAll(err);
    if (std::regex_search(text, m, shown)) return m[1];
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return {};
}

using PrivateRoom = ServiceProcessesTest;

TEST_F(PrivateRoom, FriendsMeetByTheTypedIdPlayThroughACutConnectionAndAWrongIdGetsTheMessage) {
  // The friend's cut and rejoin take wall time the relay goes on through at the online
  // pace: a portal that ends later leaves the match running long after the rejoin.
  StartServices({.catalogue = [](nlohmann::ordered_json& c) {
    for (auto& map : c["listMaps"]) map["portalTimeEnd"] = 25;
  }});
  Child master = StartClient("master", {"--autoplay", "--mode", "private", "--private-master", "--json"});
  const std::string id = ShownRoomId(master.err, 120);
  ASSERT_EQ(id.size(), 4u) << ReadAll(master.err);
  const std::string replay = (dir_ / "friend.replay").string();
  Child friendClient = StartClient("friend", {"--autoplay", "--mode", "private", "--private-room", id,
                                              "--cut-connection-at", "3", "--json", "--replay", replay});
  const std::string wrong = id == "ZZZZ" ? "YYYY" : "ZZZZ";
  Child stranger =
      StartClient("stranger", {"--autoplay", "--mode", "private", "--private-room", wrong, "--until", "message", "--json"});

  const nlohmann::json lost = Finish(stranger, 180);
  ASSERT_TRUE(lost.is_object());
  EXPECT_TRUE(lost["reachedGoal"].get<bool>());
  bool told = false;
  for (const auto& m : lost["messages"]) told = told || m.get<std::string>().find("There is no room with that id") != std::string::npos;
  EXPECT_TRUE(told) << lost["messages"].dump();

  nlohmann::json summaries[2];
  Child* players[2] = {&master, &friendClient};
  for (int i = 0; i < 2; ++i) {
    summaries[i] = Finish(*players[i], 300);
    ASSERT_TRUE(summaries[i].is_object());
    ASSERT_TRUE(summaries[i]["match"].is_object()) << summaries[i].dump();
    EXPECT_EQ(summaries[i]["match"]["room"], id);
    EXPECT_EQ(summaries[i]["match"]["roomPlayers"], 2);
    const auto& screens = summaries[i]["screens"];
    EXPECT_NE(std::find(screens.begin(), screens.end(), "results"), screens.end()) << "played to its end";
    EXPECT_EQ(summaries[i]["profileAfter"]["totalGames"], 0) << "a private match counts for no progress";
  }
  // The friend's cut: the overlay showed once and the match went on to its end.
  const nlohmann::json& cut = summaries[1]["match"];
  ASSERT_TRUE(cut.contains("connectionCutAtTick")) << cut.dump();
  EXPECT_EQ(summaries[1]["reconnectOverlays"], 1);
  // On screen: the match, the overlay over it, the match again.
  const auto& seen = summaries[1]["screens"];
  const auto cutShown = std::find(seen.begin(), seen.end(), "reconnect");
  ASSERT_NE(cutShown, seen.end()) << seen.dump();
  EXPECT_NE(std::find(seen.begin(), cutShown, "match"), cutShown) << seen.dump();
  EXPECT_NE(std::find(cutShown, seen.end(), "match"), seen.end()) << seen.dump();
  EXPECT_GT(cut["ticks"].get<int64_t>(), cut["connectionCutAtTick"].get<int64_t>() + 120)
      << "the match went on after the rejoin";
  EXPECT_EQ(summaries[0]["reconnectOverlays"], 0);

  // The rejoin's session took the relay's ticks again from its snapshot on: the replay
  // holds each tick once and plays back to the end both members verified.
  EXPECT_EQ(summaries[0]["verified"], summaries[1]["verified"]);
  ExpectReplayEndsAt(replay, summaries[1]["verified"]);
}

}  // namespace
}  // namespace ht::test
