#include "simulation/rules/auto_interact_system.h"

namespace ht {

void AutoInteractSystem::Update(Frame&) {}
void AutoInteractSystem::OnTriggerEnter3D(Frame&, TriggerInfo3D) {}

}  // namespace ht
