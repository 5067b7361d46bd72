#include "simulation/rules/autofire_query_injection_system.h"

#include "platform/simengine/engine_components.h"
#include "platform/simengine/physics_queries.h"
#include "simulation/model/bot_components.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/kept_selection.h"
#include "simulation/rules/weapon_system.h"

namespace ht {

void AutofireQueryInjectionSystem::Update(Frame& f) {
  const GameInfoData* info = MasterData::gameInfoData().get();
  if (!info) return;
  const LayerSetup& layers = MasterData::gameExtraData().layerSetup;
  ForEachKept<CharacterFields, const Transform3D, const IABehaviour>(
      f, [&](EntityRef, CharacterFields& fields, const Transform3D&, const IABehaviour&) {
    CharacterFields* c = &fields;
    c->autoAimEntity = {};
    c->autoFireEntity = {};
    c->doAutoAim = false;
    if (AnySet(c->isKilled, c->isHidingBlock, c->isHide, c->isBoss, c->isTransforming, c->isDying,
               c->isHealingToFriend) ||
        !c->connected)
      return;
    c->autoAimQueryIndex = -1;
    c->autofireQueryIndex = -1;
    if (c->selectedItem == 0) return;  // the melee slot, held most of the time
    const Inventory* item = WeaponSystem::ReadCurrentItem(f, *c);
    if (!item || item->itemType != InventoryType::Weapon) return;
    const WeaponGameData& w = item->weapon.weaponGameData;
    if (w.id < 0 || size_t(w.id) >= info->listWeapons.size()) return;
    const auto& rarities = info->listWeapons[size_t(w.id)].rarities;
    if (w.rarity < 0 || size_t(w.rarity) >= rarities.size()) return;
    const FP distance = rarities[size_t(w.rarity)].bulletDistance;
    const FPVector3 n =
        (FPQuaternion::Euler(-c->fullRotation.Y, c->fullRotation.X, fp::Zero) * FPVector3::Forward())
            .Normalized();
    c->rangedImpactPoint = c->aimPosition + n * distance;
    if (c->autoAim)
      c->autoAimQueryIndex = Physics3D::AddSphereCast(f, c->aimPosition, info->gameplay.autoAimRadius,
                                                      n * distance, layers.autoAimLayermask,
                                                      kHitAllDetailed);
    // Its reader takes the first hit past the shooter, and a wall ends the
    // line, so the cast stops there too.
    c->autofireQueryIndex = Physics3D::AddLineCast(f, c->aimPosition, c->rangedImpactPoint,
                                                   layers.seePlayerLayermask, kHitAll | kStopAtStatic, true);
  });
}

}  // namespace ht
