/*
 * Turns pointer and keyboard input into changes of control state and raises the matching signals.
 * A slider maps the pointer's place on its screen rectangle to a value, and SetValue clamps it and
 * notifies only on a real change. The input field takes characters only between the click that
 * focuses it and EndEdit, and its edits meet in Changed. The scroll view moves its content by the
 * drag, pulls it back inside the viewport, then reports the position, so listeners see the
 * corrected one.
 */
#include "platform/engine/ui_controls.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/ui_graphics.h"

namespace ht {

bool Selectable::IsInteractable() const { return interactable && GroupsAllowInteraction(*this); }

void Button::OnPointerClick(PointerEventData&) {
  if (isActiveAndEnabled() && IsInteractable()) onClick.Invoke();
}

float Slider::Clamp(float v) const {
  // The bounds may be given in reverse, while std::clamp needs the lower one first.
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  v = std::clamp(v, lo, hi);
  return wholeNumbers ? std::round(v) : v;
}

void Slider::SetValueWithoutNotify(float v) { current = Clamp(v); }

void Slider::SetValue(float v) {
  float next = Clamp(v);
  // Compared after clamping, so dragging on past an end raises no further signals.
  if (next == current) return;
  current = next;
  onValueChanged.Invoke(current);
}

float Slider::normalizedValue() const {
  // Equal bounds would divide by zero. A reversed range works too: from 10 to 0, a value of 4
  // gives -6 / -10 = 0.6.
  return maxValue == minValue ? 0 : (current - minValue) / (maxValue - minValue);
}

void Slider::SetFromPointer(Vector2 p) {
  if (!IsInteractable()) return;
  auto* rect = gameObject()->GetComponent<RectTransform>();
  if (rect == nullptr) return;
  Rect r = rect->ScreenRect();
  if (r.width <= 0) return;
  float t = std::clamp((p.x - r.x) / r.width, 0.0f, 1.0f);
  // With a range of 20 to 60, a pointer a quarter of the way along gives 20 + 0.25 * 40 = 30.
  SetValue(minValue + t * (maxValue - minValue));
}

void Slider::OnPointerDown(PointerEventData& data) { SetFromPointer(data.position); }
void Slider::OnDrag(PointerEventData& data) { SetFromPointer(data.position); }

void InputField::OnPointerClick(PointerEventData&) {
  if (IsInteractable()) focused = true;
}

void InputField::Changed() {
  // The label is updated first, so a handler of onValueChanged already finds it showing the new
  // text.
  if (Text* t = textComponent.Get()) t->text = text;
  onValueChanged.Invoke(text);
}

void InputField::Type(const std::string& characters) {
  if (!focused || !IsInteractable()) return;
  std::string before = text;
  for (char c : characters) {
    if (characterLimit > 0 && static_cast<int32_t>(text.size()) >= characterLimit) break;
    text += c;
  }
  // One signal for the whole batch, and none when the limit let nothing in.
  if (text != before) Changed();
}

void InputField::Backspace() {
  if (!focused || text.empty()) return;
  text.pop_back();
  Changed();
}

void InputField::EndEdit() {
  if (!focused) return;
  focused = false;
  onEndEdit.Invoke(text);
}

Vector2 ScrollRect::normalizedPosition() const {
  RectTransform* c = content.Get();
  RectTransform* v = viewport ? viewport.Get() : gameObject()->GetComponent<RectTransform>();
  if (c == nullptr || v == nullptr) return {0, 0};
  Rect cr = c->WorldRect(), vr = v->WorldRect();
  // The hidden width is the divisor: content 300 wide at x = -50 under a viewport 100 wide at 0
  // gives 50 / 200 = 0.25. Content that fits has nothing to scroll and reports 0.
  float x = cr.width > vr.width ? (vr.x - cr.x) / (cr.width - vr.width) : 0;
  float y = cr.height > vr.height ? (vr.y - cr.y) / (cr.height - vr.height) : 0;
  return {std::clamp(x, 0.0f, 1.0f), std::clamp(y, 0.0f, 1.0f)};
}

void ScrollRect::OnDrag(PointerEventData& data) {
  RectTransform* c = content.Get();
  if (c == nullptr) return;
  // The drag is divided by the canvas scale to turn it into the units of anchoredPosition; at
  // scale 2, a drag of 10 moves the content by 5.
  float scale = c->canvasScale();
  if (horizontal) c->anchoredPosition.x += data.delta.x / scale;
  if (vertical) c->anchoredPosition.y += data.delta.y / scale;
  Clamp();
  onValueChanged.Invoke(normalizedPosition());
}

void ScrollRect::Clamp() {
  RectTransform* c = content.Get();
  RectTransform* v = viewport ? viewport.Get() : gameObject()->GetComponent<RectTransform>();
  if (c == nullptr || v == nullptr) return;
  Rect cr = c->WorldRect(), vr = v->WorldRect();
  float dx = 0, dy = 0;
  // Wider content must leave no gap at either side. In a viewport from 0 to 100, content from 20
  // to 320 moves by -20, and content from -250 to 50 moves by 50.
  if (cr.width > vr.width) {
    if (cr.x > vr.x) dx = vr.x - cr.x;
    if (cr.xMax() < vr.xMax()) dx = vr.xMax() - cr.xMax();
  } else {
    dx = vr.x - cr.x;  // shorter content sits at the left
  }
  if (cr.height > vr.height) {
    if (cr.y > vr.y) dy = vr.y - cr.y;
    if (cr.yMax() < vr.yMax()) dy = vr.yMax() - cr.yMax();
  } else {
    dy = vr.yMax() - cr.yMax();  // and at the top
  }
  c->anchoredPosition.x += dx;
  c->anchoredPosition.y += dy;
}

}  // namespace ht
