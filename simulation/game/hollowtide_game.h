// The match simulation as the engine runs it: the system list, the game's
// global block (the input array), the per-tick input hook, the player
// record check and the game's commands. Registers the component types
// (engine's, then the game's) on first use.
#pragma once

#include "platform/simengine/simulation.h"

namespace ht {

GameDefinition MakeHollowtideGame();

}  // namespace ht
