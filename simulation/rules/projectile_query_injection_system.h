// ProjectileQueryInjectionSystem: before the physics step, one line cast per
// live projectile along the path it flies this tick (first hit only); the
// physics step answers them in the same tick and ProjectileSystem reads them.
#pragma once

#include "platform/simengine/system.h"

namespace ht {

class ProjectileQueryInjectionSystem : public SystemBase {
 public:
  ProjectileQueryInjectionSystem() : SystemBase("ProjectileQueryInjectionSystem") {}
  void Update(Frame& f) override;
};

}  // namespace ht
