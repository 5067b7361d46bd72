// The end-of-match summary's numbers and the end screens' stage rule: stages only move
// forward, the coin factor by place, the record a match gives (with the rank's soul
// points never negative), the kid's soul-point bar (level 0 and the season cap) and when
// the coin-multiplier offer is due.
#include <gtest/gtest.h>

#include "client/menus/end_of_match.h"
#include "client/menus/end_of_match_results.h"

namespace ht::test {
namespace {

using Stage = MatchScreens::GameOverStage;

// Stages may be skipped going forward, as from Finish straight to Resume, but repeating a stage or
// going back is refused. None as the next stage is the exception: it closes the screens from
// Spectate as well as from Resume.
TEST(EndOfMatchTest, StagesOnlyMoveForwardAndNoneAlwaysCloses) {
  const struct {
    Stage current, next;
    bool accepted;
  } cases[] = {
      {Stage::None, Stage::Finish, true},     {Stage::None, Stage::Spectate, true},
      {Stage::None, Stage::Resume, true},     {Stage::Finish, Stage::Finish, false},
      {Stage::Finish, Stage::Spectate, true}, {Stage::Finish, Stage::Resume, true},
      {Stage::Spectate, Stage::Finish, false}, {Stage::Spectate, Stage::Spectate, false},
      {Stage::Spectate, Stage::Resume, true}, {Stage::Resume, Stage::Spectate, false},
      {Stage::Resume, Stage::Finish, false},  {Stage::Resume, Stage::Resume, false},
      {Stage::Resume, Stage::None, true},     {Stage::Spectate, Stage::None, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(EndOfMatchScreens::Accepts(c.current, c.next), c.accepted)
        << int(c.current) << " -> " << int(c.next);
}

// The ranks sit on the edges of the bands: places 1 to 7 give 2, 8 to 12 give 3, 13 to 16 give 4,
// and from 17 on the factor falls back to 1.
TEST(EndOfMatchTest, TheCoinFactorFollowsTheFinalPlace) {
  const struct {
    int32_t rank, factor;
  } cases[] = {{1, 2}, {7, 2}, {8, 3}, {12, 3}, {13, 4}, {16, 4}, {17, 1}, {40, 1}};
  for (const auto& c : cases) EXPECT_EQ(CalculateFactorCoins(c.rank), c.factor) << c.rank;
}

// Each rate is a different number, so a record line that used the wrong rate would give a wrong
// result. The two level entries need 100 and 250 points, and only map 3 has a player count.
GameInfoData Catalogue() {
  GameInfoData data;
  auto& eco = data.economy;
  eco.endExpKill = 10;
  eco.endExpChest = 3;
  eco.endExpPOC = 5;
  eco.endExpSummon = 20;
  eco.endExpPortal = 50;
  eco.expSpecialCoin = 7;
  eco.endPointsWin = 30;
  eco.endPointsPlay = 4;
  eco.endPointsRank = 2;
  eco.endPointsKill = 6;
  eco.economyLevels = {{1, 0, 100}, {2, 0, 250}};
  data.listMaps.resize(4);
  data.listMaps[3].maxPlayers = 16;
  return data;
}

// Counted lines are count times rate: 2 kills at 10 give 20, 3 chests at 3 give 9. The portal and
// the special coin are yes-or-no and add their rate once.
TEST(EndOfMatchTest, AMatchsRecordCountsEachLineAndTheRanksSoulPointsAreNeverNegative) {
  const GameInfoData catalogue = Catalogue();
  CharacterFields you;
  you.nickName = QString32(u"Kid");
  you.stat_Rank = 1;
  you.stat_Kills = 2;
  you.stat_GetChest = 3;
  you.stat_TotalPOC = 4;
  you.stat_Summons = 1;
  you.stat_EscapePortal = QBoolean(true);
  you.getPxSpecialCoin = QBoolean(true);
  you.totalRankExp = 300;
  you.totalMatchExp = 200;
  you.totalCoins = 50;
  you.totalSoulPoints = 80;
  you.skins.skinKid = 11;
  ResumeOverInfo info = MakeResumeOverInfo(you, catalogue, 3, 2);
  EXPECT_EQ(info.nickName, "Kid");
  EXPECT_EQ(info.killsKidsExp, 20);
  EXPECT_EQ(info.chestsExp, 9);
  EXPECT_EQ(info.chaosStonesExp, 20);
  EXPECT_EQ(info.summonHorrorsExp, 20);
  EXPECT_EQ(info.escapeExp, 50);
  EXPECT_EQ(info.emblemsExp, 7);
  EXPECT_EQ(info.soulPointsWin, 30);
  EXPECT_EQ(info.soulPointsPlay, 4);
  EXPECT_EQ(info.soulPointsDeaths, 12);
  // Two points for each place above the map's last: 16 players less rank 1 is 15, so 30.
  EXPECT_EQ(info.soulPointsRank, 2 * 15);
  EXPECT_EQ(info.idSkin, 11);
  EXPECT_EQ(info.idCharacter, 2);

  const struct {
    const char* name;
    int32_t rank, idMap, soulPointsRank;
  } ranks[] = {{"last of a full map", 16, 3, 0},
               {"past the map's player count", 20, 3, 0},
               {"a map the catalogue lacks", 1, 9, 0},
               {"no place", 0, 3, 0}};
  // Rank 20 on a 16-player map would come to 2 x (16 - 20) = -8 and is held at 0. Rank 0 means no
  // place, so it must not earn 2 x 16. The win points need no map: rank 1 on unknown map 9 still
  // gets its 30.
  for (const auto& c : ranks) {
    you.stat_Rank = c.rank;
    info = MakeResumeOverInfo(you, catalogue, c.idMap, 2);
    EXPECT_EQ(info.soulPointsRank, c.soulPointsRank) << c.name;
    EXPECT_EQ(info.soulPointsWin, c.rank == 1 ? 30 : 0) << c.name;
  }

  // A running total sums only the experience and the coins.
  ResumeOverInfo total;
  // The same record is added twice, so experience and coins double, 300 to 600 for the rank. Soul
  // points stay 0 although the match gave 80.
  total.Add(info);
  total.Add(info);
  EXPECT_EQ(total.rankExp, 600);
  EXPECT_EQ(total.matchExp, 400);
  EXPECT_EQ(total.coins, 100);
  EXPECT_EQ(total.soulPoints, 0);
}

// `full` means there is no next level to work towards, not merely a filled bar: 300 points of 250
// fill the bar to 1, yet `full` stays false and `needed` stays 250. Level 3 is below the cap of 5
// but has no entry in the list, so it is treated like the cap.
TEST(EndOfMatchTest, TheSoulPointBarIsFullAtTheCapAndForALevelTheEconomyLacks) {
  const GameInfoData catalogue = Catalogue();
  const struct {
    const char* name;
    int32_t level, points, cap;
    bool full;
    int32_t needed;
    float fill;
  } cases[] = {
      {"level 1 toward 100", 1, 50, 5, false, 100, 0.5f},
      {"level 2 toward 250", 2, 300, 5, false, 250, 1.0f},
      {"at the season's cap", 5, 10, 5, true, 0, 1.0f},
      {"level 0 reads no entry", 0, 10, 5, true, 0, 1.0f},
      {"a level past the list", 3, 10, 5, true, 0, 1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SoulPointsBar bar = MakeSoulPointsBar(c.level, c.points, c.cap, catalogue);
    EXPECT_EQ(bar.full, c.full);
    EXPECT_EQ(bar.needed, c.needed);
    EXPECT_FLOAT_EQ(bar.fill, c.fill);
  }
}

// The match's coins are added to the day's and reaching the limit exactly is enough: 1450 + 50 =
// 1500 brings the offer, 1400 + 50 = 1450 does not. A day already at its limit still brings it.
TEST(EndOfMatchTest, TheCoinOfferComesWhenTheMatchsCoinsReachTheDaysLimit) {
  EXPECT_TRUE(CoinOfferDue(50, 1450, 1500, false));
  EXPECT_TRUE(CoinOfferDue(50, 1500, 1500, false));
  EXPECT_FALSE(CoinOfferDue(50, 1400, 1500, false));
  EXPECT_FALSE(CoinOfferDue(0, 1500, 1500, false));  // no coins: nothing to multiply
  EXPECT_FALSE(CoinOfferDue(50, 1500, 1500, true));  // never in a duo party
}

}  // namespace
}  // namespace ht::test
