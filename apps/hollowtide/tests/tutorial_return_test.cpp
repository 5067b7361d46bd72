// The autoplay's way through a first run's tutorial and back to the menu: it plays every
// lesson to the portal by the overlay's arrows (in the draw the analytics golden file
// holds, and in the draws it once got stuck in), the backend stores the finished tutorial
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

// The twenty lessons by name, in their order.
std::vector<std::string> EveryLesson() {
  std::vector<std::string> lessons;
  for (int32_t phase = 0; phase < 20; ++phase) lessons.push_back(TutorialPhaseName(phase));
  return lessons;
}

class TutorialReturn : public ClientTest {
 protected:
  // A first run of the autoplay on a new backend, to the menu after the tutorial; it must
  // have played every lesson in its turn, none skipped. Its closing summary.
  nlohmann::json PlayTheTutorialOfAFirstRun() {
    app.reset();
    backend.reset();
    std::filesystem::remove_all(dir / "user");
    std::filesystem::remove(dir / "backend.db");
    StartBackend();
    ClientOptions o;
    o.autoplay = true;
    Launch(o);
    const bool done = RunUntil(
        [&] { return PlayerManager::instance != nullptr && PlayerManager::instance->data.tutorialGame &&
                     app->CurrentScreen() == "menu"; },
        80000);
    const nlohmann::json summary = app->Summary();
    EXPECT_TRUE(done) << "last screen: " << app->CurrentScreen() << ", " << summary["tutorial"].dump();
    EXPECT_TRUE(summary["tutorial"]["skipped"].is_null()) << "skipped in lesson " << summary["tutorial"]["skipped"];
    std::vector<std::string> played = summary["tutorialPhases"];
    std::erase(played, "MapPath");
    EXPECT_EQ(played, EveryLesson()) << "each lesson in its turn, none twice";
    return summary;
  }
};

// The draw of the run's matches (the local matches' seeds) for one test.
struct DrawSeed {
  explicit DrawSeed(uint32_t seed) { NetworkDirector::drawSeed = seed; }
  ~DrawSeed() { NetworkDirector::drawSeed = 0; }
};

TEST_F(TutorialReturn, AFirstRunPlaysEveryLessonToThePortalAndTheNextStartGoesToTheMenu) {
  // The drawn match the first-run analytics golden file holds (the test below plays the
  // draws the pilot once got stuck in).
  const DrawSeed draw(20261228);
  const nlohmann::json summary = PlayTheTutorialOfAFirstRun();
  ASSERT_FALSE(HasFailure());
  EXPECT_TRUE(InOrder(summary["screens"], {"match", "finish", "results", "menu"})) << summary["screens"].dump();
  const nlohmann::json stored = StoredProfile(dir / "backend.db", PlayerManager::instance->data.guid);
  ASSERT_TRUE(stored.is_object()) << "the backend has the player";
  EXPECT_EQ(stored["tutorialGame"], true);

  Launch();
  ASSERT_TRUE(RunUntilScreen("menu"));
  EXPECT_EQ(GameManager::instance->gameState, GameManager::GameState::Menu);
  EXPECT_TRUE(app->Summary()["tutorialPhases"].empty()) << "no tutorial on the second start";
}

TEST_F(TutorialReturn, EveryDrawOnceStuckInALateLessonIsPlayedToThePortal) {
  // Drawn matches whose tutorial the pilot once left by SKIP: 15, 30 and 39 in FindKid,
  // where its way search took the horror's own collider (on layer 9 once it turned) for a
  // wall, so it walked at the arrow into the walls; 20 in DefendEnemy, where it shot from
  // 3 m with the view 4 degrees off the kid and every shot went by.
  for (const uint32_t seed : {15u, 20u, 30u, 39u}) {
    SCOPED_TRACE("draw " + std::to_string(seed));
    const DrawSeed draw(seed);
    PlayTheTutorialOfAFirstRun();
  }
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
