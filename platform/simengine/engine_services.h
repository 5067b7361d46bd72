// The engine services a simulation's systems reach through the frame: the
// asset database (maps with their static physics and navigation meshes,
// prototypes, configurations) and the buffer of the tick's injected physics
// queries. One EngineServices per simulation; Install puts it on the
// simulation's context before the first tick.
#pragma once

#include "platform/simengine/asset_database.h"
#include "platform/simengine/frame.h"
#include "platform/simengine/physics_queries.h"

namespace ht {

struct EngineServices {
  const AssetDatabase* assets = nullptr;
  PhysicsQueryBuffer queries;

  void Install(SimulationContext& context) {
    context.SetService<AssetDatabase>(const_cast<AssetDatabase*>(assets));
    context.SetService<PhysicsQueryBuffer>(&queries);
  }
};

}  // namespace ht
