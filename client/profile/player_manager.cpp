// PlayerManager: the object, the start-up load, the common call and the per-frame tick.
#include "client/profile/player_manager.h"

#include "client/foundation/hub_scope.h"
#include "client/foundation/json_helpers.h"

#include <cstdlib>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/crypto/crypt_manager.h"
#include "client/foundation/events_manager.h"
#include "client/foundation/tarvosk_utils.h"
#include "client/online/game_manager.h"
#include "client/online/game_version_manager.h"
#include "client/profile/game_info_manager.h"
#include "client/online/game_director.h"
#include "client/profile/player_profile_services.h"
#include "platform/engine/clock.h"
#include "platform/engine/log.h"
#include "platform/engine/preferences.h"

namespace ht {

namespace {

// Reads one enciphered preference. An empty result means no usable value, and LoadPlayer treats a
// missing guid or secret that way.
std::string DecipherPref(std::string_view key) {
  const std::string stored = PlayerPrefs::GetString(key, "");
  try {
    return CryptManager::DecryptString(stored);
  } catch (const CryptError&) {
    // A value this client cannot read is as good as none: the backend hands out a
    // fresh identity rather than the client sending garbage as one.
    EngineLog::Warning(fmt::format("the stored '{}' could not be deciphered; it is ignored", key));
    return {};
  }
}

}  // namespace

void PlayerManager::Awake() {
  // When the claim fails nothing below runs, so `services` stays null and OnDestroy has to test
  // for that before comparing pointers.
  if (!ClaimInstance(instance, this)) return;
  isPlayerLoaded = false;
  services = std::make_unique<PlayerProfileServices>(*this);
  // Registers only when no other object provides the services; OnDestroy compares the pointer for
  // the same reason, so it never clears a registration made by someone else.
  if (ProfileServices::instance == nullptr) ProfileServices::instance = services.get();
  // `matchRunning` is static and outlives this object. A predicate that is already set is kept,
  // and the default answers false while there is no director.
  if (!matchRunning)
    matchRunning = [] { return GameDirector::instance && GameDirector::instance->gameState == GameDirector::GameState::Game; };
}

void PlayerManager::Start() {
  // With no stored date the text is a date in year 1, which sorts before any real date written in
  // this form.
  horrorPassPopUpDate = PlayerPrefs::GetString("HP_POPUPDATE", "0001-01-01 00:00:00");
}

void PlayerManager::OnEnable() {
  // The frame tick arrives as a hub event, so the mission countdown in DoUpdate runs only while
  // this component is enabled.
  hub.On(EventsManager::OnUpdate, {this, &PlayerManager::DoUpdate});
  hub.On(EventsManager::OnUpdateShopItem, {this, &PlayerManager::OnUpdateShopItem});
  // The chat events of the friend lists.
  hub.On(EventsManager::OnInviteFriend, {this, &PlayerManager::OnInviteFriend});
  hub.On(EventsManager::OnAcceptInviteFriend, {this, &PlayerManager::OnAcceptInviteFriend});
  hub.On(EventsManager::OnCancelInviteFriend, {this, &PlayerManager::OnCancelInviteFriend});
  hub.On(EventsManager::OnDeleteFriend, {this, &PlayerManager::OnDeleteFriend});
  hub.On(EventsManager::OnDuoSendCancelInvite, {this, &PlayerManager::OnDuoSendCancelInvite});
}

void PlayerManager::OnDisable() {
  // Also run by OnDestroy: only what is subscribed is left.
  if (!hub.Active()) return;
  hub.End();
}

void PlayerManager::OnDestroy() {
  OnDisable();
  // The static pointer is cleared while `services` still owns the object; otherwise it would
  // dangle once this component's members are destroyed.
  if (services != nullptr && ProfileServices::instance == services.get()) ProfileServices::instance = nullptr;
  ReleaseInstance(instance, this);
}

// Writes through to the preference on every change, which is where LoadJsonPlayer finds the mode
// again after a restart.
void PlayerManager::gameModeSelected(GameMode mode) {
  _gameModeSelected = mode;
  PlayerPrefs::SetInt("GAMEMODESELECTED", static_cast<int32_t>(mode));
}
// This and the next pop-up and ad values have no member behind them: each read goes to the
// preferences, with 0 when nothing is stored.
Structs::PopUpTurn PlayerManager::popUpTurn() const {
  return static_cast<Structs::PopUpTurn>(PlayerPrefs::GetInt("POPUPTURN", 0));
}
void PlayerManager::popUpTurn(Structs::PopUpTurn turn) { PlayerPrefs::SetInt("POPUPTURN", static_cast<int32_t>(turn)); }
int32_t PlayerManager::popUpSpecialOfferIndex() const { return PlayerPrefs::GetInt("POPUP_SPECIALOFFERINDEX", 0); }
void PlayerManager::popUpSpecialOfferIndex(int32_t index) { PlayerPrefs::SetInt("POPUP_SPECIALOFFERINDEX", index); }
int32_t PlayerManager::lastLevelBoxAds() const { return PlayerPrefs::GetInt("LAST_LEVELBOXADS", 0); }
void PlayerManager::lastLevelBoxAds(int32_t count) { PlayerPrefs::SetInt("LAST_LEVELBOXADS", count); }

std::string PlayerManager::DeviceCulture() {
  // "en_GB.UTF-8" -> "en-GB"; the C and POSIX locales name no culture.
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    // The order matters: LC_ALL overrides LC_MESSAGES, which overrides LANG. A variable set to
    // empty text counts as unset and the next one is tried.
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    std::string name(value);
    // Cuts the encoding and the modifier, so "ca_ES@valencia" becomes "ca_ES". With neither
    // present, find_first_of returns npos and the whole name stays.
    name = name.substr(0, name.find_first_of(".@"));
    // Leaves the loop instead of trying the next variable: LC_ALL=C with LANG=fr_FR.UTF-8 gives
    // "en-US". "C.UTF-8" also ends here, because its suffix is already cut.
    if (name == "C" || name == "POSIX") break;
    for (char& c : name)
      if (c == '_') c = '-';
    return name;
  }
  return "en-US";
}

