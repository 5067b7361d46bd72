// A whole headless client (ClientApp) in-process against the local backend served on a
// loopback port of its own; the client's user data folder survives Restart(), as a
// device's does between runs of the game.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>

#include <nlohmann/json_fwd.hpp>

#include "apps/hollowtide/client_app.h"
#include "client/online/game_director.h"
#include "client/online/game_manager.h"
#include "client/online/simulation_runner.h"
#include "client/profile/player_manager.h"
#include "platform/device/ad_network.h"
#include "platform/device/analytics_service.h"
#include "platform/device/asset_pack_store.h"
#include "platform/device/local_notifications.h"
#include "platform/engine/log.h"
#include "platform/simengine/byte_stream.h"
#include "platform/simengine/frame.h"
#include "servers/backend/backend_server.h"
#include "servers/packs/tests/pack_server_process.h"

namespace ht::test {

// True when `wanted` appears in `seen` in this order (other screens may come between).
inline bool InOrder(const std::vector<std::string>& seen, const std::vector<std::string>& wanted) {
  size_t at = 0;
  for (const auto& s : seen)
    if (at < wanted.size() && s == wanted[at]) ++at;
  return at == wanted.size();
}

class ClientTest : public ::testing::Test {
 protected:
  ClientTest() {
    EngineLog::SetEcho(false);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = std::filesystem::temp_directory_path() /
          ("ht-client-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    AnalyticsService::Shared().Clear();
    LocalNotificationCenter::Shared().Clear();
    AdNetwork::Shared().Reset();
    AssetPackStore::Shared().Reset();
  }
  ~ClientTest() override {
    app.reset();
    backend.reset();
    packs.reset();
    std::filesystem::remove_all(dir);
  }

  BackendServer& StartBackend(int port = 0) {
    BackendSettings s;
    s.port = port;
    s.database = dir / "backend.db";
    s.dataRoot = CheckoutData();
    s.minLocalMatchSeconds = 0;  // the headless client's clock runs ahead of the wall's
    backend = std::make_unique<BackendServer>(s);
    EXPECT_TRUE(backend->Start()) << backend->lastError();
    return *backend;
  }
  // The backend's content: the checkout's, wherever the test runs from (the backend's own
  // default is the working directory's data/, which a run from build/ does not have).
  static std::filesystem::path CheckoutData() { return std::filesystem::path(HT_SOURCE_DIR) / "data"; }

  // A new run of the client on the same user data.
  ClientApp& Launch(ClientOptions o = {}) {
    app.reset();
    if (o.backendUrl.empty() && !versionUrl.empty()) o.backendUrl = versionUrl;
    if (o.backendUrl.empty()) {
      // A backend that did not start has no port: a client sent to it asks port 0 for the
      // version feed frame after frame until the test's frames run out. An exception ends
      // the test here, where a failed assertion in a helper would not.
      if (backend == nullptr || backend->port() <= 0)
        throw std::runtime_error("the test's backend is not listening: " +
                                 (backend != nullptr ? backend->lastError() : std::string("none made")));
      o.backendUrl = backend->VersionUrl();
    }
    // The asset packs come from the pack service, its own process, started once a test.
    if (o.packs.empty()) {
      if (!packs) packs = std::make_unique<PackServerProcess>();
      EXPECT_TRUE(packs->ok()) << packs->log();
      o.packs = packs->url();
    }
    o.userData = dir / "user";
    app = std::make_unique<ClientApp>(o);
    EXPECT_TRUE(app->Boot()) << app->Error();
    return *app;
  }

  // The game's content copied into the test's folder ("data") with its catalogue changed
  // by `edit`: for a backend's dataRoot and a client's dataDir.
  std::filesystem::path EditedContent(const std::function<void(nlohmann::ordered_json& catalogue)>& edit);

  template <class Done>
  bool RunUntil(Done done, int maxFrames = 20000) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      app->Frame();
    }
    return done();
  }
  bool RunUntilScreen(const std::string& screen, int maxFrames = 20000) {
    return RunUntil([&] { return app->CurrentScreen() == screen; }, maxFrames);
  }
  // In a public match (a first run plays the scripted tutorial before its first one) with
  // the local player in play and a verified frame to read.
  static bool LocalPlayerInPublicPlay() {
    if (PlayerManager::instance == nullptr || !PlayerManager::instance->gameModePublic()) return false;
    const GameDirector* d = GameDirector::instance;
    const SimulationRunner* r = SimulationRunner::running;
    return d != nullptr && d->gameState == GameDirector::GameState::Game && d->EntityOf(d->localPlayerView) &&
           r != nullptr && r->IsRunning() && r->VerifiedFrame() != nullptr;
  }

  // A copy of the running match's verified frame, to hand the match director an end the
  // simulation signals with records the test sets (none without a match or on a bad copy).
  static std::unique_ptr<Frame> CopyOfVerifiedFrame() {
    const SimulationRunner* runner = SimulationRunner::running;
    const Frame* verified = runner != nullptr ? runner->VerifiedFrame() : nullptr;
    if (verified == nullptr) return nullptr;
    auto frame = std::make_unique<Frame>(verified->Context());
    const auto bytes = verified->Serialize();
    ByteReader reader(bytes);
    return frame->Deserialize(reader) ? std::move(frame) : nullptr;
  }

  static std::vector<std::string> Events(const std::string& name, const std::string& parameter) {
    std::vector<std::string> out;
    for (const auto& e : AnalyticsService::Shared().Events())
      if (e.name == name) out.push_back(e.Text(parameter));
    return out;
  }

  std::filesystem::path dir;
  std::string versionUrl;
  std::unique_ptr<BackendServer> backend;
  std::unique_ptr<PackServerProcess> packs;
  std::unique_ptr<ClientApp> app;
};

}  // namespace ht::test
