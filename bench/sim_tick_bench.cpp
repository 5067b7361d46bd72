// One tick of a 16-player private match on map 3 (the game's content), with
// every player's input; the systems are the game's full list.
#include <benchmark/benchmark.h>

#include "apps/sim/hollowtide_adapter.h"

using namespace ht;

namespace {

void BM_SixteenPlayerTick(benchmark::State& state) {
  sim::GameAdapter game = sim::MakeHollowtideAdapter();
  sim::SimOptions options;
  options.players = 16;
  options.map = 3;
  options.mode = "private";
  options.dataDir = HT_SOURCE_DIR "/data";
  std::string error;
  auto simulation = game.createSimulation(options, error);
  if (!simulation) {
    state.SkipWithError(error.c_str());
    return;
  }
  Frame frame = simulation->CreateInitialFrame();
  EventCollector events;
  TickInput input;
  for (int p = 0; p < 16; ++p) {
    sim::Controls c;
    c.move = {fp::Half, fp::One};
    c.buttons = {"ButtonAim"};
    std::string error;
    auto wire = game.encodeInput(c, error);
    input.players[size_t(p)].connected = true;
    input.players[size_t(p)].inputSize = uint8_t(wire.size());
    std::copy(wire.begin(), wire.end(), input.players[size_t(p)].input.begin());
    input.players[size_t(p)].playerData = game.playerRecord(p);
  }
  simulation->Advance(frame, input, true, events);
  for (auto& p : input.players) p.playerData.clear();
  // The clients' InitGameCommand, so the match starts.
  for (int p = 0; p < 16; ++p) {
    EntityRef character = game.characterOf(frame, p);
    if (character) input.players[size_t(p)].command = game.initGameCommand(character);
  }
  simulation->Advance(frame, input, true, events);
  for (auto& p : input.players) p.command.clear();
  for (int i = 0; i < 60; ++i) simulation->Advance(frame, input, true, events);
  for (auto _ : state) {
    simulation->Advance(frame, input, true, events);
    benchmark::DoNotOptimize(frame.Number());
  }
}
BENCHMARK(BM_SixteenPlayerTick);

}  // namespace
