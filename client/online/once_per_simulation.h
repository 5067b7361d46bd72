// OncePerSimulation: a place that does its work once for each simulation the client runs.
// FirstAsk() is true at the first ask while a simulation runs (SimulationRunner::running)
// and false at every later ask during that same simulation; the next simulation (another
// Generation(), which no runner repeats) makes the next ask a first one again. With no
// simulation running it is false and nothing is noted.
//
//   static OncePerSimulation roomMade;
//   if (roomMade.FirstAsk()) KeepRoomFor<EntityView>(64);
#pragma once

#include "client/online/simulation_runner.h"

namespace ht {

class OncePerSimulation {
 public:
  bool FirstAsk() {
    const SimulationRunner* runner = SimulationRunner::running;
    if (runner == nullptr || runner->Generation() == generation_) return false;
    generation_ = runner->Generation();
    return true;
  }

 private:
  int generation_ = -1;
};

}  // namespace ht
