// PanelWait: the blocking wait overlay (data/ui/PanelWait.json) while a backend request
// that asks for it, or an ad, is in progress. The callers pair Show and Hide around the
// call; it has no time-out of its own (the request's and the ad's own time-outs hide it).
// While it is up it covers the screen and takes every touch, its stone turning.
//
// Install() makes it the profile's wait screen (ProfileScreens::ShowWait/HideWait; every
// other profile screen stays the headless one) and the ad bridge's wait overlay;
// Uninstall() takes both back.
//
//   PanelWait::Install();                 // the menus, at start-up
//   PanelWait::instance->Show(0);         // ... the request ...  PanelWait::instance->Hide();
#pragma once

#include "client/menus/panel_transitions.h"

namespace ht {

class Transform;

class PanelWait final : public PanelTransitions {
 public:
  static constexpr const char* kPanel = "PanelWait";
  static constexpr float kStoneTurn = 1.2f;  // seconds per turn of the stone
  static inline PanelWait* instance = nullptr;

  static void Install();
  static void Uninstall();
  // The registry's overlay, made when first needed (null when it cannot be made).
  static PanelWait* Get();
  // Whether the overlay is up.
  static bool Up();

  void Awake() override;
  void OnDestroy() override;
  void Bind() override;
  void Show(float delay) override;
  using PanelTransitions::Hide;
  void Hide() override;

 private:
  Transform* stone = nullptr;
  TweenHandle stoneTween;
};

}  // namespace ht
