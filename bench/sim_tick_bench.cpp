// One tick of a 16-player private match on map 3 (the game's content), with
// every player's input; the systems are the game's full list.
#include <benchmark/benchmark.h>

#include "apps/sim/hollowtide_adapter.h"

using namespace ht;

namespace {

struct WarmMatch {
  sim::GameAdapter game = sim::MakeHollowtideAdapter();
  std::unique_ptr<Simulation> simulation;
  Frame frame;
  EventCollector events;
  TickInput input;
};

// A 16-player private match on map 3, started and one second in.
bool MakeWarmMatch(WarmMatch& m, std::string& error) {
  sim::GameAdapter& game = m.game;
  sim::SimOptions options;
  options.players = 16;
  options.map = 3;
  options.mode = "private";
  options.dataDir = HT_SOURCE_DIR "/data";
  m.simulation = game.createSimulation(options, error);
  if (!m.simulation) return false;
  auto& simulation = m.simulation;
  Frame& frame = m.frame;
  frame = simulation->CreateInitialFrame();
  EventCollector& events = m.events;
  TickInput& input = m.input;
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
  return true;
}

void BM_SixteenPlayerTick(benchmark::State& state) {
  WarmMatch m;
  std::string error;
  if (!MakeWarmMatch(m, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) {
    m.simulation->Advance(m.frame, m.input, true, m.events);
    benchmark::DoNotOptimize(m.frame.Number());
  }
}
BENCHMARK(BM_SixteenPlayerTick);

void BM_MatchFrameCopy(benchmark::State& state) {
  WarmMatch m;
  std::string error;
  if (!MakeWarmMatch(m, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  Frame copy = m.frame;
  for (auto _ : state) {
    copy = m.frame;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_MatchFrameCopy);

void BM_MatchChecksum(benchmark::State& state) {
  WarmMatch m;
  std::string error;
  if (!MakeWarmMatch(m, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(m.frame.Checksum());
}
BENCHMARK(BM_MatchChecksum);

void BM_MatchSnapshotRoundTrip(benchmark::State& state) {
  WarmMatch m;
  std::string error;
  if (!MakeWarmMatch(m, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  Frame restored(&m.simulation->Context());
  for (auto _ : state) {
    auto bytes = m.frame.Serialize();
    ByteReader r(bytes);
    benchmark::DoNotOptimize(restored.Deserialize(r));
  }
  state.counters["bytes"] = double(m.frame.Serialize().size());
}
BENCHMARK(BM_MatchSnapshotRoundTrip);

}  // namespace
