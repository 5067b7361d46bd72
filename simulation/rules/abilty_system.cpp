#include "simulation/rules/abilty_system.h"

namespace ht {

void AbiltySystem::Update(Frame&) {}
void AbiltySystem::OnCharacterDamage(Frame&, EntityRef, EntityRef, FP, FPVector3) {}
void AbiltySystem::OnCharacterDefeated(Frame&, EntityRef, EntityRef, QBoolean, QBoolean, QBoolean) {
}
void AbiltySystem::OnPassObstacle(Frame&, EntityRef) {}
void AbiltySystem::OnEnterBossMode(Frame&, EntityRef) {}
void AbiltySystem::OnExitBossMode(Frame&, EntityRef) {}
void AbiltySystem::OnCheckInitSkills(Frame&, EntityRef) {}

}  // namespace ht
