/*
 * Runs the version manager against a local test backend and checks what one feed load leads to:
 * either the version counts as loaded, or an alert is shown and start-up waits. Each feed test
 * fills in the backend settings, calls the fixture's loader and then reads the manager's fields or
 * the shared alert list. Later frames drive the server clock, so its tests step the engine by
 * hand. The last test needs no backend and works on news items and stored preferences alone.
 */
#include "client/online/game_version_manager.h"

#include <gtest/gtest.h>

#include "client/online/game_manager.h"
#include "client/online/tests/online_fixture.h"
#include "platform/engine/preferences.h"

namespace ht {
namespace {

class VersionFeedTest : public test::OnlineTest {
 protected:
  VersionFeedTest() {
    feed = root->AddComponent<GameVersionManager>();
  }
  // Returns once the version is loaded or an alert appears, so blocked start-ups end the wait too.
  // A failed assertion here leaves only this helper, which is why callers assert the outcome
  // again. An empty time becomes two seconds before midnight, letting a short run cross into the
  // next day.
  void Load(BackendSettings settings) {
    settings.currentTime = settings.currentTime.empty() ? "2025-06-30 23:59:58" : settings.currentTime;
    auto& backend = StartBackend(settings);
    GameVersionManager::versionServiceUrl = backend.VersionUrl();
    feed->LoadGameVersion();
    ASSERT_TRUE(RunUntil([&] { return feed->IsVersionLoaded || !OnlineAlerts::shown.empty(); }));
    backendUrl = backend.BackendUrl();
  }
  GameVersionManager* feed = nullptr;
  std::string backendUrl;
};

TEST_F(VersionFeedTest, FeedIsReadAndTheServerClockRunsWithFrameTime) {
  BackendSettings settings;
  // Disallowed play is only reported: the version still loads and no alert is raised.
  settings.netState = false;
  settings.netMessage = "Online play is paused";
  Load(settings);
  ASSERT_TRUE(feed->IsVersionLoaded);
  EXPECT_TRUE(OnlineAlerts::shown.empty());
  EXPECT_EQ(feed->urlWS, backendUrl);
  EXPECT_FALSE(feed->netState);  // play not allowed, with the server's message
  EXPECT_EQ(feed->netMessage, "Online play is paused");
  EXPECT_EQ(feed->netZone, "eu");
  const auto start = feed->currentTime;
  for (int i = 0; i < 25; ++i) engine->RunFrame(0.1);  // 2.5 s of frame time
  // The tolerance is just over one 0.1 s frame, so being one step out still passes.
  EXPECT_NEAR(std::chrono::duration<double>(feed->currentTime - start).count(), 2.5, 0.11);
  // 23:59:58 plus about 2.5 s is past midnight, so the date must roll over.
  EXPECT_EQ(feed->currentTimeString.substr(0, 10), "2025-07-01");
  EXPECT_EQ(feed->currentTimeString, TarvoskUtils::ToDateString(feed->currentTime));
  EXPECT_EQ(feed->GetCurrentDate(), "2025-07-01");
  EXPECT_EQ(feed->GetRestTimeTo(feed->currentTime), "0s");
  EXPECT_EQ(feed->GetRestTimeTo(feed->currentTime + std::chrono::minutes(2)), "2m 0s");
}

// The clock's string is the clock's second: kept through the frames of one second,
// written again once the second changes, and put back after something else wrote it.
TEST_F(VersionFeedTest, TheClockStringFollowsTheSecondAndIsPutBackAfterAnotherWrite) {
  Load(BackendSettings{});  // the clock at 2025-06-30 23:59:58
  ASSERT_TRUE(feed->IsVersionLoaded);
  engine->RunFrame(0.01);
  EXPECT_EQ(feed->currentTimeString, "2025-06-30 23:59:58");
  feed->currentTimeString = "elsewhere";
  engine->RunFrame(0.01);
  // Guards the next check: had the second changed, an ordinary rewrite would also have replaced
  // the foreign text.
  ASSERT_EQ(TarvoskUtils::ToDateString(feed->currentTime), "2025-06-30 23:59:58");  // still that second
  EXPECT_EQ(feed->currentTimeString, "2025-06-30 23:59:58");
  // Through the next two seconds (and into the next day), at every frame.
  for (int i = 0; i < 20; ++i) {
    // Twenty steps of 0.1 s carry the clock from about 23:59:58.02 to just past midnight.
    engine->RunFrame(0.1);
    ASSERT_EQ(feed->currentTimeString, TarvoskUtils::ToDateString(feed->currentTime)) << "frame " << i;
  }
  EXPECT_EQ(feed->currentTimeString.substr(0, 10), "2025-07-01");
}

TEST_F(VersionFeedTest, PlayAllowedWithoutMessages) {
  Load({});
  ASSERT_TRUE(feed->IsVersionLoaded);
  EXPECT_TRUE(feed->netState);
}

TEST_F(VersionFeedTest, UpdateDialogComesBeforeMaintenance) {
  BackendSettings settings;
  settings.idVersion = 0;
  settings.inMaintenance = true;
  settings.maintenanceMessage = "Back soon";
  Load(settings);
  // Extra frames give a second dialog the chance to appear before the count is checked.
  RunFrames(5);
  EXPECT_FALSE(feed->IsVersionLoaded);
  ASSERT_EQ(OnlineAlerts::shown.size(), 1u);
  EXPECT_EQ(OnlineAlerts::shown[0].title, "UpdateAvailableTitle");
  EXPECT_EQ(OnlineAlerts::shown[0].text, "UpdateAvailable");
  // The server clock does not run while start-up is blocked.
  const auto before = feed->currentTime;
  RunFrames(10);
  EXPECT_EQ(feed->currentTime, before);
}

TEST_F(VersionFeedTest, MaintenanceHidesTheSystemMessage) {
  BackendSettings settings;
  settings.inMaintenance = true;
  settings.maintenanceMessage = "Back soon";
  settings.systemMsg = true;
  settings.systemMessage = "Hello";
  Load(settings);
  ASSERT_EQ(OnlineAlerts::shown.size(), 1u);
  EXPECT_EQ(OnlineAlerts::shown[0].title, "MaintenanceTitle");
  EXPECT_EQ(OnlineAlerts::shown[0].text, "Back soon");
  EXPECT_FALSE(OnlineAlerts::shown[0].textIsKey);
  EXPECT_FALSE(feed->IsVersionLoaded);
}

TEST_F(VersionFeedTest, SystemMessageButtonFinishesTheVersionStep) {
  BackendSettings settings;
  settings.systemMsg = true;
  settings.systemMessage = "Event weekend";
  Load(settings);
  ASSERT_EQ(OnlineAlerts::shown.size(), 1u);
  EXPECT_FALSE(feed->IsVersionLoaded);
  // Runs the button's action directly; the flag must be set by that call, as no frame follows.
  OnlineAlerts::shown[0].buttons.at(0).action();
  EXPECT_TRUE(feed->IsVersionLoaded);
}

TEST_F(VersionFeedTest, ABadServerTimeOffersTheRestartInsteadOfRunningAWrongClock) {
  BackendSettings settings;
  // Day-first with slashes, unlike the year-first form the other tests send.
  settings.currentTime = "30/06/2025 10:00";
  Load(settings);
  EXPECT_FALSE(feed->IsVersionLoaded);
  ASSERT_EQ(OnlineAlerts::shown.size(), 1u);
  EXPECT_EQ(OnlineAlerts::shown[0].title, "NoInternetConnectionTitle");
}

TEST_F(VersionFeedTest, NewsViewedMarksAreKeptPerId) {
  GameVersionManager::News a{7, "t", "s", "f", "", GameVersionManager::NewsLinkType::Internal,
                             GameVersionManager::NewsInfoType::Event};
  // Copied before the mark is set, so it can only read as viewed through the state stored under id
  // 7. The copy in the list relies on the same lookup.
  GameVersionManager::News sameId = a;
  feed->listNews = {a};
  EXPECT_TRUE(feed->HasNewsNotViewed());
  a.SetViewed(true);
  EXPECT_TRUE(sameId.viewed());
  EXPECT_FALSE(feed->HasNewsNotViewed());
  EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("NEWSVIEWED_7"), 1.0f);
}

}  // namespace
}  // namespace ht
