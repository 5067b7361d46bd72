// Animated labels. LabelSetter shows an integer (a currency amount) and counts it up to
// a new value over one second, so a reward visibly lands on a counter; a new count stops
// the running one where it is. DynamicTextBehavior keeps its parent rectangle the size of
// its own plus a margin.
#pragma once

#include <cstdint>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/tween.h"

namespace ht {

class Text;
class RectTransform;

class LabelSetter : public Component {
 public:
  Ref<Text> label;  // the text on the same object when not set
  int32_t currentValue = 0;
  TweenHandle _counterTween;

  void Awake() override;
  // currentValue was already raised: shows currentValue - amount and counts up to it.
  virtual void AnimateValue(int32_t amount, float delay);
  // Counts from currentValue to currentValue + amount; currentValue stays.
  void AnimateValuePiggy(int32_t amount, float delay);
  void Show(int32_t value);

 private:
  void Count(int32_t from, int32_t to, float delay);
};

class DynamicTextBehavior : public Component {
 public:
  int32_t HorizontalMargin = 0;
  int32_t VerticalMargin = 0;
  bool vertical = true;
  bool horizontal = true;

  RectTransform* rectTransform() const;
  RectTransform* parentRectTransform() const;
  void OnEnable() override { Fit(); }
  void LateUpdate() override;  // follows a change of its own size

 private:
  void Fit();
  Vector2 fittedSize{-1, -1};
};

}  // namespace ht
