/*
 * Checks three things against a simulated engine: the local notifications that start-up schedules,
 * the menu director's screen blocking and return to the menu, and its timed shader and panel
 * effects. FlowTest builds the app object with the managers the directors look up, and
 * MenuDirectorTest adds a menu director on top. Time moves in two ways here: setting the clock
 * shifts the moment notifications are measured against, while running engine frames advances
 * blocks, dissolves and delayed clears. The notification centre is shared by the whole process, so
 * the fixture empties it before each test.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "client/foundation/tarvosk_utils.h"
#include "client/foundation/update_manager.h"
#include "client/online/flow/menu_director.h"
#include "client/online/flow/splash_director.h"
#include "client/online/game_manager.h"
#include "client/online/game_version_manager.h"
#include "client/profile/game_info_manager.h"
#include "client/profile/player_manager.h"
#include "client/services/mobile_notifications_manager.h"
#include "client/services/notifications.h"
#include "platform/device/local_notifications.h"
#include "platform/engine/clock.h"
#include "platform/engine/localisation.h"
#include "platform/engine/log.h"
#include "platform/engine/shader.h"
#include "platform/engine/tests/test_engine.h"

namespace ht::test {
namespace {

using namespace std::chrono;
using DateTime = TarvoskUtils::DateTime;

class FlowTest : public EngineTest {
 protected:
  // The built-in catalogue is loaded before any manager is added, and a failed load shows its
  // error text in the test output. The app object is kept across scene loads, like the running
  // client's.
  FlowTest() {
    std::string error;
    EXPECT_TRUE(GameInfoManager::LoadBuiltIn(error)) << error;
    root = GameObject::Create("App");
    GameObject::DontDestroyOnLoad(root);
    root->AddComponent<UpdateManager>();
    game = root->AddComponent<GameManager>();
    feed = root->AddComponent<GameVersionManager>();
    player = root->AddComponent<PlayerManager>();
    root->AddComponent<MobileNotificationsManager>();
    notifications = root->AddComponent<Notifications>();
    LocalNotificationCenter::Shared().Clear();
  }
  GameObject* root;
  GameManager* game;
  GameVersionManager* feed;
  PlayerManager* player;
  Notifications* notifications;
};

// Covers a date ahead, a date passed, a text that is no date and a season that is not set, all in
// one profile. Slots 0 to 3 depend on none of these dates and so have fixed distances of 1, 2, 14
// and 30 days.
TEST_F(FlowTest, NotificationsFollowTheProfileDatesAndSkipThoseThatHavePassedOrDoNotRead) {
  DateTime now{};
  ASSERT_TRUE(TarvoskUtils::TryParseDateString("2026-03-10 12:00:00", now));
  feed->currentTime = now;
  // The server time is a fixed day in March 2026 while the device clock shows the real present.
  // The expected hours hold only if a date is turned into a distance from the server time and that
  // distance is then added to the device clock.
  clock->Set(system_clock::now());
  PlayerDataBase& d = player->data;
  d.offersManager.exclusiveOffers.dateFinish = "2026-03-12 12:00:00";  // in 48 hours
  d.seasonManager.currentSeason.nextSectionDate = "2026-03-09 12:00:00";  // passed
  d.barAdsRewards.dateBarAds = "tomorrow at noon";                       // does not read
  d.seasonManager.currentSeason.idSeasons = -1;                          // no season: no date

  // The director's notification code is called directly, so none of the start-up steps has to run
  // first.
  auto* splash = GameObject::Create("Splash")->AddComponent<SplashDirector>();
  splash->CreateNotifications();

  auto inHours = [&](int id) -> double {
    const auto* n = notifications->SlotNotification(id);
    if (n == nullptr) return -1;
    return duration<double>(n->fireAt - Time::UtcNow()).count() / 3600.0;
  };
  // Slot 4 is the offer: 12 March 12:00 less 10 March 12:00 gives 48 hours. Slot 5 has a passed
  // date, slot 6 an unreadable one and slot 7 no season, so all three stay empty.
  const struct {
    int id;
    double hours;  // -1: not scheduled
  } expected[] = {{0, 24}, {1, 48}, {2, 336}, {3, 720}, {4, 48}, {5, -1}, {6, -1}, {7, -1}};
  for (const auto& e : expected) EXPECT_NEAR(inHours(e.id), e.hours, 1e-6) << "notification " << e.id;
  int lines = 0;
  for (const auto& line : EngineLog::recent())
    if (line.find("notification 6 not scheduled") != std::string::npos) ++lines;
  EXPECT_EQ(lines, 1) << "the unreadable date is logged once";
  EXPECT_EQ(notifications->SlotNotification(0)->text, Localisation::Current().GetTerm("PushNotification_000"));

  // The ad bar's date gets 12 hours on top.
  d.barAdsRewards.dateBarAds = "2026-03-11 12:00:00";
  splash->CreateNotifications();
  // 11 March 12:00 is 24 hours after the server time, and the added 12 make 36. Slot 6 now joins
  // slots 0 to 4, which gives the six pending entries checked next.
  EXPECT_NEAR(inHours(6), 36, 1e-6);
  EXPECT_EQ(LocalNotificationCenter::Shared().Pending().size(), 6u) << "a pending id is replaced, not doubled";
}

// Runs the scheduling twice over one state file, with two days between the runs, to show that the
// second launch replaces what the first one left behind.
TEST_F(FlowTest, TwoLaunchesLeaveOneNotificationPerSlotAndTakeBackThoseWhoseDatesPassed) {
  const auto stateFile = dataDir / "notifications.json";
  ASSERT_TRUE(LocalNotificationCenter::Shared().Open(stateFile, [] { return Time::UtcNow(); }));
  clock->Set(system_clock::now());
  DateTime now{};
  ASSERT_TRUE(TarvoskUtils::TryParseDateString("2026-03-10 12:00:00", now));
  feed->currentTime = now;
  PlayerDataBase& d = player->data;
  d.offersManager.exclusiveOffers.dateFinish = "2026-03-11 12:00:00";         // in 24 hours
  d.seasonManager.currentSeason.nextSectionDate = "2026-03-20 12:00:00";      // in 10 days
  d.barAdsRewards.dateBarAds = "2026-03-10 13:00:00";                         // 13 hours with its 12
  auto* splash = GameObject::Create("Splash")->AddComponent<SplashDirector>();
  splash->CreateNotifications();
  std::vector<int32_t> firstIds;
  // Every slot, the season's end (the catalogue's season finishes at the end of 2026) too.
  for (int32_t slot = 0; slot < 8; ++slot) {
    // An assertion that stops the test is needed here, because the following line reads the id
    // through the pointer.
    ASSERT_NE(notifications->SlotNotification(slot), nullptr) << "slot " << slot;
    firstIds.push_back(notifications->SlotNotification(slot)->id);
  }
  ASSERT_EQ(LocalNotificationCenter::Shared().Pending().size(), 8u);

  // The next launch, two days later: the phone kept what was scheduled (and delivered
  // slot 0's and the offer's while the app was closed); the app reads it back.
  clock->Set(clock->UtcNow() + std::chrono::hours(48));
  // Server time and device clock move by the same 48 hours. Shifting just one would make the
  // distances disagree with the moments at which the kept notifications fall due.
  feed->currentTime = now + std::chrono::hours(48);
  // Opening the same file again stands for the app's restart: the centre takes its state from what
  // the first run stored.
  ASSERT_TRUE(LocalNotificationCenter::Shared().Open(stateFile, [] { return Time::UtcNow(); }));
  splash->CreateNotifications();

  const auto& pending = LocalNotificationCenter::Shared().Pending();
  EXPECT_EQ(pending.size(), 6u)
      << "slots 0 to 3, the season's section and its end; the offer and the ad bar are over";
  for (int32_t slot : {0, 1, 2, 3, 5, 7}) {
    const auto* n = notifications->SlotNotification(slot);
    ASSERT_NE(n, nullptr) << "slot " << slot;
    // A new id shows that the slot was scheduled again, and did not merely keep the entry from the
    // first launch.
    EXPECT_NE(n->id, firstIds[size_t(slot)]) << "the later one, in place of the first";
  }
  EXPECT_EQ(notifications->SlotNotification(4), nullptr);
  EXPECT_EQ(notifications->SlotNotification(6), nullptr);
  for (int32_t id : firstIds)
    for (const auto& n : pending) EXPECT_NE(n.id, id) << "no first-launch notification is left pending";
  EXPECT_TRUE(LocalNotificationCenter::Shared().Delivered().empty())
      << "what arrived while the app runs is taken off the tray";
  // The centre outlives the fixture, so its entries are dropped here and do not reach tests that
  // never run this fixture's constructor.
  LocalNotificationCenter::Shared().Clear();
}

class MenuDirectorTest : public FlowTest {
 protected:
  MenuDirectorTest() { director = GameObject::Create("Menu")->AddComponent<MenuDirector>(); }
  MenuDirector* director;
};

// The block is measured in engine time: 5 frames of 0.1 s reach 0.5 s and the screen stays shut, 8
// more reach 1.3 s and it opens.
TEST_F(MenuDirectorTest, AGuardedScreenBlocksOthersForOneSecond) {
  int opened = 0;
  director->ShowPanel([&] { ++opened; });
  director->BlockPanels();  // the first screen was created
  director->ShowPanel([&] { ++opened; });
  EXPECT_EQ(opened, 1) << "a second tap within the second opens nothing";
  engine->RunFrames(5, 0.1);
  director->ShowPanel([&] { ++opened; });
  EXPECT_EQ(opened, 1);
  engine->RunFrames(8, 0.1);
  director->ShowPanel([&] { ++opened; });
  EXPECT_EQ(opened, 2) << "after the second the screens open again";
  // Blocks again without letting time pass, so that a cleared flag after Setup can come from Setup
  // alone.
  director->BlockPanels();
  director->Setup();
  EXPECT_FALSE(director->blockPanels) << "menu set-up clears the block";
  EXPECT_EQ(game->gameState, GameManager::GameState::Menu);
}

// Duos survives the return because it is a mode the menu keeps selected; a private match and the
// tutorial both fall back to Solo.
TEST_F(MenuDirectorTest, ReturningToTheMenuKeepsDuosAndMakesAnyOtherModeSolo) {
  using M = GameExtraData::GameMode;
  const struct {
    M before, after;
  } cases[] = {{M::Duos, M::Duos}, {M::Private, M::Solo}, {M::Solo, M::Solo}, {M::Tutorial, M::Solo}};
  for (const auto& c : cases) {
    player->gameModeSelected(c.before);
    game->gameState = GameManager::GameState::GameOver;
    // The canvases are switched off and the phase set to GameOver first, so the checks below prove
    // that ReturnMenu changed them.
    director->ActiveCanvases(false);
    director->ReturnMenu();
    EXPECT_EQ(player->gameModeSelected(), c.after) << int(c.before);
    EXPECT_EQ(game->gameState, GameManager::GameState::Menu);
    EXPECT_TRUE(director->canvasScalerMenu->activeSelf());
    EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_BlackInput"), 0.05f);
    EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_Saturation"), 0.6f);
  }
  director->StartManualScene(GameManager::GameState::Tutorial, "Tutorial");
  EXPECT_EQ(game->gameState, GameManager::GameState::Tutorial);
  director->StartGame();
  EXPECT_EQ(game->gameState, GameManager::GameState::Game);
}

// Runs both dissolves frame by frame. The keyword has to be off at the end as well as the value at
// 0, since the two are separate global shader states.
TEST_F(MenuDirectorTest, ModelDissolvesRunToTheirEndAndClearTheKeyword) {
  director->FadeModels(0);
  EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_CharDissolve"), 2) << "a fade of 0 jumps to 2 in the frame it starts";
  EXPECT_TRUE(Shader::IsKeywordEnabled("_MENUDISSOLVE"));
  engine->RunFrame(0.016);
  EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_CharDissolve"), 0) << "and clears the dissolve in the next";
  EXPECT_FALSE(Shader::IsKeywordEnabled("_MENUDISSOLVE"));

  // Null is accepted as the new model and still runs the dissolve: 1 at the start, between 0 and 1
  // after 0.1 s, and 0 by 0.6 s.
  director->ChangeModel(nullptr);
  EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_CharDissolve"), 1);
  engine->RunFrame(0.1);
  const float mid = Shader::GetGlobalFloat("_CharDissolve");
  EXPECT_GT(mid, 0);
  EXPECT_LT(mid, 1);
  engine->RunFrames(5, 0.1);
  EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_CharDissolve"), 0);
  EXPECT_FALSE(Shader::IsKeywordEnabled("_MENUDISSOLVE"));
}

// The delayed clear must compare the mark with the panel it was started for. At 0.3 s the mark
// still stands, at 0.6 s it is gone.
TEST_F(MenuDirectorTest, TheLastPanelMarkClearsHalfASecondAfterItsPanelHidesUnlessAnotherShowed) {
  // Two managers serve as panels, since the mark just needs two distinct component addresses.
  const Component* a = feed;
  const Component* b = player;
  director->lastPanelShow = a;
  director->DisableLastPanel(a);
  engine->RunFrames(3, 0.1);
  EXPECT_EQ(director->lastPanelShow, a);
  engine->RunFrames(3, 0.1);
  EXPECT_EQ(director->lastPanelShow, nullptr);
  director->lastPanelShow = a;
  director->DisableLastPanel(a);
  director->lastPanelShow = b;  // another panel showed meanwhile
  engine->RunFrames(8, 0.1);
  EXPECT_EQ(director->lastPanelShow, b);
}

}  // namespace
}  // namespace ht::test
