// Navigation queries against Detour's dtNavMeshQuery on the same meshes,
// side by side in one run: the nearest polygon to a point, and a whole path
// query (both ends onto the mesh, the polygon path and the straight path),
// on a generated 400-polygon grid and on map 3's mesh. The test map's path
// through its links is timed as before.
//
// Detour is a yardstick only (nothing outside bench/ links it). Each mesh
// goes to Detour as the same surface (see Conform; vertices quantised to a
// millimetre, neighbours by shared edges), and before timing every query
// runs in both:
// the counter "disagree" counts queries whose reachability differs, and
// "length_ratio" is the mean of our straight path's length over Detour's.
#include <benchmark/benchmark.h>

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>
#include <map>
#include <memory>
#include <random>

#include "bench/map_three.h"
#include "platform/simengine/io/map_loader.h"
#include "platform/simengine/map_asset.h"

namespace {
using namespace ht;

double D(FP v) { return double(v.raw) / 65536.0; }

constexpr int kMaxPath = 1024;

// Our meshes join polygons along parts of edges (a wide rectangle meets
// several narrow ones); Detour joins whole edges only. So each of our
// polygons (rectangles seen from above, as the maps and the grid make them)
// is cut at every x and z where any polygon has a corner, and the pieces
// share their corners: the same walkable surface, with whole shared edges.
struct Conformed {
  std::vector<FPVector3> vertices;
  std::vector<std::array<int32_t, 4>> quads;  // counter-clockwise seen from above, as ours
};

Conformed Conform(const NavMesh& mesh) {
  Conformed out;
  std::vector<FP> xs, zs;
  for (const FPVector3& v : mesh.vertices) {
    xs.push_back(v.X);
    zs.push_back(v.Z);
  }
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  std::sort(zs.begin(), zs.end());
  zs.erase(std::unique(zs.begin(), zs.end()), zs.end());
  std::map<std::tuple<int64_t, int64_t, int64_t>, int32_t> index;
  auto vertex = [&](int32_t polygon, FP x, FP z) {
    FP y = mesh.HeightAt(polygon, x, z);
    auto key = std::make_tuple(x.raw, z.raw, (y.raw + 3277) / 6554);  // heights within 0.1 meet
    auto [it, added] = index.try_emplace(key, int32_t(out.vertices.size()));
    if (added) out.vertices.push_back({x, y, z});
    return it->second;
  };
  for (size_t pi = 0; pi < mesh.polygons.size(); ++pi) {
    const AABB3D& b = mesh.polygons[pi].bounds;
    auto x0 = std::lower_bound(xs.begin(), xs.end(), b.min.X);
    auto x1 = std::lower_bound(xs.begin(), xs.end(), b.max.X);
    auto z0 = std::lower_bound(zs.begin(), zs.end(), b.min.Z);
    auto z1 = std::lower_bound(zs.begin(), zs.end(), b.max.Z);
    for (auto z = z0; z < z1; ++z)
      for (auto x = x0; x < x1; ++x) {
        const int32_t p = int32_t(pi);
        out.quads.push_back({vertex(p, *x, *z), vertex(p, *(x + 1), *z), vertex(p, *(x + 1), *(z + 1)),
                             vertex(p, *x, *(z + 1))});
      }
  }
  return out;
}

class DetourMesh {
 public:
  explicit DetourMesh(const NavMesh& source) {
    const Conformed mesh = Conform(source);
    polygons_ = int(mesh.quads.size());
    AABB3D all = source.polygons.front().bounds;
    for (const auto& p : source.polygons) all = all.Union(p.bounds);
    const float cs = 0.001f, ch = 0.001f;
    for (int k = 0; k < 3; ++k) {
      bmin_[k] = float(D(k == 0 ? all.min.X : k == 1 ? all.min.Y : all.min.Z)) - 1.0f;
      bmax_[k] = float(D(k == 0 ? all.max.X : k == 1 ? all.max.Y : all.max.Z)) + 1.0f;
    }
    std::vector<unsigned short> verts;
    for (const FPVector3& v : mesh.vertices) {
      verts.push_back((unsigned short)std::lround((D(v.X) - bmin_[0]) / cs));
      verts.push_back((unsigned short)std::lround((D(v.Y) - bmin_[1]) / ch));
      verts.push_back((unsigned short)std::lround((D(v.Z) - bmin_[2]) / cs));
    }
    // Neighbours across shared edges (the same two vertices).
    std::map<std::pair<int32_t, int32_t>, int32_t> edgeOwner;
    for (size_t pi = 0; pi < mesh.quads.size(); ++pi) {
      const auto& vs = mesh.quads[pi];
      for (size_t j = 0; j < 4; ++j) edgeOwner[{vs[j], vs[(j + 1) % 4]}] = int32_t(pi);
    }
    nvp_ = 4;
    std::vector<unsigned short> polys;
    for (const auto& q : mesh.quads) {
      // Detour winds polygons the other way round from ours (clockwise seen
      // from above).
      std::array<int32_t, 4> vs{q[3], q[2], q[1], q[0]};
      for (int j = 0; j < 4; ++j) polys.push_back((unsigned short)vs[size_t(j)]);
      for (int j = 0; j < 4; ++j) {
        unsigned short n = 0xffff;
        // The neighbour holds this edge in its own (our) winding.
        auto it = edgeOwner.find({vs[size_t(j)], vs[(size_t(j) + 1) % 4]});
        if (it != edgeOwner.end()) n = (unsigned short)it->second;
        polys.push_back(n);
      }
    }
    std::vector<unsigned short> flags(mesh.quads.size(), 1);
    std::vector<unsigned char> areas(mesh.quads.size(), 0);
    dtNavMeshCreateParams params{};
    params.verts = verts.data();
    params.vertCount = int(mesh.vertices.size());
    params.polys = polys.data();
    params.polyFlags = flags.data();
    params.polyAreas = areas.data();
    params.polyCount = int(mesh.quads.size());
    params.nvp = nvp_;
    params.walkableHeight = 2;
    params.walkableRadius = 0.3f;
    params.walkableClimb = 0.5f;
    for (int k = 0; k < 3; ++k) {
      params.bmin[k] = bmin_[k];
      params.bmax[k] = bmax_[k];
    }
    params.cs = cs;
    params.ch = ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&params, &data, &size)) return;
    nav_.reset(dtAllocNavMesh());
    if (dtStatusFailed(nav_->init(data, size, DT_TILE_FREE_DATA))) {
      dtFree(data);
      nav_.reset();
      return;
    }
    query_.reset(dtAllocNavMeshQuery());
    if (dtStatusFailed(query_->init(nav_.get(), 4096))) query_.reset();
  }
  bool Ok() const { return query_ != nullptr; }
  int Polygons() const { return polygons_; }

  dtPolyRef Nearest(const float* p, float reach, float* on) const {
    const float half[3] = {reach, reach, reach};
    dtPolyRef ref = 0;
    query_->findNearestPoly(p, half, &filter_, &ref, on);
    return ref;
  }
  // Both ends onto the mesh, the polygon path and the straight path; the
  // straight path's length, or -1 when the goal is not reached.
  double Path(const float* a, const float* b, float reach) {
    float sa[3], sb[3];
    dtPolyRef ra = Nearest(a, reach, sa), rb = Nearest(b, reach, sb);
    if (!ra || !rb) return -1;
    int count = 0;
    dtStatus st = query_->findPath(ra, rb, sa, sb, &filter_, path_, &count, kMaxPath);
    if (dtStatusFailed(st) || count == 0 || path_[count - 1] != rb) return -1;
    int straight = 0;
    query_->findStraightPath(sa, sb, path_, count, straight_, nullptr, nullptr, &straight, kMaxPath);
    double length = 0;
    for (int i = 1; i < straight; ++i) {
      const float* p = straight_ + 3 * (i - 1);
      const float* q = straight_ + 3 * i;
      length += std::sqrt(double(q[0] - p[0]) * (q[0] - p[0]) + double(q[1] - p[1]) * (q[1] - p[1]) +
                          double(q[2] - p[2]) * (q[2] - p[2]));
    }
    return length;
  }

 private:
  struct NavDeleter {
    void operator()(dtNavMesh* m) const { dtFreeNavMesh(m); }
  };
  struct QueryDeleter {
    void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
  };
  float bmin_[3], bmax_[3];
  int nvp_ = 4;
  int polygons_ = 0;
  std::unique_ptr<dtNavMesh, NavDeleter> nav_;
  std::unique_ptr<dtNavMeshQuery, QueryDeleter> query_;
  dtQueryFilter filter_;
  dtPolyRef path_[kMaxPath];
  float straight_[3 * kMaxPath];
};