// Judges only the code. Whether the data can be read is left to the caller, which has to handle a
// parse failure itself.
bool PlayerManager::Succeeded(const Response& response, std::string_view method) {
  if (response.code == WebrequestManager::CodeErrors::NoError) return true;
  EngineLog::Warning(fmt::format("the backend refused '{}' (code {}); the profile is left as it was", method,
                                 static_cast<int>(response.code)));
  return false;
}

// ---- start-up load ---------------------------------------------------------------------------

void PlayerManager::LoadPlayer() {
  // Stays false until GetPlayer's answer has been merged, so a repeated load also counts as not
  // loaded while it is under way.
  isPlayerLoaded = false;
  // The guid and the secret must both be read before the check below, because it is the pair that
  // decides whether the stored account can be used.
  data.guid = DecipherPref("GUIDPLAYER");
  WebrequestManager::deviceSecret = DecipherPref("SECRETPLAYER");
  if (!data.guid.empty() && WebrequestManager::deviceSecret.empty()) {
    // The backend acts for a guid only with its device secret: without one this client
    // cannot reach that account and asks for a new one.
    EngineLog::Warning("the stored player has no device secret; a new player is made");
    data.guid.clear();
  }
  data.account = DecipherPref("ACCOUNTPLAYER");
  data.deviceID = TarvoskUtils::GetDeviceID();
  data.culture = DeviceCulture();
  GetPlayer();
}

void PlayerManager::GetPlayer() {
  const PlayerRequests::RequestLoadPlayer request{data.deviceID, data.culture, data.guid, data.account, data.nickName};
  // The two flags at the end ask for restartAfterTry and no wait overlay. The order of tests in
  // the handler matters too: the code is checked first, so a refused answer never reaches
  // LoadJsonPlayer.
  CallWebService("player_load", CryptManager::EncryptString(JsonText(request)),
                 [this](bool, const Response& response) {
                   // Start-up cannot go on without a profile; the player restarts or
                   // writes to support from the connection box.
                   if (!Succeeded(response, "player_load") || !LoadJsonPlayer(response.data)) {
                     // A refusal and an unreadable profile end the same way: the box opens and
                     // `isPlayerLoaded` remains false.
                     if (WebrequestManager::instance != nullptr) WebrequestManager::instance->CreateAlertDisconnect();
                     return;
                   }
                   isPlayerLoaded = true;
                 },
                 true, false);
}

