// One tick of a 16-player match state, with every player's input and a
// player record on the first tick; the systems are the game's full list.
#include <benchmark/benchmark.h>

#include "apps/sim/hollowtide_adapter.h"

using namespace ht;

namespace {

void BM_SixteenPlayerTick(benchmark::State& state) {
  sim::GameAdapter game = sim::MakeHollowtideAdapter();
  SimulationConfig config;
  config.playerCount = 16;
  Simulation simulation(game.definition, config);
  Frame frame = simulation.CreateInitialFrame();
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
  simulation.Advance(frame, input, true, events);
  for (auto& p : input.players) p.playerData.clear();
  for (auto _ : state) {
    simulation.Advance(frame, input, true, events);
    benchmark::DoNotOptimize(frame.Number());
  }
}
BENCHMARK(BM_SixteenPlayerTick);

}  // namespace
