// A Hollowtide match for the simulation fuzz targets: the simulation built
// from the game's content, and snapshots of a short scripted two-player match
// at a few ticks (the start, the warm-up, play) to mutate.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "platform/simengine/simulation.h"

namespace ht::fuzz {

class MatchRig {
 public:
  MatchRig();
  Simulation& Sim() { return *sim_; }
  const std::vector<std::vector<uint8_t>>& Snapshots() const { return snapshots_; }
  // A frame restored from a snapshot's bytes; false when they do not decode.
  bool Restore(std::span<const uint8_t> bytes, Frame& out) const;
  // Advances with both players connected and idle, verified.
  void Advance(Frame& frame, TickInput& input);
  TickInput IdleInput(int32_t tick) const;

 private:
  std::unique_ptr<Simulation> sim_;
  std::vector<std::vector<uint8_t>> snapshots_;
  EventCollector events_;
};

}  // namespace ht::fuzz