bool PlayerManager::LoadJsonPlayer(const std::string& json) {
  // Tried on a copy first, so a text that fails half-way leaves the record whole; then
  // read onto the record itself, whose lists the answer does not carry stay the same
  // objects.
  try {
    // The trial starts from the current record, not an empty one, so the text is tested against
    // the same contents that the real merge below will meet.
    PlayerDataBase trial = data;
    JsonOverwrite(json, trial);
  } catch (const std::exception&) {
    EngineLog::Warning("the profile answer could not be read; the profile is left as it was");
    return false;
  }
  JsonOverwrite(json, data);
  // The credentials travel beside the profile: a new account's device secret (once) and
  // this session's ticket.
  const auto extra = nlohmann::json::parse(json, nullptr, false);
  // The parse above is told not to throw; a text it cannot read gives a discarded value, which is
  // not an object and skips this block.
  if (extra.is_object()) {
    // An answer without this member leaves the secret already held, in memory and in the
    // preferences. When it is present both are replaced together, so the next start reads the same
    // secret that this session uses.
    if (auto secret = extra.find("deviceSecret"); secret != extra.end() && secret->is_string()) {
      WebrequestManager::deviceSecret = secret->get<std::string>();
      PlayerPrefs::SetString("SECRETPLAYER", CryptManager::EncryptString(WebrequestManager::deviceSecret));
    }
    if (auto ticket = extra.find("sessionTicket"); ticket != extra.end() && ticket->is_string())
      sessionTicket = ticket->get<std::string>();
  }
  // Written on every load, since the answer may carry a new guid; the next LoadPlayer identifies
  // the player by these values.
  PlayerPrefs::SetString("GUIDPLAYER", CryptManager::EncryptString(data.guid));
  PlayerPrefs::SetString("ACCOUNTPLAYER", CryptManager::EncryptString(data.account));
  // `tutorialGame` is true once the first run is over, so false here means the tutorial still has
  // to be played and the stored mode is passed over.
  if (!data.tutorialGame) {
    gameModeSelected(GameMode::Tutorial);
  } else {
    auto stored = static_cast<GameMode>(PlayerPrefs::GetInt("GAMEMODESELECTED", 0));
    // A finished player never starts in Private or Tutorial. The setter below also writes the
    // replacement back, so the preference holds Solo from then on.
    if (stored == GameMode::Private || stored == GameMode::Tutorial) stored = GameMode::Solo;
    gameModeSelected(stored);
  }
  GameInfoManager::dataExtra().idMap = data.tutorialGame ? 3 : 0;
  // Each load sets the team id to the player's own guid, so this must come after the merge that
  // may change the guid.
  data.friendsManager.TeamId = data.guid;
  BakedRewards(data.offersManager.headerOffer);
  BakedRewards(data.offersManager.eventOffer);
  BakedRewards(data.offersManager.packSkinsOffer);
  return true;
}

// ---- the common call -------------------------------------------------------------------------

void PlayerManager::CallWebService(const std::string& method, const std::string& dataEnc, ResponseDelegate callback,
                                   bool restartAfterTry, bool withPanelWait) {
  // Counts the calls started since the last answer; the handler below sets it back to 0.
  ++numTrys;
  if (withPanelWait) ProfileScreens::Get().ShowWait();
  WebrequestManager* transport = WebrequestManager::instance;
  // Without a transport the call ends here and the callback does not run. The overlay was raised
  // above, so it has to be taken down on this path as well.
  if (transport == nullptr) {
    EngineLog::Error(fmt::format("no backend transport for '{}'", method));
    if (withPanelWait) ProfileScreens::Get().HideWait();
    return;
  }
  const std::string url = GameVersionManager::instance != nullptr ? GameVersionManager::instance->urlWS : "";
  auto handler = [this, withPanelWait, callback = std::move(callback)](bool, const Response& response) {
    // The overlay goes before the callback runs, so a callback that starts another call with its
    // own overlay does not have it closed by this one. The callback is told true whatever the code
    // is, so it must look at `response.code`.
    if (withPanelWait) ProfileScreens::Get().HideWait();
    numTrys = 0;
    if (callback) callback(true, response);
  };
  // A request given up takes its overlay down; the operation's handler never runs.
  auto givenUp = [withPanelWait] {
    if (withPanelWait) ProfileScreens::Get().HideWait();
  };
  StartSequence(transport->SendRequest(url, method, dataEnc, true, restartAfterTry, std::move(handler),
                                       std::move(givenUp)));
}

