// Touches as the touch dispatcher (the match controls' layer above) reports them, by
// finger, in screen pixels. Foundation components such as the swipe listener hear them
// without depending on that layer.
#pragma once

#include <cstdint>

#include "platform/engine/math.h"
#include "platform/engine/signal.h"

namespace ht {

struct TouchSignals {
  static inline Signal<int32_t, Vector2> OnTouchBegan;  // finger id, position
  static inline Signal<int32_t, Vector2> OnTouchEnded;
};

}  // namespace ht
