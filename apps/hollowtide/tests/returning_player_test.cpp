// A returning player: the client started a second time on the user data of a first run
// (the tutorial and the first match, which is a local one against bots) goes straight to
// the menu and plays an online match from there, matchmaking as a new player by the
// downloaded catalogue. Every service and each run of the client is a process of its own.
#include <gtest/gtest.h>

#include <algorithm>

#include "apps/hollowtide/tests/service_processes.h"

namespace ht::test {
namespace {

TEST(ReturningPlayer, TheSecondStartOnTheSameUserDataPlaysAnOnlineMatchFoundByTheDownloadedCatalogue) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "real-time match: too slow under AddressSanitizer";
#endif
  const fs::path dir = fs::temp_directory_path() / ("ht-returning-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  {
    LocalServices services(dir);
    ASSERT_TRUE(services.ok()) << ReadAll(dir / "backend.log");
    const fs::path user = dir / "user";

    // The first start: the tutorial, the first match, the menu.
    Child first = services.StartClient("first", user, {"--autoplay", "--json"});
    int status = 0;
    const nlohmann::json one = LocalServices::Finish(first, 240, status);
    ASSERT_FALSE(one.is_null()) << ReadAll(dir / "first.err");
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadAll(dir / "first.err");
    ASSERT_EQ(one["profileAfter"]["totalGames"], 1) << one.dump();

    // The second start: the menu at once, then a whole online match.
    Child second = services.StartClient("second", user, {"--autoplay", "--json", "--verbose"});
    const nlohmann::json two = LocalServices::Finish(second, 240, status);
    const std::string log = ReadAll(dir / "second.err");
    ASSERT_FALSE(two.is_null()) << log;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
    EXPECT_EQ(two["profileBefore"]["guid"], one["profileAfter"]["guid"]) << "the same player";
    EXPECT_EQ(std::count(two["screens"].begin(), two["screens"].end(), "terms"), 0) << "terms accepted before: " << two["screens"].dump();
    ASSERT_TRUE(two["match"].is_object()) << two.dump() << "\n" << log;
    EXPECT_FALSE(two["match"]["room"].get<std::string>().empty()) << "the match was played in a room";
    EXPECT_GT(two["match"]["roomPlayers"].get<int>(), 0);
    EXPECT_EQ(two["profileAfter"]["totalGames"], 2) << "its results were posted";
    // A player below the catalogue's games of a new player (3) looks only for rooms of
    // other new players.
    EXPECT_NE(log.find("C5 < 3"), std::string::npos) << log;
    EXPECT_EQ(log.find("is not in the catalogue"), std::string::npos) << log;
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace ht::test
