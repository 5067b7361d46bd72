// The match simulation's fixed list of 39 systems.
//
// The list order is the execution order of every tick and the order in
// which signal handlers run. Positions 0 and 4 to 7 are the engine's own
// (culling, physics, navigation, prototype materialisation, player
// connection); the other 34 are the game's. Every system starts enabled.
#pragma once

#include <memory>
#include <vector>

#include "platform/simengine/system.h"

namespace ht {

class Frame;
struct SimulationConfig;

struct SystemSetup {
  static constexpr int kSystemCount = 39;
  // The 39 systems, each newly created. Reads neither argument.
  static std::vector<std::unique_ptr<SystemBase>> CreateSystems(
      const void* runtimeConfig = nullptr, const SimulationConfig* simulationConfig = nullptr);
  // The system names in list order (diagnostics and tests).
  static std::vector<std::string> SystemNames();
};

}  // namespace ht
