// The service in-process with clients on the same thread: each pump polls the
// service and then every client, so no threads are needed.
#include "servers/multiplayer/multiplayer_server.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <thread>

#include "platform/net/multiplayer_client.h"

#include "platform/crypto/session_ticket.h"
#include "platform/net/multiplayer_wire.h"

namespace ht::mp {
namespace {

constexpr const char* kKey = "the services' key in these tests";

struct Recorder : MultiplayerCallbacks {
  int masterReached = 0, joined = 0, created = 0, left = 0;
  std::vector<std::pair<ErrorCode, std::string>> failures;
  std::vector<DisconnectCause> disconnects;
  std::vector<std::pair<uint8_t, int32_t>> events;
  std::vector<FriendInfo> friends;
  void OnConnectedToMaster() override { ++masterReached; }
  void OnCreatedRoom() override { ++created; }
  void OnJoinedRoom() override { ++joined; }
  void OnLeftRoom() override { ++left; }
  void OnJoinRandomFailed(ErrorCode c, const std::string& m) override { failures.emplace_back(c, "random " + m); }
  void OnJoinRoomFailed(ErrorCode c, const std::string& m) override { failures.emplace_back(c, "join " + m); }
  void OnCreateRoomFailed(ErrorCode c, const std::string& m) override { failures.emplace_back(c, "create " + m); }
  void OnDisconnected(DisconnectCause c) override { disconnects.push_back(c); }
  void OnEvent(uint8_t code, const std::vector<uint8_t>&, int32_t sender) override { events.emplace_back(code, sender); }
  void OnFriendListUpdate(const std::vector<FriendInfo>& f) override { friends = f; }
};

struct TestClient {
  MultiplayerClient client;
  Recorder rec;
};

class MultiplayerServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MultiplayerServerSettings s;
    s.relayTickRate = 200;
    s.sessionKey = kKey;
    server = std::make_unique<MultiplayerServer>(s);
    ASSERT_TRUE(server->Start()) << server->LastError();
  }

  TestClient& Connect(const std::string& user, const std::string& version = "1") {
    auto c = std::make_unique<TestClient>();
    c->client.UserId = user;
    c->client.AuthTicket = IssueSessionTicket(kKey, user, "", UnixNow() + 600);
    c->client.NickName = "nick-" + user;
    c->client.AddCallbackTarget(&c->rec);
    AppSettings app;
    app.appIdRealtime = "app";
    app.appVersion = version;
    app.fixedRegion = "eu";
    app.port = server->Port();
    EXPECT_TRUE(c->client.ConnectUsingSettings(app));
    TestClient& ref = *c;
    clients.push_back(std::move(c));
    EXPECT_TRUE(PumpUntil([&] { return ref.rec.masterReached > 0; }));
    return ref;
  }

  bool PumpUntil(const std::function<bool()>& done, int maxRounds = 4000) {
    for (int i = 0; i < maxRounds; ++i) {
      if (done()) return true;
      server->Poll(std::chrono::milliseconds(1));
      for (auto& c : clients) c->client.Service();
    }
    return done();
  }

  static JoinRandomParams Filter(const std::string& f) {
    JoinRandomParams j;
    j.lobby.name = "horrorLobby";
    j.sqlFilter = f;
    return j;
  }
  static EnterRoomParams Create(int32_t mode, uint8_t maxPlayers = 4, const std::string& name = "") {
    EnterRoomParams e;
    e.roomName = name;
    e.lobby.name = "horrorLobby";
    e.options.maxPlayers = maxPlayers;
    e.options.publishUserId = true;
    e.options.customProperties = {{"C1", PropertyValue("12")}, {"C4", PropertyValue(mode)}};
    e.options.lobbyProperties = {"C1", "C4"};
    return e;
  }

  std::unique_ptr<MultiplayerServer> server;
  std::vector<std::unique_ptr<TestClient>> clients;
};

