// ButtonGameEvents: an on-screen button of the match HUD. A press (pointer down) sets its
// InputManager button, a release sets it up; the icon scales and recolours while pressed.
// A draggable button turns the camera with its finger's drag steps (each press and
// release restarts the drag from rest). `blockAlone` buttons share a one-second press
// lock. When the button hides, whatever it held is released, so no hidden button stays
// held.
#pragma once

#include <functional>

#include "client/view/world/input_manager.h"
#include "platform/engine/component.h"
#include "platform/engine/event_system.h"
#include "platform/engine/math.h"
#include "platform/engine/tween.h"

namespace ht {

class Image;

class ButtonGameEvents final : public Component, public IPointerDownHandler, public IPointerUpHandler, public IDragHandler {
 public:
  std::function<void(PointerEventData&)> OnClick;
  bool blockAlone = false;
  bool clickeable = true;
  bool draggable = false;
  InputManager::ButtonType buttonType = InputManager::ButtonType::None;
  Image* icon = nullptr;
  bool tweenColor = true;
  Color colorNormal = Color::White(), colorClick{0.7f, 0.7f, 0.7f, 1};
  bool tweenScale = true;
  float scaleNormal = 1, scaleFactorClick = 0.9f;
  float durationAction = 0.1f;
  bool isDown = false;
  static inline double lastLockTime = -1;

  void OnEnable() override;
  void OnDisable() override;
  void OnPointerDown(PointerEventData& data) override;
  void OnPointerUp(PointerEventData& data) override;
  void OnDrag(PointerEventData& data) override;
  // The shared press lock: false while another blockAlone press is less than 1 s old.
  bool CheckLockTime();

 private:
  void TweenTo(float scale, Color color);
  TweenHandle twScale, twColor;
  int32_t finger = -1;  // the finger of the press in progress
};

}  // namespace ht
