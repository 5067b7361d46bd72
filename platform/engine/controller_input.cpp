/*
 * Keeps axis values, the ready flag and the controller count in one state per engine. A stick
 * turns pointer positions into a deflection and writes it to the player that FirstPlayer hands
 * out, even while the layer is not ready and readers get null.
 */
#include "platform/engine/controller_input.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/rect_transform.h"

namespace ht {

namespace {
struct LayerState {
  ControllerPlayer player;
  bool ready = true;
  int32_t controllers = 0;
  Signal<> connected, disconnected;
};
LayerState& Layer() { return Engine::Current().State<LayerState>(); }
}  // namespace

float ControllerPlayer::GetAxis(const std::string& action) const {
  auto it = axes.find(action);
  return it != axes.end() ? it->second : 0.0f;
}

void ControllerPlayer::SetAxis(const std::string& action, float value) { axes[action] = std::clamp(value, -1.0f, 1.0f); }

ControllerPlayer* ControllerInput::FirstPlayer() { return Layer().ready ? &Layer().player : nullptr; }
void ControllerInput::SetReady(bool ready) { Layer().ready = ready; }
int32_t ControllerInput::ControllerCount() { return Layer().controllers; }
void ControllerInput::ConnectController() {
  ++Layer().controllers;
  Layer().connected.Invoke();
}
void ControllerInput::DisconnectController() {
  // An unmatched disconnect leaves the count at 0 and raises no signal.
  if (Layer().controllers == 0) return;
  --Layer().controllers;
  Layer().disconnected.Invoke();
}
Signal<>& ControllerInput::ControllerConnected() { return Layer().connected; }
Signal<>& ControllerInput::ControllerDisconnected() { return Layer().disconnected; }

// The unnamed bool only tells this overload, which takes a finished deflection, from the one
// taking a screen point.
void OnScreenStick::Write(Vector2 v, bool) {
  current = v;
  ControllerPlayer& p = Layer().player;
  p.SetAxis(horizontalAction, v.x);
  p.SetAxis(verticalAction, v.y);
}

void OnScreenStick::Write(Vector2 screenPoint) {
  auto* rect = gameObject()->GetComponent<RectTransform>();
  if (rect == nullptr) return;
  const Rect r = rect->ScreenRect();
  // A 200 by 120 rectangle gives a range of 60; the floor of 1 keeps an empty one from dividing by
  // zero.
  const float range = movementRange > 0 ? movementRange : std::max(1.0f, std::min(r.width, r.height) / 2);
  Vector2 v{(screenPoint.x - (r.x + r.width / 2)) / range, (screenPoint.y - (r.y + r.height / 2)) / range};
  const float length = std::sqrt(v.x * v.x + v.y * v.y);
  // Dividing both axes keeps the direction: (3, 4) has length 5 and becomes (0.6, 0.8).
  if (length > 1) v = {v.x / length, v.y / length};
  Write(v, true);
}

void OnScreenStick::OnPointerDown(PointerEventData& data) {
  if (holder >= 0 && holder != data.pointerId) return;  // one finger holds the stick
  holder = data.pointerId;
  Write(data.position);
}

void OnScreenStick::OnDrag(PointerEventData& data) {
  if (data.pointerId == holder) Write(data.position);
}

void OnScreenStick::OnPointerUp(PointerEventData& data) {
  if (data.pointerId != holder) return;
  holder = -1;
  Write(Vector2{}, true);
}

// Lets go of the finger and zeroes both axes, which would otherwise keep the last deflection.
void OnScreenStick::OnDisable() {
  holder = -1;
  Write(Vector2{}, true);
}

}  // namespace ht
