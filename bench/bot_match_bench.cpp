// A 16-seat solo match on map 3 (the game's content): one idle player and
// fifteen bots, started and ten seconds in; one tick of the full system list,
// and how many times real time (60 ticks a second) it runs.
#include <benchmark/benchmark.h>

#include "apps/sim/hollowtide_adapter.h"
#include "platform/simengine/session.h"

using namespace ht;

namespace {

struct BotMatch {
  sim::GameAdapter game = sim::MakeHollowtideAdapter();
  std::unique_ptr<Simulation> simulation;
  Frame frame;
  EventCollector events;
  TickInput input;
};

bool MakeBotMatch(BotMatch& m, std::string& error) {
  sim::SimOptions options;
  options.players = 1;
  options.map = 3;
  options.mode = "solo";
  options.seed = 5;
  options.dataDir = HT_SOURCE_DIR "/data";
  m.simulation = m.game.createSimulation(options, error);
  if (!m.simulation) return false;
  m.frame = m.simulation->CreateInitialFrame();
  auto& player = m.input.players[0];
  player.connected = true;
  const auto idle = m.game.encodeInput(sim::Controls{}, error);
  player.inputSize = uint8_t(idle.size());
  std::copy(idle.begin(), idle.end(), player.input.begin());
  player.playerData = m.game.playerRecord(0);
  m.simulation->Advance(m.frame, m.input, true, m.events);
  player.playerData.clear();
  if (EntityRef character = m.game.characterOf(m.frame, 0))
    player.command = m.game.initGameCommand(character);
  m.simulation->Advance(m.frame, m.input, true, m.events);
  player.command.clear();
  for (int i = 0; i < 600; ++i) {
    m.simulation->Advance(m.frame, m.input, true, m.events);
  }
  return true;
}

void BM_SixteenSeatBotMatchTick(benchmark::State& state) {
  BotMatch m;
  std::string error;
  if (!MakeBotMatch(m, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) {
    m.simulation->Advance(m.frame, m.input, true, m.events);
    benchmark::DoNotOptimize(m.frame.Number());
  }
  state.counters["x_real_time"] =
      benchmark::Counter(double(state.iterations()) / 60.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SixteenSeatBotMatchTick);

}  // namespace
