/*
 * Carries out the strikes that bossCheckHit asks for. Update takes the requests, CheckHit looks
 * for a victim through CheckMeleeAttack, PrepareToKill poses the pair, and the kill itself is left
 * to the handlers of OnCharacterDefeated. The pose comes before that signal, so the handlers find
 * both already in place.
 */
#include "simulation/rules/horror_system.h"

#include <utility>
#include <vector>

#include "platform/simengine/engine_components.h"
#include "platform/simengine/frame.h"
#include "platform/simengine/physics_queries.h"
#include "simulation/model/events.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/game_info_data.h"
#include "simulation/model/kept_selection.h"
#include "simulation/model/signals.h"
#include "simulation/rules/weapon_system.h"

namespace ht {

namespace {

// About 1.37 units, as 65536 raw make one.
constexpr FP kKidInFront = FP::FromRaw(90001);  // the kid's place in front of the horror
constexpr FP kStepBack = FP::FromInt(2);

}  // namespace

void HorrorSystem::Update(Frame& f) {
  std::vector<EntityRef> strikers;
  ForEachKept<const CharacterFields>(f, [&](EntityRef e, const CharacterFields& c) {
    if (!c.isBoss || !c.bossCheckHit) return;
    // Cleared as the request is taken, so one request gives one test. The strikes wait until the
    // walk is over, because they move characters and signal a defeat.
    f.Get<CharacterFields>(e)->bossCheckHit = false;
    strikers.push_back(e);
  });
  for (EntityRef e : strikers) CheckHit(f, e);
}

void HorrorSystem::CheckHit(Frame& f, EntityRef horror) {
  const CharacterFields* h = std::as_const(f).Get<CharacterFields>(horror);
  if (!h || !h->isBoss) return;
  const EntityRef victim = CheckMeleeAttack(f, horror, *h);
  if (!victim) {
    // A miss is reported as well, with an empty victim; the random number comes from the frame's
    // own generator.
    f.Events().Raise<EventBossHitKill>(horror, EntityRef{}, f.RNG().Next(fp::Zero, fp::One));
    return;
  }
  const CharacterFields* v = std::as_const(f).Get<CharacterFields>(victim);
  h = f.Get<CharacterFields>(horror);
  if (!v || v->teamId == h->teamId || v->isKilled || v->isDying) return;
  PrepareToKill(f, horror, victim);
  f.Signal(&ISignalOnCharacterDefeated::OnCharacterDefeated, horror, victim, QBoolean(false),
           QBoolean(true), QBoolean(true));
  f.Events().Raise<EventBossHitKill>(horror, victim, f.RNG().Next(fp::Zero, fp::One));
}

EntityRef HorrorSystem::CheckMeleeAttack(Frame& f, EntityRef horror, const CharacterFields& c) {
  const Transform3D* t = std::as_const(f).Get<Transform3D>(horror);
  const GameInfoData* info = MasterData::gameInfoData().get();
  if (!t || !info) return {};
  const FP distance = info->gameplay.horrorMeleeDistance;
  const FP radius = info->gameplay.horrorMeleeRadius;
  // Raised by its own radius, the sphere rests on the height of the horror's position instead of
  // reaching below it: with a distance of 1 and a radius of 0.8 it is centred 1 ahead and 0.8 up,
  // covering heights 0 to 1.6.
  const FPVector3 centre = t->position + (t->rotation * FPVector3::Forward()) * distance +
                           (t->rotation * FPVector3::Up()) * radius;
  const QString24 team = c.teamId;
  for (const Hit3D& hit : Physics3D::OverlapSphere(f, centre, radius, -1, kHitAll)) {
    if (!hit.entity || hit.entity == horror) continue;
    const CharacterFields* other = std::as_const(f).Get<CharacterFields>(hit.entity);
    if (!other || other->teamId == team || other->isDying) continue;
    // The line test comes last, for candidates that passed the cheaper checks. The first to pass
    // wins in the order of the overlap result, which is not sorted by distance here.
    if (WeaponSystem::CheckRayMeleeAttack(f, horror, hit.entity)) return hit.entity;
  }
  return {};
}

void HorrorSystem::PrepareToKill(Frame& f, EntityRef horror, EntityRef kid) {
  f.Signal(&ISignalOnCharacterSetInvulnerable::OnCharacterSetInvulnerable, kid, QBoolean(true));
  Transform3D* h = f.Get<Transform3D>(horror);
  Transform3D* k = f.Get<Transform3D>(kid);
  CharacterFields* c = f.Get<CharacterFields>(horror);
  if (!h || !k || !c) return;
  // The step back and the turn must come before the kid is placed, since its place is measured
  // from the horror's final pose. On a line with the horror at 0 and the kid at 1, the horror goes
  // to -2 and the kid to about -0.63.
  if (c->bossAutoAttacking) {
    h->position = h->position + (h->rotation * FPVector3::Back()) * kStepBack;
    h->rotation = FPQuaternion::LookRotation(k->position - h->position, FPVector3::Up());
    c->bossAutoAttacking = false;
  }
  k->rotation = FPQuaternion::LookRotation(h->position - k->position, FPVector3::Up());
  k->position = h->position + (h->rotation * FPVector3::Forward()) * kKidInFront;
}

}  // namespace ht
