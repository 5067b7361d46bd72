// A defeat in a local match, watched the way the autoplay watches it: continue from the
// finish view to spectating, and stay until the match ends for everyone, so the end
// cinematic comes before the results (leaving through the exit goes straight to them).
// The defeat is given to the match director as the simulation signals it (the local
// character defeated by another, on a copy of that moment's verified frame) early in the
// first public match; the match then plays on without the local player, who stands idle,
// for minutes until another kid escapes.
#include <gtest/gtest.h>

#include <cstdlib>

#include "apps/hollowtide/tests/client_fixture.h"
#include "client/online/network_director.h"
#include "platform/simengine/frame.h"
#include "simulation/rules/teams_system.h"

namespace ht::test {
namespace {

class SpectateToEnd : public ClientTest {
 protected:
  SpectateToEnd() { NetworkDirector::drawSeed = 20261228; }
  ~SpectateToEnd() override { NetworkDirector::drawSeed = 0; }
};

TEST_F(SpectateToEnd, ADefeatInALocalMatchIsWatchedToTheMatchsEndAndItsCinematicBeforeTheResults) {
  StartBackend();
  ClientOptions o;
  o.autoplay = true;
  Launch(o);
  ASSERT_TRUE(RunUntil(LocalPlayerInPublicPlay, 200000)) << "last screen: " << app->CurrentScreen();
  AnalyticsService::Shared().Clear();  // from here on the analytics are this match's, not the tutorial's
  app->matchPilot = [] {};  // the local character stands idle from here on
  GameDirector& director = *GameDirector::instance;
  const std::unique_ptr<Frame> frame = CopyOfVerifiedFrame();
  ASSERT_NE(frame, nullptr);
  const EntityRef local = director.EntityOf(director.localPlayerView);
  EntityRef killer;
  for (EntityRef e : frame->Filter<CharacterFields>())
    if (e != local && !killer) killer = e;
  ASSERT_TRUE(killer);
  director.EndGame(*frame, EndGameType::KillMe, TeamsSystem::GetTeam(*frame, killer), killer, local);

  ASSERT_TRUE(RunUntilScreen("results", 60 * 60 * 15)) << "last screen: " << app->CurrentScreen();
  EXPECT_TRUE(InOrder(app->ScreensReached(), {"match", "finish", "spectate", "cinematic", "results"}))
      << ::testing::PrintToString(app->ScreensReached());
  // Watched for far longer than an online match's spectator stays: to the end.
  const std::vector<std::string> watched = Events("level_end", "espectated_time");
  ASSERT_EQ(watched.size(), 1u);
  EXPECT_GT(std::atoi(watched[0].c_str()), 120);
  EXPECT_EQ(Events("level_end", "end_type"), (std::vector<std::string>{"ISKILLERKID"}));
}

}  // namespace
}  // namespace ht::test
