// The multiplayer road end to end: hollowtide-multiplayer on a free loopback
// port and several hollowtide-mp-client processes against it, each a whole
// headless client (engine, NetworkDirector, networked session).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "apps/mpclient/tests/piped_child.h"
#include "platform/crypto/session_ticket.h"
#include "platform/crypto/signed_token.h"

namespace {

struct Process {
  pid_t pid = -1;
  FILE* out = nullptr;
  std::vector<nlohmann::json> early;  // lines read before Finish, kept in order
};

Process Spawn(const std::vector<std::string>& args) {
  const PipedChild child = SpawnPiped(args);
  return {child.pid, child.out, {}};
}

// Every JSON line until the process ends, and its exit status.
std::vector<nlohmann::json> Finish(Process& p, int& status) {
  std::vector<nlohmann::json> lines = std::move(p.early);
  char buf[8192];
  while (fgets(buf, sizeof buf, p.out) != nullptr) {
    auto j = nlohmann::json::parse(buf, nullptr, false);
    if (!j.is_discarded()) lines.push_back(j);
  }
  fclose(p.out);
  waitpid(p.pid, &status, 0);
  return lines;
}

// Reads the process's lines until it reports its room (or fails or ends), keeping them for Finish.
void AwaitRoom(Process& p) {
  char buf[8192];
  while (fgets(buf, sizeof buf, p.out) != nullptr) {
    auto j = nlohmann::json::parse(buf, nullptr, false);
    if (j.is_discarded()) continue;
    p.early.push_back(j);
    const std::string event = j.value("event", "");
    if (event == "joined" || event == "error") return;
  }
}

// Reads the process's lines until one of `event` (kept for Finish); false when it ended first.
bool AwaitEvent(Process& p, const std::string& event) {
  char buf[8192];
  while (fgets(buf, sizeof buf, p.out) != nullptr) {
    auto j = nlohmann::json::parse(buf, nullptr, false);
    if (j.is_discarded()) continue;
    p.early.push_back(j);
    if (j.value("event", "") == event) return true;
  }
  return false;
}

std::vector<nlohmann::json> FindAll(const std::vector<nlohmann::json>& lines, const std::string& event) {
  std::vector<nlohmann::json> found;
  for (const auto& l : lines)
    if (l.value("event", "") == event) found.push_back(l);
  return found;
}

// Every line a client printed, for a failure message: what it saw before it stopped.
std::string Lines(const std::vector<nlohmann::json>& lines) {
  std::string all;
  for (const auto& l : lines) all += "\n  " + l.dump();
  return all;
}

const nlohmann::json* Find(const std::vector<nlohmann::json>& lines, const std::string& event) {
  for (const auto& l : lines)
    if (l.value("event", "") == event) return &l;
  return nullptr;
}

class MultiplayerRoad : public ::testing::Test {
 protected:
  std::string keyFile = (std::filesystem::temp_directory_path() /
                         ("ht-mp-road-" + std::to_string(::getpid()) + ".key")).string();
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartServer(server, {"--relay-rate", "240"})); }

  // Starts a multiplayer service on a free port; the clients started after it go to it.
  void StartServer(Process& into, const std::vector<std::string>& extra) {
    std::vector<std::string> args = {HT_MP_SERVER, "--port", "0", "--key-file", keyFile};
    args.insert(args.end(), extra.begin(), extra.end());
    into = Spawn(args);
    ASSERT_GT(into.pid, 0);
    char line[256];
    ASSERT_NE(fgets(line, sizeof line, into.out), nullptr);
    unsigned p = 0;
    ASSERT_EQ(std::sscanf(line, "hollowtide-multiplayer: listening on 127.0.0.1:%u", &p), 1) << line;
    port = std::to_string(p);
  }
  void TearDown() override {
    std::filesystem::remove(keyFile);
    if (server.pid > 0) {
      kill(server.pid, SIGTERM);
      int status = 0;
      Finish(server, status);
    }
  }

  Process Client(const std::string& user, std::vector<std::string> extra) {
    // The ticket the backend would have handed the user.
    const std::string ticket =
        ht::IssueSessionTicket(ht::LoadOrCreateKeyFile(keyFile), user, "", ht::UnixNow() + 600);
    std::vector<std::string> args = {HT_MP_CLIENT, "--port", port, "--user", user, "--ticket", ticket,
                                     "--timeout-ms", "60000"};
    args.insert(args.end(), extra.begin(), extra.end());
    return Spawn(args);
  }

  // Runs the clients together and returns each one's lines (by user).
  std::map<std::string, std::vector<nlohmann::json>> RunAll(
      const std::vector<std::pair<std::string, std::vector<std::string>>>& clients) {
    std::vector<std::pair<std::string, Process>> running;
    for (const auto& [user, extra] : clients) {
      running.emplace_back(user, Client(user, extra));
      // In order of arrival: the next one starts once this one has its room, so the first creates it
      // however slowly a loaded machine starts the processes.
      AwaitRoom(running.back().second);
    }
    std::map<std::string, std::vector<nlohmann::json>> out;
    for (auto& [user, proc] : running) {
      int status = 0;
      out[user] = Finish(proc, status);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << user << " ended with " << status << Lines(out[user]);
    }
    return out;
  }

  Process server;
  std::string port;
};

