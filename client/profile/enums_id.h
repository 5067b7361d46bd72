// EnumsID: the identifier enumerations shared by the profile and the screens. The
// numbers travel in the backend's JSON and are never renumbered.
#pragma once

#include <cstdint>

namespace ht {

// Plain numbers shared by several records: a mission's `idChallenges` holds a Challenges value,
// and a character record's `idCharacter` holds a Kids or a Horrors value in the same field. A new
// entry therefore takes an unused number, and an existing entry keeps its own.
struct EnumsID {
  enum class Kids : int32_t { Dovik = 0, Tessaly = 1, Brannock = 2, Ostley = 3, Renko = 4, Wrenna = 5 };
  // Starts at 1000 so a horror's number cannot meet a kid's: 1 is Tessaly while 1001 is Tavrin.
  enum class Horrors : int32_t { Vesperine = 1000, Tavrin = 1001 };
  enum class Lootboxes : int32_t { Free = 0, Soul = 1, Special = 2, Magic = 3, Mythic = 4 };
  // Mission kinds; each number is written in its name.
  enum class Challenges : int32_t {
    // No entry has an initialiser, so each value is its position in the list. An entry inserted or
    // removed midway would shift every later one away from the number in its name; new kinds go
    // after _61_Open_lootbox, and a retired kind has to keep its place.
    _0_Kill_X_players, _1_Play_X_games, _2_Survive_X_minutes_X_character, _3_Kill_X_players_X_character,
    _4_Play_X_games_X_character, _5_Open_X_chests, _6_See_X_ads, _7_Summon_horror_X_times, _8_Heal_X_amount,
    _9_Use_X_emojis, _10_Do_X_damage_X_character, _11_Empty, _12_Do_X_damage_X_weapon,
    _13_Kill_X_players_X_horror, _14_Kill_X_players_1_game, _15_Detect_X_players_X_horror,
    _16_Escape_portal_X_games, _17_Horror_X_kill_X_character_X_times, _18_Get_X_pieces,
    _19_Survive_open_portal_X_times, _20_Get_top_X_X_times, _21_Damage_X_amount_horrors, _22_Hide_X_time,
    _23_Get_X_legendary_weapon, _24_Summon_X_horror_X_games_distint, _25_Win_X_games_with_X_horror,
    _26_Do_X_headshots, _27_Summon_X_horror_X_times, _28_Use_ability_X_horror_X_times, _29_Get_X_weapons,
    _30_Open_X_chests_X_zone, _31_Win_X_games, _32_Win_X_games_X_character, _33_Use_healkit, _34_Use_X_apple,
    _35_Do_X_damage, _36_Visit_all_zones, _37_Kill_X_players_X_minutes, _38_Get_chaosstone_altar,
    _39_Open_X_hidden, _40_Use_button_play_again, _41_Open_X_closset, _42_Open_X_lockers,
    _43_Escape_portal_Ostley, _44_Stay_X_minutes_zone_horror_with_Dovik, _45_Get_X_weapons_Brannock,
    _46_Heal_X_apples_Tessaly, _47_Shot_duck, _48_Kill_after_hide, _49_Complete_tutorial,
    _50_Claim_free_coins_shop, _51_Levelup_character, _52_Complete_daily_missions, _53_Equip_skin,
    _54_Go_Facebook, _55_Go_Twitter, _56_Go_Instagram, _57_Go_TikTok, _58_Go_Discord, _59_Go_Youtube,
    _60_Complete_taskmanager, _61_Open_lootbox
  };
};

}  // namespace ht
