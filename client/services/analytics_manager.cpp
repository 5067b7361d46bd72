/*
 * Builds the game's analytics events and hands them to the analytics service. An event method
 * first writes the values that later events share into the persistent store, then calls Report,
 * which runs a build function over a parameter list and sends it through RecordEvent. Match events
 * go through MatchEvent, which adds the place and the match's own data. The composing list is
 * reused from event to event, and an exception while building drops that event with a warning
 * instead of reaching the game. Player and device ids leave only as pseudonyms and only with
 * consent.
 */
#include "client/services/analytics_manager.h"

#include <cfenv>
#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

#include <fmt/format.h>

#include "client/foundation/game_settings.h"
#include "client/foundation/tarvosk_utils.h"
#include "platform/crypto/signed_token.h"
#include "platform/engine/device.h"
#include "platform/engine/localisation.h"
#include "platform/engine/log.h"

namespace ht {

namespace {

PersistentDataObject& Store() { return PersistentDataObject::instance(); }

// A match's events as most matches report, each with the common parameters (six kids'
// trophies among them), the match's and its own.
constexpr size_t kMatchEventRoom = 16, kEventParameterRoom = 48;

// To `decimals` places, ties to even (0.25 -> 0.2, 2.5 -> 2, 3.5 -> 4).
double RoundTiesToEven(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  // nearbyint follows the thread's rounding mode, so the mode is set for this one call and put
  // back afterwards; other floating-point code would otherwise run under a changed mode. For 1.75
  // to one place: 17.5 becomes 18, then 1.8.
  const int mode = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const double rounded = std::nearbyint(value * scale) / scale;
  std::fesetround(mode);
  return rounded;
}

std::string TierName(int32_t tier) {
  static constexpr const char* kNames[] = {"Low", "Mid", "High", "Ultra", "Auto"};
  // A tier outside the table is sent as its number, so 7 gives "7" and -1 gives "-1" instead of
  // reading past the names.
  return tier >= 0 && tier < 5 ? kNames[tier] : std::to_string(tier);
}

}  // namespace

// Finds the slot for a new parameter. Only the first used_ entries belong to the current event;
// later ones are left from earlier events and are taken again before the list grows. The returned
// reference holds until the next call, which may move the entries, and the value in it is still
// the old one, so the caller has to overwrite it.
AnalyticsValue& AnalyticsParams::Entry(std::string_view name) {
  for (size_t i = 0; i < used_; ++i)
    if (entries_[i].first == name)
      throw std::invalid_argument("the parameter " + std::string(name) + " is added twice");
  if (used_ == entries_.size()) entries_.emplace_back();
  auto& [key, value] = entries_[used_++];
  key.assign(name);
  return value;
}
void AnalyticsParams::Add(std::string_view name, std::string_view text) {
  AnalyticsValue& value = Entry(name);
  // Into the text already there, so its room serves again.
  if (auto* kept = std::get_if<std::string>(&value)) kept->assign(text);
  else value.emplace<std::string>(text);
}
namespace {

// A stored parameter under its name, or its number for a key without one.
template <class Key, class Value>
void AddStored(AnalyticsParams& params, Key key, const Value& value) {
  const std::string_view name = KeyName(key);
  if (name.empty()) params.Add(ToString(key), value);
  else params.Add(name, value);
}

}  // namespace

// The keyed overloads read the store at the moment the event is built, so the value has to be
// written before the parameter is added.
void AnalyticsParams::Add(BOOL_PARAMS key) { AddStored(*this, key, Store().GetBool(key)); }
void AnalyticsParams::Add(INT_PARAMS key) { AddStored(*this, key, Store().GetInt(key)); }
void AnalyticsParams::Add(STRING_PARAMS key) { AddStored(*this, key, Store().GetString(key)); }

AnalyticsManager& AnalyticsManager::instance() {
  static AnalyticsManager manager;
  return manager;
}

// Without a key or a consent hook the answer is no. The hook is asked on each call, so a withdrawn
// consent takes effect with the next event.
bool AnalyticsManager::IdentifiersAllowed() {
  if (pseudonymKey.empty() || !hooks.consent) return false;
  const AnalyticsConsent consent = hooks.consent();
  return consent.accepted && consent.age >= minimumAge;
}

// A keyed hash: the same identifier under the same key gives the same 64 hex digits, which lets
// events of one player be joined without carrying the identifier. Changing the key changes every
// pseudonym.
std::string AnalyticsManager::Pseudonym(std::string_view identifier) { return HmacSha256Hex(pseudonymKey, identifier); }

// Hashes again only when the key or the identifier differs from the kept one, since nearly all
// events ask for the same player. The reference points into `kept` and changes with the next
// recomputation; player and device have a slot each, so they do not push each other out.
const std::string& AnalyticsManager::PseudonymOf(KeptPseudonym& kept, std::string_view identifier) {
  if (kept.pseudonym.empty() || kept.key != pseudonymKey || kept.identifier != identifier) {
    kept.pseudonym = Pseudonym(identifier);
    kept.key = pseudonymKey;
    kept.identifier.assign(identifier);
  }
  return kept.pseudonym;
}

// Builds and sends one event. The shared list is cleared and filled again, which saves
// allocations; a Report called from inside a build function gets a list of its own, or it would
// clear the outer event halfway. Sending comes after the build has finished, so an exception there
// sends nothing rather than part of an event.
template <class Build>
void AnalyticsManager::Report(const char* name, const char* errorPrefix, Build build) {
  AnalyticsParams own;
  const bool nested = composingInUse;
  AnalyticsParams& params = nested ? own : composing;
  composingInUse = true;
  try {
    params.Clear();
    build(params);
    RecordEvent(name, params);
  } catch (const std::exception& e) {
    EngineLog::Warning(fmt::format("{}{} - event \"{}\" dropped", errorPrefix, e.what(), name));
  }
  // Back to the value found on entry, after a failure too: an inner call leaves the list marked as
  // taken for the outer one, and the outermost call frees it.
  composingInUse = nested;
}

void AnalyticsManager::RecordEvent(std::string_view name, const AnalyticsParams& params) {
  // The log discards what it is given: the event's parameter lines are not built for it
  // (a kill in a match records one, and each line took a few strings).
  TarvoskUtils::Log("[ANALYTICS] Event", name, Color{1, 0.92f, 0.016f, 1});
  AnalyticsService::Shared().Send(name, params.entries());
}

// Adds what nearly every event carries. The two install parameters need no profile; when the hook
// is absent or returns false, the event goes out with those alone. The hook fills the member
// profile anew for each event, so the figures are the current ones.
void AnalyticsManager::AddDefaultParams(AnalyticsParams& params) {
  params.Add(STRING_PARAMS::first_open_date);
  params.Add(INT_PARAMS::days_since_install);
  if (!hooks.profile || !hooks.profile(this->profile)) return;
  const AnalyticsProfile* profile = &this->profile;
  // The guid is the account's credential: only its pseudonym, and only with consent.
  if (IdentifiersAllowed()) params.Add("player_id", PseudonymOf(playerPseudonym, profile->guid));
  params.Add("total_games", profile->totalGames);
  params.Add("total_victories", profile->totalVictories);
  params.Add("kid_name", profile->kidName);
  params.Add("kid_level", profile->kidLevel);
  params.Add("horror_name", profile->horrorName);
  params.Add("current_gems", profile->currentGems);
  params.Add("total_gems", profile->totalGems);
  params.Add("current_coins", profile->currentCoins);
  params.Add("total_coins", profile->totalCoins);
  params.Add("total_hp_levels", profile->totalHPLevels);
  params.Add("VIP_level", profile->vipLevel);
  params.Add("VIP", profile->vip);
  params.Add("payer", profile->payer);
  params.Add("cloud_connected", profile->cloudConnected);
  params.Add("amount_ads", profile->amountAds);
  params.Add("leagues_rank", profile->leaguesRank);
  params.Add("leagues_trophies", profile->leaguesTrophies);
  for (size_t i = 0; i < profile->kidTrophies.size(); ++i) {
    char name[48];
    // format_to_n writes no more than the buffer holds but returns the full length, hence the min.
    // The index starts at 0 and is padded to two digits: the first kid becomes
    // "leagues_character00_trophies", 28 characters of the 48.
    const auto written = fmt::format_to_n(name, sizeof name, "leagues_character{:02}_trophies", i);
    params.Add(std::string_view(name, std::min(written.size, sizeof name)), profile->kidTrophies[i]);
  }
}

// Reads the match's identity and place back from the store. LevelStart writes the game id and
// type, and WritePlace the time, zone and coordinates, so both have to run before the build.
void AnalyticsManager::AddGameParams(AnalyticsParams& params) {
  params.Add(STRING_PARAMS::game_id);
  params.Add(INT_PARAMS::time);
  params.Add(STRING_PARAMS::game_type);
  params.Add(STRING_PARAMS::map_name);
  params.Add(STRING_PARAMS::map_zone);
  params.Add(INT_PARAMS::X);
  params.Add(INT_PARAMS::Y);
  params.Add(INT_PARAMS::Z);
}

void AnalyticsManager::AddDeviceId(AnalyticsParams& params) {
  // Returns before the device is asked for its id, so without consent the id is not even read
  // here.
  if (!IdentifiersAllowed()) return;
  deviceId = hooks.deviceId ? hooks.deviceId() : TarvoskUtils::GetDeviceID();
  params.Add("device_id", PseudonymOf(devicePseudonym, deviceId));
}

// ---- start-up ----------------------------------------------------------------------------

void AnalyticsManager::LoadingEvent(FTUE_STEP_NAME mark) {
  Report("loading_mark", "LOADING EVENT ", [&](AnalyticsParams& p) {
    // Written inside the build function, so a failure here is caught by Report like any other.
    Store().SetString(STRING_PARAMS::load_mark, ToString(mark));
    AddDefaultParams(p);
    AddDeviceId(p);
    p.Add(STRING_PARAMS::load_mark);
  });
}

void AnalyticsManager::FirstOpen() {
  Report("first_open", "FIRST OPEN ", [&](AnalyticsParams& p) {
    AddDefaultParams(p);
    AddDeviceId(p);
  });
}

void AnalyticsManager::DeviceInfo() {
  Report("device_info", "DEVICE INFO EVENT ", [&](AnalyticsParams& p) {
    AddDefaultParams(p);
    AddDeviceId(p);
    // Yields a whole-number property or throws. One missing or differently typed property costs
    // the entire event: without maxTextureSize, no device_info is sent and the warning names that
    // property.
    auto number = [](std::string_view property) -> int32_t {
      const std::optional<SystemValue> v = SystemInfo::Property(property);
      if (v && std::holds_alternative<int64_t>(*v)) return static_cast<int32_t>(std::get<int64_t>(*v));
      throw std::runtime_error("the system information has no " + std::string(property));
    };
    p.Add("graphicsMemorySize", SystemInfo::graphicsMemorySize());
    p.Add("graphicsShaderLevel", number("graphicsShaderLevel"));
    p.Add("maxTextureSize", number("maxTextureSize"));
    p.Add("systemMemorySize", SystemInfo::systemMemorySize());
    p.Add("processorType", SystemInfo::processorType());
    p.Add("processorFrequency", number("processorFrequency"));
  });
}

void AnalyticsManager::Settings() {
  Report("settings", "SETTINGS ", [&](AnalyticsParams& p) {
    AddDefaultParams(p);
    p.Add("autoFire", GameSettings::Autofire());
    p.Add("autoAim", GameSettings::AimAssistance());
    p.Add("openDoors", GameSettings::AutoDoor());
    p.Add("music", GameSettings::MenuMusic());
    p.Add("sfxGame", GameSettings::GameSFX());
    // Camera sensitivity keeps one decimal and aim sensitivity none, so 1.25 is sent as 1.2 for
    // the camera and as 1 for the aim.
    p.Add("camera_sensibility", RoundTiesToEven(GameSettings::CameraSensitivity(), 1));
    p.Add("aim_sensibility", RoundTiesToEven(GameSettings::AimSensitivity(), 0));
    p.Add("graphics", TierName(GameSettings::Quality()));
    p.Add("resolution", TierName(GameSettings::Resolution()));
    p.Add("language", Localisation::Current().currentLanguage());
  });
}

void AnalyticsManager::PlayerLoaded() {
  Report("player_loaded", "PLAYER LOADED EVENT ", [&](AnalyticsParams& p) { AddDefaultParams(p); });
}

void AnalyticsManager::SkipTutorial() {
  Report("skip_tutorial", "SKIP TUTORIAL ", [&](AnalyticsParams& p) { AddDefaultParams(p); });
}

// Sends one event for each tutorial step between the last one stored and the target in the store,
// so steps that were jumped over still appear. With 3 stored and a target of 6 it sends 4, 5 and
// 6; a target already reached sends nothing. Without the ftueStep hook it counts from step 1.
void AnalyticsManager::FtueStepEvent() {
  try {
    const int32_t target = Store().GetInt(INT_PARAMS::step_number);
    int32_t last = hooks.ftueStep ? hooks.ftueStep() : 0;
    if (last >= target) {
      TarvoskUtils::Log(fmt::format("FTUE_STEP-FAILED: {}", target), Color{1, 0.92f, 0.016f, 1});
      return;
    }
    for (int32_t n = last + 1; n <= target; ++n) {
      // Each step has a list of its own, because this loop calls RecordEvent directly and does not
      // go through Report's shared one.
      AnalyticsParams p;
      AddDeviceId(p);
      p.Add("step_number", std::to_string(n));
      RecordEvent("ftue_landmark", p);
      TarvoskUtils::Log(fmt::format("FTUE-STEP-SENT: {}", n), Color{0, 1, 0, 1});
      // Stored at once: an interrupted catch-up resumes after the last step sent.
      if (hooks.storeFtueStep) hooks.storeFtueStep(n);
    }
  } catch (const std::exception& e) {
    EngineLog::Warning(fmt::format("FTUESTEPEVENT {}", e.what()));
  }
}

void AnalyticsManager::ErrorAssetsBundles(const std::string& pack, const std::string& error) {
  Report("error_assets_bundles", "ERROR ASSETS BUNDLES ", [&](AnalyticsParams& p) {
    AddDefaultParams(p);
    AddDeviceId(p);
    p.Add("asset_bundle", pack);
    p.Add("error_type", error);
  });
}

// Sends an event for each season level not yet reported. With markers at season 4, level 7, a call
// for season 4, level 9 sends 8 and 9. A call for season 5, level 2 resets the marker to -1 and
// sends 0, 1 and 2. Both hooks are needed: without the marker being stored, the same levels would
// go out again on the next call.
void AnalyticsManager::VIPProgression(int32_t seasonId, int32_t seasonLevel) {
  try {
    if (!hooks.seasonMarkers || !hooks.updateSeasonInfo) return;
    auto [seasonIndex, levelIndex] = hooks.seasonMarkers();
    if (seasonId != seasonIndex) {
      // The new season is stored before the level test, so the change is kept even if there is no
      // level to send.
      hooks.updateSeasonInfo(seasonId, -1);
      levelIndex = -1;
    }
    if (levelIndex >= seasonLevel) return;
    for (int32_t i = levelIndex + 1; i <= seasonLevel; ++i) {
      AnalyticsParams p;
      AddDefaultParams(p);
      p.Add("season_id", seasonId);
      p.Add("season_level", i);
      RecordEvent("VIP_progression", std::move(p));
      // Moved on after each event, so an exception in the loop leaves the levels already sent
      // marked as sent.
      hooks.updateSeasonInfo(seasonId, i);
    }
  } catch (const std::exception& e) {
    EngineLog::Warning(fmt::format("VIP PROGRESION LEVEL UP {}", e.what()));
  }
}

// ---- matches -----------------------------------------------------------------------------

void AnalyticsManager::StartMatchmaking(const std::string& gameType, bool duosParty) {
  Report("start_matchmaking", "START MATCHMAKING", [&](AnalyticsParams& p) {
    AddDefaultParams(p);
    p.Add("game_type", gameType);
    p.Add("duosParty", duosParty);
  });
}

void AnalyticsManager::EndMatchmaking(const std::string& gameType, bool duosParty) {
  Report("end_matchmaking", "END MATCHMAKING ", [&](AnalyticsParams& p) {
    AddDefaultParams(p);
    p.Add("game_type", gameType);
    p.Add("duosParty", duosParty);
  });
}

void AnalyticsManager::SceneLoaded(const std::string& gameType, bool duosParty) {
  Report("scene_loaded", "SCENE LOADED ", [&](AnalyticsParams& p) {
    AddDefaultParams(p);
    p.Add("game_type", gameType);
    p.Add("duosParty", duosParty);
  });
}

// Opens a match: stores its identity, resets what is counted during it and then reports the start.
// The writes come first because the event reads these values by key, as do later match events and
// LevelEnd. Skipping the resets would carry kills, reconnections and spectating over from the
// previous match.
void AnalyticsManager::LevelStart(const LevelStartInfo& match) {
  PersistentDataObject& store = Store();
  store.SetString(STRING_PARAMS::game_id, match.gameId);
  store.SetString(STRING_PARAMS::game_type, match.gameType);
  store.SetInt(INT_PARAMS::game_kills, 0);
  store.SetInt(INT_PARAMS::reconected_times, 0);
  store.SetString(STRING_PARAMS::start_spectate, "");
  store.SetBool(BOOL_PARAMS::duosParty, match.duosParty);
  store.SetInt(INT_PARAMS::map_id, match.mapId);
  // A new match starts with no place of the last one.
  WritePlace(MatchPlace{});
  // The events a match reports (kills, pickups, a transformation) are kept in room made
  // now, not taken from the heap while it runs.
  AnalyticsService::Shared().MakeRoom(kMatchEventRoom, kEventParameterRoom);
  Report("level_start", "LEVEL START ", [&](AnalyticsParams& p) {
    AddDefaultParams(p);
    p.Add(STRING_PARAMS::game_id);
    p.Add(STRING_PARAMS::game_type);
    p.Add(BOOL_PARAMS::duosParty);
    p.Add(INT_PARAMS::map_id);
  });
  // The master client adds a game_start with just the game id, so matches can be counted apart
  // from the level_start that each client reports.
  if (match.masterClient)
    Report("game_start", "LEVEL START ", [&](AnalyticsParams& p) { p.Add(STRING_PARAMS::game_id); });
}

// Puts the moment and position into the store, where AddGameParams picks them up. The five values
// are written together, so an event does not mix the zone of one place with the coordinates of
// another.
void AnalyticsManager::WritePlace(const MatchPlace& at) {
  PersistentDataObject& store = Store();
  store.SetInt(INT_PARAMS::time, at.time);
  store.SetString(STRING_PARAMS::map_zone, at.mapZone);
  store.SetInt(INT_PARAMS::X, at.x);
  store.SetInt(INT_PARAMS::Y, at.y);
  store.SetInt(INT_PARAMS::Z, at.z);
}

// The common path of the in-match events: place first, then the default, game and own parameters.
// `own` may be empty, as for GameHorrorSkill. It must not add a name that the two shared groups
// already use, since a repeated name drops the event.
void AnalyticsManager::MatchEvent(const char* name, const char* prefix, const MatchPlace& at,
                                  const std::function<void(AnalyticsParams&)>& own) {
  WritePlace(at);
  Report(name, prefix, [&](AnalyticsParams& p) {
    AddDefaultParams(p);
    AddGameParams(p);
    if (own) own(p);
  });
}

void AnalyticsManager::GameKill(const MatchPlace& at, bool isBoss, const std::string& weapon,
                                const std::string& rarity) {
  Store().SetBool(BOOL_PARAMS::is_boss, isBoss);
  Store().SetString(STRING_PARAMS::weapon_name, weapon);
  Store().SetString(STRING_PARAMS::weapon_rarity, rarity);
  MatchEvent("game_kill", "GAME KILL ", at, [](AnalyticsParams& p) {
    p.Add(BOOL_PARAMS::is_boss);
    p.Add(STRING_PARAMS::weapon_name);
    p.Add(STRING_PARAMS::weapon_rarity);
  });
  // Counted after the event and outside its build function, so a kill whose event was dropped
  // still counts. LevelStart sets the count to 0 and LevelEnd reports it: three kills give
  // game_kills 3.
  Store().SetInt(INT_PARAMS::game_kills, Store().GetInt(INT_PARAMS::game_kills) + 1);
}

// Shares the weapon keys with GameKill and the pickups. Both are overwritten here before the
// build, so the event does not repeat the weapon of an earlier one.
void AnalyticsManager::GameDie(const MatchPlace& at, const std::string& weapon, const std::string& rarity) {
  Store().SetString(STRING_PARAMS::weapon_name, weapon);
  Store().SetString(STRING_PARAMS::weapon_rarity, rarity);
  MatchEvent("game_die", "GAME DIE ", at, [](AnalyticsParams& p) {
    p.Add(STRING_PARAMS::weapon_name);
    p.Add(STRING_PARAMS::weapon_rarity);
  });
}

void AnalyticsManager::GameHorrorSkill(const MatchPlace& at) {
  MatchEvent("game_horror_skill", "GAME HORROR SKILL ", at, nullptr);
}

void AnalyticsManager::GameTransformation(const MatchPlace& at) {
  MatchEvent("game_transformation", "GAME TRANSFORMATION ", at, nullptr);
}

// The lambda captures nothing: weapon, loot and ammo reach it through the store. The rarity left
// there by an earlier event is not added, as this event has none of its own.
void AnalyticsManager::GameColectAmmo(const MatchPlace& at, const std::string& weapon, const std::string& loot,
                                      int32_t ammo) {
  Store().SetString(STRING_PARAMS::weapon_name, weapon);
  Store().SetString(STRING_PARAMS::loot_type, loot);
  Store().SetInt(INT_PARAMS::total_ammo, ammo);
  MatchEvent("game_collect_ammo", "GAME COLLECT AMMO ", at, [](AnalyticsParams& p) {
    p.Add(STRING_PARAMS::weapon_name);
    p.Add(STRING_PARAMS::loot_type);
    p.Add(INT_PARAMS::total_ammo);
  });
}

// Uses the same total_ammo key as GameColectAmmo and adds the rarity, which has to be stored here
// before the build reads it.
void AnalyticsManager::GameColectWeapon(const MatchPlace& at, const std::string& rarity, const std::string& weapon,
                                        const std::string& loot, int32_t ammo) {
  Store().SetString(STRING_PARAMS::weapon_rarity, rarity);
  Store().SetString(STRING_PARAMS::weapon_name, weapon);
  Store().SetString(STRING_PARAMS::loot_type, loot);
  Store().SetInt(INT_PARAMS::total_ammo, ammo);
  MatchEvent("game_collect_weapon", "GAME COLLECT WEAPON ", at, [](AnalyticsParams& p) {
    p.Add(STRING_PARAMS::weapon_rarity);
    p.Add(STRING_PARAMS::weapon_name);
    p.Add(STRING_PARAMS::loot_type);
    p.Add(INT_PARAMS::total_ammo);
  });
}

void AnalyticsManager::GameCollectHealth(const MatchPlace& at, const std::string& healthName,
                                         const std::string& loot, int32_t amount) {
  Store().SetString(STRING_PARAMS::health_name, healthName);
  Store().SetString(STRING_PARAMS::loot_type, loot);
  Store().SetInt(INT_PARAMS::total_amount, amount);
  MatchEvent("game_collect_health", "GAME COLLECT HEALTH ", at, [](AnalyticsParams& p) {
    p.Add(STRING_PARAMS::health_name);
    p.Add(STRING_PARAMS::loot_type);
    p.Add(INT_PARAMS::total_amount);
  });
}

// total_life is shared with GameHide, so each of the two writes its own figure just before
// reporting.
void AnalyticsManager::GameUseHealth(const MatchPlace& at, const std::string& healthName, int32_t life) {
  Store().SetString(STRING_PARAMS::health_name, healthName);
  Store().SetInt(INT_PARAMS::total_life, life);
  MatchEvent("game_use_health", "GAME USE HEALTH ", at, [](AnalyticsParams& p) {
    p.Add(STRING_PARAMS::health_name);
    p.Add(INT_PARAMS::total_life);
  });
}

void AnalyticsManager::Game_Interactuable(const MatchPlace& at, const std::string& type) {
  Store().SetString(STRING_PARAMS::interactuable_type, type);
  MatchEvent("game_interactuable", "GAME INTERACTUABLE ", at,
             [](AnalyticsParams& p) { p.Add(STRING_PARAMS::interactuable_type); });
}

void AnalyticsManager::GameHide(const MatchPlace& at, const std::string& type, int32_t life) {
  Store().SetString(STRING_PARAMS::interactuable_type, type);
  Store().SetInt(INT_PARAMS::total_life, life);
  MatchEvent("game_hide", "GAME HIDE ", at, [](AnalyticsParams& p) {
    p.Add(STRING_PARAMS::interactuable_type);
    p.Add(INT_PARAMS::total_life);
  });
}

// Opening and ready events carry the same two parameters, so the two stages of a portal can be
// compared directly.
void AnalyticsManager::GamePortalOpening(const MatchPlace& at, bool isBoss, int32_t players) {
  Store().SetBool(BOOL_PARAMS::is_boss, isBoss);
  Store().SetInt(INT_PARAMS::total_players, players);
  MatchEvent("game_portal_opening", "GAME PORTAL OPENING ", at, [](AnalyticsParams& p) {
    p.Add(BOOL_PARAMS::is_boss);
    p.Add(INT_PARAMS::total_players);
  });
}

void AnalyticsManager::GamePortalReady(const MatchPlace& at, bool isBoss, int32_t players) {
  Store().SetBool(BOOL_PARAMS::is_boss, isBoss);
  Store().SetInt(INT_PARAMS::total_players, players);
  MatchEvent("game_portal_ready", "GAME PORTAL READY ", at, [](AnalyticsParams& p) {
    p.Add(BOOL_PARAMS::is_boss);
    p.Add(INT_PARAMS::total_players);
  });
}

// Leaves is_boss out: the store still holds the value of an earlier kill or portal event, which
// says nothing about this escape.
void AnalyticsManager::GamePortalEscape(const MatchPlace& at, int32_t players) {
  Store().SetInt(INT_PARAMS::total_players, players);
  MatchEvent("game_portal_escape", "GAME PORTAL ESCAPE ", at,
             [](AnalyticsParams& p) { p.Add(INT_PARAMS::total_players); });
}

void AnalyticsManager::GameCollectStone(const MatchPlace& at, const std::string& loot, int32_t stones) {
  Store().SetString(STRING_PARAMS::loot_type, loot);
  Store().SetInt(INT_PARAMS::total_stones, stones);
  MatchEvent("game_collect_stone", "GAME COLLECT STONE ", at, [](AnalyticsParams& p) {
    p.Add(STRING_PARAMS::loot_type);
    p.Add(INT_PARAMS::total_stones);
  });
}

// No event is sent here. The count lives in the store, is zeroed by LevelStart and goes out with
// level_end.
void AnalyticsManager::AddReconnection() {
  Store().SetInt(INT_PARAMS::reconected_times, Store().GetInt(INT_PARAMS::reconected_times) + 1);
}

// Marks when spectating began. The text has to be one that TryParseDateString reads, or LevelEnd
// drops its level_end event, and it should come from the same clock as hooks.serverTime, from
// which it is subtracted.
void AnalyticsManager::StartSpectate(const std::string& serverTimeText) {
  Store().SetString(STRING_PARAMS::start_spectate, serverTimeText);
}

// Closes a match: stores the result, works out the time spent spectating and reports both with the
// counters gathered since LevelStart. A player who did not spectate is reported with 0 seconds, as
// is one for whom no serverTime hook is set.
void AnalyticsManager::LevelEnd(const LevelEndInfo& end) {
  PersistentDataObject& store = Store();
  store.SetString(STRING_PARAMS::end_type, end.endType);
  store.SetInt(INT_PARAMS::position, end.position);
  store.SetInt(INT_PARAMS::time, end.time);
  store.SetInt(INT_PARAMS::experience_obtained, end.experience);
  store.SetInt(INT_PARAMS::soulPoints_obtained, end.soulPoints);
  Report("level_end", "LEVEL END ", [&](AnalyticsParams& p) {
    int32_t spectated = 0;
    const std::string since = store.GetString(STRING_PARAMS::start_spectate);
    if (!since.empty()) {
      // Cleared before it is parsed, so a mark that does not read is given up with this event and
      // cannot spoil the next one.
      store.SetString(STRING_PARAMS::start_spectate, "");
      TarvoskUtils::DateTime from;
      if (!TarvoskUtils::TryParseDateString(since, from))
        throw std::runtime_error("the spectating start \"" + since + "\" does not read");
      if (hooks.serverTime) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(hooks.serverTime() - from).count();
        // Whole seconds, never below 0: from 12:00:00 to 12:01:35 gives 95, while a server time
        // earlier than the mark gives 0.
        spectated = static_cast<int32_t>(std::max<int64_t>(0, seconds));
      }
    }
    AddDefaultParams(p);
    p.Add(INT_PARAMS::reconected_times);
    p.Add("espectated_time", spectated);
    p.Add(STRING_PARAMS::game_id);
    p.Add(INT_PARAMS::game_kills);
    p.Add(INT_PARAMS::position);
    p.Add(STRING_PARAMS::end_type);
    p.Add(INT_PARAMS::time);
    p.Add(INT_PARAMS::experience_obtained);
    p.Add(INT_PARAMS::soulPoints_obtained);
    p.Add(STRING_PARAMS::game_type);
    p.Add(BOOL_PARAMS::duosParty);
  });
  // Sent by a master client that was not itself defeated. It stands outside the level_end build,
  // so a dropped level_end does not take it along.
  if (end.masterClient && !end.localDefeated)
    Report("game_end", "LEVEL END ", [&](AnalyticsParams& p) { p.Add(STRING_PARAMS::game_id); });
}

