// ScrollSnap: a list that settles on one item at a time (a carousel of pages, a row of
// cards). Its content's active children are its items, side by side (horizontal) or one
// above another. A drag moves the content; when it ends the list glides (snapTime, ease
// out-cubic) to the item nearest the viewport's centre, or to the next one in the drag's
// direction when the drag went at least flickFraction of an item's size but the nearest
// is still the one it started on. GoTo(i) moves to an item (clamped); onItemChanged
// tells the new item's index whenever the item changes.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/event_system.h"
#include "platform/engine/object.h"
#include "platform/engine/signal.h"
#include "platform/engine/tween.h"

namespace ht {

class RectTransform;

class ScrollSnap : public Component, public IDragHandler {
 public:
  Ref<RectTransform> content;
  Ref<RectTransform> viewport;  // none: its own rectangle
  bool horizontal = true;
  float snapTime = 0.25f;
  float flickFraction = 0.2f;
  Signal<int> onItemChanged;

  int itemCount() const;
  int current() const { return item; }
  void GoTo(int index, bool animate = true);

  void OnBeginDrag(PointerEventData& data) override;
  void OnDrag(PointerEventData& data) override;
  void OnEndDrag(PointerEventData& data) override;

 private:
  // The item whose centre is nearest the viewport's centre.
  int Nearest() const;
  // Where the content's anchored position puts item i at the viewport's centre.
  float PositionFor(int index) const;
  float& Axis(RectTransform& rect) const;
  int item = 0, dragStartItem = 0;
  float dragStart = 0;
  TweenHandle glide;
};

}  // namespace ht
