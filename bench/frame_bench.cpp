// Frame copy, checksum and snapshot round trip on a state the size of a full
// match: 16 characters with big components, a few hundred map entities and
// some heap collections.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "platform/simengine/frame.h"

using namespace ht;

namespace {

struct BigCharacter {
  FPVector3 position;
  FPQuaternion rotation;
  FP timers[24];
  int32_t stats[32];
  ListHandle<EntityRef> items;
  int32_t _pad;
};
struct MapThing {
  FPVector3 position;
  FP timer;
  int32_t kind;
  int32_t state;
};

Frame MakeMatchSizedFrame() {
  auto& reg = ComponentRegistry::Instance();
  reg.Register<BigCharacter>("BenchBigCharacter");
  reg.Register<MapThing>("BenchMapThing");
  Frame f;
  for (int i = 0; i < 16; ++i) {
    EntityRef e = f.Create();
    BigCharacter c{};
    c.stats[0] = i;
    c.items = f.AllocateList<EntityRef>(8);
    for (int k = 0; k < 6; ++k) f.ResolveList(c.items).Add(e);
    f.Add(e, c);
  }
  for (int i = 0; i < 600; ++i) {
    EntityRef e = f.Create();
    f.Add(e, MapThing{{FP::FromInt(i), fp::Zero, FP::FromInt(i / 3)}, FP::FromInt(i % 5), i % 7, 0});
  }
  return f;
}

void BM_FrameCopy(benchmark::State& state) {
  Frame f = MakeMatchSizedFrame();
  Frame target = f;
  for (auto _ : state) {
    target = f;
    benchmark::DoNotOptimize(target);
  }
}
BENCHMARK(BM_FrameCopy);

void BM_FrameChecksum(benchmark::State& state) {
  Frame f = MakeMatchSizedFrame();
  for (auto _ : state) benchmark::DoNotOptimize(f.Checksum());
}
BENCHMARK(BM_FrameChecksum);

void BM_SnapshotRoundTrip(benchmark::State& state) {
  Frame f = MakeMatchSizedFrame();
  Frame restored;
  for (auto _ : state) {
    auto bytes = f.Serialize();
    ByteReader r(bytes);
    benchmark::DoNotOptimize(restored.Deserialize(r));
  }
}
BENCHMARK(BM_SnapshotRoundTrip);

}  // namespace

namespace {

// The hasher alone on one flat block of a match frame's size, beside a
// memcpy of it timed in the same loop: what the checksum costs without the
// frame's many small pieces.
void BM_FlatHashOverMemcpy(benchmark::State& state) {
  const size_t n = 81000;
  std::vector<uint8_t> from(n, 1), to(n, 0);
  for (size_t i = 0; i < n; ++i) from[i] = uint8_t(i * 131);
  using Clock = std::chrono::steady_clock;
  Clock::duration memcpyTime{}, hashTime{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    std::memcpy(to.data(), from.data(), n);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
    const auto t1 = Clock::now();
    StateHasher h;
    h.AddBytes(from.data(), n);
    benchmark::DoNotOptimize(h.Value());
    const auto t2 = Clock::now();
    memcpyTime += t1 - t0;
    hashTime += t2 - t1;
  }
  state.counters["hash_over_memcpy"] = double(hashTime.count()) / double(memcpyTime.count());
}
BENCHMARK(BM_FlatHashOverMemcpy);

}  // namespace
