// A fresh engine per test on a chosen device, with the app phase set by the test and a
// restart that keeps the user data folder (a new run of the client).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "client/foundation/app_phase.h"
#include "client/foundation/events_manager.h"
#include "platform/engine/device.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"

namespace ht::test {

inline DeviceProfile Phone(int32_t memoryMB, int32_t width = 2400, int32_t height = 1080) {
  DeviceProfile p;
  p.systemMemoryMB = memoryMB;
  p.screenWidth = width;
  p.screenHeight = height;
  p.safeArea = {0, 0, static_cast<float>(width), static_cast<float>(height)};
  return p;
}

class ClientTest : public ::testing::Test {
 protected:
  ClientTest() {
    EngineLog::SetEcho(false);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dataDir = std::filesystem::temp_directory_path() /
              ("ht-client-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dataDir);
    AppPhaseSource::read = [this] { return phase; };
    Start(Phone(4096));
  }
  ~ClientTest() override {
    engine.reset();
    AppPhaseSource::read = nullptr;
    std::filesystem::remove_all(dataDir);
    EXPECT_FALSE(EventsManager::OnUpdate.HasHandlers()) << "a listener did not unsubscribe";
  }
  // Ends the current run (preferences are saved) and starts a new one on the device.
  void Start(const DeviceProfile& device) {
    engine.reset();
    EngineSettings settings;
    settings.userDataDir = dataDir;
    settings.deviceClock = std::make_shared<ManualDeviceClock>();
    settings.device = std::make_shared<DeviceProfile>(device);
    engine = std::make_unique<Engine>(std::move(settings));
  }
  void Frame(double step = 1.0 / 60.0) { engine->RunFrame(step); }

  AppPhase phase = AppPhase::Menu;
  std::filesystem::path dataDir;
  std::unique_ptr<Engine> engine;
};

}  // namespace ht::test
