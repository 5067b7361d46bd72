// The started frame of a 16-player private match on map 3 of the game's content, made
// once per benchmark program, so the query benchmarks measure the game's own scene and
// navigation mesh. Null when the content does not load.
#pragma once

#include <memory>
#include <string>

#include "apps/sim/hollowtide_adapter.h"
#include "platform/simengine/frame.h"
#include "platform/simengine/simulation.h"

namespace ht::bench {

inline Frame* MapThreeFrame() {
  static sim::GameAdapter game = sim::MakeHollowtideAdapter();
  static std::unique_ptr<Simulation> simulation;
  static Frame frame;
  static const bool loaded = [] {
    sim::SimOptions options;
    options.players = 16;
    options.map = 3;
    options.mode = "private";
    options.dataDir = HT_SOURCE_DIR "/data";
    std::string error;
    simulation = game.createSimulation(options, error);
    if (!simulation) return false;
    frame = simulation->CreateInitialFrame();
    return true;
  }();
  return loaded ? &frame : nullptr;
}

}  // namespace ht::bench
