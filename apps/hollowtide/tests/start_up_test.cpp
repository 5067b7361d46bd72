#include <gtest/gtest.h>

#include "apps/hollowtide/tests/client_fixture.h"
#include "client/foundation/tarvosk_utils.h"
#include "client/menus/headless_menus.h"
#include "client/menus/panel_registry.h"
#include "client/online/flow/menu_director.h"
#include "client/online/flow/splash_director.h"
#include "client/online/game_version_manager.h"
#include "client/online/network_director.h"
#include "client/profile/player_manager.h"
#include "platform/device/http_client.h"
#include "platform/engine/clock.h"
#include "platform/engine/event_system.h"
#include "platform/engine/game_object.h"
#include "platform/engine/localisation.h"
#include "platform/engine/preferences.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/scene.h"
#include "platform/engine/ui_controls.h"

namespace ht::test {
namespace {

constexpr const char* kAcceptTerms = "PanelTermsPolicy/Window/ButtonAcceptTerms";
constexpr const char* kMessageOk = "PanelShowMessage/Window/Buttons/ButtonOk";

void Tap(const char* path) {
  Button* button = PanelRegistry::Get().FindButton(path);
  ASSERT_NE(button, nullptr) << path;
  const Rect r = button->gameObject()->GetComponent<RectTransform>()->ScreenRect();
  EventSystem::Current().Tap({r.x + r.width / 2, r.y + r.height / 2});
}

const std::vector<std::string> kStartUpMarks = {"InitialLoad",     "EndTweeners",        "EndTerms",
                                                "EndLoadVersion",  "EndLoadGameInfo",    "EndCloudConnection",
                                                "EndLoadPlayer",   "EndLoadAssetBundles", "EndLoadScene",
                                                "EndLoading"};

TEST_F(ClientTest, AFirstRunGoesThroughEveryStepToTheTutorialAndALaterRunToTheMenu) {
  StartBackend();
  Launch();
  ASSERT_TRUE(RunUntilScreen("terms"));
  EXPECT_EQ(GameManager::instance->gameState, GameManager::GameState::Splash);
  Tap(kAcceptTerms);

  // The tutorial, not the menu: the profile has never confirmed a nickname.
  ASSERT_TRUE(RunUntil([] { return GameManager::instance->gameState == GameManager::GameState::Tutorial; }));
  ASSERT_TRUE(RunUntil([] { return NetworkDirector::instance->LastStartDescription().playerCount == 1 &&
                                   NetworkDirector::gameExtraData.gameMode == GameExtraData::GameMode::Tutorial; },
                       50));
  EXPECT_EQ(Events("loading_mark", "load_mark"), kStartUpMarks) << "every step, once, in order";
  std::vector<std::string> steps = Events("ftue_landmark", "step_number");
  EXPECT_EQ(steps, (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
  EXPECT_EQ(AnalyticsService::Shared().Count("player_loaded"), 1);
  EXPECT_EQ(AnalyticsService::Shared().Count("first_open"), 1);
  EXPECT_EQ(PlayerPrefs::GetInt("FTUE_STEP", 0), 10);
  const std::string firstOpen = PlayerPrefs::GetString("FIRST_OPEN_DATE", "");
  EXPECT_EQ(firstOpen.size(), 19u) << "the server's date and time";
  EXPECT_EQ(Events("loading_mark", "days_since_install").back(), "0");
  EXPECT_TRUE(SplashDirector::instance->SplashShown()) << "the splash stays until the tutorial's intro";
  EXPECT_TRUE(PlayerPrefs::GetFloat("PRIVACY_POLICY", 0) == 1.0f);
  EXPECT_EQ(AdNetwork::Shared().startCount, 1);
  // The four fixed reminders, and the season's end while it is ahead of the server's time.
  const GameInfoData::Season* season = PlayerManager::instance->data.seasonManager.CurrentSeasonData();
  ASSERT_NE(season, nullptr);
  TarvoskUtils::DateTime seasonEnd;
  ASSERT_TRUE(TarvoskUtils::TryParseDateString(season->finishDate, seasonEnd)) << season->finishDate;
  const bool seasonAhead = seasonEnd > GameVersionManager::instance->currentTime;
  EXPECT_EQ(LocalNotificationCenter::Shared().Pending().size(), seasonAhead ? 5u : 4u);

  // The tutorial ends with the first nickname: the next run goes to the menu.
  bool confirmed = false;
  PlayerManager::instance->UpdateNickName("Pip", [&] { confirmed = true; });
  ASSERT_TRUE(RunUntil([&] { return confirmed; }));
  EXPECT_TRUE(PlayerManager::instance->data.tutorialGame);

  AnalyticsService::Shared().Clear();
  Launch();
  ASSERT_TRUE(RunUntilScreen("menu"));
  EXPECT_EQ(GameManager::instance->gameState, GameManager::GameState::Menu);
  EXPECT_TRUE(PanelRegistry::Get().Shown("PanelMain"));
  EXPECT_EQ(PlayerManager::instance->data.nickName, "Pip") << "kept by the backend";
  EXPECT_EQ(PlayerPrefs::GetString("FIRST_OPEN_DATE", ""), firstOpen) << "written once";
  EXPECT_EQ(AnalyticsService::Shared().Count("first_open"), 0);
  // Steps are reported once per device: the steps 1 to 10 are not sent again; going on
  // to GoPortal catches up the tutorial's phases this run skipped.
  const std::vector<std::string> steps2 = Events("ftue_landmark", "step_number");
  ASSERT_EQ(steps2.size(), 20u);
  EXPECT_EQ(steps2.front(), "11");
  EXPECT_EQ(steps2.back(), "30");
  EXPECT_EQ(PlayerPrefs::GetInt("FTUE_STEP", 0), 30);
  EXPECT_EQ(Events("loading_mark", "load_mark"), kStartUpMarks) << "marks are sent on every run";
  EXPECT_FALSE(PanelRegistry::Get().Shown("PanelTermsPolicy")) << "terms accepted before: no screen";
  // The start-up scene is gone once the menu is on screen.
  ASSERT_TRUE(RunUntil([] { return SceneManager::GetSceneByName("0-SplashScreen") == nullptr; }, 300));
  EXPECT_NE(MenuDirector::instance, nullptr);
  EXPECT_NE(GameManager::instance, nullptr) << "the app object outlives the start-up scene";
}

TEST_F(ClientTest, BackendDownAtStartUpShowsTheConnectionBoxWhoseRestartReachesTheMenuOnceItIsBack) {
  // A port nobody listens on yet.
  int port = 0;
  {
    BackendServer& probe = StartBackend();
    port = probe.port();
    versionUrl = probe.VersionUrl();
    backend.reset();
  }
  ClientOptions o;
  o.autoplay = false;
  Launch(o);
  ASSERT_TRUE(RunUntilScreen("terms"));
  Tap(kAcceptTerms);
  ASSERT_TRUE(RunUntilScreen("message"));
  EXPECT_EQ(app->Menus().MessageTitle(), Localisation::Current().GetTerm("NoInternetConnectionTitle"));
  EXPECT_EQ(SplashDirector::instance->stepReached(), 3) << "waiting on the version feed";
  // Nothing moves while the box is up and the backend is away.
  for (int i = 0; i < 600; ++i) app->Frame();
  EXPECT_EQ(SplashDirector::instance->stepReached(), 3);

  StartBackend(port);
  ASSERT_NE(PanelRegistry::Get().FindButton("PanelShowMessage/Window/Buttons/ButtonCancel"), nullptr) << "two buttons";
  Tap(kMessageOk);  // restart
  ASSERT_TRUE(RunUntil([] { return GameManager::instance->gameState == GameManager::GameState::Tutorial; }));
  EXPECT_FALSE(PanelRegistry::Get().Shown("PanelShowMessage")) << "the box went with the start-up scene";
}

TEST_F(ClientTest, AProfileLoadGivenUpWithoutABoxGetsTheBoxFromStartUp) {
  StartBackend();
  // The version feed and the catalogue answer, each held back a moment; while the
  // catalogue's reply is held, the backend starts dropping every request, so the
  // profile's are the first it drops (a request sent and answered within one frame
  // leaves no frame between them to take the backend away in).
  backend->InjectFault(BackendFault::Delay, 2, 300);
  ClientOptions o;
  o.autoplay = true;  // takes the terms and, after a moment, the box's restart
  Launch(o);
  ASSERT_TRUE(RunUntil([&] { return backend->requestCount() == 2 && backend->faultsLeft() == 0; }));
  backend->InjectFault(BackendFault::Drop, 1000);
  ASSERT_TRUE(RunUntilScreen("message"));
  EXPECT_EQ(SplashDirector::instance->stepReached(), 6) << "the catalogue loaded, the profile never did";
  backend->InjectFault(BackendFault::None, 0);
  ASSERT_TRUE(RunUntil([] { return GameManager::instance->gameState == GameManager::GameState::Tutorial; }));
}

// A backend that answers late (a loaded machine's) still answers in time: the requests'
// limits are counted in game time, and while a reply is awaited the headless client's
// frames last up to their step of real time, so its game clock does not run ahead of the
// wall (with a short sleep alone, 30 s of game time passed in a few seconds of the wall's).
TEST_F(ClientTest, WhileAReplyIsAwaitedTheGameClockRunsNoFasterThanTheWall) {
  StartBackend();
  backend->InjectFault(BackendFault::Delay, 1, 1000);  // the version feed, the first request
  ClientOptions o;
  o.autoplay = true;  // takes the terms
  Launch(o);
  ASSERT_TRUE(RunUntil([] { return HttpClient::Shared().activeCount() > 0; }));
  const auto wallStart = std::chrono::steady_clock::now();
  const double gameStart = Time::UnscaledTime();
  ASSERT_TRUE(RunUntil([] { return GameVersionManager::instance->IsVersionLoaded; }));
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  const double game = Time::UnscaledTime() - gameStart;
  EXPECT_GE(wall, 0.9) << "the reply was held back";
  // The frame that sent the request and the one that read the reply run at their own pace.
  EXPECT_LE(game, wall + 2.0 / 60.0);
  EXPECT_EQ(backend->requestCount(), 1) << "neither timed out nor sent again";
}

// The fixture's backend starts from any working directory (a debugger's or profiler's run
// from build/ has no data/ there), and a client is never launched on one that did not
// start: it would ask port 0 for the version feed until the test's frames ran out.
TEST_F(ClientTest, TheBackendStartsFromAnyFolderAndNoClientIsLaunchedOnOneThatDidNot) {
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  const bool started = StartBackend().port() > 0;
  std::filesystem::current_path(before);
  EXPECT_TRUE(started);

  BackendSettings s;
  s.database = dir / "other.db";
  s.dataRoot = dir / "no-content";
  backend = std::make_unique<BackendServer>(s);
  ASSERT_FALSE(backend->Start());
  EXPECT_THROW(Launch(), std::runtime_error);
  EXPECT_EQ(app, nullptr);
}

TEST_F(ClientTest, TheLoadingBarNeverRunsAheadOfTheMenuLoad) {
  StartBackend();
  ClientOptions o;
  o.autoplay = true;
  Launch(o);
  const std::string caption = Localisation::Current().GetTerm("LoadingMenu");
  float most = 0;
  bool sawMenuLoad = false;
  ASSERT_TRUE(RunUntil([&] {
    SplashDirector* s = SplashDirector::instance;
    if (s != nullptr && s->currentInfo == caption && MenuDirector::instance == nullptr) {
      sawMenuLoad = true;
      most = std::max(most, s->currentPercent);
    }
    return GameManager::instance != nullptr && GameManager::instance->gameState != GameManager::GameState::Splash;
  }));
  EXPECT_TRUE(sawMenuLoad);
  EXPECT_LE(most, 100.0f);
  EXPECT_GT(most, 0.0f);
}

}  // namespace
}  // namespace ht::test