TEST_F(MultiplayerServerTest, RandomJoinMeetsOnlyMatchingRoomsOfTheSameVersionAndFillsTheFullestFirst) {
  auto& a = Connect("a");
  ASSERT_TRUE(a.client.OpJoinRandomOrCreateRoom(Filter("C1 = '12' and C4 = 0"), Create(0)));
  ASSERT_TRUE(PumpUntil([&] { return a.client.InRoom(); }));
  EXPECT_EQ(a.rec.created, 1);
  const std::string roomA = a.client.CurrentRoom()->name;

  // Another mode, another application version: their own rooms.
  auto& duo = Connect("duo");
  ASSERT_TRUE(duo.client.OpJoinRandomOrCreateRoom(Filter("C1 = '12' and C4 = 1"), Create(1)));
  auto& old = Connect("old", "0");
  ASSERT_TRUE(old.client.OpJoinRandomOrCreateRoom(Filter("C1 = '12' and C4 = 0"), Create(0)));
  ASSERT_TRUE(PumpUntil([&] { return duo.client.InRoom() && old.client.InRoom(); }));
  EXPECT_NE(duo.client.CurrentRoom()->name, roomA);
  EXPECT_NE(old.client.CurrentRoom()->name, roomA);

  // A second room of mode 0 with one player, then joiners go to the fuller one (a's, once b is in).
  auto& b = Connect("b");
  ASSERT_TRUE(b.client.OpJoinRandomRoom(Filter("C1 = '12' and C4 = 0")));
  ASSERT_TRUE(PumpUntil([&] { return b.client.InRoom(); }));
  EXPECT_EQ(b.client.CurrentRoom()->name, roomA);
  EXPECT_EQ(b.client.CurrentRoom()->masterClientId, 1);
  EXPECT_FALSE(b.client.IsMasterClient());
  EXPECT_TRUE(PumpUntil([&] { return a.client.CurrentRoom()->PlayerCount() == 2; }));

  // No match at all: a plain random join fails with the no-match code.
  auto& c = Connect("c");
  ASSERT_TRUE(c.client.OpJoinRandomRoom(Filter("C1 = '99'")));
  ASSERT_TRUE(PumpUntil([&] { return !c.rec.failures.empty(); }));
  EXPECT_EQ(c.rec.failures[0].first, ErrorCode::NoRandomMatchFound);
  // A filter that does not parse is refused, not evaluated.
  ASSERT_TRUE(c.client.OpJoinRandomRoom(Filter("C1 = '12' or 1 = 1")));
  ASSERT_TRUE(PumpUntil([&] { return c.rec.failures.size() == 2; }));
  EXPECT_EQ(c.rec.failures[1].first, ErrorCode::InvalidFilter);
}

TEST_F(MultiplayerServerTest, FullClosedAndReservedSeats) {
  auto& a = Connect("a");
  EnterRoomParams e = Create(0, 2, "duo-room");
  e.expectedUsers = {"partner"};
  ASSERT_TRUE(a.client.OpCreateRoom(e));
  ASSERT_TRUE(PumpUntil([&] { return a.client.InRoom(); }));
  // The second seat is kept for the partner: a stranger finds the room full.
  auto& s = Connect("stranger");
  EnterRoomParams join;
  join.roomName = "duo-room";
  ASSERT_TRUE(s.client.OpJoinRoom(join));
  ASSERT_TRUE(PumpUntil([&] { return !s.rec.failures.empty(); }));
  EXPECT_EQ(s.rec.failures[0].first, ErrorCode::GameFull);
  ASSERT_TRUE(s.client.OpJoinRandomRoom(Filter("C4 = 0")));
  ASSERT_TRUE(PumpUntil([&] { return s.rec.failures.size() == 2; }));
  EXPECT_EQ(s.rec.failures[1].first, ErrorCode::NoRandomMatchFound);
  auto& p = Connect("partner");
  ASSERT_TRUE(p.client.OpJoinRoom(join));
  ASSERT_TRUE(PumpUntil([&] { return p.client.InRoom(); }));
  // The same name again cannot be created; a missing room does not exist.
  ASSERT_TRUE(s.client.OpCreateRoom(Create(0, 2, "duo-room")));
  ASSERT_TRUE(PumpUntil([&] { return s.rec.failures.size() == 3; }));
  EXPECT_EQ(s.rec.failures[2].first, ErrorCode::GameIdAlreadyExists);
  join.roomName = "nowhere";
  ASSERT_TRUE(s.client.OpJoinRoom(join));
  ASSERT_TRUE(PumpUntil([&] { return s.rec.failures.size() == 4; }));
  EXPECT_EQ(s.rec.failures[3].first, ErrorCode::GameDoesNotExist);
}

