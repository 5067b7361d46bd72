// 16-seat solo matches on map 3 (the game's content): one idle player and
// fifteen bots.
// - one tick of the full system list ten seconds in, and how many times
//   real time (60 ticks a second) it runs;
// - a whole match from its first tick to its end, in ticks a second on one
//   core and as a multiple of real time;
// - one 60 Hz frame of the predicted session (8 ticks of input delay) a
//   minute in, with the player's input changing every tick so that every
//   frame throws its prediction away and simulates 8 ticks again; as a share
//   of the frame's 16.7 ms;
// - the same for a whole match from its first frame to its end, with the
//   mean and the 99th percentile of a frame's thread CPU time.
// The tick and the whole match also count their heap allocations a tick;
// with HT_BENCH_ALLOC_SITES=N they print the N call stacks that allocated
// most while timed (allocation_sites.h); with HT_BENCH_WARM_ALLOC_SITES=N the
// whole match prints the N that allocated most in the first match's ticks
// after its start tick (the ones counted in first_allocs_after_start).
// For an instruction count of a window of the whole predicted match's
// frames: with CG_FROM=A and CG_TO=B (frames counted from 1) set, the match
// toggles callgrind's collection before frame A and after frame B, then
// ends the program there; run it as
//   CG_FROM=501 CG_TO=1500 valgrind --tool=callgrind --collect-atstart=no \
//     bench/bot_match_bench --benchmark_filter=BM_WholeBotMatchRollback8EveryFrame
// Unset (the default), nothing changes.
#include <benchmark/benchmark.h>
#include <time.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "apps/sim/hollowtide_adapter.h"
#include "platform/simengine/session.h"
#include "simulation/model/singletons.h"
#include "bench/allocation_count.h"
#include "bench/allocation_sites.h"

using namespace ht;

namespace {

struct BotMatch {
  sim::GameAdapter game = sim::MakeHollowtideAdapter();
  std::unique_ptr<Simulation> simulation;
  Frame frame;
  EventCollector events;
  TickInput input;  // the idle player's, after its record and InitGameCommand
};

// Records where the timed work allocates when HT_BENCH_ALLOC_SITES asks.
class SitesWhileTimed {
 public:
  SitesWhileTimed() : wanted_(std::getenv("HT_BENCH_ALLOC_SITES")) {
    if (wanted_) sites_.emplace().Start();
  }
  ~SitesWhileTimed() {
    if (!sites_) return;
    sites_->Stop();
    sites_->Report(stderr, std::strtoul(wanted_, nullptr, 10));
  }

