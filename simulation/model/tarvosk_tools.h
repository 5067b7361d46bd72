// Operations several match systems share: a bot's random team id, the spawn
// point a character is placed at, a character's end-of-match rewards and the
// bots' nickname table. They keep no state and read only the tick and
// MasterData, so every client computes the same results.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/simengine/entity.h"
#include "simulation/model/qstring.h"

namespace ht {

class Frame;
struct CharacterFields;

class TarvoskTools {
 public:
  static constexpr int kTeamIdLength = 10;
  static constexpr int kNicknameCount = 375;

  // Ten characters from A-Z then 0-9, one draw in [0, 36) each.
  static QString24 CreateTeamID(Frame& f);

  // The spawnPoint of the last other character (iteration order) with the
  // same teamId; none when no other character shares it.
  static EntityRef GetSpawnTeam(Frame& f, EntityRef character);

  // With a teammate already placed: that teammate's spawnPoint and firstSpawn
  // false. Otherwise firstSpawn true and the first free spawn point (a random
  // one when the set-up asks for random spawns), claimed for the character's
  // team; none when every point is claimed.
  static EntityRef GetSpawnPosition(Frame& f, EntityRef character, bool& firstSpawn);

  // Writes totalRankExp, totalMatchExp, totalSoulPoints and totalCoins from
  // the match statistics and the economy, each only while its daily
  // allowance lasts; nothing in private and tutorial games.
  static void CalculateExpEndMatch(CharacterFields& character);

  // The bots' nickname table, in its fixed order (UTF-8; at most 14 UTF-16 units each).
  static std::span<const std::string_view> GetIANames();
};

}  // namespace ht
