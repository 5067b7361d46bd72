// The UI's controls. Selectable: anything a person can work; it works only while it and
// every canvas group above it are interactable. Button: raises onClick on a click.
// Slider: a value between minValue and maxValue set by touching or dragging along it
// (left to right). InputField: a text typed while it has focus (a click gives focus).
// ScrollRect: drags move its content inside the viewport, clamped so the content does
// not leave it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/event_system.h"
#include "platform/engine/object.h"
#include "platform/engine/signal.h"

namespace ht {

class RectTransform;
class Graphic;
class Text;

class Selectable : public Component {
 public:
  bool interactable = true;
  Ref<Graphic> targetGraphic;
  bool IsInteractable() const;
};

class Button : public Selectable, public IPointerClickHandler {
 public:
  Signal<> onClick;
  void OnPointerClick(PointerEventData& data) override;
};

class Slider : public Selectable, public IPointerDownHandler, public IDragHandler {
 public:
  float minValue = 0, maxValue = 1;
  bool wholeNumbers = false;
  Signal<float> onValueChanged;

  float value() const { return current; }
  void SetValue(float v);  // clamped (and rounded for whole numbers); raises onValueChanged when it changes
  void SetValueWithoutNotify(float v);
  float normalizedValue() const;

  void OnPointerDown(PointerEventData& data) override;
  void OnDrag(PointerEventData& data) override;

 private:
  float Clamp(float v) const;
  void SetFromPointer(Vector2 screenPoint);
  float current = 0;
};

class InputField : public Selectable, public IPointerClickHandler {
 public:
  std::string text;
  int32_t characterLimit = 0;  // 0: none
  Ref<Text> textComponent;     // shows the text
  Signal<const std::string&> onValueChanged;
  Signal<const std::string&> onEndEdit;
  bool isFocused() const { return focused; }

  void OnPointerClick(PointerEventData& data) override;
  // The keyboard types characters (only while focused; over the limit they are dropped).
  void Type(const std::string& characters);
  void Backspace();
  void EndEdit();  // the keyboard's done key; focus ends

 private:
  void Changed();
  bool focused = false;
};

class ScrollRect : public Component, public IDragHandler {
 public:
  Ref<RectTransform> content;
  Ref<RectTransform> viewport;  // none: its own rectangle
  bool horizontal = true, vertical = true;
  Signal<Vector2> onValueChanged;

  // 0..1 per axis: 0 the content's left / bottom end shown, 1 its right / top end.
  Vector2 normalizedPosition() const;

  void OnDrag(PointerEventData& data) override;

 private:
  void Clamp();
};

}  // namespace ht
