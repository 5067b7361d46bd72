// The engine's physics step (its place in the system list is the game's to
// choose; the match puts it after the query-injection systems). Each tick:
//   1. finds the trigger contacts and raises enter / stay / exit
//      (physics_signals.h),
//   2. answers the physics queries injected so far in this tick
//      (physics_queries.h).
// Its initialisation creates the frame's physics state from the running map.
#pragma once

#include "platform/simengine/system.h"

namespace ht {

class PhysicsSystem : public SystemBase {
 public:
  PhysicsSystem() : SystemBase("EnginePhysics3D") {}
  void OnInit(Frame& f) override;
  void Update(Frame& f) override;
  // The trigger pass alone (Update runs it).
  static void UpdateTriggers(Frame& f);
};

}  // namespace ht
