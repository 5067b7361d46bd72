/*
 * Turns a finished match's character fields and the economy settings into the figures of the
 * summary, the soul-point bar and the coin offer. The functions read their arguments and return a
 * result without keeping state, so they can be called in any order.
 */
#include "client/menus/end_of_match_results.h"

#include <algorithm>

namespace ht {

ResumeOverInfo MakeResumeOverInfo(const CharacterFields& you, const GameInfoData& catalogue, int32_t idMap,
                                  int32_t kidSelected) {
  // The totals are copied from the character, while the detail lines are recomputed as count times
  // rate: 3 kills at 10 give 30.
  const auto& eco = catalogue.economy;
  ResumeOverInfo info;
  info.nickName = you.nickName.ToString();
  info.rank = you.stat_Rank;
  info.rankExp = you.totalRankExp;
  info.matchExp = you.totalMatchExp;
  info.soulPoints = you.totalSoulPoints;
  info.coins = you.totalCoins;
  info.idSkin = you.skins.skinKid;
  info.idCharacter = kidSelected;
  info.killsKidsExp = you.stat_Kills * eco.endExpKill;
  info.chestsExp = you.stat_GetChest * eco.endExpChest;
  info.chaosStonesExp = you.stat_TotalPOC * eco.endExpPOC;
  info.summonHorrorsExp = you.stat_Summons * eco.endExpSummon;
  info.escapeExp = bool(you.stat_EscapePortal) ? eco.endExpPortal : 0;
  info.emblemsExp = bool(you.getPxSpecialCoin) ? eco.expSpecialCoin : 0;
  info.expX2 = bool(you.expX2);
  info.soulPointsWin = info.rank == 1 ? eco.endPointsWin : 0;
  info.soulPointsPlay = eco.endPointsPlay;
  const bool knownMap = idMap >= 0 && static_cast<size_t>(idMap) < catalogue.listMaps.size();
  const int32_t maxPlayers = knownMap ? catalogue.listMaps[static_cast<size_t>(idMap)].maxPlayers : 0;
  // Pays for each place above last: with 16 players, rank 3 and a rate of 2, it is 26. An unknown
  // map counts as 0 players and pays nothing.
  info.soulPointsRank = info.rank >= 1 ? eco.endPointsRank * std::max(0, maxPlayers - info.rank) : 0;
  info.soulPointsDeaths = you.stat_Kills * eco.endPointsKill;
  return info;
}

// Ranks 8 to 12 give 3 and 13 to 16 give 4; beyond 16 nothing is multiplied.
int32_t CalculateFactorCoins(int32_t rank) {
  if (rank < 8) return 2;
  if (rank <= 12) return 3;
  if (rank <= 16) return 4;
  return 1;
}

SoulPointsBar MakeSoulPointsBar(int32_t level, int32_t points, int32_t levelCap, const GameInfoData& catalogue) {
  SoulPointsBar bar;
  bar.points = points;
  const auto& levels = catalogue.economy.economyLevels;
  // The cost of the next level is the economy entry of the current one (level 1 is
  // entry 0); a level the list does not hold has no cost to show.
  if (level >= levelCap || level < 1 || static_cast<size_t>(level) > levels.size()) return bar;
  bar.needed = levels[static_cast<size_t>(level - 1)].points;
  // Also keeps the division below from dividing by zero.
  if (bar.needed <= 0) return bar;
  bar.full = false;
  bar.fill = std::clamp(static_cast<float>(points) / static_cast<float>(bar.needed), 0.0f, 1.0f);
  return bar;
}

// With a limit of 100, 20 coins and 80 remaining qualify; 60 remaining do not.
bool CoinOfferDue(int32_t coins, int32_t coinsRemainDay, int32_t endCoinsLimit, bool inDuoParty) {
  return !inDuoParty && coins >= 1 && int64_t{coins} + coinsRemainDay >= endCoinsLimit;
}

}  // namespace ht
