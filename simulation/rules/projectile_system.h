// ProjectileSystem: flying projectiles. Each tick a projectile reads the
// answer to its path query (ProjectileQueryInjectionSystem): a character or
// static geometry first on the path ends it there; otherwise it moves on,
// its weapon's gravity bending its velocity once per tick (not scaled by the
// tick's length, as the weapons are tuned), and it ends once it is farther
// than its weapon's range from where it was fired. Its damage reaches the
// damage rules through OnCharacterDamage; an area weapon hurts every
// character near the impact.
#pragma once

#include "platform/simengine/fixed_point.h"
#include "platform/simengine/system.h"

namespace ht {

class ProjectileSystem : public SystemBase {
 public:
  ProjectileSystem() : SystemBase("ProjectileSystem") {}
  void Update(Frame& f) override;

  // Reads the projectile's path query; true when it hit and has ended.
  static bool RaycastCollision(Frame& f, EntityRef projectile);
  // The impact: damage (to the target, or to everyone in the area) and the
  // projectile's end. `targetCharacter` may be none.
  static void ProjectileAction(Frame& f, EntityRef projectile, EntityRef targetCharacter,
                               FPVector3 hitPoint);
  // The share of an area weapon's damage a character takes at `distance`
  // from the impact: 1 at the impact, areaDamageMin at the area's edge.
  static FP AreaFactor(FP distance, FP impactArea, FP areaDamageMin);
};

}  // namespace ht
