// RectTransform: the UI placement of an object inside its parent rectangle. Anchors are
// fractions of the parent (minimum and maximum corner, 0..1); the pivot is the fraction
// of its own size it is placed by; anchoredPosition is the pivot's offset from the
// anchors' reference point and sizeDelta what the size adds to the anchors' span.
//
// Rectangles resolve against the parent's rectangle; a root canvas's rectangle is the
// screen in canvas units (screen pixels divided by the canvas's scale factor), and an
// object without a rectangle parent sits in the screen. Positions are canvas units with
// the origin at the lower left; each object's local scale scales it and its children
// about its pivot.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace ht {

class Canvas;

class RectTransform : public Component {
 public:
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 anchoredPosition{};
  Vector2 sizeDelta{100, 100};

  // Its own size (the resolved rectangle before scaling).
  Vector2 size() const;
  // Where it lies, in the canvas units of its root canvas, scales applied.
  Rect WorldRect() const;
  // Where it lies on the screen, in pixels.
  Rect ScreenRect() const;
  // The edges as offsets from the anchors (lower left, upper right).
  Vector2 offsetMin() const;
  Vector2 offsetMax() const;
  void SetOffsets(Vector2 lowerLeft, Vector2 upperRight);
  // Fills the parent exactly.
  void Stretch();

  // The canvas it is drawn on and its scale factor (1 without a canvas).
  Canvas* rootCanvas() const;
  float canvasScale() const;

 private:
  Rect UnscaledRect() const;
};

}  // namespace ht
