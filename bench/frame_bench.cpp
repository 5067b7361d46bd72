// Frame copy, checksum and snapshot round trip on a state the size of a full
// match: 16 characters with big components, a few hundred map entities and
// some heap collections.
#include <benchmark/benchmark.h>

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
