/*
 * Connects the running match, the player's profile and the app objects to the analytics manager.
 * InstallServiceReporters fills the manager's hooks and installs two static reporters; from then
 * on game code calls the reporter interfaces, and these look up the player, room or frames at the
 * time of the event and pass plain values on. Match counters go by text key into
 * PersistentDataObject, where LevelEnd picks up its figures, so they must be stored before it is
 * called. UninstallServiceReporters takes the same connections down again.
 */
#include "client/services/wiring/service_reporters.h"

#include <cstdlib>

#include <fmt/format.h>

#include "client/foundation/events_manager.h"
#include "client/foundation/ui_touch_report.h"
#include "client/online/game_director.h"
#include "client/online/game_manager.h"
#include "client/online/game_version_manager.h"
#include "client/online/match_services.h"
#include "client/online/network_director.h"
#include "client/online/simulation_runner.h"
#include "client/profile/game_info_manager.h"
#include "client/profile/player_manager.h"
#include "client/profile/profile_screens.h"
#include "client/services/analytics_manager.h"
#include "client/services/rate_us_manager.h"
#include "platform/crypto/signed_token.h"
#include "platform/engine/log.h"
#include "platform/simengine/engine_components.h"
#include "platform/simengine/frame.h"
#include "simulation/model/character_fields.h"

namespace ht {

namespace {

AnalyticsManager& Analytics() { return AnalyticsManager::instance(); }

// The table follows the numeric order of GameMode, so the two must change together. A value
// outside it is sent as its number: 1 gives "Duos", 7 gives "7".
std::string GameModeName(GameExtraData::GameMode mode) {
  static constexpr const char* kNames[] = {"Solo", "Duos", "Private", "Tutorial"};
  const auto i = static_cast<int32_t>(mode);
  return i >= 0 && i < 4 ? kNames[i] : std::to_string(i);
}

// Indexed by zone number: 3 gives "Church", while 6 or -1 comes out as decimal text. These texts
// are the values sent in events, so rewording one changes the reported data.
std::string ZoneName(int32_t zone) {
  static constexpr const char* kNames[] = {"Outside", "School", "Laberynth", "Church", "Cementery", "GreenHouse"};
  return zone >= 0 && zone < 6 ? kNames[zone] : std::to_string(zone);
}

// Matches the slot's own number, not its place in the list. Null when the character has no fields
// in this frame or no slot carries the selected number; the weapon texts are then empty.
const Inventory* SelectedSlot(const Frame& frame, EntityRef character) {
  const CharacterFields* c = frame.Get<CharacterFields>(character);
  if (c == nullptr) return nullptr;
  for (const Inventory& slot : frame.ReadList(c->inventorySlots()))
    if (slot.slot == c->selectedItem) return &slot;
  return nullptr;
}

const SimulationRunner* Running() { return SimulationRunner::running; }

EntityRef LocalCharacter() {
  GameDirector* director = GameDirector::instance;
  if (director == nullptr || director->localPlayerView == nullptr) return EntityRef::None();
  return MatchWorld::Get().ViewEntity(director->localPlayerView);
}

// Every field written, its texts and list in the room they had.
bool LoadedProfile(AnalyticsProfile& p) {
  const PlayerManager* player = PlayerManager::instance;
  // Returning before the first write leaves the caller's profile as it was.
  if (player == nullptr || !player->isPlayerLoaded) return false;
  const PlayerDataBase& d = player->data;
  p.guid = d.guid;
  p.totalGames = d.totalGames;
  p.totalVictories = d.totalVictories;
  const GameInfoData& catalogue = GameInfoManager::data();
  // The caller's object may hold an earlier profile, so the names and the trophy list are emptied
  // first. A selected id that the catalogue lacks leaves the name empty.
  p.kidName.clear();
  for (const auto& c : catalogue.listCharacters)
    if (c.idCharacters == d.kidSelected) p.kidName = c.name;
  p.horrorName.clear();
  for (const auto& c : catalogue.listHorrors)
    if (c.idCharacters == d.horrorSelected) p.horrorName = c.name;
  // Level 0 remains when the selected kid is not in the profile's list; the trophies keep the
  // order of that list.
  p.kidLevel = 0;
  p.kidTrophies.clear();
  for (const auto& kid : d.charactersManager.listKids) {
    if (kid.idCharacter == d.kidSelected) p.kidLevel = kid.level;
    p.kidTrophies.push_back(kid.totalTrophies);
  }
  p.currentGems = d.gems;
  p.totalGems = d.totalGems;
  p.currentCoins = d.coins;
  p.totalCoins = d.totalCoins;
  p.totalHPLevels = d.totalHPLevels;
  p.vipLevel = d.seasonManager.currentSeason.level;
  p.vip = d.seasonManager.currentSeason.purchased;
  p.payer = d.payer;
  p.cloudConnected = player->IsGameServicesConnected();
  p.amountAds = d.amountAds;
  p.leaguesRank = player->CurrentRank();
  p.leaguesTrophies = d.totalTrophies();
  return true;
}

std::pair<std::string, bool> SelectedMatchKind() {
  const PlayerManager* player = PlayerManager::instance;
  if (player == nullptr) return {"", false};
  return {GameModeName(player->gameModeSelected()), player->data.allowParty};
}

// The match's analytics over the manager: each event's values read fresh from the match.
class ServicesMatchAnalytics final : public MatchAnalytics {
 public:
  void SetInt(const std::string& key, int32_t value) override {
    // A key that IntParamByName does not know is ignored.
    if (auto k = IntParamByName(key)) PersistentDataObject::instance().SetInt(*k, value);
  }
  void AddToInt(const std::string& key, int32_t amount) override {
    // Reconnections are counted by the analytics manager, one call per unit, so an amount of 2
    // makes two calls. The spelling of the key has to match the caller's.
    if (key == "reconected_times") {
      for (int32_t i = 0; i < amount; ++i) Analytics().AddReconnection();
    } else if (auto k = IntParamByName(key)) {
      PersistentDataObject& store = PersistentDataObject::instance();
      store.SetInt(*k, store.GetInt(*k) + amount);
    }
  }
  void SetString(const std::string& key, const std::string& value) override {
    if (auto k = StringParamByName(key)) PersistentDataObject::instance().SetString(*k, value);
  }

