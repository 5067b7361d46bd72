// ProjectileQueryInjectionSystem: projectile line casts, handed to the physics step ahead.
// Its rules come with the match rules; for now it holds its place in the
// system list and in the handler lists of the signals it takes.
#pragma once

#include "platform/simengine/system.h"

namespace ht {

class ProjectileQueryInjectionSystem : public SystemBase {
 public:
  ProjectileQueryInjectionSystem() : SystemBase("ProjectileQueryInjectionSystem") {}
  void Update(Frame& f) override;
};

}  // namespace ht
