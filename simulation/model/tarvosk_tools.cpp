/*
 * Draws team ids, picks spawn points and works out end-of-match rewards from the frame, the
 * characters and MasterData. The spawn functions are tied together by the team id: a character
 * needs its teamId before it is placed, because the id is compared with the other characters' and
 * then written into the claimed point. Random draws come from the frame's generator, so their
 * number and order are part of the simulation's result. Rewards are computed from the character's
 * statistics as they stand at the call.
 */
#include "simulation/model/tarvosk_tools.h"

#include <array>
#include <utility>
#include <vector>

#include "platform/simengine/frame.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/loot_zone_spawn.h"

namespace ht {
namespace {

constexpr std::string_view kTeamIdAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

constexpr std::string_view kNicknames[] = {
#include "data/bots/bot_nicknames.inc"
};
static_assert(std::size(kNicknames) == TarvoskTools::kNicknameCount);

// The last other character's spawnPoint with the same team id, if any.
bool FindTeammateSpawn(Frame& f, EntityRef character, EntityRef& spawn) {
  const CharacterFields* self = std::as_const(f).Get<CharacterFields>(character);
  if (!self) return false;
  const QString24 team = self->teamId;
  bool found = false;
  f.ForEach<CharacterFields>([&](EntityRef e, CharacterFields& other) {
    // The walk goes on after a match, so a later teammate overwrites an earlier one. Without a
    // match, spawn keeps the caller's value.
    if (e == character || !(other.teamId == team)) return;
    spawn = other.spawnPoint;
    found = true;
  });
  return found;
}

// `any` tells a rank without a reward, such as 0 or 17, from a reward that is configured as zero.
int32_t CoinsForRank(const GameInfoData::Economy& eco, int32_t rank, bool& any) {
  any = true;
  if (rank == 1) return eco.endCoinsRank1;
  if (rank == 2) return eco.endCoinsRank2;
  if (rank == 3) return eco.endCoinsRank3;
  if (rank >= 4 && rank <= 7) return eco.endCoinsRank4_8;
  if (rank >= 8 && rank <= 12) return eco.endCoinsRank8_12;
  if (rank >= 13 && rank <= 16) return eco.endCoinsRank12_16;
  any = false;
  return 0;
}

}  // namespace

QString24 TarvoskTools::CreateTeamID(Frame& f) {
  // Made in place: an id is longer than a string's own room, and every bot's
  // set-up made one on the heap.
  std::array<char16_t, kTeamIdLength> id;
  for (char16_t& c : id) c = char16_t(kTeamIdAlphabet[size_t(f.RNG().Next(0, int32_t(kTeamIdAlphabet.size())))]);
  return QString24(std::u16string_view(id.data(), id.size()));
}

EntityRef TarvoskTools::GetSpawnTeam(Frame& f, EntityRef character) {
  EntityRef spawn;
  FindTeammateSpawn(f, character, spawn);
  return spawn;
}

EntityRef TarvoskTools::GetSpawnPosition(Frame& f, EntityRef character, bool& firstSpawn) {
  EntityRef spawn;
  // A teammate's point is reused before any draw or claim, so this path leaves the generator and
  // the spawn points untouched.
  if (FindTeammateSpawn(f, character, spawn)) {
    firstSpawn = false;
    return spawn;
  }
  firstSpawn = true;
  // The free points are counted, and the drawn one found by a second walk,
  // instead of listed: a list took heap room at every character's spawn.
  int32_t freeCount = 0;
  f.ForEach<const SpawnComponent>([&](EntityRef, const SpawnComponent& s) {
    if (s.teamID.IsEmpty()) ++freeCount;
  });
  int32_t index = 0;
  // Without random spawns nothing is drawn and index 0 picks the first free point.
  if (MasterData::gameExtraData().doRandomSpawns) index = f.RNG().Next(0, freeCount);
  if (freeCount == 0) return {};
  EntityRef chosen;
  int32_t at = 0;
  f.ForEach<const SpawnComponent>([&](EntityRef e, const SpawnComponent& s) {
    // This must apply the same test as the count above. The && advances `at` on free points only:
    // with points taken, free, free and index 1, the third is chosen.
    if (s.teamID.IsEmpty() && at++ == index) chosen = e;
  });
  if (const CharacterFields* self = std::as_const(f).Get<CharacterFields>(character))
    f.Get<SpawnComponent>(chosen)->teamID = self->teamId;
  return chosen;
}

void TarvoskTools::CalculateExpEndMatch(CharacterFields& c) {
  using Mode = GameExtraData::GameMode;
  const Mode mode = MasterData::gameExtraData().gameMode;
  if (mode == Mode::Private || mode == Mode::Tutorial) return;
  if (!MasterData::gameInfoData())
    throw CatalogueError("CalculateExpEndMatch: no catalogue has been set up");
  const GameInfoData::Economy& eco = MasterData::gameInfoData()->economy;
  const GameInfoData::Map& map = MasterData::CurrentMap();
  const FP factor = map.longGame ? fp::One : eco.factorShortGame;
  const int32_t maxPlayers = map.maxPlayers;

  if (c.expRemain > 0) {
    // Experience ignores the short-game factor. With 16 players, rank 1 earns 16 times endExpRank
    // and rank 16 earns it once.
    c.totalRankExp = eco.endExpRank * (maxPlayers - c.stat_Rank + 1);
    int32_t exp = eco.endExpKill * c.stat_Kills + eco.endExpSummon * c.stat_Summons +
                  eco.endExpChest * c.stat_GetChest + eco.endExpPOC * c.stat_TotalPOC +
                  eco.endExpKillHorror * c.stat_KillsHorror;
    if (c.stat_EscapePortal) exp += eco.endExpPortal;
    if (c.getPxSpecialCoin) exp += eco.expSpecialCoin;
    c.totalMatchExp = exp;
  }

  // When the allowance is used up, the old total stays as it was; it is not cleared.
  if (c.pointsRemain > 0) {
    FP points = factor * FP(eco.endPointsPlay);
    if (c.stat_Rank == 1) points += factor * FP(eco.endPointsWin);
    // The factor scales only the play and win points, not those for rank and kills. Rounding
    // happens once, on the sum.
    points += FP(eco.endPointsRank * (maxPlayers - c.stat_Rank));
    points += FP(eco.endPointsKill * c.stat_Kills);
    c.totalSoulPoints = points.AsRoundedInt();
  }

  if (c.coinsRemain > 0) {
    bool any = false;
    const int32_t amount = CoinsForRank(eco, c.stat_Rank, any);
    if (any) c.totalCoins = (factor * FP(amount)).AsRoundedInt();
  }
}

std::span<const std::string_view> TarvoskTools::GetIANames() { return kNicknames; }

}  // namespace ht
