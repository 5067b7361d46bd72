// Ads. AdsController is the only code that talks to the device's ad-mediation service
// (AdNetwork): it sets the privacy flags from the age the terms screen stored, starts the
// service, shows the app-open ad once it is up, loads and shows rewarded and interstitial
// ads, and turns the service's notifications into its static events. AdsBridge is the
// game's side: screens raise the hub's OnWatchAd(rewarded, placement) after writing their
// own id into AdsBridge::currentPanel, and the bridge puts up the wait overlay with a
// time-out, asks the wrapper, reports the ad analytics and, when a rewarded ad has paid,
// announces it once through OnGetReward with the request's placement, the asking panel
// and the ad's signed reward token (which the backend takes once, for what the ad pays).
//
//   // a screen:   AdsBridge::currentPanel = myId; EventsManager::CastOnWatchAd(true, "GIFTS");
//   // its listener:
//   AdsBridge::OnGetReward.Add([this](const AdReward& r) { if (r.For("GIFTS", myId)) Claim(r.token); });
//
// Only the panel that asked acts on an announcement (listeners that count every ad ignore
// the panel). A request replaces the one before: a time-out or a close check of an
// earlier request never touches a later one's overlay.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "client/foundation/hub_scope.h"
#include "platform/engine/component.h"
#include "platform/engine/sequence.h"
#include "platform/engine/signal.h"

namespace ht {

// One paid rewarded ad, as the bridge announces it.
struct AdReward {
  std::string placement;  // the request's placement id
  int32_t panel = 0;      // the id the asking widget wrote into AdsBridge::currentPanel
  std::string token;      // the ad service's signed reward token
  bool For(const std::string& wantedPlacement, int32_t wantedPanel) const {
    return placement == wantedPlacement && panel == wantedPanel;
  }
};

class AdsController final : public Component {
 public:
  static inline AdsController* instance = nullptr;
  static inline Signal<const std::string&> OnCheckingReward;  // the reward token
  static inline Signal<bool> OnLoadRewardedAd;
  static inline Signal<bool> OnLoadInterstitialAd;
  static inline Signal<> OnCloseRewardedAd;
  static inline Signal<> OnCloseInterstitialAd;
  static inline Signal<> OnShowRewarded;
  static inline Signal<> OnShowInterstitial;
  // Whom rewarded ads are for (the player's guid); goes into the reward token.
  static inline std::string userId;

  bool showOnLoadRewarded = false;
  bool showOnLoadInterstitial = false;
  float loadTimeLimit = 30;  // game seconds a loading routine waits for an ad
  bool adIsPlaying() const { return adIsPlayingR; }

  // The privacy flags for a stored age: a child (under 13) is child-directed, and under
  // 16 nothing personal is used; no age stored counts as a child.
  struct PrivacyFlags {
    bool gdprConsent = false, childDirected = true, doNotSell = true;
  };
  static PrivacyFlags PrivacyForAge(int32_t age);

  void Awake() override;
  void OnDestroy() override;
  void Update() override;

  // Sets the privacy flags and starts the service; not waited for. Again (a second
  // start-up): the flags follow the age anew and the service is not started twice.
  void Initialize();
  void LoadRewardedAd(bool show, const std::string& placementId);
  void LoadInterstitial(bool show, const std::string& placementId);

 private:
  void Wire();
  void OnInitialised(bool ok, int code, const std::string& message);
  Sequence LoadingRoutine(bool rewarded, std::string placementId);
  Sequence ClearPlaying();
  void ShowRewarded(const std::string& placementId);
  void ShowInterstitial();
  bool adIsPlayingR = false;
  bool wired = false, started = false;
};

class AdsBridge final : public Component {
 public:
  static inline AdsBridge* instance = nullptr;
  static inline int32_t currentPanel = 0;
  static inline bool hasRewarded = false;
  static inline Signal<const AdReward&> OnGetReward;
  // The wait overlay (the menus show it; true: up).
  static inline std::function<void(bool)> waitOverlay;

  std::string idRewarded;
  float waitTimePanel = 10;
  bool panelIsEnabled = false;
  bool giveReward = false;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  void ShowAd(bool rewarded, const std::string& placementId);
  static void NotifyGetReward(const AdReward& reward) { OnGetReward.Invoke(reward); }

 private:
  void OnUpdate();
  void ShowPanel(bool shown, bool rewarded);
  Sequence TimeOut(uint64_t request, bool rewarded);
  Sequence CheckClosed(uint64_t request);
  void ActiveReward(const std::string& token);
  void CloseRewardedAd();
  void CloseInterstitialAd();
  void CancelWaitPanel(bool rewarded, bool loaded);
  HubScope hub;  // its subscriptions while enabled
  uint64_t request = 0;   // the current request's number
  int32_t requester = 0;  // the panel that made it
  std::string pendingToken;
};

}  // namespace ht
