#include "simulation/rules/ai_target_system.h"

namespace ht {

void AITargetSystem::Update(Frame&) {}
void AITargetSystem::OnInteract(Frame&, EntityRef, EntityRef, QBoolean, QBoolean) {}
void AITargetSystem::OnFriendDying(Frame&, EntityRef) {}
void AITargetSystem::OnFriendFinishHeal(Frame&, EntityRef) {}
void AITargetSystem::OnPortalPreparing(Frame&) {}
void AITargetSystem::OnPortalAppear(Frame&, EntityRef) {}

}  // namespace ht
