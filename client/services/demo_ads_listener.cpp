/*
 * Counts ad rewards between OnEnable and OnDisable and passes each one on as a signal.
 */
#include "client/services/demo_ads_listener.h"

#include "client/services/ads_controller.h"
#include "platform/engine/ui_graphics.h"

namespace ht {

void DemoAdsListener::OnEnable() {
  if (listening) return;
  listener = AdsBridge::OnGetReward.Add([this](const AdReward&) {
    // Raised before the signal, so its listeners already read the new count.
    ++amount;
    OnRewardedAd.Invoke();
  });
  listening = true;
}

void DemoAdsListener::OnDisable() {
  if (!listening) return;
  AdsBridge::OnGetReward.Remove(listener);
  listening = false;
}

void DemoAdsListener::SetAmount(Text* label) const {
  if (label != nullptr) label->text = std::to_string(amount);
}

}  // namespace ht
