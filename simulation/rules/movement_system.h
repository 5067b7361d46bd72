// MovementSystem: movement, jumps over obstacles and walking into closets.
// Its rules come with the match rules; for now it holds its place in the
// system list and in the handler lists of the signals it takes.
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
};

}  // namespace ht
