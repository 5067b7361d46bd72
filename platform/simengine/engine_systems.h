// The engine's own systems that take a place in the game's system list.
// Physics, navigation and prototype materialisation have headers of their own.
#pragma once

#include "platform/simengine/system.h"

namespace ht {

// Culls entities outside the predicted area. Headless, everything is in the
// area, so this step does nothing; it keeps its place in the order.
class CullingSystem : public SystemBase {
 public:
  CullingSystem() : SystemBase("EngineCulling") {}
};

// Raises the player-data signal for player records that arrived in this
// tick and, on verified ticks, compares each player's connection flag with
// the last one kept in the global record and raises player-connected or
// player-disconnected when it changed.
class PlayerConnectionSystem : public SystemBase {
 public:
  PlayerConnectionSystem() : SystemBase("EnginePlayerConnection") {}
  void Update(Frame& f) override;
};

}  // namespace ht
