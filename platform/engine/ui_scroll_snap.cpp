/*
 * Makes a scrolled row or column come to rest with one item centred in the viewport. A drag stops
 * any running glide, notes where it began and moves the content freely; on release the nearest
 * item, or a neighbour after a short flick, is chosen and passed to GoTo. GoTo works out the
 * content position that centres the item, then glides or jumps there and reports a changed item.
 */
#include "platform/engine/ui_scroll_snap.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/transform.h"
#include "platform/engine/ui_layout.h"

namespace ht {

namespace {

// An item's index counts only active children with a RectTransform, so hiding one shifts the
// indices of those after it.
std::vector<RectTransform*> Items(RectTransform* content) {
  std::vector<RectTransform*> items;
  if (content == nullptr) return items;
  Transform& t = content->transform();
  for (int i = 0; i < t.childCount(); ++i) {
    GameObject* child = t.GetChild(i)->gameObject();
    if (!child->activeSelf()) continue;
    if (auto* r = child->GetComponent<RectTransform>()) items.push_back(r);
  }
  return items;
}

float Centre(const Rect& r, bool horizontal) { return horizontal ? r.x + r.width / 2 : r.y + r.height / 2; }

}  // namespace

// Returns a reference, so the same call both reads and moves the content along the scrolling axis.
float& ScrollSnap::Axis(RectTransform& rect) const { return horizontal ? rect.anchoredPosition.x : rect.anchoredPosition.y; }

int ScrollSnap::itemCount() const { return static_cast<int>(Items(content.Get()).size()); }

float ScrollSnap::PositionFor(int index) const {
  RectTransform* c = content.Get();
  RectTransform* v = viewport ? viewport.Get() : gameObject()->GetComponent<RectTransform>();
  auto items = Items(c);
  if (c == nullptr || v == nullptr || items.empty()) return 0;
  // The groups are laid out first, so the rectangles measured below are not stale.
  UILayout::Rebuild();
  const RectTransform& at = *items[static_cast<size_t>(std::clamp(index, 0, static_cast<int>(items.size()) - 1))];
  // World rectangles are in canvas units, as anchored positions are (scales aside).
  const float shift = Centre(v->WorldRect(), horizontal) - Centre(at.WorldRect(), horizontal);
  // Items move along with the content, so the gap between the centres is how far it must travel:
  // viewport centre 150 and item centre 400 give -250, taking content at -100 to -350.
  return (horizontal ? c->anchoredPosition.x : c->anchoredPosition.y) + shift;
}

int ScrollSnap::Nearest() const {
  RectTransform* v = viewport ? viewport.Get() : gameObject()->GetComponent<RectTransform>();
  auto items = Items(content.Get());
  if (v == nullptr || items.empty()) return 0;
  UILayout::Rebuild();
  const float middle = Centre(v->WorldRect(), horizontal);
  int best = 0;
  float bestDistance = std::numeric_limits<float>::max();
  for (size_t i = 0; i < items.size(); ++i) {
    const float d = std::abs(Centre(items[i]->WorldRect(), horizontal) - middle);
    // The strict comparison gives a tie to the item with the lower index.
    if (d < bestDistance) {
      bestDistance = d;
      best = static_cast<int>(i);
    }
  }
  return best;
}

void ScrollSnap::GoTo(int index, bool animate) {
  RectTransform* c = content.Get();
  const int count = itemCount();
  if (c == nullptr || count == 0) return;
  index = std::clamp(index, 0, count - 1);
  const float target = PositionFor(index);
  // An old glide left running would keep writing the same axis. Kill(false) leaves the content
  // where it is, and the new glide starts from there.
  if (glide) glide->Kill(false);
  glide = nullptr;
  if (animate && snapTime > 0) {
    glide = Tweens::To([this, c] { return Axis(*c); }, [this, c](float v) { Axis(*c) = v; }, target, snapTime);
    // The setter writes through a plain pointer to the content, so the glide is tied to that
    // object and ends when it is destroyed.
    glide->SetEase(Ease::OutCubic)->SetTarget(c);
  } else {
    Axis(*c) = target;
  }
  // Listeners hear of the new item as the glide begins, not when it arrives. Settling back on the
  // same item raises nothing.
  if (index != item) {
    item = index;
    onItemChanged.Invoke(item);
  }
}

void ScrollSnap::OnBeginDrag(PointerEventData&) {
  if (glide) glide->Kill(false);
  glide = nullptr;
  RectTransform* c = content.Get();
  dragStart = c != nullptr ? Axis(*c) : 0;
  dragStartItem = item;
}

void ScrollSnap::OnDrag(PointerEventData& data) {
  RectTransform* c = content.Get();
  if (c == nullptr) return;
  // No limit is applied during the drag, so the content can be pulled past its ends until the
  // release snaps it back.
  Axis(*c) += (horizontal ? data.delta.x : data.delta.y) / c->canvasScale();
}

void ScrollSnap::OnEndDrag(PointerEventData&) {
  RectTransform* c = content.Get();
  auto items = Items(c);
  if (c == nullptr || items.empty()) return;
  int next = Nearest();
  const float moved = Axis(*c) - dragStart;
  const Vector2 size = items[static_cast<size_t>(std::clamp(dragStartItem, 0, static_cast<int>(items.size()) - 1))]->size();
  const float itemSize = horizontal ? size.x : size.y;
  // Content moved towards lower coordinates shows the items after this one.
  if (next == dragStartItem && itemSize > 0 && std::abs(moved) >= flickFraction * itemSize)
    next += moved < 0 ? (horizontal ? 1 : -1) : (horizontal ? -1 : 1);
  // The step may lead past the first or last item; GoTo clamps it, and the content glides back to
  // that end.
  GoTo(next, true);
}

}  // namespace ht