// ---- economy, ads, progression -----------------------------------------------------------

void AnalyticsManager::SpendVirtualCurrency(const std::string& currency, int32_t value, const std::string& sourceId,
                                            int32_t itemId, const std::string& itemCategory, bool sale, bool popUp) {
  Report("spend_virtual_currency", "SPEND VIRTUAL CURRENCY ", [&](AnalyticsParams& p) {
    AddDefaultParams(p);
    p.Add("virtual_currency_name", currency);
    p.Add("value", value);
    p.Add("source_id", sourceId);
    p.Add("item_id", itemId);
    p.Add("item_category", itemCategory);
    p.Add("sale", sale);
    p.Add("popUp", popUp);
  });
}

// From the economy events on, most values are passed straight to the build function instead of
// through the store, since no later event needs them. The parameter names match those of
// spend_virtual_currency, so income and spending can be set against each other.
void AnalyticsManager::EarnVirtualCurrency(const std::string& currency, int32_t value, const std::string& sourceId) {
  Report("earn_virtual_currency", "EARN VIRTUAL CURRENCY ", [&](AnalyticsParams& p) {
    AddDefaultParams(p);
    p.Add("virtual_currency_name", currency);
    p.Add("value", value);
    p.Add("source_id", sourceId);
  });
}

void AnalyticsManager::RewardObtained(const std::string& itemCategory, int32_t value, const std::string& sourceId) {
  Report("reward_obtained", "REWARD OBTAINED ", [&](AnalyticsParams& p) {
    AddDefaultParams(p);
    p.Add("item_category", itemCategory);
    p.Add("value", value);
    p.Add("source_id", sourceId);
  });
}

