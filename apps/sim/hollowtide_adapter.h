// The game-specific pieces of hollowtide-sim: Hollowtide's input encoding,
// player records, commands by name and event descriptions.
#pragma once

#include "apps/sim/sim_run.h"

namespace ht::sim {

GameAdapter MakeHollowtideAdapter();

}  // namespace ht::sim
