/*
 * Runs a short seeded match once, keeping three serialised frames, and holds a simulation built
 * from the same options. Restore turns snapshot bytes, mutated or not, into a frame, which Advance
 * then steps with an input such as IdleInput makes.
 */
#include "fuzz/match_rig.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "apps/sim/hollowtide_adapter.h"
#include "apps/sim/sim_run.h"
#include "fuzz/fuzz_target.h"
#include "platform/simengine/byte_stream.h"

namespace ht::fuzz {

namespace {
sim::SimOptions Options() {
  sim::SimOptions o;
  o.players = 2;
  o.mode = "solo";
  // Must reach 400, the last tick the constructor snapshots; a shorter match leaves fewer than
  // three and aborts.
  o.ticks = 420;
  o.seed = 7;
  o.input = sim::InputKind::Random;
  o.dataDir = DataDir();
  return o;
}
}  // namespace

MatchRig::MatchRig() {
  const sim::GameAdapter game = sim::MakeHollowtideAdapter();
  std::string error;
  sim_ = game.createSimulation(Options(), error);
  if (!sim_) {
    std::fprintf(stderr, "fuzz: the match does not set up: %s\n", error.c_str());
    std::abort();
  }
  std::ostringstream ignored;
  sim::RunMatch(Options(), game, nullptr, ignored, [&](const Frame& f) {
    const int32_t t = f.Number();
    if (t == 1 || t == 90 || t == 400) snapshots_.push_back(f.Serialize());
  });
  if (snapshots_.size() != 3) {
    std::fprintf(stderr, "fuzz: the scripted match did not run\n");
    std::abort();
  }
}

bool MatchRig::Restore(std::span<const uint8_t> bytes, Frame& out) const {
  // Decoding starts from a fresh initial frame, so the caller's frame is replaced even when this
  // returns false.
  out = sim_->CreateInitialFrame();
  ByteReader reader(bytes);
  return out.Deserialize(reader);
}

TickInput MatchRig::IdleInput(int32_t tick) const {
  TickInput in;
  in.tick = tick;
  for (int p = 0; p < 2; ++p) {
    in.players[size_t(p)].connected = true;
    in.players[size_t(p)].inputSize = 5;
  }
  return in;
}

void MatchRig::Advance(Frame& frame, TickInput& input) {
  // Events are opened for the tick about to be simulated: a frame at 90 collects for 91.
  events_.Begin(frame.Number() + 1, true);
  sim_->Advance(frame, input, true, events_);
}

}  // namespace ht::fuzz