// ---- per-frame tick and the mission pool -----------------------------------------------------

void PlayerManager::DoUpdate() {
  const GameManager* game = GameManager::instance;
  if (game == nullptr) return;
  const bool inMenu = game->gameState == GameManager::GameState::Menu;
  // Both conditions are needed: the game state alone does not say that the match itself is being
  // played.
  const bool inMatch = game->gameState == GameManager::GameState::Game && matchRunning && matchRunning();
  // Outside the menu and a running match the countdown stands still; pooled missions are kept and
  // the wait resumes from where it stopped.
  if (!inMenu && !inMatch) return;
  timeSendChallenge -= Time::DeltaTime();
  // The timer keeps falling below zero while the pool is empty. This does no harm, because
  // PoolUpdateChallenge sets it back to 2 with the first change.
  if (timeSendChallenge <= 0 && !poolChallenges.empty()) {
    EngineLog::Info(fmt::format("missions: {} uploaded {:.2f} s after the last change", poolChallenges.size(),
                                CONST_TIME_SEND_CHALLENGE - timeSendChallenge));
    UploadChallenges();
    timeSendChallenge = CONST_TIME_SEND_CHALLENGE;
  }
}

// The menu is tested first, so progress made there counts even with Private selected. Elsewhere,
// or with no game manager, the selected mode decides.
bool PlayerManager::ChallengesCount() const {
  const GameManager* game = GameManager::instance;
  if (game != nullptr && game->gameState == GameManager::GameState::Menu) return true;
  return gameModePublic();
}

void PlayerManager::ProgressChallenge(EnumsID::Challenges challenge, int32_t progress, int32_t param1,
                                      bool minorEqual) {
  // The second parameter is passed as 0 with an exact match, so this form advances only missions
  // whose own `param2` is 0.
  ProgressChallenge(challenge, progress, param1, 0, minorEqual, false);
}

void PlayerManager::ProgressChallenge(EnumsID::Challenges challenge, int32_t progress, int32_t param1,
                                      int32_t param2, bool minorEqualParam1, bool minorEqualParam2) {
  if (!ChallengesCount()) return;
  using Type = PlayerDataBase::ChallengeType;
  DoProgression(data.dailyChallenges.listChallenges, challenge, progress, param1, param2, minorEqualParam1,
                minorEqualParam2, Type::Daily);
  DoProgression(data.seasonManager.currentSeason.listChallenges, challenge, progress, param1, param2,
                minorEqualParam1, minorEqualParam2, Type::Season);
  DoProgression(data.taskManager.listChallenges, challenge, progress, param1, param2, minorEqualParam1,
                minorEqualParam2, Type::Task);
}

