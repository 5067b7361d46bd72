// The autoplay's way from a first run's tutorial to the modes screen when the backend is
// slow: leaving the tutorial stores the nickname and only its reply brings the menu back,
// the loading screen up meanwhile. However long that takes, the menu that comes after it
// is still the menu of a player who has not pressed play yet.
#include <gtest/gtest.h>

#include "apps/hollowtide/tests/client_fixture.h"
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
  bool slowed = false, loadingSeen = false;
  ASSERT_TRUE(RunUntil(
      [&] {
        if (!slowed && GameManager::instance != nullptr &&
            GameManager::instance->gameState == GameManager::GameState::Tutorial) {
          // From the tutorial on, the backend answers after 1.5 s: the loading screen
          // stays up for many seconds of the client's clock.
          slowed = true;
          backend->InjectFault(BackendFault::Delay, 6, 1500);
        }
        loadingSeen = loadingSeen || (slowed && app->CurrentScreen() == "loading");
        return app->CurrentScreen() == "modes";
      },
      400000))
      << "last screen: " << app->CurrentScreen();
  EXPECT_TRUE(loadingSeen);
}

}  // namespace
}  // namespace ht::test
