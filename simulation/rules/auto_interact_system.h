// AutoInteractSystem: interactions started without a button press.
//
// Walking into an automatic door's trigger opens the door (never closes it)
// for a player with automatic doors on; walking into a weapon or heal pickup
// marked for it takes the item for a player with automatic equip on, when
// the item is any use: a heal that fits, a weapon that brings ammunition, a
// new weapon while a slot is free, or a better copy of one held. It only
// asks: the interaction rules decide as for a button press.
#pragma once

#include "platform/simengine/physics_signals.h"
#include "platform/simengine/system.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/weapons.h"

namespace ht {

class AutoInteractSystem : public SystemBase, public ISignalOnTriggerEnter3D {
 public:
  AutoInteractSystem() : SystemBase("AutoInteractSystem") {}
  void Update(Frame& f) override;
  void OnTriggerEnter3D(Frame& f, TriggerInfo3D info) override;

  // The inventory looks start at slot 1: the melee slot is never looked at.
  static bool CheckEmptyHealSlots(Frame& f, EntityRef character, int32_t healId);
  static bool CheckWeaponHasAmmo(Frame& f, EntityRef weapon);
  static bool CheckWeaponSlotsAndNewWeapon(Frame& f, const CharacterFields& c, const WeaponFields& w);
  static bool CheckHasWeaponMinorRarity(Frame& f, const CharacterFields& c, const WeaponFields& w);
};

}  // namespace ht
