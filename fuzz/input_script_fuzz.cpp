// An input script for hollowtide-sim (JSON lines), and each command it names
// encoded as the program would send it.
#include <string>

#include "apps/sim/hollowtide_adapter.h"
#include "apps/sim/input_script.h"
#include "fuzz/fuzz_target.h"

namespace {
ht::sim::GameAdapter* game;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  game = new ht::sim::GameAdapter(ht::sim::MakeHollowtideAdapter());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  auto script = ht::sim::ParseInputScript(std::string(ht::fuzz::AsText(data, size)), error);
  if (!script) return 0;
  for (const auto& line : script->lines) {
    if (line.command) (void)game->encodeCommand(*line.command, error);
    ht::sim::Controls controls;
    if (line.move) controls.move = *line.move;
    if (line.camera) controls.camera = *line.camera;
    if (line.buttons) controls.buttons = *line.buttons;
    std::vector<uint8_t> wire;
    (void)game->encodeInput(controls, wire, error);
  }
  return 0;
}
