#include "simulation/rules/ai_attack_system.h"

namespace ht {

void AIAttackSystem::Update(Frame&) {}
void AIAttackSystem::OnCharacterDamage(Frame&, EntityRef, EntityRef, FP, FPVector3) {}

}  // namespace ht