  void LevelStart() override {
    LevelStartInfo info;
    // A client means an online match, whose room supplies the id. Without one, the id tells the
    // tutorial from the first real game.
    const auto& client = NetworkDirector::Client;
    if (client) {
      const mp::Room* room = client->CurrentRoom();
      if (room == nullptr) {
        EngineLog::Warning("LEVEL START the multiplayer client is in no room - event \"level_start\" dropped");
        return;
      }
      info.gameId = room->name;
      info.masterClient = client->IsMasterClient();
    } else {
      const PlayerManager* player = PlayerManager::instance;
      const bool tutorialDone = player != nullptr && player->data.tutorialGame;
      const bool tutorialMode = player != nullptr && player->gameModeSelected() == GameExtraData::GameMode::Tutorial;
      // "FIRSTGAME" needs both a finished tutorial and a mode other than Tutorial; with no player
      // both flags are false and the id is "TUTORIAL".
      info.gameId = tutorialDone && !tutorialMode ? "FIRSTGAME" : "TUTORIAL";
    }
    std::tie(info.gameType, info.duosParty) = SelectedMatchKind();
    info.mapId = GameInfoManager::dataExtra().idMap;
    Analytics().LevelStart(info);
  }

  void LevelEnd(bool win, const std::string& endType, bool localDefeated) override {
    // A public match won counts in the local profile at once: the match results sent
    // right after carry the totals with this match in them.
    if (PlayerManager* player = PlayerManager::instance; win && player != nullptr && player->gameModePublic())
      ++player->data.totalVictories;
    // Position, time, experience and soul points are whatever was stored last under these keys;
    // nothing is computed here.
    PersistentDataObject& store = PersistentDataObject::instance();
    AnalyticsManager::LevelEndInfo end;
    end.endType = endType;
    end.position = store.GetInt(INT_PARAMS::position);
    end.time = store.GetInt(INT_PARAMS::time);
    end.experience = store.GetInt(INT_PARAMS::experience_obtained);
    end.soulPoints = store.GetInt(INT_PARAMS::soulPoints_obtained);
    end.localDefeated = localDefeated;
    end.masterClient = NetworkDirector::Client && NetworkDirector::Client->IsMasterClient();
    Analytics().LevelEnd(end);
  }

