#include "simulation/rules/horror_abilty_system.h"

namespace ht {

void HorrorAbiltySystem::Update(Frame&) {}
void HorrorAbiltySystem::OnActiveHorrorAbility(Frame&, EntityRef) {}
void HorrorAbiltySystem::OnExitBossMode(Frame&, EntityRef) {}

}  // namespace ht
