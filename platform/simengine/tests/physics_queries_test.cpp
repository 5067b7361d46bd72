#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <tuple>

#include "platform/simengine/entity_colliders.h"
#include "platform/simengine/frame.h"
#include "platform/simengine/physics_queries.h"
#include "platform/simengine/tests/world_fixture.h"

namespace ht {

// The ray walk that asks every node's slab test on the way down: the tree's
// own walk must report the same items, in the same order, with the same
// entry distances, while it leaves out the tests its items' tests imply.
struct StaticBVHProbe {
  static std::vector<std::pair<int32_t, int64_t>> EveryNodeRay(const StaticBVH& t, FPVector3 o, FPVector3 d,
                                                               FP inflate, FP length) {
    std::vector<std::pair<int32_t, int64_t>> out;
    if (t.nodes_.empty()) return out;
    const AABB3D reach = SegmentBounds(o, d, length, inflate);
    const RayProbe probe{o, d};
    std::vector<int32_t> stack{0};
    while (!stack.empty()) {
      const StaticBVH::Node& n = t.nodes_[size_t(stack.back())];
      stack.pop_back();
      FP enter;
      if (!n.bounds.Overlaps(reach) || !probe.Enters(n.bounds, inflate, length, enter)) continue;
      if (n.left >= 0) {
        stack.push_back(n.right);
        stack.push_back(n.left);
        continue;
      }
      for (int32_t i = n.first; i < n.first + n.count; ++i) {
        const AABB3D& b = t.leafBoxes_[size_t(i)];
        if (b.Overlaps(reach) && probe.Enters(b, inflate, length, enter)) out.push_back({t.order_[size_t(i)], enter.raw});
      }
    }
    return out;
  }
  static int ImpliedNodes(const StaticBVH& t) {
    int count = 0;
    for (uint8_t b : t.impliedByItems_) count += b;
    return count;
  }
};

namespace {
using namespace ht::testing;

// A vector of d's draws over (x, y, z), drawn one by one, last coordinate first: the
// order in which a call's arguments are evaluated is the compiler's, so draws inside one
// call would make another fixture under clang than under gcc (whose order, last first,
// this keeps).
FPVector3 DrawVector(std::mt19937& rng, std::uniform_int_distribution<int>& d, double x, double y, double z) {
  const int c = d(rng), b = d(rng), a = d(rng);
  return V(a / x, b / y, c / z);
}

// A map of `count` boxes (1/8 to 1.5 a side) scattered over pos's draws (in 40ths across
// and 400ths up), box i on layer i % 4 and a trigger when triggerEvery divides i.
std::shared_ptr<MapAsset> ScatteredBoxes(std::mt19937& rng, std::uniform_int_distribution<int>& pos, const char* name,
                                         int count, int triggerEvery) {
  std::uniform_int_distribution<int> size(5, 60);
  auto m = std::make_shared<MapAsset>();
  m->name = name;
  for (int i = 0; i < count; ++i) {
    const FPVector3 extent = DrawVector(rng, size, 40.0, 40.0, 40.0);
    const FPVector3 at = DrawVector(rng, pos, 40.0, 400.0, 40.0);
    AddBox(*m, at, extent, i % 4, triggerEvery > 0 && i % triggerEvery == 0);
  }
  return m;
}

// Three walls across the x axis at x = 2, 5 and 8 (1 thick), layer 0, 1, 0.
std::shared_ptr<MapAsset> Walls() {
  auto m = std::make_shared<MapAsset>();
  m->name = "walls";
  AddBox(*m, V(2.5, 0, 0), V(0.5, 2, 2), 0);
  AddBox(*m, V(5.5, 0, 0), V(0.5, 2, 2), 1);
  AddBox(*m, V(8.5, 0, 0), V(0.5, 2, 2), 0);
  AddBox(*m, V(11.5, 0, 0), V(0.5, 2, 2), 0, /*trigger=*/true);
  return m;
}

EntityRef AddSphereEntity(Frame& f, FPVector3 at, FP r, int32_t layer = 0) {
  EntityRef e = f.Create();
  f.Add<Transform3D>(e, {at, {}});
  PhysicsCollider3D c;
  c.shape = Shape3D::Sphere(r);
  c.layer = layer;
  f.Add<PhysicsCollider3D>(e, c);
  return e;
}

TEST(PhysicsQueries, LineCastAllSortsByDistanceAndCarriesHitDetails) {
  World w(Walls());
  Frame f = w.NewFrame();
  EntityRef ball = AddSphereEntity(f, V(4, 0, 0), F(0.5));
  auto hits = Physics3D::LineCastAll(f, V(0, 0, 0), V(20, 0, 0), -1, kHitAll);
  ASSERT_EQ(hits.size(), 5u);
  EXPECT_EQ(hits[0].staticIndex, 0);
  EXPECT_EQ(hits[1].entity, ball);
  EXPECT_EQ(hits[2].staticIndex, 1);
  EXPECT_EQ(hits[3].staticIndex, 2);
  EXPECT_EQ(hits[4].staticIndex, 3);
  EXPECT_TRUE(hits[4].isTrigger);
  EXPECT_NEAR(D(hits[0].castDistance), 2.0, 1e-3);
  EXPECT_NEAR(D(hits[1].castDistance), 3.5, 1e-3);
  EXPECT_NEAR(D(hits[0].point.X), 2.0, 1e-3);
  EXPECT_NEAR(D(hits[0].normal.X), -1.0, 1e-3);
  auto first = Physics3D::LineCast(f, V(0, 0, 0), V(20, 0, 0), -1, kHitAll);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->staticIndex, 0);
  // A line that ends short of everything hits nothing.
  EXPECT_FALSE(Physics3D::LineCast(f, V(0, 0, 0), V(1.9, 0, 0), -1).has_value());
}

TEST(PhysicsQueries, EqualDistancesPutStaticBeforeEntityThenLowerIndex) {
  World w(Walls());
  Frame f = w.NewFrame();
  // A sphere whose near side touches the first wall's face at x = 2.
  AddSphereEntity(f, V(2.5, 0, 0), F(0.5));
  auto hits = Physics3D::LineCastAll(f, V(0, 0, 0), V(3, 0, 0), -1);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].castDistance, hits[1].castDistance);
  EXPECT_TRUE(hits[0].IsStatic());
  EXPECT_FALSE(hits[1].IsStatic());
}

TEST(PhysicsQueries, DisabledCollidersLayersAndOptionsAreRespected) {
  World w(Walls());
  Frame f = w.NewFrame();
  AddSphereEntity(f, V(4, 0, 0), F(0.5), 3);
  auto indexes = [&](int32_t mask, int32_t options) {
    std::vector<int> out;
    for (const auto& h : Physics3D::LineCastAll(f, V(0, 0, 0), V(20, 0, 0), mask, options))
      out.push_back(h.IsStatic() ? h.staticIndex : 100 + h.entity.index);
    return out;
  };
  const int ball = 100 + f.Filter<PhysicsCollider3D>()[0].index;
  EXPECT_EQ(indexes(-1, kHitAll), (std::vector<int>{0, ball, 1, 2, 3}));
  EXPECT_EQ(indexes(-1, kHitStatic | kHitKinematic), (std::vector<int>{0, ball, 1, 2}));  // no triggers
  EXPECT_EQ(indexes(-1, kHitStatic | kHitTriggers), (std::vector<int>{0, 1, 2, 3}));     // no entities
  EXPECT_EQ(indexes(1 << 0, kHitAll), (std::vector<int>{0, 2, 3}));                     // layer 0 only
  Physics3D::SetStaticColliderEnabled(f, 0, false);
  EXPECT_EQ(indexes(-1, kHitAll), (std::vector<int>{ball, 1, 2, 3}));
  Physics3D::SetStaticColliderLayer(f, 1, 0);
  EXPECT_EQ(indexes(1 << 0, kHitAll), (std::vector<int>{1, 2, 3}));
  // Indexes outside the map (the rules' "none" is -1) change nothing.
  Physics3D::SetStaticColliderEnabled(f, -1, false);
  Physics3D::SetStaticColliderEnabled(f, 99, false);
  EXPECT_FALSE(Physics3D::IsStaticColliderEnabled(f, 0));
  EXPECT_TRUE(Physics3D::IsStaticColliderEnabled(f, 1));
  // The state is in the frame: a copy taken before re-enabling keeps it disabled.
  Frame copy = f;
  Physics3D::SetStaticColliderEnabled(f, 0, true);
  EXPECT_FALSE(Physics3D::IsStaticColliderEnabled(copy, 0));
  EXPECT_TRUE(Physics3D::IsStaticColliderEnabled(f, 0));
}

TEST(PhysicsQueries, SphereCastAndOverlap) {
  World w(Walls());
  Frame f = w.NewFrame();
  // A sphere of radius 0.5 swept along x touches the first wall when its centre is at 1.5.
  auto hits = Physics3D::SphereCastAll(f, V(0, 0, 0), F(0.5), V(4, 0, 0), -1, kHitAllDetailed);
  ASSERT_FALSE(hits.empty());
  EXPECT_EQ(hits[0].staticIndex, 0);
  EXPECT_NEAR(D(hits[0].castDistance), 1.5, 2e-3);
  EXPECT_NEAR(D(hits[0].point.X), 2.0, 2e-3);
  // Swept past the wall's top edge (y = 2): the rounded edge is hit later than the face would be.
  auto edge = Physics3D::SphereCastAll(f, V(0, 2.3, 0), F(0.5), V(4, 0, 0), 1 << 0, kHitAllDetailed);
  ASSERT_FALSE(edge.empty());
  double expected = 2.0 - std::sqrt(0.25 - 0.09);  // centre where the sphere meets the edge
  EXPECT_NEAR(D(edge[0].castDistance), expected, 3e-3);
  // Overlap: closest points and distances, nearest first.
  auto over = Physics3D::OverlapSphere(f, V(4.2, 0, 0), F(2.2), -1, kHitAllDetailed);
  ASSERT_EQ(over.size(), 2u);
  EXPECT_EQ(over[0].staticIndex, 1);  // face at x = 5
  EXPECT_NEAR(D(over[0].castDistance), 0.8, 1e-3);
  EXPECT_NEAR(D(over[0].point.X), 5.0, 1e-3);
  EXPECT_EQ(over[1].staticIndex, 0);  // face at x = 3
  EXPECT_NEAR(D(over[1].castDistance), 1.2, 1e-3);
}

