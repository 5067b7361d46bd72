/*
 * Uses Param3 of both abilities as the time left: activation loads it from Param1, Update counts
 * it down while the character is a boss, and zero means not running. The temperature ability also
 * changes other characters, so its end goes through ReduceKidsSpeed, whether Update or
 * OnExitBossMode brings it about. The AbilityLetsLowerTheTemperatureOnKid component marks who was
 * slowed.
 */
#include "simulation/rules/horror_abilty_system.h"

#include <utility>
#include <vector>

#include "platform/simengine/frame.h"
#include "simulation/model/abilities.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/events.h"
#include "simulation/model/kept_selection.h"

namespace ht {

void HorrorAbiltySystem::OnActiveHorrorAbility(Frame& f, EntityRef character) {
  if (AbilityLookingForSacrifices* a = f.Get<AbilityLookingForSacrifices>(character)) {
    a->parameters.Param3 = a->parameters.Param1;
    // The last argument tells the client which ability is meant: 0 for this one, 1 for the
    // temperature.
    f.Events().Raise<EventActiveAbility>(character, QBoolean(true), 0);
  }
  if (AbilityLetsLowerTheTemperature* a = f.Get<AbilityLetsLowerTheTemperature>(character)) {
    a->parameters.Param3 = a->parameters.Param1;
    ReduceKidsSpeed(f, character, kTemperatureReduction, true);
    f.Events().Raise<EventActiveAbility>(character, QBoolean(true), 1);
  }
}

void HorrorAbiltySystem::ReduceKidsSpeed(Frame& f, EntityRef horror, FP reduction, bool active) {
  const CharacterFields* h = std::as_const(f).Get<CharacterFields>(horror);
  if (!h) return;
  const QString24 team = h->teamId;
  // Gathered before anything is changed, because the second loop adds and removes components and
  // signals other systems, which should not happen during the walk over the characters.
  std::vector<EntityRef> others;
  for (EntityRef e : f.Filter<CharacterFields>()) {
    const CharacterFields* c = std::as_const(f).Get<CharacterFields>(e);
    if (e == horror || c->isKilled || c->teamId == team) continue;
    others.push_back(e);
  }
  for (EntityRef e : others) {
    const CharacterFields* c = std::as_const(f).Get<CharacterFields>(e);
    if (!c) continue;
    // Taken from the base speed, not the current one, so both directions give the same amount: a
    // base of 4 at one half loses 2 and gets 2 back, whatever else changed the speed meanwhile.
    const FP amount = reduction * c->baseMaxSpeed;
    if (active) {
      if (c->isHide || c->isDying) continue;
      if (!f.Has<AbilityLetsLowerTheTemperatureOnKid>(e)) f.Add(e, AbilityLetsLowerTheTemperatureOnKid{});
      f.Signal(&ISignalOnUpdateMaxSpeed::OnUpdateMaxSpeed, e, -amount);
    } else {
      // Without the marker nothing was taken, for instance from someone hidden at the activation,
      // so nothing is given back.
      if (!f.Has<AbilityLetsLowerTheTemperatureOnKid>(e)) continue;
      f.Remove<AbilityLetsLowerTheTemperatureOnKid>(e);
      f.Signal(&ISignalOnUpdateMaxSpeed::OnUpdateMaxSpeed, e, amount);
    }
  }
}

void HorrorAbiltySystem::Update(Frame& f) {
  const FP dt = f.DeltaTime();
  ForEachKept<AbilityLookingForSacrifices>(f, [&](EntityRef e, AbilityLookingForSacrifices& held) {
    const CharacterFields* c = std::as_const(f).Get<CharacterFields>(e);
    AbilityLookingForSacrifices* a = &held;
    if (!c || !c->isBoss || a->parameters.Param3 <= fp::Zero) return;
    a->parameters.Param3 -= dt;
    if (a->parameters.Param3 > fp::Zero) return;
    a->parameters.Param3 = fp::Zero;
    f.Events().Raise<EventActiveAbility>(e, QBoolean(false), 0);
  });
  // Ends are carried out after the walk, since ReduceKidsSpeed walks the characters itself and
  // removes components.
  std::vector<EntityRef> ended;
  ForEachKept<AbilityLetsLowerTheTemperature>(f, [&](EntityRef e,
                                                    AbilityLetsLowerTheTemperature& held) {
    const CharacterFields* c = std::as_const(f).Get<CharacterFields>(e);
    AbilityLetsLowerTheTemperature* a = &held;
    if (!c || !c->isBoss || a->parameters.Param3 <= fp::Zero) return;
    a->parameters.Param3 -= dt;
    if (a->parameters.Param3 > fp::Zero) return;
    a->parameters.Param3 = fp::Zero;
    ended.push_back(e);
  });
  for (EntityRef e : ended) {
    ReduceKidsSpeed(f, e, kTemperatureReduction, false);
    f.Events().Raise<EventActiveAbility>(e, QBoolean(false), 1);
  }
}

void HorrorAbiltySystem::OnExitBossMode(Frame& f, EntityRef character) {
  AbilityLetsLowerTheTemperature* a = f.Get<AbilityLetsLowerTheTemperature>(character);
  if (!a || a->parameters.Param3 <= fp::Zero) return;
  // Set to zero so that Update does not find the ability still running and announce its end a
  // second time.
  a->parameters.Param3 = fp::Zero;
  ReduceKidsSpeed(f, character, kTemperatureReduction, false);
  f.Events().Raise<EventActiveAbility>(character, QBoolean(false), 1);
}

}  // namespace ht
