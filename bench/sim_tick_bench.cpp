// A started 16-player private match on map 3 (the game's content), with the
// game's full system list:
// - one tick on random input (the driver's kind of random controls, drawn
//   ahead so drawing costs nothing in the loop), with the heap allocations
//   each tick makes and how many times real time (60 ticks a second) it runs;
// - the frame copy and the checksum, each beside a memcpy of the frame's
//   live bytes (Frame::LiveBytes) in the same run, and all three timed in
//   one loop for their ratios;
// - the snapshot round trip;
// - one 60 Hz frame of each session kind on the started match: the local
//   session, the predicted one (8 ticks of input delay) with input that
//   never changes, and with input that changes every tick, so every frame
//   rolls 8 ticks back; each as a share of the frame's 16.7 ms; and the
//   local and the predicted one with unchanged input timed in one loop.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>

#include "apps/sim/hollowtide_adapter.h"
#include "platform/simengine/session.h"

// Every heap allocation of the process is counted, so a benchmark can say
// how many its loop made.
namespace {
size_t g_allocations = 0;
}
void* operator new(size_t n) {
  ++g_allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

using namespace ht;

namespace {

constexpr int kPlayers = 16;
constexpr int kInputTicks = 512;

struct WarmMatch {
  sim::GameAdapter game = sim::MakeHollowtideAdapter();
  std::unique_ptr<Simulation> simulation;
  Frame frame;
  EventCollector events;
  TickInput input;
  // kInputTicks ticks of every player's encoded random controls.
  std::vector<std::array<PlayerTickInput, kMaxPlayers>> script;
};

int64_t UnitRaw(std::mt19937_64& rng) { return int64_t(rng() % 131073) - 65536; }

// Random controls as hollowtide-sim draws them: each player keeps its
// controls and changes each part now and then.
void DrawScript(WarmMatch& m) {
  std::mt19937_64 rng(12);
  std::vector<sim::Controls> controls(kPlayers);
  for (int t = 0; t < kInputTicks; ++t) {
    std::array<PlayerTickInput, kMaxPlayers> tick{};
    for (int p = 0; p < kPlayers; ++p) {
      sim::Controls& c = controls[size_t(p)];
      if (rng() % 8 == 0) c.move = {FP::FromRaw(UnitRaw(rng)), FP::FromRaw(UnitRaw(rng))};
      if (rng() % 4 == 0) c.camera = {FP::FromRaw(UnitRaw(rng) * 180), FP::FromRaw(UnitRaw(rng) * 30)};
      if (rng() % 16 == 0) c.slot = uint8_t(rng() % 5);
      if (rng() % 6 == 0) {
        c.buttons.clear();
        for (const auto& b : m.game.buttonNames)
          if (rng() % 5 == 0) c.buttons.push_back(b);
      }
      std::string error;
      std::vector<uint8_t> wire;
      m.game.encodeInput(c, wire, error);
      auto& in = tick[size_t(p)];
      in.connected = true;
      in.inputSize = uint8_t(wire.size());
      std::copy(wire.begin(), wire.end(), in.input.begin());
    }
    m.script.push_back(tick);
  }
}

// Copies a tick of the script into the input without allocating.
void UseScriptTick(WarmMatch& m, int t) {
  const auto& tick = m.script[size_t(t) % m.script.size()];
  for (int p = 0; p < kMaxPlayers; ++p) {
    auto& in = m.input.players[size_t(p)];
    in.input = tick[size_t(p)].input;
    in.inputSize = tick[size_t(p)].inputSize;
    in.connected = tick[size_t(p)].connected;
  }
}

// A 16-player private match on map 3, started and two seconds in.
bool MakeWarmMatch(WarmMatch& m, std::string& error) {
  sim::GameAdapter& game = m.game;
  sim::SimOptions options;
  options.players = kPlayers;
  options.map = 3;
  options.mode = "private";
  options.dataDir = HT_SOURCE_DIR "/data";
  m.simulation = game.createSimulation(options, error);
  if (!m.simulation) return false;
  DrawScript(m);
  m.frame = m.simulation->CreateInitialFrame();
  UseScriptTick(m, 0);
  for (int p = 0; p < kPlayers; ++p) m.input.players[size_t(p)].playerData = game.playerRecord(p);
  m.simulation->Advance(m.frame, m.input, true, m.events);
  for (auto& p : m.input.players) p.playerData.clear();
  // The clients' InitGameCommand, so the match starts.
  for (int p = 0; p < kPlayers; ++p) {
    EntityRef character = game.characterOf(m.frame, p);
    if (character) m.input.players[size_t(p)].command = game.initGameCommand(character);
  }
  m.simulation->Advance(m.frame, m.input, true, m.events);
  for (auto& p : m.input.players) p.command.clear();
  for (int i = 0; i < 120; ++i) {
    UseScriptTick(m, i);
    m.simulation->Advance(m.frame, m.input, true, m.events);
  }
  return true;
}

void BM_SixteenPlayerTick(benchmark::State& state) {
  WarmMatch m;
  std::string error;
  if (!MakeWarmMatch(m, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  // Rounds through the whole script first, so every buffer has grown (the
  // first round grows them; the second shows they stay grown).
  for (int t = 0; t < 2 * kInputTicks; ++t) {
    UseScriptTick(m, t);
    m.simulation->Advance(m.frame, m.input, true, m.events);
  }
  // The loop plays the same stretch of the match over and over: every
  // kInputTicks ticks it goes back to the frame it started from, so however
  // many iterations the library picks, it measures the same ticks (left to
  // run on, the match drifts into other phases and ends, and the figure
  // changes from run to run).
  const Frame start = m.frame;
  int t = 0;
  size_t allocations = 0;
  for (auto _ : state) {
    if (t == kInputTicks) {
      state.PauseTiming();
      m.frame = start;
      t = 0;
      state.ResumeTiming();
    }
    UseScriptTick(m, t++);
    const size_t before = g_allocations;
    m.simulation->Advance(m.frame, m.input, true, m.events);
    allocations += g_allocations - before;
    benchmark::DoNotOptimize(m.frame.Number());
  }
  state.counters["allocs_per_tick"] = benchmark::Counter(double(allocations) / double(state.iterations()));
  // Real time runs 60 ticks a second: 1/60 s divided by the time of a tick.
  state.counters["x_real_time"] =
      benchmark::Counter(double(state.iterations()) / 60.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SixteenPlayerTick);

WarmMatch& TheMatch() {
  static WarmMatch m;
  static bool made = [] {
    std::string error;
    return MakeWarmMatch(m, error);
  }();
  (void)made;
  return m;
}

void BM_MatchFrameCopy(benchmark::State& state) {
  WarmMatch& m = TheMatch();
  Frame copy = m.frame;
  // Whole copies, as in BM_MatchCopyAndChecksumOverMemcpy below.
  const Frame blank;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    copy = blank;
    const auto t0 = Clock::now();
    copy = m.frame;
    benchmark::DoNotOptimize(copy);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
  }
  state.counters["live_bytes"] = double(m.frame.LiveBytes());
  state.counters["snapshot_bytes"] = double(m.frame.Serialize().size());
}
BENCHMARK(BM_MatchFrameCopy)->UseManualTime();

void BM_MatchChecksum(benchmark::State& state) {
  WarmMatch& m = TheMatch();
  for (auto _ : state) benchmark::DoNotOptimize(m.frame.Checksum());
}
BENCHMARK(BM_MatchChecksum);

// The yardstick of the two above: a memcpy of the frame's live bytes (its
// components with their entity and slot, heap elements in use, entity table,
// global record and player records), not of its storage with the room it
// keeps for growth.
void BM_MatchLiveBytesMemcpy(benchmark::State& state) {
  WarmMatch& m = TheMatch();
  const size_t n = m.frame.LiveBytes();
  std::vector<uint8_t> from(n, 1), to(n, 0);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), n);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.counters["bytes"] = double(n);
}
BENCHMARK(BM_MatchLiveBytesMemcpy);

// The three above side by side: each round times one memcpy, one frame
// copy and one checksum, so a loaded machine slows all alike and the ratios
// hold.
void BM_MatchCopyAndChecksumOverMemcpy(benchmark::State& state) {
  WarmMatch& m = TheMatch();
  const size_t n = m.frame.LiveBytes();
  std::vector<uint8_t> from(n, 1), to(n, 0);
  Frame copy = m.frame;
  // The copy is emptied first (untimed), so every copy is a whole one: a
  // copy into a frame that holds an earlier copy of the same source moves
  // only what was written since (that one is the predicted session's,
  // timed there).
  const Frame blank;
  using Clock = std::chrono::steady_clock;
  Clock::duration memcpyTime{}, copyTime{}, checksumTime{};
  for (auto _ : state) {
    copy = blank;
    const auto t0 = Clock::now();
    std::memcpy(to.data(), from.data(), n);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
    const auto t1 = Clock::now();
    copy = m.frame;
    benchmark::DoNotOptimize(copy);
    const auto t2 = Clock::now();
    benchmark::DoNotOptimize(m.frame.Checksum());
    const auto t3 = Clock::now();
    memcpyTime += t1 - t0;
    copyTime += t2 - t1;
    checksumTime += t3 - t2;
  }
  const double base = double(memcpyTime.count());
  state.counters["copy_over_memcpy"] = double(copyTime.count()) / base;
  state.counters["checksum_over_memcpy"] = double(checksumTime.count()) / base;
  state.counters["bytes"] = double(n);
  state.counters["snapshot_bytes"] = double(m.frame.Serialize().size());
}
BENCHMARK(BM_MatchCopyAndChecksumOverMemcpy);

void BM_MatchSnapshotRoundTrip(benchmark::State& state) {
  WarmMatch& m = TheMatch();
  Frame restored(&m.simulation->Context());
  for (auto _ : state) {
    auto bytes = m.frame.Serialize();
    ByteReader r(bytes);
    benchmark::DoNotOptimize(restored.Deserialize(r));
  }
  state.counters["bytes"] = double(m.frame.Serialize().size());
}
BENCHMARK(BM_MatchSnapshotRoundTrip);

// One frame: the confirmed input of one more tick arrives and the session
// updates to the next local tick. `changing` alternates two inputs, so
// each is a wrong guess.
void RunSessionFrames(benchmark::State& state, SessionKind kind, bool changing) {
  WarmMatch& m = TheMatch();
  constexpr int kDelay = 8;
  auto session = MakeSession(kind, *m.simulation, kDelay);
  session->Restore(m.frame);
  int32_t local = m.frame.Number();
  TickInput steady = m.input;
  auto inputOf = [&](int32_t tick) {
    TickInput in = steady;
    if (changing) {
      const auto& t = m.script[size_t(tick % 2)];
      for (int p = 0; p < kMaxPlayers; ++p) {
        in.players[size_t(p)].input = t[size_t(p)].input;
        in.players[size_t(p)].inputSize = t[size_t(p)].inputSize;
      }
    }
    return in;
  };
  for (int i = 0; i < 64; ++i) {  // warm: the prediction is running ahead
    ++local;
    session->AddConfirmedInput(inputOf(local));
    session->Update(local);
  }
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    ++local;
    session->AddConfirmedInput(inputOf(local));
    session->Update(local);
    benchmark::DoNotOptimize(session->Predicted().Number());
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (auto* p = dynamic_cast<PredictedSession*>(session.get())) {
    state.counters["rollbacks_per_frame"] =
        benchmark::Counter(double(p->Rollbacks()) / double(state.iterations() + 64));
    state.counters["taken_per_frame"] =
        benchmark::Counter(double(p->TakenPredictions()) / double(state.iterations() + 64));
  }
  // Share of a 60 Hz frame (1/60 s) one frame's work takes.
  state.counters["pct_of_60Hz_frame"] = 100.0 * 60.0 * seconds / double(state.iterations());
}

// The local and the predicted session (unchanged input) side by side: each
// round times one frame of each, so the ratio holds on a loaded machine.
void BM_SessionFramePredictedOverLocal(benchmark::State& state) {
  WarmMatch& m = TheMatch();
  constexpr int kDelay = 8;
  auto local = MakeSession(SessionKind::Local, *m.simulation, kDelay);
  auto predicted = MakeSession(SessionKind::Predicted, *m.simulation, kDelay);
  local->Restore(m.frame);
  predicted->Restore(m.frame);
  int32_t tick = m.frame.Number();
  const TickInput steady = m.input;
  for (int i = 0; i < 64; ++i) {  // warm: the prediction is running ahead
    ++tick;
    local->AddConfirmedInput(steady);
    local->Update(tick);
    predicted->AddConfirmedInput(steady);
    predicted->Update(tick);
  }
  using Clock = std::chrono::steady_clock;
  Clock::duration localTime{}, predictedTime{};
  const uint64_t movedBefore = FrameStorage::StripedCopyWordsMoved();
  const uint64_t usedBefore = FrameStorage::StripedCopyWordsUsed();
  for (auto _ : state) {
    ++tick;
    const auto t0 = Clock::now();
    local->AddConfirmedInput(steady);
    local->Update(tick);
    benchmark::DoNotOptimize(local->Verified().Number());
    const auto t1 = Clock::now();
    predicted->AddConfirmedInput(steady);
    predicted->Update(tick);
    benchmark::DoNotOptimize(predicted->Predicted().Number());
    const auto t2 = Clock::now();
    localTime += t1 - t0;
    predictedTime += t2 - t1;
  }
  state.counters["predicted_over_local"] = double(predictedTime.count()) / double(localTime.count());
  // What the kept copies moved of the storage their sources used.
  state.counters["kept_copy_moved"] = double(FrameStorage::StripedCopyWordsMoved() - movedBefore) /
                                      double(std::max<uint64_t>(1, FrameStorage::StripedCopyWordsUsed() - usedBefore));
}
BENCHMARK(BM_SessionFramePredictedOverLocal);

// The 8-tick rollback frame split into its ticks and the rest: each round
// times one session frame that rolls back, then the same ticks simulated
// alone on plain frames (the verified tick on the confirmed input, then the
// eight predicted ones on the guess), with the same inputs. What the session
// adds (restoring the prediction, the guesses, the event bookkeeping and
// delivery) is the difference.
void BM_SessionRollbackFrameTicksAndOverhead(benchmark::State& state) {
  WarmMatch& m = TheMatch();
  constexpr int kDelay = 8;
  auto session = MakeSession(SessionKind::Predicted, *m.simulation, kDelay);
  session->Restore(m.frame);
  int32_t local = m.frame.Number();
  const TickInput steady = m.input;
  auto inputOf = [&](int32_t tick) {
    TickInput in = steady;
    const auto& t = m.script[size_t(tick % 2)];
    for (int p = 0; p < kMaxPlayers; ++p) {
      in.players[size_t(p)].input = t[size_t(p)].input;
      in.players[size_t(p)].inputSize = t[size_t(p)].inputSize;
    }
    return in;
  };
  for (int i = 0; i < 64; ++i) {
    ++local;
    session->AddConfirmedInput(inputOf(local));
    session->Update(local);
  }
  Frame verified = session->Verified(), predicted = verified;
  EventCollector events;
  using Clock = std::chrono::steady_clock;
  Clock::duration frameTime{}, tickTime{};
  int ticks = 0;
  for (auto _ : state) {
    ++local;
    TickInput confirmed = inputOf(local);
    TickInput guess = inputOf(local - 1);
    const auto t0 = Clock::now();
    session->AddConfirmedInput(confirmed);
    session->Update(local);
    benchmark::DoNotOptimize(session->Predicted().Number());
    const auto t1 = Clock::now();
    // The same work as bare ticks, from copies made outside the timing.
    verified = session->Verified();
    const auto t2 = Clock::now();
    m.simulation->Advance(verified, confirmed, true, events);
    const auto t3 = Clock::now();
    predicted = verified;
    const auto t4 = Clock::now();
    for (int k = 0; k < kDelay; ++k) {
      TickInput g = guess;
      m.simulation->Advance(predicted, g, false, events);
    }
    const auto t5 = Clock::now();
    frameTime += t1 - t0;
    tickTime += (t3 - t2) + (t5 - t4);
    ticks += 1 + kDelay;
  }
  const double iterations = double(state.iterations());
  const double frameUs = std::chrono::duration<double, std::micro>(frameTime).count() / iterations;
  const double ticksUs = std::chrono::duration<double, std::micro>(tickTime).count() / iterations;
  state.counters["frame_us"] = frameUs;
  state.counters["ticks_us"] = ticksUs;
  state.counters["tick_us"] = ticksUs / (double(ticks) / iterations);
  state.counters["overhead_us"] = frameUs - ticksUs;
  state.counters["pct_of_60Hz_frame"] = 100.0 * 60.0 * frameUs / 1e6;
  state.counters["overhead_pct_of_60Hz_frame"] = 100.0 * 60.0 * (frameUs - ticksUs) / 1e6;
}
BENCHMARK(BM_SessionRollbackFrameTicksAndOverhead);

void BM_SessionFrameLocal(benchmark::State& state) { RunSessionFrames(state, SessionKind::Local, false); }
BENCHMARK(BM_SessionFrameLocal);

void BM_SessionFramePredictedSteadyInput(benchmark::State& state) {
  RunSessionFrames(state, SessionKind::Predicted, false);
}
BENCHMARK(BM_SessionFramePredictedSteadyInput);

void BM_SessionFramePredictedRollback8EveryFrame(benchmark::State& state) {
  RunSessionFrames(state, SessionKind::Predicted, true);
}
BENCHMARK(BM_SessionFramePredictedRollback8EveryFrame);

}  // namespace
