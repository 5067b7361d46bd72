/*
 * Queues a line cast over the segment a live projectile would cover this tick and leaves the
 * query's index on it.
 */
#include "simulation/rules/projectile_query_injection_system.h"

#include "platform/simengine/engine_components.h"
#include "platform/simengine/physics_queries.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/weapons.h"

namespace ht {

void ProjectileQueryInjectionSystem::Update(Frame& f) {
  const int32_t mask = MasterData::gameExtraData().layerSetup.bulletLayermask;
  const FP dt = f.DeltaTime();
  f.ForEach<ProjectileFields, Transform3D>([&](EntityRef, ProjectileFields& p, Transform3D& t) {
    // An index of -1 means no query, which RaycastCollision takes as no hit.
    p.ImpactQueryIndex =
        p.isAlive ? Physics3D::AddLineCast(f, t.position, t.position + p.Direction * dt, mask, kHitAll)
                  : -1;
  });
}

}  // namespace ht
