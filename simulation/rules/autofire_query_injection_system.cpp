#include "simulation/rules/autofire_query_injection_system.h"

#include "platform/simengine/engine_components.h"
#include "platform/simengine/physics_queries.h"
#include "simulation/model/bot_components.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/kept_selection.h"
#include "simulation/rules/kept_answers.h"
#include "simulation/rules/weapon_system.h"

namespace ht {

namespace {

// The view rotation's raw values, the whole of what a direction is worked out from.
struct ViewKey {
  int64_t view[2];
};

// Along the camera: the view rotation's pitch and yaw turning the forward axis.
FPVector3 AimDirection(FPVector2 view) {
  return (FPQuaternion::Euler(-view.Y, view.X, fp::Zero) * FPVector3::Forward()).Normalized();
}

}  // namespace

// A character's view rotation stays the same while it holds its aim (a bot
// facing a standing enemy or the way ahead, a player not turning), and a
// rollback asks again for the directions of the ticks it simulates again:
// the last few directions of each slot are kept (kept_answers.h).
struct KeptAimDirections {
  KeptAnswers<ViewKey, FPVector3, 10> directions;
};

AutofireQueryInjectionSystem::AutofireQueryInjectionSystem()
    : SystemBase("AutofireQueryInjectionSystem"), kept_(std::make_unique<KeptAimDirections>()) {}
AutofireQueryInjectionSystem::~AutofireQueryInjectionSystem() = default;

void AutofireQueryInjectionSystem::Update(Frame& f) {
  const GameInfoData* info = MasterData::gameInfoData().get();
  if (!info) return;
  const LayerSetup& layers = MasterData::gameExtraData().layerSetup;
  // The characters' slots are their entity indices, all made at the first tick.
  kept_->directions.MakeRoom(size_t(f.EntityCapacity()));
  // The fields are read in place and each is taken for writing only where
  // it changes: the targets and queries are cleared here and set again only
  // for a character holding a weapon (most hold the melee slot).
  ForEachKept<Noting<CharacterFields>, const Transform3D, Noting<IABehaviour>>(
      f, [&](EntityRef e, Noting<CharacterFields> fields, const Transform3D&, Noting<IABehaviour>)
             __attribute__((always_inline)) {
    const CharacterFields* c = fields.get();
    if ((c->autoAimEntity.Raw() | c->autoFireEntity.Raw() | uint32_t(c->doAutoAim.value)) != 0) {
      fields.Write(c->autoAimEntity) = {};
      fields.Write(c->autoFireEntity) = {};
      fields.Write(c->doAutoAim) = false;
    }
    if (AnySet(c->isKilled, c->isHidingBlock, c->isHide, c->isBoss, c->isTransforming, c->isDying,
               c->isHealingToFriend) ||
        !c->connected)
      return;
    if (c->autoAimQueryIndex != -1) fields.Write(c->autoAimQueryIndex) = -1;
    if (c->autofireQueryIndex != -1) fields.Write(c->autofireQueryIndex) = -1;
    if (c->selectedItem == 0) return;  // the melee slot, held most of the time
    const Inventory* item = WeaponSystem::ReadCurrentItem(f, *c);
    if (!item || item->itemType != InventoryType::Weapon) return;
    const WeaponGameData& w = item->weapon.weaponGameData;
    if (w.id < 0 || size_t(w.id) >= info->listWeapons.size()) return;
    const auto& rarities = info->listWeapons[size_t(w.id)].rarities;
    if (w.rarity < 0 || size_t(w.rarity) >= rarities.size()) return;
    const FP distance = rarities[size_t(w.rarity)].bulletDistance;
    const ViewKey key{{c->fullRotation.X.raw, c->fullRotation.Y.raw}};
    const FPVector3* kept = kept_->directions.Find(e.index, key);
    const FPVector3 n = kept ? *kept : AimDirection(c->fullRotation);
    if (!kept) kept_->directions.Keep(e.index, key, n);
    fields.Write(c->rangedImpactPoint) = c->aimPosition + n * distance;
    if (c->autoAim)
      fields.Write(c->autoAimQueryIndex) =
          Physics3D::AddSphereCast(f, c->aimPosition, info->gameplay.autoAimRadius, n * distance,
                                   layers.autoAimLayermask, kHitAllDetailed);
    // Its reader takes the first hit past the shooter, and a wall ends the
    // line, so the cast stops there too.
    fields.Write(c->autofireQueryIndex) = Physics3D::AddLineCast(
        f, c->aimPosition, c->rangedImpactPoint, layers.seePlayerLayermask, kHitAll | kStopAtStatic, true);
  });
}

}  // namespace ht