TEST_F(MultiplayerRoad, ClientsMeetOnlyWhenVersionsAndModesMatchThenFillAndTheMasterStarts) {
  // Two that match, and three that each differ in one thing: data version, mode, application version.
  auto two = RunAll({{"a", {"--room-size", "2"}},
                     {"b", {"--room-size", "2"}},
                     {"c", {"--room-size", "2", "--version-data", "2", "--wait-ms", "3000"}},
                     {"d", {"--room-size", "2", "--mode", "duos", "--wait-ms", "3000"}},
                     {"e", {"--room-size", "2", "--app-version", "0", "--wait-ms", "3000"}}});
  const auto* ja = Find(two["a"], "joined");
  const auto* jb = Find(two["b"], "joined");
  ASSERT_TRUE(ja && jb) << Lines(two["a"]) << Lines(two["b"]);
  EXPECT_EQ((*ja)["room"], (*jb)["room"]);
  EXPECT_NE((*ja)["master"], (*jb)["master"]);  // the one that came first
  for (const char* u : {"a", "b"}) {
    const auto* s = Find(two[u], "started");
    ASSERT_TRUE(s) << u << Lines(two[u]);
    EXPECT_EQ((*s)["players"], 2);
    EXPECT_EQ((*s)["totalPlayers"], 2);
  }
  std::set<std::string> rooms = {(*ja)["room"].get<std::string>()};
  for (const char* u : {"c", "d", "e"}) {
    const auto* alone = Find(two[u], "alone");
    ASSERT_TRUE(alone) << u << Lines(two[u]);
    EXPECT_EQ((*alone)["players"], 1) << u;
    EXPECT_FALSE(Find(two[u], "started")) << u;
    EXPECT_TRUE(rooms.insert((*alone)["room"].get<std::string>()).second) << u << " shares a room";
  }

  // Four of the same kind fill one room of four; one master, everybody starts.
  auto four = RunAll({{"p1", {"--room-size", "4"}}, {"p2", {"--room-size", "4"}},
                      {"p3", {"--room-size", "4"}}, {"p4", {"--room-size", "4"}}});
  std::set<std::string> fourRooms;
  int masters = 0;
  for (auto& [user, lines] : four) {
    const auto* j = Find(lines, "joined");
    const auto* s = Find(lines, "started");
    ASSERT_TRUE(j && s) << user << Lines(lines);
    fourRooms.insert((*j)["room"].get<std::string>());
    masters += (*s)["master"].get<bool>() ? 1 : 0;
    EXPECT_EQ((*s)["players"], 4) << user;
  }
  EXPECT_EQ(fourRooms.size(), 1u);
  EXPECT_EQ(masters, 1);
}

TEST_F(MultiplayerRoad, ADuoMemberFindsItsPartnersRoomAndJoinsIt) {
  auto out = RunAll({{"leader", {"--mode", "duos", "--room-size", "2", "--partner", "member"}},
                     {"member", {"--mode", "duos", "--room-size", "2", "--partner", "leader", "--join-partner"}}});
  const auto* l = Find(out["leader"], "started");
  const auto* m = Find(out["member"], "started");
  ASSERT_TRUE(l && m);
  EXPECT_EQ((*l)["room"], (*m)["room"]);
}

TEST_F(MultiplayerRoad, ADroppedPlayersSeatIsKeptAndItRejoinsWithinTheTimeToLive) {
  auto out = RunAll({{"stay", {"--room-size", "2", "--drop-after-start-ms", "1500", "--rejoin-after-ms", "0"}},
                     {"drop", {"--room-size", "2", "--drop-after-start-ms", "200", "--rejoin-after-ms", "600"}}});
  const auto* r = Find(out["drop"], "rejoined");
  ASSERT_TRUE(r);
  EXPECT_TRUE((*r)["sameActor"]);
  EXPECT_EQ((*r)["room"], (*Find(out["stay"], "started"))["room"]);
}