// Hit lists reuse spare storage: a query run while an earlier list is held,
// and lists that come and go between, never touch the held list's hits.
TEST(PhysicsQueries, AHeldHitListKeepsItsHitsThroughLaterQueries) {
  World w(Walls());
  Frame f = w.NewFrame();
  auto outer = Physics3D::LineCastAll(f, V(0, 0, 0), V(20, 0, 0), -1, kHitAll);
  ASSERT_EQ(outer.size(), 4u);
  const std::vector<Hit3D> before = outer;
  for (int i = 0; i < 3; ++i) {
    auto inner = Physics3D::OverlapSphere(f, V(8.5, 0, 0), F(0.5), -1, kHitAll);
    ASSERT_EQ(inner.size(), 1u);
    EXPECT_EQ(inner[0].staticIndex, 2);
    auto none = Physics3D::SphereCastAll(f, V(0, 10, 0), F(0.5), V(1, 0, 0), -1, kHitAll);
    EXPECT_TRUE(none.empty());
  }
  HitList moved = std::move(outer);
  ASSERT_EQ(moved.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(moved[i].staticIndex, before[i].staticIndex);
    EXPECT_EQ(moved[i].castDistance, before[i].castDistance);
  }
}

TEST(PhysicsQueries, InjectedQueriesAreAnsweredInTheSameTickOnly) {
  struct Injector : SystemBase {
    Injector() : SystemBase("Injector") {}
    bool inject = true;
    int32_t index = -1;
    void Update(Frame& f) override {
      index = inject ? Physics3D::AddLineCast(f, V(0, 0, 0), V(20, 0, 0), -1, kHitAll, true) : -1;
    }
  };
  std::vector<std::unique_ptr<SystemBase>> before;
  before.push_back(std::make_unique<Injector>());
  auto* injector = static_cast<Injector*>(before[0].get());
  World w(Walls(), std::move(before));
  Frame f = w.NewFrame();
  std::vector<size_t> seen;
  w.Rec().onUpdate = [&](Frame& fr) {
    std::span<const Hit3D> hits;
    seen.push_back(Physics3D::TryGetQueryHits(fr, 0, hits) ? hits.size() : 999);
  };
  w.Step(f);
  EXPECT_EQ(injector->index, 0);
  injector->inject = false;
  w.Step(f);  // nothing injected: the last tick's index 0 means nothing now
  EXPECT_EQ(seen, (std::vector<size_t>{4, 999}));
  // Before the physics step of a tick, nothing is answered yet.
  injector->inject = true;
  f.Global().tick.number += 1;
  Physics3D::AddLineCast(f, V(0, 0, 0), V(20, 0, 0), -1);
  std::span<const Hit3D> hits;
  EXPECT_FALSE(Physics3D::TryGetQueryHits(f, 0, hits));
  Physics3D::AnswerInjectedQueries(f);
  ASSERT_TRUE(Physics3D::TryGetQueryHits(f, 0, hits));
  EXPECT_EQ(hits.size(), 1u);  // first hit only
}

// The tick's injected queries are answered together, with the entity
// colliders their masks can take and the tree's layer bits found once for
// them all: each must get the hits it gets when run alone. Entities on
// several layers, triggers, disabled ones and one with no transform; masks
// and options of every kind, in one batch.
TEST(PhysicsQueries, InjectedQueriesGetTheHitsTheyGetRunAlone) {
  World w(Walls());
  Frame f = w.NewFrame();
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> pos(-100, 300), angle(0, 359);
  auto at = [&] { return V(pos(rng) / 20.0, pos(rng) / 200.0, pos(rng) / 100.0); };
  for (int i = 0; i < 40; ++i) {
    EntityRef e = f.Create();
    if (i != 7) f.Add<Transform3D>(e, {at(), FPQuaternion::Euler(FP(0), FP(angle(rng)), FP(0))});
    PhysicsCollider3D c;
    c.shape = i % 3 == 0 ? Shape3D::Sphere(F(0.4)) : i % 3 == 1 ? Shape3D::Box(V(0.3, 0.9, 0.2)) : Shape3D::Capsule(F(0.3), F(1.5));
    c.layer = i % 5;
    c.isTrigger = i % 4 == 0;
    c.enabled = i % 9 != 0;
    f.Add<PhysicsCollider3D>(e, c);
  }
  f.Global().tick.number += 1;
  const int32_t masks[] = {1 << 0, 1 << 1, 1 << 3, 0b10110, -1, 0};
  const int32_t options[] = {kHitAll, kHitStatic | kHitKinematic, kHitKinematic | kHitTriggers, kHitStatic};
  std::vector<PhysicsQuery> asked;
  for (int q = 0; q < 120; ++q) {
    PhysicsQuery query;
    query.kind = QueryKind(q % 4);
    query.start = at();
    query.translation = at() - query.start;
    query.radius = query.kind == QueryKind::SphereCast || query.kind == QueryKind::OverlapSphere ? F(0.5) : fp::Zero;
    query.layerMask = masks[(q / 4) % 6];
    query.options = options[(q / 24) % 4];
    switch (query.kind) {
      case QueryKind::LineCast:
      case QueryKind::LineCastAll:
        Physics3D::AddLineCast(f, query.start, query.start + query.translation, query.layerMask, query.options,
                               query.kind == QueryKind::LineCastAll);
        break;
      case QueryKind::SphereCast:
        Physics3D::AddSphereCast(f, query.start, query.radius, query.translation, query.layerMask, query.options);
        break;
      case QueryKind::OverlapSphere:
        Physics3D::AddOverlapSphere(f, query.start, query.radius, query.layerMask, query.options);
        break;
    }
    asked.push_back(query);
  }
  Physics3D::AnswerInjectedQueries(f);
  int entityHits = 0;
  for (size_t q = 0; q < asked.size(); ++q) {
    std::span<const Hit3D> got;
    ASSERT_TRUE(Physics3D::TryGetQueryHits(f, int32_t(q), got));
    const std::vector<Hit3D> want = Physics3D::Run(f, asked[q]);
    ASSERT_EQ(got.size(), want.size()) << "query " << q;
    for (size_t i = 0; i < want.size(); ++i) {
      const Hit3D &a = got[i], &b = want[i];
      ASSERT_TRUE(a.entity == b.entity && a.staticIndex == b.staticIndex && bool(a.isTrigger) == bool(b.isTrigger) &&
                  a.point == b.point && a.normal == b.normal && a.castDistance == b.castDistance)
          << "query " << q << " hit " << i;
      entityHits += !a.IsStatic();
    }
  }
  EXPECT_GT(entityHits, 40);
}

// A cast to the nearest static collider keeps exactly the full cast's hits
// up to and including its first static one (all of them when it meets none):
// the same hits, points and distances, among many boxes (some of them
// triggers, on several layers, turned) and entity colliders of every shape,
// for lines and spheres, immediate and injected.
TEST(PhysicsQueries, CastsToTheNearestStaticKeepTheFullCastsHitsUpToIt) {
  auto m = std::make_shared<MapAsset>();
  m->name = "boxes";
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> pos(-400, 400), size(5, 60), angle(0, 359);
  auto draw = [&](std::uniform_int_distribution<int>& d, double x, double y, double z) { return DrawVector(rng, d, x, y, z); };
  for (int i = 0; i < 150; ++i) {
    const FP turn = FP(angle(rng));
    const FPVector3 extent = draw(size, 40.0, 40.0, 40.0);
    const FPVector3 centre = draw(pos, 40.0, 400.0, 40.0);
    AddBox(*m, centre, extent, i % 3, i % 7 == 0, FPQuaternion::Euler(FP(0), turn, FP(0)));
  }
  World w(m);
  Frame f = w.NewFrame();
  auto at = [&] { return draw(pos, 40.0, 400.0, 40.0); };
  for (int i = 0; i < 150; ++i) {
    EntityRef e = f.Create();
    f.Add<Transform3D>(e, {at(), FPQuaternion::Euler(FP(0), FP(angle(rng)), FP(0))});
    PhysicsCollider3D c;
    c.shape = i % 3 == 0 ? Shape3D::Sphere(F(0.4)) : i % 3 == 1 ? Shape3D::Box(V(0.3, 0.9, 0.2)) : Shape3D::Capsule(F(0.3), F(1.5));
    c.layer = i % 3;
    c.isTrigger = i % 5 == 0;
    f.Add<PhysicsCollider3D>(e, c);
  }
  f.Global().tick.number += 1;
  auto same = [](const Hit3D& a, const Hit3D& b) {
    return a.entity == b.entity && a.staticIndex == b.staticIndex && bool(a.isTrigger) == bool(b.isTrigger) &&
           a.point == b.point && a.normal == b.normal && a.castDistance == b.castDistance;
  };
  const int32_t masks[] = {-1, 0b101, 0b10};
  std::vector<std::vector<Hit3D>> wanted;
  int cut = 0, entityHits = 0;
  for (int q = 0; q < 300; ++q) {
    const FPVector3 a = at(), b = at();
    const int32_t mask = masks[q % 3];
    const int32_t options = q % 2 ? kHitAll : kHitStatic | kHitKinematic;
    const bool sphere = q % 4 == 3;
    const FP radius = sphere ? F(0.3) : fp::Zero;
    const std::vector<Hit3D> full = sphere ? std::vector<Hit3D>(Physics3D::SphereCastAll(f, a, radius, b - a, mask, options))
                                           : std::vector<Hit3D>(Physics3D::LineCastAll(f, a, b, mask, options));
    std::vector<Hit3D> want = full;
    const auto wall = std::find_if(want.begin(), want.end(), [](const Hit3D& h) { return h.IsStatic(); });
    if (wall != want.end()) want.erase(wall + 1, want.end());
    cut += want.size() < full.size();
    for (const Hit3D& h : want) entityHits += !h.IsStatic();
    const std::vector<Hit3D> got =
        sphere ? std::vector<Hit3D>(Physics3D::SphereCastAll(f, a, radius, b - a, mask, options | kStopAtStatic))
               : std::vector<Hit3D>(Physics3D::LineCastAll(f, a, b, mask, options | kStopAtStatic));
    ASSERT_EQ(got.size(), want.size()) << "query " << q;
    for (size_t i = 0; i < want.size(); ++i) ASSERT_TRUE(same(got[i], want[i])) << "query " << q << " hit " << i;
    if (sphere)
      Physics3D::AddSphereCast(f, a, radius, b - a, mask, options | kStopAtStatic);
    else
      Physics3D::AddLineCast(f, a, b, mask, options | kStopAtStatic, true);
    wanted.push_back(want);
  }
  Physics3D::AnswerInjectedQueries(f);
  for (size_t q = 0; q < wanted.size(); ++q) {
    std::span<const Hit3D> got;
    ASSERT_TRUE(Physics3D::TryGetQueryHits(f, int32_t(q), got));
    ASSERT_EQ(got.size(), wanted[q].size()) << "injected query " << q;
    for (size_t i = 0; i < got.size(); ++i) ASSERT_TRUE(same(got[i], wanted[q][i])) << "injected query " << q;
  }
  EXPECT_GT(cut, 100);  // most casts met a wall with more behind it
  EXPECT_GT(entityHits, 40);
}