 private:
  const char* wanted_;
  std::optional<bench::AllocationSites> sites_;
};

bool Ended(const Frame& f) {
  const auto* gc = f.GetSingleton<SingletonGameController>();
  return gc && gc->ended;
}

// The match set up and its first two ticks played (the player's record,
// then its InitGameCommand), then `ticks` more.
bool MakeBotMatch(BotMatch& m, int ticks, std::string& error) {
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
  std::vector<uint8_t> idle;
  m.game.encodeInput(sim::Controls{}, idle, error);
  player.inputSize = uint8_t(idle.size());
  std::copy(idle.begin(), idle.end(), player.input.begin());
  player.playerData = m.game.playerRecord(0);
  m.simulation->Advance(m.frame, m.input, true, m.events);
  player.playerData.clear();
  if (EntityRef character = m.game.characterOf(m.frame, 0))
    player.command = m.game.initGameCommand(character);
  m.simulation->Advance(m.frame, m.input, true, m.events);
  player.command.clear();
  for (int i = 0; i < ticks && !Ended(m.frame); ++i) m.simulation->Advance(m.frame, m.input, true, m.events);
  return true;
}

void BM_SixteenSeatBotMatchTick(benchmark::State& state) {
  BotMatch m;
  std::string error;
  if (!MakeBotMatch(m, 600, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  const long allocations = bench::Allocations();
  {
    const SitesWhileTimed sites;
    for (auto _ : state) {
      m.simulation->Advance(m.frame, m.input, true, m.events);
      benchmark::DoNotOptimize(m.frame.Number());
    }
  }
  state.counters["allocs_per_tick"] = double(bench::Allocations() - allocations) / double(state.iterations());
  state.counters["x_real_time"] =
      benchmark::Counter(double(state.iterations()) / 60.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SixteenSeatBotMatchTick);

void BM_WholeSixteenSeatBotMatch(benchmark::State& state) {
  int64_t ticks = 0;
  long allocations = 0;
  long firstAfterStart = 0, firstAllocatingTicks = 0;
  bool firstMatch = true;
  const char* warmSitesWanted = std::getenv("HT_BENCH_WARM_ALLOC_SITES");
  std::optional<bench::AllocationSites> warmSites;
  if (warmSitesWanted) warmSites.emplace();
  for (auto _ : state) {
    // Only the ticks are timed: the match's set-up (content, the first frame) and
    // its tear-down are start-up, which the program's figure leaves out too.
    state.PauseTiming();
    auto m = std::make_unique<BotMatch>();
    std::string error;
    if (!MakeBotMatch(*m, 0, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    const int32_t first = m->frame.Number();
    state.ResumeTiming();
    const long before = bench::Allocations();
    {
      const SitesWhileTimed sites;
      // The ticks after the one the match starts on (which sets every
      // character up), counted apart for the program's first match.
      bool started = false;
      while (!Ended(m->frame) && m->frame.Number() < 100'000) {
        const bool warm = started && firstMatch;
        if (warm && warmSites) warmSites->Start();
        const long tickBefore = bench::Allocations();
        m->simulation->Advance(m->frame, m->input, true, m->events);
        const long made = bench::Allocations() - tickBefore;
        if (warm && warmSites) warmSites->Stop();
        if (warm) {
          firstAfterStart += made;
          if (made != 0) ++firstAllocatingTicks;
        }
        const auto* gc = m->frame.GetSingleton<SingletonGameController>();
        started = gc && gc->started;
      }
    }
    firstMatch = false;
    allocations += bench::Allocations() - before;
    state.PauseTiming();
    if (!Ended(m->frame)) {
      state.SkipWithError("the match did not end within 100000 ticks");
      return;
    }
    ticks += m->frame.Number() - first;
    state.counters["ticks"] = double(m->frame.Number());
    m.reset();
    state.ResumeTiming();
  }
  if (warmSites) warmSites->Report(stderr, std::strtoul(warmSitesWanted, nullptr, 10));
  state.counters["allocs_per_tick"] = double(allocations) / double(ticks);
  state.counters["allocs"] = double(allocations);
  // The first match's, from the tick after its start: none once every list
  // takes its room at the start.
  state.counters["first_allocs_after_start"] = double(firstAfterStart);
  state.counters["first_allocating_ticks"] = double(firstAllocatingTicks);
  state.counters["ticks_per_s"] = benchmark::Counter(double(ticks), benchmark::Counter::kIsRate);
  state.counters["x_real_time"] = benchmark::Counter(double(ticks) / 60.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WholeSixteenSeatBotMatch)->Unit(benchmark::kSecond)->Iterations(2);

void BM_PredictedFrameRollback8InBotMatch(benchmark::State& state) {
  BotMatch m;
  std::string error;
  if (!MakeBotMatch(m, 3600, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  constexpr int kDelay = 8;
  auto session = MakeSession(SessionKind::Predicted, *m.simulation, kDelay);
  session->Restore(m.frame);
  int32_t local = m.frame.Number();
  // Two different sets of controls, alternating tick by tick: each confirmed
  // tick contradicts the guess the prediction made for it.
  std::array<TickInput, 2> inputs{m.input, m.input};
  sim::Controls walk;
  walk.move = {fp::Zero, fp::One};
  std::vector<uint8_t> walking;
  m.game.encodeInput(walk, walking, error);
  std::copy(walking.begin(), walking.end(), inputs[1].players[0].input.begin());
  auto frame = [&] {
    ++local;
    session->AddConfirmedInput(inputs[size_t(local % 2)]);
    session->Update(local);
  };
  for (int i = 0; i < 64; ++i) frame();  // warm: the prediction is running ahead
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    frame();
    benchmark::DoNotOptimize(session->Predicted().Number());
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  auto* predicted = dynamic_cast<PredictedSession*>(session.get());
  state.counters["rollbacks_per_frame"] =
      double(predicted ? predicted->Rollbacks() : 0) / double(state.iterations() + 64);
  state.counters["pct_of_60Hz_frame"] = 100.0 * 60.0 * seconds / double(state.iterations());
}
BENCHMARK(BM_PredictedFrameRollback8InBotMatch);

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A whole match in the predicted session, every frame throwing its
// prediction away as above: each frame's cost from the match's first frame
// to its end.
void BM_WholeBotMatchRollback8EveryFrame(benchmark::State& state) {
  std::vector<double> frames;
  int rollbacks = 0;
  for (auto _ : state) {
    BotMatch m;
    std::string error;
    if (!MakeBotMatch(m, 0, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    constexpr int kDelay = 8;
    auto session = MakeSession(SessionKind::Predicted, *m.simulation, kDelay);
    session->Restore(m.frame);
    int32_t local = m.frame.Number();
    std::array<TickInput, 2> inputs{m.input, m.input};
    sim::Controls walk;
    walk.move = {fp::Zero, fp::One};
    std::vector<uint8_t> walking;
    m.game.encodeInput(walk, walking, error);
    std::copy(walking.begin(), walking.end(), inputs[1].players[0].input.begin());
    frames.clear();
    frames.reserve(60'000);
    const int cgFrom = std::getenv("CG_FROM") ? std::atoi(std::getenv("CG_FROM")) : -1;
    const int cgTo = std::getenv("CG_TO") ? std::atoi(std::getenv("CG_TO")) : -1;
    while (!Ended(session->Verified()) && local < 100'000) {
      const int frame = int(frames.size()) + 1;
      if (frame == cgFrom) CALLGRIND_TOGGLE_COLLECT;
      const double start = ThreadSeconds();
      ++local;
      session->AddConfirmedInput(inputs[size_t(local % 2)]);
      session->Update(local);
      frames.push_back(ThreadSeconds() - start);
      if (frame == cgTo) {
        CALLGRIND_TOGGLE_COLLECT;
        std::exit(0);
      }
    }
    if (!Ended(session->Verified())) {
      state.SkipWithError("the match did not end within 100000 ticks");
      return;
    }
    auto* predicted = dynamic_cast<PredictedSession*>(session.get());
    rollbacks = predicted ? predicted->Rollbacks() : 0;
  }
  double sum = 0;
  for (double s : frames) sum += s;
  std::vector<double> sorted = frames;
  std::sort(sorted.begin(), sorted.end());
  const double p99 = sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
  constexpr double kFrame = 1.0 / 60.0;
  state.counters["frames"] = double(frames.size());
  state.counters["rollbacks_per_frame"] = double(rollbacks) / double(std::max<size_t>(frames.size(), 1));
  state.counters["mean_pct_of_60Hz_frame"] = 100.0 * sum / double(std::max<size_t>(frames.size(), 1)) / kFrame;
  state.counters["p99_pct_of_60Hz_frame"] = 100.0 * p99 / kFrame;
}
BENCHMARK(BM_WholeBotMatchRollback8EveryFrame)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