struct Point {
  FPVector3 p;
  float f[3];
};

struct MeshCase {
  const NavMesh* mesh = nullptr;
  std::unique_ptr<DetourMesh> detour;
  std::vector<std::pair<Point, Point>> pairs;
  FP reach = FP(2);
  int disagree = 0;
  double lengthRatio = 0;  // mean of our straight path's length over Detour's
};

double OurLength(const std::vector<NavWaypoint>& path, FPVector3 from) {
  double length = 0;
  FPVector3 prev = from;
  for (const auto& w : path) {
    length += D(FPVector3::Distance(prev, w.position));
    prev = w.position;
  }
  return length;
}

void Prepare(MeshCase& c, uint32_t seed) {
  c.detour = std::make_unique<DetourMesh>(*c.mesh);
  if (!c.detour->Ok()) return;
  std::mt19937 rng(seed);
  auto pointIn = [&]() {
    // A point on a random polygon, a little above it.
    const NavPolygon& poly = c.mesh->polygons[rng() % c.mesh->polygons.size()];
    Point pt;
    pt.p = poly.centroid + FPVector3{fp::Zero, FP::FromRaw(FP::kOneRaw / 4), fp::Zero};
    pt.f[0] = float(D(pt.p.X));
    pt.f[1] = float(D(pt.p.Y));
    pt.f[2] = float(D(pt.p.Z));
    return pt;
  };
  for (int i = 0; i < 128; ++i) c.pairs.push_back({pointIn(), pointIn()});
  std::vector<NavWaypoint> path;
  double ratio = 0;
  int both = 0;
  for (const auto& [a, b] : c.pairs) {
    FPVector3 onMesh;
    bool ours = c.mesh->FindPath(a.p, b.p, c.reach, path);
    c.mesh->FindPolygon(a.p, c.reach, &onMesh);
    double theirs = c.detour->Path(a.f, b.f, float(D(c.reach)));
    if (ours != (theirs >= 0)) {
      ++c.disagree;
    } else if (ours) {
      ratio += OurLength(path, onMesh) / std::max(1e-6, theirs);
      ++both;
    }
  }
  c.lengthRatio = both ? ratio / both : 0;
}

