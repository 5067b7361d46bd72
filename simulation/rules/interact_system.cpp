#include "simulation/rules/interact_system.h"

namespace ht {

void InteractSystem::Update(Frame&) {}
void InteractSystem::OnInteract(Frame&, EntityRef, EntityRef, QBoolean, QBoolean) {}
void InteractSystem::OnCharacterEndPositionToCloset(Frame&, EntityRef, EntityRef) {}
void InteractSystem::OnTriggerEnter3D(Frame&, TriggerInfo3D) {}

}  // namespace ht
