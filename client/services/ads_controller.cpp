#include "client/services/ads_controller.h"

#include "client/foundation/events_manager.h"
#include "platform/device/ad_network.h"

namespace ht {

void AdsController::Awake() {
  if (instance == nullptr) instance = this;
}

void AdsController::OnEnable() {
  if (subscribed) return;
  EventsManager::OnWatchAd.Subscribe(EventsManager::ActionEventBoolString(this, &AdsController::OnWatchAd));
  subscribed = true;
}

void AdsController::OnDisable() {
  if (!subscribed) return;
  EventsManager::OnWatchAd.Unsubscribe(EventsManager::ActionEventBoolString(this, &AdsController::OnWatchAd));
  subscribed = false;
}

void AdsController::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void AdsController::Initialize() { AdNetwork::Shared().Start(); }

void AdsController::OnWatchAd(bool rewarded, const std::string& placement) {
  adIsPlaying = true;
  const bool paid = AdNetwork::Shared().Show(placement, rewarded);
  adIsPlaying = false;
  if (paid) AdsBridge::OnGetReward.Invoke(placement);
}

}  // namespace ht
