#include "simulation/rules/movement_system.h"

namespace ht {

void MovementSystem::Update(Frame&) {}
void MovementSystem::OnUpdateMaxSpeed(Frame&, EntityRef, FP) {}
void MovementSystem::OnCharacterInitJump(Frame&, EntityRef, EntityRef, FPVector3, FPVector3) {}
void MovementSystem::OnCharacterPositionToCloset(Frame&, EntityRef, EntityRef, FPVector3) {}
void MovementSystem::OnCharacterExitCloset(Frame&, EntityRef, EntityRef, QBoolean) {}
void MovementSystem::OnInputPressCrouch(Frame&, EntityRef) {}
void MovementSystem::OnInputPressAim(Frame&, EntityRef) {}

}  // namespace ht