TEST(PhysicsQueries, TreeAnswersLikeABruteForceScan) {
  auto m = std::make_shared<MapAsset>();
  m->name = "random";
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> pos(-2000, 2000), size(5, 40), angle(0, 359);
  for (int i = 0; i < 600; ++i)
    AddBox(*m, V(pos(rng) / 40.0, pos(rng) / 400.0, pos(rng) / 40.0),
           V(size(rng) / 40.0, size(rng) / 40.0, size(rng) / 40.0), i % 3, false,
           FPQuaternion::Euler(FP(0), FP(angle(rng)), FP(0)));
  World w(m);
  Frame f = w.NewFrame();
  for (int q = 0; q < 200; ++q) {
    FPVector3 a = V(pos(rng) / 40.0, pos(rng) / 400.0, pos(rng) / 40.0);
    FPVector3 b = V(pos(rng) / 40.0, pos(rng) / 400.0, pos(rng) / 40.0);
    int32_t mask = q % 2 ? -1 : 0b101;
    auto hits = Physics3D::LineCastAll(f, a, b, mask, kHitStatic);
    std::vector<std::pair<FP, int>> brute;
    FP len = (b - a).Magnitude();
    FPVector3 dir = (b - a) / len;
    for (size_t i = 0; i < m->physics.colliders.size(); ++i) {
      const auto& c = m->physics.colliders[i];
      if (!((uint32_t(mask) >> c.layer) & 1u)) continue;
      CastHit h;
      if (RayCast(c.world, a, dir, len, h)) brute.push_back({h.distance, int(i)});
    }
    std::sort(brute.begin(), brute.end());
    ASSERT_EQ(hits.size(), brute.size()) << "query " << q;
    for (size_t i = 0; i < hits.size(); ++i) EXPECT_EQ(hits[i].staticIndex, brute[i].second);
    auto first = Physics3D::LineCast(f, a, b, mask, kHitStatic);
    EXPECT_EQ(first.has_value(), !brute.empty());
    if (first) EXPECT_EQ(first->staticIndex, brute[0].second);
  }
}

// A restored state may put a character anywhere a raw value reaches; a
// cast from there meets nothing and wraps nowhere (the sanitizer build
// stops on a signed overflow in the tree walk's line test).
TEST(PhysicsQueries, CastsFromFarOutOriginsMeetNothing) {
  World w(Walls());
  Frame f = w.NewFrame();
  const int64_t far[] = {-5044031582653413316, 5044031582653413316, INT64_MAX - (int64_t{1} << 20),
                         INT64_MIN + (int64_t{1} << 20), int64_t{1} << 40};
  for (int64_t raw : far) {
    const FPVector3 a{FP::FromRaw(raw), FP::FromRaw(raw / 3), FP(0)};
    const FPVector3 down = a - V(0, 1, 0), across = a + V(3, 0, 0);
    EXPECT_FALSE(Physics3D::LineCast(f, a, down, -1, kHitStatic).has_value()) << raw;
    EXPECT_TRUE(Physics3D::LineCastAll(f, a, across, -1, kHitStatic | kHitTriggers).empty()) << raw;
  }
}

TEST(PhysicsQueries, RayWalkReportsWhatTestingEveryNodeReports) {
  std::mt19937_64 rng(3);
  auto raw = [&](int64_t range) { return FP::FromRaw(int64_t(rng() % (2 * uint64_t(range) + 1)) - range); };
  // Boxes on odd raw values, so that some nodes end on an item's top with
  // an extent of the other parity (their slab test then stops a raw unit
  // short of the item's), and one such pair built on purpose: the node over
  // it refuses a ray along the taller box's top, so the walk must too.
  std::vector<AABB3D> boxes{{{F(0), FP::FromRaw(1), F(0)}, {F(1), FP::FromRaw(65537), F(1)}},
                            {{F(0), FP::FromRaw(0), F(2)}, {F(1), FP::FromRaw(10), F(3)}}};
  for (int i = 0; i < 300; ++i) {
    const FPVector3 c{raw(30 << 16), raw(4 << 16), raw(30 << 16)};
    const FPVector3 h{FPMath::Abs(raw(2 << 16)), FPMath::Abs(raw(2 << 16)), FPMath::Abs(raw(2 << 16))};
    boxes.push_back({c - h, c + h});
  }
  for (int variant = 0; variant < 2; ++variant) {
    StaticBVH tree;
    tree.Build(variant == 0 ? std::vector<AABB3D>(boxes.begin(), boxes.begin() + 2) : boxes);
    int grazing = 0;
    for (int q = 0; q < 3000; ++q) {
      FPVector3 o{raw(34 << 16), raw(6 << 16), raw(34 << 16)};
      FPVector3 d = FPVector3{raw(1 << 16), raw(1 << 16), raw(1 << 16)}.Normalized();
      if (q % 3 == 0) {
        // Along a box's face, exactly on its plane.
        const AABB3D& b = boxes[size_t(q / 3) % (variant == 0 ? 2 : boxes.size())];
        o = {b.min.X - F(2), q % 2 ? b.max.Y : b.min.Y, (b.min.Z + b.max.Z) * fp::Half};
        d = {fp::One, fp::Zero, fp::Zero};
        ++grazing;
      }
      FP inflate = q % 4 == 1 ? FPMath::Abs(raw(1 << 15)) : fp::Zero;
      if (q % 97 == 0) o.X = FP::FromRaw(int64_t{1} << 40);  // wild origin: every node is tested
      const FP length = FPMath::Abs(raw(80 << 16));
      std::vector<std::pair<int32_t, int64_t>> got;
      tree.Ray(o, d, inflate, [&] { return length; }, [&](int32_t i, FP enter) { got.push_back({i, enter.raw}); });
      ASSERT_EQ(got, StaticBVHProbe::EveryNodeRay(tree, o, d, inflate, length)) << variant << " " << q;
    }
    if (variant == 0) {
      // The ray along the taller box's top: the box alone would take it, the
      // node over the pair does not.
      const FPVector3 o{F(-2), boxes[0].max.Y, F(0.5)}, d{fp::One, fp::Zero, fp::Zero};
      const RayProbe along{o, d};
      FP enter;
      EXPECT_TRUE(along.Enters(boxes[0], fp::Zero, F(10), enter));
      int reported = 0;
      tree.Ray(o, d, fp::Zero, [] { return F(10); }, [&](int32_t, FP) { ++reported; });
      EXPECT_EQ(reported, 0);
    }
    EXPECT_GT(grazing, 500);
    if (variant == 0) {
      EXPECT_EQ(StaticBVHProbe::ImpliedNodes(tree), 0);
    } else {
      // Both kinds of node occur, so both paths of the walk are compared.
      EXPECT_GT(StaticBVHProbe::ImpliedNodes(tree), 0);
      EXPECT_LT(StaticBVHProbe::ImpliedNodes(tree), tree.NodeCount());
    }
  }
}

