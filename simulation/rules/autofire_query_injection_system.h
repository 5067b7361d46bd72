// AutofireQueryInjectionSystem: before the physics step, clears every
// character's aim findings and, for a character holding a ranged weapon,
// works out the point it aims at along its camera direction and asks for the
// line of fire (automatic fire) and, with aim assistance on, a sphere cast
// along it. WeaponSystem::RaycastHit reads the answers in the weapon pass.
#pragma once

#include "platform/simengine/system.h"

namespace ht {

class AutofireQueryInjectionSystem : public SystemBase {
 public:
  AutofireQueryInjectionSystem() : SystemBase("AutofireQueryInjectionSystem") {}
  void Update(Frame& f) override;
};

}  // namespace ht
