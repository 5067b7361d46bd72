// hollowtide-sim's own cost beside the simulation it drives, side by side in
// one run (thread CPU time, start-up excluded):
// - the program's tick (its input driver, session and event delivery, as
//   MatchRunner::Step runs them) over a bare tick (Simulation::Advance on the
//   same confirmed inputs, recorded once by the program's replay; the two
//   play the match in turns of 250 ticks), for a
//   16-player private match on map 3 with random input and for a solo match
//   of one idle player and fifteen bots, with how many times real time the
//   program runs;
// - the program's predicted session (8 ticks of delay) over its local one
//   with unchanged input for 16 players: each holds from the first tick a
//   stick, a camera and the aim button (the players run about the map, so
//   the ticks are a match's, yet every guess holds); the two sessions play
//   their matches in turns of 250 ticks too.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <streambuf>

#include "apps/sim/hollowtide_adapter.h"
#include "apps/sim/input_script.h"
#include "apps/sim/replay_file.h"
#include "apps/sim/sim_run.h"
#include "platform/simengine/frame_storage.h"
#include "platform/simengine/noted_records.h"

using namespace ht;

namespace {

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct NullBuffer : std::streambuf {
  int overflow(int c) override { return c; }
};

sim::SimOptions MatchOptions(bool bots) {
  sim::SimOptions o;
  o.map = 3;
  o.dataDir = HT_SOURCE_DIR "/data";
  o.seed = bots ? 5 : 3;
  o.mode = bots ? "solo" : "private";
  o.players = bots ? 1 : 16;
  o.input = bots ? sim::InputKind::Idle : sim::InputKind::Random;
  o.ticks = 3000;
  return o;
}

// The program's run of `o` from its first tick; the CPU seconds of its steps.
double ProgramSeconds(const sim::SimOptions& o, const sim::GameAdapter& game, int32_t& ticks) {
  NullBuffer null;
  std::ostream out(&null);
  sim::MatchRunner run(o, game, nullptr, out);
  const double start = ThreadSeconds();
  while (run.Step()) {
  }
  const double seconds = ThreadSeconds() - start;
  ticks = run.Finish().ticks;
  return seconds;
}

// The ticks the program and the bare simulation take in turn: a turn is
// long beside the time to bring back what the other turn pushed out of the
// caches, and short beside the swings in the machine's load.
constexpr int32_t kTurnTicks = 250;

void BM_SimProgramTickOverBareTick(benchmark::State& state) {
  const bool bots = state.range(0) == 1;
  const sim::GameAdapter game = sim::MakeHollowtideAdapter();
  sim::SimOptions o = MatchOptions(bots);
  // The confirmed inputs of the same run, for the bare ticks.
  const std::string replay =
      (std::filesystem::temp_directory_path() / ("ht-sim-bench-" + std::to_string(getpid()) + ".replay"))
          .string();
  {
    sim::SimOptions recording = o;
    recording.replayFile = replay;
    int32_t ticks = 0;
    ProgramSeconds(recording, game, ticks);
  }
  sim::ReplayFile file;
  std::string error;
  const bool read = sim::ReadReplayFile(replay, file, error);
  std::filesystem::remove(replay);
  if (!read) {
    state.SkipWithError(error.c_str());
    return;
  }
  double program = 0, bare = 0;
  int64_t ticks = 0;
  for (auto _ : state) {
    NullBuffer null;
    std::ostream out(&null);
    sim::MatchRunner run(o, game, nullptr, out);
    auto simulation = game.createSimulation(o, error);
    Frame frame = simulation->CreateInitialFrame();
    EventCollector events;
    // Kept from tick to tick and filled in place, as the program's session
    // keeps its input slot: the seats are copied over the last tick's (their
    // lists keep their room), and those past the recorded ones stay empty.
    TickInput in;
    // The two take turns, so the machine's load falls alike on both.
    int32_t played = 0;
    for (bool running = true; running;) {
      double start = ThreadSeconds();
      for (int32_t n = 0; n < kTurnTicks && running; ++n) {
        running = run.Step();
        ++played;
      }
      program += ThreadSeconds() - start;
      start = ThreadSeconds();
      for (int32_t t = frame.Number() + 1; t <= played; ++t) {
        const auto& players = file.ticks[size_t(t - 1)];
        std::copy(players.begin(), players.end(), in.players.begin());
        simulation->Advance(frame, in, true, events);
      }
      bare += ThreadSeconds() - start;
    }
    const sim::SimReport report = run.Finish();
    if (report.ticks != played || report.checksum != frame.Checksum()) {
      state.SkipWithError("the program and the bare ticks played different matches");
      return;
    }
    ticks += played;
  }
  state.counters["program_us_per_tick"] = 1e6 * program / double(ticks);
  state.counters["bare_us_per_tick"] = 1e6 * bare / double(ticks);
  state.counters["program_over_bare"] = program / bare;
  state.counters["program_x_real_time"] = double(ticks) / 60.0 / program;
}
BENCHMARK(BM_SimProgramTickOverBareTick)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SimProgramPredictedOverLocal(benchmark::State& state) {
  const sim::GameAdapter game = sim::MakeHollowtideAdapter();
  sim::SimOptions local = MatchOptions(false);
  local.input = sim::InputKind::File;
  sim::SimOptions predicted = local;
  predicted.session = SessionKind::Predicted;
  predicted.delay = 8;
  std::string text, error;
  for (int p = 0; p < local.players; ++p) {
    const int x = p % 3 - 1, y = p % 2 == 0 ? 1 : -1;
    text += "{\"tick\": 1, \"player\": " + std::to_string(p) + ", \"move\": [" + std::to_string(x) + ", " +
            std::to_string(y) + "], \"camera\": [" + std::to_string(p * 22 - 170) +
            ", 5], \"buttons\": [\"ButtonAim\"]}\n";
  }
  const auto script = sim::ParseInputScript(text, error);
  if (!script) {
    state.SkipWithError(error.c_str());
    return;
  }
  double localSeconds = 0, predictedSeconds = 0;
  int64_t predictedTicks = 0;
  uint64_t storageMoved = 0, storageUsed = 0, recordsMoved = 0;
  for (auto _ : state) {
    NullBuffer null;
    std::ostream out(&null);
    sim::MatchRunner localRun(local, game, &*script, out);
    sim::MatchRunner predictedRun(predicted, game, &*script, out);
    // The two take turns, as the program and the bare ticks do above.
    for (bool localGoes = true, predictedGoes = true; localGoes || predictedGoes;) {
      double start = ThreadSeconds();
      for (int32_t n = 0; n < kTurnTicks && localGoes; ++n) localGoes = localRun.Step();
      localSeconds += ThreadSeconds() - start;
      const uint64_t storageBefore = FrameStorage::StripedCopyWordsMoved();
      const uint64_t usedBefore = FrameStorage::StripedCopyWordsUsed();
      const uint64_t recordsBefore = NotedRecordsBase::StripedCopyBytesMoved();
      start = ThreadSeconds();
      for (int32_t n = 0; n < kTurnTicks && predictedGoes; ++n) predictedGoes = predictedRun.Step();
      predictedSeconds += ThreadSeconds() - start;
      storageMoved += 8 * (FrameStorage::StripedCopyWordsMoved() - storageBefore);
      storageUsed += 8 * (FrameStorage::StripedCopyWordsUsed() - usedBefore);
      recordsMoved += NotedRecordsBase::StripedCopyBytesMoved() - recordsBefore;
    }
    const sim::SimReport a = localRun.Finish(), b = predictedRun.Finish();
    if (a.ticks != b.ticks || a.checksum != b.checksum) {
      state.SkipWithError("the local and the predicted session played different matches");
      return;
    }
    predictedTicks += b.ticks;
  }
  state.counters["predicted_over_local"] = predictedSeconds / localSeconds;
  // What the kept copies of predicted frames move a tick (the storage's
  // written stripes and the written records), the memory traffic the
  // predicted session adds.
  state.counters["kept_copy_storage_bytes_per_tick"] = double(storageMoved) / double(predictedTicks);
  state.counters["kept_copy_storage_share_moved"] = double(storageMoved) / double(std::max<uint64_t>(storageUsed, 1));
  state.counters["kept_copy_record_bytes_per_tick"] = double(recordsMoved) / double(predictedTicks);
}
BENCHMARK(BM_SimProgramPredictedOverLocal)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
