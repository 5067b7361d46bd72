#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <tuple>

#include "platform/simengine/collider_placement.h"
#include "platform/simengine/physics_queries.h"
#include "platform/simengine/tests/world_fixture.h"

namespace ht {
namespace {
using namespace ht::testing;

// A box walker moves along x by 0.5 a tick through a static trigger (x 2..3)
// and an entity trigger sphere at x = 2.5 (radius 0.4).
TEST(PhysicsTriggers, EnterStayExitOverAScriptedWalk) {
  auto m = std::make_shared<MapAsset>();
  m->name = "triggers";
  AddBox(*m, V(2.5, 0, 0), V(0.5, 1, 1), 0, /*trigger=*/true);
  AddBox(*m, V(2.5, 0, 5), V(0.5, 1, 1), 0, /*trigger=*/true);  // off the path
  World w(m);
  Frame f = w.NewFrame();
  EntityRef walker = f.Create();
  f.Add<Transform3D>(walker, {V(0, 0, 0), {}});
  PhysicsCollider3D box;
  box.shape = Shape3D::Box(V(0.25, 0.5, 0.25));
  f.Add<PhysicsCollider3D>(walker, box);
  EntityRef pickup = f.Create();
  f.Add<Transform3D>(pickup, {V(2.5, 0, 0), {}});
  PhysicsCollider3D sphere;
  sphere.shape = Shape3D::Sphere(F(0.4));
  sphere.isTrigger = true;
  f.Add<PhysicsCollider3D>(pickup, sphere);

  for (int tick = 1; tick <= 8; ++tick) {
    f.Get<Transform3D>(walker)->position = V(0.5 * tick, 0, 0);
    w.Step(f);
  }
  const std::string wk = "e" + std::to_string(walker.index);
  const std::string ent = wk + ":e" + std::to_string(pickup.index);
  const std::string st = wk + ":s0";
  // Walker spans [x-0.25, x+0.25]: touches the static box at x = 2 .. 3.25, the sphere at 2 .. 3.
  std::vector<std::string> expected = {
      "4 enter " + ent, "4 enter " + st,  // x = 2: both at once, entity trigger first
      "5 stay " + ent,  "5 stay " + st,   // x = 2.5
      "6 stay " + ent,  "6 stay " + st,   // x = 3
      "7 exit " + ent,  "7 exit " + st,   // x = 3.5
  };
  EXPECT_EQ(w.Rec().log, expected);
}

TEST(PhysicsTriggers, DisablingAStaticTriggerEndsItsContactAndTwoTriggersNeverTouch) {
  auto m = std::make_shared<MapAsset>();
  m->name = "triggers2";
  AddBox(*m, V(0, 0, 0), V(1, 1, 1), 0, true);
  AddBox(*m, V(0, 0, 0), V(1, 1, 1), 4, true);  // layer 4 does not meet layer 0 below
  m->physics.layerMatrix[0] &= ~(1u << 4);
  m->physics.layerMatrix[4] &= ~(1u << 0);
  World w(m);
  Frame f = w.NewFrame();
  EntityRef e = f.Create();
  f.Add<Transform3D>(e, {V(0, 0, 0), {}});
  PhysicsCollider3D c;
  c.shape = Shape3D::Capsule(F(0.3), F(1.8));
  f.Add<PhysicsCollider3D>(e, c);
  EntityRef other = f.Create();  // a trigger touching the static triggers: no contact
  f.Add<Transform3D>(other, {V(0, 0, 0), {}});
  PhysicsCollider3D t;
  t.shape = Shape3D::Sphere(F(0.5));
  t.isTrigger = true;
  t.layer = 5;
  f.Add<PhysicsCollider3D>(other, t);
  w.Step(f);
  Physics3D::SetStaticColliderEnabled(f, 0, false);
  w.Step(f);
  const std::string wk = "e" + std::to_string(e.index);
  const std::string ent = wk + ":e" + std::to_string(other.index);
  EXPECT_EQ(w.Rec().log, (std::vector<std::string>{"1 enter " + ent, "1 enter " + wk + ":s0",
                                                   "2 stay " + ent, "2 exit " + wk + ":s0"}));
}

TEST(PhysicsTriggers, ContactsRollBackWithTheFrame) {
  auto m = std::make_shared<MapAsset>();
  m->name = "triggers3";
  AddBox(*m, V(0, 0, 0), V(1, 1, 1), 0, true);
  World w(m);
  Frame f = w.NewFrame();
  EntityRef e = f.Create();
  f.Add<Transform3D>(e, {V(0, 0, 0), {}});
  PhysicsCollider3D c;
  c.shape = Shape3D::Sphere(F(0.3));
  f.Add<PhysicsCollider3D>(e, c);
  w.Step(f);
  Frame saved = f;
  w.Step(f);
  w.Rec().log.clear();
  w.Step(saved);  // re-simulated from the copy: still a stay, not a second enter
  EXPECT_EQ(w.Rec().log, (std::vector<std::string>{"2 stay e" + std::to_string(e.index) + ":s0"}));
}


// A crowd of turned boxes, spheres and capsules among entity triggers of
// all sizes (one spanning the whole crowd, several sharing their lowest x),
// on layers some pairs of which make no contacts: each tick the contacts
// entered and stayed in are exactly the pairs a test of every mover against
// every trigger finds.
TEST(PhysicsTriggers, EntityContactsAreThoseOfEveryPairTried) {
  auto m = std::make_shared<MapAsset>();
  m->name = "crowd";
  m->physics.layerMatrix[1] &= ~(uint32_t{1} << 2);
  m->physics.layerMatrix[2] &= ~(uint32_t{1} << 1);
  World w(m);
  Frame f = w.NewFrame();
  std::mt19937 rng(11);
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  struct Body {
    EntityRef e;
    bool trigger;
  };
  std::vector<Body> bodies;
  auto add = [&](bool trigger, Shape3D shape, int32_t layer, FPVector3 at) {
    EntityRef e = f.Create();
    f.Add<Transform3D>(e, {at, FPQuaternion::Euler(F(0), F(uniform(0, 360)), F(0))});
    PhysicsCollider3D c;
    c.shape = shape;
    c.layer = layer;
    c.isTrigger = trigger;
    f.Add<PhysicsCollider3D>(e, c);
    bodies.push_back({e, trigger});
  };
  for (int i = 0; i < 40; ++i) {
    const int kind = i % 3;
    const Shape3D shape = kind == 0   ? Shape3D::Box(V(uniform(0.2, 1), uniform(0.2, 1), uniform(0.2, 1)))
                          : kind == 1 ? Shape3D::Sphere(F(uniform(0.2, 1)))
                                      : Shape3D::Capsule(F(0.3), F(1.8));
    add(false, shape, i % 4, V(uniform(-10, 10), uniform(-1, 1), uniform(-10, 10)));
  }
  for (int i = 0; i < 30; ++i) {
    const double x = i % 5 == 0 ? 3.0 : uniform(-10, 10);  // some share their lowest x
    const double size = i % 10 == 0 ? uniform(2, 4) : uniform(0.3, 1.5);
    const Shape3D shape = i % 2 ? Shape3D::Box(V(size, size, size)) : Shape3D::Sphere(F(size));
    add(true, shape, (i / 2) % 4, V(x, uniform(-1, 1), uniform(-10, 10)));
  }
  add(true, Shape3D::Box(V(30, 1, 0.5)), 0, V(0, 0, 0));  // across the whole crowd

  auto expected = [&](int tick) {
    std::set<std::string> pairs;
    for (const Body& a : bodies) {
      if (a.trigger) continue;
      for (const Body& b : bodies) {
        if (!b.trigger) continue;
        const PhysicsCollider3D& ca = *f.Get<PhysicsCollider3D>(a.e);
        const PhysicsCollider3D& cb = *f.Get<PhysicsCollider3D>(b.e);
        if (!m->physics.LayersInteract(ca.layer, cb.layer)) continue;
        const Transform3D& ta = *f.Get<Transform3D>(a.e);
        const Transform3D& tb = *f.Get<Transform3D>(b.e);
        const WorldShape sa = WorldShape::Place(ca.shape, ta.position, ta.rotation);
        const WorldShape sb = WorldShape::Place(cb.shape, tb.position, tb.rotation);
        if (!sa.Bounds().Overlaps(sb.Bounds()) || !ShapesOverlap(sa, sb)) continue;
        pairs.insert(std::to_string(tick) + " e" + std::to_string(a.e.index) + ":e" + std::to_string(b.e.index));
      }
    }
    return pairs;
  };
  size_t total = 0;
  for (int tick = 1; tick <= 6; ++tick) {
    for (const Body& b : bodies) {  // everything drifts and turns a little
      Transform3D& t = *f.Get<Transform3D>(b.e);
      t.position = t.position + V(uniform(-0.6, 0.6), 0, uniform(-0.6, 0.6));
      t.rotation = FPQuaternion::Euler(F(0), F(uniform(0, 360)), F(0)) * t.rotation;
    }
    w.Rec().log.clear();
    w.Step(f);
    std::set<std::string> found;
    for (const std::string& line : w.Rec().log) {
      const size_t enter = line.find(" enter "), stay = line.find(" stay ");
      const size_t at = enter != std::string::npos ? enter + 7 : (stay != std::string::npos ? stay + 6 : 0);
      if (at) found.insert(line.substr(0, line.find(' ')) + " " + line.substr(at));
    }
    const std::set<std::string> want = expected(tick);
    EXPECT_EQ(found, want) << "tick " << tick;
    total += want.size();
  }
  EXPECT_GT(total, 60u);  // the crowd is dense enough for the comparison to mean something
}

// The placement of a collider is the one WorldShape::Place, Bounds and AxesOf
// make from the rotation's matrix, for boxes turned about up (the quick way)
// and for everything else, on both sides of the sizes where the quick way
// hands over: raw quaternion parts at 2^17, vector parts at 2^25.
TEST(PhysicsTriggers, ColliderPlacementIsTheRotationMatrixOne) {
  auto general = [](const Shape3D& shape, const Transform3D& t) {
    ColliderPlacement p{};
    const FPRotationMatrix m(t.rotation);
    p.world = WorldShape::Place(shape, t.position, t.rotation, m);
    p.bounds = p.world.Bounds(m);
    if (shape.type == ShapeType3D::Box) p.axes = AxesOf(p.world, m);
    return p;
  };
  auto raws = [](const ColliderPlacement& p) {
    const WorldShape& w = p.world;
    std::vector<int64_t> r = {int64_t(w.type), w.center.X.raw, w.center.Y.raw, w.center.Z.raw,
                              w.rotation.X.raw, w.rotation.Y.raw, w.rotation.Z.raw, w.rotation.W.raw,
                              w.extents.X.raw, w.extents.Y.raw, w.extents.Z.raw, w.radius.raw,
                              p.bounds.min.X.raw, p.bounds.min.Y.raw, p.bounds.min.Z.raw,
                              p.bounds.max.X.raw, p.bounds.max.Y.raw, p.bounds.max.Z.raw};
    for (const FPVector3& a : p.axes.axis) r.insert(r.end(), {a.X.raw, a.Y.raw, a.Z.raw});
    for (FP f : p.axes.faceReach) r.push_back(f.raw);
    return r;
  };
  auto yaw = [](int64_t y, int64_t w) {
    return FPQuaternion{fp::Zero, FP::FromRaw(y), fp::Zero, FP::FromRaw(w)};
  };
  const int64_t edge = int64_t{1} << 17, wide = int64_t{1} << 25;
  std::vector<FPQuaternion> turns = {FPQuaternion{}, yaw(edge - 1, edge - 1), yaw(-(edge - 1), 1),
                                     yaw(edge, 3), yaw(5, -edge), yaw(-65536, 0), yaw(46341, -46341),
                                     FPQuaternion::Euler(F(30), F(45), F(0)),
                                     FPQuaternion::Euler(F(0), F(10), F(5))};
  for (int degrees = -360; degrees <= 360; degrees += 15)
    turns.push_back(FPQuaternion::Euler(F(0), F(degrees + 0.37), F(0)));
  std::vector<Shape3D> shapes = {
      Shape3D::Box(V(0.4, 0.9, 0.3)), Shape3D::Box(V(0.5, 1, 2), V(0.25, 0.9, -1.5)),
      Shape3D::Box(V(-0.5, 0.2, 0.7)),  // a negative extent
      Shape3D::Box({FP::FromRaw(wide - 1), FP::FromRaw(wide - 1), FP::FromRaw(-(wide - 1))},
                   {FP::FromRaw(-(wide - 1)), FP::FromRaw(wide - 1), FP::FromRaw(wide - 1)}),
      Shape3D::Box({FP::FromRaw(wide), F(1), F(1)}), Shape3D::Box(V(1, 1, 1), {F(0), F(0), FP::FromRaw(-wide)}),
      Shape3D::Sphere(F(0.5), V(0, 1, 0)), Shape3D::Capsule(F(0.3), F(1.8), V(0, 0.9, 0.1))};
  std::mt19937_64 rng(5);
  auto rawIn = [&](int64_t limit) { return int64_t(rng() % uint64_t(2 * limit - 1)) - (limit - 1); };
  for (int i = 0; i < 400; ++i) {
    turns.push_back(yaw(rawIn(edge), rawIn(edge)));
    shapes.push_back(Shape3D::Box({FP::FromRaw(rawIn(wide)), FP::FromRaw(rawIn(wide)), FP::FromRaw(rawIn(wide))},
                                  {FP::FromRaw(rawIn(wide)), FP::FromRaw(rawIn(wide)), FP::FromRaw(rawIn(wide))}));
  }
  ColliderPlacement reused{}, alone{};
  for (size_t k = 0; k < turns.size(); ++k)
    for (size_t s = 0; s < shapes.size(); s += (s < 8 ? 1 : 37 + k % 5)) {
      const Transform3D t{V(12.5, -3.25, 7.75), turns[k]};
      const std::vector<int64_t> want = raws(general(shapes[s], t));
      ASSERT_EQ(raws(PlaceEntityCollider(shapes[s], t)), want) << "turn " << k << " shape " << s;
      PlaceEntityCollider(shapes[s], t, reused);  // over the last case's placement, of another shape
      ASSERT_EQ(raws(reused), want) << "turn " << k << " shape " << s << " placed over another";
      // The shape and bounds alone, written over the last case's: the same values.
      PlaceEntityShape(shapes[s], t, alone.world, alone.bounds);
      alone.axes = reused.axes;
      ASSERT_EQ(raws(alone), want) << "turn " << k << " shape " << s << " shape and bounds alone";
    }
}

// The overlap of two placed colliders is ShapesOverlap's, above all for two
// upright boxes (tested the quick way): turned alike, a quarter apart, by a
// hair or at random, side by side, corner to corner and at the touching
// distance to the raw unit, besides tilted boxes and other shapes.
TEST(PhysicsTriggers, PlacedShapesOverlapIsShapesOverlap) {
  std::mt19937_64 rng(7);
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  auto yawOf = [](double degrees) { return FPQuaternion::Euler(F(0), F(degrees), F(0)); };
  auto place = [](const Shape3D& shape, FPVector3 at, FPQuaternion turn) {
    return PlaceEntityCollider(shape, Transform3D{at, turn});
  };
  int overlaps = 0, apart = 0;
  auto check = [&](const ColliderPlacement& a, const ColliderPlacement& b, int c) {
    const bool want = ShapesOverlap(a.world, AxesOf(a.world), b.world, AxesOf(b.world));
    ASSERT_EQ(PlacedShapesOverlap(a.world, a.axes, b.world, b.axes), want) << "case " << c;
    ASSERT_EQ(PlacedShapesOverlap(b.world, b.axes, a.world, a.axes),
              ShapesOverlap(b.world, AxesOf(b.world), a.world, AxesOf(a.world)))
        << "case " << c << " swapped";
    (want ? overlaps : apart)++;
  };
  for (int c = 0; c < 20000; ++c) {
    const double yawA = uniform(-180, 180);
    const int kind = c % 6;
    const double yawB = kind == 0 ? yawA : kind == 1 ? yawA + 90 : kind == 2 ? yawA + 180 : kind == 3 ? yawA + 1e-3
                                                                                                      : uniform(-180, 180);
    const Shape3D sa = Shape3D::Box(V(uniform(0.05, 3), uniform(0.05, 2), uniform(0.05, 3)),
                                    c % 7 ? FPVector3{} : V(0.1, 0.9, -0.2));
    const Shape3D sb = Shape3D::Box(V(uniform(0.05, 20), uniform(0.05, 2), uniform(0.05, 20)));
    const ColliderPlacement a = place(sa, V(uniform(-50, 50), uniform(-1, 1), uniform(-50, 50)), yawOf(yawA));
    // B's centre at about the distance where they part, along a random level direction.
    const double reach = D(sa.extents.X) + D(sa.extents.Z) + D(sb.extents.X) + D(sb.extents.Z);
    const double heading = uniform(0, 6.2831853), distance = uniform(0.2, 1.05) * reach;
    const FPVector3 at = a.world.center + V(distance * std::cos(heading), uniform(-3, 3), distance * std::sin(heading));
    check(a, place(sb, at, kind == 5 ? FPQuaternion::Euler(F(uniform(-20, 20)), F(yawB), F(0)) : yawOf(yawB)), c);
  }
  // Face to face, unturned and turned a quarter: apart, touching, and the raw units around.
  for (int64_t dx : {-65, -64, -1, 0, 1, 63, 64, 65, 4096})
    for (int quarter = 0; quarter < 4; ++quarter) {
      const ColliderPlacement a = place(Shape3D::Box(V(1, 1, 2)), V(0, 0, 0), yawOf(90 * quarter));
      const FP gap = FP::FromRaw((quarter % 2 ? F(2.5) : F(1.5)).raw + dx);
      check(a, place(Shape3D::Box(V(0.5, 1, 0.5)), {gap, F(0.3), F(0.7)}, FPQuaternion{}), int(dx));
      check(a, place(Shape3D::Box(V(0.5, 1, 0.5)), {F(0.2), FP::FromRaw(F(2).raw + dx), F(0.1)}, FPQuaternion{}),
            int(dx));
    }
  // Other shapes go to ShapesOverlap as they are.
  const ColliderPlacement box = place(Shape3D::Box(V(1, 1, 1)), V(0, 0, 0), yawOf(30));
  check(box, place(Shape3D::Sphere(F(0.5)), V(1.2, 0, 0), {}), -1);
  check(box, place(Shape3D::Capsule(F(0.3), F(1.8)), V(1.6, 0, 0), {}), -2);
  EXPECT_GT(overlaps, 3000);
  EXPECT_GT(apart, 3000);
}

// Triggers that stay as they are keep their place in the step's sorted
// list; a change to any one of them (moved, turned, reshaped on one side
// only, put on another layer, switched off and on, made solid), to a mover
// (switched off, made a trigger) or a step of another frame must still give
// the contacts of every pair tried, also where steps in a row on one frame
// take the triggers as the last one found them while their bytes are alike.
TEST(PhysicsTriggers, ContactsFollowEachChangeToOneTrigger) {
  auto m = std::make_shared<MapAsset>();
  m->name = "changes";
  m->physics.layerMatrix[0] &= ~(uint32_t{1} << 3);
  World w(m);
  Frame f = w.NewFrame();
  std::vector<EntityRef> movers, triggers;
  auto add = [&](Frame& into, bool trigger, Shape3D shape, FPVector3 at) {
    EntityRef e = into.Create();
    into.Add<Transform3D>(e, {at, {}});
    PhysicsCollider3D c;
    c.shape = shape;
    c.isTrigger = trigger;
    into.Add<PhysicsCollider3D>(e, c);
    (trigger ? triggers : movers).push_back(e);
  };
  for (int i = 0; i < 3; ++i) add(f, false, Shape3D::Box(V(0.5, 0.5, 0.5)), V(2 * i, 0, 0));
  add(f, true, Shape3D::Box(V(0.6, 1, 0.6)), V(0, 0, 0));
  add(f, true, Shape3D::Box(V(0.6, 1, 0.6)), V(2, 0, 0));
  add(f, true, Shape3D::Sphere(F(0.7)), V(4, 0, 0));
  add(f, true, Shape3D::Box(V(0.6, 1, 0.6)), V(10, 0, 0));

  // Each contact of the frame by brute force, as the log would name it.
  auto contacts = [&](Frame& g) {
    std::vector<EntityRef> all = movers;
    all.insert(all.end(), triggers.begin(), triggers.end());
    std::set<std::string> pairs;
    for (EntityRef a : all)
      for (EntityRef b : all) {
        const PhysicsCollider3D& ca = *std::as_const(g).Get<PhysicsCollider3D>(a);
        const PhysicsCollider3D& cb = *std::as_const(g).Get<PhysicsCollider3D>(b);
        if (ca.isTrigger || !cb.isTrigger) continue;
        if (!ca.enabled || !cb.enabled || !m->physics.LayersInteract(ca.layer, cb.layer)) continue;
        const Transform3D& ta = *g.Get<Transform3D>(a);
        const Transform3D& tb = *g.Get<Transform3D>(b);
        const WorldShape sa = WorldShape::Place(ca.shape, ta.position, ta.rotation);
        const WorldShape sb = WorldShape::Place(cb.shape, tb.position, tb.rotation);
        if (sa.Bounds().Overlaps(sb.Bounds()) && ShapesOverlap(sa, sb))
          pairs.insert("e" + std::to_string(a.index) + ":e" + std::to_string(b.index));
      }
    return pairs;
  };
  // The log lines one step of `g` should give, from its contacts before and after.
  auto expectedStep = [&](Frame& g, const std::set<std::string>& before) {
    const std::set<std::string> now = contacts(g);
    std::set<std::string> lines;
    const std::string tick = std::to_string(g.Number());
    for (const std::string& c : now) lines.insert(tick + (before.count(c) ? " stay " : " enter ") + c);
    for (const std::string& c : before)
      if (!now.count(c)) lines.insert(tick + " exit " + c);
    return lines;
  };
  auto step = [&](Frame& g, std::set<std::string>& before, const char* what) {
    w.Rec().log.clear();
    w.Step(g);
    const std::set<std::string> want = expectedStep(g, before);
    EXPECT_EQ(std::set<std::string>(w.Rec().log.begin(), w.Rec().log.end()), want) << what;
    EXPECT_EQ(w.Rec().log.size(), want.size()) << what;
    before = contacts(g);
  };
  auto collider = [&](int i) { return f.Get<PhysicsCollider3D>(triggers[size_t(i)]); };
  auto transform = [&](int i) { return f.Get<Transform3D>(triggers[size_t(i)]); };
  std::set<std::string> inF, inCopy;
  step(f, inF, "first");
  step(f, inF, "unchanged");
  Frame copy = f;
  inCopy = inF;
  transform(3)->position = V(4.2, 0, 0);
  step(f, inF, "moved onto the third mover");
  collider(1)->layer = 3;
  step(f, inF, "on a layer the movers do not meet");
  collider(0)->enabled = false;
  step(f, inF, "switched off");
  collider(0)->enabled = true;
  collider(0)->shape = Shape3D::Box(V(1.1, 1, 0.6), V(0.5, 0, 0));  // the same lowest x, reaching the second mover
  step(f, inF, "switched on, grown along +x");
  transform(2)->rotation = FPQuaternion::Euler(F(0), F(45), F(0));
  transform(1)->rotation = FPQuaternion::Euler(F(0), F(45), F(0));
  collider(1)->layer = 0;
  step(f, inF, "turned and back on the movers' layer");
  step(copy, inCopy, "the copy made before the changes");
  step(f, inF, "back to the changed frame");
  step(copy, inCopy, "the copy again");
  EXPECT_NE(inF, inCopy);

  // Steps in a row on the frame: each change between two of them is seen,
  // also one that puts back what the step before the last one saw.
  auto moverCollider = [&](int i) { return f.Get<PhysicsCollider3D>(movers[size_t(i)]); };
  step(f, inF, "unchanged, a second step in a row");
  step(f, inF, "unchanged, a third step in a row");
  transform(3)->position = V(10, 0, 0);
  step(f, inF, "moved away again");
  step(f, inF, "unchanged after the move");
  transform(3)->position = V(4.2, 0, 0);
  step(f, inF, "moved back onto the third mover");
  step(f, inF, "unchanged after the move back");
  collider(2)->isTrigger = false;
  step(f, inF, "the sphere made solid");
  collider(2)->isTrigger = true;
  step(f, inF, "the sphere a trigger again");
  moverCollider(1)->enabled = false;
  step(f, inF, "the second mover switched off");
  step(f, inF, "unchanged with a mover off");
  moverCollider(1)->enabled = true;
  moverCollider(0)->isTrigger = true;
  step(f, inF, "the second mover back on, the first made a trigger");
  step(f, inF, "unchanged with the first mover a trigger");
  moverCollider(0)->isTrigger = false;
  collider(0)->shape = Shape3D::Box(V(0.6, 1, 0.6));
  step(f, inF, "the first mover solid again, the first trigger shrunk");
  step(f, inF, "unchanged at the end");
}

// The last step's contacts are taken from the frame as they are: a list
// restored out of order still meets this step's contacts one by one (here
// A is entered before the listed B stays, and the A listed after it exits),
// and a list equal to this step's but for a padding word is written again.
TEST(PhysicsTriggers, AKeptContactListIsMergedAsItIsAndRewrittenUnlessTheSame) {
  auto m = std::make_shared<MapAsset>();
  m->name = "kept";
  World w(m);
  Frame f = w.NewFrame();
  auto add = [&](bool trigger, FPVector3 at) {
    EntityRef e = f.Create();
    f.Add<Transform3D>(e, {at, {}});
    PhysicsCollider3D c;
    c.shape = Shape3D::Box(V(0.5, 0.5, 0.5));
    c.isTrigger = trigger;
    f.Add<PhysicsCollider3D>(e, c);
    return e;
  };
  const EntityRef mover = add(false, V(0, 0, 0)), a = add(true, V(0.2, 0, 0)), b = add(true, V(-0.2, 0, 0));
  auto kept = [&] { return f.ResolveList(f.GetSingleton<PhysicsSceneState>()->contacts); };
  w.Step(f);
  ASSERT_EQ(kept().Count(), 2);
  const TriggerContact ca = kept()[0], cb = kept()[1];
  ASSERT_EQ(ca.other, a);
  ASSERT_EQ(cb.other, b);
  const std::string pa = "e" + std::to_string(mover.index) + ":e" + std::to_string(a.index);
  const std::string pb = "e" + std::to_string(mover.index) + ":e" + std::to_string(b.index);

  kept().Clear();
  kept().Add(cb);
  kept().Add(ca);
  w.Rec().log.clear();
  w.Step(f);
  EXPECT_EQ(w.Rec().log, (std::vector<std::string>{"2 enter " + pa, "2 stay " + pb, "2 exit " + pa}));

  TriggerContact padded = cb;
  padded._pad = 7;
  kept()[1] = padded;
  w.Rec().log.clear();
  w.Step(f);
  EXPECT_EQ(w.Rec().log, (std::vector<std::string>{"3 stay " + pa, "3 stay " + pb}));
  ASSERT_EQ(kept().Count(), 2);
  EXPECT_EQ(std::memcmp(&kept()[1], &cb, sizeof cb), 0);  // padding zeroed again
}


// A system switched off by a handler gets none of the step's later
// contacts, whether the step's contacts are the last step's (all stays) or
// merged with them; one switched back on gets the rest.
TEST(PhysicsTriggers, ASystemSwitchedByAHandlerMidStepIsAskedAtItsNextTurn) {
  struct Switcher : SystemBase, ISignalOnTriggerEnter3D, ISignalOnTriggerStay3D {
    Switcher() : SystemBase("Switcher") {}
    int calls = 0, switchAt = -1;
    bool on = false;
    void Count(Frame& f) {
      if (++calls != switchAt) return;
      if (on) f.SystemEnable(3);  // the recorder (after physics and navigation)
      else f.SystemDisable(3);
    }
    void OnTriggerEnter3D(Frame& f, TriggerInfo3D) override { Count(f); }
    void OnTriggerStay3D(Frame& f, TriggerInfo3D) override { Count(f); }
  };
  struct Case {
    const char* name;
    bool enterThird;  // a third trigger entered in step 2: the lists are merged
    bool on;
    std::vector<std::string> step2;
  };
  const Case cases[] = {
      {"all stays, off", false, false, {"2 stay :s0"}},
      {"merged, off", true, false, {"2 stay :s0"}},
      {"all stays, on", false, true, {"2 stay :s1"}},
      {"merged, on", true, true, {"2 stay :s1", "2 enter :s2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = std::make_shared<MapAsset>();
    m->name = std::string("switch ") + c.name;
    AddBox(*m, V(0, 0, 0), V(1, 1, 1), 0, true);
    AddBox(*m, V(0.5, 0, 0), V(1, 1, 1), 0, true);
    AddBox(*m, V(1.5, 0, 0), V(0.5, 1, 1), 0, true);  // reached from x = 0.5
    std::vector<std::unique_ptr<SystemBase>> before;
    auto switcher = std::make_unique<Switcher>();
    Switcher& sw = *switcher;
    before.push_back(std::move(switcher));
    World w(m, std::move(before));
    Frame f = w.NewFrame();
    EntityRef e = f.Create();
    f.Add<Transform3D>(e, {V(0, 0, 0), {}});
    PhysicsCollider3D box;
    box.shape = Shape3D::Box(V(0.5, 0.5, 0.5));
    f.Add<PhysicsCollider3D>(e, box);
    const std::string name = "e" + std::to_string(e.index);
    w.Step(f);
    ASSERT_EQ(w.Rec().log, (std::vector<std::string>{"1 enter " + name + ":s0", "1 enter " + name + ":s1"}));
    w.Rec().log.clear();
    if (c.on) f.SystemDisable(3);
    sw.on = c.on;
    sw.switchAt = sw.calls + 2;  // at the second contact, ahead of the recorder's turn
    if (c.enterThird) f.Get<Transform3D>(e)->position = V(0.6, 0, 0);
    w.Step(f);
    std::vector<std::string> expected;
    for (const std::string& line : c.step2) {
      const size_t at = line.find(':');
      expected.push_back(line.substr(0, at) + name + line.substr(at));
    }
    EXPECT_EQ(w.Rec().log, expected);
  }
}

// An entity with a box collider (a trigger or solid) of half extents `half` at `at`.
EntityRef AddBoxCollider(Frame& f, bool trigger, FPVector3 at, FPVector3 half) {
  EntityRef e = f.Create();
  f.Add<Transform3D>(e, {at, {}});
  PhysicsCollider3D c;
  c.shape = Shape3D::Box(half);
  c.isTrigger = trigger;
  f.Add<PhysicsCollider3D>(e, c);
  return e;
}

// A mover creeping a few centimetres a tick, jumping, crowding among more
// triggers than are listed near one, a trigger switched off while the mover
// goes away and comes back, a static trigger moved by building the scene
// again, and two frames stepped in turn: at each step the signals are, in
// their order, those of trying every trigger.
TEST(PhysicsTriggers, ContactsOfAMoverAreThoseOfTryingEveryTriggerWhereverItGoes) {
  auto m = std::make_shared<MapAsset>();
  m->name = "near";
  AddBox(*m, V(3, 0, 0), V(0.5, 1, 0.5), 0, true);
  const int32_t far = AddBox(*m, V(-8, 0, 0), V(0.3, 1, 0.3), 0, true);
  for (int i = 0; i < 10; ++i) AddBox(*m, V(20 + 0.1 * i, 0, -0.5), V(0.3, 1, 0.3), 0, true);
  World w(m);
  Frame f = w.NewFrame();
  auto add = [&](bool trigger, FPVector3 at, FPVector3 half) { return AddBoxCollider(f, trigger, at, half); };
  const EntityRef mover = add(false, V(0, 0, 0), V(0.25, 0.5, 0.25));
  const EntityRef other = add(false, V(-3, 0, 0), V(0.25, 0.5, 0.25));  // keeps still
  std::vector<EntityRef> triggers = {add(true, V(1.5, 0, 0), V(0.3, 0.5, 0.3))};
  for (int i = 0; i < 20; ++i) triggers.push_back(add(true, V(20 + 0.05 * i, 0, 0.5), V(0.3, 0.5, 0.3)));
  triggers.push_back(add(true, V(-3, 0, 0), V(0.3, 0.5, 0.3)));  // on the still mover

  // The contacts of `g` by trying every pair, in their order, as the log names them.
  using Key = std::tuple<int32_t, int, int32_t>;  // mover, static ? 1 : 0, trigger
  auto contacts = [&](Frame& g) {
    std::map<Key, std::string> found;
    for (EntityRef a : {mover, other}) {
      const PhysicsCollider3D& ca = *g.Get<PhysicsCollider3D>(a);
      const Transform3D& ta = *g.Get<Transform3D>(a);
      const WorldShape sa = WorldShape::Place(ca.shape, ta.position, ta.rotation);
      const std::string name = "e" + std::to_string(a.index);
      for (EntityRef b : triggers) {
        const PhysicsCollider3D& cb = *g.Get<PhysicsCollider3D>(b);
        const Transform3D& tb = *g.Get<Transform3D>(b);
        const WorldShape sb = WorldShape::Place(cb.shape, tb.position, tb.rotation);
        if (cb.enabled && sa.Bounds().Overlaps(sb.Bounds()) && ShapesOverlap(sa, sb))
          found[{a.index, 0, b.index}] = name + ":e" + std::to_string(b.index);
      }
      for (int32_t i = 0; i < int32_t(m->physics.colliders.size()); ++i) {
        const StaticCollider3D& s = m->physics.colliders[size_t(i)];
        if (Physics3D::IsStaticColliderEnabled(g, i) && sa.Bounds().Overlaps(s.bounds) && ShapesOverlap(sa, s.world))
          found[{a.index, 1, i}] = name + ":s" + std::to_string(i);
      }
    }
    return found;
  };
  struct Seen {
    std::map<Key, std::string> contacts;
    size_t total = 0;
  };
  auto step = [&](Frame& g, Seen& seen, const std::string& what) {
    const std::map<Key, std::string> now = contacts(g);
    std::map<Key, std::string> all = seen.contacts;
    all.insert(now.begin(), now.end());
    std::vector<std::string> want;
    const std::string tick = std::to_string(g.Number() + 1);
    for (const auto& [key, name] : all)
      want.push_back(tick + (!now.count(key) ? " exit " : seen.contacts.count(key) ? " stay " : " enter ") + name);
    w.Rec().log.clear();
    w.Step(g);
    ASSERT_EQ(w.Rec().log, want) << what;
    seen.contacts = now;
    seen.total += now.size();
  };
  auto moveTo = [&](Frame& g, FPVector3 at) { g.Get<Transform3D>(mover)->position = at; };
  Seen inF;
  for (int i = 0; i <= 80; ++i) {  // through the entity trigger at 1.5 and the static one at 3
    moveTo(f, V(0.05 * i, 0.01 * (i % 3), 0));
    step(f, inF, "creeping, step " + std::to_string(i));
  }
  for (int i = 0; i < 8; ++i) {  // among 20 entity and 10 static triggers
    moveTo(f, V(19.8 + 0.1 * i, 0, 0));
    step(f, inF, "in the crowd, step " + std::to_string(i));
  }
  f.Get<PhysicsCollider3D>(triggers[0])->enabled = false;
  moveTo(f, V(1.4, 0, 0));
  step(f, inF, "back beside a trigger switched off");
  f.Get<PhysicsCollider3D>(triggers[0])->enabled = true;
  step(f, inF, "the trigger switched on again, unmoved");
  m->physics.colliders[size_t(far)].position = V(1.2, 0, 0);
  m->physics.Build();
  step(f, inF, "a static trigger moved onto the mover, the scene built again");

  Frame g = f;
  Seen inG = inF;
  g.Get<Transform3D>(triggers[0])->position = V(2.5, 0, 0);
  for (int i = 0; i < 12; ++i) {  // the two frames in turn, one's trigger elsewhere
    moveTo(f, V(1.2 + 0.1 * i, 0, 0));
    step(f, inF, "frame f, step " + std::to_string(i));
    moveTo(g, V(1.2 + 0.1 * i, 0, 0));
    step(g, inG, "frame g, step " + std::to_string(i));
  }
  EXPECT_GT(inF.total, 150u);  // enough contacts for the comparison to mean something
}


// A predicted session's pattern: each frame a copy of the verified frame is
// stepped several ticks ahead, the movers going one of two ways, then the
// verified frame steps one tick. The ticks stepped again meet the movers'
// earlier placements (or other ones), a trigger moved or switched off in
// between, and tick numbers ten apart; forty movers that start moving in one
// step have their records made mid-step. At each step the signals are, in
// their order, those of trying every trigger.
TEST(PhysicsTriggers, ContactsOfTicksSimulatedAgainAreThoseOfTryingEveryTrigger) {
  auto m = std::make_shared<MapAsset>();
  m->name = "again";
  const int32_t wall = AddBox(*m, V(2, 0, 0), V(0.5, 1, 20), 0, true);
  World w(m);
  Frame verified = w.NewFrame();
  auto add = [&](bool trigger, FPVector3 at, FPVector3 half) { return AddBoxCollider(verified, trigger, at, half); };
  std::vector<EntityRef> movers, triggers;
  for (int i = 0; i < 40; ++i) movers.push_back(add(false, V(0, 0, i), V(0.25, 0.5, 0.25)));
  for (int i = 0; i < 40; i += 3) triggers.push_back(add(true, V(1.2, 0, i), V(0.3, 0.5, 0.3)));

  using Key = std::tuple<int32_t, int, int32_t>;  // mover, static ? 1 : 0, trigger
  auto contacts = [&](Frame& g) {
    std::map<Key, std::string> found;
    for (EntityRef a : movers) {
      const PhysicsCollider3D& ca = *g.Get<PhysicsCollider3D>(a);
      const Transform3D& ta = *g.Get<Transform3D>(a);
      const WorldShape sa = WorldShape::Place(ca.shape, ta.position, ta.rotation);
      const std::string name = "e" + std::to_string(a.index);
      for (EntityRef b : triggers) {
        const PhysicsCollider3D& cb = *g.Get<PhysicsCollider3D>(b);
        const Transform3D& tb = *g.Get<Transform3D>(b);
        const WorldShape sb = WorldShape::Place(cb.shape, tb.position, tb.rotation);
        if (cb.enabled && sa.Bounds().Overlaps(sb.Bounds()) && ShapesOverlap(sa, sb))
          found[{a.index, 0, b.index}] = name + ":e" + std::to_string(b.index);
      }
      const StaticCollider3D& s = m->physics.colliders[size_t(wall)];
      if (Physics3D::IsStaticColliderEnabled(g, wall) && sa.Bounds().Overlaps(s.bounds) && ShapesOverlap(sa, s.world))
        found[{a.index, 1, wall}] = name + ":s" + std::to_string(wall);
    }
    return found;
  };
  // The contacts the frame's last step left, as its next step merges them.
  auto kept = [&](Frame& g) {
    std::map<Key, std::string> found;
    for (const TriggerContact& c : g.ResolveList(g.GetSingleton<PhysicsSceneState>()->contacts)) {
      const std::string name = "e" + std::to_string(c.entity.index);
      if (c.staticIndex >= 0) found[{c.entity.index, 1, c.staticIndex}] = name + ":s" + std::to_string(c.staticIndex);
      else found[{c.entity.index, 0, c.other.index}] = name + ":e" + std::to_string(c.other.index);
    }
    return found;
  };
  size_t total = 0;
  auto step = [&](Frame& g, const std::string& what) {
    const std::map<Key, std::string> before = kept(g), now = contacts(g);
    std::map<Key, std::string> all = before;
    all.insert(now.begin(), now.end());
    std::vector<std::string> want;
    const std::string tick = std::to_string(g.Number() + 1);
    for (const auto& [key, name] : all)
      want.push_back(tick + (!now.count(key) ? " exit " : before.count(key) ? " stay " : " enter ") + name);
    w.Rec().log.clear();
    w.Step(g);
    ASSERT_EQ(w.Rec().log, want) << what;
    total += now.size();
  };
  // Where mover i stands in tick t going one way or the other (none move before tick 3).
  auto place = [&](Frame& g, int32_t t, bool other) {
    for (size_t i = 0; i < movers.size(); ++i) {
      const double x = t < 3 ? 0 : 0.1 * (t % 30) + (other && i % 2 == 0 ? 0.35 : 0);
      g.Get<Transform3D>(movers[i])->position = V(x, 0, double(i));
    }
  };
  for (int frame = 0; frame < 60; ++frame) {
    Frame predicted = verified;
    for (int k = 1; k <= 8; ++k) {
      place(predicted, predicted.Number() + 1, frame % 2 == 1);
      step(predicted, "frame " + std::to_string(frame) + ", tick ahead " + std::to_string(k));
    }
    if (frame == 20) verified.Get<Transform3D>(triggers[2])->position = V(1.6, 0, 6);
    if (frame == 30) Physics3D::SetStaticColliderEnabled(verified, wall, false);
    if (frame == 35) Physics3D::SetStaticColliderEnabled(verified, wall, true);
    place(verified, verified.Number() + 1, false);
    step(verified, "frame " + std::to_string(frame) + ", verified");
  }
  EXPECT_GT(total, 2000u);  // enough contacts for the comparison to mean something
}

// A predicted session restores its prediction over the verified frame
// every frame, into the same frame, which mostly brings the same collider
// list back; the verified frame steps between the prediction's steps, here
// with a trigger of its own moved onto a mover for its step alone, or left
// there, or a trigger switched off in the prediction alone, and shots made
// ahead change the layout the restore undoes. At each step
// the signals are, in their order, those of trying every trigger.
TEST(PhysicsTriggers, ContactsOfAPredictionRestoredInPlaceAreThoseOfTryingEveryTrigger) {
  auto m = std::make_shared<MapAsset>();
  m->name = "restored";
  World w(m);
  Frame verified = w.NewFrame();
  auto add = [&](bool trigger, FPVector3 at) { return AddBoxCollider(verified, trigger, at, V(0.3, 0.5, 0.3)); };
  std::vector<EntityRef> movers, triggers;
  for (int i = 0; i < 4; ++i) movers.push_back(add(false, V(0, 0, 2 * i)));
  for (int i = 0; i < 4; ++i) triggers.push_back(add(true, V(0.4, 0, 2 * i)));
  const EntityRef roaming = add(true, V(5, 0, 0));
  triggers.push_back(roaming);

  // The contacts of `g` by trying every pair, and those its last step left.
  auto contacts = [&](Frame& g) {
    std::set<std::string> found;
    for (EntityRef a : movers)
      for (EntityRef b : triggers) {
        const PhysicsCollider3D& ca = *g.Get<PhysicsCollider3D>(a);
        const PhysicsCollider3D& cb = *g.Get<PhysicsCollider3D>(b);
        const Transform3D& ta = *g.Get<Transform3D>(a);
        const Transform3D& tb = *g.Get<Transform3D>(b);
        const WorldShape sa = WorldShape::Place(ca.shape, ta.position, ta.rotation);
        const WorldShape sb = WorldShape::Place(cb.shape, tb.position, tb.rotation);
        if (cb.enabled && sa.Bounds().Overlaps(sb.Bounds()) && ShapesOverlap(sa, sb))
          found.insert("e" + std::to_string(a.index) + ":e" + std::to_string(b.index));
      }
    return found;
  };
  auto kept = [&](Frame& g) {
    std::set<std::string> found;
    for (const TriggerContact& c : g.ResolveList(g.GetSingleton<PhysicsSceneState>()->contacts))
      found.insert("e" + std::to_string(c.entity.index) + ":e" + std::to_string(c.other.index));
    return found;
  };
  size_t total = 0;
  auto step = [&](Frame& g, const std::string& what) {
    const std::set<std::string> before = kept(g), now = contacts(g);
    std::set<std::string> want;
    const std::string tick = std::to_string(g.Number() + 1);
    for (const std::string& c : now) want.insert(tick + (before.count(c) ? " stay " : " enter ") + c);
    for (const std::string& c : before)
      if (!now.count(c)) want.insert(tick + " exit " + c);
    w.Rec().log.clear();
    w.Step(g);
    ASSERT_EQ(std::set<std::string>(w.Rec().log.begin(), w.Rec().log.end()), want) << what;
    ASSERT_EQ(w.Rec().log.size(), want.size()) << what;
    total += now.size();
  };
  Frame predicted = verified;
  for (int frame = 0; frame < 24; ++frame) {
    const std::string name = "frame " + std::to_string(frame);
    predicted = verified;
    for (int k = 1; k <= 3; ++k) {
      if (frame % 4 == 3 && k == 2) predicted.Get<PhysicsCollider3D>(triggers[1])->enabled = false;
      // A shot made ahead (no collider): the restore brings another layout
      // back, with the same collider list.
      if (k == 1) predicted.Add<Transform3D>(predicted.Create(), {V(9, 0, 0), {}});
      step(predicted, name + ", tick ahead " + std::to_string(k));
    }
    // Onto the second mover for the verified step alone (put back after it),
    // or, from frame 12 to 15, left there for the next restore.
    Transform3D& moved = *verified.Get<Transform3D>(roaming);
    if (frame % 3 != 0 || (frame >= 12 && frame < 16)) moved.position = V(0.4, 0, 2.2);
    step(verified, name + ", verified");
    if (frame < 12 || frame >= 16) moved.position = V(5, 0, 0);
  }
  EXPECT_GT(total, 150u);  // enough contacts for the comparison to mean something
}


// The step leaves the kept bytes of a collider or trigger transform
// uncompared while no write reached the storage they lie in since its last
// look, so a write must show whichever way it reached the frame: through a
// writable look-up, brought by a restore over the frame (one that moves only
// the stripes either side wrote, among them the frame's own writes it undoes
// from before the step's look), by a swap of the storage out and back (written
// or restored over while away), across pages the storage grew, or with the
// whole state replaced (a move, a snapshot). One trigger lies far from the
// mover's storage and from every other write; each case moves it onto the
// mover, switches its collider off and on, and moves it off, and each change
// must show at the next step as trying every pair finds it.
TEST(PhysicsTriggers, AWriteToAKeptTriggerShowsWhicheverWayItReachedTheFrame) {
  struct Place {
    bool onto = false;
    bool enabled = true;
  };
  // Writes only what differs: a writable look-up notes its component's
  // stripes even when nothing changes.
  auto put = [](Frame& g, EntityRef t, Place p) {
    const FPVector3 at = p.onto ? V(0.4, 0, 0) : V(5, 0, 0);
    if (std::as_const(g).Get<Transform3D>(t)->position != at) g.Get<Transform3D>(t)->position = at;
    if (bool(std::as_const(g).Get<PhysicsCollider3D>(t)->enabled) != p.enabled)
      g.Get<PhysicsCollider3D>(t)->enabled = p.enabled;
  };
  using Step = std::function<void(Frame&)>;
  struct Case {
    const char* what;
    // Brings `next` to the target of f (at `now`), by way of `verified`, a
    // frame f holds an earlier copy of.
    std::function<void(Frame& f, Frame& verified, EntityRef t, Place now, Place next, const Step& step)> write;
  };
  const std::vector<Case> cases = {
      {"a writable look-up", [&](Frame& f, Frame&, EntityRef t, Place, Place next, const Step&) { put(f, t, next); }},
      {"a restore bringing the other side's write",
       [&](Frame& f, Frame& verified, EntityRef t, Place, Place next, const Step&) {
         put(verified, t, next);
         f = verified;
       }},
      {"a restore undoing the frame's own write from before the step's look",
       [&](Frame& f, Frame& verified, EntityRef t, Place now, Place next, const Step& step) {
         put(verified, t, next);
         f = verified;
         put(f, t, now);
         step(f);
         step(f);
         f = verified;
       }},
      {"a swap out, a write away, a swap back",
       [&](Frame& f, Frame& verified, EntityRef t, Place, Place next, const Step&) {
         Frame away = verified;
         f.swap(away);
         put(away, t, next);
         f.swap(away);
       }},
      {"a swap out, a restore over it away, a swap back",
       [&](Frame& f, Frame& verified, EntityRef t, Place, Place next, const Step&) {
         Frame away = verified;
         f.swap(away);
         put(verified, t, next);
         away = verified;
         f.swap(away);
       }},
      {"a page grown, looked at, then a write",
       [&](Frame& f, Frame&, EntityRef t, Place, Place next, const Step& step) {
         (void)f.AllocateList<int64_t>(uint32_t{1} << 16);  // more than any page yet: one of its own
         step(f);
         step(f);
         put(f, t, next);
       }},
      {"a restore from a frame that grew a page",
       [&](Frame& f, Frame& verified, EntityRef t, Place, Place next, const Step&) {
         (void)verified.AllocateList<int64_t>(uint32_t{1} << 16);
         put(verified, t, next);
         f = verified;
       }},
      {"a move of another state in", [&](Frame& f, Frame&, EntityRef t, Place, Place next, const Step&) {
         Frame other = f;
         put(other, t, next);
         f = std::move(other);
       }},
      {"a snapshot restored", [&](Frame& f, Frame&, EntityRef t, Place, Place next, const Step&) {
         Frame other = f;
         put(other, t, next);
         const std::vector<uint8_t> bytes = other.Serialize();
         ByteReader in(bytes);
         ASSERT_TRUE(f.Deserialize(in));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto m = std::make_shared<MapAsset>();
    m->name = std::string("written ") + c.what;
    World w(m);
    Frame verified = w.NewFrame();
    const EntityRef mover = AddBoxCollider(verified, false, V(0, 0, 0), V(0.25, 0.5, 0.25));
    for (int i = 0; i < 24; ++i) AddBoxCollider(verified, true, V(10, 0, 2 * i), V(0.3, 0.5, 0.3));
    const EntityRef target = AddBoxCollider(verified, true, V(5, 0, 0), V(0.3, 0.5, 0.3));
    const std::string pair = "e" + std::to_string(mover.index) + ":e" + std::to_string(target.index);
    auto touching = [&](Frame& g) {
      const PhysicsCollider3D& ca = *std::as_const(g).Get<PhysicsCollider3D>(mover);
      const PhysicsCollider3D& cb = *std::as_const(g).Get<PhysicsCollider3D>(target);
      const Transform3D& ta = *std::as_const(g).Get<Transform3D>(mover);
      const Transform3D& tb = *std::as_const(g).Get<Transform3D>(target);
      const WorldShape sa = WorldShape::Place(ca.shape, ta.position, ta.rotation);
      const WorldShape sb = WorldShape::Place(cb.shape, tb.position, tb.rotation);
      return cb.enabled && sa.Bounds().Overlaps(sb.Bounds()) && ShapesOverlap(sa, sb);
    };
    auto touched = [&](Frame& g) {
      for (const TriggerContact& k : g.ReadList(std::as_const(g).GetSingleton<PhysicsSceneState>()->contacts))
        if (k.entity == mover && k.other == target) return true;
      return false;
    };
    const Step step = [&](Frame& g) {
      const bool before = touched(g), now = touching(g);
      std::vector<std::string> want;
      const std::string tick = std::to_string(g.Number() + 1);
      if (now) want.push_back(tick + (before ? " stay " : " enter ") + pair);
      else if (before) want.push_back(tick + " exit " + pair);
      w.Rec().log.clear();
      w.Step(g);
      ASSERT_EQ(w.Rec().log, want);
    };
    Frame f = verified;
    for (int k = 0; k < 3; ++k) step(f);
    Place now;
    for (const Place next : {Place{true, true}, Place{true, false}, Place{true, true}, Place{false, true}}) {
      SCOPED_TRACE(std::string(next.onto ? "onto" : "off") + (next.enabled ? ", on" : ", switched off"));
      const bool was = touching(f);
      c.write(f, verified, target, now, next, step);
      ASSERT_NE(touching(f), was);  // the step must find another contact than its last look did
      step(f);
      step(f);
      now = next;
    }
  }
}

}  // namespace
}  // namespace ht
