// An engine per test with the transport on a persistent object, and the local backend
// served in-process on an ephemeral loopback port (its own threads; the client side
// stays on the test's thread and moves only when frames run).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "client/foundation/update_manager.h"
#include "client/online/online_alerts.h"
#include "client/online/webrequest_manager.h"
#include "platform/device/http_client.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "servers/backend/backend_server.h"

namespace ht::test {

class OnlineTest : public ::testing::Test {
 protected:
  OnlineTest() {
    EngineLog::SetEcho(false);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dataDir = std::filesystem::temp_directory_path() /
              ("ht-online-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dataDir);
    std::filesystem::create_directories(dataDir);
    clock = std::make_shared<ManualDeviceClock>(std::chrono::system_clock::now());
    EngineSettings settings;
    settings.userDataDir = dataDir;
    settings.deviceClock = clock;
    engine = std::make_unique<Engine>(std::move(settings));
    OnlineAlerts::shown.clear();
    OnlineAlerts::show = nullptr;
    root = GameObject::Create("App");
    GameObject::DontDestroyOnLoad(root);
    root->AddComponent<UpdateManager>();
    transport = root->AddComponent<WebrequestManager>();
  }
  ~OnlineTest() override {
    engine.reset();
    backends.clear();
    std::filesystem::remove_all(dataDir);
  }

  BackendServer& StartBackend(BackendSettings settings = {}) {
    if (settings.database.empty()) settings.database = dataDir / "backend.db";
    backends.push_back(std::make_unique<BackendServer>(settings));
    EXPECT_TRUE(backends.back()->Start()) << backends.back()->lastError();
    return *backends.back();
  }

  // Frames of `step` game seconds, with a little real time each so replies can arrive.
  // While a transfer is open a frame also waits for it, up to `step` of real time: game
  // time then runs no faster than the wall's, so a reply a loaded backend sends late
  // still comes before the request's game-time limit (with only the millisecond, 30 s
  // of game time passed in a third of a second). A reply that comes at once costs no
  // wait; a test that holds one back on purpose sees the same game time a frame, each
  // frame taking up to its step of real time.
  template <class Done>
  bool RunUntil(Done done, double step = 0.1, int maxFrames = 3000) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      StepFrame(step);
    }
    return done();
  }
  void RunFrames(int count, double step = 0.1) {
    for (int i = 0; i < count; ++i) StepFrame(step);
  }
  void StepFrame(double step) {
    const auto start = std::chrono::steady_clock::now();
    engine->RunFrame(step);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto until = start + std::chrono::duration<double>(step);
    while (HttpClient::Shared().activeCount() > 0 && std::chrono::steady_clock::now() < until) {
      HttpClient::Shared().Poll();
      if (HttpClient::Shared().activeCount() > 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }

  std::filesystem::path dataDir;
  std::shared_ptr<ManualDeviceClock> clock;
  std::unique_ptr<Engine> engine;
  std::vector<std::unique_ptr<BackendServer>> backends;
  GameObject* root = nullptr;
  WebrequestManager* transport = nullptr;
};

}  // namespace ht::test
