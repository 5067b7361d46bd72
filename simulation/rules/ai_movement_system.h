// AIMovementSystem: bot movement.
// Its rules come with the match rules; for now it holds its place in the
// system list and in the handler lists of the signals it takes.
#pragma once

#include "platform/simengine/navigation_system.h"
#include "platform/simengine/system.h"
#include "simulation/model/signals.h"

namespace ht {

class AIMovementSystem : public SystemBase,
                         public ISignalOnCharacterEndJump,
                         public ISignalOnNavMeshSearchFailed,
                         public ISignalOnNavMeshWaypointReached {
 public:
  AIMovementSystem() : SystemBase("AIMovementSystem") {}
  void Update(Frame& f) override;
  void OnCharacterEndJump(Frame& f, EntityRef character) override;
  void OnNavMeshSearchFailed(Frame& f, EntityRef agent, bool& resetAgent) override;
  void OnNavMeshWaypointReached(Frame& f, EntityRef agent, FPVector3 waypoint, uint8_t flags,
                                bool& resetAgent) override;
};

}  // namespace ht