void AnalyticsManager::OfferBought(const std::string& offerId, bool sale) {
  Report("offer_bought", "OFFER BOUGHT ", [&](AnalyticsParams& p) {
    AddDefaultParams(p);
    p.Add("offer_id", offerId);
    p.Add("sale", sale);
  });
}

// Carries the same parameters as offer_bought, so an offer shown can be matched with its purchase
// by offer_id.
void AnalyticsManager::OfferShowShop(const std::string& offerId, bool sale) {
  Report("offer_show_shop", "OFFER SHOW SHOP ", [&](AnalyticsParams& p) {
    AddDefaultParams(p);
    p.Add("offer_id", offerId);
    p.Add("sale", sale);
  });
}

void AnalyticsManager::LevelUp(int32_t level, const std::string& character, const std::string& currencyType) {
  Report("level_up", "LEVEL UP ", [&](AnalyticsParams& p) {
    AddDefaultParams(p);
    p.Add("level", level);
    p.Add("character", character);
    p.Add("currency_type", currencyType);
  });
}

void AnalyticsManager::MissionStarted(const std::string& questType, int32_t questId, const std::string& difficulty,
                                      bool vip) {
  Report("mission_started", "MISSION STARTED ", [&](AnalyticsParams& p) {
    AddDefaultParams(p);
    p.Add("quest_type", questType);
    p.Add("quest_id", questId);
    p.Add("quest_difficulty", difficulty);
    p.Add("quest_VIP", vip);
  });
}

