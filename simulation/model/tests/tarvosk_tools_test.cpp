// Team ids, spawn choice, end-of-match rewards and the bot nickname table.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "platform/simengine/frame.h"
#include "simulation/game/component_registration.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/loot_zone_spawn.h"
#include "simulation/model/qstring.h"
#include "simulation/model/tarvosk_tools.h"

namespace ht {
namespace {

using Mode = GameExtraData::GameMode;

// Gives each test a frame with registered components, cleared MasterData and a generator seeded
// with 42. MasterData is shared by the tests in the program, so it is cleared before and after;
// otherwise doRandomSpawns set by one test would reach the next.
class TarvoskToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterGameComponents();
    MasterData::Clear();
    f.RNG() = RNGSession(42);
  }
  void TearDown() override { MasterData::Clear(); }

  EntityRef Character(const char* team) {
    EntityRef e = f.Create();
    CharacterFields c{};
    c.teamId = QString24(team);
    f.Add<CharacterFields>(e, c);
    return e;
  }
  EntityRef Spawn() {
    EntityRef e = f.Create();
    f.Add<SpawnComponent>(e);
    return e;
  }
  // Places a character as the spawn placement does: keeps the point it is given.
  EntityRef Place(EntityRef character, bool& first) {
    EntityRef p = TarvoskTools::GetSpawnPosition(f, character, first);
    // Teammates placed later get their point from this field, so it has to be stored before the
    // next placement.
    f.Get<CharacterFields>(character)->spawnPoint = p;
    return p;
  }

  Frame f;
};

TEST_F(TarvoskToolsTest, TeamIdsAreTenCapitalsOrDigits) {
  std::set<char16_t> seen;
  for (int i = 0; i < 200; ++i) {
    // The copy holds the generator state from before the call; ten draws replayed on it must end
    // in the same state as the frame's generator.
    const RNGSession before = f.RNG();
    const std::u16string id = TarvoskTools::CreateTeamID(f).ToU16String();
    ASSERT_EQ(id.size(), 10u);
    for (char16_t ch : id) {
      EXPECT_TRUE((ch >= u'A' && ch <= u'Z') || (ch >= u'0' && ch <= u'9'));
      seen.insert(ch);
    }
    // Exactly ten draws.
    RNGSession replay = before;
    for (int d = 0; d < 10; ++d) replay.Next(0, 36);
    EXPECT_EQ(replay, f.RNG());
  }
  // 200 ids give 2000 characters, about 55 for each of the 36 symbols, so a symbol that never
  // turns up points to a wrong range.
  EXPECT_EQ(seen.size(), 36u);
}

TEST_F(TarvoskToolsTest, TeamsTakeFreeSpawnPointsInOrderAndShareThem) {
  const EntityRef s1 = Spawn(), s2 = Spawn();
  bool first = false;
  const EntityRef a1 = Character("AAA");
  EXPECT_EQ(Place(a1, first), s1);
  EXPECT_TRUE(first);
  EXPECT_EQ(f.Get<SpawnComponent>(s1)->teamID, QString24("AAA"));
  const EntityRef b1 = Character("BBB");
  EXPECT_EQ(Place(b1, first), s2);
  EXPECT_TRUE(first);

  // The teammate gets its friend's point, and no further point is claimed.
  const EntityRef a2 = Character("AAA");
  EXPECT_EQ(TarvoskTools::GetSpawnTeam(f, a2), s1);
  EXPECT_EQ(Place(a2, first), s1);
  EXPECT_FALSE(first);

  // Every point is claimed now.
  const RNGSession before = f.RNG();
  MasterData::gameExtraData().doRandomSpawns = true;
  const EntityRef c1 = Character("CCC");
  EXPECT_EQ(Place(c1, first), EntityRef{});
  EXPECT_TRUE(first);
  EXPECT_EQ(f.RNG(), before);  // an empty list draws nothing
  EXPECT_EQ(TarvoskTools::GetSpawnTeam(f, c1), EntityRef{});

  // A teammate that is not placed yet hands on its empty point as it is.
  const EntityRef c2 = Character("CCC");
  // c1 and c2 both get an empty point, so only the flag tells them apart: true for the first of a
  // team, false for one who follows a teammate.
  EXPECT_EQ(Place(c2, first), EntityRef{});
  EXPECT_FALSE(first);
}

