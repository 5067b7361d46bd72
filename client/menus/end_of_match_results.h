// The end-of-match summary's numbers, apart from any screen: the record one finished
// match gives (ResumeOverInfo, filled from the local character's record at the end and
// the catalogue's economy), the coin factor by final place, the soul-point bar of the
// kid played, and whether the coin-multiplier offer is due.
//
//   ResumeOverInfo info = MakeResumeOverInfo(you, catalogue, idMap, kidSelected);
//   int factor = CalculateFactorCoins(info.rank);   // 2, 3, 4 or 1
#pragma once

#include <cstdint>
#include <string>

#include "simulation/model/character_fields.h"
#include "simulation/model/game_info_data.h"

namespace ht {

struct ResumeOverInfo {
  std::string nickName;
  int32_t rank = 0;  // final place, 1 = winner
  int32_t rankExp = 0, matchExp = 0, killsKidsExp = 0, chestsExp = 0, chaosStonesExp = 0, summonHorrorsExp = 0,
          escapeExp = 0;
  bool expX2 = false;
  int32_t emblemsExp = 0;
  int32_t soulPoints = 0, soulPointsWin = 0, soulPointsPlay = 0, soulPointsDeaths = 0, soulPointsRank = 0;
  int32_t coins = 0;
  int32_t idSkin = 0, idCharacter = 0;

  // A running total sums only the experience and the coins.
  void Add(const ResumeOverInfo& other) {
    rankExp += other.rankExp;
    matchExp += other.matchExp;
    coins += other.coins;
  }
};

// The record of the local character's match. The rank's soul points are never negative:
// a place past the map's player count (a map the catalogue lacks, a bad record) gives 0.
ResumeOverInfo MakeResumeOverInfo(const CharacterFields& you, const GameInfoData& catalogue, int32_t idMap,
                                  int32_t kidSelected);

// How many times its coins an ad makes of a match's: below 8th place 2, 8th to 12th 3,
// 13th to 16th 4, past that 1.
int32_t CalculateFactorCoins(int32_t rank);

// The soul-point bar of a kid: while its level is below the season's cap, its points
// toward the next level's cost (the economy level of its current level); at the cap, or
// when the economy lists no such level (level 0, past the list), a full bar.
struct SoulPointsBar {
  bool full = true;
  int32_t points = 0, needed = 0;
  float fill = 1;
};
SoulPointsBar MakeSoulPointsBar(int32_t level, int32_t points, int32_t levelCap, const GameInfoData& catalogue);

// The coin-multiplier offer after the summary: not in a duo party, at least one coin, and
// the match's coins with what is left of the day's allowance reach the day's limit.
bool CoinOfferDue(int32_t coins, int32_t coinsRemainDay, int32_t endCoinsLimit, bool inDuoParty);

}  // namespace ht
