// ProjectileSystem: flying projectiles and their hits.
// Its rules come with the match rules; for now it holds its place in the
// system list and in the handler lists of the signals it takes.
#pragma once

#include "platform/simengine/system.h"

namespace ht {

class ProjectileSystem : public SystemBase {
 public:
  ProjectileSystem() : SystemBase("ProjectileSystem") {}
  void Update(Frame& f) override;
};

}  // namespace ht
