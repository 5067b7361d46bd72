// InputManager: the single store of the in-match controls that the local input source
// reads once per simulation tick: a state record per on-screen button, the movement stick
// (from the controller-input layer's "Move Horizontal" and "Move Vertical" axes), the
// pending camera drag, the last drag direction and the auto-run lock.
//
// A press is a one-shot flag that the next poll takes; a release clears the held state
// but leaves a press no poll has read yet, so a tap made between two polls still reaches
// the simulation once. The drag step is scaled by how fast the drag changes, between the
// catalogue's minimum and maximum speed, and replaces any step no poll has taken.
//
// The first InputManager becomes `instance`; a later one changes nothing.
#pragma once

#include <array>
#include <cstdint>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/signal.h"

namespace ht {

class InputManager final : public Component {
 public:
  enum class ButtonType : int32_t {
    None = 0, Crouch = 1, WeaponSlot0 = 2, WeaponSlot1 = 3, WeaponSlot2 = 4, WeaponSlot3 = 5, WeaponSlot4 = 6,
    MeleeAtack = 7, RangedAttack = 8, HorrorSummon = 9, HorrorAbility = 10, HorrorAttack = 11,
    InteractableAction = 12, InteractableLoot = 13, Aim = 14, HealFriend = 15, MAX_TYPES = 16
  };
  enum class DirectionDelta : int32_t { None = 0, Left = 1, Right = 2 };
  struct ButtonState {
    bool ButtonDown = false;     // the one-shot press
    bool ButtonPressed = false;  // held
    bool ButtonUp = true;        // released
  };

  static inline InputManager* instance = nullptr;

  float dragSpeed = 0.2f, minDragSpeed = 1, maxDragSpeed = 8;
  Vector2 StickMovement;
  Vector2 delta, lastDelta;
  DirectionDelta directionDelta = DirectionDelta::None;
  bool padDetected = false;
  bool MovementLocked = false;
  // Whether drags are ignored now (the local character jumps); unset: never.
  static inline bool (*dragBlocked)() = nullptr;
  // The render-scale factor a touch drag is divided by; unset or zero: 1.
  static inline float (*screenFactor)() = nullptr;

  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  bool GetButtonDown(ButtonType type);
  bool GetButtonPressed(ButtonType type) const;
  void SetButtonDown(ButtonType type);
  void SetButtonUp(ButtonType type);
  Vector2 GetDelta();
  void SetDragValue(Vector2 value, bool isFromPad);
  void ResetAttackButton();
  const ButtonState& State(ButtonType type) const { return buttons[size_t(type)]; }
  // The per-frame step: the stick from the mapping layer (or straight ahead while locked).
  void DoUpdate();

 private:
  std::array<ButtonState, 17> buttons{};
  bool primary = false, subscribed = false;
  ListenerId connected = 0, disconnected = 0;
};

}  // namespace ht
