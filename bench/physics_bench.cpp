// Static-scene queries against Bullet's btCollisionWorld on the same scenes,
// side by side in one run: first-hit line casts, all-hit line casts and
// sphere overlaps, on 4,000 rotated boxes and on map 3's colliders.
//
// Bullet is a yardstick only (nothing outside bench/ links it). Before
// timing, every query of a scene runs in both and the answers are compared:
// the same first collider within a distance tolerance, the same set of all
// hits, the same set of overlapped colliders. Disagreements are counted in
// the "disagree" counter (contacts that only graze, within the tolerance,
// are not counted). Two differences of meaning are left out of it: a ray
// starting inside a collider hits it at distance 0 here and not in Bullet,
// and Bullet is given only the solid, enabled colliders the queries take.
#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>

#include "bench/map_three.h"
#include "platform/simengine/map_asset.h"
#include "platform/simengine/physics_queries.h"
#include "platform/simengine/tests/world_fixture.h"

namespace {
using namespace ht;
using namespace ht::testing;

constexpr double kTolerance = 0.02;

btVector3 B(FPVector3 v) { return {btScalar(D(v.X)), btScalar(D(v.Y)), btScalar(D(v.Z))}; }

// The same static boxes as a Bullet collision world (no margins, so the
// boxes are sharp as ours are).
class BulletScene {
 public:
  explicit BulletScene(const PhysicsSceneData& scene)
      : dispatcher_(&config_), world_(&dispatcher_, &broadphase_, &config_) {
    for (size_t i = 0; i < scene.colliders.size(); ++i) {
      const StaticCollider3D& c = scene.colliders[i];
      if (c.isTrigger || !c.enabled) continue;  // the queries here take solid colliders only
      std::unique_ptr<btConvexShape> shape;
      switch (c.shape.type) {
        case ShapeType3D::Box: shape = std::make_unique<btBoxShape>(B(c.world.extents)); break;
        case ShapeType3D::Sphere: shape = std::make_unique<btSphereShape>(btScalar(D(c.world.radius))); break;
        case ShapeType3D::Capsule:
          shape = std::make_unique<btCapsuleShape>(
              btScalar(D(c.world.radius)),
              btScalar(2 * std::max(0.0, D(c.world.extents.Y) - D(c.world.radius))));
          break;
        default: continue;
      }
      if (c.shape.type == ShapeType3D::Box) shape->setMargin(0);
      auto object = std::make_unique<btCollisionObject>();
      btTransform t;
      t.setOrigin(B(c.world.center));
      const FPQuaternion& q = c.world.rotation;
      t.setRotation(btQuaternion(btScalar(D(q.X)), btScalar(D(q.Y)), btScalar(D(q.Z)), btScalar(D(q.W))));
      object->setWorldTransform(t);
      object->setCollisionShape(shape.get());
      object->setUserIndex(int(i));
      world_.addCollisionObject(object.get());
      shapes_.push_back(std::move(shape));
      objects_.push_back(std::move(object));
    }
    world_.updateAabbs();
    sphere_.setMargin(0);
    probe_.setCollisionShape(&sphere_);
  }

  // First hit: collider index and distance, or -1.
  int FirstHit(FPVector3 a, FPVector3 b, double& distance) {
    btCollisionWorld::ClosestRayResultCallback cb(B(a), B(b));
    world_.rayTest(B(a), B(b), cb);
    if (!cb.hasHit()) return -1;
    distance = cb.m_closestHitFraction * (B(b) - B(a)).length();
    return cb.m_collisionObject->getUserIndex();
  }
  int AllHits(FPVector3 a, FPVector3 b, std::set<int>* out) {
    btCollisionWorld::AllHitsRayResultCallback cb(B(a), B(b));
    world_.rayTest(B(a), B(b), cb);
    if (out)
      for (int i = 0; i < cb.m_collisionObjects.size(); ++i)
        out->insert(cb.m_collisionObjects[i]->getUserIndex());
    return cb.m_collisionObjects.size();
  }
  int Overlap(FPVector3 c, double r, std::set<int>* out) {
    sphere_.setUnscaledRadius(btScalar(r));
    btTransform t;
    t.setIdentity();
    t.setOrigin(B(c));
    probe_.setWorldTransform(t);
    struct Collect : btCollisionWorld::ContactResultCallback {
      std::set<int>* out;
      int count = 0;
      btScalar addSingleResult(btManifoldPoint& p, const btCollisionObjectWrapper* a, int, int,
                               const btCollisionObjectWrapper* b, int, int) override {
        if (p.getDistance() > 0) return 0;
        ++count;
        const btCollisionObject* other = a->getCollisionObject()->getUserIndex() < 0
                                             ? b->getCollisionObject()
                                             : a->getCollisionObject();
        if (out) out->insert(other->getUserIndex());
        return 0;
      }
    } cb;
    cb.out = out;
    world_.contactTest(&probe_, cb);
    return cb.count;
  }

