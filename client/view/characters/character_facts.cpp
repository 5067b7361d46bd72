/*
 * Copies what the character views need from a simulation frame into small plain structs. An entity
 * without a component is accepted, and the facts read from it keep their defaults. Both readers
 * use the one team comparison.
 */
#include "client/view/characters/character_facts.h"

#include "platform/simengine/frame.h"
#include "simulation/model/abilities.h"
#include "simulation/model/character_fields.h"

namespace ht {

// Argument order matters: an empty id on `a` gives true whatever `b` has, while a set id on `a`
// and an empty one on `b` gives false. Missing fields count as an empty id.
bool CharactersAreFriends(const Frame& frame, EntityRef a, EntityRef b) {
  // The team rules compare each character's team id with the one before it, skipping the
  // comparison while that one is empty.
  const CharacterFields* first = frame.Get<CharacterFields>(a);
  const CharacterFields* second = frame.Get<CharacterFields>(b);
  const QString24 idA = first != nullptr ? first->teamId : QString24{};
  const QString24 idB = second != nullptr ? second->teamId : QString24{};
  return idA.IsEmpty() || idA == idB;
}

CharacterModelFacts ModelFactsOf(const Frame& frame, EntityRef character, EntityRef watched) {
  CharacterModelFacts facts;
  if (const CharacterFields* c = frame.Get<CharacterFields>(character)) {
    facts.isBoss = c->isBoss;
    facts.isKilled = c->isKilled;
  }
  if (const auto* search = frame.Get<AbilityLookingForSacrifices>(character))
    facts.searchingForSacrifices = search->parameters.Param3 > FP{};
  facts.friendsWithWatched = CharactersAreFriends(frame, character, watched);
  return facts;
}

FreezeFacts FreezeFactsOf(const Frame& frame, EntityRef character, EntityRef caster) {
  FreezeFacts facts;
  facts.friendsWithCaster = CharactersAreFriends(frame, character, caster);
  if (const CharacterFields* c = frame.Get<CharacterFields>(character)) {
    facts.isDying = c->isDying;
    facts.isKilled = c->isKilled;
    facts.isHide = c->isHide;
  }
  // The duration comes from the caster's ability, not the frozen character's. Raw values have 16
  // fraction bits: 98304 becomes 1.5.
  if (const auto* cold = frame.Get<AbilityLetsLowerTheTemperature>(caster))
    facts.duration = float(cold->parameters.Param1.raw) / 65536.0f;
  return facts;
}

}  // namespace ht
