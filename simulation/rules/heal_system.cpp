/*
 * Counts a running use down on the selected item itself and spends one unit when the time is up.
 * The gain leaves as a signal, after which the use is over until isHealing is set again. An item
 * used up goes to CleanHealItem, which picks the next weapon through the same signal as a slot
 * press.
 */
#include "simulation/rules/heal_system.h"

#include <utility>

#include "simulation/model/abilities.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/kept_selection.h"
#include "simulation/model/signals.h"
#include "simulation/rules/weapon_system.h"

namespace ht {

namespace {
constexpr int32_t kHealModeFruit = 6;  // the apple, which the daily-fruit ability improves
}

void HealSystem::Update(Frame& f) {
  const FP dt = f.DeltaTime();
  ForEachKept<const CharacterFields>(f, [&](EntityRef e, const CharacterFields& fields) {
    const CharacterFields* c = &fields;
    // Nearly nobody is healing: the flag goes first, the slot is looked up after.
    if (!c->isHealing) return;
    Inventory* item = WeaponSystem::GetCurrentItem(f, *c);
    if (!item || item->itemType != InventoryType::Heal || item->heal.amount <= 0) return;
    Heal& heal = item->heal;
    // A timer at zero means no use is under way, so the full time is loaded and this tick already
    // counts: a time of 2 at 0.5 a tick ends on the fourth tick.
    if (heal.timer == fp::Zero) heal.timer = heal.time;
    heal.timer -= dt;
    FP bonus = fp::Zero;
    if (const AbilityDailyFruit* fruit = std::as_const(f).Get<AbilityDailyFruit>(e); fruit && heal.healMode == kHealModeFruit)
      bonus = fruit->parameters.Param1;
    if (heal.timer > fp::Zero) return;
    heal.amount -= 1;
    heal.timer = fp::Zero;
    f.Get<CharacterFields>(e)->isHealing = false;
    // Copied before the signal, so that a handler changing the item or the selection does not
    // alter which slot is emptied.
    const int32_t left = heal.amount;
    const int32_t slot = c->selectedItem;
    // With 100 maximum health, a recover of 0.25 and a bonus of 0.1, the gain is 35.
    f.Signal(&ISignalOnCharacterHeal::OnCharacterHeal, e, c->maxHealthPoints * (heal.recover + bonus),
             heal.healId);
    if (left <= 0) CleanHealItem(f, e, slot);
  });
}

void HealSystem::CleanHealItem(Frame& f, EntityRef character, int32_t slot) {
  const CharacterFields* c = std::as_const(f).Get<CharacterFields>(character);
  if (!c) return;
  if (Inventory* item = WeaponSystem::GetItem(f, *c, slot)) item->InUse = false;
  for (int32_t i = 0; WeaponSystem::GetItem(f, *c, i); ++i) {
    const Inventory item = *WeaponSystem::GetItem(f, *c, i);
    if (!item.InUse || item.itemType != InventoryType::Weapon) continue;
    const Ammunition* ammo = WeaponSystem::GetAmmo(f, character, item.weapon.weaponGameData.id);
    if (ammo && ammo->Amount > 0) {
      f.Signal(&ISignalOnInputPressWeaponSlot::OnInputPressWeaponSlot, character, uint8_t(i));
      return;
    }
  }
  f.Signal(&ISignalOnInputPressWeaponSlot::OnInputPressWeaponSlot, character, uint8_t(0));
}

}  // namespace ht
