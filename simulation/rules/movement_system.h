// MovementSystem: walks every player's character from its stick and camera,
// with the speed factors of its state, turns it toward the camera's yaw,
// detects landings and puts a character that fell out of the world back on
// the last ground seen below it. Crouch and aim toggle here.
//
// While a character jumps over an obstacle or walks to a closet, the same
// pass drives that scripted motion instead (phase 1: walk to the approach
// point while turning; phase 2, jumps only: the vault timed by the match's
// jump curve), so every client computes the same positions. Bots are steered
// by the bot movement but fall and run scripted motions here like everyone.
#pragma once

#include "platform/simengine/system.h"
#include "simulation/model/signals.h"

namespace ht {

class MovementSystem : public SystemBase,
                       public ISignalOnUpdateMaxSpeed,
                       public ISignalOnCharacterInitJump,
                       public ISignalOnCharacterPositionToCloset,
                       public ISignalOnCharacterExitCloset,
                       public ISignalOnInputPressCrouch,
                       public ISignalOnInputPressAim {
 public:
  MovementSystem() : SystemBase("MovementSystem") {}
  void Update(Frame& f) override;
  void OnUpdateMaxSpeed(Frame& f, EntityRef character, FP addSpeed) override;
  void OnCharacterInitJump(Frame& f, EntityRef character, EntityRef obstacle, FPVector3 point,
                           FPVector3 endAnimationPoint) override;
  void OnCharacterPositionToCloset(Frame& f, EntityRef character, EntityRef closet,
                                   FPVector3 point) override;
  void OnCharacterExitCloset(Frame& f, EntityRef character, EntityRef closet,
                             QBoolean kill) override;
  void OnInputPressCrouch(Frame& f, EntityRef character) override;
  void OnInputPressAim(Frame& f, EntityRef character) override;

  // The stick response: at least stickMinSpeed once pushed, rising linearly
  // to full speed at stickMaxBegin; the direction is kept.
  static FPVector2 SetAnalogicStick(FPVector2 value);
  // q * Right and q * Forward, the same bits; a turn about y alone is quick.
  static void TurnedAxes(FPQuaternion q, FPVector3& right, FPVector3& forward);
  // Only the yaw, brought into [0, 360] by at most one turn.
  static FPVector3 SimplifyEulerY(FPVector3 euler);
  // distance x (1 / speed), the reciprocal taken first; 0 for a speed of 0.
  static FP LerpDurationFor(FP distance, FP speed);
};

}  // namespace ht
