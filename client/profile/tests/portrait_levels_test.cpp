// The portrait frame a match count earns and the match count of its latest step.
#include <gtest/gtest.h>

#include "client/profile/portrait_levels.h"

namespace ht {
namespace {

TEST(PortraitLevelsTest, RankSubLevelStepAndTheLatestStepFollowTheMatchesPlayed) {
  const PortraitManager::Levels levels = {1, 2, 3};
  const struct {
    int32_t games, rank, subLevel, step, lastLevelUp;
  } cases[] = {
      {0, 0, 0, 0, 0},      {1, 0, 0, 1, 1},    {6, 0, 1, 0, 6},    {29, 0, 4, 5, 29},
      {30, 1, 0, 0, 30},    {45, 1, 1, 1, 44},  {89, 1, 4, 5, 88},  {90, 2, 0, 0, 90},
      // The last rank has no end: its last step stays.
      {10000, 2, 4, 5, 90 + 29 * 3}, {-4, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.games);
    EXPECT_EQ(PortraitManager::GetRankLevel(levels, c.games), c.rank);
    EXPECT_EQ(PortraitManager::GetGamesPortraitInfo(levels, c.games), std::make_pair(c.subLevel, c.step));
    EXPECT_EQ(PortraitManager::GetLastPortraitLevelUp(levels, c.games), c.lastLevelUp);
  }
  // A catalogue without levels, or with a step of no matches, gives no division by zero.
  EXPECT_EQ(PortraitManager::GetLastPortraitLevelUp({}, 50), 0);
  EXPECT_EQ(PortraitManager::GetGamesPortraitInfo({0, 2}, 3), std::make_pair(0, 3));
}

}  // namespace
}  // namespace ht
