// Layout and clipping in the UI. Layout groups place their active children one after
// another from the upper left (horizontal, vertical) or in a grid of cells, by each
// child's own size (its sizeDelta), with padding and spacing; they act whenever the UI
// is laid out (before touches are routed and frames drawn, and on
// Canvas::ForceUpdateCanvases). Mask and RectMask2D clip their children to their own
// rectangle, for drawing and for touches; a Mask's own graphic shows only with
// showMaskGraphic.
#pragma once

#include <cstdint>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ui_graphics.h"

namespace ht {

struct RectOffset {
  float left = 0, right = 0, top = 0, bottom = 0;
};

class LayoutGroup : public Component {
 public:
  RectOffset padding;
  TextAnchor childAlignment = TextAnchor::UpperLeft;
  virtual void SetLayout() = 0;
};

class HorizontalLayoutGroup : public LayoutGroup {
 public:
  float spacing = 0;
  void SetLayout() override;
};

class VerticalLayoutGroup : public LayoutGroup {
 public:
  float spacing = 0;
  void SetLayout() override;
};

class GridLayoutGroup : public LayoutGroup {
 public:
  Vector2 cellSize{100, 100};
  Vector2 spacing{};
  int32_t constraintCount = 0;  // columns; 0: as many as fit the width
  void SetLayout() override;
};

class Mask : public Component {
 public:
  bool showMaskGraphic = true;
};

class RectMask2D : public Component {};

class UILayout {
 public:
  // Lays out every active layout group, parents before children.
  static void Rebuild();
  // The area the masks above this object (itself included when it masks) leave
  // visible, in screen pixels; nothing when no mask clips it.
  static bool ClipRect(const Component& where, Rect& clip, bool includeSelf = false);
};

}  // namespace ht
