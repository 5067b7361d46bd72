// The multiplayer service attacked as an attacker would, every party a process of its
// own on loopback: hollowtide-multiplayer on a free port, two players
// (hollowtide-mp-client) playing a match through its relay, and this test's process as
// the attacker. Each attack is refused with a line in the service's log; the players'
// match runs to the same checksum on both, and a newcomer still gets in.
#include <enet/enet.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "apps/mpclient/tests/piped_child.h"
#include "platform/crypto/session_ticket.h"
#include "platform/crypto/signed_token.h"
#include "platform/net/multiplayer_client.h"
#include "platform/net/multiplayer_wire.h"

namespace {

namespace fs = std::filesystem;
using namespace ht::mp;

using Child = PipedChild;
Child Spawn(const std::vector<std::string>& args, const fs::path& errFile) { return SpawnPiped(args, errFile); }

std::vector<nlohmann::json> Finish(Child& c, int& status) {
  std::vector<nlohmann::json> lines;
  char buf[8192];
  while (fgets(buf, sizeof buf, c.out) != nullptr) {
    auto j = nlohmann::json::parse(buf, nullptr, false);
    if (!j.is_discarded()) lines.push_back(j);
  }
  fclose(c.out);
  waitpid(c.pid, &status, 0);
  return lines;
}

const nlohmann::json* Find(const std::vector<nlohmann::json>& lines, const std::string& event) {
  for (const auto& l : lines)
    if (l.value("event", "") == event) return &l;
  return nullptr;
}

// One connection of the attacker, polled on this thread.
struct Attacker : MultiplayerCallbacks {
  MultiplayerClient client;
  bool atMaster = false, inRoom = false, disconnected = false;
  std::string authFailure;
  std::vector<ErrorCode> joinFailures;
  int events = 0;
  void OnJoinRoomFailed(ErrorCode code, const std::string&) override { joinFailures.push_back(code); }
  void OnEvent(uint8_t, const std::vector<uint8_t>&, int32_t) override { ++events; }
  std::vector<FriendInfo> friends;
  void OnConnectedToMaster() override { atMaster = true; }
  void OnCustomAuthenticationFailed(const std::string& why) override { authFailure = why; }
  void OnDisconnected(ht::DisconnectCause) override { disconnected = true; }
  void OnJoinedRoom() override { inRoom = true; }
  void OnFriendListUpdate(const std::vector<FriendInfo>& f) override { friends = f; }
};

class ServiceAttacks : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir);
    server = Spawn({HT_MP_SERVER, "--port", "0", "--relay-rate", std::to_string(relayRate), "--key-file",
                    keyFile.string()},
                   log);
    ASSERT_GT(server.pid, 0);
    char line[256];
    ASSERT_NE(fgets(line, sizeof line, server.out), nullptr);
    unsigned p = 0;
    ASSERT_EQ(std::sscanf(line, "hollowtide-multiplayer: listening on 127.0.0.1:%u", &p), 1) << line;
    port = uint16_t(p);
    key = ht::LoadOrCreateKeyFile(keyFile.string());
  }
  void TearDown() override {
    if (server.pid > 0) {
      kill(server.pid, SIGTERM);
      int status = 0;
      Finish(server, status);
    }
    fs::remove_all(dir);
  }

  std::string TicketOf(const std::string& user, int64_t lifetime = 600) const {
    return ht::IssueSessionTicket(key, user, "", ht::UnixNow() + lifetime);
  }
  // The service's log so far.
  std::string Log() const {
    std::ifstream in(log);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  bool Pump(Attacker& a, const std::function<bool()>& done, int maxMs = 20000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
    while (std::chrono::steady_clock::now() < until) {
      a.client.Service();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
  }
  bool LogShows(const std::string& text, int maxMs = 20000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
    while (std::chrono::steady_clock::now() < until) {
      if (Log().find(text) != std::string::npos) return true;
      for (Attacker* a : live) a->client.Service();  // what they sent goes out as they are serviced
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  // The attacker's connections use an application of their own, unless the attack is on the
  // players' rooms (the service keeps each application's rooms apart).
  std::unique_ptr<Attacker> Connect(const std::string& user, const std::string& ticket,
                                    const std::string& appId = "attack-app") {
    auto a = std::make_unique<Attacker>();
    a->client.UserId = user;
    a->client.NickName = "nick";
    a->client.AuthTicket = ticket;
    a->client.AddCallbackTarget(a.get());
    AppSettings app;
    app.appIdRealtime = appId;
    app.appVersion = "1";
    app.fixedRegion = "eu";
    app.port = port;
    EXPECT_TRUE(a->client.ConnectUsingSettings(app));
    live.push_back(a.get());
    return a;
  }
  Child Player(const std::string& user, int roomSize = 2) {
    return Spawn({HT_MP_CLIENT, "--port", std::to_string(port), "--user", user, "--ticket", TicketOf(user),
                  "--room-size", std::to_string(roomSize), "--match-ticks", std::to_string(matchTicks),
                  "--timeout-ms", "90000"},
                 dir / (user + ".err"));
  }

  // The players played on: each ran the match to its end, all to one checksum. Returns
  // each player's lines (after `seen`, those the test read already).
  std::vector<std::vector<nlohmann::json>> ExpectOneFinishedMatch(std::vector<Child*> players,
                                                                  std::vector<std::vector<nlohmann::json>> seen = {}) {
    seen.resize(players.size());
    for (size_t i = 0; i < players.size(); ++i) {
      int status = 0;
      auto rest = Finish(*players[i], status);
      seen[i].insert(seen[i].end(), rest.begin(), rest.end());
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "player " << i;
    }
    const auto* first = Find(seen[0], "checksum");
    EXPECT_TRUE(first != nullptr) << "player 0 has no checksum";
    for (size_t i = 0; first != nullptr && i < players.size(); ++i) {
      const auto* c = Find(seen[i], "checksum");
      EXPECT_TRUE(c != nullptr) << "player " << i << " has no checksum";
      if (c == nullptr) continue;
      EXPECT_EQ((*c)["tick"], matchTicks) << "player " << i;
      EXPECT_EQ((*c)["checksum"], (*first)["checksum"]) << "player " << i;
    }
    return seen;
  }
  // Reads a player's lines up to the first of `event`, kept in `lines`; that line (null
  // when the player ended before one).
  nlohmann::json ReadUntil(Child& c, const std::string& event, std::vector<nlohmann::json>& lines) {
    char buf[8192];
    while (fgets(buf, sizeof buf, c.out) != nullptr) {
      auto j = nlohmann::json::parse(buf, nullptr, false);
      if (j.is_discarded()) continue;
      lines.push_back(j);
      if (j.value("event", "") == event) return j;
    }
    return nullptr;
  }

  // Waits until each player has started its match, and returns the lines read meanwhile. The
  // service lets one address hold only a few connections that have not signed in, a new one
  // pushing out the oldest; the players connect from the attacker's address, so a flood that
  // began before a slowly started player had signed in would push the player out.
  std::vector<std::vector<nlohmann::json>> AwaitStarted(std::vector<Child*> players) {
    std::vector<std::vector<nlohmann::json>> seen(players.size());
    for (size_t i = 0; i < players.size(); ++i)
      EXPECT_TRUE(ReadUntil(*players[i], "started", seen[i]).is_object()) << "player " << i << " never started";
    return seen;
  }

  int relayRate = 120, matchTicks = 1200;
  // The application id of hollowtide-mp-client's rooms (its version feed's).
  static constexpr const char* kPlayersApp = "hollowtide-test-app";

  fs::path dir = fs::temp_directory_path() / ("ht-attacks-" + std::to_string(::getpid()));
  fs::path keyFile = dir / "services.key", log = dir / "multiplayer.log";
  Child server;
  uint16_t port = 0;
  std::string key;
  std::vector<Attacker*> live;
};

TEST_F(ServiceAttacks, EveryAttackIsRefusedAndLoggedWhileTheMatchPlaysOn) {
  Child one = Player("one");
  Child two = Player("two");
  auto seen = AwaitStarted({&one, &two});

  // Tickets: forged, expired, another user's, none. The user the attacker names is a victim's.
  const std::pair<std::string, std::string> tickets[] = {
      {ht::IssueSessionTicket("not the services' key at all", "one", "", ht::UnixNow() + 600), "bad signature"},
      {TicketOf("one", -10), "expired"},
      {TicketOf("mallory"), "the user id is not the ticket's"},
      {"", "no session ticket"}};
  for (const auto& [ticket, logged] : tickets) {
    auto a = Connect("one", ticket);
    ASSERT_TRUE(Pump(*a, [&] { return !a->authFailure.empty() || a->atMaster; })) << logged;
    EXPECT_FALSE(a->atMaster) << logged;
    EXPECT_TRUE(LogShows("authentication refused: ")) << Log();
    EXPECT_NE(Log().find(logged), std::string::npos) << logged << "\n" << Log();
    live.pop_back();
  }

  // A real account of the attacker's own: it learns nothing of the victims' room.
  auto mallory = Connect("mallory", TicketOf("mallory"));
  ASSERT_TRUE(Pump(*mallory, [&] { return mallory->atMaster; }));
  ASSERT_TRUE(mallory->client.OpFindFriends({"one", "two"}));
  ASSERT_TRUE(Pump(*mallory, [&] { return mallory->friends.size() == 2; }));
  for (const auto& f : mallory->friends) EXPECT_EQ(f.room, "") << f.userId;

  // In a room of its own: a relay join holding 2,147,483,647 ticks, the same join again
  // and again, and inputs larger than the game sends.
  EnterRoomParams room;
  room.roomName = "mallory-room";
  room.options.maxPlayers = 2;
  ASSERT_TRUE(mallory->client.OpCreateRoom(room));
  ASSERT_TRUE(Pump(*mallory, [&] { return mallory->inRoom; }));
  for (int i = 0; i < 200; ++i) mallory->client.OpRelayJoin(INT_MAX);
  EXPECT_TRUE(LogShows("relay join: held tick 2147483647 outside")) << Log();
  EXPECT_TRUE(LogShows("joined the relay already")) << Log();
  ASSERT_TRUE(Pump(*mallory, [&] { return mallory->client.RelayReady(); }));
  ht::PlayerTickInput big;
  big.inputSize = 5;
  big.command.assign(4000, 2);
  big.playerData.assign(4000, 3);
  for (int32_t tick = 1; tick <= 30; ++tick) mallory->client.SendInput(tick, big);
  EXPECT_TRUE(LogShows("relay input refused: larger than the game sends")) << Log();
  // Room properties bounded, a player time-to-live of -1 refused.
  Properties huge;
  huge["blob"] = std::string(64 * 1024, 'x');
  ASSERT_TRUE(mallory->client.OpSetRoomProperties(huge));
  EXPECT_TRUE(LogShows("room properties refused: room properties larger than")) << Log();
  ASSERT_TRUE(mallory->client.OpSetRoomProperties({}, kSetPlayerTtl, true, true, -1));
  EXPECT_TRUE(LogShows("room properties refused: a player time-to-live outside")) << Log();

  // Connections that never authenticate: a flood of them from this address.
  ENetHost* flood = enet_host_create(nullptr, 200, 2, 0, 0);
  ASSERT_NE(flood, nullptr);
  ENetAddress target{};
  enet_address_set_host_ip(&target, "127.0.0.1");
  target.port = port;
  for (int i = 0; i < 200; ++i) enet_host_connect(flood, &target, 2, 0);
  for (int i = 0; i < 200; ++i) {
    ENetEvent ev;
    while (enet_host_service(flood, &ev, 0) > 0)
      if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
    mallory->client.Service();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(LogShows("unauthenticated connections from its address")) << Log();
  // A newcomer still gets in while the flood holds its connections.
  auto newcomer = Connect("newcomer", TicketOf("newcomer"));
  EXPECT_TRUE(Pump(*newcomer, [&] {
    ENetEvent ev;
    while (enet_host_service(flood, &ev, 0) > 0)
      if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
    return newcomer->atMaster;
  }));
  enet_host_destroy(flood);

  ExpectOneFinishedMatch({&one, &two}, seen);
}

// Connections the service pushed out before they signed in are gone at once, answered or
// not: a flood whose connections never acknowledge their disconnect (a host too loaded to
// read, or one that does not care) does not hold its address at its cap of connections,
// and a newcomer of that address still gets in.
TEST_F(ServiceAttacks, PushedOutConnectionsThatNeverAnswerDoNotKeepANewcomerOfTheirAddressOut) {
  // Eight hosts of 32 connections, as many as the address may hold; each is read only until
  // its connections are made, so those the next one's push out never answer.
  constexpr int kHosts = 8, kPeers = 32;
  const std::string pushedOut = "unauthenticated connections from its address";
  auto count = [&](const std::string& text) {
    const std::string all = Log();
    int n = 0;
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
    return n;
  };
  ENetAddress target{};
  enet_address_set_host_ip(&target, "127.0.0.1");
  target.port = port;
  std::vector<std::unique_ptr<ENetHost, void (*)(ENetHost*)>> hosts;
  for (int h = 0; h < kHosts; ++h) {
    hosts.emplace_back(enet_host_create(nullptr, kPeers, 2, 0, 0), enet_host_destroy);
    ENetHost* host = hosts.back().get();
    ASSERT_NE(host, nullptr);
    for (int i = 0; i < kPeers; ++i) enet_host_connect(host, &target, 2, 0);
    int connected = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (connected < kPeers && std::chrono::steady_clock::now() < until) {
      ENetEvent ev;
      while (enet_host_service(host, &ev, 1) > 0) {
        if (ev.type == ENET_EVENT_TYPE_CONNECT) ++connected;
        if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
      }
    }
    ASSERT_EQ(connected, kPeers) << "host " << h;
    enet_host_flush(host);  // the last acknowledgements, which make the connections the service's
    const auto logged = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (count(pushedOut) < h * kPeers && std::chrono::steady_clock::now() < logged)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(count(pushedOut), h * kPeers) << "host " << h << "\n" << Log();
  }
  auto newcomer = Connect("newcomer", TicketOf("newcomer"));
  ASSERT_TRUE(Pump(*newcomer, [&] { return newcomer->atMaster || newcomer->disconnected; }));
  EXPECT_TRUE(newcomer->atMaster) << Log();
  EXPECT_EQ(count("connections from its address already"), 0) << Log();
}

// More of what an attacker tries with accounts of its own while two players play: a
// member that stops reading while its room is flooded with events, a ninth connection of
// one user, and a room holding a seat for a user who never comes. Each is refused or
// ended with a line in the service's log; the room of the flood goes on, the held seat
// frees, and the players' match ends with one checksum.
TEST_F(ServiceAttacks, ASlowReaderAUsersNinthConnectionAndAnExpectedUserWhoNeverComesLeaveTheMatchPlaying) {
  Child one = Player("one");
  Child two = Player("two");

  // One user, eight connections at most: the ninth is refused.
  std::vector<std::unique_ptr<Attacker>> same;
  for (int i = 0; i < 8; ++i) {
    same.push_back(Connect("mallory", TicketOf("mallory")));
    ASSERT_TRUE(Pump(*same.back(), [&] { return same.back()->atMaster; })) << i;
  }
  auto ninth = Connect("mallory", TicketOf("mallory"));
  ASSERT_TRUE(Pump(*ninth, [&] { return !ninth->authFailure.empty() || ninth->atMaster; }));
  EXPECT_FALSE(ninth->atMaster);
  EXPECT_TRUE(LogShows("authentication refused: the user has too many connections")) << Log();

  // A room of two that holds its second seat for "ghost": a stranger finds it full, then
  // joins once the seat has been freed (the service keeps it 10 s while the room's
  // time-to-live is 0).
  // The stranger connects first, so its join follows the room's making by one round trip.
  auto carol = Connect("carol", TicketOf("carol"));
  ASSERT_TRUE(Pump(*carol, [&] { return carol->atMaster; }));
  EnterRoomParams held;
  held.roomName = "held";
  held.options.maxPlayers = 2;
  held.expectedUsers = {"ghost"};
  Attacker& holder = *same[0];
  ASSERT_TRUE(holder.client.OpCreateRoom(held));
  ASSERT_TRUE(Pump(holder, [&] { return holder.inRoom; }));
  EnterRoomParams byName;
  byName.roomName = "held";
  ASSERT_TRUE(carol->client.OpJoinRoom(byName));
  ASSERT_TRUE(Pump(*carol, [&] { return !carol->joinFailures.empty() || carol->inRoom; }));
  // Only a machine too loaded to answer within the seat's 10 s lets it in, once the seat is freed.
  if (carol->inRoom) EXPECT_NE(Log().find("expected user's seat freed"), std::string::npos) << Log();
  const bool joinedEarly = carol->inRoom;

  // A member that stops reading while another floods its room with events: dropped once
  // its unread packets pass the service's bound; the room and the other member go on.
  EnterRoomParams flooded;
  flooded.roomName = "flooded";
  flooded.options.maxPlayers = 2;
  flooded.options.playerTtlMs = 20000;
  Attacker& reader = *same[1];
  auto sleepy = Connect("sleepy", TicketOf("sleepy"));
  Attacker& sleeper = *sleepy;
  ASSERT_TRUE(Pump(sleeper, [&] { return sleeper.atMaster; }));
  ASSERT_TRUE(reader.client.OpCreateRoom(flooded));
  ASSERT_TRUE(Pump(reader, [&] { return reader.inRoom; }));
  EnterRoomParams joinFlooded;
  joinFlooded.roomName = "flooded";
  ASSERT_TRUE(sleeper.client.OpJoinRoom(joinFlooded));
  ASSERT_TRUE(Pump(sleeper, [&] { return sleeper.inRoom; }));
  live.erase(std::find(live.begin(), live.end(), &sleeper));  // from here on it reads nothing
  const std::vector<uint8_t> payload(64, 7);
  bool dropped = false;
  // Flooded until the service drops the sleeper, within a deadline rather than a count of
  // bursts: the flooder's own link paces its sends, so how many bursts it takes to pass
  // the bound depends on the machine.
  const auto floodUntil = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!dropped && std::chrono::steady_clock::now() < floodUntil) {
    for (int i = 0; i < 100; ++i) reader.client.OpRaiseEvent(9, payload, ReceiverGroup::Others);
    for (Attacker* a : live) a->client.Service();
    dropped = Log().find("connection dropped: more than 4096 packets it does not read") != std::string::npos;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(dropped) << Log();
  EXPECT_FALSE(reader.disconnected);
  EXPECT_TRUE(reader.inRoom);

  // The expected user never came: its seat is freed, and the stranger gets in.
  EXPECT_TRUE(LogShows("expected user's seat freed: not come within 10000 ms", 30000)) << Log();
  if (!joinedEarly) {
    ASSERT_TRUE(carol->client.OpJoinRoom(byName));
    EXPECT_TRUE(Pump(*carol, [&] { return carol->inRoom; })) << Log();
  }

  ExpectOneFinishedMatch({&one, &two});
}

// A member of another's room, as an attacker would: it rewrites the map the room was made
// for (so a later joiner would build another match than its creator on one relay), then
// leaves, asks for a seat it never held and asks which room the creator is in. Each is
// refused with a line in the service's log; the two who join later read the creator's
// map, and the three play one match.
TEST_F(ServiceAttacks, AMemberCannotRewriteTheRoomsMapOrTakeASeatAndLaterJoinersPlayTheCreatorsMatch) {
  matchTicks = 600;
  Child one = Player("one", 3);
  std::vector<nlohmann::json> oneSeen;
  const nlohmann::json joined = ReadUntil(one, "joined", oneSeen);
  ASSERT_TRUE(joined.is_object()) << "the creator never joined a room";
  ASSERT_TRUE(joined["master"].get<bool>());
  const std::string roomName = joined["room"];
  const int64_t map = joined["properties"]["C6"];

  auto mallory = Connect("mallory", TicketOf("mallory"), kPlayersApp);
  ASSERT_TRUE(Pump(*mallory, [&] { return mallory->atMaster; }));
  EnterRoomParams join;
  join.roomName = roomName;
  ASSERT_TRUE(mallory->client.OpJoinRoom(join));
  ASSERT_TRUE(Pump(*mallory, [&] { return mallory->inRoom; }));
  const int actor = mallory->client.LocalPlayer()->actorNumber;
  ASSERT_FALSE(mallory->client.IsMasterClient());
  ASSERT_TRUE(mallory->client.OpSetRoomProperties({{"C6", PropertyValue(int32_t(map == 1 ? 3 : 1))}}));
  EXPECT_TRUE(LogShows("room properties refused: actor " + std::to_string(actor) + " is not the master client"))
      << Log();
  ASSERT_TRUE(mallory->client.OpLeaveRoom(false));
  ASSERT_TRUE(Pump(*mallory, [&] { return mallory->client.State() == ClientState::ConnectedToMaster; }));
  mallory->joinFailures.clear();
  ASSERT_TRUE(mallory->client.OpRejoinRoom(roomName));
  ASSERT_TRUE(Pump(*mallory, [&] { return !mallory->joinFailures.empty() || mallory->client.InRoom(); }));
  EXPECT_FALSE(mallory->client.InRoom());
  EXPECT_TRUE(LogShows("rejoin refused: user mallory holds no seat in the room")) << Log();
  // Out of the room, it asks which room its victim is in: the answer withholds the room
  // (it may not join it), and the service logs that.
  mallory->friends.clear();
  ASSERT_TRUE(mallory->client.OpFindFriends({"one"}));
  ASSERT_TRUE(Pump(*mallory, [&] { return mallory->friends.size() == 1; }));
  EXPECT_TRUE(mallory->friends[0].isOnline);
  EXPECT_EQ(mallory->friends[0].room, "");
  EXPECT_TRUE(LogShows("friend lookup: a user's room withheld from an asker who may not join it")) << Log();
  // Each refusal is one line: the rejoin's was once also written as the answer's
  // "join room refused (code ...): no seat to rejoin".
  const std::string log = Log();
  EXPECT_EQ(log.find("rejoin refused"), log.rfind("rejoin refused")) << log;
  EXPECT_EQ(log.find("no seat to rejoin"), std::string::npos) << log;

  Child two = Player("two", 3);
  Child three = Player("three", 3);
  const auto lines = ExpectOneFinishedMatch({&one, &two, &three}, {oneSeen});
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto* entered = Find(lines[i], "joined");
    const auto* started = Find(lines[i], "started");
    ASSERT_TRUE(entered && started) << "player " << i;
    EXPECT_EQ((*entered)["room"], roomName) << "player " << i;
    EXPECT_EQ((*entered)["properties"]["C6"], map) << "player " << i;
    EXPECT_EQ((*started)["map"], map) << "player " << i;
    EXPECT_EQ((*started)["players"], 3) << "player " << i;
  }
}

// The figures under load: while one attacking process keeps up each load, two players
// play a 600-tick match on a service that ticks 60 times a second, and a newcomer
// connects half-way. The test asserts the finished match (one checksum) and the
// newcomer; it prints the players' tick rate and the newcomer's connect time.
enum class Load { RelayJoinRepeats, NonReadingPeer, NeverAuthenticating, RoomsLeftBehind };

// The resident size of a process in MB (from /proc), or -1.
double ResidentMegabytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return -1;
}

class ServiceLoads : public ServiceAttacks, public ::testing::WithParamInterface<Load> {
 protected:
  ServiceLoads() {
    relayRate = 60;
    matchTicks = 600;
  }
};

TEST_P(ServiceLoads, TheOtherRoomKeepsItsTickRateAndANewcomerConnects) {
  Child one = Player("one");
  Child two = Player("two");
  const auto seen = AwaitStarted({&one, &two});
  const Load load = GetParam();
  const char* name = load == Load::RelayJoinRepeats      ? "relay-join repeats"
                     : load == Load::NonReadingPeer      ? "a non-reading peer flooded with events"
                     : load == Load::NeverAuthenticating ? "1,100 never-authenticating connections"
                                                         : "rooms made and left, asking for a time-to-live of -1 "
                                                           "and 16 x 60 KB properties";
  const double residentBefore = ResidentMegabytes(server.pid);
  std::unique_ptr<Attacker> first, second;
  ENetHost* flood = nullptr;
  EnterRoomParams room;
  room.roomName = "attack";
  room.options.maxPlayers = 2;
  room.options.playerTtlMs = 20000;
  if (load != Load::NeverAuthenticating) {
    first = Connect("mallory", TicketOf("mallory"));
    ASSERT_TRUE(Pump(*first, [&] { return first->atMaster; }));
  }
  if (load == Load::RelayJoinRepeats || load == Load::NonReadingPeer) {
    ASSERT_TRUE(first->client.OpCreateRoom(room));
    ASSERT_TRUE(Pump(*first, [&] { return first->inRoom; }));
  }
  // What the rooms' maker asks for: a seat kept for ever, properties far past the bound,
  // and rooms of the longest life the service allows, made and left at once.
  EnterRoomParams forever, huge, kept;
  forever.options.playerTtlMs = -1;
  for (int k = 0; k < 16; ++k) huge.options.customProperties["p" + std::to_string(k)] = std::string(60 * 1024, 'x');
  kept.options.emptyRoomTtlMs = 5 * 60 * 1000;
  kept.options.customProperties["p"] = std::string(4 * 1024, 'x');
  int64_t roomsMade = 0;
  if (load == Load::RelayJoinRepeats) ASSERT_TRUE(first->client.OpRelayJoin(0));
  if (load == Load::NonReadingPeer) {
    second = Connect("sleepy", TicketOf("sleepy"));
    ASSERT_TRUE(Pump(*second, [&] { return second->atMaster; }));
    EnterRoomParams join;
    join.roomName = "attack";
    ASSERT_TRUE(second->client.OpJoinRoom(join));
    ASSERT_TRUE(Pump(*second, [&] { return second->inRoom; }));
    ASSERT_TRUE(second->client.OpRelayJoin(0));
    for (int i = 0; i < 20; ++i) second->client.Service();
    live.erase(std::find(live.begin(), live.end(), second.get()));  // it reads nothing from here on
  }
  if (load == Load::NeverAuthenticating) {
    flood = enet_host_create(nullptr, 1100, 2, 0, 0);
    ASSERT_NE(flood, nullptr);
    ENetAddress target{};
    enet_address_set_host_ip(&target, "127.0.0.1");
    target.port = port;
    for (int i = 0; i < 1100; ++i) enet_host_connect(flood, &target, 2, 0);
  }

  // The load runs until both players are done; a newcomer comes half-way (5 s in).
  const auto began = std::chrono::steady_clock::now();
  std::unique_ptr<Attacker> newcomer;
  double newcomerMs = -1;
  std::chrono::steady_clock::time_point newcomerAt{};
  int64_t sent = 0;
  int exited = 0, s1 = 0, s2 = 0;
  bool done1 = false, done2 = false;
  const std::vector<uint8_t> payload(64, 7);
  while (!(done1 && done2) && std::chrono::steady_clock::now() - began < std::chrono::seconds(60)) {
    if (load == Load::RelayJoinRepeats)
      for (int i = 0; i < 50; ++i, ++sent) first->client.OpRelayJoin(0);
    if (load == Load::NonReadingPeer)
      for (int i = 0; i < 50; ++i, ++sent) first->client.OpRaiseEvent(9, payload, ReceiverGroup::Others);
    // In turn, as fast as the answers come: a room kept for ever (refused), every tenth
    // time one with the huge properties (refused), then a room of the longest life,
    // entered and left at once (the service keeps four of them, closing the oldest).
    if (load == Load::RoomsLeftBehind) {
      if (first->client.InRoom()) {
        first->client.OpLeaveRoom(false);
      } else if (first->client.State() == ClientState::ConnectedToMaster) {
        const int64_t step = sent++;
        EnterRoomParams& next = step % 3 == 0 ? forever : step % 3 == 1 && step % 30 == 1 ? huge : kept;
        next.roomName = "left-" + std::to_string(step);
        if (first->client.OpCreateRoom(next) && &next == &kept) ++roomsMade;
      }
    }
    if (flood != nullptr) {
      ENetEvent ev;
      while (enet_host_service(flood, &ev, 0) > 0)
        if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
    }
    for (Attacker* a : live) a->client.Service();
    if (!newcomer && std::chrono::steady_clock::now() - began > std::chrono::seconds(5)) {
      newcomer = Connect("newcomer", TicketOf("newcomer"));
      newcomerAt = std::chrono::steady_clock::now();
    }
    if (newcomer && newcomer->atMaster && newcomerMs < 0)
      newcomerMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - newcomerAt).count();
    if (!done1 && waitpid(one.pid, &s1, WNOHANG) == one.pid) done1 = true, ++exited;
    if (!done2 && waitpid(two.pid, &s2, WNOHANG) == two.pid) done2 = true, ++exited;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (flood != nullptr) enet_host_destroy(flood);
  ASSERT_EQ(exited, 2) << "the players did not finish";
  EXPECT_TRUE(WIFEXITED(s1) && WEXITSTATUS(s1) == 0);
  EXPECT_TRUE(WIFEXITED(s2) && WEXITSTATUS(s2) == 0);
  auto lines = [](Child& c, std::vector<nlohmann::json> out) {
    char buf[8192];
    while (fgets(buf, sizeof buf, c.out) != nullptr) {
      auto j = nlohmann::json::parse(buf, nullptr, false);
      if (!j.is_discarded()) out.push_back(j);
    }
    fclose(c.out);
    c.pid = -1;
    return out;
  };
  const auto l1 = lines(one, seen[0]), l2 = lines(two, seen[1]);
  const auto* c1 = Find(l1, "checksum");
  const auto* c2 = Find(l2, "checksum");
  ASSERT_TRUE(c1 && c2);
  EXPECT_EQ((*c1)["tick"], matchTicks);
  EXPECT_EQ((*c1)["checksum"], (*c2)["checksum"]);
  EXPECT_GE(newcomerMs, 0) << "the newcomer did not connect";
  const double seconds = std::max((*c1)["seconds"].get<double>(), (*c2)["seconds"].get<double>());
  std::printf("load %s (%lld sent): the other room's members kept %.1f ticks/s (%d ticks in %.2f s); "
              "a newcomer connected in %.0f ms; the service's resident size %.0f MB before, %.0f MB after\n",
              name, static_cast<long long>(sent), matchTicks / seconds, matchTicks, seconds, newcomerMs,
              residentBefore, ResidentMegabytes(server.pid));
  if (load == Load::NonReadingPeer) EXPECT_TRUE(LogShows("packets it does not read")) << Log();
  if (load == Load::RelayJoinRepeats) EXPECT_TRUE(LogShows("joined the relay already")) << Log();
  if (load == Load::RoomsLeftBehind) {
    EXPECT_GT(roomsMade, 0);
    EXPECT_TRUE(LogShows("room creation refused: a player time-to-live outside")) << Log();
    EXPECT_TRUE(LogShows("room creation refused: room properties larger than")) << Log();
    // The rooms it left stay but four: each new one closed its oldest empty one.
    EXPECT_TRUE(LogShows("closed: its creator has 4 empty rooms, the most it may keep")) << Log();
  }
}

INSTANTIATE_TEST_SUITE_P(Loads, ServiceLoads,
                         ::testing::Values(Load::RelayJoinRepeats, Load::NonReadingPeer, Load::NeverAuthenticating,
                                           Load::RoomsLeftBehind));

}  // namespace
