// The chat client layer against the chat service, both polled on the test's thread.
#include <enet/enet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/crypto/session_ticket.h"
#include "platform/net/chat_client.h"
#include "platform/net/chat_wire.h"
#include "servers/chat/chat_service.h"

namespace ht {
namespace {

// The fixture gives the service this same key, so tickets from TicketOf pass its check, while the
// tests forge tickets by signing with another one.
constexpr const char* kKey = "the services' key in these tests";
// The ticket stays valid for 600 seconds, far longer than a test runs, so expiry only matters
// where a test issues a ticket with a past time itself.
std::string TicketOf(const std::string& user, const std::string& rights = "") {
  return IssueSessionTicket(kKey, user, rights, UnixNow() + 600);
}

// Turns each callback into one line of text, so a test can compare whole lines. The lines are
// never cleared: Saw stays true once something has happened, and a repeat of the same event shows
// only in Count.
struct Recorder : ChatClientListener {
  std::vector<std::string> lines;
  bool connected = false;
  ChatDisconnectCause cause = ChatDisconnectCause::None;
  void OnConnected() override { connected = true; lines.push_back("connected"); }
  void OnDisconnected(ChatDisconnectCause c) override {
    connected = false;
    // The cause outlives the callback and starts as None, so tests wait for a refusal or a failed
    // attempt by polling until it is something else.
    cause = c;
    lines.push_back(std::string("disconnected ") + ToString(c));
  }
  void OnGetMessages(const std::string& channel, const std::vector<std::string>& senders,
                     const std::vector<std::string>& messages) override {
    // One callback can carry several messages; senders and messages run in parallel, so entry i of
    // one belongs to entry i of the other.
    for (size_t i = 0; i < senders.size(); ++i) lines.push_back("public " + channel + " " + senders[i] + " " + messages[i]);
  }
  void OnPrivateMessage(const std::string& sender, const std::string& message, const std::string& channel) override {
    lines.push_back("private " + sender + "->" + channel + " " + message);
  }
  // The result flags are ignored, so a "subscribed" line says that the answer came, not what the
  // flag for that channel was.
  void OnSubscribed(const std::vector<std::string>& channels, const std::vector<bool>&) override {
    for (const auto& c : channels) lines.push_back("subscribed " + c);
  }
  void OnStatusUpdate(const std::string& user, int32_t status, bool gotMessage, const std::string& message) override {
    // The text is added only when a message came with the status: "status ALICE 2 conn-1" with
    // one, "status ALICE 2" without. Saw compares whole lines, so the two never match each other.
    lines.push_back("status " + user + " " + std::to_string(status) + (gotMessage ? " " + message : ""));
  }
  void OnUserSubscribed(const std::string& channel, const std::string& user) override {
    lines.push_back("joined " + channel + " " + user);
  }
  void OnUserUnsubscribed(const std::string& channel, const std::string& user) override {
    lines.push_back("left " + channel + " " + user);
  }
  bool Saw(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
  size_t Count(const std::string& line) const { return std::count(lines.begin(), lines.end(), line); }
};

// The client reports to rec for as long as it lives, so rec is declared first and destroyed last.
// A Peer must also stay at one address, which is why the fixture keeps each behind a unique_ptr.
struct Peer {
  Recorder rec;
  std::unique_ptr<ChatClient> client;
  Peer() {
    ChatClientSettings settings;
    // Short time-outs let a lost connection or a failed attempt show up within the few seconds
    // PumpUntil waits.
    settings.timeoutMinimumMs = 300;
    settings.timeoutMaximumMs = 600;
    client = std::make_unique<ChatClient>(rec, settings);
  }
};

class ChatServiceTest : public ::testing::Test {
 protected:
  ChatServiceTest() {
    ChatServiceSettings settings;
    settings.timeoutMinimumMs = 300;
    settings.timeoutMaximumMs = 600;
    // The test with a silent connection waits this out for real, so it has to stay well below
    // PumpUntil's 3000 ms.
    settings.helloTimeoutSeconds = 0.3;
    settings.sessionKey = kKey;
    settings.appId = "app";
    settings.log = [this](const std::string& line) { log.push_back(line); };
    service = std::make_unique<ChatService>(settings);
    EXPECT_TRUE(service->Start()) << service->lastError();
    // The settings leave the port at 0, so the real number is known only after Start has bound it.
    address = "127.0.0.1:" + std::to_string(service->port());
  }