TEST_F(MultiplayerServerTest, EventsReachTheGroupAskedForAndFriendsAreFoundInTheirRoom) {
  auto& a = Connect("a");
  ASSERT_TRUE(a.client.OpCreateRoom(Create(2, 4, "private-1")));
  ASSERT_TRUE(PumpUntil([&] { return a.client.InRoom(); }));
  auto& b = Connect("b");
  ASSERT_TRUE(b.client.OpFindFriends({"a", "nobody"}));
  ASSERT_TRUE(PumpUntil([&] { return b.rec.friends.size() == 2; }));
  EXPECT_TRUE(b.rec.friends[0].isOnline);
  EXPECT_EQ(b.rec.friends[0].room, "") << "the room is named only to whom it expects";
  EXPECT_FALSE(b.rec.friends[1].isOnline);
  EnterRoomParams join;
  join.roomName = "private-1";  // told by its creator, as a private room's name is
  ASSERT_TRUE(b.client.OpJoinRoom(join));
  ASSERT_TRUE(PumpUntil([&] { return b.client.InRoom(); }));

  ASSERT_TRUE(b.client.OpRaiseEvent(112, {12, 0, 0, 0}, ReceiverGroup::All));
  ASSERT_TRUE(b.client.OpRaiseEvent(111, {}, ReceiverGroup::Others));
  ASSERT_TRUE(PumpUntil([&] { return a.rec.events.size() == 2 && b.rec.events.size() == 1; }));
  EXPECT_EQ(a.rec.events[0], (std::pair<uint8_t, int32_t>{112, 2}));
  EXPECT_EQ(a.rec.events[1], (std::pair<uint8_t, int32_t>{111, 2}));
  EXPECT_EQ(b.rec.events[0], (std::pair<uint8_t, int32_t>{112, 2}));  // the sender too
}

// A message far larger than any real one is refused by the connection before it is put
// together; a large real one still goes both ways, and the others are served meanwhile.
TEST_F(MultiplayerServerTest, AMessageLargerThanTheBoundIsNeverTakenWhileLargeRealOnesAre) {
  auto& asker = Connect("asker");
  const std::vector<std::string> large(200, std::string(2000, 'u'));  // 400 KB asked, 400 KB answered
  ASSERT_TRUE(asker.client.OpFindFriends(large));
  ASSERT_TRUE(PumpUntil([&] { return asker.rec.friends.size() == large.size(); }));

  auto& flooder = Connect("flooder");
  const std::vector<std::string> huge(80, std::string(kMaxTextBytes, 'u'));  // above kMaxMessageBytes
  ASSERT_TRUE(flooder.client.OpFindFriends(huge));
  auto& other = Connect("other");
  ASSERT_TRUE(other.client.OpFindFriends({"asker"}));
  ASSERT_TRUE(PumpUntil([&] { return other.rec.friends.size() == 1; }));
  PumpUntil([] { return false; }, 300);
  EXPECT_TRUE(flooder.rec.friends.empty()) << "the oversized request was never read, so never answered";
}

