// RectTransform: the UI placement of an object inside its parent rectangle. Anchors are
// fractions of the parent (minimum and maximum corner, 0..1); the pivot is the fraction
// of its own size it is placed by; anchoredPosition is the pivot's offset from the
// anchors' reference point and sizeDelta what the size adds to the anchors' span.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace ht {

class RectTransform : public Component {
 public:
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 anchoredPosition{};
  Vector2 sizeDelta{100, 100};
};

}  // namespace ht
