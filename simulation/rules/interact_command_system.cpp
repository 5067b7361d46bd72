#include "simulation/rules/interact_command_system.h"

namespace ht {

void InteractCommandSystem::Update(Frame&) {}
void InteractCommandSystem::OnCreateInteractable(Frame&, EntityRef) {}
void InteractCommandSystem::OnTriggerEnter3D(Frame&, TriggerInfo3D) {}
void InteractCommandSystem::OnTriggerStay3D(Frame&, TriggerInfo3D) {}
void InteractCommandSystem::OnTriggerExit3D(Frame&, TriggerInfo3D) {}

}  // namespace ht
