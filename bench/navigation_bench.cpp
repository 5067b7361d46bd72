// A path query across the test map (start to goal through two links).
#include <benchmark/benchmark.h>

#include "platform/simengine/io/map_loader.h"

namespace {
using namespace ht;

void BM_PathAcrossTestMap(benchmark::State& state) {
  PrototypeReaderRegistry readers;
  RegisterEngineReaders(readers);
  auto r = LoadMapFile(std::string(HT_SOURCE_DIR) + "/data/maps/test/test.map.json", readers);
  if (!r.Ok()) {
    state.SkipWithError("test map did not load");
    return;
  }
  const NavMesh& mesh = r.map->navMeshes[0];
  FPVector3 from = r.map->markers.at("start"), to = r.map->markers.at("goal");
  std::vector<NavWaypoint> path;
  for (auto _ : state) benchmark::DoNotOptimize(mesh.FindPath(from, to, FP(3), path));
  state.counters["waypoints"] = double(path.size());
  state.counters["polygons"] = double(mesh.polygons.size());
}
BENCHMARK(BM_PathAcrossTestMap);

}  // namespace