TEST_F(TarvoskToolsTest, RandomSpawnsDrawAmongFreePoints) {
  MasterData::gameExtraData().doRandomSpawns = true;
  const EntityRef s[3] = {Spawn(), Spawn(), Spawn()};
  const EntityRef c = Character("AAA");
  // Taken before the call, the copy predicts the index with one draw from 0 to 2; comparing states
  // afterwards shows that the call drew exactly once.
  RNGSession expected = f.RNG();
  const int index = expected.Next(0, 3);
  bool first = false;
  EXPECT_EQ(TarvoskTools::GetSpawnPosition(f, c, first), s[index]);
  EXPECT_EQ(f.RNG(), expected);
}

// ---- end-of-match rewards ------------------------------------------------------

class RewardsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MasterData::Clear();
    auto info = std::make_shared<GameInfoData>();
    auto& e = info->economy;
    e.endExpRank = 5; e.endExpKill = 20; e.endExpSummon = 25; e.endExpChest = 2; e.endExpPOC = 4;
    e.endExpKillHorror = 30; e.endExpPortal = 40; e.expSpecialCoin = 50;
    e.endPointsPlay = 10; e.endPointsWin = 30; e.endPointsRank = 2; e.endPointsKill = 4;
    e.endCoinsRank1 = 120; e.endCoinsRank2 = 90; e.endCoinsRank3 = 70; e.endCoinsRank4_8 = 45;
    e.endCoinsRank8_12 = 25; e.endCoinsRank12_16 = 10;
    e.factorShortGame = fp::Half;
    GameInfoData::Map map;
    // Sixteen players set the scale for rank rewards: rank 3 earns (16 - 3 + 1) * 5 = 70
    // experience.
    map.maxPlayers = 16;
    map.longGame = true;
    info->listMaps = {map};
    catalogue = info;
    MasterData::gameInfoData() = info;
    MasterData::gameExtraData().gameMode = Mode::Solo;
    c.expRemain = c.pointsRemain = c.coinsRemain = 100;
  }
  void TearDown() override { MasterData::Clear(); }
  void SetLongGame(bool longGame) {
    // The catalogue is const, so a changed copy is installed in its place; copying from it also
    // drops edits made to the installed data.
    auto info = std::make_shared<GameInfoData>(*catalogue);
    info->listMaps[0].longGame = longGame;
    MasterData::gameInfoData() = info;
  }
  std::shared_ptr<const GameInfoData> catalogue;
  CharacterFields c{};
};

TEST_F(RewardsTest, WinnerOnALongMap) {
  c.stat_Rank = 1;
  c.stat_Kills = 3;
  c.stat_Summons = 1;
  c.stat_GetChest = 4;
  c.stat_TotalPOC = 2;
  c.stat_KillsHorror = 1;
  c.stat_EscapePortal = true;
  c.getPxSpecialCoin = true;
  TarvoskTools::CalculateExpEndMatch(c);
  EXPECT_EQ(c.totalRankExp, 16 * 5);
  EXPECT_EQ(c.totalMatchExp, 3 * 20 + 25 + 4 * 2 + 2 * 4 + 30 + 40 + 50);
  EXPECT_EQ(c.totalSoulPoints, 10 + 30 + 15 * 2 + 3 * 4);
  // An allowance opens or shuts a reward but does not cap it: with 100 left of each, the winner
  // still gets 221 match experience and 120 coins.
  EXPECT_EQ(c.totalCoins, 120);
}

