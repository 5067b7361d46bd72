// The controller-input mapping layer: named actions whose axis values come from game
// controllers or from on-screen controls, read through the layer's first player.
//
//   ControllerPlayer* p = ControllerInput::FirstPlayer();  // null: the layer is not ready
//   float x = p ? p->GetAxis("Move Horizontal") : 0;
//
// `OnScreenStick` is the layer's on-screen stick: a UI control that, while a finger holds
// it, writes the finger's offset from the stick's centre, scaled to [-1, 1] on each axis
// and clamped to the unit circle, into two actions; lifting the finger returns both to 0.
// The layer also counts connected game controllers and tells when one connects or goes.
#pragma once

#include <map>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/event_system.h"
#include "platform/engine/signal.h"

namespace ht {

class ControllerPlayer {
 public:
  float GetAxis(const std::string& action) const;
  void SetAxis(const std::string& action, float value);

 private:
  std::map<std::string, float> axes;
};

class ControllerInput {
 public:
  // The first player once the layer is ready (SetReady), else null.
  static ControllerPlayer* FirstPlayer();
  static void SetReady(bool ready);
  static int32_t ControllerCount();
  static void ConnectController();
  static void DisconnectController();
  static Signal<>& ControllerConnected();
  static Signal<>& ControllerDisconnected();
};

class OnScreenStick final : public Component, public IPointerDownHandler, public IPointerUpHandler, public IDragHandler {
 public:
  std::string horizontalAction = "Move Horizontal";
  std::string verticalAction = "Move Vertical";
  float movementRange = 0;  // pixels of full deflection; 0: half the stick's smaller side

  void OnPointerDown(PointerEventData& data) override;
  void OnDrag(PointerEventData& data) override;
  void OnPointerUp(PointerEventData& data) override;
  void OnDisable() override;
  Vector2 value() const { return current; }
  // The finger holding the stick, or -1.
  int32_t finger() const { return holder; }

 private:
  void Write(Vector2 screenPoint);
  void Write(Vector2 v, bool);
  Vector2 current;
  int32_t holder = -1;
};

}  // namespace ht
