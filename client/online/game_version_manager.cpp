/*
 * Loads the remote configuration, decides from it whether the player may go on, and keeps the
 * server clock running. LoadGameVersion sends the request and ApplyVersionReply judges the answer
 * in a fixed order: readable feed, readable server time, update, maintenance, system message.
 * IsVersionLoaded is the gate for the rest: while it is false OnUpdate does not advance the clock
 * and RefreshTime sends nothing. OnUpdate and RefreshTime share pendingSeconds and
 * currentTimeString, so a change to one has to keep the other's use of them in mind.
 */
#include "client/online/game_version_manager.h"

#include "client/foundation/hub_scope.h"

#include <cstdlib>
#include <fmt/format.h>

#include "platform/crypto/crypt_manager.h"
#include "client/foundation/events_manager.h"
#include "client/foundation/json_helpers.h"
#include "client/online/game_manager.h"
#include "client/online/online_alerts.h"
#include "platform/engine/clock.h"
#include "platform/engine/game_object.h"
#include "platform/engine/localisation.h"
#include "platform/engine/log.h"
#include "platform/engine/object.h"
#include "platform/engine/preferences.h"

namespace ht {

namespace {
// News 7 is kept under "NEWSVIEWED_7"; changing the prefix would make news already seen count as
// new.
std::string NewsKey(int32_t idNews) { return "NEWSVIEWED_" + std::to_string(idNews); }
}  // namespace

bool GameVersionManager::News::viewed() const {
  const std::string key = NewsKey(idNews);
  // The flag is stored as a float, so only exactly 1 counts as viewed; a missing key or a stored 0
  // does not.
  return PlayerPrefs::HasKey(key) && PlayerPrefs::GetFloat(key, 0) == 1.0f;
}

void GameVersionManager::News::SetViewed(bool value) const {
  PlayerPrefs::SetFloat(NewsKey(idNews), value ? 1.0f : 0.0f);
}

// The static field wins, then the environment, then the local default. An environment variable
// that is set but empty counts as unset.
std::string GameVersionManager::VersionServiceUrl() {
  if (!versionServiceUrl.empty()) return versionServiceUrl;
  const char* fromEnvironment = std::getenv("HT_VERSION_URL");
  return fromEnvironment != nullptr && *fromEnvironment != '\0' ? fromEnvironment : "http://127.0.0.1:8080/";
}

void GameVersionManager::Awake() {
  // A second instance removes its whole game object and returns before touching `instance`, so the
  // first one keeps its place and its loaded state.
  if (instance != nullptr && instance != this) {
    Object::Destroy(gameObject());
    return;
  }
  instance = this;
  IsVersionLoaded = false;
}

void GameVersionManager::OnEnable() {
  if (instance != this) return;  // a duplicate that is going hears nothing
  hub.On(EventsManager::OnUpdate, {this, &GameVersionManager::OnUpdate});
}

// Without the subscription no frame time is added, so the clock stands still while the component
// is disabled.
void GameVersionManager::OnDisable() { hub.End(); }

void GameVersionManager::OnDestroy() {
  ReleaseInstance(instance, this);
}

void GameVersionManager::LoadGameVersion() {
  // Lowered before the request goes out, so a reload stops the clock until a reply has passed the
  // checks.
  IsVersionLoaded = false;
  VersionData request{applicationVersion, Localisation::Current().currentLanguage()};
  // The callback ignores its bool: ApplyVersionReply decides from the reply's content alone.
  StartSequence(WebrequestManager::instance->SendRequest(
      VersionServiceUrl(), "version", CryptManager::EncryptString(JsonText(request)), true, true,
      [this](bool, const WebrequestManager::Response& response) { ApplyVersionReply(response); }));
}

void GameVersionManager::ApplyVersionReply(const WebrequestManager::Response& response) {
  try {
    // Writes straight into the feed fields, so they hold the new values even when a check below
    // returns early.
    JsonOverwrite(response.data, *this);
  } catch (const std::exception&) {
    EngineLog::Warning("version feed reply is not a JSON object of the feed");
    WebrequestManager::instance->CreateAlertDisconnect();
    return;
  }
  DateTime parsed;
  if (!TarvoskUtils::TryParseDateString(currentTimeString, parsed)) {
    // The calendar cannot run without the server time; offer the restart instead of
    // going on with a wrong clock.
    EngineLog::Warning("version feed server time is not in the form yyyy-MM-dd HH:mm:ss");
    WebrequestManager::instance->CreateAlertDisconnect();
    return;
  }
  currentTime = parsed;
  // The leftover fraction belongs to the old clock reading and must not be added to the new one.
  pendingSeconds = 0;

  // Checked ahead of maintenance, so a client told to update sees only this alert. 0 is also the
  // field's default, so a first feed without idVersion ends here too.
  if (idVersion < 1) {
    OnlineAlert alert;
    alert.title = "UpdateAvailableTitle";
    alert.text = "UpdateAvailable";
    alert.buttons.push_back({"ButtonAccept", OnlineAlert::ButtonColour::Ok,
                             [] { OnlineAlerts::OpenUrl("market://details?id=" + GameManager::packageIdentifier); }});
    OnlineAlerts::Show(std::move(alert));
    return;
  }
  if (inMaintenance) {
    OnlineAlert alert;
    alert.title = "MaintenanceTitle";
    alert.text = maintenanceMessage;
    // The message is the server's own text, not a localisation key like the title.
    alert.textIsKey = false;
    alert.closesOnPress = true;
    alert.buttons.push_back({"ButtonAccept", OnlineAlert::ButtonColour::Ok, [] {
                               if (GameManager::instance != nullptr) GameManager::instance->LoadScene("0-SplashScreen");
                             }});
    OnlineAlerts::Show(std::move(alert));
    return;
  }
  if (systemMsg) {
    OnlineAlert alert;
    alert.title = "MaintenanceTitle";
    alert.text = systemMessage;
    alert.textIsKey = false;
    alert.closesOnPress = true;
    // Unlike maintenance, this only holds the start-up back: pressing the button marks the version
    // as loaded.
    alert.buttons.push_back({"ButtonAccept", OnlineAlert::ButtonColour::Ok, [this] { IsVersionLoaded = true; }});
    OnlineAlerts::Show(std::move(alert));
    return;
  }
  IsVersionLoaded = true;
}

void GameVersionManager::RefreshTime() {
  if (!IsVersionLoaded) return;
  StartSequence(WebrequestManager::instance->SendRequest(
      VersionServiceUrl(), "getTime", "", false, false, [this](bool, const WebrequestManager::Response& response) {
        // Stored even if it cannot be parsed. It then differs from writtenText, so the next
        // OnUpdate replaces it with the running clock's text.
        currentTimeString = response.data;
        DateTime parsed;
        if (TarvoskUtils::TryParseDateString(response.data, parsed)) {
          currentTime = parsed;
          pendingSeconds = 0;
        }
      }));
}

void GameVersionManager::OnUpdate() {
  if (!IsVersionLoaded) return;
  pendingSeconds += Time::DeltaTime();
  // Only whole milliseconds move the clock and the rest is carried over. Frames of 16.7 ms add 16
  // and keep 0.7, then add 17 and keep 0.4; without the carry the clock would fall behind a little
  // every frame.
  const auto whole = static_cast<int64_t>(pendingSeconds * 1000.0);
  currentTime += std::chrono::milliseconds(whole);
  pendingSeconds -= static_cast<double>(whole) / 1000.0;
  const std::chrono::sys_seconds second = std::chrono::floor<std::chrono::seconds>(currentTime);
  // writtenSecond starts empty and so equals no second, which makes the first frame write the
  // string.
  if (second == writtenSecond && currentTimeString == writtenText) return;
  TarvoskUtils::WriteDateString(currentTime, currentTimeString);  // into the kept string
  writtenSecond = second;
  writtenText = currentTimeString;
}

std::string GameVersionManager::GetRestTimeTo(DateTime target) const {
  // A target equal to the current time is not past yet and is formatted as a zero duration.
  if (currentTime > target) return Localisation::Current().GetTerm("LabelTimeToday");
  return TarvoskUtils::FormatTime(std::chrono::duration_cast<TarvoskUtils::Duration>(target - currentTime));
}

std::string GameVersionManager::GetCurrentDate() const {
  // Ten characters are the length of yyyy-MM-dd, which cuts off the time of day.
  return TarvoskUtils::ToDateString(currentTime).substr(0, 10);
}

// Stops at the first unseen item; an empty list gives false.
bool GameVersionManager::HasNewsNotViewed() const {
  for (const News& news : listNews)
    if (!news.viewed()) return true;
  return false;
}

// The viewed state is not part of this record because it lives in the preferences. currentTime and
// IsVersionLoaded are likewise absent from the manager's record, since ApplyVersionReply sets them
// after its checks.
HT_JSON_RECORD(GameVersionManager::News, idNews, title, subtitle, fullInfo, externalLink, linkType, infoType)
HT_JSON_RECORD(GameVersionManager::VersionData, idVersion, language)
HT_JSON_RECORD(GameVersionManager, idVersion, versionName, version, versionData, versionBundle, versionNet, urlWS,
               netLicense, netZone, netChat, versionGameplay, versionEconomy, versionCharacters, versionWeapons,
               versionMaps, versionItems, versionSeasons, inMaintenance, maintenanceMessage, netState, netMessage,
               systemMsg, systemMessage, currentTimeString, listNews)

}  // namespace ht
