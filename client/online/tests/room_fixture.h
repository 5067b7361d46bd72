// The network director on a fresh engine beside the multiplayer service in-process, and a
// plain service client as the room's other member: the set-up that the director's tests
// and the tests of the screens over it (the lobby, the reconnect overlay) share.
//
//   class MyTest : public test::DirectorRoomTest {};
//   TEST_F(MyTest, ...) {
//     NetworkDirector* director = MakeDirector();  // profile "me", four 4-seat maps
//     ConnectOther();                              // the other member on the master
//     RunUntil([&] { return ...; });               // frames of the engine, service and other
//   }
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/foundation/update_manager.h"
#include "client/online/game_version_manager.h"
#include "client/online/network_director.h"
#include "platform/crypto/session_ticket.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "servers/multiplayer/multiplayer_server.h"

namespace ht::test {

inline constexpr const char* kServicesKey = "the services' key in these tests";
inline std::string TicketOf(const std::string& user) {
  return IssueSessionTicket(kServicesKey, user, "", UnixNow() + 600);
}

// The room's other member: a plain service client that keeps the codes of the events it
// gets, in order.
struct OtherMember : mp::MultiplayerCallbacks {
  mp::MultiplayerClient client;
  std::vector<uint8_t> codes;
  std::vector<std::vector<uint8_t>> payloads;
  int ready = 0;
  void OnConnectedToMaster() override { ++ready; }
  void OnEvent(uint8_t code, const std::vector<uint8_t>& payload, int32_t) override {
    codes.push_back(code);
    payloads.push_back(payload);
  }
};

class DirectorRoomTest : public ::testing::Test {
 protected:
  // `fastRelay`: the relay starts a match at once and ticks at 240 a second, so a test's
  // match runs in little wall time.
  explicit DirectorRoomTest(bool fastRelay = true) : fastRelay_(fastRelay) {
    EngineLog::SetEcho(false);
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    dataDir = std::filesystem::temp_directory_path() /
              ("ht-room-" + std::string(test->test_suite_name()) + "-" + test->name() + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dataDir);
    std::filesystem::create_directories(dataDir);
    EngineSettings es;
    es.userDataDir = dataDir;
    engine = std::make_unique<Engine>(std::move(es));
    StartServer(0);
    root = GameObject::Create("Directors");
    root->AddComponent<UpdateManager>();
    auto* feed = root->AddComponent<GameVersionManager>();
    feed->versionData = 7;
    feed->versionNet = 3;
    feed->netLicense = "app";
    feed->netZone = "eu";
    info = std::make_shared<GameInfoData>();
    info->gameplay.initGames = 5;
    info->gameplay.playerTTL = 20;
    for (int i = 0; i < 4; ++i) {
      GameInfoData::Map m;
      m.idMap = i;
      m.maxPlayers = 4;
      info->listMaps.push_back(m);
    }
    NetworkDirector::Client.reset();
    NetworkDirector::settings = mp::AppSettings{};
    NetworkDirector::settings.port = server->Port();
    NetworkDirector::profile = MatchmakingProfile{};
    NetworkDirector::profile.guid = "me";
    NetworkDirector::profile.sessionTicket = TicketOf("me");
    NetworkDirector::reconnecting = false;
    NewOther();
  }
  ~DirectorRoomTest() override {
    engine.reset();
    NetworkDirector::Client.reset();
    std::filesystem::remove_all(dataDir);
  }

  // The service on `port` (0: a free one), as a restart on the same port does.
  void StartServer(uint16_t port) {
    mp::MultiplayerServerSettings ss;
    ss.port = port;
    if (fastRelay_) {
      ss.relayStartWait = std::chrono::milliseconds(50);
      ss.relayTickRate = 240;
    }
    ss.sessionKey = kServicesKey;
    server = std::make_unique<mp::MultiplayerServer>(ss);
    ASSERT_TRUE(server->Start());
  }

  // The director on the directors' object, with the catalogue.
  NetworkDirector* MakeDirector() {
    director = root->AddComponent<NetworkDirector>();
    director->catalogue = info;
    return director;
  }

  // A new other member (user "other"), not connected yet.
  void NewOther() {
    other = std::make_unique<OtherMember>();
    other->client.UserId = "other";
    other->client.AuthTicket = TicketOf("other");
    other->client.AddCallbackTarget(other.get());
  }
  // The other member connected to the service's master.
  void ConnectOther() {
    mp::AppSettings app;
    app.appIdRealtime = "app";
    app.appVersion = director != nullptr ? director->appVersion : std::string();
    app.fixedRegion = "eu";
    app.port = server->Port();
    ASSERT_TRUE(other->client.ConnectUsingSettings(app));
    ASSERT_TRUE(RunUntil([&] { return other->ready > 0; }));
  }
  // ... and in the room of that name.
  void OtherJoins(const std::string& room) {
    ConnectOther();
    mp::EnterRoomParams join;
    join.roomName = room;
    ASSERT_TRUE(other->client.OpJoinRoom(join));
    ASSERT_TRUE(RunUntil([&] { return other->client.InRoom(); }));
  }

  // One frame of everything; `serviceFrozen` / `clientFrozen` leave that side unserviced.
  void Step(bool serviceFrozen = false, bool clientFrozen = false) {
    if (!serviceFrozen && server) server->Poll(std::chrono::milliseconds(0));
    if (!clientFrozen) {
      other->client.Service();
      engine->RunFrame(1.0 / 60.0);
    }
    usleep(300);
  }
  bool RunUntil(const std::function<bool()>& done, int frames = 6000) {
    for (int i = 0; i < frames; ++i) {
      if (done()) return true;
      Step();
    }
    return done();
  }
  // Wall time with one side unserviced, as a frozen process is.
  void Freeze(double seconds, bool service, bool client) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) Step(service, client);
  }

  static bool Logged(const std::string& text) {
    for (const auto& l : EngineLog::recent())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }

  std::filesystem::path dataDir;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<mp::MultiplayerServer> server;
  GameObject* root = nullptr;
  std::shared_ptr<GameInfoData> info;
  NetworkDirector* director = nullptr;
  std::unique_ptr<OtherMember> other;

 private:
  bool fastRelay_;
};

}  // namespace ht::test
