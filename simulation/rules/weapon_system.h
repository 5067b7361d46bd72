// WeaponSystem: inventory slots, weapon choice, melee and ranged attacks, reloading and dropping
// items. Its rules come with the match rules; for now it holds its place in the system list and in
// the handler lists of the signals it takes.
#pragma once

#include "platform/simengine/system.h"
#include "simulation/model/signals.h"

namespace ht {

class WeaponSystem : public SystemBase,
                     public ISignalOnCharacterDropAll,
                     public ISignalOnSetMeleeWeapon,
                     public ISignalOnSetRangedWeapon,
                     public ISignalOnSetHealItem,
                     public ISignalOnSetAmmunition,
                     public ISignalOnEnterBossMode,
                     public ISignalOnExitBossMode,
                     public ISignalOnDropItem,
                     public ISignalOnSwitchItem,
                     public ISignalOnInputPressWeaponSlot,
                     public ISignalOnInputPressAttackMelee,
                     public ISignalOnInputPressAttackRanged {
 public:
  WeaponSystem() : SystemBase("WeaponSystem") {}
  void Update(Frame& f) override;
  void OnCharacterDropAll(Frame& f, EntityRef character) override;
  void OnSetMeleeWeapon(Frame& f, EntityRef character) override;
  void OnSetRangedWeapon(Frame& f, EntityRef character, EntityRef weapon, int32_t ammunitionAmount,
                         QBoolean auto_) override;
  void OnSetHealItem(Frame& f, EntityRef character, EntityRef heal, QBoolean auto_) override;
  void OnSetAmmunition(Frame& f, EntityRef character, int32_t weaponId,
                       int32_t ammunitionAmount) override;
  void OnEnterBossMode(Frame& f, EntityRef character) override;
  void OnExitBossMode(Frame& f, EntityRef character) override;
  void OnDropItem(Frame& f, EntityRef character, int32_t slot) override;
  void OnSwitchItem(Frame& f, EntityRef character, int32_t slotA, int32_t slotB) override;
  void OnInputPressWeaponSlot(Frame& f, EntityRef character, uint8_t weaponSlot) override;
  void OnInputPressAttackMelee(Frame& f, EntityRef character, QBoolean pressed) override;
  void OnInputPressAttackRanged(Frame& f, EntityRef character, QBoolean pressed) override;
};

}  // namespace ht
