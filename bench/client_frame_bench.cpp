// The headless client's frame in a match: a whole ClientApp (engine, scenes, menus, HUD,
// the characters' presentation) against the local backend in-process and the pack
// service (its own process, as the client tests run it), autoplaying a solo
// match (the player and fifteen bots: sixteen characters), with and without the
// autoplay's match pilot (see ClientMatchFrame). Once the match has run for
// a while, each frame's thread CPU time and heap allocations are taken: the mean and the
// 99th percentile of a frame in microseconds, the allocations a frame, the share of frames
// that allocated at all and the most one frame made (a warm frame should make none). With
// HT_BENCH_ALLOC_SITES=N it prints the N call stacks that allocated most in the timed
// frames. The match's draws come from a fixed seed (HT_BENCH_SEED, default 3), so two
// builds play the same match and their instruction counts compare like with like.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <optional>
#include <vector>

#include "apps/hollowtide/client_app.h"
#include "client/online/network_director.h"
#include "client/online/simulation_runner.h"
#include "platform/engine/log.h"
#include "simulation/model/character_fields.h"
#include "servers/backend/backend_server.h"
#include "servers/packs/tests/pack_server_process.h"
#include "bench/allocation_count.h"
#include "bench/allocation_sites.h"
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif


namespace {

namespace fs = std::filesystem;
using namespace ht;

double ThreadMicros() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e6 + double(t.tv_nsec) * 1e-3;
}

bool InMatch() { return SimulationRunner::running != nullptr && SimulationRunner::running->IsRunning(); }

// A running match on the match screen with all sixteen characters (a new profile's
// first match, the tutorial, has fewer: the autoplay plays on to a solo match).
bool InFullMatch(const ClientApp& app) {
  if (!InMatch() || app.CurrentScreen() != "match") return false;
  const Frame* f = SimulationRunner::running->VerifiedFrame();
  return f != nullptr && f->Filter<CharacterFields>().size() >= 16;
}

// withPilot: the autoplay's match pilot plays on while the frames are timed (it draws
// the view to read it, as a person's eyes would: most of its cost); without, it is
// replaced once the match is running by one that touches nothing, so the figures are
// the client's own frame (its character stands still while the bots play on).
void ClientMatchFrame(benchmark::State& state, bool withPilot) {
  EngineLog::SetEcho(false);
  const char* seed = std::getenv("HT_BENCH_SEED");
  NetworkDirector::drawSeed = seed != nullptr ? uint32_t(std::strtoul(seed, nullptr, 10)) : 3;
  const fs::path dir = fs::temp_directory_path() / ("ht-client-bench-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  {
    BackendSettings settings;
    settings.database = dir / "backend.db";
    settings.dataRoot = HT_SOURCE_DIR "/data";
    BackendServer backend(settings);
    if (!backend.Start()) {
      state.SkipWithError(backend.lastError().c_str());
      return;
    }
    test::PackServerProcess packs;
    if (!packs.ok()) {
      state.SkipWithError(packs.log().c_str());
      return;
    }
    ClientOptions o;
    o.packs = packs.url();
    o.autoplay = true;
    o.mode = "solo";
    o.backendUrl = backend.VersionUrl();
    o.userData = dir / "user";
    o.dataDir = HT_SOURCE_DIR "/data";
    ClientApp app(o);
    if (!app.Boot()) {
      state.SkipWithError(app.Error().c_str());
      return;
    }
    int frames = 0;
    while (!InFullMatch(app) && frames < 200000 && !app.Done()) app.Frame(), ++frames;
    // Ten seconds of the match, so its views, pools and lists have grown.
    if (!withPilot) app.matchPilot = [] {};
    for (int i = 0; i < 600 && InMatch(); ++i) app.Frame();
    if (!InMatch()) {
      const std::string why = "the autoplay did not reach a running match (screen " + app.CurrentScreen() + ")";
      state.SkipWithError(why.c_str());
      return;
    }
    std::vector<double> micros;
    micros.reserve(state.max_iterations);  // so the timed frames count only their own allocations
    long allocated = 0, allocatingFrames = 0, mostInAFrame = 0;
    // A profile of the timed frames without the boot: perf record --delay=-1
    // --control=fifo:CTL starts sampling here with HT_BENCH_PERF_CTL=CTL, and
    // valgrind --tool=callgrind --instr-atstart=no counts only these frames' instructions.
    if (const char* ctl = std::getenv("HT_BENCH_PERF_CTL")) {
      if (FILE* f = std::fopen(ctl, "w")) {
        std::fputs("enable\n", f);
        std::fclose(f);
      }
    }
    const char* sitesWanted = std::getenv("HT_BENCH_ALLOC_SITES");
    std::optional<bench::AllocationSites> sites;
    if (sitesWanted != nullptr) sites.emplace().Start();
    CALLGRIND_START_INSTRUMENTATION;
    for (auto _ : state) {
      if (!InMatch()) {
        state.SkipWithError("the match ended while timed");
        break;
      }
      const long before = bench::Allocations();
      const double start = ThreadMicros();
      app.Frame();
      micros.push_back(ThreadMicros() - start);
      const long made = bench::Allocations() - before;
      allocated += made;
      allocatingFrames += made > 0 ? 1 : 0;
      mostInAFrame = std::max(mostInAFrame, made);
    }
    CALLGRIND_STOP_INSTRUMENTATION;
    if (sites) {
      sites->Stop();
      sites->Report(stderr, std::strtoul(sitesWanted, nullptr, 10));
    }
    if (!micros.empty()) {
      double sum = 0;
      for (double m : micros) sum += m;
      std::sort(micros.begin(), micros.end());
      state.counters["cpu_us_mean"] = sum / double(micros.size());
      state.counters["cpu_us_p99"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
      state.counters["allocs_per_frame"] = double(allocated) / double(micros.size());
      state.counters["allocating_frames_pct"] = 100.0 * double(allocatingFrames) / double(micros.size());
      state.counters["allocs_most_in_a_frame"] = double(mostInAFrame);
    }
  }
  fs::remove_all(dir);
}
void BM_ClientMatchFrame(benchmark::State& state) { ClientMatchFrame(state, false); }
void BM_ClientMatchFrameWithAutoplayPilot(benchmark::State& state) { ClientMatchFrame(state, true); }
BENCHMARK(BM_ClientMatchFrame)->Iterations(1200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClientMatchFrameWithAutoplayPilot)->Iterations(1200)->Unit(benchmark::kMicrosecond);

}  // namespace
