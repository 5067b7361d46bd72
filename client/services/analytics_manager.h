// AnalyticsManager: the game's happenings as named analytics events, each with its
// parameters in a fixed order, handed to the device's analytics service. Every event is
// the common parameters (install date and age; with a loaded profile, the player's
// progress), the match parameters for match events, then its own. No event operation
// lets a failure reach its caller: a failure drops that event and logs its prefix.
//
//   AnalyticsManager::instance().UIInteract("PLAY");
//   AnalyticsManager::instance().LevelStart({"FIRSTGAME", "Solo", false, 3});
//
// Privacy. The player's guid (the account's credential) and the device id leave only as
// pseudonyms -- HMAC-SHA256 under the installation's analytics key -- and only when the
// player accepted the terms and privacy notice at an age of at least `minimumAge` (the
// age the terms screen asks); otherwise neither is sent at all. The nickname is never
// sent.
//
// Each event takes the values it reports as arguments (or computes them) and writes them
// into the parameter store before reading them back, so no event carries what an earlier
// screen or match left behind.
//
// Catch-up: first-run steps ("ftue_landmark") are reported once per installation, every
// skipped step in order before the new one; season levels ("VIP_progression") once per
// level of a season. Their markers are the app object's, through `hooks`.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/services/analytics_parameters.h"
#include "platform/device/analytics_service.h"

namespace ht {

// An event's parameters in the order they were added; a name added twice throws
// std::invalid_argument (the event is dropped by its reporter). Cleared, it keeps its
// entries' room for the next event.
class AnalyticsParams {
 public:
  void Add(std::string_view name, std::string_view text);
  void Add(std::string_view name, const char* text) { Add(name, std::string_view(text)); }
  void Add(std::string_view name, const std::string& text) { Add(name, std::string_view(text)); }
  void Add(std::string_view name, int32_t number) { Entry(name) = number; }
  void Add(std::string_view name, bool flag) { Entry(name) = flag; }
  void Add(std::string_view name, double number) { Entry(name) = number; }
  void Add(BOOL_PARAMS key);    // from the store, by the key's name
  void Add(INT_PARAMS key);
  void Add(STRING_PARAMS key);
  std::span<const AnalyticsService::Parameter> entries() const { return {entries_.data(), used_}; }
  void Clear() { used_ = 0; }

 private:
  // The next entry, named: its value is the caller's to write.
  AnalyticsValue& Entry(std::string_view name);

  std::vector<AnalyticsService::Parameter> entries_;  // the first used_ are this event's
  size_t used_ = 0;
};

// What the common parameters read of the loaded profile (the profile layer fills it in).
struct AnalyticsProfile {
  std::string guid;
  int32_t totalGames = 0, totalVictories = 0;
  std::string kidName;
  int32_t kidLevel = 0;
  std::string horrorName;
  int32_t currentGems = 0, totalGems = 0, currentCoins = 0, totalCoins = 0, totalHPLevels = 0;
  int32_t vipLevel = 0;
  bool vip = false, payer = false, cloudConnected = false;
  int32_t amountAds = 0, leaguesRank = 0, leaguesTrophies = 0;
  std::vector<int32_t> kidTrophies;  // in the profile's kid list order
};

// What the player agreed to on the terms screen.
struct AnalyticsConsent {
  bool accepted = false;  // terms and privacy notice accepted
  int32_t age = 0;        // the age given there
};

// The match an event of a match belongs to, as "level_start" takes it.
struct LevelStartInfo {
  std::string gameId;    // the room's name, "FIRSTGAME" or "TUTORIAL"
  std::string gameType;  // the game mode's name
  bool duosParty = false;
  int32_t mapId = 0;
  bool masterClient = false;  // also "game_start"
};

// Where a character is at a match event: the match parameters besides game_id and
// game_type, which "level_start" wrote.
struct MatchPlace {
  int32_t time = 0;      // whole seconds of the match's time value
  std::string mapZone;   // zone name
  int32_t x = 0, y = 0, z = 0;  // the map cell: each coordinate to the nearest whole unit
};

class AnalyticsManager {
 public:
  struct Hooks {
    // Fills in every field of the loaded profile; false (nothing) before it has loaded.
    std::function<bool(AnalyticsProfile&)> profile;
    // The last first-run step reported on this installation, and storing a new one.
    std::function<int32_t()> ftueStep;
    std::function<void(int32_t)> storeFtueStep;
    // The season markers (season, last level reported; -1 each when none) and storing them.
    std::function<std::pair<int32_t, int32_t>()> seasonMarkers;
    std::function<void(int32_t, int32_t)> updateSeasonInfo;
    // What the player agreed to; without it no identifier is sent.
    std::function<AnalyticsConsent()> consent;
    // The server's current time (for the spectating time at the end of a match).
    std::function<std::chrono::system_clock::time_point()> serverTime;
    // The device's own identifier (before pseudonymising).
    std::function<std::string()> deviceId;
  };
  static inline Hooks hooks;
  // The key of the pseudonyms (an installation's analytics key); empty: none sent.
  static inline std::string pseudonymKey;
  static inline int32_t minimumAge = 13;

  static AnalyticsManager& instance();

