/*
 * Counting labels rest on one private Count, which shows the start value at once and then tweens
 * to the target, writing rounded integers through Show. The two public Animate calls differ only
 * in the range they hand it, and neither changes currentValue. The second component measures its
 * own rectangle after each frame's updates and resizes the parent only when that size has changed.
 */
#include "client/foundation/label_setter.h"

#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/ui_graphics.h"

namespace ht {

void LabelSetter::Awake() {
  if (!label) label = gameObject()->GetComponent<Text>();
}

void LabelSetter::Show(int32_t value) {
  if (Text* t = label.Get()) t->text = std::to_string(value);
}

void LabelSetter::Count(int32_t from, int32_t to, float delay) {
  if (_counterTween) _counterTween->Kill(false);
  Show(from);
  // Both tween callbacks share this unrounded value, so rounding for display never feeds back into
  // the count.
  auto value = std::make_shared<float>(static_cast<float>(from));
  _counterTween = Tweens::To([value] { return *value; },
                             [this, value](float v) {
                               *value = v;
                               Show(static_cast<int32_t>(std::lround(v)));
                             },
                             static_cast<float>(to), 1.0f);
  // Tied to the label's object: a destroyed counter is never written to.
  _counterTween->SetDelay(delay)->SetEase(Ease::InOutSine)->SetTarget(gameObject())->OnComplete([this, to] {
    // A float cannot hold every integer above 16,777,216, so the exact target is written at the
    // end.
    Show(to);
  });
}

// With currentValue 150 and amount 50 this counts 100 to 150; the piggy variant counts 150 to 200.
void LabelSetter::AnimateValue(int32_t amount, float delay) { Count(currentValue - amount, currentValue, delay); }

void LabelSetter::AnimateValuePiggy(int32_t amount, float delay) { Count(currentValue, currentValue + amount, delay); }

RectTransform* DynamicTextBehavior::rectTransform() const { return gameObject()->GetComponent<RectTransform>(); }

RectTransform* DynamicTextBehavior::parentRectTransform() const {
  Transform* parent = gameObject()->transform().parent();
  return parent != nullptr ? parent->gameObject()->GetComponent<RectTransform>() : nullptr;
}

void DynamicTextBehavior::LateUpdate() {
  RectTransform* own = rectTransform();
  if (own != nullptr && !(own->size() == fittedSize)) Fit();
}

void DynamicTextBehavior::Fit() {
  RectTransform* own = rectTransform();
  RectTransform* parent = parentRectTransform();
  // Leaves before fittedSize is recorded, so LateUpdate tries again each frame until there is a
  // parent rectangle.
  if (own == nullptr || parent == nullptr) return;
  const Vector2 size = own->size();
  fittedSize = size;
  const Vector2 parentSize = parent->size();
  const float w = horizontal ? size.x + 2.0f * static_cast<float>(HorizontalMargin) : parentSize.x;
  const float h = vertical ? size.y + 2.0f * static_cast<float>(VerticalMargin) : parentSize.y;
  // The new size on the parent's own anchors.
  parent->sizeDelta.x += w - parentSize.x;
  // Adding the difference works for stretched anchors too: a height of 40 with margin 5 needs 50,
  // so a parent 30 high gains 20.
  parent->sizeDelta.y += h - parentSize.y;
}

}  // namespace ht
