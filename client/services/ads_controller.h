// The ads wrapper. AdsController starts the ad service and shows the ads that screens
// ask for through the hub's OnWatchAd (rewarded flag, placement id); AdsBridge announces
// a rewarded ad that paid out, with its placement id, to every listener (each acts only
// on its own placement). On a headless device the ad network pays out at once.
#pragma once

#include <string>

#include "client/foundation/hub_scope.h"
#include "platform/engine/component.h"
#include "platform/engine/signal.h"

namespace ht {

class AdsBridge {
 public:
  static inline Signal<const std::string&> OnGetReward;
};

class AdsController final : public Component {
 public:
  static inline AdsController* instance = nullptr;
  bool adIsPlaying = false;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // Starts the ad service; not waited for.
  void Initialize();

 private:
  void OnWatchAd(bool rewarded, const std::string& placement);
  HubScope hub;  // its hub subscriptions while enabled
};

}  // namespace ht
