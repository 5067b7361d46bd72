// A fresh engine per test, with its own user data folder and a manual device clock.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"

namespace ht::test {

// Builds a path from the suite name, the test name and the process id, so that tests running at
// once in separate processes don't share a folder. current_test_info() is null outside a running
// test, so call this only from a test or its fixture.
inline std::filesystem::path FreshDataDir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  auto dir = std::filesystem::temp_directory_path() /
             ("ht-engine-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" +
              std::to_string(::getpid()));
  // The name can recur when a process id is reused, so whatever a run that never reached its
  // clean-up left behind goes first.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

class EngineTest : public ::testing::Test {
 protected:
  EngineTest() {
    EngineLog::SetEcho(false);
    dataDir = FreshDataDir();
    // The fixture keeps its own share of the clock: it outlives engine.reset() and can be handed
    // to a second engine.
    clock = std::make_shared<ManualDeviceClock>();
    EngineSettings settings;
    settings.userDataDir = dataDir;
    settings.deviceClock = clock;
    engine = std::make_unique<Engine>(std::move(settings));
  }
  ~EngineTest() override {
    // The engine ends before its data folder is deleted under it.
    engine.reset();
    std::filesystem::remove_all(dataDir);
  }
  void Frame(double step = 0.5) { engine->RunFrame(step); }

  std::filesystem::path dataDir;
  std::shared_ptr<ManualDeviceClock> clock;
  std::unique_ptr<Engine> engine;
};

// Writes every hook it receives to a shared journal as "<name>.<Hook>".
class Journal : public Component {
 public:
  Journal(std::vector<std::string>& out, std::string label) : journal(out), name(std::move(label)) {}
  void Awake() override { journal.push_back(name + ".Awake"); }
  void OnEnable() override { journal.push_back(name + ".OnEnable"); }
  void Start() override { journal.push_back(name + ".Start"); }
  void Update() override { journal.push_back(name + ".Update"); }
  void LateUpdate() override { journal.push_back(name + ".LateUpdate"); }
  void OnDisable() override { journal.push_back(name + ".OnDisable"); }
  void OnDestroy() override { journal.push_back(name + ".OnDestroy"); }

  // Held by reference, so the vector must outlive this component and its last hook.
  std::vector<std::string>& journal;
  std::string name;
};

}  // namespace ht::test