TEST_F(MultiplayerServerTest, ALeftSeatIsKeptForThePlayerTimeToLiveThenRejoinFails) {
  auto& a = Connect("a");
  EnterRoomParams e = Create(0, 4, "ttl-room");
  e.options.playerTtlMs = 400;
  ASSERT_TRUE(a.client.OpCreateRoom(e));
  ASSERT_TRUE(PumpUntil([&] { return a.client.InRoom(); }));
  auto& b = Connect("b");
  EnterRoomParams join;
  join.roomName = "ttl-room";
  ASSERT_TRUE(b.client.OpJoinRoom(join));
  ASSERT_TRUE(PumpUntil([&] { return b.client.InRoom() && a.client.CurrentRoom()->PlayerCount() == 2; }));
  const int32_t actorB = b.client.LocalPlayer()->actorNumber;

  // b drops; its seat stays (inactive) and a rejoin gets the same actor back.
  b.client.Disconnect();
  ASSERT_TRUE(PumpUntil([&] { return a.client.CurrentRoom()->PlayerCount() == 1; }));
  EXPECT_TRUE(a.client.CurrentRoom()->players.at(actorB).isInactive);
  ASSERT_TRUE(b.client.ReconnectAndRejoin());
  ASSERT_TRUE(PumpUntil([&] { return b.client.InRoom(); }));
  EXPECT_EQ(b.client.LocalPlayer()->actorNumber, actorB);

  // Leaving for longer than the time-to-live frees the seat: a rejoin finds no seat.
  ASSERT_TRUE(b.client.OpLeaveRoom(true));
  ASSERT_TRUE(PumpUntil([&] { return b.rec.left == 1; }));
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
  PumpUntil([&] { return std::chrono::steady_clock::now() > until; }, 1000000);
  EXPECT_EQ(a.client.CurrentRoom()->players.count(actorB), 0u);
  ASSERT_TRUE(b.client.OpRejoinRoom("ttl-room"));
  ASSERT_TRUE(PumpUntil([&] { return !b.rec.failures.empty(); }));
  EXPECT_EQ(b.rec.failures.back().first, ErrorCode::JoinFailedWithRejoinerNotFound);
}

TEST_F(MultiplayerServerTest, TheMasterRoleMovesWhenTheMasterLeaves) {
  auto& a = Connect("a");
  ASSERT_TRUE(a.client.OpCreateRoom(Create(0, 4, "m")));
  ASSERT_TRUE(PumpUntil([&] { return a.client.InRoom(); }));
  auto& b = Connect("b");
  EnterRoomParams join;
  join.roomName = "m";
  ASSERT_TRUE(b.client.OpJoinRoom(join));
  ASSERT_TRUE(PumpUntil([&] { return b.client.InRoom(); }));
  EXPECT_TRUE(a.client.IsMasterClient());
  ASSERT_TRUE(a.client.OpLeaveRoom(false));
  ASSERT_TRUE(PumpUntil([&] { return b.client.IsMasterClient(); }));
}

// Every member builds its match from the room's properties: only the master writes them.
TEST_F(MultiplayerServerTest, OnlyTheMasterWritesTheRoomsPropertiesAndTheirBoundsHold) {
  auto& a = Connect("a");
  ASSERT_TRUE(a.client.OpCreateRoom(Create(2, 4, "props")));
  ASSERT_TRUE(PumpUntil([&] { return a.client.InRoom(); }));
  auto& b = Connect("b");
  EnterRoomParams join;
  join.roomName = "props";
  ASSERT_TRUE(b.client.OpJoinRoom(join));
  ASSERT_TRUE(PumpUntil([&] { return b.client.InRoom() && a.client.CurrentRoom()->PlayerCount() == 2; }));
  ASSERT_TRUE(b.client.OpSetRoomProperties({{"C6", int32_t(1)}}));
  ASSERT_TRUE(a.client.OpSetRoomProperties({{"C6", int32_t(3)}}));
  ASSERT_TRUE(PumpUntil([&] {
    const auto& p = b.client.CurrentRoom()->customProperties;
    return p.count("C6") && p.at("C6") == PropertyValue(int32_t(3));
  }));
  for (int i = 0; i < 20; ++i) PumpUntil([] { return false; }, 1);
  EXPECT_EQ(a.client.CurrentRoom()->customProperties.at("C6"), PropertyValue(int32_t(3)));
  EXPECT_EQ(b.client.CurrentRoom()->customProperties.at("C6"), PropertyValue(int32_t(3)));
  // A time-to-live outside the bounds is refused, the room's stays.
  ASSERT_TRUE(a.client.OpSetRoomProperties({}, kSetPlayerTtl, true, true, -1));
  for (int i = 0; i < 20; ++i) PumpUntil([] { return false; }, 1);
  EXPECT_EQ(a.client.CurrentRoom()->playerTtlMs, 0);
}

