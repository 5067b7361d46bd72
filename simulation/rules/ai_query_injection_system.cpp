#include "simulation/rules/ai_query_injection_system.h"

#include "platform/simengine/engine_components.h"
#include "platform/simengine/physics_queries.h"
#include "simulation/model/bot_components.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/singletons.h"

namespace ht {

namespace {
// 5 units, squared.
constexpr FP kSightRangeSqr = FP::FromInt(25);
}  // namespace

void AIQueryInjectionSystem::Update(Frame& f) {
  const auto* gc = f.GetSingleton<SingletonGameController>();
  if (!gc || !gc->started) return;
  const int32_t mask = MasterData::gameExtraData().layerSetup.seePlayerLayermask;
  const auto characters = f.Filter<CharacterFields, Transform3D, IABehaviour>();
  for (EntityRef e : characters) {
    IABehaviour* b = f.Get<IABehaviour>(e);
    b->enemyQueryIndex = -1;
    const CharacterFields* c = f.Get<CharacterFields>(e);
    if (!b->handleByIA || !b->hasToMove || c->isKilled || c->isDying || c->isHealingToFriend ||
        c->selectedItem == 0)
      continue;
    const FPVector3 from = f.Get<Transform3D>(e)->position;
    EntityRef nearest;
    FP best = kSightRangeSqr;
    FPVector3 at;
    for (EntityRef o : characters) {
      if (o.index == e.index) continue;
      const CharacterFields* other = f.Get<CharacterFields>(o);
      if (other->isKilled || other->isDying || other->isHide || other->teamId == c->teamId)
        continue;
      const FPVector3 p = f.Get<Transform3D>(o)->position;
      const FP d = FPVector3::SqrDistance(from, p);
      if (d > best || (nearest && d == best)) continue;
      best = d;
      nearest = o;
      at = p;
    }
    if (!nearest) continue;
    b->enemyQueryIndex = Physics3D::AddLineCast(f, from + FPVector3::Up(), at + FPVector3::Up(),
                                                mask, kHitAll, true);
  }
}

}  // namespace ht
