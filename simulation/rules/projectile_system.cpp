#include "simulation/rules/projectile_system.h"

#include <span>
#include <utility>

#include "platform/simengine/engine_components.h"
#include "platform/simengine/physics_queries.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/kept_selection.h"
#include "simulation/model/signals.h"
#include "simulation/model/weapons.h"
#include "simulation/rules/weapon_system.h"

namespace ht {

namespace {

using Info = GameInfoData;

const Info::Weapon* WeaponOf(int32_t id) { return WeaponSystem::CatalogueWeapon(id); }
const Info::WeaponRarity* RarityOf(const WeaponGameData& w) { return WeaponSystem::CatalogueRarity(w); }

bool OutOfPlay(const CharacterFields& c) { return c.isKilled || c.isHide || c.isDying; }

}  // namespace

FP ProjectileSystem::AreaFactor(FP distance, FP impactArea, FP areaDamageMin) {
  return fp::One - (fp::One - areaDamageMin) * distance / impactArea;
}

void ProjectileSystem::Update(Frame& f) {
  const FP dt = f.DeltaTime();
  ForEachKept<Transform3D, ProjectileFields>(f, [&](EntityRef e, Transform3D&, ProjectileFields&) {
    // The impact may have changed any state: both are looked up after it.
    if (RaycastCollision(f, e)) return;
    ProjectileFields* p = f.Get<ProjectileFields>(e);
    Transform3D* t = f.Get<Transform3D>(e);
    const Info::Weapon* weapon = WeaponOf(p->weaponGameData.id);
    const Info::WeaponRarity* rarity = RarityOf(p->weaponGameData);
    const FP gravity = weapon ? weapon->gravity : fp::Zero;
    // A projectile without speed and gravity would hang in the air for ever:
    // it ends as one that has flown its range.
    const bool still = p->Direction == FPVector3{} && gravity == fp::Zero;
    t->position += p->Direction * dt;
    p->Time += dt;
    p->Direction.Y -= gravity;
    const FP range = rarity ? rarity->bulletDistance : fp::Zero;
    if (FPVector3::SqrDistance(t->position, p->Origin) > range * range || still) {
      // At the end of its range an area weapon bursts where the projectile
      // is (a firecracker goes off when it has flown out); a weapon without
      // an area ends silently.
      ProjectileAction(f, e, EntityRef{}, t->position);
    }
  });
}

bool ProjectileSystem::RaycastCollision(Frame& f, EntityRef projectile) {
  ProjectileFields* p = f.Get<ProjectileFields>(projectile);
  if (!p || p->ImpactQueryIndex < 0) return false;
  std::span<const Hit3D> hits;
  const bool answered = Physics3D::TryGetQueryHits(f, p->ImpactQueryIndex, hits);
  p->ImpactQueryIndex = -1;
  if (!answered || hits.empty()) return false;
  const Hit3D hit = hits.front();
  Transform3D* t = f.Get<Transform3D>(projectile);
  if (hit.IsStatic()) {
    if (t) t->position = hit.point;
    ProjectileAction(f, projectile, EntityRef{}, hit.point);
    return true;
  }
  const CharacterFields* target = std::as_const(f).Get<CharacterFields>(hit.entity);
  if (!hit.entity || hit.entity == p->Source || !target || OutOfPlay(*target)) return false;
  if (t) t->position = hit.point;
  ProjectileAction(f, projectile, hit.entity, hit.point);
  return true;
}

void ProjectileSystem::ProjectileAction(Frame& f, EntityRef projectile, EntityRef targetCharacter,
                                        FPVector3 hitPoint) {
  ProjectileFields* p = f.Get<ProjectileFields>(projectile);
  if (!p) return;
  const EntityRef source = p->Source;
  const Info::Weapon* weapon = WeaponOf(p->weaponGameData.id);
  const Info::WeaponRarity* rarity = RarityOf(p->weaponGameData);
  const CharacterFields* shooter = std::as_const(f).Get<CharacterFields>(source);
  const FP base = (shooter && rarity) ? shooter->damageFactorRanged * rarity->bulletDamage : fp::Zero;
  if (weapon && weapon->impactArea > fp::Zero) {
    const FP area = weapon->impactArea;
    // Each character caught takes the base damage times its own factor: the
    // order in which the query reports the characters changes nothing.
    for (const Hit3D& hit :
         Physics3D::OverlapSphere(f, hitPoint, area, MasterData::gameExtraData().layerSetup.bulletLayermask,
                                  kHitAllDetailed)) {
      const CharacterFields* c = std::as_const(f).Get<CharacterFields>(hit.entity);
      if (hit.IsStatic() || !c || OutOfPlay(*c)) continue;
      const FP factor = AreaFactor(FPVector3::Distance(hit.point, hitPoint), area, weapon->areaDamageMin);
      f.Signal(&ISignalOnCharacterDamage::OnCharacterDamage, source, hit.entity, base * factor,
               hit.point);
    }
  } else if (targetCharacter) {
    f.Signal(&ISignalOnCharacterDamage::OnCharacterDamage, source, targetCharacter, base, hitPoint);
  }
  if ((p = f.Get<ProjectileFields>(projectile))) p->isAlive = false;
  f.Destroy(projectile);
}

}  // namespace ht
