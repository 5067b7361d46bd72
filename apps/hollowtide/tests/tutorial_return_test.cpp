// The autoplay's way from a first run's tutorial to the modes screen when the backend is
// slow: the tutorial's way back to the menu and the first nickname stored after it wait
// on the backend's replies. However long they take, the menu that comes after the
// tutorial is still the menu of a player who has not pressed play yet.
#include <gtest/gtest.h>

#include "apps/hollowtide/tests/client_fixture.h"
#include "client/profile/player_manager.h"
#include "client/online/game_manager.h"

namespace ht::test {
namespace {

using TutorialReturn = ClientTest;

TEST_F(TutorialReturn, ASlowNicknameReplyAfterTheTutorialStillLeadsFromTheMenuToTheModes) {
  StartBackend();
  ClientOptions o;
  o.autoplay = true;
  o.mode = "private";
  o.privateMaster = true;
  Launch(o);
  bool slowed = false;
  ASSERT_TRUE(RunUntil(
      [&] {
        if (!slowed && GameManager::instance != nullptr &&
            GameManager::instance->gameState == GameManager::GameState::Tutorial) {
          // From the tutorial on, the backend answers after 1.5 s: the loading screen
          // stays up for many seconds of the client's clock.
          slowed = true;
          backend->InjectFault(BackendFault::Delay, 6, 1500);
        }
        return app->CurrentScreen() == "modes";
      },
      400000))
      << "last screen: " << app->CurrentScreen();
  EXPECT_TRUE(slowed);
  ASSERT_TRUE(RunUntil([] { return PlayerManager::instance->data.tutorialGame; }, 20000)) << "the nickname is stored";
}

}  // namespace
}  // namespace ht::test