void PlayerManager::DoProgression(std::vector<PlayerDataBase::Challenge>& listChallenges,
                                  EnumsID::Challenges idChallenges, int32_t amount, int32_t param1, int32_t param2,
                                  bool minorEqualParam1, bool minorEqualParam2,
                                  PlayerDataBase::ChallengeType challengeType) {
  const auto matches = [](int32_t mission, int32_t given, bool atLeast) {
    // With the flag set, a mission parameter of 5 matches a given 3 or 5 but not 6; without it
    // only 5 matches.
    return atLeast ? mission >= given : mission == given;
  };
  // Announcing a change may run code that touches the lists: go by index.
  for (size_t i = 0; i < listChallenges.size(); ++i) {
    // The reference holds for this pass only, up to the announcement at its end, and is taken
    // again from the list each time round.
    PlayerDataBase::Challenge& c = listChallenges[i];
    if (c.idChallenges != static_cast<int32_t>(idChallenges) || c.Finished()) continue;
    if (!matches(c.param1, param1, minorEqualParam1) || !matches(c.param2, param2, minorEqualParam2)) continue;
    ProfileAnalytics::MissionParameters& quest = ProfileAnalytics::Get().mission;
    if (challengeType == PlayerDataBase::ChallengeType::Season)
      quest.questType = fmt::format("SEASON{:03}", data.seasonManager.currentSeason.idSeasons + 1);
    else if (challengeType == PlayerDataBase::ChallengeType::Daily)
      quest.questType = "DAILY";
    quest.questId = c.id;
    quest.questDifficulty = ToString(static_cast<Structs::Difficulty>(c.dificulty));
    quest.questVip = c.withBattlePass;
    if (c.progress >= 1) ProfileAnalytics::Get().NamedEvent("mission_started");
    c.progress += amount;
    // Finished missions are skipped at the top of the loop, so this is reported by the change that
    // completes the mission and not by later ones.
    if (c.Finished()) ProfileAnalytics::Get().NamedEvent("mission_completed");
    // Pooled before the announcement, so the id and progress are already copied if a listener
    // replaces the list. Nothing may use `c` after the cast below.
    PoolUpdateChallenge(c, challengeType);
    EventsManager::CastUpdateChallenge(c);
  }
}

void PlayerManager::PoolUpdateChallenge(const PlayerDataBase::Challenge& challenge,
                                        PlayerDataBase::ChallengeType type) {
  // Changes at 0 s and 1.5 s therefore go up together at about 3.5 s.
  timeSendChallenge = CONST_TIME_SEND_CHALLENGE;
  for (PooledChallenge& pooled : poolChallenges) {
    // Compares addresses without reading through them, as the record behind an old entry may be
    // gone.
    if (pooled.record != &challenge) continue;
    // Progress is the mission's total, not a step: going from 3 to 4 to 5 leaves one entry holding
    // 5, in its first place in the order.
    pooled = {&challenge, type, challenge.id, challenge.progress};
    return;
  }
  poolChallenges.push_back({&challenge, type, challenge.id, challenge.progress});
}

std::vector<PlayerRequests::RequestUpdateChallenge> PlayerManager::TakePool() {
  std::vector<PlayerRequests::RequestUpdateChallenge> list;
  for (const PooledChallenge& pooled : poolChallenges)
    list.push_back({pooled.id, pooled.progress, static_cast<int32_t>(pooled.type)});
  // Emptied while the request is being built, so a change made before the answer arrives starts a
  // new pool and goes up with the next upload.
  poolChallenges.clear();
  return list;
}

void PlayerManager::UploadChallenges() {
  PlayerRequests::RequestUpdateListChallenge request{data.guid, TakePool()};
  CallWebService("player_updatechallenge", CryptManager::EncryptString(JsonText(request)),
                 [this](bool, const Response& response) {
                   if (!Succeeded(response, "player_updatechallenge")) return;
                   try {
                     // Only the current season is merged; the daily and task lists keep their
                     // local progress. The merge may replace the season's mission list, so no
                     // reference into it may be held across this call.
                     JsonOverwrite(response.data, data.seasonManager.currentSeason);
                   } catch (const std::exception&) {
                     EngineLog::Warning("the season answer could not be read");
                     return;
                   }
                   // Raised only once the season has been read, so listeners see the merged
                   // values.
                   EventsManager::CastChangeSeason();
                 },
                 false, false);
}

void PlayerManager::CheckSkinIds() const {
  // The selected kid may not be in the record; the log line then gives level 0.
  const auto* kid = data.charactersManager.GetKid(data.kidSelected);
  const auto weapons = data.itemsManager.GetSkinWeapons();
  EngineLog::Info(fmt::format("profile: kid {} (level {}), horror {}, skins kid {} horror {} bag {}, weapons {}",
                              data.kidSelected, kid != nullptr ? kid->level : 0, data.horrorSelected,
                              data.itemsManager.GetSkinKid(), data.itemsManager.GetSkinHorror(),
                              data.itemsManager.GetSkinBagpack(), fmt::join(weapons, ",")));
}

}  // namespace ht
