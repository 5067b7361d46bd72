// TouchManager: the client's per-finger touch dispatcher. Each frame it walks the
// device's touches: a finger that touches down gets a fresh TouchEvents and raises
// OnBeganTouch (listeners subscribe to that finger's notifications then); later phases go
// to the finger's move, stationary, end and cancel notifications, and an end less than
// 100 pixels from where the finger began and within 1 second of it is a short tap
// (OnShortTouch, before OnEndedTouch). A finger's entry goes once it ended or was
// cancelled.
#pragma once

#include <map>
#include <memory>

#include "platform/engine/component.h"
#include "platform/engine/event_system.h"
#include "platform/engine/signal.h"

namespace ht {

class TouchManager final : public Component {
 public:
  static constexpr float shortTouchDistance = 100;  // pixels
  static constexpr float shortTouchTime = 1;        // seconds

  struct TouchEvents {
    Signal<const Touch&> OnMovedTouch, OnStationaryTouch, OnEndedTouch, OnCanceledTouch, OnShortTouch;
    Vector2 beganPosition;
    double beganTime = 0;
  };
  static Signal<const Touch&>& OnBeganTouch();
  static std::map<int32_t, std::shared_ptr<TouchEvents>>& touchEvents();

  void OnEnable() override;
  void OnDisable() override;
  void DoUpdate();

 private:
  bool subscribed = false;
};

}  // namespace ht
