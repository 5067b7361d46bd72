/*
 * Keeps two goals of a bot apart: Update writes the enemy into playerTarget by distance, while
 * currentTarget is read here and its position handed to the bot's agent through AITargetSystem.
 * Update waits for a started match; the two signal handlers do not, and they do nothing for a
 * character without IABehaviour.
 */
#include "simulation/rules/ai_target_tutorial_system.h"

#include <utility>

#include "platform/simengine/engine_components.h"
#include "simulation/model/bot_components.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/singletons.h"
#include "simulation/model/weapons.h"
#include "simulation/rules/ai_aim_system.h"
#include "simulation/rules/ai_target_system.h"

namespace ht {

namespace {
// Compared with squared distances by a strict test: a player 20 units off gives 400 and counts,
// one exactly 30 units off gives 900 and does not.
constexpr FP kPickRangeSqr = FP::FromInt(900);  // 30 units
}  // namespace

void AITargetTutorialSystem::Update(Frame& f) {
  const auto* gc = std::as_const(f).GetSingleton<SingletonGameController>();
  if (!gc || !gc->started) return;
  const auto characters = f.Filter<CharacterFields, Transform3D>();
  for (EntityRef e : f.Filter<IABehaviour, Transform3D>()) {
    IABehaviour* b = f.Get<IABehaviour>(e);
    if (!b->handleByIA || !b->hasToMove) continue;
    const FPVector3 from = f.Get<Transform3D>(e)->position;
    EntityRef nearest;
    FP best = kPickRangeSqr;
    for (EntityRef o : characters) {
      const CharacterFields* c = std::as_const(f).Get<CharacterFields>(o);
      if (o.index == e.index || c->isKilled || !c->Player.IsValid()) continue;
      const FP d = FPVector3::SqrDistance(from, f.Get<Transform3D>(o)->position);
      if (d < best) {
        best = d;
        nearest = o;
      }
    }
    if (!nearest) continue;
    b->hasTargetPlayer = true;
    b->playerTarget = nearest;
  }
}

void AITargetTutorialSystem::OnInteract(Frame& f, EntityRef character, EntityRef interactable,
                                        QBoolean, QBoolean) {
  IABehaviour* b = f.Get<IABehaviour>(character);
  // Only the flag is dropped and currentTarget keeps its value, so readers must look at hasTarget
  // first. Reaching a goal that is no weapon leaves the flag set.
  if (b && f.Has<WeaponFields>(interactable) && interactable.index == b->currentTarget.index)
    b->hasTarget = false;
}

void AITargetTutorialSystem::OnTutorialSetTarget(Frame& f, EntityRef character) {
  IABehaviour* b = f.Get<IABehaviour>(character);
  // A goal without a transform ends the call before the agent is touched.
  const Transform3D* goal = b ? f.Get<Transform3D>(b->currentTarget) : nullptr;
  if (!goal) return;
  AITargetSystem::SetTargetAgent(f, b->agent, AITargetSystem::BotMesh(f), goal->position);
  CharacterFields* c = f.Get<CharacterFields>(character);
  Transform3D* t = f.Get<Transform3D>(character);
  if (c && t && c->isBoss) AIAimSystem::LookTargetBehaviour(f, character, *c, *b, *t);
}

}  // namespace ht
