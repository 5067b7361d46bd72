/*
 * Runs simulated frames through the sampler and checks three outcomes: the averages published on
 * OnFPS, the label text and the automatic quality steps. The fixture puts the managers on one
 * object and collects each published average. Sample then feeds frames of equal length until a new
 * average arrives. The quality tests also need CastBeginGame and enough simulated time, since a
 * step depends on play having begun and on the wait since the last check.
 */
#include "client/foundation/fps_manager.h"

#include <gtest/gtest.h>

#include "client/foundation/game_settings.h"
#include "client/foundation/tests/client_fixture.h"
#include "client/foundation/update_manager.h"
#include "platform/engine/text.h"

namespace ht::test {
namespace {

class FPSManagerTest : public ClientTest {
 protected:
  FPSManagerTest() {
    phase = AppPhase::Game;
    // UpdateManager is added before FPSManager on the same object, and the sampling limits are set
    // before the first frame runs.
    GameObject* root = GameObject::Create("Match");
    root->AddComponent<UpdateManager>();
    manager = root->AddComponent<FPSManager>();
    manager->_refreshRate = 0.1f;
    manager->fpsSaved = 5;
    manager->timeCheckQuality = 5;
    label = GameObject::Create("Label")->AddComponent<Text>();
    viewer = label->gameObject()->AddComponent<FPSViewer>();
    viewer->textFPS = label;
    // The subscription is kept in a member because Unsubscribe takes the same value again. Its
    // callback writes into this fixture, so the destructor removes it.
    published = EventsManager::ActionEventInt{this, 1, [this](int32_t v) { averages.push_back(v); }};
    EventsManager::OnFPS.Subscribe(*published);
  }
  ~FPSManagerTest() override { EventsManager::OnFPS.Unsubscribe(*published); }
  // Frames at a rate until the next sample is published.
  void Sample(double fps) {
    size_t n = averages.size();
    // The limit of 1000 frames ends the loop when nothing is published, as in a phase that is not
    // measured.
    for (int i = 0; i < 1000 && averages.size() == n; ++i) Frame(1.0 / fps);
  }

