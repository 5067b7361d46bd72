// The local player's escape through the portal on the real screens: the finish view's
// victory, the win cinematic of the escape, then the results with the escape's
// experience, and the one level end of a win. The escape is scripted (the end the
// simulation signals when the local team's time in the open portal is up, on that
// moment's frame), so the screens are tested whatever the pilot manages.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "apps/hollowtide/tests/client_fixture.h"
#include "client/menus/end_of_match_panels.h"
#include "client/menus/panel_registry.h"
#include "client/online/game_director.h"
#include "client/online/simulation_runner.h"
#include "client/profile/game_info_manager.h"
#include "client/profile/player_manager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui_graphics.h"
#include "platform/simengine/frame.h"
#include "simulation/rules/teams_system.h"

namespace ht::test {
namespace {

template <class P>
P* ShownPanel() {
  P* p = PanelRegistry::Get().Instance<P>(P::kPanel, false);
  return p != nullptr && p->isShowing ? p : nullptr;
}

TEST_F(ClientTest, ALocalEscapeShowsTheVictoryTheEscapesCinematicAndTheResults) {
  StartBackend();
  ClientOptions o;
  o.autoplay = true;
  Launch(o);
  // The first public match, once the local player is in play; what the analytics hold
  // from here on is this match's (the tutorial before it escapes through its portal too).
  ASSERT_TRUE(RunUntil(LocalPlayerInPublicPlay, 200000));
  AnalyticsService::Shared().Clear();
  GameDirector& director = *GameDirector::instance;
  const std::unique_ptr<Frame> frame = CopyOfVerifiedFrame();
  ASSERT_NE(frame, nullptr);
  const EntityRef local = director.EntityOf(director.localPlayerView);
  CharacterFields* you = frame->Get<CharacterFields>(local);
  ASSERT_NE(you, nullptr);
  you->stat_EscapePortal = QBoolean(true);
  you->stat_Rank = 1;
  const Team team = TeamsSystem::GetTeam(*frame, local);
  director.EndGame(*frame, EndGameType::EnterPortal, team, local, EntityRef::None());

  // The finish view: the local team won.
  ASSERT_TRUE(RunUntilScreen("finish", 200));
  PanelGameOver* finish = ShownPanel<PanelGameOver>();
  ASSERT_NE(finish, nullptr);
  EXPECT_TRUE(finish->WidgetObject("VictoryLogo")->activeSelf());
  EXPECT_FALSE(finish->WidgetObject("DefeatedLogo")->activeSelf());
  EXPECT_FALSE(finish->WidgetObject("ButtonConfirm")->activeSelf()) << "nothing to watch after a win";

  // The escape's cinematic, then the results with what the backend granted.
  ASSERT_TRUE(RunUntilScreen("cinematic", 20000));
  PanelCinematic* cinematic = ShownPanel<PanelCinematic>();
  ASSERT_NE(cinematic, nullptr);
  EXPECT_EQ(cinematic->Widget<Text>("Stage/Title")->text, "Escape through the portal");
  ASSERT_TRUE(RunUntilScreen("results", 20000));
  PanelResumeOver* results = ShownPanel<PanelResumeOver>();
  ASSERT_NE(results, nullptr);
  const int32_t escapeExp = GameInfoManager::data().economy.endExpPortal;
  EXPECT_EQ(results->Widget<Text>("ExpInfo/Escape")->text, fmt::format("escape {}xp", escapeExp));
  EXPECT_EQ(results->Widget<Text>("RankLabel")->text.rfind("Your place: 1"), 0u);
  ASSERT_TRUE(RunUntil([] { return PlayerManager::instance->lastMatchGrant.answered; }, 20000));

  // On to the menu; the backend holds one won match, and analytics one level end.
  ASSERT_TRUE(RunUntil([&] { return app->Done(); }, 200000));
  ASSERT_TRUE(app->ReachedGoal());
  EXPECT_TRUE(InOrder(app->ScreensReached(), {"match", "finish", "cinematic", "results", "menu"}))
      << ::testing::PrintToString(app->ScreensReached());
  EXPECT_EQ(PlayerManager::instance->data.totalGames, 1);
  EXPECT_EQ(Events("level_end", "end_type"), (std::vector<std::string>{"ISWINPORTAL"}));
  EXPECT_EQ(Events("game_portal_escape", "game_id").size(), 1u);
}

}  // namespace
}  // namespace ht::test