TEST_F(MultiplayerRoad, TwoClientsPlayOneMatchThroughTheRelayEvenWhenOneSendsLateOrIsCutOff) {
  struct Case {
    const char* name;
    std::vector<std::string> lateArgs;
  } cases[] = {{"on time", {}},
               {"late for two seconds", {"--late-from", "300", "--late-to", "420"}},
               {"cut off and back from its snapshot", {"--cut-at-tick", "400", "--rejoin-after-ms", "300"}}};
  for (const auto& c : cases) {
    std::vector<std::string> lateClient = {"--room-size", "2", "--match-ticks", "960"};
    lateClient.insert(lateClient.end(), c.lateArgs.begin(), c.lateArgs.end());
    auto out = RunAll({{"one", {"--room-size", "2", "--match-ticks", "960"}}, {"two", lateClient}});
    const auto* a = Find(out["one"], "checksum");
    const auto* b = Find(out["two"], "checksum");
    ASSERT_TRUE(a && b) << c.name << Lines(out["one"]) << Lines(out["two"]);
    EXPECT_EQ((*a)["tick"], 960) << c.name;
    EXPECT_EQ((*a)["checksum"], (*b)["checksum"]) << c.name;
    EXPECT_EQ((*a)["seed"], (*b)["seed"]) << c.name;
    EXPECT_NE((*a)["player"], (*b)["player"]) << c.name;
    if (!c.lateArgs.empty() && c.lateArgs[0] == "--cut-at-tick") {
      // The relay kept every tick it confirmed meanwhile, and stood in for the absent seat.
      EXPECT_EQ((*b)["rejoins"], 1) << c.name;
      const auto* r = Find(out["two"], "rejoined-match");
      ASSERT_TRUE(r) << c.name;
      EXPECT_GT((*r)["relayTick"].get<int>(), (*r)["snapshotTick"].get<int>()) << c.name;
    } else if (!c.lateArgs.empty()) {
      // Every held input arrived after its tick was confirmed without it. (A client
      // running behind the relay, as under a sanitizer, makes no input for ticks the
      // relay has already confirmed, so fewer than the window's 121 may be held.)
      EXPECT_GT((*b)["held"].get<int>(), 0) << c.name;
      EXPECT_EQ((*b)["sentLate"], (*b)["held"]) << c.name;
      EXPECT_GE((*b)["replacedOwn"].get<int>(), (*b)["sentLate"].get<int>()) << c.name;
    }
  }
}

