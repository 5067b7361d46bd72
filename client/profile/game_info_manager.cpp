/*
 * Holds the catalogue copies at file scope and refreshes them in a fixed order: built-in data
 * first, then the cached JSON, then a download of the stale parts. LoadGameInfo drives this and
 * hands the answer to OnGameInfoAnswer, which applies it, merges it into the cache and records
 * versions; a failure goes through FailedAttempt, which starts LoadGameInfo again until the tries
 * run out. The stored versions decide what is requested, so they are written after the data they
 * vouch for. The lookups at the end read the normal copy.
 */
#include "client/profile/game_info_manager.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/crypto/crypt_manager.h"
#include "client/foundation/json_helpers.h"
#include "client/foundation/structs.h"
#include "client/online/game_version_manager.h"
#include "client/online/network_director.h"
#include "platform/engine/game_object.h"
#include "platform/engine/localisation.h"
#include "platform/engine/log.h"
#include "platform/engine/preferences.h"
#include "simulation/model/json/game_info_json.h"

namespace ht {

namespace {

// These live outside the component, so destroying it loses no data, and `builtInLoaded` keeps a
// later Awake from overwriting downloaded values with the built-in ones.
GameInfoData normalCopy;
GameInfoData tutorialCopy;
GameExtraData extraCopy;
bool builtInLoaded = false;

// An empty name asks for the overall version. A name without a branch falls through to the seasons
// version, so a part added to Parts() needs its own line here. Without a feed the result is 0,
// which equals the default of an unset preference.
int32_t FeedVersion(std::string_view part) {
  const GameVersionManager* feed = GameVersionManager::instance;
  if (feed == nullptr) return 0;
  if (part.empty()) return feed->versionData;
  if (part == "gameplay") return feed->versionGameplay;
  if (part == "economy") return feed->versionEconomy;
  if (part == "characters") return feed->versionCharacters;
  if (part == "weapons") return feed->versionWeapons;
  if (part == "maps") return feed->versionMaps;
  if (part == "items") return feed->versionItems;
  return feed->versionSeasons;
}

}  // namespace

// Names go into the request and are matched again in the answer check, so they must agree with
// kAllParts and FeedVersion. `keys` lists the top-level JSON keys that must all be present before
// the part's version is stored.
const std::array<GameInfoManager::Part, 7>& GameInfoManager::Parts() {
  static const std::array<Part, 7> parts{{
      {"gameplay", "VERSION_DATA_GAMEPLAY", {"gameplay"}},
      {"economy", "VERSION_DATA_ECONOMY", {"economy", "listLootboxes"}},
      {"characters", "VERSION_DATA_CHARACTERS", {"listCharacters", "listHorrors"}},
      {"weapons", "VERSION_DATA_WEAPONS", {"listWeapons"}},
      {"maps", "VERSION_DATA_MAPS", {"listMaps"}},
      {"items", "VERSION_DATA_ITEMS", {"itemTypesEmotes", "listItems", "listHealItems"}},
      {"seasons", "VERSION_DATA_SEASONS", {"listSeasons"}},
  }};
  return parts;
}

GameInfoManager& GameInfoManager::instance() {
  if (current != nullptr) return *current;
  if (auto* found = GameObject::FindObjectOfType<GameInfoManager>(true)) {
    current = found;
    return *found;
  }
  GameObject* holder = GameObject::Create("GameInfoManager");
  GameObject::DontDestroyOnLoad(holder);
  return *holder->AddComponent<GameInfoManager>();
}

GameInfoData& GameInfoManager::data() { return normalCopy; }
GameInfoData& GameInfoManager::dataTutorial() { return tutorialCopy; }
GameExtraData& GameInfoManager::dataExtra() { return extraCopy; }

// Loads into locals first, so a failure leaves the current copies as they were. Success also
// resets the match set-up record, `idMap` included.
bool GameInfoManager::LoadBuiltIn(std::string& error) {
  GameInfoData normal, tutorial;
  if (!LoadBuiltInCatalogues(Localisation::DataDir().string(), normal, tutorial, error)) return false;
  normalCopy = std::move(normal);
  tutorialCopy = std::move(tutorial);
  extraCopy = GameExtraData{};
  builtInLoaded = true;
  return true;
}

void GameInfoManager::Awake() {
  // The first component stays the singleton; a duplicate does nothing here, and the matching test
  // in OnDestroy stops it from clearing the live one's hook.
  if (current != nullptr && current != this) return;
  current = this;
  if (!builtInLoaded) {
    std::string error;
    if (!LoadBuiltIn(error)) EngineLog::Error("the built-in catalogue could not be loaded: " + error);
  }
  // The tutorial start writes its values into this client's tutorial copy.
  NetworkDirector::tutorialCatalogue = [] { return &GameInfoManager::dataTutorial(); };
}

void GameInfoManager::OnDestroy() {
  if (current != this) return;
  current = nullptr;
  NetworkDirector::tutorialCatalogue = nullptr;
}

bool GameInfoManager::CheckVersions() const {
  if (PlayerPrefs::GetInt(kVersionKey, 0) != FeedVersion({})) return false;
  return std::all_of(Parts().begin(), Parts().end(),
                     [](const Part& p) { return PlayerPrefs::GetInt(p.versionKey, 0) == FeedVersion(p.name); });
}

// A differing overall version requests everything, whatever the part versions say. Otherwise each
// stale part is added with a closing semicolon, for example "economy;maps;", and the result is
// empty when nothing is stale.
std::string GameInfoManager::GetDataType() const {
  if (PlayerPrefs::GetInt(kVersionKey, 0) != FeedVersion({})) return std::string(kAllParts);
  std::string stale;
  for (const Part& p : Parts())
    if (PlayerPrefs::GetInt(p.versionKey, 0) != FeedVersion(p.name)) stale += std::string(p.name) + ";";
  return stale;
}

bool GameInfoManager::LoadJsonInfo(std::string_view json, std::string& error) {
  // Both copies change together or not at all.
  GameInfoData normal = normalCopy, tutorial = tutorialCopy;
  if (!ApplyGameInfoJson(json, "catalogue", normal, error)) return false;
  if (!ApplyGameInfoJson(json, "tutorial catalogue", tutorial, error)) return false;
  OrderedJson parsed;
  try {
    parsed = ParseJson(json);
  } catch (const std::exception&) {
    error = "not JSON";
    return false;
  }
  normalCopy = std::move(normal);
  tutorialCopy = std::move(tutorial);
  // Holds just the JSON applied last, not a merged catalogue; OnGameInfoAnswer relies on this to
  // see which keys the answer really carried.
  infoDataTemp = std::make_shared<const OrderedJson>(std::move(parsed));
  return true;
}

void GameInfoManager::LoadGameInfo() {
  isGameInfoLoaded = false;
  const std::string cached = PlayerPrefs::GetString(kCacheKey, "");
  if (!cached.empty()) {
    std::string why;
    bool applied = false;
    try {
      applied = LoadJsonInfo(CryptManager::DecryptString(cached), why);
    } catch (const CryptError&) {
      why = "it does not decipher";
    }
    if (!applied) {
      // What the cache held is unknown, so nothing of it counts as current.
      EngineLog::Warning("the cached catalogue could not be used (" + why + "); downloading it whole again");
      PlayerPrefs::DeleteKey(kCacheKey);
      // With the versions gone they read as 0, so the CheckVersions call below no longer trusts
      // data that was just dropped.
      PlayerPrefs::DeleteKey(kVersionKey);
      for (const Part& p : Parts()) PlayerPrefs::DeleteKey(p.versionKey);
    }
  }
  if (CheckVersions()) {
    isGameInfoLoaded = true;
    return;
  }
  // Counted before the request goes out, so FailedAttempt sees the failed try already included.
  ++numTrys;
  WebrequestManager* transport = WebrequestManager::instance;
  if (transport == nullptr) {
    EngineLog::Error("no backend transport for the catalogue download");
    return;
  }
  const std::string url = GameVersionManager::instance != nullptr ? GameVersionManager::instance->urlWS : "";
  StartSequence(transport->SendRequest(url, "game_info", CryptManager::EncryptString(GetDataType()), true, true,
                                       [this](bool, const WebrequestManager::Response& r) { OnGameInfoAnswer(r); }));
}

void GameInfoManager::OnGameInfoAnswer(const WebrequestManager::Response& response) {
  if (response.code != WebrequestManager::CodeErrors::NoError) {
    FailedAttempt(fmt::format("the backend answered code {}", static_cast<int>(response.code)));
    return;
  }
  // Must be taken before any version is stored below: GetDataType works from the stored versions,
  // and a later call would leave out parts already marked.
  const std::string asked = GetDataType();
  std::string why;
  if (!LoadJsonInfo(response.data, why)) {
    FailedAttempt(why);
    return;
  }
  numTrys = 0;
  isGameInfoLoaded = true;

  OrderedJson cache = OrderedJson::object();
  if (const std::string cached = PlayerPrefs::GetString(kCacheKey, ""); !cached.empty()) {
    try {
      cache = ParseJson(CryptManager::DecryptString(cached));
    } catch (const std::exception&) {
      cache = OrderedJson::object();
    }
    if (!cache.is_object()) cache = OrderedJson::object();
  }
  if (infoDataTemp)
    for (const auto& [key, value] : infoDataTemp->items()) cache[key] = value;
  PlayerPrefs::SetString(kCacheKey, CryptManager::EncryptString(cache.dump()));

  bool everyAskedPartWhole = true;
  for (const Part& p : Parts()) {
    const bool whole = infoDataTemp && std::all_of(p.keys.begin(), p.keys.end(), [&](std::string_view k) {
                         return infoDataTemp->contains(std::string(k));
                       });
    // A complete part is marked even if it was not requested; an incomplete one counts against the
    // answer only if it was. The `ends_with` test is for the last name in kAllParts, "seasons",
    // which has no semicolon after it.
    if (whole) {
      PlayerPrefs::SetInt(p.versionKey, FeedVersion(p.name));
    } else if (asked.find(std::string(p.name) + ";") != std::string::npos ||
               asked.ends_with(std::string(p.name))) {
      everyAskedPartWhole = false;
      EngineLog::Warning(fmt::format("the catalogue answer lacked part of '{}'; it is asked for again next start",
                                     p.name));
    }
  }
  // Left unwritten after an incomplete answer, so an overall version that was stale stays stale
  // and CheckVersions keeps failing.
  if (everyAskedPartWhole) PlayerPrefs::SetInt(kVersionKey, FeedVersion({}));
}

void GameInfoManager::FailedAttempt(std::string_view why) {
  EngineLog::Warning(fmt::format("the catalogue answer could not be applied ({})", why));
  // The comparison is strict, so a limit of 3 would allow four requests before the alert.
  // Resetting the counter gives a later LoadGameInfo its full number of tries; `isGameInfoLoaded`
  // stays false meanwhile.
  if (numTrys > Structs::trysWS) {
    numTrys = 0;
    if (WebrequestManager::instance != nullptr) WebrequestManager::instance->CreateAlertDisconnect();
    return;
  }
  LoadGameInfo();
}

// The id is used directly as the index in `listItems`, so the list's order matters. The reference,
// like the pointers from the list queries below, points into the normal copy: don't keep it across
// LoadBuiltIn or LoadJsonInfo, which replace that copy.
const GameInfoData::Item& GameInfoManager::GetItem(int32_t id) {
  if (id < 0 || static_cast<size_t>(id) >= normalCopy.listItems.size())
    throw CatalogueError(fmt::format("no catalogue item {}", id));
  return normalCopy.listItems[static_cast<size_t>(id)];
}

std::vector<const GameInfoData::Item*> GameInfoManager::GetItemList(GameInfoData::ItemType itemType) {
  std::vector<const GameInfoData::Item*> items;
  for (const auto& item : normalCopy.listItems)
    if (item.type == itemType) items.push_back(&item);
  return items;
}

std::vector<const GameInfoData::Item*> GameInfoManager::GetItemsWeaponList(GameInfoData::ItemType itemType,
                                                                           int32_t idType) {
  std::vector<const GameInfoData::Item*> items;
  for (const auto& item : normalCopy.listItems)
    if (item.type == itemType && item.idType == idType) items.push_back(&item);
  return items;
}

// Takes the id from the match set-up record but looks it up in the normal catalogue, not the
// tutorial one; an id outside the list throws.
const GameInfoData::Map& GameInfoManager::CurrentMap() {
  const int32_t id = extraCopy.idMap;
  if (id < 0 || static_cast<size_t>(id) >= normalCopy.listMaps.size())
    throw CatalogueError(fmt::format("no catalogue map {}", id));
  return normalCopy.listMaps[static_cast<size_t>(id)];
}

}  // namespace ht
