/*
 * Carries an ad request from a screen to the device's ad service and brings the outcome back. The
 * bridge numbers the request, raises the overlay and calls the wrapper, which shows a loaded ad or
 * polls for one; service callbacks return to the bridge as static signals. A late bridge routine
 * compares its request number with the current one, and a time-out clears the wrapper's showOnLoad
 * flag so that an ad arriving afterwards stays unshown. The ad callbacks are attached once the
 * service reports a successful start.
 */
#include "client/services/ads_controller.h"

#include <fmt/format.h>

#include "client/foundation/events_manager.h"
#include "client/foundation/hub_scope.h"
#include "client/services/analytics_manager.h"
#include "client/services/analytics_parameters.h"
#include "platform/device/ad_network.h"
#include "platform/engine/clock.h"
#include "platform/engine/log.h"
#include "platform/engine/preferences.h"

namespace ht {

// --- The wrapper -------------------------------------------------------------------

AdsController::PrivacyFlags AdsController::PrivacyForAge(int32_t age) {
  // At 14 the result is not child-directed, without consent and not to be sold; at 16 consent
  // turns on and doNotSell off. The -1 that Initialize reads for a missing age falls below both
  // limits.
  PrivacyFlags flags;
  flags.childDirected = age < 13;
  flags.gdprConsent = age >= 16;
  flags.doNotSell = age < 16;
  return flags;
}

void AdsController::Awake() { ClaimInstance(instance, this); }

void AdsController::OnDestroy() {
  // A duplicate that does not hold the instance leaves here, or its end would wipe the callbacks
  // of the live wrapper.
  if (instance != this) return;
  ReleaseInstance(instance, this);
  // The service outlives us: it must not call into a gone wrapper.
  AdNetwork::Shared().events = {};
}

void AdsController::Update() {
  if (instance == this) AdNetwork::Shared().Advance(Time::DeltaTime());
}

void AdsController::Initialize() {
  AdNetwork& network = AdNetwork::Shared();
  const PrivacyFlags flags = PrivacyForAge(PlayerPrefs::GetInt("SET_AGE", -1));
  network.SetPrivacy({flags.gdprConsent, flags.childDirected, flags.doNotSell});
  // The notifications are set once: each start-up adding them again would pay every
  // reward twice after a restart.
  if (!wired) {
    network.events.initialised = [this](bool ok, int code, const std::string& message) {
      OnInitialised(ok, code, message);
    };
    wired = true;
  }
  if (started) return;
  // Set before Start: should the service report a failure from inside that call, OnInitialised can
  // still clear the flag and a retry stays possible.
  started = true;
  network.Start();
}

void AdsController::OnInitialised(bool ok, int code, const std::string& message) {
  if (!ok) {
    EngineLog::Warning(fmt::format("ad service did not start: {} {}", code, message));
    started = false;  // a later start-up may try again
    return;
  }
  Wire();
  AdNetwork& network = AdNetwork::Shared();
  // Attached before the load begins, so that a load finishing at once finds its handler.
  network.events.appOpenLoaded = [] { AdNetwork::Shared().ShowAppOpen(); };
  network.LoadAppOpen();
}

// Handlers are assigned, so a second run replaces them instead of adding to them. A finished load
// is not signalled here: LoadingRoutine finds it by polling.
void AdsController::Wire() {
  AdNetwork::Events& e = AdNetwork::Shared().events;
  e.rewardedOpened = [] {};
  e.rewardedEarned = [](const std::string& token) { OnCheckingReward.Invoke(token); };
  e.rewardedClosed = [this] {
    StartSequence(ClearPlaying());
    OnCloseRewardedAd.Invoke();
  };
  e.rewardedLoadFailed = [](int, const std::string& message) {
    // Stored before the signal, because the bridge answers the signal with AdView(-1), which reads
    // ad_error back.
    PersistentDataObject::instance().SetString(STRING_PARAMS::ad_error, message);
    OnLoadRewardedAd.Invoke(false);
  };
  e.interstitialOpened = [this] { adIsPlayingR = true; };
  e.interstitialClosed = [this] {
    StartSequence(ClearPlaying());
    OnCloseInterstitialAd.Invoke();
  };
  e.interstitialLoadFailed = [](int, const std::string& message) {
    PersistentDataObject::instance().SetString(STRING_PARAMS::ad_error, message);
    OnLoadInterstitialAd.Invoke(false);
  };
}

Sequence AdsController::ClearPlaying() {
  co_await WaitSeconds(0.5f);
  adIsPlayingR = false;
}

void AdsController::LoadRewardedAd(bool show, const std::string& placementId) {
  showOnLoadRewarded = show;
  if (AdNetwork::Shared().RewardedLoaded()) {
    ShowRewarded(placementId);
    return;
  }
  StartSequence(LoadingRoutine(true, placementId));
}

void AdsController::LoadInterstitial(bool show, const std::string& placementId) {
  showOnLoadInterstitial = show;
  if (AdNetwork::Shared().InterstitialLoaded()) {
    ShowInterstitial();
    return;
  }
  StartSequence(LoadingRoutine(false, placementId));
}

// The placement is taken by value because the routine outlives the caller's string. The showOnLoad
// flag is read when the ad arrives, not when it was asked for, which lets the bridge withdraw a
// request while the load goes on.
Sequence AdsController::LoadingRoutine(bool rewarded, std::string placementId) {
  AdNetwork& network = AdNetwork::Shared();
  if (rewarded) network.LoadRewarded();
  else network.LoadInterstitial();
  // Waits for the ad, but not for ever: a load that failed or never ends would keep a
  // routine per request alive for the whole run.
  const double until = Time::GameTime() + loadTimeLimit;
  for (;;) {
    const bool loaded = rewarded ? network.RewardedLoaded() : network.InterstitialLoaded();
    if (loaded) {
      if (rewarded && showOnLoadRewarded) ShowRewarded(placementId);
      if (!rewarded && showOnLoadInterstitial) ShowInterstitial();
      co_return;
    }
    // Tested after the loaded check, so an ad arriving in the last frame still counts. Begun at
    // game time 100 with the default limit of 30, the wait ends in the first frame at 130 or
    // later.
    if (Time::GameTime() >= until) co_return;
    co_await WaitFrame();
  }
}

void AdsController::ShowRewarded(const std::string& placementId) {
  if (!AdNetwork::Shared().RewardedLoaded()) return;
  // Raised before the signal, so its listeners already see adIsPlaying() as true.
  adIsPlayingR = true;
  OnShowRewarded.Invoke();
  AdNetwork::Shared().ShowRewarded(placementId, userId);
}

void AdsController::ShowInterstitial() {
  if (!AdNetwork::Shared().InterstitialLoaded()) return;
  adIsPlayingR = true;
  OnShowInterstitial.Invoke();
  AdNetwork::Shared().ShowInterstitial();
}

// --- The bridge --------------------------------------------------------------------

void AdsBridge::Awake() { ClaimInstance(instance, this); }

void AdsBridge::OnDestroy() { ReleaseInstance(instance, this); }

void AdsBridge::OnEnable() {
  // Enabling twice must not subscribe twice, or one request would be handled two times.
  if (hub.Active()) return;
  hub.On(EventsManager::OnWatchAd, {this, &AdsBridge::ShowAd});
  hub.On(EventsManager::OnUpdate, {this, &AdsBridge::OnUpdate});
  hub.On(AdsController::OnCheckingReward, [this](const std::string& token) { ActiveReward(token); });
  hub.On(AdsController::OnCloseRewardedAd, [this] { CloseRewardedAd(); });
  hub.On(AdsController::OnCloseInterstitialAd, [this] { CloseInterstitialAd(); });
  hub.On(AdsController::OnLoadRewardedAd, [this](bool loaded) { CancelWaitPanel(true, loaded); });
  hub.On(AdsController::OnLoadInterstitialAd, [this](bool loaded) { CancelWaitPanel(false, loaded); });
}

void AdsBridge::OnDisable() { hub.End(); }

void AdsBridge::ShowAd(bool rewarded, const std::string& placementId) {
  AdsController* wrapper = AdsController::instance;
  if (wrapper == nullptr) return;
  // The new number comes first: ShowPanel hands it to the time-out, and routines still holding the
  // old one give up.
  ++request;
  requester = currentPanel;
  idRewarded = placementId;
  giveReward = false;
  pendingToken.clear();
  hasRewarded = false;
  EngineLog::Info(fmt::format("ad requested: {} by panel {}", placementId, requester));
  // Name and type are stored before the load starts, since a failure reported during it sends
  // AdView, which reads both.
  PersistentDataObject::instance().SetString(STRING_PARAMS::ad_name, placementId);
  const std::string type = rewarded ? "REWARDED" : "INTERSTITIAL";
  PersistentDataObject::instance().SetString(STRING_PARAMS::ad_type, type);
  ShowPanel(true, rewarded);
  if (rewarded) wrapper->LoadRewardedAd(true, placementId);
  else wrapper->LoadInterstitial(true, placementId);
  AnalyticsManager::instance().AdRequest(type, placementId, false);
}

void AdsBridge::ShowPanel(bool shown, bool rewarded) {
  panelIsEnabled = shown;
  if (waitOverlay) waitOverlay(shown);
  // Every routine of the bridge waits for the current request's overlay: it goes with it.
  StopAllSequences();
  // Started after the stop above, which would otherwise end the new time-out too.
  if (shown) StartSequence(TimeOut(request, rewarded));
}

Sequence AdsBridge::TimeOut(uint64_t forRequest, bool rewarded) {
  co_await WaitSeconds(waitTimePanel);
  if (!panelIsEnabled || forRequest != request) co_return;
  if (AdsController* wrapper = AdsController::instance) {
    // With the default 10 seconds, an ad that loads at second 12 is not shown, although
    // LoadingRoutine polls until 30.
    if (rewarded) wrapper->showOnLoadRewarded = false;
    else wrapper->showOnLoadInterstitial = false;
  }
  panelIsEnabled = false;
  if (waitOverlay) waitOverlay(false);
}

void AdsBridge::ActiveReward(const std::string& token) {
  hasRewarded = true;
  pendingToken = token;
}

void AdsBridge::OnUpdate() {
  if (!hasRewarded) return;
  // Cleared first, so one reward is announced once; a second token arriving before this update
  // merely replaces the first.
  hasRewarded = false;
  giveReward = true;
  AnalyticsManager::instance().AdView(1);
  ShowPanel(false, true);
  // The announcement holds its own copies, so a listener that starts another request at once
  // cannot change what the remaining listeners read.
  AdReward reward{idRewarded, requester, std::move(pendingToken)};
  pendingToken.clear();
  NotifyGetReward(reward);
}

void AdsBridge::CloseRewardedAd() { StartSequence(CheckClosed(request)); }

// Gives the reward 1.5 seconds to arrive after the close. If it comes in that time, OnUpdate's
// ShowPanel stops this routine and no unpaid view is reported; if it came before the close,
// giveReward prevents the report.
Sequence AdsBridge::CheckClosed(uint64_t forRequest) {
  co_await WaitSeconds(1.5f);
  if (forRequest != request) co_return;
  if (!giveReward) {
    AnalyticsManager::instance().AdView(0);
    // The overlay goes down here without stopping the bridge's routines: this is one.
    panelIsEnabled = false;
    if (waitOverlay) waitOverlay(false);
  }
  giveReward = false;
}

void AdsBridge::CloseInterstitialAd() {
  ShowPanel(false, false);
  AnalyticsManager::instance().AdView(1);
}

void AdsBridge::CancelWaitPanel(bool rewarded, bool loaded) {
  if (loaded) return;
  if (panelIsEnabled) {
    if (AdsController* wrapper = AdsController::instance) {
      if (rewarded) wrapper->showOnLoadRewarded = false;
      else wrapper->showOnLoadInterstitial = false;
    }
    ShowPanel(false, rewarded);
  }
  // Reported even when the overlay is already down, so a load that fails after the time-out still
  // counts.
  AnalyticsManager::instance().AdView(-1);
}

}  // namespace ht