  // Returns once the peer is signed in, so peers are numbered in the log in the order of the Add
  // calls. The reference stays good when later calls grow the vector, because the Peer itself is
  // on the heap. EXPECT is used because ASSERT needs a function that returns void.
  Peer& Add(const std::string& user, const std::string& rights = "") {
    peers.push_back(std::make_unique<Peer>());
    Peer& peer = *peers.back();
    EXPECT_TRUE(peer.client->Connect(address, "app", "1.0", user, TicketOf(user, rights)));
    EXPECT_TRUE(PumpUntil([&] { return peer.rec.connected; })) << user;
    return peer;
  }

  void PumpOnce() {
    // The service is gone after a test resets it, and the clients must still be polled then to
    // notice. Poll(0) does not wait, as everything shares this one thread.
    if (service) service->Poll(0);
    for (auto& peer : peers) peer->client->Service();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The condition is tried before each pass, so conditions that serve a raw ENet host get their
  // turn as well. It is tried once more at the end, since the last pass may have fulfilled it.
  bool PumpUntil(const std::function<bool()>& done, int maxMs = 3000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
    while (std::chrono::steady_clock::now() < until) {
      if (done()) return true;
      PumpOnce();
    }
    return done();
  }
  // For checks that something does not happen, where there is no event to wait for: 30 passes give
  // a stray message at least 30 ms to arrive.
  void Settle(int passes = 30) {
    for (int i = 0; i < passes; ++i) PumpOnce();
  }

  // The service's log lines that begin with `prefix`.
  std::vector<std::string> LogOf(const std::string& prefix) const {
    // Only a match at position 0 counts. Callers put the colon into "connection 1:", which keeps a
    // connection 10 from matching.
    std::vector<std::string> lines;
    for (const auto& line : log)
      if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    return lines;
  }

  // Members are destroyed from the last to the first: the peers, then the service, then this
  // vector, so the service can still write log lines while it shuts down.
  std::vector<std::string> log;
  std::unique_ptr<ChatService> service;
  std::string address;
  std::vector<std::unique_ptr<Peer>> peers;
};

TEST_F(ChatServiceTest, ChannelsCarryTheAuthenticatedSenderToEverySubscriber) {
  Peer& a = Add("ALICE");
  Peer& b = Add("BOB");
  a.client->Subscribe({"GlobalGame"});
  ASSERT_TRUE(PumpUntil([&] { return a.rec.Saw("subscribed GlobalGame"); }));
  b.client->Subscribe({"GlobalGame"});
  // The answer to BOB and the notice to ALICE travel on different connections and may arrive in
  // either order, so both are awaited before the subscriber lists are compared.
  ASSERT_TRUE(PumpUntil([&] { return b.rec.Saw("subscribed GlobalGame") && a.rec.Saw("joined GlobalGame BOB"); }));
  EXPECT_EQ(b.client->PublicChannel("GlobalGame")->subscribers, (std::set<std::string>{"ALICE", "BOB"}));
  EXPECT_EQ(a.client->PublicChannel("GlobalGame")->subscribers, (std::set<std::string>{"ALICE", "BOB"}));
  EXPECT_EQ(a.client->PublicChannel("Other"), nullptr);

  // The text names ALICE, yet both recorders must show BOB as the sender: the name comes from the
  // connection, not from the message. The publisher gets its own message back too.
  b.client->PublishMessage("GlobalGame", "4|ALICE");
  ASSERT_TRUE(PumpUntil([&] { return a.rec.Saw("public GlobalGame BOB 4|ALICE") && b.rec.Saw("public GlobalGame BOB 4|ALICE"); }));

  // Publishing where one is not subscribed reaches no one.
  a.client->PublishMessage("Elsewhere", "x");
  Settle();
  EXPECT_FALSE(b.rec.Saw("public Elsewhere ALICE x"));

  // A late subscriber gets no history.
  Peer& c = Add("CAROL");
  c.client->Subscribe({"GlobalGame"});
  ASSERT_TRUE(PumpUntil([&] { return c.rec.Saw("subscribed GlobalGame"); }));
  Settle();
  EXPECT_EQ(c.rec.Count("public GlobalGame BOB 4|ALICE"), 0u);

  // CAROL leaves without unsubscribing, so the notice to ALICE has to come from the service
  // cleaning up after the connection.
  c.client->Disconnect();
  ASSERT_TRUE(PumpUntil([&] { return a.rec.Saw("left GlobalGame CAROL"); }));
  EXPECT_EQ(c.rec.cause, ChatDisconnectCause::DisconnectByClientLogic);
  EXPECT_EQ(a.client->PublicChannel("GlobalGame")->subscribers.count("CAROL"), 0u);
}

TEST_F(ChatServiceTest, PrivateMessagesReachTheTargetAndCopyBackToEveryOwnDevice) {
  Peer& a = Add("ALICE");
  Peer& a2 = Add("ALICE");
  Peer& b = Add("BOB");
  Peer& c = Add("CAROL");
  a.client->SendPrivateMessage("BOB", "6|");
  ASSERT_TRUE(PumpUntil([&] {
    return b.rec.Saw("private ALICE->BOB 6|") && a.rec.Saw("private ALICE->BOB 6|") && a2.rec.Saw("private ALICE->BOB 6|");
  }));
  // The wait above ends with the first copy; a second one would arrive during these passes and
  // raise the count to 2.
  Settle();
  EXPECT_EQ(b.rec.Count("private ALICE->BOB 6|"), 1u);
  // Comparing the whole list proves that a bystander receives nothing at all, not just that this
  // one message is absent.
  EXPECT_EQ(c.rec.lines, std::vector<std::string>{"connected"});
}

// Each step of a connection is one line naming the connection by its number: who the user
// is, what it wrote and its ticket are never in the log.
TEST_F(ChatServiceTest, EachStepOfAConnectionIsOneLogLineNamingNeitherTheUserNorWhatItWrote) {
  Peer& a = Add("ALICE");
  Peer& b = Add("BOB");
  // ALICE must join first: she is to see BOB join, and the log below expects 1 member at her own
  // join. She comes first in this loop and in PumpOnce.
  for (Peer* p : {&a, &b}) p->client->Subscribe({"GlobalGame"});
  ASSERT_TRUE(PumpUntil([&] { return a.rec.Saw("joined GlobalGame BOB") && b.rec.Saw("subscribed GlobalGame"); }));
  a.client->PublishMessage("GlobalGame", "4|a secret line");
  ASSERT_TRUE(PumpUntil([&] { return b.rec.Saw("public GlobalGame ALICE 4|a secret line"); }));
  a.client->SendPrivateMessage("BOB", "6|whispered");
  ASSERT_TRUE(PumpUntil([&] { return b.rec.Saw("private ALICE->BOB 6|whispered"); }));
  // Nobody is signed in under this id and no answer comes back. The status answers awaited below
  // show that it was served, since one connection's frames are handled in order.
  a.client->SendPrivateMessage("NOBODY", "6|to no one");
  a.client->AddFriends({"BOB", "CAROL"});
  ASSERT_TRUE(PumpUntil([&] { return a.rec.Saw("status BOB 0") && a.rec.Saw("status CAROL 0"); }));
  a.client->SetOnlineStatus(5, "in the lobby");
  // No one follows ALICE here, so no client hears of her status, and the log is the only place to
  // see that it was set.
  ASSERT_TRUE(PumpUntil([&] { return LogOf("connection 1: status").size() == 1; }));
  // The removal brings no event either. It goes out before the unsubscribe on the same ordered
  // connection, so BOB's "left" notice shows that both were handled.
  a.client->RemoveFriends({"CAROL"});
  a.client->Unsubscribe({"GlobalGame"});
  ASSERT_TRUE(PumpUntil([&] { return b.rec.Saw("left GlobalGame ALICE"); }));
  a.client->Disconnect();
  // The bracket in the prefix tells the end of the connection from the earlier "left channel"
  // line.
  ASSERT_TRUE(PumpUntil([&] { return LogOf("connection 1: left (").size() == 1; }));

  // The whole list is compared, so an extra, missing or reordered line fails. The counts can be
  // traced: 2 members at the message includes the sender, and the 1 member and 1 user at the end
  // are BOB.
  EXPECT_EQ(LogOf("connection 1:"), (std::vector<std::string>{
                                        "connection 1: signed in (1 users online)",
                                        "connection 1: joined channel GlobalGame (1 members)",
                                        "connection 1: message on channel GlobalGame to 2 members",
                                        "connection 1: private message to a user on 1 connections",
                                        "connection 1: private message to a user on 0 connections",
                                        "connection 1: follows 2 friends",
                                        "connection 1: status 5 with a message",
                                        "connection 1: follows 1 friends",
                                        "connection 1: left channel GlobalGame (1 members)",
                                        "connection 1: left (1 users online)",
                                    }));
  EXPECT_EQ(LogOf("connection 2:").front(), "connection 2: signed in (2 users online)");
  for (const auto& line : log)
    for (const char* secret : {"ALICE", "BOB", "secret", "whispered", "lobby", "NOBODY"})
      EXPECT_EQ(line.find(secret), std::string::npos) << line;

  // A refused hello is one line with its reason; the connection signs nothing in.
  Peer& forged = *peers.emplace_back(std::make_unique<Peer>());
  ASSERT_TRUE(forged.client->Connect(address, "app", "1.0", "MALLORY",
                                     IssueSessionTicket("another key", "MALLORY", "", UnixNow() + 600)));
  ASSERT_TRUE(PumpUntil([&] { return forged.rec.cause != ChatDisconnectCause::None; }));
  EXPECT_EQ(LogOf("hello refused:").size(), 1u);
  EXPECT_TRUE(LogOf("connection 3:").empty());
}

TEST_F(ChatServiceTest, FriendStatusFansOutAndFallsToZeroWhenTheLastDeviceLeaves) {
  Peer& a = Add("ALICE");
  Peer& b = Add("BOB");
  b.client->AddFriends({"ALICE", "NOBODY"});
  // A friend who has never connected is answered with status 0 as well, so the answer does not
  // tell an unknown user from an offline one.
  ASSERT_TRUE(PumpUntil([&] { return b.rec.Saw("status ALICE 0") && b.rec.Saw("status NOBODY 0"); }));
  for (int status : {2, 5, 6}) {
    a.client->SetOnlineStatus(status, "conn-1");
    const std::string line = "status ALICE " + std::to_string(status) + " conn-1";
    ASSERT_TRUE(PumpUntil([&] { return b.rec.Saw(line); })) << line;
  }
  a.client->SetOnlineStatus(2);
  ASSERT_TRUE(PumpUntil([&] { return b.rec.Saw("status ALICE 2"); }));

  // A second device of the same account; the first leaves: the user is still online.
  Peer& a2 = Add("ALICE");
  a2.client->SetOnlineStatus(2, "conn-2");
  ASSERT_TRUE(PumpUntil([&] { return b.rec.Saw("status ALICE 2 conn-2"); }));
  a.client->Disconnect();
  Settle(60);
  EXPECT_EQ(b.rec.Count("status ALICE 0"), 1u);  // only the answer to AddFriends
  a2.client->Disconnect();
  ASSERT_TRUE(PumpUntil([&] { return b.rec.Count("status ALICE 0") == 2; }));

  // Removed friends are no longer followed.
  b.client->RemoveFriends({"NOBODY"});
  // NOBODY signs in only after the removal was sent, and Add keeps polling the service meanwhile,
  // so the removal has time to be served before the status is set.
  Peer& n = Add("NOBODY");
  n.client->SetOnlineStatus(2, "x");
  Settle();
  EXPECT_FALSE(b.rec.Saw("status NOBODY 2 x"));
}

TEST_F(ChatServiceTest, DisconnectCausesTellWhoEndedTheConnection) {
  // A user id the service refuses.
  Peer& bad = *peers.emplace_back(std::make_unique<Peer>());
  ASSERT_TRUE(bad.client->Connect(address, "app", "1.0", "has|bar"));
  ASSERT_TRUE(PumpUntil([&] { return bad.rec.cause != ChatDisconnectCause::None; }));
  EXPECT_EQ(bad.rec.cause, ChatDisconnectCause::InvalidAuthentication);

  // An address that does not read.
  Peer& noAddress = *peers.emplace_back(std::make_unique<Peer>());
  // A malformed address fails at once with false, but the cause still reaches the listener, so the
  // test reads it in the same way as the others.
  EXPECT_FALSE(noAddress.client->Connect("no-port", "app", "1.0", "X"));
  ASSERT_TRUE(PumpUntil([&] { return noAddress.rec.cause != ChatDisconnectCause::None; }));
  EXPECT_EQ(noAddress.rec.cause, ChatDisconnectCause::InvalidAddress);

  // The service shuts down: its clients see it closing the connection.
  Peer& a = Add("ALICE");
  service->Stop();
  ASSERT_TRUE(PumpUntil([&] { return a.rec.cause != ChatDisconnectCause::None; }));
  EXPECT_EQ(a.rec.cause, ChatDisconnectCause::DisconnectByServerLogic);

  // Nothing listens any more: a connection attempt gives up.
  service.reset();
  Peer& late = *peers.emplace_back(std::make_unique<Peer>());
  // Connect returns true because the address reads well. The failure comes only when the attempt
  // has run out of time, hence the longer wait of 5000 ms.
  ASSERT_TRUE(late.client->Connect(address, "app", "1.0", "LATE"));
  ASSERT_TRUE(PumpUntil([&] { return late.rec.cause != ChatDisconnectCause::None; }, 5000));
  EXPECT_EQ(late.rec.cause, ChatDisconnectCause::ExceptionOnConnect);
}

TEST_F(ChatServiceTest, UnreadableFramesAreDroppedAndTheConnectionLives) {
  Peer& b = Add("BOB");
  // A bare ENet host stands in for the client, because ChatClient would not send malformed frames.
  // PumpOnce does not know it, so each wait has to call rawPump itself.
  ENetHost* raw = enet_host_create(nullptr, 1, 1, 0, 0);
  ASSERT_NE(raw, nullptr);
  ENetAddress target{};
  enet_address_set_host_ip(&target, "127.0.0.1");
  target.port = service->port();
  ENetPeer* peer = enet_host_connect(raw, &target, 1, 0);
  auto rawPump = [&] {
    ENetEvent event;
    while (enet_host_service(raw, &event, 0) > 0)
      if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
  };
  // rawPump consumes the connect event, so the test reads the state from the peer instead.
  ASSERT_TRUE(PumpUntil([&] { rawPump(); return peer->state == ENET_PEER_STATE_CONNECTED; }));
  auto sendRaw = [&](const std::vector<uint8_t>& bytes) {
    // ENet copies the bytes into the packet, so the caller's vector may go at once. Reliable
    // packets on one channel arrive in order, which lets a later good frame prove that the earlier
    // ones were handled.
    enet_peer_send(peer, 0, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
    enet_host_flush(raw);
  };
  // Before the hello, then a hello with a length running past the frame, then a
  // private message with a claimed sender field tacked on.
  sendRaw(chatwire::Writer(chatwire::Op::Publish).Text("GlobalGame").Text("x").data());
  std::vector<uint8_t> shortHello = chatwire::Writer(chatwire::Op::Hello).Text("app").Text("1").Text("MALLORY").data();
  // The last text loses two of its bytes while its length still announces all 7 letters of
  // MALLORY.
  shortHello.resize(shortHello.size() - 2);
  sendRaw(shortHello);
  sendRaw({0xEE});
  // This hello succeeds on the same connection, which shows that the bad frames before it did not
  // close it.
  sendRaw(chatwire::Writer(chatwire::Op::Hello).Text("app").Text("1").Text("MALLORY").Text(TicketOf("MALLORY")).data());
  sendRaw(chatwire::Writer(chatwire::Op::SendPrivate).Text("BOB").Text("hi").Text("ALICE").data());
  sendRaw(chatwire::Writer(chatwire::Op::SendPrivate).Text("BOB").Text("5|Kid|T").data());
  ASSERT_TRUE(PumpUntil([&] { rawPump(); return b.rec.Saw("private MALLORY->BOB 5|Kid|T"); }));
  // The four are the publish before the hello, the shortened hello, the single byte and the
  // private message with the extra field.
  EXPECT_EQ(service->droppedFrames(), 4);
  for (const auto& line : b.rec.lines) EXPECT_EQ(line.find("ALICE"), std::string::npos) << line;

  // A flood of bad frames is counted whole but logged only up to a bound per connection.
  for (int i = 0; i < 50; ++i) sendRaw({0xEE});
  sendRaw(chatwire::Writer(chatwire::Op::SendPrivate).Text("BOB").Text("after").data());
  ASSERT_TRUE(PumpUntil([&] { rawPump(); return b.rec.Saw("private MALLORY->BOB after"); }));
  // The 4 from before and the 50 of the flood make 54, while only the first 20 leave a log line,
  // the last of them saying that no more follow.
  EXPECT_EQ(service->droppedFrames(), 54);
  std::vector<std::string> droppedLines;
  for (const auto& line : log)
    if (line.find("frame dropped") != std::string::npos) droppedLines.push_back(line);
  ASSERT_EQ(droppedLines.size(), 20u);
  EXPECT_NE(droppedLines.back().find("further dropped frames are not logged"), std::string::npos) << droppedLines.back();

  // A packet larger than any frame the service reads is refused by its connection
  // before it is put together (so it is never even counted as a dropped frame).
  sendRaw(chatwire::Writer(chatwire::Op::Publish).Text("GlobalGame").Text(std::string(1 << 20, 'x')).data());
  Peer& c = Add("CAROL");
  c.client->Subscribe({"GlobalGame"});
  ASSERT_TRUE(PumpUntil([&] { rawPump(); return c.rec.Saw("subscribed GlobalGame"); }));
  // The large message is sent in pieces, so the service gets more passes to receive them before
  // the count is checked to be still 54.
  for (int i = 0; i < 100; ++i) { rawPump(); service->Poll(1); }
  EXPECT_EQ(service->droppedFrames(), 54);
  enet_peer_reset(peer);
  enet_host_destroy(raw);
}

TEST_F(ChatServiceTest, AConnectionThatNeverSaysWhoItIsIsDropped) {
  ENetHost* raw = enet_host_create(nullptr, 1, 1, 0, 0);
  ASSERT_NE(raw, nullptr);
  ENetAddress target{};
  enet_address_set_host_ip(&target, "127.0.0.1");
  target.port = service->port();
  // This connects at the ENet level only; no hello follows, so the service's hello time-out of 0.3
  // seconds has to end it.
  enet_host_connect(raw, &target, 1, 0);
  bool connected = false, dropped = false;
  ASSERT_TRUE(PumpUntil([&] {
    ENetEvent event;
    while (enet_host_service(raw, &event, 0) > 0) {
      if (event.type == ENET_EVENT_TYPE_CONNECT) connected = true;
      if (event.type == ENET_EVENT_TYPE_DISCONNECT) dropped = true;
    }
    return dropped;
  }));
  EXPECT_TRUE(connected);
  // The two ends of an ENet connection need not finish at the same moment, so the service's own
  // count is awaited separately.
  EXPECT_TRUE(PumpUntil([&] { return service->connectionCount() == 0; }));
  enet_host_destroy(raw);
}

// Who a connection is comes from its ticket; maintenance notices only from an operator.
TEST_F(ChatServiceTest, TicketsDecideWhoConnectsAndOnlyAnOperatorAnnouncesMaintenance) {
  // Each ticket fails for its own reason while the hello always names VICTIM. The fourth is valid
  // in itself but belongs to MALLORY, so a good signature alone is not enough.
  const std::pair<std::string, std::string> refused[] = {
      {IssueSessionTicket("another key entirely", "VICTIM", "operator", UnixNow() + 600), "forged"},
      {TicketOf("VICTIM").substr(0, 10), "cut"},
      {IssueSessionTicket(kKey, "VICTIM", "", UnixNow() - 5), "expired"},
      {TicketOf("MALLORY"), "another user's"},
      {"", "none"}};
  for (const auto& [ticket, what] : refused) {
    Peer& p = *peers.emplace_back(std::make_unique<Peer>());
    ASSERT_TRUE(p.client->Connect(address, "app", "1.0", "VICTIM", ticket));
    ASSERT_TRUE(PumpUntil([&] { return p.rec.cause != ChatDisconnectCause::None; })) << what;
    EXPECT_FALSE(p.rec.Saw("connected")) << what;
  }
  Peer& otherApp = *peers.emplace_back(std::make_unique<Peer>());
  // Here the ticket is a good one for VICTIM and only the application id differs from the
  // fixture's "app".
  ASSERT_TRUE(otherApp.client->Connect(address, "other-app", "1.0", "VICTIM", TicketOf("VICTIM")));
  ASSERT_TRUE(PumpUntil([&] { return otherApp.rec.cause != ChatDisconnectCause::None; }));

  // The same user id signs in with a proper ticket, so the refusals above were not about the name.
  Peer& victim = Add("VICTIM");
  Peer& mallory = Add("MALLORY");
  Peer& ops = Add("OPS", "operator");
  for (Peer* p : {&victim, &mallory, &ops}) p->client->Subscribe({"GlobalGame"});
  // MALLORY's answer need not be awaited: her subscribe goes ahead of her publish on one ordered
  // connection.
  ASSERT_TRUE(PumpUntil([&] { return ops.rec.Saw("subscribed GlobalGame") && victim.rec.Saw("subscribed GlobalGame"); }));
  mallory.client->PublishMessage("GlobalGame", "13|");
  mallory.client->SendPrivateMessage("VICTIM", "12|down now");
  ops.client->PublishMessage("GlobalGame", "12|at noon");
  ASSERT_TRUE(PumpUntil([&] { return victim.rec.Saw("public GlobalGame OPS 12|at noon"); }));
  // The notice from OPS came over another connection and says nothing about MALLORY's two
  // messages, so they get extra time to turn up.
  Settle();
  EXPECT_FALSE(victim.rec.Saw("public GlobalGame MALLORY 13|"));
  EXPECT_FALSE(victim.rec.Saw("private MALLORY->VICTIM 12|down now"));
}

}  // namespace
}  // namespace ht