// Two in-process connections, "member" (which creates the room "room" of two seats) and
// "other" (which joins it and the relay).
void TwoMembersInARoom(MultiplayerServer& server, int member, int other) {
  for (const auto& [connection, user] : {std::pair{member, "member"}, std::pair{other, "other"}}) {
    WireWriter w{uint8_t(ClientMsg::Authenticate)};
    w.Text("app").Text("1").Text("eu").Text(user).Text(user).Text(IssueSessionTicket(kKey, user, "", UnixNow() + 600));
    server.DeliverInProcess(connection, w.Bytes());
  }
  RoomOptions options;
  options.maxPlayers = 2;
  WireWriter create{uint8_t(ClientMsg::CreateRoom)};
  create.Text("room").Text("").Bool(false).Options(options).Texts({});
  server.DeliverInProcess(member, create.Bytes());
  WireWriter enter{uint8_t(ClientMsg::JoinRoom)};
  enter.Text("room").Bool(false).Texts({});
  server.DeliverInProcess(other, enter.Bytes());
  WireWriter relay{uint8_t(ClientMsg::RelayJoin)};
  relay.I32(0);
  server.DeliverInProcess(other, relay.Bytes());
}

MultiplayerServerSettings LoggedSettings(std::string& log) {
  MultiplayerServerSettings settings;
  settings.sessionKey = kKey;
  settings.relayStartWait = std::chrono::milliseconds(0);
  settings.log = [&log](const std::string& line) { log += line + "\n"; };
  return settings;
}

