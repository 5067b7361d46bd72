#include "simulation/rules/ai_movement_system.h"

namespace ht {

void AIMovementSystem::Update(Frame&) {}
void AIMovementSystem::OnCharacterEndJump(Frame&, EntityRef) {}
void AIMovementSystem::OnNavMeshSearchFailed(Frame&, EntityRef, bool&) {}
void AIMovementSystem::OnNavMeshWaypointReached(Frame&, EntityRef, FPVector3, uint8_t, bool&) {}

}  // namespace ht
