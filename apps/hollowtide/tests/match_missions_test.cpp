// Missions in a public bot match on the real screens: the mission the match's end
// finishes ("play one game") shows its toast over the end screens, and the results list
// it with what else the match changed, finished ones first. The end is scripted (as the
// simulation signals an escape), so the screens are tested whatever the pilot manages.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "apps/hollowtide/tests/client_fixture.h"
#include "client/menus/challenge_widgets.h"
#include "client/menus/panel_registry.h"
#include "client/online/game_director.h"
#include "client/online/simulation_runner.h"
#include "client/profile/challenges_manager.h"
#include "client/profile/player_manager.h"
#include "platform/engine/ui_graphics.h"
#include "platform/simengine/frame.h"
#include "simulation/rules/teams_system.h"

namespace ht::test {
namespace {

TEST_F(ClientTest, TheMissionTheMatchsEndFinishesToastsOverTheEndScreensAndTheResultsListIt) {
  StartBackend();
  ClientOptions o;
  o.autoplay = true;
  Launch(o);
  // The first public match, once the local player is in play.
  ASSERT_TRUE(RunUntil(LocalPlayerInPublicPlay, 200000));
  // A new profile's "play one game" mission.
  const auto& daily = PlayerManager::instance->data.dailyChallenges.listChallenges;
  const auto playOne = std::find_if(daily.begin(), daily.end(), [](const PlayerDataBase::Challenge& c) {
    return c.idChallenges == static_cast<int32_t>(EnumsID::Challenges::_1_Play_X_games) && c.variable == 1;
  });
  ASSERT_NE(playOne, daily.end());
  ASSERT_EQ(playOne->progress, 0);
  const int32_t missionId = playOne->id;
  const std::string text = ChallengesManager::GetChallengeTranslate(*playOne);

  GameDirector& director = *GameDirector::instance;
  const std::unique_ptr<Frame> frame = CopyOfVerifiedFrame();
  ASSERT_NE(frame, nullptr);
  const EntityRef local = director.EntityOf(director.localPlayerView);
  CharacterFields* you = frame->Get<CharacterFields>(local);
  ASSERT_NE(you, nullptr);
  you->stat_EscapePortal = QBoolean(true);
  you->stat_Rank = 1;
  director.EndGame(*frame, EndGameType::EnterPortal, TeamsSystem::GetTeam(*frame, local), local, EntityRef::None());

  // Its toast, over the end screens (unless one the pilot earned just before is still up).
  ASSERT_TRUE(RunUntil([&] {
    const ChallengeCompleteUI* toast = ChallengeCompleteUI::instance;
    return toast != nullptr && toast->isShowing && toast->InfoText() == text && toast->ToastX() == 0.0f;
  }, 20000));
  EXPECT_NE(app->CurrentScreen(), "match");

  // The results list it among the missions the match changed, finished ones first.
  ASSERT_TRUE(RunUntilScreen("results", 20000));
  const QuestManager* list = QuestManager::instance;
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(list->isShowing && list->gameObject()->activeInHierarchy());
  EXPECT_EQ(list->PageLabel().rfind("1/", 0), 0u) << list->PageLabel();
  const auto& rows = list->Rows();
  const auto row = std::find_if(rows.begin(), rows.end(), [&](const ChallengeItemUI* r) {
    return r->gameObject()->activeSelf() && r->challenge.id == missionId;
  });
  ASSERT_NE(row, rows.end()) << "a finished mission is on the first page";
  EXPECT_EQ((*row)->expBarText->text, "1/1");
  EXPECT_TRUE((*row)->checkIcon->activeInHierarchy());
  EXPECT_EQ(PanelRegistry::Get().FindButton("PanelQuestResults/QuestPages/Row0"), nullptr) << "rows take no touch";

  // The autoplay reads every page before it leaves for the menu.
  ASSERT_TRUE(RunUntil([&] { return app->Done(); }, 200000));
  ASSERT_TRUE(app->ReachedGoal());
  const auto summary = app->Summary();
  const auto& missions = summary.at("match").at("missions");
  EXPECT_EQ(missions.at("listed").get<size_t>(), QuestManager::updatedChallenges().size());
  const size_t pages = (QuestManager::updatedChallenges().size() + 2) / 3;
  EXPECT_EQ(missions.at("pagesTurned").get<size_t>(), pages - 1);
}

}  // namespace
}  // namespace ht::test