// The relay join that named 2,147,483,647 held ticks (kept as the fuzz target's regression
// input): its held tick is refused with a log line, the member is answered from the first
// tick, a repeat is refused, and the relay goes on.
TEST(MultiplayerServerInProcess, TheKeptRelayJoinOfTheLargestHeldTickIsLoggedAndTheRelayGoesOn) {
  std::ifstream in(std::string(HT_SOURCE_DIR) + "/fuzz/regressions/multiplayer_message/relay-join-held-int-max",
                   std::ios::binary);
  const std::vector<uint8_t> join{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_EQ(join.size(), 5u);
  std::string log;
  MultiplayerServer server(LoggedSettings(log));
  const int member = server.AttachInProcess(), other = server.AttachInProcess();
  TwoMembersInARoom(server, member, other);
  const auto start = MultiplayerServer::Clock::now();
  server.RunRelaysAt(start);
  server.RunRelaysAt(start + std::chrono::milliseconds(500));
  const int64_t ticksBefore = server.Stats().relayTicks;
  ASSERT_GT(ticksBefore, 0);

  server.DeliverInProcess(member, join);
  EXPECT_NE(log.find("relay join: held tick 2147483647 outside 0.."), std::string::npos) << log;
  server.DeliverInProcess(member, join);
  EXPECT_NE(log.find("joined the relay already"), std::string::npos) << log;
  server.RunRelaysAt(start + std::chrono::seconds(1));
  EXPECT_GT(server.Stats().relayTicks, ticksBefore);
  EXPECT_EQ(server.Stats().rooms, 1);
}

// The service's log tells a room's story one line a step (created, joined, the relay
// joined and started, left, the relay paused once nobody is in it), and a refusal repeated
// in a row is written once and then at its 10th, 100th, ... time.
TEST(MultiplayerServerInProcess, EachRoomStepIsOneLogLineAndARepeatedRefusalIsNotWrittenEachTime) {
  std::string log;
  MultiplayerServer server(LoggedSettings(log));
  const int member = server.AttachInProcess(), other = server.AttachInProcess();
  TwoMembersInARoom(server, member, other);
  const auto start = MultiplayerServer::Clock::now();
  server.RunRelaysAt(start);
  WireWriter again{uint8_t(ClientMsg::RelayJoin)};
  again.I32(0);
  for (int i = 0; i < 12; ++i) server.DeliverInProcess(other, again.Bytes());
  WireWriter leave{uint8_t(ClientMsg::LeaveRoom)};
  leave.Bool(false);
  server.DeliverInProcess(other, leave.Bytes());
  server.DeliverInProcess(member, leave.Bytes());
  server.RunRelaysAt(start + std::chrono::milliseconds(100));
  auto count = [&](const std::string& text) {
    size_t n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  };
  for (const char* line : {"room room: actor 1 created it (1 of 2)\n", "room room: actor 2 joined (2 of 2)\n",
                           "room room: actor 2 joined the relay at seat 0 (tick 0)\n",
                           "room room: relay started with 2 seats, ", "room room: actor 2 left\n",
                           "room room: actor 1 left\n", "room room: relay paused at tick "})
    EXPECT_EQ(count(line), 1u) << line << "\n" << log;
  EXPECT_EQ(count("relay join refused: actor 2 joined the relay already"), 2u) << log;
  EXPECT_EQ(count("relay join refused: actor 2 joined the relay already (10 times in a row)\n"), 1u) << log;
}

// A user who makes room after room and leaves each (every one of the longest empty-room
// life) has at most four of them open: each new one closes its oldest empty one, with a
// line in the log. A room the user left while others play in it is not empty and stays.
TEST(MultiplayerServerInProcess, AUsersEmptyRoomsAreCappedAndANewOneClosesTheOldest) {
  std::string log;
  MultiplayerServer server(LoggedSettings(log));
  const int maker = server.AttachInProcess(), player = server.AttachInProcess(), joiner = server.AttachInProcess();
  TwoMembersInARoom(server, maker, player);
  {
    WireWriter w{uint8_t(ClientMsg::Authenticate)};
    w.Text("app").Text("1").Text("eu").Text("joiner").Text("j").Text(IssueSessionTicket(kKey, "joiner", "", UnixNow() + 600));
    server.DeliverInProcess(joiner, w.Bytes());
  }
  WireWriter leave{uint8_t(ClientMsg::LeaveRoom)};
  leave.Bool(false);
  server.DeliverInProcess(maker, leave.Bytes());  // "room" plays on with the other member
  RoomOptions kept;
  kept.maxPlayers = 4;
  kept.emptyRoomTtlMs = 5 * 60 * 1000;
  kept.customProperties["p"] = PropertyValue(std::string(4 * 1024, 'x'));
  for (int i = 0; i < 7; ++i) {
    WireWriter create{uint8_t(ClientMsg::CreateRoom)};
    create.Text("left-" + std::to_string(i)).Text("").Bool(false).Options(kept).Texts({});
    server.DeliverInProcess(maker, create.Bytes());
    server.DeliverInProcess(maker, leave.Bytes());
  }
  EXPECT_EQ(server.Stats().rooms, 1 + 4) << log;
  for (int i = 0; i < 3; ++i)
    EXPECT_NE(log.find("room left-" + std::to_string(i) + " closed: its creator has 4 empty rooms"), std::string::npos)
        << i << "\n" << log;
  EXPECT_EQ(log.find("room room closed"), std::string::npos) << log;
  EXPECT_EQ(log.find("room left-3 closed"), std::string::npos) << log;

  // What is left is still a room to join; what was closed is gone.
  auto join = [&](const std::string& name) {
    WireWriter w{uint8_t(ClientMsg::JoinRoom)};
    w.Text(name).Bool(false).Texts({});
    server.DeliverInProcess(joiner, w.Bytes());
  };
  join("left-0");
  EXPECT_NE(log.find("join room refused (code " + std::to_string(int32_t(ErrorCode::GameDoesNotExist))),
            std::string::npos)
      << log;
  join("left-3");
  EXPECT_NE(log.find("room left-3: actor 2 joined (1 of 4)"), std::string::npos) << log;
}

}  // namespace
}  // namespace ht::mp