TEST_F(RewardsTest, CoinsByRankOnAShortMap) {
  SetLongGame(false);
  // Ranks 8 and 12 sit on band edges and both take the 25-coin band, halved; rank 7 still earns
  // half of 45 and rank 13 half of 10.
  const struct { int rank; int coins; } cases[] = {
      {1, 60}, {2, 45}, {3, 35}, {4, 23}, {7, 23}, {8, 13}, {12, 13}, {13, 5}, {16, 5}};
  for (const auto& k : cases) {
    CharacterFields x = c;
    x.stat_Rank = k.rank;
    TarvoskTools::CalculateExpEndMatch(x);
    EXPECT_EQ(x.totalCoins, k.coins) << "rank " << k.rank;  // 22.5 -> 23, 12.5 -> 13, 2.5 -> 3 style
  }
  // Five coins at half rate round up to 3.
  auto info = std::make_shared<GameInfoData>(*MasterData::gameInfoData());
  // This copy starts from the installed data and not from catalogue, which would bring back the
  // long map and its full rate.
  info->economy.endCoinsRank3 = 5;
  MasterData::gameInfoData() = info;
  c.stat_Rank = 3;
  TarvoskTools::CalculateExpEndMatch(c);
  EXPECT_EQ(c.totalCoins, 3);
  // Points for playing are scaled, the rank and kill terms are not; experience never is.
  EXPECT_EQ(c.totalSoulPoints, 5 + 13 * 2);
  EXPECT_EQ(c.totalRankExp, 14 * 5);
}

TEST_F(RewardsTest, RankOutsideTheTableKeepsCoins) {
  for (int rank : {0, 17, -1}) {
    CharacterFields x = c;
    x.totalCoins = 77;
    x.stat_Rank = rank;
    TarvoskTools::CalculateExpEndMatch(x);
    EXPECT_EQ(x.totalCoins, 77) << rank;
    // Rank experience is neither clamped nor skipped: rank 0 gives 85, rank 17 gives 0 and rank -1
    // gives 90.
    EXPECT_EQ(x.totalRankExp, (16 - rank + 1) * 5) << rank;
  }
}

TEST_F(RewardsTest, PrivateTutorialAndUsedUpAllowancesChangeNothing) {
  for (Mode mode : {Mode::Private, Mode::Tutorial}) {
    MasterData::gameExtraData().gameMode = mode;
    CharacterFields x = c;
    x.stat_Rank = 1;
    // Starting totals of 1, 2, 3 and 4 add up to 10, so a reward added or a total reset to zero
    // would change the sum.
    x.totalCoins = 1; x.totalRankExp = 2; x.totalMatchExp = 3; x.totalSoulPoints = 4;
    TarvoskTools::CalculateExpEndMatch(x);
    EXPECT_EQ(x.totalCoins + x.totalRankExp + x.totalMatchExp + x.totalSoulPoints, 10);
  }
  MasterData::gameExtraData().gameMode = Mode::Duos;
  CharacterFields bot{};  // a bot's allowances are 0
  bot.stat_Rank = 1;
  bot.stat_Kills = 5;
  TarvoskTools::CalculateExpEndMatch(bot);
  EXPECT_EQ(bot.totalCoins + bot.totalRankExp + bot.totalMatchExp + bot.totalSoulPoints, 0);
  // Each allowance is independent.
  CharacterFields x = c;
  x.stat_Rank = 1;
  x.coinsRemain = 0;
  TarvoskTools::CalculateExpEndMatch(x);
  EXPECT_EQ(x.totalCoins, 0);
  EXPECT_GT(x.totalSoulPoints, 0);
}

// ---- bot nicknames ---------------------------------------------------------------

TEST(BotNicknames, TableOf375DistinctHandlesThatFitANickname) {
  const auto names = TarvoskTools::GetIANames();
  ASSERT_EQ(names.size(), 375u);
  std::set<std::string_view> distinct(names.begin(), names.end());
  EXPECT_EQ(distinct.size(), 375u);
  int withDigits = 0, accented = 0;
  for (std::string_view n : names) {
    // Lengths are taken in UTF-16 units, the measure QString32 uses for its limit of 15, and not
    // in UTF-8 bytes.
    const std::u16string units = Utf8ToUtf16(n);
    EXPECT_GE(units.size(), 2u) << n;
    EXPECT_LE(units.size(), 14u) << n;
    EXPECT_NO_THROW(QString32{n});
    if (n.find_first_of("0123456789") != std::string_view::npos) ++withDigits;
    // A name has fewer units than bytes as soon as it holds a character beyond ASCII; ë, for one,
    // is two bytes but one unit.
    if (units.size() != n.size()) ++accented;
  }
  // Integer division makes the limits 75 and 125, so 76 to 124 names may hold a digit.
  EXPECT_GT(withDigits, 375 / 5);
  EXPECT_LT(withDigits, 375 / 3);
  EXPECT_EQ(accented, 1);
}

}  // namespace
}  // namespace ht