// A flat 20 x 20 grid of unit squares (400 polygons).
MeshCase& Grid() {
  static NavMesh mesh;
  static MeshCase c = [] {
    MeshCase c;
    const int n = 20;
    for (int z = 0; z <= n; ++z)
      for (int x = 0; x <= n; ++x) mesh.vertices.push_back({FP(x), fp::Zero, FP(z)});
    for (int z = 0; z < n; ++z)
      for (int x = 0; x < n; ++x) {
        NavPolygon p;
        int32_t v = z * (n + 1) + x;
        p.vertices = {v, v + 1, v + n + 2, v + n + 1};
        mesh.polygons.push_back(p);
      }
    mesh.Build();
    c.mesh = &mesh;
    Prepare(c, 11);
    return c;
  }();
  return c;
}

MeshCase& MapThree() {
  static MeshCase c = [] {
    MeshCase c;
    Frame* frame = bench::MapThreeFrame();
    if (!frame) return c;
    const MapAsset* map = CurrentMap(*frame);
    if (!map || map->navMeshes.empty()) return c;
    c.mesh = &map->navMeshes[0];
    Prepare(c, 13);
    return c;
  }();
  return c;
}

bool Ready(benchmark::State& state, MeshCase& c) {
  if (!c.mesh || !c.detour || !c.detour->Ok()) {
    state.SkipWithError("mesh did not load or Detour refused it");
    return false;
  }
  state.counters["polygons"] = double(c.mesh->polygons.size());
  state.counters["detour_polygons"] = double(c.detour->Polygons());
  state.counters["disagree"] = c.disagree;
  state.counters["length_ratio"] = c.lengthRatio;
  return true;
}

void NearestOurs(benchmark::State& state, MeshCase& c) {
  if (!Ready(state, c)) return;
  size_t i = 0;
  FPVector3 on;
  for (auto _ : state) {
    const Point& p = c.pairs[i++ % c.pairs.size()].first;
    benchmark::DoNotOptimize(c.mesh->FindPolygon(p.p, c.reach, &on));
  }
}
void NearestDetour(benchmark::State& state, MeshCase& c) {
  if (!Ready(state, c)) return;
  size_t i = 0;
  float on[3];
  for (auto _ : state) {
    const Point& p = c.pairs[i++ % c.pairs.size()].first;
    benchmark::DoNotOptimize(c.detour->Nearest(p.f, float(D(c.reach)), on));
  }
}
void PathOurs(benchmark::State& state, MeshCase& c) {
  if (!Ready(state, c)) return;
  size_t i = 0;
  std::vector<NavWaypoint> path;
  for (auto _ : state) {
    const auto& [a, b] = c.pairs[i++ % c.pairs.size()];
    benchmark::DoNotOptimize(c.mesh->FindPath(a.p, b.p, c.reach, path));
  }
}
void PathDetour(benchmark::State& state, MeshCase& c) {
  if (!Ready(state, c)) return;
  size_t i = 0;
  for (auto _ : state) {
    const auto& [a, b] = c.pairs[i++ % c.pairs.size()];
    benchmark::DoNotOptimize(c.detour->Path(a.f, b.f, float(D(c.reach))));
  }
}

#define HT_PAIR(mesh, what)                                                                   \
  void BM_##mesh##_##what##_Ours(benchmark::State& st) { what##Ours(st, mesh()); }             \
  BENCHMARK(BM_##mesh##_##what##_Ours);                                                       \
  void BM_##mesh##_##what##_Detour(benchmark::State& st) { what##Detour(st, mesh()); }         \
  BENCHMARK(BM_##mesh##_##what##_Detour);

HT_PAIR(Grid, Nearest)
HT_PAIR(Grid, Path)
HT_PAIR(MapThree, Nearest)
HT_PAIR(MapThree, Path)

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
