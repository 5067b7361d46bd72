/*
 * Checks that engine frames reach the static events of EventsManager through one UpdateManager,
 * and that listeners hear them only while active and enabled. Each test gets its own Engine with a
 * manual device clock and a data directory of its own, and moves time by explicit frames of 0.1 s,
 * so tick counts are exact. The events outlive the engine, so the fixture checks after shutdown
 * that no frame listener is left for the next test.
 */
#include "client/foundation/update_manager.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "client/foundation/events_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"

namespace ht {
namespace {

class UpdateManagerTest : public ::testing::Test {
 protected:
  UpdateManagerTest() {
    EngineLog::SetEcho(false);
    // The process id keeps test processes that run side by side out of each other's directory.
    dir = std::filesystem::temp_directory_path() / ("ht-update-manager-" + std::to_string(::getpid()));
    EngineSettings settings;
    settings.userDataDir = dir;
    settings.deviceClock = std::make_shared<ManualDeviceClock>();
    engine = std::make_unique<Engine>(std::move(settings));
  }
  ~UpdateManagerTest() override {
    // The engine goes first: its shutdown lets the remaining components unsubscribe, which the
    // checks below rely on, and the directory is removed only after its user is gone.
    engine.reset();
    std::filesystem::remove_all(dir);
    EXPECT_EQ(UpdateManager::instance, nullptr);
    EXPECT_FALSE(EventsManager::OnUpdate.HasHandlers()) << "a listener did not unsubscribe";
    EXPECT_FALSE(EventsManager::OnLateUpdate.HasHandlers());
  }
  std::filesystem::path dir;
  std::unique_ptr<Engine> engine;
};

// A typical hub listener: subscribes while active and enabled.
class TickCounter : public Component {
 public:
  void OnEnable() override {
    EventsManager::OnUpdate.Subscribe({this, &TickCounter::DoUpdate});
    EventsManager::OnLateUpdate.Subscribe({this, &TickCounter::DoLateUpdate});
  }
  void OnDisable() override {
    // Object and method together identify the subscription, so this pair must match the one given
    // in OnEnable.
    EventsManager::OnUpdate.Unsubscribe({this, &TickCounter::DoUpdate});
    EventsManager::OnLateUpdate.Unsubscribe({this, &TickCounter::DoLateUpdate});
  }
  void DoUpdate() { ++updates; }
  void DoLateUpdate() { ++lateUpdates; }
  int updates = 0, lateUpdates = 0;
};

TEST_F(UpdateManagerTest, ASecondCopyRemovesItselfAndTicksComeOncePerFrame) {
  SceneManager::AddToBuild("0-SplashScreen", [](Scene&) {
    GameObject* root = GameObject::Create("GameManager");
    root->AddComponent<UpdateManager>();
    GameObject::DontDestroyOnLoad(root);
  });
  SceneManager::LoadScene(0);
  engine->RunFrame(0.1);
  UpdateManager* first = UpdateManager::instance;
  ASSERT_NE(first, nullptr);

  SceneManager::LoadScene(0);  // restart: the scene brings a second copy
  engine->RunFrame(0.1);
  EXPECT_EQ(UpdateManager::instance, first);
  EXPECT_EQ(GameObject::FindObjectsOfType<UpdateManager>().size(), 1u);

  auto* counter = GameObject::Create("counter")->AddComponent<TickCounter>();
  // A second ticking copy would make this 10 instead of 5.
  for (int i = 0; i < 5; ++i) engine->RunFrame(0.1);
  EXPECT_EQ(counter->updates, 5);
  EXPECT_EQ(counter->lateUpdates, 5);
}

TEST_F(UpdateManagerTest, FixedTicksFollowTheFixedStep) {
  GameObject::Create("ticker")->AddComponent<UpdateManager>();
  int fixed = 0;
  int token = 0;
  EventsManager::OnFixedUpdate.Subscribe({&token, 0, [&] { ++fixed; }});
  engine->RunFrame(0.1);  // five 0.02 s steps
  // The same address and number find the handler again, so no function is needed. It has to go
  // before the test returns, because the lambda refers to a local.
  EventsManager::OnFixedUpdate.Unsubscribe({&token, 0, nullptr});
  EXPECT_EQ(fixed, 5);
}

TEST_F(UpdateManagerTest, ListenersThatSubscribeOnEnableUnsubscribeWhenSwitchedOffDestroyedOrUnloaded) {
  GameObject::Create("ticker")->AddComponent<UpdateManager>();
  auto* switchedOff = GameObject::Create("a")->AddComponent<TickCounter>();
  auto* disabled = GameObject::Create("b")->AddComponent<TickCounter>();
  auto* destroyed = GameObject::Create("c")->AddComponent<TickCounter>();
  EXPECT_EQ(EventsManager::OnUpdate.Count(), 3u);
  engine->RunFrame(0.1);
  switchedOff->gameObject()->SetActive(false);
  disabled->SetEnabled(false);
  Object::Destroy(destroyed->gameObject());
  // All three ways out work at once, before another frame runs: the count falls from three to
  // none.
  EXPECT_FALSE(EventsManager::OnUpdate.HasHandlers());
  engine->RunFrame(0.1);
  EXPECT_EQ(switchedOff->updates, 1);
  EXPECT_EQ(disabled->updates, 1);
  switchedOff->gameObject()->SetActive(true);
  engine->RunFrame(0.1);
  EXPECT_EQ(switchedOff->updates, 2);

  SceneManager::AddToBuild("1-Menu", [](Scene&) { GameObject::Create("menu")->AddComponent<TickCounter>(); });
  auto load = SceneManager::LoadSceneAsync("1-Menu");
  engine->RunFrames(2, 0.1);
  ASSERT_TRUE(load->isDone());
  // The two are the listener switched on again and the one from the menu scene; the disabled one
  // stays out. Unloading the menu then leaves one.
  EXPECT_EQ(EventsManager::OnUpdate.Count(), 2u);
  SceneManager::UnloadSceneAsync("1-Menu");
  engine->RunFrame(0.1);
  EXPECT_EQ(EventsManager::OnUpdate.Count(), 1u);
  // the rest unsubscribe when the engine shuts down (checked by the fixture)
}

}  // namespace
}  // namespace ht
