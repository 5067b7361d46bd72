/*
 * Layout is worked out afresh on each query and nothing is cached: UnscaledRect climbs the parents
 * until a root canvas laid over the screen or an object without a rectangle parent, then applies
 * anchors on the way down. WorldRect adds the local scales and ScreenRect the canvas scale, so a
 * change to an ancestor shows in the next read.
 */
#include "platform/engine/rect_transform.h"

#include "platform/engine/canvas.h"
#include "platform/engine/device.h"
#include "platform/engine/game_object.h"

namespace ht {

namespace {
// Looks at the direct parent only: a plain object in between cuts the chain, and the child is laid
// out against the screen.
RectTransform* ParentRect(const RectTransform& rect) {
  Transform* parent = rect.gameObject()->transform().parent();
  return parent != nullptr ? parent->gameObject()->GetComponent<RectTransform>() : nullptr;
}

// A root canvas is laid over the whole screen; its own anchors and size do not count.
bool IsRootCanvasRect(const RectTransform& rect) {
  Canvas* canvas = rect.gameObject()->GetComponent<Canvas>();
  return canvas != nullptr && canvas->isRootCanvas() && canvas->renderMode != RenderMode::WorldSpace;
}

Rect ScreenInCanvasUnits(float scale) {
  return {0, 0, static_cast<float>(Screen::width()) / scale, static_cast<float>(Screen::height()) / scale};
}
}  // namespace

Canvas* RectTransform::rootCanvas() const {
  Canvas* c = gameObject()->GetComponentInParent<Canvas>();
  return c != nullptr ? c->rootCanvas() : nullptr;
}

float RectTransform::canvasScale() const {
  Canvas* c = rootCanvas();
  if (c == nullptr) return 1;
  const auto* scaler = c->gameObject()->GetComponent<CanvasScaler>();
  if (scaler == nullptr) return 1;
  float s = scaler->ScaleFor({static_cast<float>(Screen::width()), static_cast<float>(Screen::height())});
  // Zero or less falls back to 1, as ScreenInCanvasUnits divides by it.
  return s > 0 ? s : 1;
}

Rect RectTransform::UnscaledRect() const {
  if (IsRootCanvasRect(*this)) return ScreenInCanvasUnits(canvasScale());
  RectTransform* parent = ParentRect(*this);
  Rect p = parent != nullptr ? parent->UnscaledRect() : ScreenInCanvasUnits(canvasScale());
  // In an 800 by 600 parent at 0, 0 the defaults give ax0 = ax1 = 400 and w = 100, so px is 400
  // and the left edge 350.
  const float ax0 = p.x + anchorMin.x * p.width, ax1 = p.x + anchorMax.x * p.width;
  const float ay0 = p.y + anchorMin.y * p.height, ay1 = p.y + anchorMax.y * p.height;
  const float w = (ax1 - ax0) + sizeDelta.x, h = (ay1 - ay0) + sizeDelta.y;
  const float px = ax0 + (ax1 - ax0) * pivot.x + anchoredPosition.x;
  const float py = ay0 + (ay1 - ay0) * pivot.y + anchoredPosition.y;
  return {px - w * pivot.x, py - h * pivot.y, w, h};
}

Vector2 RectTransform::size() const {
  Rect r = UnscaledRect();
  return {r.width, r.height};
}

Rect RectTransform::WorldRect() const {
  Rect r = UnscaledRect();
  float x0 = r.x, y0 = r.y, x1 = r.xMax(), y1 = r.yMax();
  // Each scale acts in its parent's frame about its own pivot: self first, then upwards.
  for (const Transform* t = &gameObject()->transform(); t != nullptr; t = t->parent()) {
    const auto* rect = t->gameObject()->GetComponent<RectTransform>();
    if (rect == nullptr) continue;
    const Vector3 s = t->localScale();
    if (s.x == 1 && s.y == 1) continue;
    const Rect u = rect->UnscaledRect();
    const float cx = u.x + u.width * rect->pivot.x, cy = u.y + u.height * rect->pivot.y;
    // Edges 350 and 450 about a pivot at 400 with scale 2 become 300 and 500.
    x0 = cx + (x0 - cx) * s.x;
    x1 = cx + (x1 - cx) * s.x;
    y0 = cy + (y0 - cy) * s.y;
    y1 = cy + (y1 - cy) * s.y;
  }
  // A negative scale mirrors the edges; swapping keeps width and height from going negative.
  if (x1 < x0) std::swap(x0, x1);
  if (y1 < y0) std::swap(y0, y1);
  return {x0, y0, x1 - x0, y1 - y0};
}

Rect RectTransform::ScreenRect() const {
  const float s = canvasScale();
  Rect r = WorldRect();
  return {r.x * s, r.y * s, r.width * s, r.height * s};
}

Vector2 RectTransform::offsetMin() const {
  Vector2 sz = sizeDelta;
  return {anchoredPosition.x - sz.x * pivot.x, anchoredPosition.y - sz.y * pivot.y};
}

Vector2 RectTransform::offsetMax() const {
  Vector2 sz = sizeDelta;
  return {anchoredPosition.x + sz.x * (1 - pivot.x), anchoredPosition.y + sz.y * (1 - pivot.y)};
}

void RectTransform::SetOffsets(Vector2 lowerLeft, Vector2 upperRight) {
  // sizeDelta comes first because the next line reads it. For x offsets 10 and -20 with pivot 0.5
  // it is -30 and anchoredPosition.x is -5, from which offsetMin gives 10 and offsetMax -20 again.
  sizeDelta = {upperRight.x - lowerLeft.x, upperRight.y - lowerLeft.y};
  anchoredPosition = {lowerLeft.x + sizeDelta.x * pivot.x, lowerLeft.y + sizeDelta.y * pivot.y};
}

void RectTransform::Stretch() {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  SetOffsets({0, 0}, {0, 0});
}

}  // namespace ht
