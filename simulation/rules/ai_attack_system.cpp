#include "simulation/rules/ai_attack_system.h"

#include <algorithm>
#include <utility>

#include "simulation/model/bot_components.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/kept_selection.h"
#include "simulation/model/singletons.h"
#include "simulation/model/weapons.h"
#include "simulation/rules/weapon_system.h"

namespace ht {

namespace {

int32_t AmmoOf(Frame& f, EntityRef character, const Inventory* item) {
  if (!item) return 0;
  const Ammunition* ammo = WeaponSystem::GetAmmo(f, character, item->weapon.weaponGameData.id);
  return ammo ? ammo->Amount : 0;
}

void SelectSlot(Frame& f, EntityRef character, int32_t slot) {
  f.Signal(&ISignalOnInputPressWeaponSlot::OnInputPressWeaponSlot, character, uint8_t(slot));
}

}  // namespace

void AIAttackSystem::Update(Frame& f) {
  const auto* gc = std::as_const(f).GetSingleton<SingletonGameController>();
  if (!gc || !gc->started) return;
  // Each bot's components come from the kept walk; a slot chosen below may
  // change anything, and the walk then looks the rest up again.
  ForEachKept<Noting<IABehaviour>, const CharacterFields>(f, [&](EntityRef e, Noting<IABehaviour> b,
                                                                 const CharacterFields& fields)
                                                                 __attribute__((always_inline)) {
    if (!b->handleByIA || !b->aiCanWorkAttack) return;
    b.Write(b->aiCanWorkAttack) = false;
    const CharacterFields* c = &fields;
    if (c->selectedItem == 0) {
      int32_t pick = 0;
      // A slot past the inventory list holds nothing, so the walk ends with
      // the list whatever the slot count says: a restored state may give any
      // count, and the top one would walk two billion empty slots.
      const int32_t slots = std::min(c->amountOfInventorySlots, f.ResolveList(c->inventorySlotsPtr).Count());
      for (int32_t slot = 1; slot < slots; ++slot) {
        const Inventory* item = WeaponSystem::ReadItem(f, *c, slot);
        if (!item || item->itemType == InventoryType::Heal || AmmoOf(f, e, item) <= 0) continue;
        pick = slot;
        break;
      }
      SelectSlot(f, e, pick);
    } else if (AmmoOf(f, e, WeaponSystem::GetCurrentItem(f, *c)) <= 0) {
      SelectSlot(f, e, 0);
    }
  });
}

void AIAttackSystem::OnCharacterDamage(Frame& f, EntityRef, EntityRef target, FP, FPVector3) {
  if (IABehaviour* b = f.Get<IABehaviour>(target); b && b->handleByIA) b->waitingTimer = fp::Zero;
}

}  // namespace ht
