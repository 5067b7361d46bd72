// Line casts and sphere overlaps on a map of a few thousand static boxes:
// through the bounding-volume tree against a scan of every collider.
#include <benchmark/benchmark.h>

#include <random>

#include "platform/simengine/physics_queries.h"
#include "platform/simengine/tests/world_fixture.h"

namespace {
using namespace ht;
using namespace ht::testing;

struct Scene {
  World world;
  Frame frame;
  std::vector<std::pair<FPVector3, FPVector3>> rays;
  static std::shared_ptr<MapAsset> Build() {
    auto m = std::make_shared<MapAsset>();
    m->name = "bench";
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> pos(-4000, 4000), size(10, 60), angle(0, 359);
    for (int i = 0; i < 4000; ++i)
      AddBox(*m, V(pos(rng) / 40.0, pos(rng) / 800.0, pos(rng) / 40.0),
             V(size(rng) / 40.0, size(rng) / 40.0, size(rng) / 40.0), 0, false,
             FPQuaternion::Euler(FP(0), FP(angle(rng)), FP(0)));
    return m;
  }
  Scene() : world(Build()), frame(world.NewFrame()) {
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> pos(-4000, 4000), len(-800, 800);
    for (int i = 0; i < 256; ++i) {
      FPVector3 a = V(pos(rng) / 40.0, 0.5, pos(rng) / 40.0);
      rays.push_back({a, a + V(len(rng) / 40.0, 0, len(rng) / 40.0)});
    }
  }
};

Scene& TheScene() {
  static Scene s;
  return s;
}

void BM_LineCastTree(benchmark::State& state) {
  Scene& s = TheScene();
  size_t i = 0;
  for (auto _ : state) {
    auto& r = s.rays[i++ % s.rays.size()];
    benchmark::DoNotOptimize(Physics3D::LineCast(s.frame, r.first, r.second, -1, kHitStatic));
  }
}
BENCHMARK(BM_LineCastTree);

void BM_LineCastBruteForce(benchmark::State& state) {
  Scene& s = TheScene();
  const auto& colliders = s.world.Map().physics.colliders;
  size_t i = 0;
  for (auto _ : state) {
    auto& r = s.rays[i++ % s.rays.size()];
    FP len = (r.second - r.first).Magnitude();
    FPVector3 dir = (r.second - r.first) / len;
    FP best = len;
    int hit = -1;
    for (size_t c = 0; c < colliders.size(); ++c) {
      CastHit h;
      if (RayCast(colliders[c].world, r.first, dir, best, h) && h.distance < best) {
        best = h.distance;
        hit = int(c);
      }
    }
    benchmark::DoNotOptimize(hit);
  }
}
BENCHMARK(BM_LineCastBruteForce);

void BM_OverlapSphereTree(benchmark::State& state) {
  Scene& s = TheScene();
  size_t i = 0;
  for (auto _ : state) {
    auto& r = s.rays[i++ % s.rays.size()];
    benchmark::DoNotOptimize(Physics3D::OverlapSphere(s.frame, r.first, FP(2), -1, kHitStatic));
  }
}
BENCHMARK(BM_OverlapSphereTree);

void BM_OverlapSphereBruteForce(benchmark::State& state) {
  Scene& s = TheScene();
  const auto& colliders = s.world.Map().physics.colliders;
  size_t i = 0;
  for (auto _ : state) {
    auto& r = s.rays[i++ % s.rays.size()];
    int n = 0;
    for (const auto& c : colliders) n += SphereOverlap(c.world, r.first, FP(2));
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_OverlapSphereBruteForce);

}  // namespace
