#include "simulation/rules/tutorial_system.h"

namespace ht {

void TutorialSystem::Update(Frame&) {}
void TutorialSystem::OnTriggerEnter3D(Frame&, TriggerInfo3D) {}

}  // namespace ht