// A corridor made for a box must walk any ray whose reach lies inside it
// exactly as the tree does: the same items, in the same order, with the
// same entries, as the length shrinks on the way (a first-hit cast), for the
// items keep takes and the layer bits it goes by. Boxes on odd raw values
// give nodes whose slab test their items' do not imply (the corridor must
// ask those where the walk does), and rays along faces meet them.
TEST(PhysicsQueries, RayAlongACorridorReportsWhatTheTreeWalkReports) {
  std::mt19937_64 rng(5);
  auto raw = [&](int64_t range) { return FP::FromRaw(int64_t(rng() % (2 * uint64_t(range) + 1)) - range); };
  std::vector<AABB3D> boxes{{{F(0), FP::FromRaw(1), F(0)}, {F(1), FP::FromRaw(65537), F(1)}},
                            {{F(0), FP::FromRaw(0), F(2)}, {F(1), FP::FromRaw(10), F(3)}}};
  for (int i = 0; i < 400; ++i) {
    const FPVector3 c{raw(30 << 16), raw(4 << 16), raw(30 << 16)};
    const FPVector3 h{FPMath::Abs(raw(1 << 16)), FPMath::Abs(raw(1 << 16)), FPMath::Abs(raw(1 << 16))};
    boxes.push_back({c - h, c + h});
  }
  const uint32_t wanted = 0b011;
  std::vector<uint32_t> itemBits;
  for (size_t i = 0; i < boxes.size(); ++i) itemBits.push_back(uint32_t{1} << (i % 3));
  // Refuses every item whose bits miss `wanted`, as the walk's layer bits require.
  auto keep = [&](int32_t i) { return (itemBits[size_t(i)] & wanted) != 0 && i % 5 != 0; };
  for (int variant = 0; variant < 2; ++variant) {
    StaticBVH tree;
    const std::vector<AABB3D> built = variant == 0 ? std::vector<AABB3D>(boxes.begin(), boxes.begin() + 2) : boxes;
    tree.Build(built);
    std::vector<uint32_t> nodeBits;
    tree.NodeBits(itemBits.data(), nodeBits);
    int compared = 0, reported = 0, grazing = 0, narrowings = 0;
    for (int q = 0; q < 4000; ++q) {
      FPVector3 o{raw(34 << 16), raw(6 << 16), raw(34 << 16)};
      FPVector3 d = FPVector3{raw(1 << 16), raw(1 << 16), raw(1 << 16)}.Normalized();
      if (q % 3 == 0) {
        // Along a box's face, exactly on its plane.
        const AABB3D& b = built[size_t(q / 3) % built.size()];
        o = {b.min.X - F(2), q % 2 ? b.max.Y : b.min.Y, (b.min.Z + b.max.Z) * fp::Half};
        d = {fp::One, fp::Zero, fp::Zero};
        ++grazing;
      }
      const FP inflate = q % 4 == 1 ? FPMath::Abs(raw(1 << 15)) : fp::Zero;
      const FP length = FPMath::Abs(raw(12 << 16));
      const AABB3D reach = SegmentBounds(o, d, length, inflate);
      // The corridor's box: the reach, or more of it on some sides.
      const FPVector3 below{FPMath::Abs(raw(3 << 16)), FPMath::Abs(raw(1 << 16)), FPMath::Abs(raw(3 << 16))};
      const FPVector3 above{FPMath::Abs(raw(3 << 16)), FPMath::Abs(raw(1 << 16)), FPMath::Abs(raw(3 << 16))};
      const AABB3D box = q % 7 == 0 ? reach : AABB3D{reach.min - below, reach.max + above};
      auto corridor = std::make_unique<StaticBVH::Corridor>();
      const bool made = tree.MakeCorridor(box, keep, q % 2 ? nodeBits.data() : nullptr, wanted, *corridor);
      // The same corridor taken from a wider one made around it, whenever
      // that one is complete and holds the box.
      const FPVector3 wider{FPMath::Abs(raw(2 << 16)), FPMath::Abs(raw(1 << 16)), FPMath::Abs(raw(2 << 16))};
      auto outer = std::make_unique<StaticBVH::CorridorOf<256>>();
      auto narrowed = std::make_unique<StaticBVH::Corridor>();
      if (tree.MakeCorridor(AABB3D{box.min - wider, box.max + wider}, keep, q % 2 ? nodeBits.data() : nullptr, wanted,
                            *outer)) {
        // (Where MakeCorridor runs out of room only for a node step it then
        // drops, the narrowed one may still fit.)
        const bool took = tree.NarrowCorridor(*outer, box, *narrowed);
        if (made) {
          ASSERT_TRUE(took) << variant << " " << q;
          ASSERT_EQ(narrowed->count, corridor->count) << variant << " " << q;
          for (int32_t k = 0; k < corridor->count; ++k) {
            ASSERT_EQ(narrowed->steps[k].at, corridor->steps[k].at) << variant << " " << q << " " << k;
            ASSERT_EQ(narrowed->steps[k].skip, corridor->steps[k].skip) << variant << " " << q << " " << k;
          }
          ++narrowings;
        }
      }
      if (!made) continue;
      // Half the rays shorten as a first-hit cast does at each item entered.
      auto walk = [&](bool along, std::vector<std::pair<int32_t, int64_t>>& got) {
        FP len = length;
        auto limit = [&] { return len; };
        auto fn = [&](int32_t i, FP enter) {
          got.push_back({i, enter.raw});
          if (q % 2 == 0 && enter + F(0.25) < len) len = enter + F(0.25);
        };
        if (along) return tree.RayAlong(*corridor, reach, o, d, inflate, limit, fn);
        tree.RayWithin(reach, o, d, inflate, limit, keep, fn, nodeBits.data(), wanted);
        return true;
      };
      std::vector<std::pair<int32_t, int64_t>> want, got;
      walk(false, want);
      ASSERT_TRUE(walk(true, got)) << variant << " " << q;
      ASSERT_EQ(got, want) << variant << " " << q;
      ++compared;
      reported += int(want.size());
    }
    EXPECT_GT(compared, 3000);
    EXPECT_GT(narrowings, 2000);
    EXPECT_GT(grazing, 1000);
    if (variant == 1) EXPECT_GT(reported, 500);
    if (variant == 0) {
      // The ray along the taller box's top, which the node over the pair refuses.
      const FPVector3 o{F(-2), boxes[0].max.Y, F(0.5)}, d{fp::One, fp::Zero, fp::Zero};
      const AABB3D reach = SegmentBounds(o, d, F(10), fp::Zero);
      StaticBVH::Corridor corridor;
      ASSERT_TRUE(tree.MakeCorridor(reach.Expanded(F(1)), [](int32_t) { return true; }, nullptr, 0, corridor));
      int along = 0;
      EXPECT_TRUE(tree.RayAlong(corridor, reach, o, d, fp::Zero, [] { return F(10); }, [&](int32_t, FP) { ++along; }));
      EXPECT_EQ(along, 0);
    }
  }
  // A corridor tells nothing for a reach outside its box, for a ray of no
  // sane size, or when its box holds more than it has room for.
  StaticBVH tree;
  tree.Build(boxes);
  auto corridor = std::make_unique<StaticBVH::Corridor>();
  const AABB3D small{V(-2, -2, -2), V(2, 2, 2)};
  ASSERT_TRUE(tree.MakeCorridor(small, keep, nullptr, 0, *corridor));
  int told = 0;
  auto count = [&](int32_t, FP) { ++told; };
  const FPVector3 x{fp::One, fp::Zero, fp::Zero};
  EXPECT_FALSE(tree.RayAlong(*corridor, SegmentBounds(V(-1, 0, 0), x, F(4), fp::Zero), V(-1, 0, 0), x, fp::Zero,
                             [] { return F(4); }, count));
  const FPVector3 wild{FP::FromRaw(int64_t{1} << 40), fp::Zero, fp::Zero};
  EXPECT_FALSE(tree.RayAlong(*corridor, small, wild, x, fp::Zero, [] { return F(1); }, count));
  // Nor is one taken from a corridor whose box does not hold its own, or
  // from one that is not complete.
  auto narrowed = std::make_unique<StaticBVH::Corridor>();
  EXPECT_FALSE(tree.NarrowCorridor(*corridor, small.Expanded(F(1)), *narrowed));
  EXPECT_FALSE(tree.RayAlong(*narrowed, small, V(-1, 0, 0), x, fp::Zero, [] { return F(1); }, count));
  EXPECT_FALSE(tree.MakeCorridor(AABB3D{V(-40, -10, -40), V(40, 10, 40)}, keep, nullptr, 0, *corridor));
  EXPECT_FALSE(tree.NarrowCorridor(*corridor, small, *narrowed));
  EXPECT_FALSE(tree.RayAlong(*corridor, small, V(-1, 0, 0), x, fp::Zero, [] { return F(1); }, count));
  EXPECT_EQ(told, 0);
}

