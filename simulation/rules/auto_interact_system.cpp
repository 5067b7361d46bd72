/*
 * Turns a trigger contact into the same OnInteract signal a button press would raise, with its
 * auto flag set. OnTriggerEnter3D sorts the touched entity into door trigger, heal or weapon and
 * returns early when the character's settings or inventory speak against it. The Check functions
 * only read, so the slots are unchanged until a handler of the signal acts.
 */
#include "simulation/rules/auto_interact_system.h"

#include <utility>

#include "platform/simengine/frame.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/heal_items.h"
#include "simulation/model/interactables.h"
#include "simulation/model/signals.h"

namespace ht {

namespace {

// Stops at the first slot that satisfies fn; a list with slot 0 alone, or none, gives false.
template <class Fn>
bool AnySlot(Frame& f, const CharacterFields& c, Fn&& fn) {
  auto slots = f.ResolveList(c.inventorySlots());
  for (int32_t i = 1; i < slots.Count(); ++i)
    if (fn(slots[i])) return true;
  return false;
}

void Ask(Frame& f, EntityRef character, EntityRef interactable, bool isLoot) {
  f.Signal(&ISignalOnInteract::OnInteract, character, interactable, QBoolean(isLoot), QBoolean(true));
}

}  // namespace

void AutoInteractSystem::Update(Frame&) {}

// Room on a started stack of the same heal is enough even with every slot taken: 2 of 3 held fits,
// 3 of 3 needs a free slot.
bool AutoInteractSystem::CheckEmptyHealSlots(Frame& f, EntityRef character, int32_t healId) {
  const CharacterFields* c = std::as_const(f).Get<CharacterFields>(character);
  if (!c) return false;
  if (AnySlot(f, *c, [&](const Inventory& s) {
        return s.InUse && s.itemType == InventoryType::Heal && s.heal.healId == healId &&
               s.heal.amount < s.heal.maxAmount;
      }))
    return true;
  return AnySlot(f, *c, [](const Inventory& s) { return !s.InUse; });
}

bool AutoInteractSystem::CheckWeaponHasAmmo(Frame& f, EntityRef weapon) {
  const InteractableFields* it = std::as_const(f).Get<InteractableFields>(weapon);
  return it && it->Amount > 0;
}

// Holding the same weapon id at any rarity gives false here, even with a slot free; a better copy
// is left to CheckHasWeaponMinorRarity.
bool AutoInteractSystem::CheckWeaponSlotsAndNewWeapon(Frame& f, const CharacterFields& c,
                                                      const WeaponFields& w) {
  if (AnySlot(f, c, [&](const Inventory& s) {
        return s.InUse && s.itemType == InventoryType::Weapon &&
               s.weapon.weaponGameData.id == w.data.id;
      }))
    return false;
  return AnySlot(f, c, [](const Inventory& s) { return !s.InUse; });
}

// The rarity must be strictly lower: a held copy of rarity 1 accepts a 2, while an equal one does
// not.
bool AutoInteractSystem::CheckHasWeaponMinorRarity(Frame& f, const CharacterFields& c,
                                                   const WeaponFields& w) {
  return AnySlot(f, c, [&](const Inventory& s) {
    return s.InUse && s.itemType == InventoryType::Weapon && s.weapon.weaponGameData.id == w.data.id &&
           s.weapon.weaponGameData.rarity < w.data.rarity;
  });
}

void AutoInteractSystem::OnTriggerEnter3D(Frame& f, TriggerInfo3D info) {
  const EntityRef touched = MasterData::TouchedEntity(info);
  if (!touched) return;
  const EntityRef character = info.entity;
  const CharacterFields* c = std::as_const(f).Get<CharacterFields>(character);
  if (!c) return;

  if (const InteractableAutoOpenDoor* trigger = std::as_const(f).Get<InteractableAutoOpenDoor>(touched)) {
    if (!c->autoDoor) return;
    const EntityRef door = trigger->doorEntity;
    if (const InteractableDoorFields* d = std::as_const(f).Get<InteractableDoorFields>(door)) {
      // An open door is left alone here, because the request carries no wish to open or close.
      if (d->isOpen) return;
    } else if (const InteractableDoubleDoorFields* dd = std::as_const(f).Get<InteractableDoubleDoorFields>(door)) {
      if (dd->isOpen) return;
    } else {
      return;  // a trigger naming no door opens nothing
    }
    Ask(f, character, door, false);
    return;
  }
  if (!f.Has<AutoInteract>(touched)) return;
  if (const HealFields* heal = std::as_const(f).Get<HealFields>(touched)) {
    if (!c->autoEquip || c->isKilled) return;
    if (!CheckEmptyHealSlots(f, character, heal->healData.healId)) return;
    Ask(f, character, touched, true);
    return;
  }
  const WeaponFields* weapon = std::as_const(f).Get<WeaponFields>(touched);
  if (!weapon || f.Has<AutoDestructItCanOnlyBeOne>(touched)) return;
  if (!c->autoEquip || c->isKilled) return;
  // One reason is enough, so a weapon with ammunition is asked for even when the slots are full
  // and no copy is held.
  if (CheckWeaponHasAmmo(f, touched) || CheckWeaponSlotsAndNewWeapon(f, *c, *weapon) ||
      CheckHasWeaponMinorRarity(f, *c, *weapon))
    Ask(f, character, touched, false);
}

}  // namespace ht
