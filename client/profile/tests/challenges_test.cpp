// Mission progress: the matching of reports to missions (kinds, parameters, the at-least
// rule), where it counts (menu, public matches) and where not (private rooms, the
// tutorial), the analytics of started and completed missions, the pool's single upload
// 2 seconds after the last change in first-change order, and the match-time minutes.
#include <gtest/gtest.h>

#include "client/foundation/events_manager.h"
#include "client/profile/challenges_manager.h"
#include "client/profile/tests/profile_fixture.h"

namespace ht {
namespace {

using C = EnumsID::Challenges;
using Type = PlayerDataBase::ChallengeType;
using Mission = PlayerDataBase::Challenge;

// Builds a mission with the fields that matching reads and leaves the rest, progress included, at
// the defaults of Mission. `variable` is the target that progress runs towards, and param1 narrows
// which reports match, as with rank 3 for a top-3 mission.
Mission MakeMission(int32_t id, C kind, int32_t variable, int32_t param1 = 0,
                    Mission::ParamType param1Type = Mission::ParamType::None) {
  Mission m;
  m.id = id;
  m.idChallenges = static_cast<int32_t>(kind);
  m.variable = variable;
  m.param1 = param1;
  m.param1Type = param1Type;
  return m;
}

// Records in `announced` the id of each mission passed to OnUpdateChallenge, so a test can check
// both how often and for which mission the event fired. Tests start in the menu, where the
// selected game mode does not stop a report from counting.
class ChallengesTest : public test::ProfileTest {
 protected:
  ChallengesTest() {
    EventsManager::OnUpdateChallenge.Subscribe({this, 1, [this](const Mission& m) { announced.push_back(m.id); }});
    game->gameState = GameManager::GameState::Menu;
  }
  // Uses the same owner and number as the subscription. The handler captures `this`, so it must
  // not outlive the fixture.
  ~ChallengesTest() override { EventsManager::OnUpdateChallenge.Unsubscribe({this, 1, nullptr}); }
  // Each comparison adds 0 or 1, so the result is how many recorded events carry exactly this
  // name.
  int32_t Named(const std::string& name) const {
    int32_t n = 0;
    for (const auto& e : HeadlessProfileAnalytics::Instance().events) n += e.name == name;
    return n;
  }
  std::vector<int32_t> announced;
};

// The cases run in order against the same three missions, so each builds on the progress left by
// the one before. The targets are high enough that none finishes, since a finished mission would
// stop matching.
TEST_F(ChallengesTest, ReportsMatchByKindParametersAndTheAtLeastRule) {
  auto& daily = player->data.dailyChallenges.listChallenges;
  daily = {MakeMission(1, C::_20_Get_top_X_X_times, 5, 3, Mission::ParamType::TopRank),
           MakeMission(2, C::_3_Kill_X_players_X_character, 5, 2, Mission::ParamType::Kid),
           MakeMission(3, C::_0_Kill_X_players, 2)};
  struct Case {
    C kind;
    int32_t param1;
    bool atLeast;
    // Running totals after the case, not the change it makes: rank 1 brings top3 to 1, rank 3 to
    // 2, and it stays at 2 from there on.
    int32_t top3, kid2, kills;
  };
  // Ranks 1 to 3 count for a top-3 mission, rank 4 does not; without the at-least flag
  // only an equal parameter matches; another kind changes nothing.
  const Case cases[] = {
      {C::_20_Get_top_X_X_times, 1, true, 1, 0, 0}, {C::_20_Get_top_X_X_times, 3, true, 2, 0, 0},
      {C::_20_Get_top_X_X_times, 4, true, 2, 0, 0}, {C::_20_Get_top_X_X_times, 2, false, 2, 0, 0},
      {C::_3_Kill_X_players_X_character, 1, false, 2, 0, 0},
      {C::_3_Kill_X_players_X_character, 2, false, 2, 1, 0}, {C::_0_Kill_X_players, 0, false, 2, 1, 1},
  };
  for (const Case& c : cases) {
    ChallengesManager::ProgressChallenge(c.kind, 1, c.param1, c.atLeast);
    // Kind times 100 plus the parameter tells apart the cases that share a kind when an
    // expectation fails.
    SCOPED_TRACE(static_cast<int>(c.kind) * 100 + c.param1);
    EXPECT_EQ(daily[0].progress, c.top3);
    EXPECT_EQ(daily[1].progress, c.kid2);
    EXPECT_EQ(daily[2].progress, c.kills);
  }
}

TEST_F(ChallengesTest, NothingCountsInAPrivateRoomOrTheTutorialWhileTheMenuCountsAnyMode) {
  auto& tasks = player->data.taskManager.listChallenges;
  tasks = {MakeMission(4, C::_6_See_X_ads, 10)};
  player->gameModeSelected(GameExtraData::GameMode::Private);
  ChallengesManager::ProgressChallenge(C::_6_See_X_ads, 1, 0, false);
  EXPECT_EQ(tasks[0].progress, 1) << "the menu counts whatever mode is selected";
  for (const auto state : {GameManager::GameState::Game, GameManager::GameState::Tutorial}) {
    game->gameState = state;
    player->gameModeSelected(state == GameManager::GameState::Tutorial ? GameExtraData::GameMode::Tutorial
                                                                        : GameExtraData::GameMode::Private);
    ChallengesManager::ProgressChallenge(C::_6_See_X_ads, 1, 0, false);
    EXPECT_EQ(tasks[0].progress, 1);
  }
  // Only the mode changes here. The state is still Tutorial from the loop's last pass, so outside
  // the menu it is the selected mode that lets this report count.
  player->gameModeSelected(GameExtraData::GameMode::Duos);
  ChallengesManager::ProgressChallenge(C::_6_See_X_ads, 1, 0, false);
  EXPECT_EQ(tasks[0].progress, 2);
  // Two reports counted, yet the pool holds one entry, because a mission already waiting is not
  // added again.
  EXPECT_TRUE(player->poolChallenges.size() == 1);
}

TEST_F(ChallengesTest, AFinishedMissionIsAnnouncedOnceAndTheFirstStepSendsNoStartedEvent) {
  auto& season = player->data.seasonManager.currentSeason;
  season.idSeasons = 0;
  season.listChallenges = {MakeMission(9, C::_5_Open_X_chests, 3)};
  ChallengesManager::ProgressChallenge(C::_5_Open_X_chests, 1, 0, false);
  EXPECT_EQ(Named("mission_started"), 0);
  // Season id 0 is reported as SEASON001, so the number in the text is one above the id.
  EXPECT_EQ(HeadlessProfileAnalytics::Instance().mission.questType, "SEASON001");
  ChallengesManager::ProgressChallenge(C::_5_Open_X_chests, 5, 0, false);  // past the target
  // Progress is not cut off at the target: 1 + 5 gives 6 against a target of 3.
  EXPECT_EQ(season.listChallenges[0].progress, 6);
  // The step from 1 to 6 sends both events, started and completed, in a single call.
  EXPECT_EQ(Named("mission_started"), 1);
  EXPECT_EQ(Named("mission_completed"), 1);
  ChallengesManager::ProgressChallenge(C::_5_Open_X_chests, 1, 0, false);
  EXPECT_EQ(season.listChallenges[0].progress, 6) << "a finished mission matches no more";
  // One entry for each of the two reports that counted; the third, made after the mission
  // finished, adds none.
  EXPECT_EQ(announced, (std::vector<int32_t>{9, 9}));
  // A beginner task's progress leaves the mission type the last season step set.
  player->data.taskManager.listChallenges = {MakeMission(10, C::_51_Levelup_character, 3)};
  ChallengesManager::ProgressChallenge(C::_51_Levelup_character, 1, 0, false);
  EXPECT_EQ(player->data.taskManager.listChallenges[0].progress, 1);
  EXPECT_EQ(HeadlessProfileAnalytics::Instance().mission.questType, "SEASON001");
  // The new id shows that this step did reach the analytics, so the unchanged type above is not
  // just a record nobody touched.
  EXPECT_EQ(HeadlessProfileAnalytics::Instance().mission.questId, 10);
}

TEST_F(ChallengesTest, ReportsCloserThanTwoSecondsGoUpOnceTwoSecondsAfterTheLastInFirstChangeOrder) {
  auto& backend = StartBackend();
  ASSERT_TRUE(StartUp(backend));
  game->gameState = GameManager::GameState::Menu;
  player->data.seasonManager.currentSeason.listChallenges = {MakeMission(21, C::_0_Kill_X_players, 50)};
  player->data.dailyChallenges.listChallenges = {MakeMission(11, C::_0_Kill_X_players, 50),
                                                 MakeMission(12, C::_5_Open_X_chests, 50)};
  // Taken after start-up, so that its own requests do not count towards the upload.
  const int before = backend.requestCount();
  ChallengesManager::ProgressChallenge(C::_5_Open_X_chests, 1, 0, false);
  // Each gap is shorter than the 2 s wait, so every report starts the wait afresh. The burst lasts
  // 15 s in all; a wait counted from the first change would have emptied the pool long before the
  // end.
  for (int kill = 0; kill < 10; ++kill) {
    RunFrames(15);  // 1.5 s between reports
    ChallengesManager::ProgressChallenge(C::_0_Kill_X_players, 1, 0, false);
  }
  // The pool in the order missions first changed: the chest first, then daily, season.
  ASSERT_EQ(player->poolChallenges.size(), 3u);
  EXPECT_EQ(player->poolChallenges[0].id, 12);
  EXPECT_EQ(player->poolChallenges[1].id, 11);
  EXPECT_EQ(player->poolChallenges[2].id, 21);
  // The pooled entry carries the latest progress, not that of the kill that first put it there.
  EXPECT_EQ(player->poolChallenges[2].progress, 10);
  RunFrames(18);
  EXPECT_EQ(backend.requestCount(), before) << "nothing before 2 s after the last change";
  EXPECT_FALSE(player->poolChallenges.empty());
  // The upload takes the pool when it goes; the backend, on its own thread, counts it
  // when it arrives, which under load takes more than a frame's millisecond.
  ASSERT_TRUE(RunUntil([&] { return player->poolChallenges.empty(); }, 0.1, 40));
  ASSERT_TRUE(RunUntil([&] { return backend.requestCount() > before; }, 0.1, 3000));
  // Another 4 s, twice the wait, in which a second upload would show.
  RunFrames(40);
  EXPECT_EQ(backend.requestCount(), before + 1) << "one upload for the whole burst";
}

TEST_F(ChallengesTest, InAPublicMatchTheTwoSecondWaitRunsOnlyWhilePlayGoesOn) {
  auto& backend = StartBackend();
  ASSERT_TRUE(StartUp(backend));
  bool inPlay = true;
  // gameState stays at Game for the whole test and only this flag changes, so the pause comes from
  // matchRunning.
  PlayerManager::matchRunning = [&inPlay] { return inPlay; };
  game->gameState = GameManager::GameState::Game;
  player->gameModeSelected(GameExtraData::GameMode::Solo);
  auto& daily = player->data.dailyChallenges.listChallenges;
  daily = {MakeMission(31, C::_5_Open_X_chests, 5)};
  const int before = backend.requestCount();
  ChallengesManager::ProgressChallenge(C::_5_Open_X_chests, 1, 0, false);
  EXPECT_EQ(daily[0].progress, 1) << "a public match counts";
  RunFrames(10);  // 1 s of play
  inPlay = false;  // the fly-over, spectating, the end screens
  // 5 s, far beyond the wait if it were still running.
  RunFrames(50);
  EXPECT_EQ(backend.requestCount(), before) << "the wait stands still outside play";
  EXPECT_EQ(player->poolChallenges.size(), 1u);
  inPlay = true;
  RunFrames(8);  // 1.8 s of play in all
  EXPECT_EQ(backend.requestCount(), before);
  // At most 0.5 s more. Had the pause restarted the wait, only 1.3 s would have passed since play
  // resumed and the pool would still be full.
  ASSERT_TRUE(RunUntil([&] { return player->poolChallenges.empty(); }, 0.1, 5)) << "due at 2 s of play";
  ASSERT_TRUE(RunUntil([&] { return backend.requestCount() > before; }, 0.1, 3000));
  RunFrames(30);
  EXPECT_EQ(backend.requestCount(), before + 1);
}

// 89 s is 1.48 minutes and gives 1, 90 s is exactly 1.5 and gives 2, 29 s is just under a half and
// gives 0.
TEST(ChallengeMinutesTest, TimeInPlayIsTakenToTheNearestMinuteHalvesUp) {
  EXPECT_EQ(ChallengesManager::WholeMinutes(FP(89)), 1);
  EXPECT_EQ(ChallengesManager::WholeMinutes(FP(90)), 2);
  EXPECT_EQ(ChallengesManager::WholeMinutes(FP(29)), 0);
  // 5340 ticks of 1/60 s are 89 s of match time.
  FP ticks;
  // Adds up tick by tick, so any rounding in 1/60 builds up 5340 times; the sum must still stay
  // below the 90 s where the result becomes 2.
  for (int i = 0; i < 5340; ++i) ticks += FP::FromRatio(1, 60);
  EXPECT_EQ(ChallengesManager::WholeMinutes(ticks), 1);
}

TEST(ChallengeTextTest, IconsFollowKindThenParameters) {
  Mission m = MakeMission(1, C::_3_Kill_X_players_X_character, 3, 2, Mission::ParamType::Kid);
  EXPECT_EQ(ChallengesManager::GetIconChallenge(m), "Missions_Char2");
  // Only the kind changes. The Kid parameter 2 is still set but no longer shows in the icon, so
  // the kind is looked at first.
  m.idChallenges = 9;
  EXPECT_EQ(ChallengesManager::GetIconChallenge(m), "Missions_Emote");
  // The zone number 7 does not appear in the name, unlike the weapon number below.
  m = MakeMission(1, C::_30_Open_X_chests_X_zone, 3, 7, Mission::ParamType::MapZone);
  EXPECT_EQ(ChallengesManager::GetIconChallenge(m), "Missions_Chest");
  m = MakeMission(1, C::_12_Do_X_damage_X_weapon, 3, 4, Mission::ParamType::Weapon);
  EXPECT_EQ(ChallengesManager::GetIconChallenge(m), "Missions_Weapon4");
}

}  // namespace
}  // namespace ht