// Casts pass over tree nodes by the layers of the colliders under them, as
// a per-thread memo finds them from a frame's collider states. Whichever
// frame asked last (another map, a copy with doors switched, the same frame
// changed in place), every cast must take exactly the colliders its mask,
// options and the frame's own states select.
// What the per-collider test selects for a cast of the static colliders
// from o to e, without the tree: (distance, collider) in order.
std::vector<std::pair<int64_t, int32_t>> BruteStaticHits(Frame& f, const MapAsset& m, FPVector3 o, FPVector3 e,
                                                         FP radius, int32_t mask, int32_t options) {
  std::vector<std::pair<int64_t, int32_t>> out;
  const FP len = (e - o).Magnitude();
  const FPVector3 dir = (e - o) / len;
  for (int32_t i = 0; i < int32_t(m.physics.colliders.size()); ++i) {
    const StaticCollider3D& col = m.physics.colliders[size_t(i)];
    const int32_t layer = Physics3D::StaticColliderLayer(f, i);
    if (!Physics3D::IsStaticColliderEnabled(f, i) || !((uint32_t(mask) >> layer) & 1u)) continue;
    if (col.isTrigger && !(options & kHitTriggers)) continue;
    CastHit h;
    if (radius.raw == 0 ? RayCast(col.world, o, dir, len, h) : SphereCast(col.world, o, radius, dir, len, h))
      out.push_back({h.distance.raw, i});
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(PhysicsQueries, CastsTakeWhatTheFramesOwnStatesSelectWhicheverFrameAskedLast) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> pos(-1200, 1200), size(5, 60);
  auto draw = [&](std::uniform_int_distribution<int>& d, double x, double y, double z) { return DrawVector(rng, d, x, y, z); };
  auto map = [&](const char* name, int layers) {
    auto m = std::make_shared<MapAsset>();
    m->name = name;
    for (int i = 0; i < 300; ++i) {
      const FPVector3 extent = draw(size, 40.0, 40.0, 40.0);
      const FPVector3 at = draw(pos, 40.0, 400.0, 40.0);
      const int32_t index = AddBox(*m, at, extent, (i * 7) % layers, i % 5 == 0);
      m->physics.colliders[size_t(index)].enabled = i % 11 != 0;
    }
    return m;
  };
  // The two maps' colliders differ in place alone: their frames' fresh
  // states are the same bytes, and only the map tells their memos apart.
  World w1(map("layers-a", 5)), w2(map("layers-b", 5));
  Frame a = w1.NewFrame();
  Frame b = a;
  for (int i = 0; i < 300; i += 4) Physics3D::SetStaticColliderEnabled(b, i, i % 8 == 0);
  for (int i = 1; i < 300; i += 6) Physics3D::SetStaticColliderLayer(b, i, 6);
  Frame c = w2.NewFrame();
  const auto brute = BruteStaticHits;
  int hits = 0, empty = 0, triggers = 0;
  for (int q = 0; q < 600; ++q) {
    Frame& f = q % 4 == 3 ? c : (q % 2 ? b : a);
    const MapAsset& m = q % 4 == 3 ? w2.Map() : w1.Map();
    if (q == 300) {
      // The same frame changed in place between two of its casts.
      for (int i = 2; i < 300; i += 3) Physics3D::SetStaticColliderEnabled(a, i, false);
      Physics3D::SetStaticColliderLayer(a, 5, 9);
    }
    const FPVector3 o = draw(pos, 40.0, 400.0, 40.0);
    const FPVector3 e = draw(pos, 40.0, 400.0, 40.0);
    const int32_t masks[] = {1 << 0, 1 << 1, 1 << 2, 1 << 6, 1 << 9, 0b1010, 1 << 4, -1, 0};
    const int32_t mask = masks[q % 9];
    const int32_t options = (q / 4) % 3 == 0 ? kHitStatic : kHitStatic | kHitTriggers;
    const FP radius = q % 5 == 0 ? F(0.3) : fp::Zero;
    const auto want = brute(f, m, o, e, radius, mask, options);
    std::vector<std::pair<int64_t, int32_t>> got;
    for (const Hit3D& h : radius.raw == 0 ? Physics3D::LineCastAll(f, o, e, mask, options)
                                          : Physics3D::SphereCastAll(f, o, radius, e - o, mask, options))
      got.push_back({h.castDistance.raw, h.staticIndex});
    ASSERT_EQ(got, want) << "query " << q;
    const auto first = Physics3D::LineCast(f, o, e, mask, options);
    if (radius.raw == 0) {
      ASSERT_EQ(first.has_value(), !want.empty()) << "query " << q;
      if (first) ASSERT_EQ(first->staticIndex, want[0].second) << "query " << q;
    }
    hits += int(want.size());
    empty += want.empty();
    for (const auto& [distance, i] : want) triggers += m.physics.colliders[size_t(i)].isTrigger;
  }
  EXPECT_GT(hits, 150);
  EXPECT_GT(empty, 100);
  EXPECT_GT(triggers, 20);
}

// A frame whose casts found its states alike several times in a row, then
// had another frame's states copied over it (a rollback's restore, the
// prediction copied from the verified frame) or one collider switched, must
// cast under the states it holds now.
TEST(PhysicsQueries, CastsAfterACopyOverTheFrameTakeTheCopiedStates) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> pos(-1200, 1200);
  auto draw = [&](std::uniform_int_distribution<int>& d, double x, double y, double z) { return DrawVector(rng, d, x, y, z); };
  const auto m = ScatteredBoxes(rng, pos, "restored", 300, 0);
  World w(m);
  Frame a = w.NewFrame();
  Frame open = a;
  Frame shut = a;
  for (int i = 0; i < 300; i += 2) Physics3D::SetStaticColliderEnabled(shut, i, false);
  for (int i = 1; i < 300; i += 6) Physics3D::SetStaticColliderLayer(shut, i, 3);
  int hits = 0;
  for (int q = 0; q < 240; ++q) {
    // Runs of casts on the same states, then a copy over the frame or a switch in place.
    if (q % 8 == 0) {
      switch (q / 8 % 4) {
        case 0: a = shut; break;
        case 1: a = open; break;
        case 2: Physics3D::SetStaticColliderEnabled(a, (q * 7) % 300, (q / 8) % 3 == 0); break;
        case 3: a = Frame(shut); break;
      }
    }
    const FPVector3 o = draw(pos, 40.0, 400.0, 40.0);
    const FPVector3 e = draw(pos, 40.0, 400.0, 40.0);
    const int32_t mask = q % 3 == 0 ? 0b0010 : 0b1101;
    const auto want = BruteStaticHits(a, *m, o, e, fp::Zero, mask, kHitStatic);
    std::vector<std::pair<int64_t, int32_t>> got;
    for (const Hit3D& h : Physics3D::LineCastAll(a, o, e, mask, kHitStatic))
      got.push_back({h.castDistance.raw, h.staticIndex});
    ASSERT_EQ(got, want) << "query " << q;
    hits += int(want.size());
  }
  EXPECT_GT(hits, 100);
}

// Immediate casts (a client's camera and projectiles) keep their walks and
// corridors in the match's memo as injected ones do: a line cast again, or
// moved a little within the same cells, must still get what the colliders
// select, as static colliders are switched in place between two casts and
// on a second frame of the match whose states differ.
TEST(PhysicsQueries, ImmediateCastsAskedAgainAndOnTheMoveTakeTheFramesOwnStates) {
  std::mt19937 rng(23);
  std::uniform_int_distribution<int> pos(-1600, 1600), size(5, 50);
  auto m = std::make_shared<MapAsset>();
  m->name = "immediate-on-the-move";
  for (int i = 0; i < 400; ++i) {
    const int sx = size(rng), sy = size(rng), sz = size(rng);
    const int px = pos(rng), py = pos(rng), pz = pos(rng);
    AddBox(*m, V(px / 80.0, py / 800.0, pz / 80.0), V(sx / 40.0, sy / 40.0, sz / 40.0), i % 3, i % 7 == 0);
  }
  World w(m);
  Frame a = w.NewFrame();
  Frame b = a;
  for (int i = 0; i < 400; i += 5) Physics3D::SetStaticColliderEnabled(b, i, false);
  const int32_t masks[] = {0b011, 0b101, 0b110};
  const int32_t options[] = {kHitStatic, kHitStatic | kHitTriggers};
  int hits = 0, firstHits = 0;
  for (int tick = 0; tick < 90; ++tick) {
    Frame& f = tick % 10 < 7 ? a : b;
    for (int s = 0; s < 12; ++s) {
      // Each caster's line moves a little every third tick, and is cast twice a tick.
      const double t = (tick / 3) * 0.05 * (1 + s % 3);
      const FPVector3 o = V(-18 + 3 * s + t, 0.1 * (s % 5), -15 + t * (s % 2 ? 1 : -0.5));
      const FPVector3 e = o + (s % 2 ? V(6 - 0.01 * tick, 0, 5) : V(-20, 0.5, 25 - 0.1 * tick));
      const int32_t mask = masks[s % 3], opts = options[(s / 3) % 2];
      const FP radius = s % 4 == 1 ? F(0.3) : fp::Zero;
      if (s == 6 && tick == 30)
        for (int i = 1; i < 400; i += 4) Physics3D::SetStaticColliderEnabled(a, i, false);
      if (s == 6 && tick == 60)
        for (int i = 2; i < 400; i += 3) Physics3D::SetStaticColliderLayer(a, i, (i / 3) % 3);
      const auto want = BruteStaticHits(f, *m, o, e, radius, mask, opts);
      for (int again = 0; again < 2; ++again) {
        std::vector<std::pair<int64_t, int32_t>> got;
        for (const Hit3D& h : radius.raw == 0 ? Physics3D::LineCastAll(f, o, e, mask, opts)
                                              : Physics3D::SphereCastAll(f, o, radius, e - o, mask, opts))
          got.push_back({h.castDistance.raw, h.staticIndex});
        ASSERT_EQ(got, want) << "tick " << tick << " caster " << s;
        if (radius.raw != 0) continue;
        const auto first = Physics3D::LineCast(f, o, e, mask, opts);
        ASSERT_EQ(first.has_value(), !want.empty()) << "tick " << tick << " caster " << s;
        if (first) ASSERT_EQ(first->staticIndex, want[0].second) << "tick " << tick << " caster " << s;
        firstHits += first.has_value();
      }
      hits += int(want.size());
    }
  }
  EXPECT_GT(hits, 1000);
  EXPECT_GT(firstHits, 300);
}

// A cast a test injects: a sphere cast when it has a radius, else a line
// cast for all hits or the first.
struct InjectedCast {
  FPVector3 from, to;
  FP radius;
  int32_t mask, options;
  bool all;
};

bool SameHit(const Hit3D& x, const Hit3D& y) {
  return x.entity == y.entity && x.staticIndex == y.staticIndex && bool(x.isTrigger) == bool(y.isTrigger) &&
         x.point == y.point && x.normal == y.normal && x.castDistance == y.castDistance;
}

// Answers the queries injected on f (`asked`, in the order they were
// injected) and checks each answer against the same query run alone on f
// (`where` and `first`, the index of asked[0] in the test's list, name a
// mismatch); adds up the hits and the entity ones.
void AnswerAndCompare(Frame& f, std::span<const PhysicsQuery> asked, const std::string& where, size_t first,
                      int& hits, int& entityHits) {
  Physics3D::AnswerInjectedQueries(f);
  for (size_t q = 0; q < asked.size(); ++q) {
    std::span<const Hit3D> got;
    ASSERT_TRUE(Physics3D::TryGetQueryHits(f, int32_t(q), got));
    const std::vector<Hit3D> want = Physics3D::Run(f, asked[q]);
    ASSERT_EQ(got.size(), want.size()) << where << ", query " << q + first;
    for (size_t i = 0; i < want.size(); ++i) {
      ASSERT_TRUE(SameHit(got[i], want[i])) << where << ", query " << q + first;
      entityHits += !want[i].IsStatic();
    }
    hits += int(want.size());
  }
}

// Injects `casts` on f, then answers and checks them (AnswerAndCompare).
void InjectAnswerAndCompare(Frame& f, std::span<const InjectedCast> casts, const std::string& where, size_t first,
                            int& hits, int& entityHits) {
  std::vector<PhysicsQuery> asked;
  for (const InjectedCast& c : casts) {
    PhysicsQuery q;
    q.kind = c.radius.raw != 0 ? QueryKind::SphereCast : c.all ? QueryKind::LineCastAll : QueryKind::LineCast;
    q.start = c.from;
    q.translation = c.to - c.from;
    q.radius = c.radius;
    q.layerMask = c.mask;
    q.options = c.options;
    if (q.kind == QueryKind::SphereCast)
      Physics3D::AddSphereCast(f, q.start, q.radius, q.translation, q.layerMask, q.options);
    else
      Physics3D::AddLineCast(f, c.from, c.to, c.mask, c.options, c.all);
    asked.push_back(q);
  }
  AnswerAndCompare(f, asked, where, first, hits, entityHits);
}

