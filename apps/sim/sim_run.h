// Runs one headless match for hollowtide-sim: builds the simulation, feeds
// each tick's input (idle, random or scripted) through the chosen session,
// and reports the state and the delivered events.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "apps/sim/input_script.h"
#include "apps/sim/sim_options.h"
#include "platform/simengine/simulation.h"

namespace ht::sim {

// The game-specific pieces the driver needs.
struct GameAdapter {
  GameDefinition definition;
  // The 5-byte wire form of one player's controls.
  std::function<std::vector<uint8_t>(const Controls&, std::string& error)> encodeInput;
  // The player record a scripted client sends for player index p.
  std::function<std::vector<uint8_t>(int p)> playerRecord;
  // Encodes a scripted command ({"type": "...", fields...}); empty + error on failure.
  std::function<std::vector<uint8_t>(const nlohmann::json&, std::string& error)> encodeCommand;
  // Event id -> name and fields, for --events.
  std::function<nlohmann::json(const EventBase&)> describeEvent;
  // The names of all buttons, for random input.
  std::vector<std::string> buttonNames;
};

struct SimReport {
  int32_t ticks = 0;
  uint64_t checksum = 0;
  int entities = 0;
  int eventsDelivered = 0;
  std::string error;  // a failed session (for example a sync-test mismatch)
};

// Runs the match; event lines (with --events) go to `out` as they arrive.
SimReport RunMatch(const SimOptions& options, const GameAdapter& game, const InputScript* script,
                   std::ostream& out);

}  // namespace ht::sim
