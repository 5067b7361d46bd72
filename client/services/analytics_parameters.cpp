/*
 * Turns the parameter and first-run step enumerations into names and back, and keeps the store of
 * parameter values. Both directions work from constant tables indexed by an enumerator's number,
 * so a table and its enumeration must stay in the same order. The store holds one map per value
 * type: setters write an entry, and getters go through a shared lookup that throws when the entry
 * is absent. InitParameters has to run before the defaults can be read, which the shared instance
 * does for itself on first use.
 */
#include "client/services/analytics_parameters.h"

#include <array>
#include <stdexcept>

namespace ht {

namespace {

// A name's position is its key's number. The array size catches a surplus name at build time, but
// a forgotten one would only leave an empty view at the end.
constexpr std::array<std::string_view, kBoolParamCount> kBoolNames = {"is_boss", "sale", "popUp", "quest_VIP",
                                                                      "duosParty"};
constexpr std::array<std::string_view, kIntParamCount> kIntNames = {
    "days_since_install", "step_number", "position", "time", "total_ammo", "total_life", "total_stones",
    "total_players", "game_kills", "reconected_times", "experience_obtained", "soulPoints_obtained",
    "total_amount", "level", "value", "item_id", "ad_number", "quest_id", "map_id", "X", "Y", "Z"};
constexpr std::array<std::string_view, kStringParamCount> kStringNames = {
    "first_open_date", "load_mark", "game_id", "end_type", "weapon_name", "weapon_rarity", "health_name",
    "map_name", "map_zone", "loot_type", "interactuable_type", "UI_element", "start_spectate", "ad_name",
    "ad_type", "ad_state", "game_type", "character", "currency_type", "virtual_currency_name", "source_id",
    "item_category", "offer_id", "quest_type", "quest_difficulty", "ad_error"};
constexpr std::array<std::string_view, kLastFtueStep + 1> kStepNames = {
    "NoName", "InitialLoad", "EndTweeners", "EndTerms", "EndLoadVersion", "EndLoadGameInfo",
    "EndCloudConnection", "EndLoadPlayer", "EndLoadAssetBundles", "EndLoadScene", "EndLoading", "Camera",
    "Movement", "Jump", "Chest", "Loot", "Crouch", "Heal", "Shot", "DefeatLoot", "DefendEnemy",
    "AppearVesperine", "Hide", "HoldHide", "ExitHide", "LootLast", "SummonHorror", "FindKid", "KillKid",
    "CancelSummon", "GoPortal"};

// Text for a number in any of the tables: with kIntNames, 16 gives "ad_number", while 22, one past
// the end, gives "22".
template <size_t N>
std::string NameOf(const std::array<std::string_view, N>& names, int32_t value) {
  // The sign is tested before the cast, because a negative number would become a huge size_t.
  if (value >= 0 && static_cast<size_t>(value) < N) return std::string(names[static_cast<size_t>(value)]);
  return std::to_string(value);
}

// The views point at string literals, so they stay valid for the whole run.
template <size_t N>
std::string_view ViewOf(const std::array<std::string_view, N>& names, int32_t value) {
  return value >= 0 && static_cast<size_t>(value) < N ? names[static_cast<size_t>(value)] : std::string_view();
}

// Linear, case-sensitive search; the index found is the key, so "X" in kIntNames gives 19.
template <class Key, size_t N>
std::optional<Key> ByName(const std::array<std::string_view, N>& names, std::string_view name) {
  for (size_t i = 0; i < N; ++i)
    if (names[i] == name) return static_cast<Key>(i);
  return std::nullopt;
}

template <class Map, class Key>
const auto& Read(const Map& map, Key key) {
  // Uses find, since operator[] would insert a zero or empty value and hide that nothing was
  // written.
  auto it = map.find(key);
  if (it == map.end()) throw std::out_of_range("the analytics parameter " + ToString(key) + " has no value");
  return it->second;
}

}  // namespace

std::string ToString(BOOL_PARAMS key) { return NameOf(kBoolNames, static_cast<int32_t>(key)); }
std::string ToString(INT_PARAMS key) { return NameOf(kIntNames, static_cast<int32_t>(key)); }
std::string ToString(STRING_PARAMS key) { return NameOf(kStringNames, static_cast<int32_t>(key)); }
// FLOAT_PARAMS has no enumerators and no name table, so the number is the only text available.
std::string ToString(FLOAT_PARAMS key) { return std::to_string(static_cast<int32_t>(key)); }
std::string ToString(FTUE_STEP_NAME step) { return NameOf(kStepNames, static_cast<int32_t>(step)); }
std::string_view KeyName(BOOL_PARAMS key) { return ViewOf(kBoolNames, static_cast<int32_t>(key)); }
std::string_view KeyName(INT_PARAMS key) { return ViewOf(kIntNames, static_cast<int32_t>(key)); }
std::string_view KeyName(STRING_PARAMS key) { return ViewOf(kStringNames, static_cast<int32_t>(key)); }
std::optional<INT_PARAMS> IntParamByName(std::string_view name) { return ByName<INT_PARAMS>(kIntNames, name); }
std::optional<STRING_PARAMS> StringParamByName(std::string_view name) {
  return ByName<STRING_PARAMS>(kStringNames, name);
}
std::optional<BOOL_PARAMS> BoolParamByName(std::string_view name) { return ByName<BOOL_PARAMS>(kBoolNames, name); }

PersistentDataObject& PersistentDataObject::instance() {
  // Usable before the first start-up initialises it (a test's match, a tool).
  static PersistentDataObject store = [] {
    PersistentDataObject fresh;
    fresh.InitParameters();
    return fresh;
  }();
  return store;
}

void PersistentDataObject::InitParameters() {
  // Emptying the maps also removes a map_id from an earlier match, which the loop below skips.
  // References obtained from GetString end here.
  boolDictionary = {};
  floatDictionary = {};
  intDictionary = {};
  stringDictionary = {};
  for (int32_t i = 0; i < kBoolParamCount; ++i) boolDictionary[static_cast<BOOL_PARAMS>(i)] = false;
  for (int32_t i = 0; i < kIntParamCount; ++i) {
    const auto key = static_cast<INT_PARAMS>(i);
    if (key == INT_PARAMS::map_id) continue;  // written by its only reader first
    // For these three, -1 means none, which keeps 0 usable as a real value.
    const bool none = key == INT_PARAMS::item_id || key == INT_PARAMS::ad_number || key == INT_PARAMS::quest_id;
    intDictionary[key] = none ? -1 : 0;
  }
  for (int32_t i = 0; i < kStringParamCount; ++i) stringDictionary[static_cast<STRING_PARAMS>(i)] = std::string();
  currentStep = FTUE_STEP_NAME::NoName;
}

bool PersistentDataObject::GetBool(BOOL_PARAMS key) const { return Read(boolDictionary, key); }
int32_t PersistentDataObject::GetInt(INT_PARAMS key) const { return Read(intDictionary, key); }
// No float gets a default, so this throws until SetFloat has written the key.
float PersistentDataObject::GetFloat(FLOAT_PARAMS key) const { return Read(floatDictionary, key); }
const std::string& PersistentDataObject::GetString(STRING_PARAMS key) const { return Read(stringDictionary, key); }

// Keeps the step and its number in agreement: Camera stores 11 under step_number. Writing
// step_number through SetInt would leave currentStep behind.
void PersistentDataObject::SetFtueStep(FTUE_STEP_NAME step) {
  currentStep = step;
  intDictionary[INT_PARAMS::step_number] = static_cast<int32_t>(step);
}

}  // namespace ht
