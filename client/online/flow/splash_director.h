// SplashDirector: the client's whole start-up, in the start-up scene "0-SplashScreen".
// It shows the splash with a version label and a loading bar, waits for the terms, then
// loads one after the other the version feed, the catalogue, the platform sign-in, the
// player profile ("player_load") and the asset packs, schedules the local notifications,
// connects the chat, adds the menu scene and hands over to the menu, or to the tutorial
// on a first run. Every step is reported to analytics (first-time-user step and loading
// mark). Restarting the client loads the start-up scene again, which runs all of it anew.
//
// Every wait is a poll once per frame and has no time limit of its own. A backend request
// that start-up waits for and that the transport gives up without showing the connection
// error box gets the box from here, so start-up never waits for a reply that will not come;
// the box's restart reruns start-up.
//
// Preference key: "FIRST_OPEN_DATE" (server time "yyyy-MM-dd HH:mm:ss" of the first run).
// Resource: the text "Version/version" (the build number).
#pragma once

#include <cstdint>
#include <string>

#include "client/foundation/hub_scope.h"
#include "platform/engine/component.h"
#include "platform/engine/signal.h"

namespace ht {

class GameObject;
class Image;
class Text;
class Transform;

class SplashDirector final : public Component {
 public:
  static inline SplashDirector* instance = nullptr;

  // The splash screen (built by the director when the scene does not give it).
  GameObject* panelSplash = nullptr;
  Transform* logo = nullptr;
  Text* loading = nullptr;
  Image* loadingBar = nullptr;
  GameObject* canvasScaler = nullptr;
  Text* versionText = nullptr;

  float currentPercent = 0;
  std::string currentInfo;
  bool firstOpen = false;
  std::string firstOpenDate;
  bool withPercent = true;
  bool downloadingPacks = false;  // the asset packs are coming in (the bar shows the current one)

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void OnDestroy() override;

  // Hides the splash and unloads the start-up scene (a sequence on the app object).
  void HideSplash();
  // Whether the splash screen is still on screen.
  bool SplashShown() const;

  // Schedules the eight local notifications from the server time and the profile's dates.
  void CreateNotifications();
  Sequence BeginLoading();

  // The start-up step reached (the last reported first-time-user step of this run).
  int32_t stepReached() const { return stepReached_; }

 private:
  void BuildSplash();
  void DoUpdate();
  void OnBeginCameraMap();
  void ReportStep(int32_t step, bool withMark);
  void FirstOpenBookkeeping();
  void WatchRequests(bool on);
  HubScope hub;  // its hub subscriptions while enabled
  bool watching = false;
  ListenerId givenUpListener = 0;
  int32_t stepReached_ = 0;
  float fill = 0;
};

}  // namespace ht
