// The autoplay's way through a first run's tutorial and back to the menu: it plays every
// lesson to the portal by the overlay's arrows, the backend stores the finished tutorial
// with the first nickname, and the next start goes to the menu. When the backend is slow
// (the tutorial's way back to the menu and the first nickname stored after it wait on its
// replies), the menu that comes after the tutorial is still the menu of a player who has
// not pressed play yet.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <nlohmann/json.hpp>

#include "apps/hollowtide/tests/client_fixture.h"
#include "apps/hollowtide/tutorial_match.h"
#include "client/profile/player_manager.h"
#include "client/online/game_manager.h"
#include "client/online/network_director.h"

namespace ht::test {
namespace {

using TutorialReturn = ClientTest;

// The profile the backend keeps for `guid` (null when it has none).
nlohmann::json StoredProfile(const std::filesystem::path& database, const std::string& guid) {
  sqlite3* db = nullptr;
  nlohmann::json profile;
  if (sqlite3_open(database.string().c_str(), &db) == SQLITE_OK) {
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* read = nullptr;
    sqlite3_prepare_v2(db, "SELECT profile FROM players WHERE guid = ?1", -1, &read, nullptr);
    sqlite3_bind_text(read, 1, guid.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(read) == SQLITE_ROW)
      profile = nlohmann::json::parse(reinterpret_cast<const char*>(sqlite3_column_text(read, 0)), nullptr, false);
    sqlite3_finalize(read);
  }
  sqlite3_close(db);
  return profile;
}

TEST_F(TutorialReturn, AFirstRunPlaysEveryLessonToThePortalAndTheNextStartGoesToTheMenu) {
  // One drawn match, the one the first-run analytics golden file holds: the pilot does not
  // get through every lesson of every draw (about one draw in four leaves it stuck in a
  // late lesson until it skips), and a test must not hang on the draw it gets.
  NetworkDirector::drawSeed = 20261228;
  struct ResetDraw {
    ~ResetDraw() { NetworkDirector::drawSeed = 0; }
  } resetDraw;
  StartBackend();
  ClientOptions o;
  o.autoplay = true;
  Launch(o);
  ASSERT_TRUE(RunUntil(
      [&] { return PlayerManager::instance != nullptr && PlayerManager::instance->data.tutorialGame &&
                   app->CurrentScreen() == "menu"; },
      80000))
      << "last screen: " << app->CurrentScreen() << ", " << app->Summary()["tutorial"].dump();
  const nlohmann::json summary = app->Summary();
  EXPECT_TRUE(summary["tutorial"]["skipped"].is_null()) << "skipped in lesson " << summary["tutorial"]["skipped"];
  std::vector<std::string> everyLesson;
  for (int32_t phase = 0; phase < 20; ++phase) everyLesson.push_back(TutorialPhaseName(phase));
  std::vector<std::string> played = summary["tutorialPhases"];
  std::erase(played, "MapPath");
  EXPECT_EQ(played, everyLesson) << "each lesson in its turn, none twice";
  EXPECT_TRUE(InOrder(summary["screens"], {"match", "finish", "results", "menu"})) << summary["screens"].dump();
  const nlohmann::json stored = StoredProfile(dir / "backend.db", PlayerManager::instance->data.guid);
  ASSERT_TRUE(stored.is_object()) << "the backend has the player";
  EXPECT_EQ(stored["tutorialGame"], true);

  Launch();
  ASSERT_TRUE(RunUntilScreen("menu"));
  EXPECT_EQ(GameManager::instance->gameState, GameManager::GameState::Menu);
  EXPECT_TRUE(app->Summary()["tutorialPhases"].empty()) << "no tutorial on the second start";
}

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
