#include "client/profile/portrait_levels.h"

#include <algorithm>

#include "platform/engine/preferences.h"

namespace ht {

namespace {

constexpr int32_t kSubLevels = 5, kSteps = 6, kStepsPerRank = kSubLevels * kSteps;
constexpr const char* kLastShown = "LAST_PORTRAIT_LEVELUP";

// A catalogue entry below one would make a step of no matches: read as one.
int64_t MatchesPerStep(const PortraitManager::Levels& levels, size_t rank) {
  return std::max<int64_t>(1, levels[rank]);
}

// Matches taken by the ranks below `rank`.
int64_t MatchesBelow(const PortraitManager::Levels& levels, int32_t rank) {
  int64_t total = 0;
  for (int32_t i = 0; i < rank; ++i) total += MatchesPerStep(levels, size_t(i)) * kStepsPerRank;
  return total;
}

}  // namespace

int32_t PortraitManager::GetRankLevel(const Levels& levels, int32_t totalGames) {
  int64_t games = totalGames;
  for (size_t i = 0; i < levels.size(); ++i) {
    if (i + 1 == levels.size()) return int32_t(i);
    const int64_t rank = MatchesPerStep(levels, i) * kStepsPerRank;
    if (games < rank) return int32_t(i);
    games -= rank;
  }
  return 0;  // no levels: every player at the first frame
}

std::pair<int32_t, int32_t> PortraitManager::GetGamesPortraitInfo(const Levels& levels, int32_t totalGames) {
  if (levels.empty() || totalGames <= 0) return {0, 0};
  const int32_t rank = GetRankLevel(levels, totalGames);
  int64_t games = totalGames - MatchesBelow(levels, rank);
  const int64_t step = MatchesPerStep(levels, size_t(rank));
  // Whole sub-levels, then the steps of the one under way; the last rank stops at its
  // last step.
  const int64_t steps = std::min<int64_t>(games / step, kStepsPerRank - 1);
  return {int32_t(steps / kSteps), int32_t(steps % kSteps)};
}

int32_t PortraitManager::GetLastPortraitLevelUp(const Levels& levels, int32_t totalGames) {
  if (levels.empty() || totalGames <= 0) return 0;
  const int32_t rank = GetRankLevel(levels, totalGames);
  const auto [subLevel, step] = GetGamesPortraitInfo(levels, totalGames);
  const int64_t at = MatchesBelow(levels, rank) + int64_t(subLevel * kSteps + step) * MatchesPerStep(levels, size_t(rank));
  return int32_t(std::min<int64_t>(at, totalGames));
}

int32_t PortraitManager::LastPortraitLevelShowed() { return PlayerPrefs::GetInt(kLastShown, 0); }

void PortraitManager::SetLastPortraitLevelShowed(int32_t totalGames) { PlayerPrefs::SetInt(kLastShown, totalGames); }

}  // namespace ht
