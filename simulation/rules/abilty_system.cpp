#include "simulation/rules/abilty_system.h"

#include <utility>

#include "platform/simengine/engine_components.h"
#include "platform/simengine/frame.h"
#include "simulation/model/abilities.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/events.h"
#include "simulation/model/kept_selection.h"
#include "simulation/rules/interact_system.h"

namespace ht {

namespace {

constexpr FP kOn = fp::One;  // the on value of the abilities' on/off flags

// A bonus given: base × factor, floored like every product.
FP Bonus(FP base, FP factor) { return base * factor; }
// A bonus taken back as the product of the negated base; floored, it can be
// one raw unit larger in size than the bonus given.
FP NegatedBonus(FP base, FP factor) { return (-base) * factor; }

void AddMaxSpeed(Frame& f, EntityRef character, FP addSpeed) {
  f.Signal(&ISignalOnUpdateMaxSpeed::OnUpdateMaxSpeed, character, addSpeed);
}

void CountDownToZero(FP& timer, FP dt) {
  if (timer <= fp::Zero) return;
  timer -= dt;
  if (timer < fp::Zero) timer = fp::Zero;
}

// The abilities' records are read in place and taken for writing only when
// a clock of theirs runs (each written stripe is copied into every kept frame
// of a predicted session, and most of these clocks stand at 0).
void RunParkourClocks(Frame& f, FP dt) {
  ForEachKept<Noting<AbilityParkour>>(f, [&](EntityRef e, Noting<AbilityParkour> held) {
    const CharacterFields* c = std::as_const(f).Get<CharacterFields>(e);
    if (!c || c->isBoss || held->parameters.Param3 <= fp::Zero) return;
    AbilityParkour* a = &held.Write();
    a->parameters.Param3 -= dt;
    if (a->parameters.Param3 > fp::Zero) return;
    a->parameters.Param3 = fp::Zero;
    AddMaxSpeed(f, e, NegatedBonus(c->baseMaxSpeed, a->parameters.Param1));
  });
}

void RunFirstTimesClocks(Frame& f, FP dt) {
  ForEachKept<Noting<AbilityFirstTimes>>(f, [&](EntityRef e, Noting<AbilityFirstTimes> held) {
    const CharacterFields* c = std::as_const(f).Get<CharacterFields>(e);
    if (!c || c->isBoss) return;
    if (held->parameters.Param3 > fp::Zero) CountDownToZero(held.Write(held->parameters.Param3), dt);
  });
}

void Regenerate(Frame& f, FP dt) {
  ForEachKept<Noting<AbilityAutoRegeneration>>(f, [&](EntityRef e, Noting<AbilityAutoRegeneration> held) {
    const CharacterFields* c = std::as_const(f).Get<CharacterFields>(e);
    if (!c || c->isBoss) return;
    const FP& delay = held->internalParameters.Param1;
    if (delay > fp::Zero) CountDownToZero(held.Write(delay), dt);
    if (delay != fp::Zero) return;
    const FP cap = c->maxHealthPoints * held->parameters.Param2;
    if (c->currentHealthPoints >= cap) return;
    CharacterFields* healed = f.Get<CharacterFields>(e);
    // A full bar takes Param3 seconds; a Param3 of 0 (or a negative one, which
    // would drain health) adds nothing.
    const FP fullBarTime = held->parameters.Param3;
    if (fullBarTime > fp::Zero) healed->currentHealthPoints += healed->maxHealthPoints * (dt / fullBarTime);
    if (healed->currentHealthPoints > cap) healed->currentHealthPoints = cap;
    f.Events().Raise<EventCharacterUpdateHp>(e, healed->currentHealthPoints);
  });
}

void EndRunAwayBonuses(Frame& f) {
  ForEachKept<Noting<AbilityByLegs>>(f, [&](EntityRef e, Noting<AbilityByLegs> held) {
    const CharacterFields* c = std::as_const(f).Get<CharacterFields>(e);
    if (!c || held->parameters.Param3 != kOn) return;
    if (c->currentHealthPoints <= c->maxHealthPoints * held->parameters.Param1) return;
    held.Write(held->parameters.Param3) = fp::Zero;
    AddMaxSpeed(f, e, -Bonus(c->baseMaxSpeed, held->parameters.Param2));
  });
}

// The bonuses of the character's own abilities that are on, given again
// after a transformation rebuilt its speed. Parkour's clock stands still
// while the character is the horror, so its bonus comes back only with the kid.
void RegiveRunningBonuses(Frame& f, EntityRef character) {
  const CharacterFields* c = std::as_const(f).Get<CharacterFields>(character);
  if (!c) return;
  if (const AbilityParkour* a = std::as_const(f).Get<AbilityParkour>(character);
      a && !c->isBoss && a->parameters.Param3 > fp::Zero)
    AddMaxSpeed(f, character, Bonus(c->baseMaxSpeed, a->parameters.Param1));
  if ((c = f.Get<CharacterFields>(character)) == nullptr) return;
  if (const AbilityByLegs* a = std::as_const(f).Get<AbilityByLegs>(character); a && a->parameters.Param3 == kOn)
    AddMaxSpeed(f, character, Bonus(c->baseMaxSpeed, a->parameters.Param2));
}

}  // namespace

void AbiltySystem::Update(Frame& f) {
  const FP dt = f.DeltaTime();
  RunParkourClocks(f, dt);
  RunFirstTimesClocks(f, dt);
  Regenerate(f, dt);
  EndRunAwayBonuses(f);
}

void AbiltySystem::OnCharacterDamage(Frame& f, EntityRef sourceCharacter, EntityRef targetCharacter,
                                     FP, FPVector3) {
  const CharacterFields* source = std::as_const(f).Get<CharacterFields>(sourceCharacter);
  if (AbilityAutoRegeneration* a = f.Get<AbilityAutoRegeneration>(targetCharacter);
      a && !(source && source->isBoss))
    a->internalParameters.Param1 = a->parameters.Param1;

  const CharacterFields* target = std::as_const(f).Get<CharacterFields>(targetCharacter);
  AbilityByLegs* legs = f.Get<AbilityByLegs>(targetCharacter);
  if (!target || !legs || legs->parameters.Param3 != fp::Zero) return;
  if (target->currentHealthPoints >= target->maxHealthPoints * legs->parameters.Param1) return;
  legs->parameters.Param3 = kOn;
  AddMaxSpeed(f, targetCharacter, Bonus(target->baseMaxSpeed, legs->parameters.Param2));
}

void AbiltySystem::OnCharacterDefeated(Frame& f, EntityRef, EntityRef, QBoolean, QBoolean, QBoolean) {
  // Walked in place (nothing here adds, removes or destroys): a selection's copy
  // took heap room at every defeat.
  int64_t notKilled = 0;
  f.ForEach<const CharacterFields>([&](EntityRef, const CharacterFields& c) {
    if (!c.isKilled) ++notKilled;
  });
  const FP count = FP::FromInt(notKilled);
  f.ForEach<AbilityCanOnlyBeOne>([&](EntityRef, AbilityCanOnlyBeOne& a) {
    a.parameters.Param3 = count > a.parameters.Param1 ? fp::Zero : kOn;
  });
}

void AbiltySystem::OnPassObstacle(Frame& f, EntityRef character) {
  const CharacterFields* c = std::as_const(f).Get<CharacterFields>(character);
  AbilityParkour* a = f.Get<AbilityParkour>(character);
  if (!c || !a || a->parameters.Param3 > fp::Zero) return;
  a->parameters.Param3 = a->parameters.Param2;
  AddMaxSpeed(f, character, Bonus(c->baseMaxSpeed, a->parameters.Param1));
}

void AbiltySystem::OnEnterBossMode(Frame& f, EntityRef character) {
  for (EntityRef e : f.Filter<AbilitySurviveInstint>()) {
    if (e == character) break;
    const CharacterFields* c = std::as_const(f).Get<CharacterFields>(e);
    const AbilitySurviveInstint* a = std::as_const(f).Get<AbilitySurviveInstint>(e);
    if (!c || !a || c->isBoss) continue;
    AddMaxSpeed(f, e, Bonus(c->baseMaxSpeed, a->parameters.Param1));
  }
  RegiveRunningBonuses(f, character);
}

void AbiltySystem::OnExitBossMode(Frame& f, EntityRef character) {
  for (EntityRef e : f.Filter<AbilitySurviveInstint, CharacterController3D>()) {
    if (e == character) break;
    const CharacterFields* c = std::as_const(f).Get<CharacterFields>(e);
    const AbilitySurviveInstint* a = std::as_const(f).Get<AbilitySurviveInstint>(e);
    if (!c || !a || c->isBoss) continue;
    AddMaxSpeed(f, e, NegatedBonus(c->baseMaxSpeed, a->parameters.Param1));
  }
  RegiveRunningBonuses(f, character);
}

void AbiltySystem::OnCheckInitSkills(Frame& f, EntityRef character) {
  if (const AbilityMadeInChina* a = std::as_const(f).Get<AbilityMadeInChina>(character)) {
    // The draw comes first; a rarity the weapon does not have gives it with
    // no bullets (the pick finds no catalogue rarity to fill from).
    const int32_t weaponId = f.RNG().Next(kFirstStartWeapon, kEndStartWeapon);
    InteractSystem::AutoPickWeapon(f, character, weaponId, a->parameters.Param1.AsInt(), true, false,
                                   kStartWeaponSlot);
  }
  if (AbilityFirstTimes* a = f.Get<AbilityFirstTimes>(character)) a->parameters.Param3 = a->parameters.Param2;
}

}  // namespace ht