// Injected casts asked again tick after tick with the same lines reuse what
// their walks of the static tree found, and their answers: each answer must
// still be the one the cast gets run alone, as the colliders change between
// ticks (static ones switched off or moved to another layer; entity ones
// moved, grown, made triggers or switched off), on frames of two maps whose
// fresh states are the same bytes, and on two frames of one map taking turns.
TEST(PhysicsQueries, InjectedCastsAskedAgainEachTickGetWhatTheyGetRunAlone) {
  std::mt19937 rng(23);
  std::uniform_int_distribution<int> pos(-800, 800);
  auto draw = [&](std::uniform_int_distribution<int>& d, double x, double y, double z) { return DrawVector(rng, d, x, y, z); };
  World w1(ScatteredBoxes(rng, pos, "repeat-a", 200, 6)), w2(ScatteredBoxes(rng, pos, "repeat-b", 200, 6));
  Frame a = w1.NewFrame();
  Frame b = a;
  Frame c = w2.NewFrame();
  std::vector<InjectedCast> casts;
  const int32_t masks[] = {-1, 0b1, 0b110, 0b1011};
  const int32_t options[] = {kHitAll | kStopAtStatic, kHitStatic | kHitKinematic, kHitAll, kHitStatic};
  for (int q = 0; q < 48; ++q) {
    const FPVector3 from = draw(pos, 40.0, 400.0, 40.0), to = draw(pos, 40.0, 400.0, 40.0);
    casts.push_back({from, to, q % 5 == 4 ? F(0.3) : fp::Zero, masks[q % 4], options[(q / 4) % 4], q % 3 != 0});
  }
  // Entity colliders across some of the lines (the same entities on every frame).
  std::vector<EntityRef> across;
  for (int q = 0; q < 48; q += 4) {
    const FPVector3 mid = casts[size_t(q)].from + (casts[size_t(q)].to - casts[size_t(q)].from) * F(0.5);
    for (Frame* f : {&a, &b, &c}) {
      const EntityRef e = AddSphereEntity(*f, mid, F(0.5), q % 8 == 0 ? 1 : 0);
      if (f == &a) across.push_back(e);
    }
  }
  int hits = 0, entityHits = 0;
  // Which frame each tick runs on: runs of one frame (whose casts take back
  // what the tick before found) and turns between frames.
  Frame* const order[] = {&a, &a, &b, &a, &a, &c, &a, &a, &a, &b, &b, &a, &a, &a, &a};
  for (int tick = 0; tick < int(std::size(order)); ++tick) {
    Frame& f = *order[tick];
    if (tick == 4) {
      for (int i = 0; i < 200; i += 3) Physics3D::SetStaticColliderEnabled(a, i, false);
    }
    if (tick == 10) {
      for (int i = 1; i < 200; i += 4) Physics3D::SetStaticColliderLayer(a, i, 1);
      Physics3D::SetStaticColliderEnabled(b, 7, false);
    }
    // The entity colliders moved, grown, made triggers and switched off.
    if (tick == 7)
      for (EntityRef e : across) a.Get<Transform3D>(e)->position.X += F(0.2);
    if (tick == 8)
      for (EntityRef e : across) a.Get<PhysicsCollider3D>(e)->shape.radius = F(0.9);
    if (tick == 12)
      for (size_t k = 0; k < across.size(); k += 2) a.Get<PhysicsCollider3D>(across[k])->isTrigger = true;
    if (tick == 13)
      for (size_t k = 1; k < across.size(); k += 2) a.Get<PhysicsCollider3D>(across[k])->enabled = false;
    f.Global().tick.number += 1;
    ASSERT_NO_FATAL_FAILURE(
        InjectAnswerAndCompare(f, casts, "tick " + std::to_string(tick), 0, hits, entityHits));
  }
  EXPECT_GT(hits, 300);
  EXPECT_GT(entityHits, 40);
}

// A rollback answers a tick again: its queries, mostly the same ones, among
// entity colliders of which a few moved (into some lines, out of others,
// or far from all), changed layer, became triggers, were switched off or
// are new, and static colliders switched. Each answer must be what the
// query gets run alone on that frame, whatever the tick's kept answers say.
TEST(PhysicsQueries, InjectedCastsAnsweredAgainForATickGetWhatTheyGetRunAlone) {
  std::mt19937 rng(41);
  std::uniform_int_distribution<int> pos(-800, 800);
  auto draw = [&](std::uniform_int_distribution<int>& d, double x, double y, double z) { return DrawVector(rng, d, x, y, z); };
  World w(ScatteredBoxes(rng, pos, "again", 150, 6));
  Frame f = w.NewFrame();
  std::vector<InjectedCast> casts;
  const int32_t masks[] = {-1, 0b1, 0b110, 0b1011};
  const int32_t options[] = {kHitAll | kStopAtStatic, kHitStatic | kHitKinematic, kHitAll | kHitTriggers, kHitStatic};
  for (int q = 0; q < 40; ++q) {
    const FPVector3 from = draw(pos, 40.0, 400.0, 40.0), to = draw(pos, 40.0, 400.0, 40.0);
    const bool none = q % 9 == 8;  // a line of sight held for its index alone
    casts.push_back({from, none ? from : to, q % 5 == 4 ? F(0.3) : fp::Zero, none ? 0 : masks[q % 4],
                     none ? 0 : options[(q / 4) % 4], q % 3 != 0});
  }
  auto midpoint = [&](size_t q) { return casts[q].from + (casts[q].to - casts[q].from) * F(0.5); };
  // An entity collider across every other line, on layers 0 and 1.
  std::vector<EntityRef> across;
  for (size_t q = 0; q < casts.size(); q += 2)
    across.push_back(AddSphereEntity(f, midpoint(q), F(0.5), int32_t(q % 4 == 0)));
  const EntityRef aside = AddSphereEntity(f, V(900, 900, 900), F(0.5));
  int hits = 0, entityHits = 0;
  // Answers tick `tick` on f, its casts from `first` on, and checks each.
  auto answer = [&](int32_t tick, size_t first, const char* what) {
    f.Global().tick.number = tick;
    const std::span<const InjectedCast> rest = std::span<const InjectedCast>(casts).subspan(first);
    InjectAnswerAndCompare(f, rest, std::string(what) + ", tick " + std::to_string(tick), first, hits, entityHits);
  };
  // The changes, each made before the ticks are answered again.
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"nothing changed", [] {}},
      {"one moved off its line", [&] { f.Get<Transform3D>(across[1])->position.Y += F(3); }},
      {"one moved onto another line", [&] { f.Get<Transform3D>(across[2])->position = midpoint(7); }},
      {"one moved far from every line", [&] { f.Get<Transform3D>(across[3])->position = V(950, 950, 950); }},
      {"one far off moved onto a line", [&] { f.Get<Transform3D>(aside)->position = midpoint(9); }},
      {"one turned and grown", [&] {
         f.Get<Transform3D>(across[4])->rotation = FPQuaternion::Euler(fp::Zero, F(30), fp::Zero);
         f.Get<PhysicsCollider3D>(across[4])->shape.radius = F(0.9);
       }},
      {"one on another layer", [&] { f.Get<PhysicsCollider3D>(across[5])->layer = 2; }},
      {"one made a trigger", [&] { f.Get<PhysicsCollider3D>(across[6])->isTrigger = true; }},
      {"one switched off", [&] { f.Get<PhysicsCollider3D>(across[7])->enabled = false; }},
      {"one added", [&] { AddSphereEntity(f, midpoint(11), F(0.4)); }},
      {"nine moved at once", [&] {
         for (size_t k = 8; k < 17; ++k) f.Get<Transform3D>(across[k])->position.X += F(0.25);
       }},
      {"static colliders switched", [&] {
         for (int i = 0; i < 150; i += 5) Physics3D::SetStaticColliderEnabled(f, i, false);
       }},
  };
  for (int32_t tick = 1; tick <= 3; ++tick) answer(tick, 0, "first time");
  for (const auto& [what, change] : changes) {
    change();
    for (int32_t tick = 1; tick <= 3; ++tick) answer(tick, 0, what);
  }
  // The first queries of a tick left out: every later one at another index.
  for (int32_t tick = 1; tick <= 3; ++tick) answer(tick, 3, "fewer queries");
  EXPECT_GT(hits, 1200);
  EXPECT_GT(entityHits, 100);
}

