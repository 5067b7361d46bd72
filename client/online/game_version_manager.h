// GameVersionManager: the remote configuration read once per start-up from the version
// service ("version"), and the server clock that the whole game calendar reads. The
// reply is applied onto the feed fields by name (keys it lacks keep their values); the
// clock then advances by the frame time every frame while the version is loaded.
//
// Settings: the version service's address (HT_VERSION_URL, default
// "http://127.0.0.1:8080/") and the application's version text.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "client/foundation/hub_scope.h"
#include "client/foundation/json_record.h"
#include "client/foundation/tarvosk_utils.h"
#include "client/online/webrequest_manager.h"
#include "platform/engine/component.h"

namespace ht {

class GameVersionManager final : public Component {
 public:
  enum class NewsLinkType : int32_t { External = 0, Internal = 1 };
  enum class NewsInfoType : int32_t { Update = 0, Event = 1, Standard = 2 };
  struct News {
    int32_t idNews = 0;
    std::string title, subtitle, fullInfo, externalLink;
    NewsLinkType linkType = NewsLinkType::External;
    NewsInfoType infoType = NewsInfoType::Update;
    // Kept in the preferences store under "NEWSVIEWED_" + idNews.
    bool viewed() const;
    void SetViewed(bool value) const;
  };
  struct VersionData {
    std::string idVersion;  // the application's version
    std::string language;   // the current language code
  };
  using DateTime = TarvoskUtils::DateTime;

  static inline GameVersionManager* instance = nullptr;
  static inline std::string versionServiceUrl;  // empty: the setting's value
  static inline std::string applicationVersion = "1.0.0";
  static std::string VersionServiceUrl();

  // The feed, in its JSON order.
  int32_t idVersion = 0;
  std::string versionName, version;
  int32_t versionData = 0, versionBundle = 0, versionNet = 0;
  std::string urlWS, netLicense, netZone, netChat;
  int32_t versionGameplay = 0, versionEconomy = 0, versionCharacters = 0, versionWeapons = 0, versionMaps = 0,
          versionItems = 0, versionSeasons = 0;
  bool inMaintenance = false;
  std::string maintenanceMessage;
  bool netState = false;
  std::string netMessage;
  bool systemMsg = false;
  std::string systemMessage;
  std::string currentTimeString;
  std::vector<News> listNews;

  DateTime currentTime{};
  bool IsVersionLoaded = false;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  void LoadGameVersion();
  void RefreshTime();
  std::string GetRestTimeTo(DateTime target) const;
  std::string GetCurrentDate() const;
  bool HasNewsNotViewed() const;

  // The reply of "version", applied as the request's callback does.
  void ApplyVersionReply(const WebrequestManager::Response& response);

 private:
  void OnUpdate();
  HubScope hub;  // its hub subscriptions while enabled
  double pendingSeconds = 0;  // frame time not yet whole milliseconds
  // The clock's second currentTimeString was last written for, and what was written: it
  // is written again (every frame otherwise) once the clock is in another second or the
  // string was changed since.
  std::optional<std::chrono::sys_seconds> writtenSecond;
  std::string writtenText;
};

HT_JSON_RECORD_DECLARE(GameVersionManager::News)
HT_JSON_RECORD_DECLARE(GameVersionManager::VersionData)
HT_JSON_RECORD_DECLARE(GameVersionManager)

}  // namespace ht
