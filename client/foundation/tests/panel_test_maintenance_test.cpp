/*
 * Drives the maintenance panel with a fake chat that records messages along with the game time at
 * which they were sent. The fixture installs the fake, creates the panel and runs one frame; a
 * test then announces the chat connection and presses the button. Long waits pass quickly because
 * the engine is stepped by hand.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "client/foundation/events_manager.h"
#include "client/foundation/panel_test_maintenance.h"
#include "client/foundation/update_manager.h"
#include "platform/engine/clock.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"

namespace ht {
namespace {

// Stands in for the chat connection. Messages are stored as text, "12 " plus the minutes for a
// notice and "13" for the end, so one list shows both kinds in order.
struct RecordingChat final : MaintenanceChat {
  bool operatorUser = true;
  int connects = 0;
  std::vector<std::pair<double, std::string>> sent;  // game time, message
  void Connect() override { ++connects; }
  bool IsOperator() const override { return operatorUser; }
  void SendMaintenance(const std::string& minutes) override { sent.emplace_back(Time::GameTime(), "12 " + minutes); }
  void SendMaintenanceExit() override { sent.emplace_back(Time::GameTime(), "13"); }
};

class MaintenanceBroadcasterTest : public ::testing::Test {
 protected:
  MaintenanceBroadcasterTest() {
    EngineLog::SetEcho(false);
    EngineSettings settings;
    settings.userDataDir = std::filesystem::temp_directory_path() / ("ht-maintenance-panel-" + std::to_string(::getpid()));
    engine = std::make_unique<Engine>(std::move(settings));
    // The fake must be in place before the panel exists, since the panel connects through it by
    // the end of the first frame.
    MaintenanceChat::instance = &chat;
    GameObject* screen = GameObject::Create("PanelTestMaintenance");
    button = GameObject::Create("ButtonStart");
    panel = screen->AddComponent<PanelTestMaintenance>();
    panel->buttonStart = button;
    engine->RunFrame(0.02);
  }
  ~MaintenanceBroadcasterTest() override {
    // The engine goes first, so panel teardown can still reach the chat through the static
    // pointer.
    engine.reset();
    MaintenanceChat::instance = nullptr;
  }
  RecordingChat chat;
  std::unique_ptr<Engine> engine;
  GameObject* button = nullptr;
  PanelTestMaintenance* panel = nullptr;
};

TEST_F(MaintenanceBroadcasterTest, OnePressSendsThreeNoticesOverThreeMinutes) {
  EXPECT_EQ(chat.connects, 1);
  EXPECT_FALSE(button->activeSelf()) << "hidden until the chat connection is up";
  EventsManager::CastChatConnect();
  EXPECT_TRUE(button->activeSelf());

  // The fixture has already advanced the clock by a frame, so send times are measured from the
  // press.
  const double pressed = Time::GameTime();
  panel->OnStartMaintenance();
  for (int i = 0; i < 200 * 10; ++i) engine->RunFrame(0.1);  // 200 s of game time
  ASSERT_EQ(chat.sent.size(), 3u);
  // The minutes count down to the end at 180 s: 3 are left at 0 s and 1 is left at 120 s. The 200
  // s simulated above leave room for a stray fourth message to show up.
  const std::pair<double, std::string> expected[] = {{0, "12 3"}, {120, "12 1"}, {180, "13"}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(chat.sent[i].second, expected[i].second);
    // A frame or so per wait.
    EXPECT_NEAR(chat.sent[i].first - pressed, expected[i].first, 0.5) << chat.sent[i].second;
  }
}

TEST_F(MaintenanceBroadcasterTest, TheButtonIsForOperatorsOnly) {
  // The panel was created while the user still counted as an operator, so this passes only if the
  // role is checked when the connection arrives.
  chat.operatorUser = false;
  EventsManager::CastChatConnect();
  EXPECT_FALSE(button->activeSelf());
}

}  // namespace
}  // namespace ht
