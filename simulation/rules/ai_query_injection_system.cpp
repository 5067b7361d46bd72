#include "simulation/rules/ai_query_injection_system.h"

#include <utility>

#include "platform/simengine/engine_components.h"
#include "platform/simengine/physics_queries.h"
#include "simulation/model/bot_components.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/kept_selection.h"
#include "simulation/model/singletons.h"

namespace ht {

namespace {
// 5 units, squared.
constexpr FP kSightRangeSqr = FP::FromInt(25);
}  // namespace

void AIQueryInjectionSystem::Update(Frame& f) {
  const auto* gc = std::as_const(f).GetSingleton<SingletonGameController>();
  if (!gc || !gc->started) return;
  const int32_t mask = MasterData::gameExtraData().layerSetup.seePlayerLayermask;
  // The walks read; a bot's query index is taken for writing only when it changes.
  ForEachKept<const CharacterFields, const Transform3D, const IABehaviour>(
      f, [&](EntityRef e, const CharacterFields& c, const Transform3D& t, const IABehaviour& b) {
    if (b.enemyQueryIndex != -1) f.Get<IABehaviour>(e)->enemyQueryIndex = -1;
    if (!b.handleByIA || !b.hasToMove || c.isKilled || c.isDying || c.isHealingToFriend ||
        c.selectedItem == 0)
      return;
    const FPVector3 from = t.position;
    EntityRef nearest;
    FP best = kSightRangeSqr;
    FPVector3 at;
    // The same selection again, walked inside the first.
    ForEachKept<const CharacterFields, const Transform3D, const IABehaviour>(
        f, [&](EntityRef o, const CharacterFields& other, const Transform3D& ot, const IABehaviour&) {
          if (o.index == e.index) return;
          if (other.isKilled || other.isDying || other.isHide || other.teamId == c.teamId) return;
          const FPVector3 p = ot.position;
          const FP d = FPVector3::SqrDistance(from, p);
          if (d > best || (nearest && d == best)) return;
          best = d;
          nearest = o;
          at = p;
        });
    if (!nearest) return;
    // Its reader stops at the first wall, so the cast does too.
    const int32_t query = Physics3D::AddLineCast(f, from + FPVector3::Up(), at + FPVector3::Up(), mask,
                                                 kHitAll | kStopAtStatic, true);
    f.Get<IABehaviour>(e)->enemyQueryIndex = query;
  });
}

}  // namespace ht
