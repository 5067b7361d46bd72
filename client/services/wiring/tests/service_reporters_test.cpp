/*
 * Checks the service reporters without a file or a key: rounding on its own, then the installed
 * reporters through the MatchAnalytics and ProfileAnalytics interfaces, as the game calls them.
 * The tests that install also uninstall at the end, because hooks and reporters are shared by the
 * whole process.
 */
#include <gtest/gtest.h>

#include "client/online/match_services.h"
#include "client/profile/game_info_manager.h"
#include "client/profile/player_manager.h"
#include "client/profile/profile_screens.h"
#include "client/services/analytics_manager.h"
#include "client/services/wiring/service_reporters.h"
#include "platform/engine/game_object.h"
#include "platform/device/analytics_service.h"
#include "platform/engine/tests/test_engine.h"

namespace ht::test {
namespace {

TEST(ServiceReportersTest, PositionsAreRoundedToTheMapCellTiesToEven) {
  const struct {
    double value;
    int32_t cell;
  } cases[] = {{10.5, 10}, {0.5, 0}, {-2.5, -2}, {1.5, 2}, {-1.5, -2}, {2.49, 2}, {-0.4, 0}, {-0.6, -1}, {7, 7}};
  // Scaling by 65536 gives the 16.16 raw value: 10.5 becomes 688128, and -0.4 becomes -26214 after
  // the cast, which rounds up to 0.
  for (const auto& c : cases)
    EXPECT_EQ(RoundToCell(static_cast<int64_t>(c.value * 65536)), c.cell) << c.value;
}

// A public match won counts in the local profile at once (the results sent right after
// carry it); a loss, or a win in a private match, does not.
class LevelEndTest : public EngineTest {};

TEST_F(LevelEndTest, APublicWinRaisesTheLocalVictoriesAtOnce) {
  std::string error;
  ASSERT_TRUE(GameInfoManager::LoadBuiltIn(error)) << error;
  // Empty settings name no key file and no analytics file, so nothing on disk is needed.
  ASSERT_TRUE(InstallServiceReporters({}, &error)) << error;
  PlayerManager* player = GameObject::Create("App")->AddComponent<PlayerManager>();
  const struct {
    GameExtraData::GameMode mode;
    bool win;
    int32_t victories;
  } cases[] = {{GameExtraData::GameMode::Solo, true, 1},
               {GameExtraData::GameMode::Duos, true, 1},
               {GameExtraData::GameMode::Solo, false, 0},
               {GameExtraData::GameMode::Private, true, 0}};
  for (const auto& c : cases) {
    // The cases share one player, so the count starts again from 0.
    player->data.totalVictories = 0;
    player->gameModeSelected(c.mode);
    MatchAnalytics::Get().LevelEnd(c.win, c.win ? "ISWINNERKID" : "ISKILLERKID", !c.win);
    EXPECT_EQ(player->data.totalVictories, c.victories) << int(c.mode) << " " << c.win;
  }
  UninstallServiceReporters();
}

// The profile's named events reach the analytics; the mission ones carry the mission the
// pool progressed just before (its list, id, difficulty and pass).
class ProfileEventsTest : public EngineTest {};

TEST_F(ProfileEventsTest, TheProfilesNamedEventsReachTheAnalyticsTheMissionOnesWithTheirMission) {
  std::string error;
  ASSERT_TRUE(InstallServiceReporters({}, &error)) << error;
  // Earlier events in the shared service would upset the count of four below.
  AnalyticsService::Shared().Clear();
  ProfileAnalytics::Get().mission = {"SEASON001", 104, "Medium", true};
  const char* names[] = {"mission_started", "mission_completed", "open_soulbox", "open_adsbox"};
  for (const char* name : names) ProfileAnalytics::Get().NamedEvent(name);
  const auto& events = AnalyticsService::Shared().Events();
  // This assertion ends the test on a mismatch, since the loop uses the event index on the four
  // names as well.
  ASSERT_EQ(events.size(), 4u);
  for (size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(events[i].name, names[i]);
    // The first two names are the mission events; the box events are expected to have empty
    // mission fields.
    const bool mission = i < 2;
    EXPECT_EQ(events[i].Text("quest_type"), mission ? "SEASON001" : "");
    EXPECT_EQ(events[i].Text("quest_id"), mission ? "104" : "");
    EXPECT_EQ(events[i].Text("quest_difficulty"), mission ? "Medium" : "");
    EXPECT_EQ(events[i].Text("quest_VIP"), mission ? "true" : "");
  }
  UninstallServiceReporters();
}

}  // namespace
}  // namespace ht::test
