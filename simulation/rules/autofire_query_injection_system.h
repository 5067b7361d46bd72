// AutofireQueryInjectionSystem: before the physics step, clears every
// character's aim findings and, for a character holding a ranged weapon,
// works out the point it aims at along its camera direction and asks for the
// line of fire (automatic fire) and, with aim assistance on, a sphere cast
// along it. WeaponSystem::RaycastHit reads the answers in the weapon pass.
#pragma once

#include <memory>

#include "platform/simengine/system.h"

namespace ht {

// The last aim directions worked out per entity slot, each with the view
// rotation it was worked out from (autofire_query_injection_system.cpp): the
// match's own, going with it.
struct KeptAimDirections;

class AutofireQueryInjectionSystem : public SystemBase {
 public:
  AutofireQueryInjectionSystem();
  ~AutofireQueryInjectionSystem() override;
  void Update(Frame& f) override;

 private:
  std::unique_ptr<KeptAimDirections> kept_;
};

}  // namespace ht
