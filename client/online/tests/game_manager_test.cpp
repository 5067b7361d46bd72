#include "client/online/game_manager.h"

#include <gtest/gtest.h>

#include "client/online/tests/online_fixture.h"
#include "platform/engine/device.h"
#include "platform/engine/preferences.h"
#include "platform/engine/tween.h"
#include "platform/engine/scene.h"

namespace ht {
namespace {

class AppRootTest : public test::OnlineTest {
 protected:
  AppRootTest() {
    GameManager::isStopped = false;
    GameManager::lastExileTime = GameManager::UtcTime::min();
    GameManager::hooks = {};
    SceneManager::AddToBuild("0-SplashScreen", [this](Scene&) { ++splashBuilds; });
    app = root->AddComponent<GameManager>();
    engine->RunFrame(0.02);
  }
  // Leaves the app for `seconds` of device time and comes back.
  void Away(double seconds) {
    engine->SetApplicationFocus(false);
    engine->SetApplicationPause(true);
    clock->Advance(seconds);
    engine->SetApplicationPause(false);
    engine->SetApplicationFocus(true);
    engine->RunFrame(0.02);
    engine->RunFrame(0.02);
  }
  GameManager* app = nullptr;
  int splashBuilds = 0;
};

TEST_F(AppRootTest, FreshInstallDefaults) {
  EXPECT_EQ(GameManager::instance, app);
  EXPECT_EQ(app->ftueStep, 0);
  EXPECT_EQ(app->seasonIndex, -1);
  EXPECT_EQ(app->seasonLevelIndex, -1);
  EXPECT_FALSE(app->acceptedTerms);
  EXPECT_EQ(app->currentAge, 18);
  // The engine was set up for the whole run.
  const TweenSetup& tweens = engine->tweens().setup();
  EXPECT_TRUE(tweens.initialised);
  EXPECT_FALSE(tweens.recycleAllByDefault);
  EXPECT_TRUE(tweens.safeMode);
  EXPECT_EQ(tweens.logBehaviour, TweenLogBehaviour::ErrorsOnly);
  EXPECT_EQ(tweens.tweenersCapacity, 500);
  EXPECT_EQ(tweens.sequencesCapacity, 100);
  EXPECT_EQ(Screen::sleepTimeout(), Screen::NeverSleep);
  EXPECT_TRUE(Application::runInBackground());
  app->UpdateSeasonInfo(3, 12);
  EXPECT_EQ(PlayerPrefs::GetInt("SEASON_LEVEL_INDEX"), 12);
}

TEST_F(AppRootTest, RestartsAfterSixtySecondsAwayButNotFiftyNine) {
  int suspends = 0;
  GameManager::hooks.suspendSound = [&] { ++suspends; };
  Away(59);
  EXPECT_EQ(splashBuilds, 0);
  EXPECT_EQ(suspends, 1);  // focus loss and pause act once
  Away(60);
  EXPECT_EQ(splashBuilds, 1);
  EXPECT_EQ(GameManager::instance, app);  // the app object survives the restart
  EXPECT_EQ(GameManager::lastExileTime, GameManager::UtcTime::min());
}

TEST_F(AppRootTest, NoRestartDuringTheTutorialOrAnAd) {
  app->gameState = GameManager::GameState::Tutorial;
  Away(600);
  EXPECT_EQ(splashBuilds, 0);
  app->gameState = GameManager::GameState::Menu;
  GameManager::hooks.isAdPlaying = [] { return true; };
  Away(600);
  EXPECT_EQ(splashBuilds, 0);
  // Resuming without a recorded leave time only wakes the sound up.
  int wakes = 0;
  GameManager::hooks.wakeUpSound = [&] { ++wakes; };
  app->OnVanish(false);
  EXPECT_EQ(wakes, 0);  // already running: nothing changes
}

TEST_F(AppRootTest, ASecondCopyDestroysItselfAndKeepsTheFirst) {
  GameObject* created = GameObject::Create("App copy");
  created->AddComponent<GameManager>();
  // The frame frees the copy: only a reference may be kept across it.
  Ref<GameObject> copy(created);
  engine->RunFrame(0.02);
  EXPECT_EQ(GameManager::instance, app);
  EXPECT_EQ(copy.Get(), nullptr);
}

}  // namespace
}  // namespace ht
