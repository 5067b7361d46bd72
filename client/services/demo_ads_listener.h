// DemoAdsListener: the example listener of rewarded ads. While enabled it hears every
// reward of the ad bridge, whatever its placement, adds one to `amount` and raises
// OnRewardedAd; SetAmount writes the count into a label.
#pragma once

#include <cstdint>

#include "platform/engine/component.h"
#include "platform/engine/signal.h"

namespace ht {

class Text;

class DemoAdsListener final : public Component {
 public:
  Signal<> OnRewardedAd;
  int32_t amount = 0;

  void OnEnable() override;
  void OnDisable() override;
  void SetAmount(Text* label) const;

 private:
  ListenerId listener = 0;
  bool listening = false;
};

}  // namespace ht