// Repeats the four quest parameters of mission_started, so the two events can be paired; a name
// changed in one has to change in the other.
void AnalyticsManager::MissionCompleted(const std::string& questType, int32_t questId,
                                        const std::string& difficulty, bool vip) {
  Report("mission_completed", "MISSION COMPLETED BOUGHT ", [&](AnalyticsParams& p) {
    AddDefaultParams(p);
    p.Add("quest_type", questType);
    p.Add("quest_id", questId);
    p.Add("quest_difficulty", difficulty);
    p.Add("quest_VIP", vip);
  });
}

void AnalyticsManager::OpenAdsBox() {
  Report("open_adsbox", "ADSBOX ", [&](AnalyticsParams& p) { AddDefaultParams(p); });
}

void AnalyticsManager::OpenSoulBox() {
  Report("open_soulbox", "ADSBOX ", [&](AnalyticsParams& p) { AddDefaultParams(p); });
}

void AnalyticsManager::RateUs(const std::string& state) {
  Report("rate_us", "RATE US ", [&](AnalyticsParams& p) {
    AddDefaultParams(p);
    p.Add("rate_state", state);
  });
}

// The type and name are also stored because AdView, which comes later and receives only a state,
// reads them back to say which ad it concerns.
void AnalyticsManager::AdRequest(const std::string& adType, const std::string& adName, bool popUp) {
  Store().SetString(STRING_PARAMS::ad_type, adType);
  Store().SetString(STRING_PARAMS::ad_name, adName);
  Report("ad_request", "AD REQUEST ", [&](AnalyticsParams& p) {
    AddDefaultParams(p);
    p.Add("ad_type", adType);
    p.Add("ad_name", adName);
    p.Add("popUp", popUp);
  });
}

// Reports how an ad ended. AdsBridge sends 1 for a paid rewarded ad or a closed interstitial, 0
// for a rewarded ad closed without a reward, and -1 for a failed load.
void AnalyticsManager::AdView(int32_t state) {
  Report("ad_view", "AD VIEW ", [&](AnalyticsParams& p) {
    AddDefaultParams(p);
    p.Add(STRING_PARAMS::ad_type);
    p.Add(STRING_PARAMS::ad_name);
    p.Add("ad_state", std::to_string(state));
    p.Add(INT_PARAMS::ad_number);
    // The error text stays in the store after a failure, so it is added for -1 alone; otherwise a
    // later successful view would carry an old error.
    if (state == -1) p.Add(STRING_PARAMS::ad_error);
  });
  // The count of ads still to watch belongs to the ad it was written for.
  Store().SetInt(INT_PARAMS::ad_number, -1);
}

void AnalyticsManager::UIInteract(const std::string& element) {
  Store().SetString(STRING_PARAMS::UI_element, element);
  Report("UI_interact", "UI INTERACT ", [&](AnalyticsParams& p) {
    AddDefaultParams(p);
    p.Add(STRING_PARAMS::UI_element);
  });
}

}  // namespace ht