  void GameKill(EntityRef source) override {
    // The event is dropped when no match is running or it has no verified frame yet.
    const Frame* verified = Verified();
    if (verified == nullptr) return;
    // A source without character fields is reported as not being the boss, with empty weapon
    // texts.
    const CharacterFields* killer = verified->Get<CharacterFields>(source);
    Analytics().GameKill(Place(*verified, source), killer != nullptr && bool(killer->isBoss),
                         WeaponNameOf(*verified, source), WeaponRarityOf(*verified, source));
  }
  void GameDie(EntityRef target) override {
    const Frame* verified = Verified();
    if (verified == nullptr) return;
    Analytics().GameDie(Place(*verified, target), WeaponNameOf(*verified, target), WeaponRarityOf(*verified, target));
  }
  void GamePortalEscape() override {
    const Frame* verified = Verified();
    if (verified == nullptr) return;
    // Counts the characters not killed in the verified frame. Bosses have the same CharacterFields
    // and are counted too.
    int32_t inPlay = 0;
    for (EntityRef e : verified->Filter<CharacterFields>())
      if (!bool(verified->Get<CharacterFields>(e)->isKilled)) ++inPlay;
    Analytics().GamePortalEscape(Place(*verified, LocalCharacter()), inPlay);
  }
  void EarnVirtualCurrency(const std::string& currency, int32_t value, const std::string& source) override {
    Analytics().EarnVirtualCurrency(currency, value, source);
  }
  void SceneLoaded() override {
    const auto [type, party] = SelectedMatchKind();
    Analytics().SceneLoaded(type, party);
  }
  void GameTransformation(EntityRef character) override {
    if (const Frame* verified = Verified()) Analytics().GameTransformation(Place(*verified, character));
  }
  void GameHorrorSkill(EntityRef character) override {
    if (const Frame* verified = Verified()) Analytics().GameHorrorSkill(Place(*verified, character));
  }

 private:
  static const Frame* Verified() { return Running() != nullptr ? Running()->VerifiedFrame() : nullptr; }
  static MatchPlace Place(const Frame& verified, EntityRef character) {
    return PlaceOf(verified, Running() != nullptr ? Running()->PredictedFrame() : nullptr, character,
                   MatchWorld::Get().MatchTimeSeconds());
  }
};

// The profile's reward reports: each with the source its operation set just before.
class ServicesProfileAnalytics final : public ProfileAnalytics {
 public:
  // The source stays in force until the next call, so it has to be set before RewardObtained.
  void SetSource(const std::string& sourceId) override { source = sourceId; }
  void RewardObtained(const std::string& itemCategory, int32_t value) override {
    Analytics().RewardObtained(itemCategory, value, source);
  }
  // The mission events carry the mission that progressed, as the pool set it just before.
  void NamedEvent(const std::string& name) override {
    // The mission belongs to the base class and is read at the moment of the event; setting it
    // afterwards has no effect on that event.
    if (name == "mission_started")
      Analytics().MissionStarted(mission.questType, mission.questId, mission.questDifficulty, mission.questVip);
    else if (name == "mission_completed")
      Analytics().MissionCompleted(mission.questType, mission.questId, mission.questDifficulty, mission.questVip);
    else if (name == "open_soulbox")
      Analytics().OpenSoulBox();
    else if (name == "open_adsbox")
      Analytics().OpenAdsBox();
    else
      EngineLog::Warning("analytics: no event is named '" + name + "'");
  }