// A rollback over a door's switch answers the ticks before the switch and
// after it in turn, frame after frame, each from the frame it restored: the
// walks, corridors and answers kept under one set of the static colliders'
// states must serve that set alone, however often the casts go back and
// forth between the sets, and an entity standing or moving on the lines.
TEST(PhysicsQueries, InjectedCastsAnsweredAgainAcrossASwitchedStaticGetWhatTheyGetRunAlone) {
  World w(Walls());
  Frame start = w.NewFrame();
  const EntityRef mover = AddSphereEntity(start, V(4, 0, 0.2), F(0.4));
  AddSphereEntity(start, V(1, 0, -0.1), F(0.3));  // stands in front of the first wall throughout
  const std::vector<InjectedCast> casts = {
      {V(0, 0, 0), V(20, 0, 0), fp::Zero, -1, kHitAll, false},
      {V(0, 0, 0), V(20, 0, 0), fp::Zero, -1, kHitAll | kStopAtStatic, true},
      {V(0, 0, 0), V(20, 0, 0), fp::Zero, -1, kHitAll, true},
      {V(0, 0, 0), V(20, 0, 0), F(0.3), 0b1, kHitAll | kStopAtStatic, true},
      {V(0.5, 0, 0.3), V(12, 0, 0.3), fp::Zero, 0b11, kHitAll | kHitTriggers, true},
      {V(3, 0, 0), V(9, 0, 0), fp::Zero, 0b1, kHitStatic, true},
  };
  // Ticks 1 and 2 with every wall in place; the first wall opens at tick 3,
  // the second moves to a layer the masks leave out at tick 4, and the
  // first closes again at tick 5 (the states of tick 4 but for it).
  auto switches = [](Frame& f, int32_t tick) {
    if (tick == 3) Physics3D::SetStaticColliderEnabled(f, 0, false);
    if (tick == 4) Physics3D::SetStaticColliderLayer(f, 1, 5);
    if (tick == 5) Physics3D::SetStaticColliderEnabled(f, 0, true);
  };
  int hits = 0, entityHits = 0;
  // Each round restores the frame of tick 1 and simulates ticks 1 to 5 again
  // (the mover a little farther along each round, or back where it was).
  const double moverX[] = {4, 4, 4.3, 4, 1.8, 4.3, 4};
  for (size_t round = 0; round < std::size(moverX); ++round) {
    Frame f = start;
    f.Get<Transform3D>(mover)->position.X = F(moverX[round]);
    for (int32_t tick = 1; tick <= 5; ++tick) {
      switches(f, tick);
      f.Global().tick.number = tick;
      ASSERT_NO_FATAL_FAILURE(InjectAnswerAndCompare(
          f, casts, "round " + std::to_string(round) + ", tick " + std::to_string(tick), 0, hits, entityHits));
    }
  }
  EXPECT_GT(hits, 300);
  EXPECT_GT(entityHits, 60);
}

// A tick answered again after one collider moved along the casts' line
// (in front of the first wall, onto its face, behind it, off the line, out
// of the casts' layers) and another stood still on it: every kind of cast
// must get its own answer, whether the kept one held the moved collider's
// hit (the nearest one, for a first-hit cast), held none, or would need a
// hit cut at the wall (an entity's face on the wall's is as near as the
// wall, and the wall comes first).
TEST(PhysicsQueries, InjectedCastsAnsweredAgainAfterOneColliderMovedAlongTheirLine) {
  World w(Walls());
  Frame f = w.NewFrame();
  AddSphereEntity(f, V(1.5, 0, 0.2), F(0.3));  // stands on the line throughout
  const EntityRef moved = f.Create();
  f.Add<Transform3D>(moved, {V(1, 0, 0), {}});
  PhysicsCollider3D box;
  box.shape = Shape3D::Box(V(0.5, 0.5, 0.5));
  f.Add<PhysicsCollider3D>(moved, box);
  const std::vector<InjectedCast> casts = {
      {V(0, 0, 0), V(20, 0, 0), fp::Zero, -1, kHitAll, false},
      {V(0, 0, 0), V(20, 0, 0), fp::Zero, -1, kHitAll | kStopAtStatic, true},
      {V(0, 0, 0), V(20, 0, 0), fp::Zero, -1, kHitAll, true},
      {V(0, 0, 0), V(20, 0, 0), F(0.3), -1, kHitAll | kStopAtStatic, true},
      {V(0, 0, 0), V(20, 0, 0), F(0.3), 0b1, kHitAll | kHitTriggers, true},
      {V(0, 0, 0.1), V(20, 0, 0.1), fp::Zero, 0b1, kHitAll | kStopAtStatic, false},
      {V(0, 5, 0), V(20, 5, 0), fp::Zero, -1, kHitAll, true},
  };
  struct Placement {
    const char* what;
    FPVector3 at;
    int32_t layer;
  };
  const Placement placements[] = {
      {"in front of the first wall", V(1, 0, 0), 0},
      {"on the line out of some masks", V(1.2, 0, 0), 2},
      {"nearer than the one standing", V(0.6, 0, 0), 0},
      {"on the first wall's face", V(2.5, 0, 0), 0},
      {"behind the first wall", V(4, 0, 0), 0},
      {"off the line", V(1, 3, 0), 0},
      {"between the walls, across the sphere casts' edge", V(7, 0, 0.75), 0},
      {"in front of the first wall again", V(1, 0, 0), 0},
      {"off every line", V(1, 3, 0), 0},
  };
  int hits = 0, entityHits = 0;
  // The ticks are answered once before (a tick is kept once some tick is
  // answered again), then again for each placement, as a rollback does.
  for (int32_t tick = 1; tick <= 2; ++tick) {
    f.Global().tick.number = tick;
    ASSERT_NO_FATAL_FAILURE(InjectAnswerAndCompare(f, casts, "first time", 0, hits, entityHits));
  }
  for (const Placement& p : placements) {
    f.Get<Transform3D>(moved)->position = p.at;
    f.Get<PhysicsCollider3D>(moved)->layer = p.layer;
    for (int32_t tick = 1; tick <= 2; ++tick) {
      f.Global().tick.number = tick;
      ASSERT_NO_FATAL_FAILURE(InjectAnswerAndCompare(f, casts, p.what, 0, hits, entityHits));
    }
  }
  // Moved onto the last line alone, and a tick answered without that
  // line's cast (the others' answers stand), then with it: its answer is
  // the new one.
  f.Get<Transform3D>(moved)->position = V(1, 5, 0);
  const std::span<const InjectedCast> all(casts);
  for (const auto& [tick, asked, what] : {std::tuple{1, all.first(all.size() - 1), "the last left out"},
                                          std::tuple{2, all, "all"}, std::tuple{1, all, "the last asked again"}}) {
    f.Global().tick.number = tick;
    ASSERT_NO_FATAL_FAILURE(InjectAnswerAndCompare(f, asked, what, 0, hits, entityHits));
  }
  EXPECT_GT(entityHits, 40);
}

// A cast asked tick after tick along the same line meets the entity
// colliders in one placement after another, and a rollback brings earlier
// ones back: each placement's answer is its own (a kept answer is taken
// only for the very same colliders, shapes and transforms).
TEST(PhysicsQueries, InjectedCastsAlongOneLineAnswerEachPlacementOfTheEntities) {
  World w(Walls());
  Frame f = w.NewFrame();
  const EntityRef near = AddSphereEntity(f, V(1, 0, -2), F(0.4), 2);
  const EntityRef far = AddSphereEntity(f, V(1, 0, 2), F(0.4), 2);
  struct Placement {
    double nearZ, farZ, nearRadius;
    bool turned;  // the near one turned about y (the same sphere, another transform)
  };
  // Back and forth, a shape grown in place, a turn in place, and the first
  // placements again, as a rollback simulates them again.
  const Placement placements[] = {{-2, 2, 0.4, false}, {-1.5, 2, 0.4, false}, {-2, 2, 0.4, false},
                                  {-2, 2, 0.9, false}, {-2, 2, 0.4, true},    {3, 2, 0.4, false},
                                  {-1.5, 2, 0.4, false}, {-2, 2, 0.4, false}, {-2, 2, 0.9, false},
                                  {3, 2, 0.4, true},    {-2, 2, 0.4, false}};
  int hits = 0, entityHits = 0;
  for (const Placement& p : placements) {
    f.Get<Transform3D>(near)->position = V(1, 0, p.nearZ);
    f.Get<Transform3D>(near)->rotation = p.turned ? FPQuaternion::Euler(V(0, 90, 0)) : FPQuaternion{};
    f.Get<PhysicsCollider3D>(near)->shape.radius = F(p.nearRadius);
    f.Get<Transform3D>(far)->position = V(1, 0, p.farZ);
    f.Global().tick.number += 1;
    std::vector<PhysicsQuery> asked;
    for (const bool all : {false, true}) {
      PhysicsQuery q;
      q.kind = all ? QueryKind::LineCastAll : QueryKind::LineCast;
      q.start = V(1.1, 0, -6);
      q.translation = V(0, 0, 12);
      q.layerMask = 0b111;
      q.options = kHitAll | kStopAtStatic;
      Physics3D::AddLineCast(f, q.start, q.start + q.translation, q.layerMask, q.options, all);
      asked.push_back(q);
    }
    PhysicsQuery sphere;
    sphere.kind = QueryKind::SphereCast;
    sphere.start = V(0.8, 0, -6);
    sphere.radius = F(0.3);
    sphere.translation = V(0, 0, 12);
    sphere.layerMask = 0b100;
    sphere.options = kHitAll;
    Physics3D::AddSphereCast(f, sphere.start, sphere.radius, sphere.translation, sphere.layerMask, sphere.options);
    asked.push_back(sphere);
    ASSERT_NO_FATAL_FAILURE(
        AnswerAndCompare(f, asked, "placement z " + std::to_string(p.nearZ), 0, hits, entityHits));
  }
  EXPECT_GT(entityHits, 20);
}

// Far more lines than the casts' memo has slots, asked again in a shuffled
// order tick after tick while an entity moves among three places: walks and
// answers that share a slot or its neighbour push each other out, and every
// injected answer is still the immediate query's.
TEST(PhysicsQueries, InjectedCastsAnswerAsImmediateOnesWhicheverTheMemoKept) {
  World w(Walls());
  Frame f = w.NewFrame();
  const EntityRef mover = AddSphereEntity(f, V(1, 0, 0), F(0.4), 2);
  std::vector<PhysicsQuery> lines;
  for (int i = 0; i < 1500; ++i) {
    PhysicsQuery q;
    q.kind = i % 3 == 0 ? QueryKind::LineCast : QueryKind::LineCastAll;
    q.start = V(0.3 + 0.001 * i, 0, -6);
    q.translation = V(0.5, 0, 12);
    q.layerMask = 0b111;
    q.options = kHitAll | kStopAtStatic;
    lines.push_back(q);
  }
  std::mt19937 rng(3);
  int entityHits = 0;
  for (int tick = 0; tick < 12; ++tick) {
    f.Get<Transform3D>(mover)->position = V(0.6 + 0.2 * (tick % 3), 0, 0);
    f.Global().tick.number += 1;
    std::vector<PhysicsQuery> asked;
    for (int n = 0; n < 60; ++n) asked.push_back(lines[rng() % (tick < 6 ? 90 : lines.size())]);
    for (const PhysicsQuery& q : asked)
      Physics3D::AddLineCast(f, q.start, q.start + q.translation, q.layerMask, q.options,
                             q.kind == QueryKind::LineCastAll);
    Physics3D::AnswerInjectedQueries(f);
    for (size_t q = 0; q < asked.size(); ++q) {
      std::span<const Hit3D> got;
      ASSERT_TRUE(Physics3D::TryGetQueryHits(f, int32_t(q), got));
      const std::vector<Hit3D> want = Physics3D::Run(f, asked[q]);
      ASSERT_EQ(got.size(), want.size()) << "tick " << tick << " query " << q;
      for (size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(got[i].entity, want[i].entity) << "tick " << tick << " query " << q;
        ASSERT_EQ(got[i].staticIndex, want[i].staticIndex);
        ASSERT_EQ(got[i].castDistance, want[i].castDistance);
        ASSERT_EQ(got[i].point, want[i].point);
        ASSERT_EQ(got[i].normal, want[i].normal);
        entityHits += !want[i].IsStatic();
      }
    }
  }
  EXPECT_GT(entityHits, 100);
}

