// Canvases: the roots of UI drawing. A canvas draws in a sorting layer at an order; a
// canvas nested in another draws with its parent unless it overrides sorting, when its
// own layer and order count. The scaler says how the canvas follows the screen size:
// scaling with the screen, it matches the reference resolution by width (0), by height
// (1) or a blend between.
#pragma once

#include <cstdint>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace ht {

enum class RenderMode : int32_t { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

class Canvas : public Component {
 public:
  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  bool overrideSorting = false;
  int32_t sortingLayerID = 0;
  int32_t sortingOrder = 0;

  bool isRootCanvas() const;
  Canvas* rootCanvas();
  // The layer and order this canvas really draws at: its own when it is a root or
  // overrides sorting, else its nearest such ancestor's.
  int32_t effectiveSortingLayerID();
  int32_t effectiveSortingOrder();

  // Brings every canvas's layout up to date now (counted for tests).
  static void ForceUpdateCanvases();
  static int64_t forceUpdateCount();

 private:
  Canvas* SortingSource();
};

class CanvasScaler : public Component {
 public:
  enum class ScaleMode : int32_t { ConstantPixelSize = 0, ScaleWithScreenSize = 1, ConstantPhysicalSize = 2 };
  ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
  Vector2 referenceResolution{800, 600};
  float matchWidthOrHeight = 0;  // 0 width, 1 height
  float scaleFactor = 1;         // for ConstantPixelSize

  // The factor canvas units are multiplied by on a screen of this size.
  float ScaleFor(Vector2 screen) const;
};

}  // namespace ht
