// PortraitManager: the portrait frame a player's match count has earned, from the
// catalogue's `economy.portraitLevels` (entry i: matches a step of rank i takes; a rank
// is 5 sub-levels of 6 steps, the last rank has no end), and the step last announced
// with the portrait level-up panel (preference "LAST_PORTRAIT_LEVELUP", a match count).
//
//   const int32_t reached = PortraitManager::GetLastPortraitLevelUp(levels, totalGames);
//   if (PortraitManager::LastPortraitLevelShowed() < reached) { ...announce...; }
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace ht {

struct PortraitManager {
  using Levels = std::vector<int32_t>;
  static int32_t GetRankLevel(const Levels& levels, int32_t totalGames);
  // (sub-level 0..4, step 0..5) inside the rank.
  static std::pair<int32_t, int32_t> GetGamesPortraitInfo(const Levels& levels, int32_t totalGames);
  // The match count at which the latest step was reached.
  static int32_t GetLastPortraitLevelUp(const Levels& levels, int32_t totalGames);

  static int32_t LastPortraitLevelShowed();
  static void SetLastPortraitLevelShowed(int32_t totalGames);
};

}  // namespace ht
