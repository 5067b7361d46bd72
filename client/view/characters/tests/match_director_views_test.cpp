// The character views and the match director together in a solo match of the game's
// content: the local character's view announces itself, the director sends the init-game
// command, the simulation answers and the fly-over leads into play; the views read the
// watched and the local character from the director.
#include <gtest/gtest.h>

#include "client/online/game_director.h"
#include "client/online/headless_match.h"
#include "client/view/characters/match_director_link.h"
#include "client/view/characters/tests/content_match.h"
#include "client/view/characters/tests/scripted_match.h"
#include "simulation/game/hollowtide_game.h"
#include "simulation/model/json/game_content.h"
#include "simulation/model/runtime_player.h"

namespace ht::test {
namespace {

class MatchDirectorViewsTest : public ScriptedMatchTest {
 protected:
  MatchDirectorViewsTest() {
    HeadlessMatchWorld::Instance().Clear();
    HeadlessMatchScreens::Instance().Clear();
    HeadlessMatchAnalytics::Instance().Clear();
    match.Use(runner, 5, false);
    // The director's answers, not the fixture's.
    MatchViewHooks::Current().watchedCharacter = nullptr;
    LinkMatchDirector();
    director = GameObject::Create("LevelMap")->AddComponent<GameDirector>();
    director->runner = &runner;
  }

  ContentMatch match;
  GameDirector* director = nullptr;
};

TEST_F(MatchDirectorViewsTest, TheLocalViewStartsTheFlyOverAndTheViewsFollowTheDirector) {
  Start();
  for (int i = 0; i < 3000 && director->gameState != GameDirector::GameState::Game; ++i) engine->RunFrame(1.0 / 60.0);
  ASSERT_EQ(director->gameState, GameDirector::GameState::Game);
  const EntityRef local = director->EntityOf(director->localPlayerView);
  ASSERT_TRUE(local);
  const CharacterFields* c = runner.VerifiedFrame()->Get<CharacterFields>(local);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->nickName.ToString(), "Me");
  EXPECT_EQ(director->localPlayerView, ViewOf(local));
  EXPECT_EQ(MatchViewHooks::Current().Local(), local);
  EXPECT_EQ(MatchViewHooks::Current().Watched(), local);
  EXPECT_EQ(HeadlessMatchAnalytics::Instance().Names(), std::vector<std::string>{"level_start"});
}

}  // namespace
}  // namespace ht::test
