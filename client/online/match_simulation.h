// The game's simulation factory for the SimulationRunner: builds the match
// of a start description on the game's content (loaded once from the data
// folder) with the match set-up the director filled (mode, players, bot
// band, random spawns). Every client derives the same set-up, so members of
// one room build the same match.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <algorithm>

#include "client/online/simulation_runner.h"
#include "simulation/model/game_extra_data.h"

namespace ht {

// What the factory reads of the match set-up when it builds (by default the
// director's record, NetworkDirector::gameExtraData).
using MatchSetUpSource = std::function<GameExtraData()>;

// Null with `error` when the content does not load.
SimulationRunner::Factory MakeMatchSimulationFactory(const std::string& dataDir, MatchSetUpSource setUp,
                                                     std::string& error);

// The game's leave command (exit set) in its wire encoding: what the network director
// sends when it gives the local player's seat up in a running match.
std::vector<uint8_t> EncodeLeaveGameCommand();

}  // namespace ht
