/*
 * Walks up nested canvases to find which one decides sorting, and works out the scale of canvas
 * units for a screen size. The root and the sorting source are found afresh on each call by
 * stepping through ParentCanvas, so a changed parent or override takes effect without any
 * notification.
 */
#include "platform/engine/canvas.h"

#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui_layout.h"

namespace ht {

namespace {
struct CanvasUpdates {
  int64_t forced = 0;
};

Canvas* ParentCanvas(const Canvas& canvas) {
  // The search starts above the canvas's own object, so a canvas does not come back as its own
  // parent, which would make the upward loops endless.
  Transform* parent = canvas.gameObject()->transform().parent();
  return parent != nullptr ? parent->gameObject()->GetComponentInParent<Canvas>() : nullptr;
}
}  // namespace

bool Canvas::isRootCanvas() const { return ParentCanvas(*this) == nullptr; }

Canvas* Canvas::rootCanvas() {
  Canvas* c = this;
  while (Canvas* p = ParentCanvas(*c)) c = p;
  return c;
}

Canvas* Canvas::SortingSource() {
  Canvas* c = this;
  while (!c->overrideSorting) {
    Canvas* p = ParentCanvas(*c);
    if (p == nullptr) break;
    c = p;
  }
  return c;
}

int32_t Canvas::effectiveSortingLayerID() { return SortingSource()->sortingLayerID; }
int32_t Canvas::effectiveSortingOrder() { return SortingSource()->sortingOrder; }

void Canvas::ForceUpdateCanvases() {
  ++Engine::Current().State<CanvasUpdates>().forced;
  UILayout::Rebuild();
}
int64_t Canvas::forceUpdateCount() { return Engine::Current().State<CanvasUpdates>().forced; }

float CanvasScaler::ScaleFor(Vector2 screen) const {
  switch (uiScaleMode) {
    case ScaleMode::ScaleWithScreenSize: {
      if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
      // A blend in log space, so width and height count alike whatever their ratio.
      float w = std::log2(screen.x / referenceResolution.x), h = std::log2(screen.y / referenceResolution.y);
      float m = matchWidthOrHeight < 0 ? 0 : (matchWidthOrHeight > 1 ? 1 : matchWidthOrHeight);
      // With an 800 by 600 reference, a 1600 by 600 screen and a match of 0.5, w is 1 and h is 0,
      // giving 2^0.5, about 1.41.
      return std::exp2(w + (h - w) * m);
    }
    case ScaleMode::ConstantPixelSize:
    case ScaleMode::ConstantPhysicalSize:
    default:
      return scaleFactor;
  }
}

}  // namespace ht
