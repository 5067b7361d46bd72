// Several clients as separate processes (hollowtide-chat-peer) against a running
// hollowtide-chat on a free loopback port: presence, friend requests, the duo party, the
// same account on two devices, maintenance and coming back after the service dropped.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <enet/enet.h>

#include "client/online/tests/peer_process.h"
#include "platform/net/chat_wire.h"
#include "platform/crypto/session_ticket.h"
#include "platform/crypto/signed_token.h"

namespace ht {
namespace {

using test::Process;
using test::FreeUdpPort;
using Clock = std::chrono::steady_clock;

class ChatPeersTest : public ::testing::Test {
 protected:
  ChatPeersTest() : port(FreeUdpPort()) { StartService(); }
  ~ChatPeersTest() override {
    std::filesystem::remove(keyFile);
    std::filesystem::remove(logFile);
  }

  void StartService() {
    service = std::make_unique<Process>(std::vector<std::string>{HT_CHAT_SERVICE_BIN, "--port", std::to_string(port),
                                                                 "--key-file", keyFile, "--app-id", "hollowtide-chat"},
                                        false, logFile);
    ASSERT_GE(service->WaitFor("listening on 127.0.0.1:" + std::to_string(port)), 0) << service->Dump();
  }
  // The service's log (its stderr) so far.
  std::string ServiceLog() const {
    std::ifstream in(logFile);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Whether the service's log shows `text` within a few seconds.
  bool LogShows(const std::string& text) const {
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (ServiceLog().find(text) == std::string::npos) {
      if (Clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }
  // What the backend would hand the player: OPS is the operator account.
  std::string TicketOf(const std::string& guid, int64_t lifetime = 600) {
    return IssueSessionTicket(LoadOrCreateKeyFile(keyFile), guid, guid == "OPS" ? "operator" : "", UnixNow() + lifetime);
  }

  Process& Peer(const std::string& guid, const std::string& nick, std::vector<std::string> extra = {},
                std::string ticket = {}) {
    if (ticket.empty()) ticket = TicketOf(guid);
    std::vector<std::string> args{HT_CHAT_PEER_BIN, "--address", "127.0.0.1:" + std::to_string(port), "--guid", guid,
                                  "--nick", nick, "--ticket", ticket};
    args.insert(args.end(), extra.begin(), extra.end());
    peers.push_back(std::make_unique<Process>(args, true));
    Process& peer = *peers.back();
    EXPECT_GE(peer.WaitFor("ready " + guid), 0);
    return peer;
  }
  Process& Online(const std::string& guid, const std::string& nick, std::vector<std::string> extra = {}) {
    Process& peer = Peer(guid, nick, std::move(extra));
    peer.Send("connect");
    EXPECT_GE(peer.WaitFor("hub OnChatConnect"), 0) << peer.Dump();
    return peer;
  }

  uint16_t port;
  std::string keyFile = (std::filesystem::temp_directory_path() /
                         ("ht-chat-peers-" + std::to_string(::getpid()) + ".key")).string();
  std::string logFile = (std::filesystem::temp_directory_path() /
                         ("ht-chat-peers-" + std::to_string(::getpid()) + ".log")).string();
  std::unique_ptr<Process> service;
  std::vector<std::unique_ptr<Process>> peers;
};

TEST_F(ChatPeersTest, PresenceReachesFriendsAndAFriendRequestIsSentAcceptedAndShown) {
  Process& a = Online("ALICE", "Alice");
  Process& b = Online("BOB", "Bob");
  Process& c = Online("CAROL", "Carol");
  b.Do("friend-add ALICE Alice 3");
  c.Do("friend-add ALICE Alice 3");
  for (Process* follower : {&b, &c}) ASSERT_GE(follower->WaitFor("hub OnChangeFriendStatus ALICE 2"), 0);
  for (int status : {5, 6}) {
    a.Do("status " + std::to_string(status));
    for (Process* follower : {&b, &c})
      ASSERT_GE(follower->WaitFor("hub OnChangeFriendStatus ALICE " + std::to_string(status)), 0) << follower->Dump();
  }
  a.Do("disconnect");
  for (Process* follower : {&b, &c}) ASSERT_GE(follower->WaitFor("hub OnChangeFriendStatus ALICE 0"), 0);
  EXPECT_EQ(a.WaitFor("reconnect-wait", 0, 300), -1) << "an asked-for disconnect does not reconnect";

  // Bob asks Carol to be friends on the public channel; only Carol takes it.
  b.Do("invite-friend CAROL");
  ASSERT_GE(c.WaitFor("hub OnInviteFriend BOB Bob 11 12"), 0) << c.Dump();
  ASSERT_GE(c.WaitFor("toast Bob sent you a friend request"), 0);
  c.Do("accept-friend BOB");
  ASSERT_GE(b.WaitFor("toast CAROL accepted your friend request"), 0) << b.Dump();
  ASSERT_GE(b.WaitFor("friend-added CAROL"), 0);
  ASSERT_GE(b.WaitFor("hub OnChangeFriendStatus CAROL 2"), 0) << "the new friend is shown online";
  ASSERT_GE(c.WaitFor("hub OnChangeFriendStatus BOB 2"), 0);
  b.Do("friends");
  EXPECT_GE(b.Find("friends CAROL:0 ALICE:3"), 0) << b.Dump();
  EXPECT_EQ(b.Count("hub OnInviteFriend"), 0) << "the sender ignores its own request";
}

TEST_F(ChatPeersTest, TheDuoFlowFromInvitationToPlayAndBackOut) {
  Process& a = Online("ALICE", "Alice");
  Process& b = Online("BOB", "Bob");
  Process& c = Online("CAROL", "Carol");
  a.Do("friend-add BOB Bob 1");
  b.Do("friend-add ALICE Alice 1");
  c.Do("friend-add ALICE Alice 1");
  c.Do("friend-add BOB Bob 1");

  // A refused invitation first.
  a.Do("duo-invite BOB");
  ASSERT_GE(b.WaitFor("hub OnDuoSendInvite ALICE Alice ALICE"), 0) << b.Dump();
  a.Do("duo-invite BOB");
  EXPECT_GE(a.Find("toast You cannot invite anyone"), 0) << "one invitation at a time";
  b.Do("duo-refuse ALICE");
  ASSERT_GE(a.WaitFor("hub OnDuoSendCancelInvite BOB"), 0);

  a.Do("duo-invite BOB");
  ASSERT_GE(b.WaitFor("hub OnDuoSendInvite ALICE Alice ALICE", static_cast<size_t>(b.Find("OnDuoSendInvite") + 1)), 0);
  b.Do("duo-accept ALICE ALICE");
  ASSERT_GE(b.WaitFor("partner ALICE master=1"), 0) << b.Dump();
  ASSERT_GE(a.WaitFor("hub OnDuoSendAcceptInvite BOB"), 0);
  ASSERT_GE(a.WaitFor("partner BOB master=0"), 0) << a.Dump();
  for (const char* who : {"ALICE", "BOB"}) ASSERT_GE(c.WaitFor(std::string("hub OnChangeFriendStatus ") + who + " 5"), 0);
  a.Do("state");
  EXPECT_GE(a.Find("linked=1 partner=BOB ready=0 team=ALICE mode=1"), 0) << a.Dump();
  b.Do("state");
  EXPECT_GE(b.Find("linked=1 partner=ALICE ready=0 team=ALICE mode=1"), 0) << b.Dump();

  a.Do("duo-update 2 5 9");
  ASSERT_GE(b.WaitFor("hub OnDuoUpdateFriend 2 5 9"), 0);
  b.Do("duo-ready");
  ASSERT_GE(a.WaitFor("hub OnDuoSendReady"), 0);
  a.Do("state");
  EXPECT_GE(a.Find("ready=1"), 0);
  // Carol is no partner: her "play" is dropped by Bob.
  c.Do("send-private BOB 10|");
  a.Do("duo-play");
  ASSERT_GE(b.WaitFor("hub OnDuoSendPlay"), 0);
  ASSERT_GE(b.WaitFor("matchmaking following ALICE"), 0);
  EXPECT_EQ(b.Count("hub OnDuoSendPlay"), 1) << b.Dump();

  // The leader leaves: the party is dissolved on both sides.
  a.Do("duo-leave");
  ASSERT_GE(b.WaitFor("hub OnDuoSendCancelGroup ALICE"), 0);
  ASSERT_GE(b.WaitFor("party dissolved"), 0);
  b.Do("state");
  EXPECT_GE(b.Find("linked=0 partner= ready=1 team=BOB"), 0) << b.Dump();
  ASSERT_GE(c.WaitFor("hub OnChangeFriendStatus BOB 2", static_cast<size_t>(c.Find("OnChangeFriendStatus BOB 5"))), 0);
}

TEST_F(ChatPeersTest, TheSameAccountOnASecondDeviceIsNoticed) {
  Process& first = Online("ALICE", "Alice");
  Process& second = Online("ALICE", "Alice");
  ASSERT_GE(first.WaitFor("alert GameMessageWarningTitle SameAccountWarningText"), 0) << first.Dump();
  second.Do("state");
  first.Do("state");
  EXPECT_EQ(second.Count("alert"), 0) << second.Dump();
  EXPECT_EQ(first.Count("alert"), 1);
}

// An attacker with an account of its own tries the party and presence of a party in
// play: naming the partner's id at hello (which also would have shown the partner the
// "same account" box), and the partner's party messages from its own id. The service
// refuses the first with a log line, the victims drop the rest, and the party plays on.
TEST_F(ChatPeersTest, APartnerOrTheSameAccountCannotBeSpoofedAndThePartyPlaysOn) {
  Process& a = Online("ALICE", "Alice");
  Process& b = Online("BOB", "Bob");
  a.Do("friend-add BOB Bob 1");
  b.Do("friend-add ALICE Alice 1");
  a.Do("duo-invite BOB");
  ASSERT_GE(b.WaitFor("hub OnDuoSendInvite ALICE Alice ALICE"), 0) << b.Dump();
  b.Do("duo-accept ALICE ALICE");
  ASSERT_GE(a.WaitFor("partner BOB master=0"), 0) << a.Dump();

  // Mallory's own ticket, Alice's id: refused at hello, nobody sees a second Alice.
  Process& spoof = Peer("ALICE", "Mallory", {}, TicketOf("MALLORY"));
  spoof.Send("connect");
  EXPECT_TRUE(LogShows("hello refused: the hello names another user than its ticket")) << ServiceLog();
  EXPECT_EQ(spoof.Find("hub OnChatConnect"), -1) << spoof.Dump();
  // Alice's id with a ticket of another key, or with Alice's own ticket once expired.
  const std::pair<std::string, std::string> tickets[] = {
      {IssueSessionTicket("not the services' key at all", "ALICE", "", UnixNow() + 600), "bad signature"},
      {TicketOf("ALICE", -10), "token expired"}};
  for (const auto& [ticket, logged] : tickets) {
    Process& forged = Peer("ALICE", "Mallory", {}, ticket);
    forged.Send("connect");
    EXPECT_TRUE(LogShows("hello refused: session ticket refused: " + logged)) << ServiceLog();
    EXPECT_EQ(forged.Find("hub OnChatConnect"), -1) << forged.Dump();
  }
  // Mallory as herself: Alice's party messages to Bob (play, ready, leave the party, the
  // invited friend's update) and an accept to Alice are dropped by their receivers.
  Process& mallory = Online("MALLORY", "Mallory");
  for (const char* message : {"10|", "9|", "8|", "11|1|2|3"}) mallory.Do(std::string("send-private BOB ") + message);
  mallory.Do("send-private ALICE 6|");
  mallory.Do("send-private ALICE 8|");
  a.Do("duo-update 2 5 9");  // a marker behind them
  ASSERT_GE(b.WaitFor("hub OnDuoUpdateFriend 2 5 9"), 0) << b.Dump();
  for (Process* victim : {&a, &b}) {
    victim->Do("state");
    EXPECT_EQ(victim->Count("alert"), 0) << victim->Dump();
    EXPECT_EQ(victim->Count("party dissolved"), 0) << victim->Dump();
    EXPECT_EQ(victim->Count("matchmaking following"), 0) << victim->Dump();
  }
  EXPECT_GE(b.Find("linked=1 partner=ALICE"), 0) << b.Dump();
  EXPECT_GE(a.Find("linked=1 partner=BOB"), 0) << a.Dump();
  EXPECT_EQ(b.Count("hub OnDuoSendPlay"), 0);
  EXPECT_EQ(b.Count("hub OnDuoSendReady"), 0);
  EXPECT_EQ(a.Count("hub OnDuoSendAcceptInvite MALLORY"), 0);
  // The victims play on: the leader's play still starts the partner's matchmaking.
  b.Do("duo-ready");
  ASSERT_GE(a.WaitFor("hub OnDuoSendReady"), 0);
  a.Do("duo-play");
  ASSERT_GE(b.WaitFor("matchmaking following ALICE"), 0) << b.Dump();
}

TEST_F(ChatPeersTest, MaintenanceFromAnOperatorAtZeroOneTwentyAndOneEightySeconds) {
  Process& ops = Peer("OPS", "Operator");
  Process& b = Online("BOB", "Bob");
  Process& c = Online("CAROL", "Carol");
  ops.Send("maintenance-screen");
  ASSERT_GE(ops.WaitFor("maintenance-button shown"), 0) << ops.Dump();
  c.Send("maintenance-screen");
  c.Do("state");
  EXPECT_EQ(c.Find("maintenance-button shown"), -1) << "no button for a player";

  // Anyone else's notices are ignored.
  c.Do("send-maintenance 3");
  c.Do("send-maintenance-exit");
  c.Do("invite-friend BOB");  // a marker behind them on the same channel
  ASSERT_GE(b.WaitFor("hub OnInviteFriend CAROL"), 0);
  b.Do("state");
  EXPECT_GE(b.Find("state netState=1"), 0) << b.Dump();
  EXPECT_EQ(b.Count("toast Maintenance"), 0);
  EXPECT_EQ(b.Count("restart"), 0);
  EXPECT_TRUE(LogShows("refused: a maintenance notice from a user without the operator right")) << ServiceLog();

  ops.Do("maintenance-start");
  ops.Do("advance 1");
  ASSERT_GE(b.WaitFor("toast Maintenance starts in 3 minutes"), 0) << b.Dump();
  ops.Do("advance 118");  // 119 s after the press
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(b.Count("toast Maintenance starts in 1 minutes"), 0);
  ops.Do("advance 2");
  ASSERT_GE(b.WaitFor("toast Maintenance starts in 1 minutes"), 0) << b.Dump();
  ops.Do("advance 58");  // 179 s
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(b.Count("restart"), 0);
  ops.Do("advance 2");
  ASSERT_GE(b.WaitFor("restart"), 0) << b.Dump();
  ASSERT_GE(c.WaitFor("restart"), 0);
  b.Do("state");
  EXPECT_GE(b.Find("state netState=0"), 0);
  EXPECT_EQ(b.Count("toast Maintenance"), 2);
}

TEST_F(ChatPeersTest, ADroppedServiceComesBackAndClientsReconnectWithAGrowingBackOff) {
  const std::vector<std::string> fast{"--backoff-first", "0.2", "--backoff-max", "0.8", "--timeout-ms", "300"};
  Process& a = Online("ALICE", "Alice", fast);
  Process& b = Online("BOB", "Bob", fast);
  b.Do("friend-add ALICE Alice 1");
  ASSERT_GE(b.WaitFor("hub OnChangeFriendStatus ALICE 2"), 0);

  service->Stop(SIGKILL);
  ASSERT_GE(a.WaitFor("hub OnChatDisconnect"), 0) << a.Dump();
  // Attempts against nothing: the waits double up to the cap.
  ASSERT_GE(a.WaitFor("reconnect-wait 0.80", 0, 15000), 0) << a.Dump();
  ASSERT_GE(a.WaitFor("reconnect-wait 0.80", static_cast<size_t>(a.Find("reconnect-wait 0.80") + 1), 15000), 0);
  std::vector<std::string> waits;
  for (const auto& line : a.lines)
    if (line.rfind("reconnect-wait", 0) == 0) waits.push_back(line.substr(15));
  ASSERT_GE(waits.size(), 4u);
  EXPECT_EQ((std::vector<std::string>(waits.begin(), waits.begin() + 4)),
            (std::vector<std::string>{"0.20", "0.40", "0.80", "0.80"}));

  const size_t markA = a.lines.size(), markB = b.lines.size();
  StartService();
  ASSERT_GE(a.WaitFor("hub OnChatConnect", markA, 15000), 0) << a.Dump();
  ASSERT_GE(b.WaitFor("hub OnChatConnect", markB, 15000), 0) << b.Dump();
  ASSERT_GE(b.WaitFor("hub OnChangeFriendStatus ALICE 2", markB, 15000), 0) << b.Dump();
}

// A flood of 4,000 connections, each sending a hello with a forged ticket, from one
// attacking process: a newcomer still connects and a friend's presence still arrives
// (their times are printed); the flood's hellos are refused.
TEST_F(ChatPeersTest, AHelloFloodLeavesANewcomerConnectingAndPresenceArriving) {
  Process& a = Online("ALICE", "Alice");
  ASSERT_EQ(enet_initialize(), 0);
  constexpr int kFlood = 4000;
  ENetHost* flood = enet_host_create(nullptr, kFlood, 2, 0, 0);
  ASSERT_NE(flood, nullptr);
  ENetAddress target{};
  enet_address_set_host_ip(&target, "127.0.0.1");
  target.port = port;
  for (int i = 0; i < kFlood; ++i) enet_host_connect(flood, &target, 2, 0);
  const auto hello = chatwire::Writer(chatwire::Op::Hello)
                         .Text("hollowtide-chat")
                         .Text("1")
                         .Text("ALICE")
                         .Text(IssueSessionTicket("not the services' key", "ALICE", "operator", UnixNow() + 600))
                         .data();
  int hellos = 0;
  auto pump = [&] {
    ENetEvent ev;
    while (enet_host_service(flood, &ev, 0) > 0) {
      if (ev.type == ENET_EVENT_TYPE_CONNECT) {
        enet_peer_send(ev.peer, 0, enet_packet_create(hello.data(), hello.size(), ENET_PACKET_FLAG_RELIABLE));
        ++hellos;
      } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
        enet_packet_destroy(ev.packet);
      }
    }
  };
  const auto began = Clock::now();
  while (Clock::now() - began < std::chrono::seconds(2)) {
    pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // A newcomer under the flood, and its presence reaching a friend.
  std::atomic<bool> flooding{true};
  std::thread keep([&] {
    while (flooding) {
      pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  a.Do("friend-add BOB Bob 1");
  const auto asked = Clock::now();
  Process& b = Online("BOB", "Bob");
  const double connectMs = std::chrono::duration<double, std::milli>(Clock::now() - asked).count();
  const auto statusAt = Clock::now();
  b.Do("status 5");
  const bool arrived = a.WaitFor("hub OnChangeFriendStatus BOB 5") >= 0;
  const double presenceMs = std::chrono::duration<double, std::milli>(Clock::now() - statusAt).count();
  flooding = false;
  keep.join();
  enet_host_destroy(flood);
  enet_deinitialize();
  EXPECT_TRUE(arrived) << a.Dump();
  EXPECT_GT(hellos, 0);
  std::printf("chat hello flood (%d forged hellos of %d connections): a newcomer connected in %.0f ms, "
              "its presence reached a friend in %.0f ms\n",
              hellos, kFlood, connectMs, presenceMs);
}

}  // namespace
}  // namespace ht
