// AIMovementSystem: a bot walks by its navigation agent. Every tick of a
// started match it sets the agent's speed (three quarters while looking
// around, none while dying), slides a crouched crossing, lands a drop and
// puts the bot's character on the agent; a player's character (or a bot that
// stands) drags its agent along instead. The navigation callbacks mark an
// unreachable interactable goal, end a goal, and turn the start of a
// navigation link into a jump, a crouched crossing or a drop; a jump's end
// sends the bot on toward its goal.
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