// Two game clients (the director's own match start, scene, player record,
// snapshot and rejoin) in one match through the running service: one has its
// connection cut by the test; within the time-to-live it comes back from its
// snapshot, sends its record again and ends on the other's checksum; after
// the time-to-live its rejoin is refused and it goes back to the menu.
TEST_F(MultiplayerRoad, AGameClientCutOffRejoinsFromItsSnapshotWithinTheTimeToLiveAndIsSentToTheMenuAfterIt) {
  struct Case {
    const char* name;
    std::vector<std::string> both, cutOne;
    bool rejoins;
  } cases[] = {
      {"back within the time-to-live", {}, {"--rejoin-after-ms", "300"}, true},
      {"back after the time-to-live", {"--ttl", "1"}, {"--rejoin-after-ms", "2500"}, false},
  };
  for (const auto& c : cases) {
    std::vector<std::string> common = {"--bridge", "--room-size", "2", "--match-ticks", "1200"};
    common.insert(common.end(), c.both.begin(), c.both.end());
    std::vector<std::string> cutArgs = common;
    cutArgs.insert(cutArgs.end(), {"--report-tick", "300"});
    cutArgs.insert(cutArgs.end(), c.cutOne.begin(), c.cutOne.end());
    Process one = Client("one", common);
    AwaitRoom(one);
    Process two = Client("two", cutArgs);
    AwaitRoom(two);
    ASSERT_TRUE(AwaitEvent(two, "tick")) << c.name << Lines(two.early);
    kill(two.pid, SIGUSR1);
    int status = 0;
    const auto a = Finish(one, status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name;
    const auto b = Finish(two, status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name;
    const auto* endA = Find(a, "checksum");
    ASSERT_TRUE(endA) << c.name << Lines(a);
    EXPECT_EQ((*endA)["tick"], 1200) << c.name;
    EXPECT_EQ((*endA)["records"], 1) << c.name;
    EXPECT_EQ((*endA)["scene"], "LevelMap3") << c.name;
    ASSERT_TRUE(Find(b, "cut")) << c.name << Lines(b);
    if (c.rejoins) {
      const auto* endB = Find(b, "checksum");
      ASSERT_TRUE(endB) << c.name << Lines(b);
      EXPECT_EQ((*endB)["tick"], 1200) << c.name;
      EXPECT_EQ((*endB)["checksum"], (*endA)["checksum"]) << c.name;
      EXPECT_NE((*endB)["player"], (*endA)["player"]) << c.name;
      EXPECT_EQ((*endB)["rejoins"], 1) << c.name;
      // The record went out at the start and again after the rejoin.
      EXPECT_EQ(FindAll(b, "record").size(), 2u) << c.name;
      const auto* back = Find(b, "rejoined-match");
      ASSERT_TRUE(back) << c.name;
      EXPECT_GE((*back)["fromTick"].get<int>(), 300) << "continued from the snapshot, not from the start";
      EXPECT_EQ((*back)["fromTick"], (*back)["snapshotTick"]) << c.name;
      EXPECT_EQ(Find(b, "message"), nullptr) << c.name;
    } else {
      const auto* message = Find(b, "message");
      ASSERT_TRUE(message) << c.name;
      EXPECT_EQ((*message)["term"], "ReconnectionSesionExpired") << c.name;
      const auto* menu = Find(b, "menu");
      ASSERT_TRUE(menu) << c.name;
      EXPECT_FALSE((*menu)["running"].get<bool>()) << c.name;
      EXPECT_EQ(Find(b, "checksum"), nullptr) << c.name;
      EXPECT_EQ(Find(b, "rejoined-match"), nullptr) << c.name;
    }
  }
}

// Two game clients in one match; the match gives one up (it leaves as a player the match
// gives up on does): its leave command reaches the other member's simulation, whose
// character of it is gone at once, not kept as a disconnected one for the grace time.
TEST_F(MultiplayerRoad, TheLeaveCommandOfAPlayerTheMatchGivesUpOnReachesTheOtherMember) {
  const std::vector<std::string> common = {"--bridge", "--room-size", "2", "--match-ticks", "1200"};
  std::vector<std::string> leaving = common;
  leaving.insert(leaving.end(), {"--leave-at-tick", "300"});
  auto out = RunAll({{"one", common}, {"two", leaving}});
  const auto* leave = Find(out["two"], "leave");
  ASSERT_TRUE(leave) << Lines(out["two"]);
  ASSERT_TRUE(Find(out["two"], "menu")) << "the leaver went to the menu" << Lines(out["two"]);
  const nlohmann::json* seen = nullptr;
  for (const auto& line : out["one"])
    if (!seen && line.value("event", "") == "killed" && line["player"] == (*leave)["player"]) seen = &line;
  ASSERT_TRUE(seen) << Lines(out["one"]) << Lines(out["two"]);
  // Within seconds of match time, long before the grace time (the catalogue's 20 s,
  // 1,200 ticks) would have let the character go. On a loaded machine, and more so
  // under the sanitizers, the leaver's input runs well behind the relay's fast clock
  // (395 ticks were seen), so the bound is half the grace time.
  EXPECT_GE((*seen)["tick"].get<int>(), (*leave)["tick"].get<int>());
  EXPECT_LT((*seen)["tick"].get<int>(), (*leave)["tick"].get<int>() + 600) << Lines(out["one"]);
}

// Every verified tick's checksum, by tick, from a client's --checksum-log file.
std::map<int, std::string> ChecksumLog(const std::filesystem::path& file) {
  std::map<int, std::string> out;
  std::ifstream in(file);
  int tick = 0;
  std::string hex;
  while (in >> tick >> hex) out[tick] = hex;
  return out;
}

// Two game clients report every verified tick's checksum through the relay, which
// compares them: on the same content they end on one verified checksum and nothing is
// reported; when one client's content differs (its portal's notice comes sooner), both
// clients' views hear of the first tick their verified frames differ at, with both
// checksums.
TEST_F(MultiplayerRoad, TheRelayComparesTheMembersChecksumsAndReportsTheFirstTickTheyDifferAt) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("ht-mp-desync-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path planted = dir / "data";
  fs::copy(fs::path(HT_SOURCE_DIR) / "data", planted, fs::copy_options::recursive);
  {
    const fs::path file = planted / "catalogue" / "game_info.json";
    std::ifstream in(file);
    nlohmann::ordered_json catalogue = nlohmann::ordered_json::parse(in);
    for (auto& map : catalogue["listMaps"]) map["portalTimeNotification"] = 2;
    std::ofstream(file) << catalogue.dump(1);
  }
  for (const bool plant : {false, true}) {
    const std::string name = plant ? "planted" : "same content";
    const std::vector<std::string> common = {"--bridge", "--room-size", "2", "--match-ticks", "600"};
    std::vector<std::string> one = common, two = common;
    one.insert(one.end(), {"--checksum-log", (dir / "one.log").string()});
    two.insert(two.end(), {"--checksum-log", (dir / "two.log").string()});
    if (plant) two.insert(two.end(), {"--data", planted.string()});
    auto out = RunAll({{"one", one}, {"two", two}});
    const auto* a = Find(out["one"], "checksum");
    const auto* b = Find(out["two"], "checksum");
    ASSERT_TRUE(a && b) << name << Lines(out["one"]) << Lines(out["two"]);
    EXPECT_EQ((*a)["tick"], 600) << name;
    EXPECT_EQ((*b)["tick"], 600) << name;
    const auto logOne = ChecksumLog(dir / "one.log"), logTwo = ChecksumLog(dir / "two.log");
    ASSERT_EQ(logOne.size(), 600u) << name;
    ASSERT_EQ(logTwo.size(), 600u) << name;
    if (!plant) {
      EXPECT_EQ((*a)["checksum"], (*b)["checksum"]) << name;
      EXPECT_EQ(logOne, logTwo) << name;
      EXPECT_TRUE(FindAll(out["one"], "checksum-error").empty()) << Lines(out["one"]);
      EXPECT_TRUE(FindAll(out["two"], "checksum-error").empty()) << Lines(out["two"]);
      continue;
    }
    int firstDiffering = 0;
    for (const auto& [tick, hex] : logOne)
      if (logTwo.at(tick) != hex) {
        firstDiffering = tick;
        break;
      }
    ASSERT_GT(firstDiffering, 0) << "the planted change shows in the verified frames";
    for (const char* user : {"one", "two"}) {
      const auto errors = FindAll(out[user], "checksum-error");
      ASSERT_EQ(errors.size(), 1u) << user << Lines(out[user]);
      const auto& e = errors[0];
      EXPECT_EQ(e["tick"], firstDiffering) << user;
      const std::set<std::string> reported = {e["first"].get<std::string>(), e["other"].get<std::string>()};
      const std::set<std::string> logged = {logOne.at(firstDiffering), logTwo.at(firstDiffering)};
      EXPECT_EQ(reported, logged) << user;
      EXPECT_NE(e["firstSeat"], e["otherSeat"]) << user;
    }
  }
  fs::remove_all(dir);
}

// Two game clients whose local kid models play animation-timed actions (a gesture, then a
// transformation) on a script: the commands their models send reach both simulations,
// which set and clear each character's flags on the same ticks, and the two clients end
// on the same verified checksum.
TEST_F(MultiplayerRoad, TheLocalModelsAnimationTimedCommandsReachBothClientsSimulationsAlike) {
  const std::vector<std::string> args = {"--bridge", "--animate", "--room-size", "2", "--match-ticks", "600"};
  auto out = RunAll({{"one", args}, {"two", args}});
  const auto* a = Find(out["one"], "checksum");
  const auto* b = Find(out["two"], "checksum");
  ASSERT_TRUE(a && b) << Lines(out["one"]) << Lines(out["two"]);
  EXPECT_EQ((*a)["tick"], 600);
  EXPECT_EQ((*a)["checksum"], (*b)["checksum"]);
  EXPECT_NE((*a)["player"], (*b)["player"]);
  // Each client saw both characters' flags go on and off again in its verified frames.
  for (const char* user : {"one", "two"}) {
    EXPECT_EQ(FindAll(out[user], "animation").size(), 4u) << user << Lines(out[user]);
    std::set<std::string> seen;
    for (const auto& f : FindAll(out[user], "flag"))
      seen.insert(std::to_string(f["player"].get<int>()) + " " + f["flag"].get<std::string>() + " " +
                  (f["value"].get<bool>() ? "on" : "off"));
    std::set<std::string> expected;
    for (const char* player : {"0 ", "1 "})
      for (const char* f : {"isGesturing on", "isGesturing off", "isTransforming on", "isTransforming off"})
        expected.insert(player + std::string(f));
    EXPECT_EQ(seen, expected) << user << Lines(out[user]);
  }
}

}  // namespace
