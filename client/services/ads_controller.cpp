#include "client/services/ads_controller.h"

#include "client/foundation/hub_scope.h"

#include "client/foundation/events_manager.h"
#include "platform/device/ad_network.h"

namespace ht {

void AdsController::Awake() {
  ClaimInstance(instance, this);
}

void AdsController::OnEnable() { hub.On(EventsManager::OnWatchAd, {this, &AdsController::OnWatchAd}); }

void AdsController::OnDisable() { hub.End(); }

void AdsController::OnDestroy() {
  ReleaseInstance(instance, this);
}

void AdsController::Initialize() { AdNetwork::Shared().Start(); }

void AdsController::OnWatchAd(bool rewarded, const std::string& placement) {
  adIsPlaying = true;
  const bool paid = AdNetwork::Shared().Show(placement, rewarded);
  adIsPlaying = false;
  if (paid) AdsBridge::OnGetReward.Invoke(placement);
}

}  // namespace ht
