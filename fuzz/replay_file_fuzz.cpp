// A hollowtide-sim replay file: the reader refuses it with a reason or
// gives a whole replay (one input per player in every tick, an end tick
// within the ticks read). What a parsed file feeds the simulation is the
// tick_input target's.
#include <string>

#include "apps/sim/replay_file.h"
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ht::sim::ReplayFile file;
  std::string error;
  if (!ht::sim::ParseReplay({data, size}, file, error)) {
    if (error.empty()) __builtin_trap();  // a refusal always says why
    return 0;
  }
  if (file.lastTick < 0 || size_t(file.lastTick) > file.ticks.size()) __builtin_trap();
  for (const auto& tick : file.ticks)
    if (tick.size() != size_t(file.match.players)) __builtin_trap();
  return 0;
}
