#include "simulation/rules/ai_target_tutorial_system.h"

namespace ht {

void AITargetTutorialSystem::Update(Frame&) {}
void AITargetTutorialSystem::OnInteract(Frame&, EntityRef, EntityRef, QBoolean, QBoolean) {}
void AITargetTutorialSystem::OnTutorialSetTarget(Frame&, EntityRef) {}

}  // namespace ht
