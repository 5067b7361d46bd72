/*
 * Keeps the state of the on-screen buttons, the stick and the camera drag between the code that
 * writes them and the code that polls them. Setters record presses, releases and drags as they
 * come; GetButtonDown and GetDelta hand out what is pending and clear it, so one reader takes
 * each. The stick is refreshed by DoUpdate on the update event, which is heard between OnEnable
 * and OnDisable. Awake has to run first, since it decides whether this object takes part at all.
 */
#include "client/view/world/input_manager.h"

#include <algorithm>
#include <cmath>

#include "client/foundation/events_manager.h"
#include "client/foundation/game_settings.h"
#include "platform/engine/controller_input.h"

namespace ht {

namespace {
float ToFloat(FP v) { return float(v.raw) / 65536.0f; }
}  // namespace

void InputManager::Awake() {
  // A later manager leaves with primary still false, which makes Start and OnEnable do nothing for
  // it.
  if (instance != nullptr && instance != this) return;
  instance = this;
  primary = true;
  buttons.fill(ButtonState{});
  delta = lastDelta = {};
  MovementLocked = false;
}

void InputManager::Start() {
  if (!primary) return;
  // Without the hook or a catalogue behind it, the drag speeds keep the defaults from the class.
  if (GameSettings::catalogueGameplay)
    if (const GameInfoData::Gameplay* g = GameSettings::catalogueGameplay()) {
      dragSpeed = ToFloat(g->cameraDragSpeedFactor);
      minDragSpeed = ToFloat(g->cameraMinDragSpeed);
      maxDragSpeed = ToFloat(g->cameraMaxDragSpeed);
    }
  padDetected = ControllerInput::ControllerCount() > 0;
}

void InputManager::OnEnable() {
  if (!primary || subscribed) return;
  subscribed = true;
  EventsManager::OnUpdate.Subscribe(EventsManager::ActionEvent(this, &InputManager::DoUpdate));
  connected = ControllerInput::ControllerConnected().Add([this] { padDetected = true; });
  disconnected = ControllerInput::ControllerDisconnected().Add([this] { padDetected = false; });
}

void InputManager::OnDisable() {
  if (!subscribed) return;
  subscribed = false;
  EventsManager::OnUpdate.Unsubscribe(EventsManager::ActionEvent(this, &InputManager::DoUpdate));
  ControllerInput::ControllerConnected().Remove(connected);
  ControllerInput::ControllerDisconnected().Remove(disconnected);
}

void InputManager::OnDestroy() {
  // The check keeps a destroyed duplicate from clearing the pointer to the manager in use.
  if (instance == this) instance = nullptr;
}

void InputManager::DoUpdate() {
  ControllerPlayer* player = ControllerInput::FirstPlayer();
  if (player == nullptr) return;
  StickMovement = MovementLocked ? Vector2{0, 1} : Vector2{player->GetAxis("Move Horizontal"), player->GetAxis("Move Vertical")};
}

bool InputManager::GetButtonDown(ButtonType type) {
  ButtonState& b = buttons[size_t(type)];
  const bool down = b.ButtonDown;
  b.ButtonDown = false;
  return down;
}

bool InputManager::GetButtonPressed(ButtonType type) const { return buttons[size_t(type)].ButtonPressed; }

void InputManager::SetButtonDown(ButtonType type) {
  ButtonState& b = buttons[size_t(type)];
  if (!b.ButtonUp) return;  // a second down without an up between changes nothing
  // The order is ButtonDown, ButtonPressed, ButtonUp: a press is pending, held and not released.
  b = {true, true, false};
}

void InputManager::SetButtonUp(ButtonType type) {
  // The press flag stays for the next poll: a tap shorter than a tick is still a press.
  ButtonState& b = buttons[size_t(type)];
  b.ButtonPressed = false;
  b.ButtonUp = true;
}

Vector2 InputManager::GetDelta() {
  const Vector2 d = delta;
  delta = {};
  return d;
}

void InputManager::SetDragValue(Vector2 value, bool isFromPad) {
  if (dragBlocked != nullptr && dragBlocked()) return;
  if (!isFromPad) {
    // A zero factor would blow the drag up: it leaves the value as it is.
    const float factor = screenFactor != nullptr ? screenFactor() : 1.0f;
    if (factor > 0 && std::isfinite(factor)) value = {value.x / factor, value.y / factor};
  }
  // Speed is the distance from the previous drag value. With the default speeds and no factor, {3,
  // 4} after {0, 0} lies 5 away, so the step is {3 * 5 * 0.2, 4 * 5 * 0.2} = {3, 4}. The same
  // value again lies 0 away, is raised to the minimum 1 and gives {0.6, 0.8}.
  const float dx = value.x - lastDelta.x, dy = value.y - lastDelta.y;
  // std::clamp needs its low bound not above the high one; a catalogue minimum of 10 with a
  // maximum of 8 gives a fixed speed of 8.
  const float lo = std::min(minDragSpeed, maxDragSpeed);
  const float speed = std::clamp(std::sqrt(dx * dx + dy * dy), lo, maxDragSpeed);
  delta = {value.x * speed * dragSpeed, value.y * speed * dragSpeed};
  directionDelta = delta.x > 0 ? DirectionDelta::Right : delta.x < 0 ? DirectionDelta::Left : DirectionDelta::None;
  // Kept after the division by the screen factor, so the next distance compares values of the same
  // scale.
  lastDelta = value;
}

void InputManager::ResetAttackButton() {
  SetButtonUp(ButtonType::MeleeAtack);
  SetButtonUp(ButtonType::RangedAttack);
  SetButtonUp(ButtonType::HorrorAttack);
  // The end of a match takes back what no poll read either.
  buttons[size_t(ButtonType::MeleeAtack)].ButtonDown = false;
  // SetButtonUp leaves a pending press in place, so it has to be cleared separately.
  buttons[size_t(ButtonType::RangedAttack)].ButtonDown = false;
  buttons[size_t(ButtonType::HorrorAttack)].ButtonDown = false;
}

}  // namespace ht
