// PersistentDataObject: the in-memory blackboard of analytics parameters. Screens, match
// views and services write what an event needs, then call the event on AnalyticsManager,
// which reads the values back by key. Keys are four enumerations, one per value type;
// each enumerator's name is, letter for letter, the parameter name sent. The store also
// holds the current first-run step. Nothing is saved: InitParameters (at every start-up)
// replaces the maps and writes the defaults.
//
//   PersistentDataObject& store = PersistentDataObject::instance();
//   store.SetString(STRING_PARAMS::UI_element, "PLAY");
//   AnalyticsManager::instance().UIInteract();
//
// Events that carry a value the reporting code computes write it themselves right before
// sending (see AnalyticsManager), so an event never carries what an earlier screen left
// in a key it owns.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace ht {

enum class BOOL_PARAMS : int32_t { is_boss = 0, sale = 1, popUp = 2, quest_VIP = 3, duosParty = 4 };

enum class FLOAT_PARAMS : int32_t {};

enum class INT_PARAMS : int32_t {
  days_since_install = 0, step_number = 1, position = 2, time = 3, total_ammo = 4, total_life = 5,
  total_stones = 6, total_players = 7, game_kills = 8, reconected_times = 9, experience_obtained = 10,
  soulPoints_obtained = 11, total_amount = 12, level = 13, value = 14, item_id = 15, ad_number = 16,
  quest_id = 17, map_id = 18, X = 19, Y = 20, Z = 21,
};
inline constexpr int32_t kIntParamCount = 22;

enum class STRING_PARAMS : int32_t {
  first_open_date = 0, load_mark = 1, game_id = 2, end_type = 3, weapon_name = 4, weapon_rarity = 5,
  health_name = 6, map_name = 7, map_zone = 8, loot_type = 9, interactuable_type = 10, UI_element = 11,
  start_spectate = 12, ad_name = 13, ad_type = 14, ad_state = 15, game_type = 16, character = 17,
  currency_type = 18, virtual_currency_name = 19, source_id = 20, item_category = 21, offer_id = 22,
  quest_type = 23, quest_difficulty = 24, ad_error = 25,
};
inline constexpr int32_t kStringParamCount = 26;
inline constexpr int32_t kBoolParamCount = 5;

enum class FTUE_STEP_NAME : int32_t {
  NoName = 0, InitialLoad = 1, EndTweeners = 2, EndTerms = 3, EndLoadVersion = 4, EndLoadGameInfo = 5,
  EndCloudConnection = 6, EndLoadPlayer = 7, EndLoadAssetBundles = 8, EndLoadScene = 9, EndLoading = 10,
  Camera = 11, Movement = 12, Jump = 13, Chest = 14, Loot = 15, Crouch = 16, Heal = 17, Shot = 18,
  DefeatLoot = 19, DefendEnemy = 20, AppearVesperine = 21, Hide = 22, HoldHide = 23, ExitHide = 24,
  LootLast = 25, SummonHorror = 26, FindKid = 27, KillKid = 28, CancelSummon = 29, GoPortal = 30,
};
inline constexpr int32_t kLastFtueStep = 30;

// The parameter name of a key (its enumerator's name); a value without one gives its
// decimal text.
std::string ToString(BOOL_PARAMS key);
std::string ToString(INT_PARAMS key);
std::string ToString(STRING_PARAMS key);
std::string ToString(FLOAT_PARAMS key);
// The step's name ("EndTerms", "Camera"); a number without a step gives its decimal text.
std::string ToString(FTUE_STEP_NAME step);
// The key's name without a copy; empty for a key without one (ToString gives its number).
std::string_view KeyName(BOOL_PARAMS key);
std::string_view KeyName(INT_PARAMS key);
std::string_view KeyName(STRING_PARAMS key);
// The key of a parameter name, if it is one ("game_kills" -> INT_PARAMS::game_kills).
std::optional<INT_PARAMS> IntParamByName(std::string_view name);
std::optional<STRING_PARAMS> StringParamByName(std::string_view name);
std::optional<BOOL_PARAMS> BoolParamByName(std::string_view name);

class PersistentDataObject {
 public:
  // The one live store.
  static PersistentDataObject& instance();

  // New maps with every default: 0, false and "" except item_id, ad_number and quest_id
  // (-1); map_id has no value until "level_start" writes it; the current step NoName.
  void InitParameters();

  void SetBool(BOOL_PARAMS key, bool value) { boolDictionary[key] = value; }
  void SetInt(INT_PARAMS key, int32_t value) { intDictionary[key] = value; }
  void SetFloat(FLOAT_PARAMS key, float value) { floatDictionary[key] = value; }
  // Into the text already there: its room serves again.
  void SetString(STRING_PARAMS key, std::string_view value) { stringDictionary[key].assign(value); }
  // A key without a value throws std::out_of_range naming it (the event reading it is
  // dropped by its reporter).
  bool GetBool(BOOL_PARAMS key) const;
  int32_t GetInt(INT_PARAMS key) const;
  float GetFloat(FLOAT_PARAMS key) const;
  const std::string& GetString(STRING_PARAMS key) const;
  bool HasInt(INT_PARAMS key) const { return intDictionary.count(key) != 0; }

  // Sets the current step and stores its number under step_number.
  void SetFtueStep(FTUE_STEP_NAME step);
  FTUE_STEP_NAME GetFtueStep() const { return currentStep; }

 private:
  std::map<BOOL_PARAMS, bool> boolDictionary;
  std::map<FLOAT_PARAMS, float> floatDictionary;
  std::map<INT_PARAMS, int32_t> intDictionary;
  std::map<STRING_PARAMS, std::string> stringDictionary;
  FTUE_STEP_NAME currentStep = FTUE_STEP_NAME::NoName;
};

}  // namespace ht
