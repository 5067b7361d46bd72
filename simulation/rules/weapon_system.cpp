#include "simulation/rules/weapon_system.h"

namespace ht {

void WeaponSystem::Update(Frame&) {}
void WeaponSystem::OnCharacterDropAll(Frame&, EntityRef) {}
void WeaponSystem::OnSetMeleeWeapon(Frame&, EntityRef) {}
void WeaponSystem::OnSetRangedWeapon(Frame&, EntityRef, EntityRef, int32_t, QBoolean) {}
void WeaponSystem::OnSetHealItem(Frame&, EntityRef, EntityRef, QBoolean) {}
void WeaponSystem::OnSetAmmunition(Frame&, EntityRef, int32_t, int32_t) {}
void WeaponSystem::OnEnterBossMode(Frame&, EntityRef) {}
void WeaponSystem::OnExitBossMode(Frame&, EntityRef) {}
void WeaponSystem::OnDropItem(Frame&, EntityRef, int32_t) {}
void WeaponSystem::OnSwitchItem(Frame&, EntityRef, int32_t, int32_t) {}
void WeaponSystem::OnInputPressWeaponSlot(Frame&, EntityRef, uint8_t) {}
void WeaponSystem::OnInputPressAttackMelee(Frame&, EntityRef, QBoolean) {}
void WeaponSystem::OnInputPressAttackRanged(Frame&, EntityRef, QBoolean) {}

}  // namespace ht