  // Whether identifiers may be sent now, and an identifier's pseudonym under the key.
  static bool IdentifiersAllowed();
  static std::string Pseudonym(std::string_view identifier);

  // The reporter itself.
  void RecordEvent(std::string_view name, const AnalyticsParams& params);
  void AddDefaultParams(AnalyticsParams& params);
  void AddGameParams(AnalyticsParams& params);

  // Start-up.
  void LoadingEvent(FTUE_STEP_NAME mark);  // "loading_mark" (writes load_mark)
  void FirstOpen();
  void DeviceInfo();
  void Settings();
  void PlayerLoaded();
  void FtueStepEvent();  // after each PersistentDataObject::SetFtueStep
  void SkipTutorial();
  void ErrorAssetsBundles(const std::string& pack, const std::string& error);
  void VIPProgression(int32_t seasonId, int32_t seasonLevel);  // the profile's current season

  // Matches.
  void StartMatchmaking(const std::string& gameType, bool duosParty);
  void EndMatchmaking(const std::string& gameType, bool duosParty);
  void SceneLoaded(const std::string& gameType, bool duosParty);
  void LevelStart(const LevelStartInfo& match);
  void GameKill(const MatchPlace& at, bool isBoss, const std::string& weapon, const std::string& rarity);
  void GameDie(const MatchPlace& at, const std::string& weapon, const std::string& rarity);
  void GameHorrorSkill(const MatchPlace& at);
  void GameTransformation(const MatchPlace& at);
  void GameColectAmmo(const MatchPlace& at, const std::string& weapon, const std::string& loot, int32_t ammo);
  void GameColectWeapon(const MatchPlace& at, const std::string& rarity, const std::string& weapon,
                        const std::string& loot, int32_t ammo);
  void GameCollectHealth(const MatchPlace& at, const std::string& healthName, const std::string& loot,
                         int32_t amount);
  void GameUseHealth(const MatchPlace& at, const std::string& healthName, int32_t life);
  void Game_Interactuable(const MatchPlace& at, const std::string& type);
  void GameHide(const MatchPlace& at, const std::string& type, int32_t life);
  void GamePortalOpening(const MatchPlace& at, bool isBoss, int32_t players);
  void GamePortalReady(const MatchPlace& at, bool isBoss, int32_t players);
  void GamePortalEscape(const MatchPlace& at, int32_t players);
  void GameCollectStone(const MatchPlace& at, const std::string& loot, int32_t stones);
  // The end of the match for the local player (end_type and the results as the match
  // gave them). Nothing of the profile changes here: the backend counts victories.
  struct LevelEndInfo {
    std::string endType;
    int32_t position = 0, time = 0, experience = 0, soulPoints = 0;
    bool localDefeated = false;  // ended by the local player's defeat (or left): no "game_end"
    bool masterClient = false;
  };
  void LevelEnd(const LevelEndInfo& end);
  void AddReconnection();  // the local character reconnected
  // The game-over screen: a defeated player starts to watch (server time text).
  void StartSpectate(const std::string& serverTimeText);

  // Economy, ads, progression.
  void SpendVirtualCurrency(const std::string& currency, int32_t value, const std::string& sourceId,
                            int32_t itemId, const std::string& itemCategory, bool sale, bool popUp);
  void EarnVirtualCurrency(const std::string& currency, int32_t value, const std::string& sourceId);
  void RewardObtained(const std::string& itemCategory, int32_t value, const std::string& sourceId);
  void OfferBought(const std::string& offerId, bool sale);
  void OfferShowShop(const std::string& offerId, bool sale);
  void LevelUp(int32_t level, const std::string& character, const std::string& currencyType);
  void MissionStarted(const std::string& questType, int32_t questId, const std::string& difficulty, bool vip);
  void MissionCompleted(const std::string& questType, int32_t questId, const std::string& difficulty, bool vip);
  void OpenAdsBox();
  void OpenSoulBox();
  void RateUs(const std::string& state);
  // The ad flow writes ad_name, ad_type (and ad_number for ad-paid offers) first.
  void AdRequest(const std::string& adType, const std::string& adName, bool popUp);
  void AdView(int32_t state);  // ad_number back to -1 afterwards

  // A touch on a button, tab or link.
  void UIInteract(const std::string& element);

 private:
  // Builds and records one event; a failure drops it with the prefix logged.
  template <class Build>
  void Report(const char* name, const char* errorPrefix, Build build);
  void AddDeviceId(AnalyticsParams& params);
  void WritePlace(const MatchPlace& at);
  void MatchEvent(const char* name, const char* prefix, const MatchPlace& at,
                  const std::function<void(AnalyticsParams&)>& own);
  // An identifier's pseudonym, worked out again only when it or the key changed.
  struct KeptPseudonym {
    std::string key, identifier, pseudonym;
  };
  static const std::string& PseudonymOf(KeptPseudonym& kept, std::string_view identifier);

  // The storage each event is composed in (an event composed while another is, by a
  // hook, has its own), the profile read into it and the pseudonyms: kept between events.
  AnalyticsParams composing;
  bool composingInUse = false;
  AnalyticsProfile profile;
  KeptPseudonym playerPseudonym, devicePseudonym;
  std::string deviceId;
};

}  // namespace ht