// Casts from shooters on the move towards targets on the move: each tick's
// line is new, so its walk is not kept, and the corridor kept for the cells
// its reach lies in serves it. Every answer must be the immediate query's as
// the shooters move across cells, as static colliders are switched off or
// moved to another layer (the corridors made before hold other items), and
// on a second frame whose colliders are switched otherwise.
TEST(PhysicsQueries, InjectedCastsOnTheMoveGetWhatTheyGetRunAlone) {
  std::mt19937 rng(31);
  std::uniform_int_distribution<int> pos(-1600, 1600), size(5, 50);
  auto m = std::make_shared<MapAsset>();
  m->name = "on-the-move";
  for (int i = 0; i < 400; ++i)
    AddBox(*m, V(pos(rng) / 80.0, pos(rng) / 800.0, pos(rng) / 80.0),
           V(size(rng) / 40.0, size(rng) / 40.0, size(rng) / 40.0), i % 3, i % 7 == 0);
  World w(m);
  Frame a = w.NewFrame();
  Frame b = a;
  for (int i = 0; i < 400; i += 5) Physics3D::SetStaticColliderEnabled(b, i, false);
  std::vector<EntityRef> targets;
  for (int k = 0; k < 6; ++k)
    for (Frame* f : {&a, &b}) {
      const EntityRef e = AddSphereEntity(*f, V(pos(rng) / 80.0, 0, pos(rng) / 80.0), F(0.4), k % 2);
      if (f == &a) targets.push_back(e);
    }
  const int32_t masks[] = {-1, 0b011, 0b101};
  const int32_t options[] = {kHitAll | kStopAtStatic, kHitStatic | kHitKinematic | kHitTriggers};
  int hits = 0, compared = 0;
  for (int tick = 0; tick < 120; ++tick) {
    Frame& f = tick % 10 < 7 ? a : b;
    if (tick == 40)
      for (int i = 1; i < 400; i += 4) Physics3D::SetStaticColliderEnabled(a, i, false);
    if (tick == 80)
      for (int i = 2; i < 400; i += 3) Physics3D::SetStaticColliderLayer(a, i, 2);
    for (size_t k = 0; k < targets.size(); ++k)
      f.Get<Transform3D>(targets[k])->position += V(0.03 * double(k % 3), 0, -0.02);
    f.Global().tick.number += 1;
    std::vector<PhysicsQuery> asked;
    for (int s = 0; s < 24; ++s) {
      // Each shooter walks its own line, a little farther each tick.
      const double t = tick * 0.045 * (1 + s % 3);
      PhysicsQuery q;
      q.kind = s % 4 == 3 ? QueryKind::LineCast : QueryKind::LineCastAll;
      q.start = V(-18 + 1.5 * s + t, 0.1 * (s % 5), -15 + t * (s % 2 ? 1 : -0.5));
      q.translation = s % 2 ? V(4 - 0.01 * tick, 0, 3 + 0.02 * tick) : V(-20, 0.5, 25 - 0.1 * tick);
      q.layerMask = masks[s % 3];
      q.options = options[(s / 3) % 2];
      Physics3D::AddLineCast(f, q.start, q.start + q.translation, q.layerMask, q.options,
                             q.kind == QueryKind::LineCastAll);
      asked.push_back(q);
    }
    Physics3D::AnswerInjectedQueries(f);
    for (size_t q = 0; q < asked.size(); ++q) {
      std::span<const Hit3D> got;
      ASSERT_TRUE(Physics3D::TryGetQueryHits(f, int32_t(q), got));
      const std::vector<Hit3D> want = Physics3D::Run(f, asked[q]);
      ASSERT_EQ(got.size(), want.size()) << "tick " << tick << " query " << q;
      for (size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(got[i].entity, want[i].entity) << "tick " << tick << " query " << q;
        ASSERT_EQ(got[i].staticIndex, want[i].staticIndex) << "tick " << tick << " query " << q;
        ASSERT_EQ(got[i].castDistance, want[i].castDistance);
        ASSERT_EQ(got[i].point, want[i].point);
        ASSERT_EQ(got[i].normal, want[i].normal);
      }
      hits += int(want.size());
      ++compared;
    }
  }
  EXPECT_EQ(compared, 120 * 24);
  EXPECT_GT(hits, 2000);
}

// The kept list of entity colliders must be the one a fresh walk finds after
// every kind of layout change, or a cast would miss a new collider or read
// a removed one's freed slot.
TEST(PhysicsQueries, EntityColliderListFollowsEveryLayoutChange) {
  World w(Walls());
  std::optional<Frame> f(w.NewFrame());
  auto fresh = [](Frame& fr) {
    std::vector<std::tuple<EntityRef, const void*, const void*>> out;
    fr.ForEach<PhysicsCollider3D>([&](EntityRef e, PhysicsCollider3D& c) {
      out.emplace_back(e, &c, fr.Get<Transform3D>(e));
    });
    return out;
  };
  auto kept = [](Frame& fr) {
    std::vector<std::tuple<EntityRef, const void*, const void*>> out;
    for (const EntityCollider& c : Physics3D::EntityColliders(fr))
      out.emplace_back(c.entity, c.collider, c.transform);
    return out;
  };
  EntityRef a = AddSphereEntity(*f, V(4, 0, 0), F(0.5));
  EntityRef b = AddSphereEntity(*f, V(6, 0, 0), F(0.5));
  EXPECT_EQ(kept(*f), fresh(*f));
  const std::vector<std::pair<const char*, std::function<void(Frame&)>>> changes = {
      {"collider added", [&](Frame& fr) { AddSphereEntity(fr, V(7, 0, 0), F(0.5)); }},
      {"collider removed", [&](Frame& fr) { fr.Remove<PhysicsCollider3D>(a); }},
      {"transform removed", [&](Frame& fr) { fr.Remove<Transform3D>(b); }},
      {"transform added", [&](Frame& fr) { fr.Add<Transform3D>(b, {V(6, 0, 0), {}}); }},
      {"entity destroyed", [&](Frame& fr) { fr.Destroy(b); }},
      {"slot reused", [&](Frame& fr) { AddSphereEntity(fr, V(3, 0, 0), F(0.25)); }},
      {"another component comes and goes", [&](Frame& fr) {
         const EntityRef e = fr.Create();
         fr.Add<Transform3D>(e);
         fr.Destroy(e);
       }},
      {"another frame's list asked for", [&](Frame& fr) {
         Frame other = w.NewFrame();
         AddSphereEntity(other, V(1, 0, 0), F(0.5));
         EXPECT_EQ(kept(other), fresh(other));
         AddSphereEntity(fr, V(10, 0, 0), F(0.5));
         EXPECT_EQ(kept(other), fresh(other));
       }},
      {"frame assigned its own earlier copy", [&](Frame& fr) {
         const Frame earlier = fr;
         AddSphereEntity(fr, V(11, 0, 0), F(0.5));
         EXPECT_EQ(kept(fr), fresh(fr));
         fr = earlier;
       }},
      {"frame assigned a copy of the same layout", [&](Frame& fr) {
         Frame same = fr;
         EXPECT_EQ(kept(same), fresh(same));
         fr = same;
       }},
      {"frame moved into", [&](Frame& fr) { fr = Frame(fr); }},
      {"frame assigned another's state", [&](Frame& fr) {
         Frame other = w.NewFrame();
         AddSphereEntity(other, V(5, 0, 0), F(0.5));
         AddSphereEntity(other, V(8, 0, 0), F(0.5));
         fr = other;
       }},
      {"frames swapped", [&](Frame& fr) {
         Frame other = w.NewFrame();
         AddSphereEntity(other, V(2, 0, 0), F(0.5));
         EXPECT_FALSE(Physics3D::EntityColliders(other).empty());
         std::swap(fr, other);
       }},
      {"frame restored", [&](Frame& fr) {
         Frame other = w.NewFrame();
         AddSphereEntity(other, V(9, 0, 0), F(0.5));
         auto bytes = other.Serialize();
         ByteReader r(bytes);
         ASSERT_TRUE(fr.Deserialize(r));
       }},
      {"new frame in the old one's place", [&](Frame& fr) {
         (void)fr;
         f.reset();
         f.emplace(w.NewFrame());
         AddSphereEntity(*f, V(4, 0, 0), F(0.5));
       }},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    change(*f);
    EXPECT_EQ(kept(*f), fresh(*f));
  }
  // Values are read live: a collider switched off between two casts is
  // passed through without any layout change.
  auto hit = Physics3D::LineCast(*f, V(4, 3, 0), V(4, -3, 0), -1, kHitKinematic);
  ASSERT_TRUE(hit.has_value());
  f->Get<PhysicsCollider3D>(hit->entity)->enabled = false;
  EXPECT_FALSE(Physics3D::LineCast(*f, V(4, 3, 0), V(4, -3, 0), -1, kHitKinematic).has_value());
}

}  // namespace
}  // namespace ht