 private:
  btDefaultCollisionConfiguration config_;
  btCollisionDispatcher dispatcher_;
  btDbvtBroadphase broadphase_;
  btCollisionWorld world_;
  std::vector<std::unique_ptr<btConvexShape>> shapes_;
  std::vector<std::unique_ptr<btCollisionObject>> objects_;
  btSphereShape sphere_{1};
  btCollisionObject probe_;  // user index -1
};

struct Query {
  FPVector3 a, b;  // a line; a is also a sphere's centre
};

struct Scene {
  Frame* frame = nullptr;
  const PhysicsSceneData* data = nullptr;
  std::unique_ptr<BulletScene> bullet;
  std::vector<Query> queries;
  FP radius;
  int disagree = 0;
};

// Runs every query in both and counts the answers that differ.
void Compare(Scene& s) {
  for (const Query& q : s.queries) {
    // A ray that starts inside a collider hits it at distance 0 here and
    // not at all in Bullet: those colliders are left out of the comparison.
    std::set<int> inside;
    for (const Hit3D& h : Physics3D::LineCastAll(*s.frame, q.a, q.b, -1, kHitStatic))
      if (h.castDistance.raw == 0) inside.insert(h.staticIndex);
    auto ours = Physics3D::LineCast(*s.frame, q.a, q.b, -1, kHitStatic);
    if (ours && ours->castDistance.raw == 0) ours.reset();
    if (!ours && !inside.empty()) {
      // The first hit beyond the start, if any.
      for (const Hit3D& h : Physics3D::LineCastAll(*s.frame, q.a, q.b, -1, kHitStatic))
        if (!inside.count(h.staticIndex)) {
          ours = h;
          break;
        }
    }
    double theirsDistance = 0;
    int theirs = s.bullet->FirstHit(q.a, q.b, theirsDistance);
    if (ours.has_value() != (theirs >= 0)) {
      ++s.disagree;
    } else if (ours && ours->staticIndex != theirs &&
               std::abs(D(ours->castDistance) - theirsDistance) > kTolerance) {
      ++s.disagree;
    }
    std::set<int> a, b;
    for (const Hit3D& h : Physics3D::LineCastAll(*s.frame, q.a, q.b, -1, kHitStatic))
      if (!inside.count(h.staticIndex)) a.insert(h.staticIndex);
    s.bullet->AllHits(q.a, q.b, &b);
    // Bullet's boxes keep a collision margin, so its rays also take boxes
    // they pass within a hair of; one that a thin sphere swept along the ray
    // meets here is such a graze.
    bool differ = false;
    std::set<int> near;
    for (int i : b)
      if (!a.count(i)) {
        if (near.empty())
          for (const Hit3D& h : Physics3D::SphereCastAll(*s.frame, q.a, F(kTolerance), q.b - q.a, -1, kHitStatic))
            near.insert(h.staticIndex);
        differ = differ || !near.count(i);
      }
    for (int i : a) differ = differ || !b.count(i);
    if (differ) ++s.disagree;
    std::set<int> oa, ob, grazing;
    for (const Hit3D& h : Physics3D::OverlapSphere(*s.frame, q.a, s.radius, -1, kHitStatic)) oa.insert(h.staticIndex);
    for (const Hit3D& h : Physics3D::OverlapSphere(*s.frame, q.a, s.radius - F(kTolerance), -1, kHitStatic))
      grazing.insert(h.staticIndex);
    s.bullet->Overlap(q.a, D(s.radius), &ob);
    // Differences only among colliders within the tolerance of the surface are grazes.
    std::set<int> diff;
    std::set_symmetric_difference(oa.begin(), oa.end(), ob.begin(), ob.end(), std::inserter(diff, diff.end()));
    for (int i : diff)
      if (grazing.count(i)) {
        ++s.disagree;
        break;
      }
  }
}

Scene& RotatedBoxes() {
  static World world = [] {
    auto m = std::make_shared<MapAsset>();
    m->name = "bench";
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> pos(-4000, 4000), size(10, 60), angle(0, 359);
    for (int i = 0; i < 4000; ++i)
      AddBox(*m, V(pos(rng) / 40.0, pos(rng) / 800.0, pos(rng) / 40.0),
             V(size(rng) / 40.0, size(rng) / 40.0, size(rng) / 40.0), 0, false,
             FPQuaternion::Euler(FP(0), FP(angle(rng)), FP(0)));
    return World(m);
  }();
  static Frame frame = world.NewFrame();
  static Scene s = [] {
    Scene s;
    s.frame = &frame;
    s.data = &world.Map().physics;
    s.bullet = std::make_unique<BulletScene>(*s.data);
    s.radius = FP(2);
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> pos(-4000, 4000), len(-800, 800);
    for (int i = 0; i < 256; ++i) {
      FPVector3 a = V(pos(rng) / 40.0, 0.5, pos(rng) / 40.0);
      s.queries.push_back({a, a + V(len(rng) / 40.0, 0, len(rng) / 40.0)});
    }
    Compare(s);
    return s;
  }();
  return s;
}

// Map 3 of the game's content, queried at a character's chest height
// across the map's extent.
Scene& MapThree() {
  static Scene s = [] {
    Scene s;
    Frame* frame = bench::MapThreeFrame();
    if (!frame) return s;
    const MapAsset* map = CurrentMap(*frame);
    if (!map) return s;
    s.frame = frame;
    s.data = &map->physics;
    s.bullet = std::make_unique<BulletScene>(*s.data);
    s.radius = FP::FromRaw(FP::kOneRaw * 3 / 2);
    AABB3D bounds = s.data->colliders.front().bounds;
    for (const auto& c : s.data->colliders) bounds = bounds.Union(c.bounds);
    std::mt19937 rng(7);
    auto in = [&](FP lo, FP hi) {
      return FP::FromRaw(lo.raw + int64_t(rng() % uint64_t(std::max<int64_t>(1, hi.raw - lo.raw))));
    };
    for (int i = 0; i < 256; ++i) {
      FPVector3 a{in(bounds.min.X, bounds.max.X), bounds.min.Y + FP(1), in(bounds.min.Z, bounds.max.Z)};
      FPVector3 b{in(bounds.min.X, bounds.max.X), bounds.min.Y + FP(1), in(bounds.min.Z, bounds.max.Z)};
      s.queries.push_back({a, a + (b - a) * FP::FromRaw(FP::kOneRaw / 4)});
    }
    Compare(s);
    return s;
  }();
  return s;
}

enum class Kind { First, All, Overlap };

void Ours(benchmark::State& state, Scene& s, Kind kind) {
  if (!s.frame) {
    state.SkipWithError("scene did not load");
    return;
  }
  size_t i = 0;
  for (auto _ : state) {
    const Query& q = s.queries[i++ % s.queries.size()];
    switch (kind) {
      case Kind::First:
        benchmark::DoNotOptimize(Physics3D::LineCast(*s.frame, q.a, q.b, -1, kHitStatic));
        break;
      case Kind::All:
        benchmark::DoNotOptimize(Physics3D::LineCastAll(*s.frame, q.a, q.b, -1, kHitStatic));
        break;
      case Kind::Overlap:
        benchmark::DoNotOptimize(Physics3D::OverlapSphere(*s.frame, q.a, s.radius, -1, kHitStatic));
        break;
    }
  }
  state.counters["disagree"] = s.disagree;
  state.counters["colliders"] = double(s.data->colliders.size());
}

void Bullet(benchmark::State& state, Scene& s, Kind kind) {
  if (!s.frame) {
    state.SkipWithError("scene did not load");
    return;
  }
  size_t i = 0;
  for (auto _ : state) {
    const Query& q = s.queries[i++ % s.queries.size()];
    double d;
    switch (kind) {
      case Kind::First: benchmark::DoNotOptimize(s.bullet->FirstHit(q.a, q.b, d)); break;
      case Kind::All: benchmark::DoNotOptimize(s.bullet->AllHits(q.a, q.b, nullptr)); break;
      case Kind::Overlap: benchmark::DoNotOptimize(s.bullet->Overlap(q.a, D(s.radius), nullptr)); break;
    }
  }
}

#define HT_PAIR(scene, kind)                                                                  \
  void BM_##scene##_##kind##_Ours(benchmark::State& st) { Ours(st, scene(), Kind::kind); }     \
  BENCHMARK(BM_##scene##_##kind##_Ours);                                                      \
  void BM_##scene##_##kind##_Bullet(benchmark::State& st) { Bullet(st, scene(), Kind::kind); } \
  BENCHMARK(BM_##scene##_##kind##_Bullet);

HT_PAIR(RotatedBoxes, First)
HT_PAIR(RotatedBoxes, All)
HT_PAIR(RotatedBoxes, Overlap)
HT_PAIR(MapThree, First)
HT_PAIR(MapThree, All)
HT_PAIR(MapThree, Overlap)

}  // namespace