 private:
  std::string source;
};

// The interfaces are handed plain pointers to these two, so they have to outlive the install
// function and are static objects.
ServicesMatchAnalytics matchAnalytics;
ServicesProfileAnalytics profileAnalytics;

// Each season change of the hub: the levels of the profile's current season not reported yet.
void OnSeasonChanged() {
  const PlayerManager* player = PlayerManager::instance;
  if (player == nullptr || !player->isPlayerLoaded) return;
  const auto& season = player->data.seasonManager.currentSeason;
  Analytics().VIPProgression(season.idSeasons, season.level);
}

}  // namespace

int32_t RoundToCell(int64_t raw) {
  constexpr int64_t kOne = int64_t{1} << 16;
  // The shift rounds toward minus infinity, so the remainder is never negative and one comparison
  // serves both signs. For -2.5 the raw value is -163840: whole is -3 and fraction 32768, exactly
  // half, and because -3 is odd it goes up to -2. For 10.5 whole is 10, which is even and stays.
  int64_t whole = raw >> 16;  // floor
  const int64_t fraction = raw - whole * kOne;
  if (fraction > kOne / 2 || (fraction == kOne / 2 && (whole & 1) != 0)) ++whole;
  return static_cast<int32_t>(whole);
}

MatchPlace PlaceOf(const Frame& verified, const Frame* predicted, EntityRef character, double matchTime) {
  MatchPlace at;
  // The cast cuts the fraction off: 12.9 seconds becomes 12.
  at.time = static_cast<int32_t>(matchTime);
  const CharacterFields* c = verified.Get<CharacterFields>(character);
  // A character missing from the verified frame counts as zone 0, "Outside".
  at.mapZone = ZoneName(c != nullptr ? c->currentZone : 0);
  // The predicted position comes first, and the verified one stands in when there is no predicted
  // frame or it lacks the character's transform. With neither, x, y and z keep the defaults of
  // MatchPlace.
  const Transform3D* t = predicted != nullptr ? predicted->Get<Transform3D>(character) : nullptr;
  if (t == nullptr) t = verified.Get<Transform3D>(character);
  if (t != nullptr) {
    at.x = RoundToCell(t->position.X.raw);
    at.y = RoundToCell(t->position.Y.raw);
    at.z = RoundToCell(t->position.Z.raw);
  }
  return at;
}

std::string WeaponNameOf(const Frame& frame, EntityRef character) {
  const Inventory* slot = SelectedSlot(frame, character);
  if (slot == nullptr) return "";
  const int32_t id = slot->weapon.weaponGameData.id;
  // The slot decides which names the id belongs to: id 0 is "Bat" in slot 0 but "Shotgun" in
  // another slot. Ids without a name come out as numbers.
  if (slot->slot == 0) return id == 0 ? "Bat" : std::to_string(id);
  static constexpr const char* kRanged[] = {"Shotgun", "MachineGun", "Slingshot", "HandGun"};
  return id >= 0 && id < 4 ? kRanged[id] : std::to_string(id);
}

std::string WeaponRarityOf(const Frame& frame, EntityRef character) {
  const Inventory* slot = SelectedSlot(frame, character);
  if (slot == nullptr) return "";
  static constexpr const char* kRarities[] = {"Common", "Rare", "Epic", "Legendary"};
  const int32_t r = slot->weapon.weaponGameData.rarity;
  // Rarity 2 gives "Epic", 5 gives "5"; the table follows the numeric order of the field.
  return r >= 0 && r < 4 ? kRarities[r] : std::to_string(r);
}

bool InstallServiceReporters(const ServiceReporterSettings& settings, std::string* why) {
  // The hooks look their objects up on each call instead of holding pointers, so they can be
  // installed before the player or app objects exist.
  AnalyticsManager::Hooks& hooks = AnalyticsManager::hooks;
  hooks.profile = LoadedProfile;
  hooks.consent = [] {
    const GameManager* app = GameManager::instance;
    return app != nullptr ? AnalyticsConsent{app->acceptedTerms, app->currentAge} : AnalyticsConsent{};
  };
  hooks.serverTime = [] {
    const GameVersionManager* feed = GameVersionManager::instance;
    // Until the version feed exists, the device clock stands in for the server's time.
    return feed != nullptr ? std::chrono::system_clock::time_point(feed->currentTime)
                           : std::chrono::system_clock::now();
  };
  hooks.seasonMarkers = [] {
    const GameManager* app = GameManager::instance;
    return app != nullptr ? std::pair{app->seasonIndex, app->seasonLevelIndex} : std::pair{-1, -1};
  };
  hooks.updateSeasonInfo = [](int32_t season, int32_t level) {
    if (GameManager::instance != nullptr) GameManager::instance->UpdateSeasonInfo(season, level);
  };
  MatchAnalytics::Install(&matchAnalytics);
  ProfileAnalytics::Install(&profileAnalytics);
  UiTouchReport::sink = [](const std::string& element) { Analytics().UIInteract(element); };
  // Removing the handler first keeps a repeated install from subscribing it twice.
  EventsManager::OnChangeSeason.Unsubscribe(EventsManager::ActionEvent(&OnSeasonChanged));
  EventsManager::OnChangeSeason.Subscribe(EventsManager::ActionEvent(&OnSeasonChanged));
  // This copies the hook assigned above, so it has to come after it.
  RateUsManager::hooks.serverTime = hooks.serverTime;
  RateUsManager::hooks.appVersion = [] { return GameVersionManager::applicationVersion; };

  bool ok = true;
  // Cleared before loading, so a failed or absent key file leaves no key from an earlier install.
  AnalyticsManager::pseudonymKey.clear();
  if (!settings.pseudonymKeyFile.empty()) {
    try {
      AnalyticsManager::pseudonymKey = LoadOrCreateKeyFile(settings.pseudonymKeyFile.string());
    } catch (const std::exception& e) {
      // A failure here does not end the install; the sink is still set up and the result is false.
      if (why != nullptr) *why = e.what();
      ok = false;
    }
  }
  // Closing first lets a repeated install change the file, or go without one when the path is
  // empty.
  AnalyticsService::Shared().CloseSink();
  if (!settings.analyticsFile.empty() && !AnalyticsService::Shared().OpenSink(settings.analyticsFile, why)) ok = false;
  return ok;
}

void UninstallServiceReporters() {
  // With null installed, later calls through the interfaces no longer reach the two reporters
  // above.
  MatchAnalytics::Install(nullptr);
  ProfileAnalytics::Install(nullptr);
  UiTouchReport::sink = nullptr;
  EventsManager::OnChangeSeason.Unsubscribe(EventsManager::ActionEvent(&OnSeasonChanged));
  RateUsManager::hooks = {};
  AnalyticsManager::hooks = {};
  AnalyticsManager::pseudonymKey.clear();
  AnalyticsService::Shared().CloseSink();
}

}  // namespace ht