  FPSManager* manager;
  Text* label;
  FPSViewer* viewer;
  std::vector<int32_t> averages;
  std::optional<EventsManager::ActionEventInt> published;
};

TEST_F(FPSManagerTest, TheAverageCoversTheLastFourSamplesWithABoundOfFive) {
  // The oldest sample is dropped before averaging once five are held. After 50 the average is
  // (20+30+40+50)/4 = 35, and after 60 it is (30+40+50+60)/4 = 45.
  for (double fps : {10.0, 20.0, 30.0, 40.0, 50.0, 60.0}) Sample(fps);
  EXPECT_EQ(averages, (std::vector<int32_t>{10, 15, 20, 25, 35, 45}));
  EXPECT_EQ(label->text, "45 fps");
  EXPECT_EQ(manager->fpses, (std::vector<int32_t>{30, 40, 50, 60}));
}

TEST_F(FPSManagerTest, OnlyTheGamePhaseIsMeasured) {
  phase = AppPhase::Tutorial;
  // Each frame is five times the 0.1 s refresh interval, so time alone would be enough for a
  // sample.
  Frame(0.5);
  Frame(0.5);
  EXPECT_TRUE(averages.empty());
  EXPECT_TRUE(manager->fpses.empty());
  EXPECT_EQ(label->text, "");
  phase = AppPhase::Game;
  Sample(30);
  EXPECT_EQ(label->text, "30 fps");
}

TEST_F(FPSManagerTest, QualityStepsAtTheThresholds) {
  struct Case {
    int32_t tier, fps, toDown, toUp, expected;
  };
  const Case cases[] = {
      {2, 20, 20, 50, 1},  // at fpsToDown: down
      {2, 21, 20, 50, 2},  // between: nothing
      {2, 50, 20, 50, 3},  // at fpsToUp: up
      {0, 10, 20, 50, 0},  // Low stays
      {3, 60, 20, 50, 3},  // Ultra stays
      {2, 30, 40, 25, 1},  // overlapping thresholds: down wins
      {0, 30, 40, 25, 1},  // ... except at Low
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "tier " << c.tier << " at " << c.fps << " fps");
    // Samples left from the previous case would pull the average away from this case's rate.
    manager->fpses.clear();
    manager->fpsToDown = c.toDown;
    manager->fpsToUp = c.toUp;
    GameSettings::SetTier(ToggleUIMod::ToggleUIType::Quality, c.tier);
    EventsManager::CastBeginGame();
    while (Time::UnscaledTime() - manager->_initTimerQuality < 5.0 || manager->_inGame == false) Frame(1.0 / c.fps);
    Sample(c.fps);
    EXPECT_EQ(GameSettings::Quality(), c.expected);
    EventsManager::CastEndGame();
  }
}

TEST_F(FPSManagerTest, OneStepPerCheckAndAFullWaitAfterAnUnchangedCheck) {
  int cameraSetups = 0;
  GameSettings::hooks.cameraQualitySetup = [&] { ++cameraSetups; };
  GameSettings::SetTier(ToggleUIMod::ToggleUIType::Quality, 3);
  EventsManager::CastBeginGame();
  const double begin = Time::UnscaledTime();
  std::vector<std::pair<double, int32_t>> steps;
  int32_t last = 3;
  // Three steps take at most 3 x 5.21 = 15.63 s and a fourth check comes by 20.84 s. A fifth
  // cannot come before 25 s, so 23 s ends between the two.
  while (Time::UnscaledTime() - begin < 23) {
    Frame(1.0 / 10);
    // Assigning last inside the call records each change of tier once.
    if (GameSettings::Quality() != last) steps.emplace_back(Time::UnscaledTime() - begin, last = GameSettings::Quality());
  }
  ASSERT_EQ(steps.size(), 3u) << "Ultra to Low takes three checks";
  EXPECT_EQ(steps[2].second, 0);
  // Checks come at the first sample at least 5 s after the last one (samples here are
  // 0.2 s apart).
  double previous = 0;
  for (const auto& [at, tier] : steps) {
    EXPECT_GE(at - previous, 5.0 - 1e-9);
    // The upper bound is the 5 s wait plus one 0.2 s sample interval and a small margin.
    EXPECT_LT(at - previous, 5.21);
    previous = at;
  }
  EXPECT_EQ(cameraSetups, 3);
  // At Low a slow rate changes nothing, but the check still restarts the wait.
  const double checkedAt = manager->_initTimerQuality - begin;
  EXPECT_GE(checkedAt - previous, 5.0 - 1e-9);
  EXPECT_LT(checkedAt - previous, 5.21);
  GameSettings::hooks = {};
}

TEST_F(FPSManagerTest, NoStepWithoutAutomaticQualityOrOutsidePlay) {
  GameSettings::SetTier(ToggleUIMod::ToggleUIType::Quality, 3);
  GameSettings::SetQualityAuto(false);
  EventsManager::CastBeginGame();
  // This is 20 s at 10 fps, a rate that steps the tier down in the test above.
  for (int i = 0; i < 200; ++i) Frame(0.1);
  EXPECT_EQ(GameSettings::Quality(), 3);
  GameSettings::SetQualityAuto(true);
  EventsManager::CastEndGame();
  for (int i = 0; i < 200; ++i) Frame(0.1);
  EXPECT_EQ(GameSettings::Quality(), 3) << "sampling goes on, stepping does not";
  EXPECT_FALSE(averages.empty());
}

TEST_F(FPSManagerTest, AFrameOfNoLengthGivesNoSample) {
  Frame(0.2);
  // A rate is one over the frame length, so a length of zero has none. The 0.2 s frames around it
  // give 1 / 0.2 = 5.
  Frame(0.0);
  Frame(0.2);
  for (int32_t s : manager->fpses) EXPECT_EQ(s, 5);
}

}  // namespace
}  // namespace ht::test
