#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/simengine/character_controller.h"
#include "platform/simengine/character_ground_contact.h"
#include "platform/simengine/physics_geometry.h"
#include "platform/simengine/physics_queries.h"
#include "platform/simengine/tests/world_fixture.h"

namespace ht {
namespace {
using namespace ht::testing;

// Floor at y = 0 for x < 20. A 20 degree ramp rises along +x from x = 2 to a
// platform; a 60 degree ramp rises along -z from z = -2. The platform ends at
// x = 20: a ledge 1 above the lower floor beyond it.
std::shared_ptr<MapAsset> Course() {
  auto m = std::make_shared<MapAsset>();
  m->name = "course";
  AddBox(*m, V(10, -0.5, 0), V(10, 0.5, 10));  // floor, top y = 0
  auto ramp = [&](double degrees, FPVector3 axis, FPVector3 topCentre, FPVector3 half) {
    FPQuaternion q = FPQuaternion::AngleAxis(F(degrees), axis);
    FPVector3 c = topCentre - (q * FPVector3::Up()) * half.Y;
    AddBox(*m, c, half, 0, false, q);
  };
  // 20 degrees over a run of 4: rise 4 * tan(20) = 1.456.
  ramp(20, FPVector3::Forward(), V(4, 0.728, 6), V(2.128, 0.25, 1.5));
  AddBox(*m, V(10, 1.456 - 0.5, 6), V(4, 0.5, 1.5));  // platform at the ramp's top, x 6..14
  ramp(60, FPVector3::Right(), V(4, 1.5, -3.732), V(2, 0.25, 2));    // steep: toward -z
  AddBox(*m, V(30, -1.5, 0), V(10, 0.5, 10));                        // lower floor beyond the ledge, top -1
  return m;
}

EntityRef Walker(Frame& f, FPVector3 at) {
  EntityRef e = f.Create();
  f.Add<Transform3D>(e, {at, {}});
  CharacterController3DConfig config;
  config.maxSlope = FP(45);
  CharacterController::Init(f, e, config);
  return e;
}

void Walk(World& w, Frame& f, EntityRef e, FPVector3 dir, int ticks) {
  for (int i = 0; i < ticks; ++i) {
    CharacterController::Move(f, e, dir);
    w.Step(f);
  }
}

TEST(CharacterController, StandsOnTheFloorAndIsGrounded) {
  World w(Course());
  Frame f = w.NewFrame();
  EntityRef e = Walker(f, V(1, 0.5, 0));
  Walk(w, f, e, {}, 60);
  EXPECT_TRUE(f.Get<CharacterController3D>(e)->grounded);
  EXPECT_NEAR(D(f.Get<Transform3D>(e)->position.Y), 0.0, 0.02);
}

// A sphere whose centre is exactly its radius from a face touches it and is
// not sunk into it: a depth of a raw unit on every resting contact would
// push a standing controller up on every pass.
TEST(CharacterController, ASphereRestingOnAFaceHasNoDepth) {
  const WorldShape box = WorldShape::Place(Shape3D::Box(V(2, 2, 2)), {}, {});
  const FPVector3 axes[] = {FPVector3::Right(), -FPVector3::Right(), FPVector3::Up(),
                            -FPVector3::Up(),   FPVector3::Forward(), -FPVector3::Forward()};
  for (int64_t rRaw : {int64_t{22938}, int64_t{32768}, int64_t{19661}, int64_t{45875}, int64_t{65537}}) {
    const FP r = FP::FromRaw(rRaw);
    for (const FPVector3& axis : axes) {
      SCOPED_TRACE("radius raw " + std::to_string(rRaw));
      const FPVector3 face = axis * FP(2);
      FPVector3 n;
      FP depth;
      ASSERT_TRUE(SpherePenetration(box, face + axis * r, r, FP::FromRaw(655), n, depth));
      EXPECT_EQ(depth.raw, 0);
      EXPECT_EQ(n, axis);
      ASSERT_TRUE(SpherePenetration(box, face + axis * (r - FP::FromRaw(3)), r, FP::FromRaw(655), n, depth));
      EXPECT_EQ(depth.raw, 3);
    }
  }
}

// The quick answer for a sphere over an axis-aligned box's top is the one
// SpherePenetration gives, to the bit, wherever it answers: over the face,
// on its rim, beside it, resting, sunk, within and beyond the skin, and so
// near the face that the square of the gap rounds to zero. Turned boxes and
// other shapes are left to SpherePenetration.
TEST(CharacterController, TheQuickGroundContactAgreesWithSpherePenetration) {
  std::mt19937_64 random(12);
  auto pick = [&](int64_t lo, int64_t hi) {
    return lo + int64_t(random() % uint64_t(hi - lo + 1));
  };
  const FP skin = FP::FromRaw(655);
  int touches = 0, nones = 0, left = 0;
  for (int i = 0; i < 40000; ++i) {
    const FPVector3 centre{FP::FromRaw(pick(-300000, 300000)), FP::FromRaw(pick(-300000, 300000)),
                           FP::FromRaw(pick(-300000, 300000))};
    // Some extents of zero, to meet a flat box.
    FPVector3 half{FP::FromRaw(pick(0, 4) == 0 ? 0 : pick(1, 200000)), FP::FromRaw(pick(0, 100000)),
                   FP::FromRaw(pick(0, 200000))};
    if (i % 13 == 0) half.Y = -half.Y;  // a restored state may hold any extents
    FPQuaternion turn = FPQuaternion::Identity();
    if (i % 10 == 0) turn = FPQuaternion::AngleAxis(FP::FromRaw(pick(-5000000, 5000000)), FPVector3::Up());
    Shape3D shape = Shape3D::Box(half);
    if (i % 17 == 0) shape = Shape3D::Sphere(half.Y);
    const WorldShape s = WorldShape::Place(shape, centre, turn);
    const FP r = FP::FromRaw(pick(1, 40000));
    // Over the face, on its rim or just past it, from sunk to beyond the skin.
    auto across = [&](FP extent) {
      switch (pick(0, 3)) {
        case 0: return extent;
        case 1: return -extent;
        case 2: return extent + FP::FromRaw(pick(1, 3));
        default: return FP::FromRaw(pick(-extent.raw, extent.raw));
      }
    };
    FP up = FP::FromRaw(pick(-20000, r.raw + skin.raw + 20000));
    if (i % 5 == 0) up = r + skin + FP::FromRaw(pick(-2, 2));  // at the skin's edge
    if (i % 7 == 0) up = FP::FromRaw(pick(1, 300));  // the gap's square rounds to zero below 256
    if (i % 11 == 0) up = r;                          // resting
    const FPVector3 c = s.center + FPVector3{across(half.X), half.Y + up, across(half.Z)};
    FPVector3 quickNormal, normal;
    FP quickDepth, depth;
    const CharacterController::GroundContact quick =
        CharacterController::SphereOverBoxTop(s, c, r, skin, quickNormal, quickDepth);
    if (quick == CharacterController::GroundContact::Unknown) {
      ++left;
      continue;
    }
    const bool touching = SpherePenetration(s, c, r, skin, normal, depth);
    SCOPED_TRACE(::testing::Message() << "case " << i);
    ASSERT_EQ(touching, quick == CharacterController::GroundContact::Touch);
    if (!touching) {
      ++nones;
      continue;
    }
    ++touches;
    ASSERT_EQ(quickNormal, normal);
    ASSERT_EQ(quickDepth.raw, depth.raw);
  }
  // Every kind of answer came up.
  EXPECT_GT(touches, 5000);
  EXPECT_GT(nones, 2000);
  EXPECT_GT(left, 5000);
}

TEST(CharacterController, ClimbsAWalkableSlope) {
  World w(Course());
  Frame f = w.NewFrame();
  EntityRef e = Walker(f, V(0.5, 0, 6));
  Walk(w, f, e, FPVector3::Right(), 20);
  Walk(w, f, e, FPVector3::Right(), 70);  // 4 units/s for a little over a second
  FPVector3 p = f.Get<Transform3D>(e)->position;
  EXPECT_GT(D(p.X), 4.0);
  // On the ramp the feet follow its surface: y = (x - 2) tan 20.
  double expected = (D(p.X) - 2.0) * std::tan(20.0 * 3.14159265 / 180.0);
  EXPECT_NEAR(D(p.Y), std::min(expected, 1.456), 0.12);
  EXPECT_TRUE(f.Get<CharacterController3D>(e)->grounded);
}

TEST(CharacterController, IsStoppedByASteeperSlopeAndSlidesAlongWalls) {
  World w(Course());
  Frame f = w.NewFrame();
  EntityRef e = Walker(f, V(4, 0, -0.5));
  Walk(w, f, e, FPVector3::Back(), 180);  // toward -z, into the 60 degree ramp
  FPVector3 p = f.Get<Transform3D>(e)->position;
  EXPECT_LT(D(p.Y), 0.35);  // it never got up the ramp
  EXPECT_GT(D(p.Z), -3.2);  // held at the foot of the ramp (it meets the floor at z = -2.87)
  // Pushing diagonally into it slides along it (x keeps growing).
  double x0 = D(p.X);
  Walk(w, f, e, V(0.7, 0, -0.7), 30);
  EXPECT_GT(D(f.Get<Transform3D>(e)->position.X), x0 + 0.5);
}

// A rail at the height of the second sphere and a beam over the upper ones
// meet in a narrow wedge: the beam pushes the capsule back into the rail
// after the rail pushed it out, which only a second pass over the second
// sphere finds. Each tick the walker must end outside both.
TEST(CharacterController, DrivenIntoAWedgeOfRailAndBeamEndsOutsideBoth) {
  auto map = Course();
  struct Bar {
    FPVector3 centre, half;
    FPQuaternion rotation;
  };
  std::vector<Bar> bars;
  const std::pair<double, FPVector3> layout[] = {{15.0, V(0, 0.65, 0)}, {-15.0, V(0, 1.6, 0)}};
  for (const auto& [degrees, height] : layout) {
    const FPQuaternion q = FPQuaternion::AngleAxis(F(degrees), FPVector3::Up());
    const FPVector3 half = V(3, degrees > 0 ? 0.1 : 0.4, 0.1);
    // Each bar's inner face runs from the apex at (6, 0) back toward -x;
    // the bar lies on the far side of it from the wedge's middle.
    const FPVector3 middle = V(6, 0, 0) + height - q * V(3, 0, 0);
    FPVector3 away = q * FPVector3::Forward();
    if ((away.Z < fp::Zero) != (middle.Z < fp::Zero)) away = -away;
    const FPVector3 centre = middle + away * half.Z;
    AddBox(*map, centre, half, 0, false, q);
    bars.push_back({centre, half, q});
  }
  World w(map);
  Frame f = w.NewFrame();
  EntityRef e = Walker(f, V(1, 0, 0.05));
  for (int tick = 0; tick < 120; ++tick) {
    Walk(w, f, e, V(1, 0, 0.1), 1);
    const FPVector3 p = f.Get<Transform3D>(e)->position;
    for (const Bar& bar : bars) {
      const FPVector3 local = bar.rotation.Conjugate() * (p - bar.centre);
      const double outside = std::abs(D(local.Z)) - D(bar.half.Z);
      ASSERT_GT(outside, 0.3 - 0.02) << "tick " << tick;
    }
  }
}

// Controllers with different slope limits, moved one after the other, each
// keep their own limit.
TEST(CharacterController, WalkersWithDifferentSlopeLimitsEachKeepTheirOwn) {
  World w(Course());
  Frame f = w.NewFrame();
  EntityRef climber = Walker(f, V(3, 0, -0.5));
  f.Get<CharacterController3D>(climber)->maxSlope = FP(70);
  EntityRef walker = Walker(f, V(5, 0, -0.5));
  double climberTop = 0, walkerTop = 0;
  for (int i = 0; i < 90; ++i) {
    CharacterController::Move(f, climber, FPVector3::Back());
    CharacterController::Move(f, walker, FPVector3::Back());
    w.Step(f);
    climberTop = std::max(climberTop, D(f.Get<Transform3D>(climber)->position.Y));
    walkerTop = std::max(walkerTop, D(f.Get<Transform3D>(walker)->position.Y));
  }
  EXPECT_GT(climberTop, 1.0);   // up the 60 degree ramp
  EXPECT_LT(walkerTop, 0.35);   // held at its foot
}

// A beam across the floor from y = 1.2 up: a walker 2 tall is held by it,
// one 0.9 tall passes under. Their moves alternate, so each move's spheres
// must be its own capsule's.
TEST(CharacterController, WalkersOfDifferentHeightsEachKeepTheirOwnSpheres) {
  auto m = Course();
  AddBox(*m, V(3.5, 1.6, 0), V(0.5, 0.4, 3));
  World w(m);
  Frame f = w.NewFrame();
  EntityRef tall = Walker(f, V(1, 0, -1));
  EntityRef low = Walker(f, V(1, 0, 1));
  f.Get<CharacterController3D>(low)->height = F(0.9);
  for (int i = 0; i < 90; ++i) {
    CharacterController::Move(f, tall, FPVector3::Right());
    CharacterController::Move(f, low, FPVector3::Right());
    w.Step(f);
  }
  EXPECT_LT(D(f.Get<Transform3D>(tall)->position.X), 3.0 - 0.29);
  EXPECT_GT(D(f.Get<Transform3D>(low)->position.X), 5.0);
}

TEST(CharacterController, FallsOffALedgeAndLandsGrounded) {
  World w(Course());
  Frame f = w.NewFrame();
  EntityRef e = Walker(f, V(19, 0, 0));
  Walk(w, f, e, {}, 10);
  ASSERT_TRUE(f.Get<CharacterController3D>(e)->grounded);
  bool leftGround = false;
  for (int i = 0; i < 120; ++i) {
    CharacterController::Move(f, e, i < 30 ? FPVector3::Right() : FPVector3::Zero());
    w.Step(f);
    if (!f.Get<CharacterController3D>(e)->grounded) leftGround = true;
  }
  EXPECT_TRUE(leftGround);
  EXPECT_TRUE(f.Get<CharacterController3D>(e)->grounded);
  EXPECT_NEAR(D(f.Get<Transform3D>(e)->position.Y), -1.0, 0.02);
  EXPECT_GT(D(f.Get<Transform3D>(e)->position.X), 20.0);
}

TEST(CharacterController, MaxSpeedAndVerticalVelocityAreWritable) {
  World w(Course());
  Frame f = w.NewFrame();
  EntityRef e = Walker(f, V(1, 0, 0));
  Walk(w, f, e, {}, 5);
  f.Get<CharacterController3D>(e)->maxSpeed = fp::Zero;
  Walk(w, f, e, FPVector3::Right(), 30);
  EXPECT_NEAR(D(f.Get<Transform3D>(e)->position.X), 1.0, 1e-3);
  f.Get<CharacterController3D>(e)->velocity.Y = FP(5);
  Walk(w, f, e, {}, 5);
  EXPECT_GT(D(f.Get<Transform3D>(e)->position.Y), 0.3);
  EXPECT_FALSE(f.Get<CharacterController3D>(e)->grounded);
}

// A walker heading +x from x = 1 meets a wall whose near face is at x = 3.
// Each row changes one thing about the wall; only a solid, enabled wall in
// the controller's mask that is not the walker's own collider stops it.
TEST(CharacterController, EntityCollidersBlockOnlyWhenSolidEnabledAndInTheMask) {
  struct Case {
    const char* name;
    bool enabled, trigger, ownCollider;
    int32_t layer;
    double yawDegrees;
    bool stops;
  };
  const Case cases[] = {
      {"solid wall", true, false, false, 7, 0, true},
      {"turned wall", true, false, false, 7, 30, true},
      {"disabled wall", false, false, false, 7, 0, false},
      {"trigger", true, true, false, 7, 0, false},
      {"layer outside the mask", true, false, false, 1, 0, false},
      {"the walker's own collider", true, false, true, 7, 0, false},
  };
  // The walker's end, each tick's move walking every entity collider or the
  // blockers sorted out for that tick (which must come to the same bits).
  auto walk = [](const Case& c, bool withBlockers) {
    World w(Course());
    Frame f = w.NewFrame();
    EntityRef walker = Walker(f, V(1, 0, 0));
    const int32_t mask = ~int32_t(1 << 1);  // all but layer 1
    f.Get<CharacterController3D>(walker)->layerMask = mask;
    EntityRef wall = c.ownCollider ? walker : f.Create();
    const FPQuaternion q = FPQuaternion::AngleAxis(F(c.yawDegrees), FPVector3::Up());
    if (!c.ownCollider) f.Add<Transform3D>(wall, {V(3.5, 0, 0), q});
    PhysicsCollider3D collider;
    // Half depth 0.5 along the wall's own x, wide enough that a walker
    // sliding along the turned one does not reach its end.
    collider.shape = c.ownCollider ? Shape3D::Box(V(0.3, 0.75, 0.3), V(0, 0.75, 0))
                                   : Shape3D::Box(V(0.5, 1.5, 8), V(0, 1.5, 0));
    collider.layer = c.layer;
    collider.isTrigger = c.trigger;
    collider.enabled = c.enabled;
    f.Add(wall, collider);
    for (int i = 0; i < 90; ++i) {
      if (withBlockers) {
        const CharacterController::MoveBlockers blockers(f, mask);
        CharacterController::Move(f, walker, *f.Get<CharacterController3D>(walker),
                                  *f.Get<Transform3D>(walker), FPVector3::Right(), 0, blockers);
      } else {
        CharacterController::Move(f, walker, FPVector3::Right());
      }
      w.Step(f);
    }
    return f.Get<Transform3D>(walker)->position;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FPVector3 p = walk(c, false);
    const FPQuaternion q = FPQuaternion::AngleAxis(F(c.yawDegrees), FPVector3::Up());
    EXPECT_EQ(walk(c, true), p);
    if (c.stops) {
      // Held a radius (0.3) in front of the near face, measured across the wall.
      const FPVector3 local = q.Conjugate() * (p - V(3.5, 0, 0));
      EXPECT_LT(D(local.X), -0.5 - 0.29);
      EXPECT_GT(D(local.X), -0.5 - 0.35);
    } else {
      EXPECT_GT(D(p.X), 5.0);
    }
  }
}

// One blocker list kept over a whole walk toward a wall at x = 3..4. What
// it cannot serve (a wall added after it, a move on a layer it was not
// made for, more solid colliders than it holds) goes to the walk over
// every collider; a kept wall is tested live. The last row breaks the
// promise the list is made on, and shows the walks do take the list.
TEST(CharacterController, AKeptBlockerListServesOnlyWhatItCanSee) {
  enum class Change {
    None,
    WallAddedAfter,
    ListForOtherLayers,
    MoreThanTheListHolds,
    WallOffAfter,
    FloorOffAfter,
    TriggerMadeSolidAfter
  };
  struct Case {
    const char* name;
    Change change;
    bool sameAsFullWalk;
    bool stops;
  };
  const Case cases[] = {
      {"nothing changed", Change::None, true, true},
      {"wall added after the list", Change::WallAddedAfter, true, true},
      {"list made for other layers", Change::ListForOtherLayers, true, true},
      {"more solid colliders than the list holds", Change::MoreThanTheListHolds, true, true},
      {"kept wall switched off after the list", Change::WallOffAfter, true, false},
      // The statics' states are read live: the walker drops under the wall.
      {"floor switched off after the list", Change::FloorOffAfter, true, false},
      {"trigger made solid after the list", Change::TriggerMadeSolidAfter, false, false},
  };
  const int32_t mask = ~int32_t(1 << 1);  // the floor's layer 0 and the wall's 7 among them
  auto walk = [&](const Case& c, bool withList) {
    World w(Course());
    Frame f = w.NewFrame();
    EntityRef walker = Walker(f, V(1, 0, 0));
    std::optional<CharacterController::MoveBlockers> list;
    auto makeList = [&] {
      if (withList) list.emplace(f, c.change == Change::ListForOtherLayers ? int32_t(1 << 2) : mask);
    };
    if (c.change == Change::MoreThanTheListHolds) {
      // Posts along the far side of the floor, all on the wall's layer.
      for (int i = 0; i < 60; ++i) {
        EntityRef post = f.Create();
        f.Add<Transform3D>(post, {V(-9 + 0.3 * i, 0, 9), {}});
        PhysicsCollider3D collider;
        collider.shape = Shape3D::Box(V(0.1, 0.5, 0.1), V(0, 0.5, 0));
        collider.layer = 7;
        f.Add(post, collider);
      }
    }
    if (c.change == Change::WallAddedAfter) makeList();
    EntityRef wall = f.Create();
    f.Add<Transform3D>(wall, {V(3.5, 0, 0), {}});
    PhysicsCollider3D collider;
    collider.shape = Shape3D::Box(V(0.5, 1.5, 3), V(0, 1.5, 0));
    collider.layer = 7;
    collider.isTrigger = c.change == Change::TriggerMadeSolidAfter;
    f.Add(wall, collider);
    Physics3D::EnsureSceneState(f);
    if (c.change != Change::WallAddedAfter) makeList();
    if (c.change == Change::WallOffAfter) f.Get<PhysicsCollider3D>(wall)->enabled = false;
    if (c.change == Change::FloorOffAfter) Physics3D::SetStaticColliderEnabled(f, 0, false);
    if (c.change == Change::TriggerMadeSolidAfter) f.Get<PhysicsCollider3D>(wall)->isTrigger = false;
    for (int i = 0; i < 90; ++i) {
      if (list)
        CharacterController::Move(f, walker, *f.Get<CharacterController3D>(walker),
                                  *f.Get<Transform3D>(walker), FPVector3::Right(), mask, *list);
      else
        CharacterController::Move(f, walker, FPVector3::Right(), mask);
    }
    return f.Get<Transform3D>(walker)->position;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FPVector3 p = walk(c, true);
    if (c.sameAsFullWalk) EXPECT_EQ(p, walk(c, false));
    if (c.stops) EXPECT_LT(D(p.X), 3.0 - 0.29);
    else EXPECT_GT(D(p.X), 5.0);
  }
}

// The static colliders near a mover are kept from tick to tick; what is
// kept belongs to one build of one scene. A walker standing at x = 3 with
// nothing near it keeps the colliders there; a wall whose face is at
// x = 3.2, a little inside its radius, in another scene (another map, or
// this one rebuilt) pushes an entity standing there in the same slot out.
TEST(CharacterController, KeptStaticCollidersServeOnlyTheSceneTheyCameFrom) {
  auto addWall = [](MapAsset& m) { AddBox(m, V(3.7, 1.5, 0), V(0.5, 1.5, 3)); };
  auto standAtThree = [](World& w) {
    Frame f = w.NewFrame();
    EntityRef walker = Walker(f, V(3, 0, 0));
    Walk(w, f, walker, {}, 10);
    return D(f.Get<Transform3D>(walker)->position.X);
  };
  {
    World open(Course());
    EXPECT_NEAR(standAtThree(open), 3.0, 1e-6);
    auto walled = Course();
    addWall(*walled);
    World other(walled);
    EXPECT_NEAR(standAtThree(other), 2.9, 0.01);
  }
  World w(Course());
  EXPECT_NEAR(standAtThree(w), 3.0, 1e-6);
  addWall(w.Map());
  w.Map().physics.Build();
  EXPECT_NEAR(standAtThree(w), 2.9, 0.01);
}

// A walk up a ramp onto the platform and back gives the same bits from a
// restored frame (the kept colliders then come from ticks the frame has not
// reached) and from an entity in another slot (nothing kept for it yet).
TEST(CharacterController, AMoveIsTheSameWhateverWasKeptBefore) {
  World w(Course());
  auto run = [&](Frame& f, EntityRef e, int ticks) {
    std::vector<FPVector3> path;
    for (int i = 0; i < ticks; ++i) {
      const FPVector3 dir = i % 90 < 60 ? FPVector3::Right() : -FPVector3::Right();
      CharacterController::Move(f, e, dir);
      path.push_back(f.Get<Transform3D>(e)->position);
    }
    return path;
  };
  Frame f = w.NewFrame();
  EntityRef walker = Walker(f, V(1, 0, 6));
  run(f, walker, 60);
  const Frame saved = f;
  const std::vector<FPVector3> ahead = run(f, walker, 240);
  f = saved;
  EXPECT_EQ(run(f, walker, 240), ahead);

  Frame other = w.NewFrame();
  for (int i = 0; i < 7; ++i) other.Create();  // another slot for the walker
  EntityRef second = Walker(other, V(1, 0, 6));
  ASSERT_NE(second.index, walker.index);
  run(other, second, 60);
  EXPECT_EQ(run(other, second, 240), ahead);
}

// A walker standing still makes the same move tick after tick, which a move
// kept from the tick before answers. Each move must still be the one made
// afresh (by a copy of the match's context, which keeps nothing) as the world around
// it changes between ticks: an entity box comes, moves and goes, the floor
// is switched off and on, and the same standing move is made on another
// frame whose floor is off.
TEST(CharacterController, AStandingWalkersMoveFollowsEveryChangeAroundIt) {
  World w(Course());
  Frame f = w.NewFrame();
  EntityRef walker = Walker(f, V(1, 0, 0));
  Walk(w, f, walker, {}, 30);  // settled on the floor
  ASSERT_TRUE(f.Get<CharacterController3D>(walker)->grounded);
  EntityRef box = f.Create();
  f.Add<Transform3D>(box, {V(1.6, 0, 0), {}});
  PhysicsCollider3D collider;
  collider.shape = Shape3D::Box(V(0.3, 1, 0.3), V(0, 1, 0));
  collider.enabled = false;
  f.Add(box, collider);
  struct Step {
    const char* what;
    std::function<void(Frame&)> change;
  };
  const std::vector<Step> steps = {
      {"nothing", {}},
      {"nothing again", {}},
      {"a box switched on at its side", [&](Frame& g) { g.Get<PhysicsCollider3D>(box)->enabled = true; }},
      {"the box stays", {}},
      {"the box pushed a little closer", [&](Frame& g) { g.Get<Transform3D>(box)->position.X -= F(0.05); }},
      {"the box stays again", {}},
      {"the box grown", [&](Frame& g) { g.Get<PhysicsCollider3D>(box)->shape.extents.X += F(0.05); }},
      {"the box switched off", [&](Frame& g) { g.Get<PhysicsCollider3D>(box)->enabled = false; }},
      {"still", {}},
      {"the floor switched off", [](Frame& g) { Physics3D::SetStaticColliderEnabled(g, 0, false); }},
      {"falling", {}},
      {"the floor back", [](Frame& g) { Physics3D::SetStaticColliderEnabled(g, 0, true); }},
      {"standing", {}},
      {"standing still", {}},
  };
  auto afresh = [&](const Frame& from) {
    const SimulationContext unkept = *from.Context();
    Frame g = from;
    g.SetContext(&unkept);
    CharacterController::Move(g, walker, {});
    return std::make_pair(g.Get<Transform3D>(walker)->position, *g.Get<CharacterController3D>(walker));
  };
  auto same = [](const CharacterController3D& a, const CharacterController3D& b) {
    return a.velocity == b.velocity && a.groundNormal == b.groundNormal && bool(a.grounded) == bool(b.grounded);
  };
  for (const Step& step : steps) {
    if (step.change) step.change(f);
    const auto want = afresh(f);
    CharacterController::Move(f, walker, {});
    EXPECT_EQ(f.Get<Transform3D>(walker)->position, want.first) << step.what;
    EXPECT_TRUE(same(*f.Get<CharacterController3D>(walker), want.second)) << step.what;
    // The same standing move on another frame, whose floor is off.
    Frame other = f;
    Physics3D::SetStaticColliderEnabled(other, 0, false);
    const auto wantOther = afresh(other);
    CharacterController::Move(other, walker, {});
    EXPECT_EQ(other.Get<Transform3D>(walker)->position, wantOther.first) << step.what << " (other frame)";
    w.Step(f);
  }
  EXPECT_TRUE(f.Get<CharacterController3D>(walker)->grounded);
}

// A standing move that leaves the feet where they are may still change the
// controller (a restored state's ground normal, grounded flag or vertical
// velocity is set right by it). Made again from the same state, which a move
// kept from the first time answers, it must give the same change: only a
// move that changed nothing at all may leave the controller unwritten.
TEST(CharacterController, AKeptStandingMoveStillGivesWhatItChanged) {
  World w(Course());
  struct Case {
    const char* what;
    std::function<void(CharacterController3D&)> write;
  };
  const std::vector<Case> cases = {
      {"a tilted ground normal", [](CharacterController3D& c) { c.groundNormal = FPVector3::Right(); }},
      {"not grounded", [](CharacterController3D& c) { c.grounded = false; }},
      {"falling a little", [](CharacterController3D& c) { c.velocity.Y = F(-0.5); }},
      {"nothing", [](CharacterController3D&) {}},
  };
  auto same = [](const CharacterController3D& a, const CharacterController3D& b) {
    return a.velocity == b.velocity && a.groundNormal == b.groundNormal && bool(a.grounded) == bool(b.grounded);
  };
  for (const Case& k : cases) {
    Frame f = w.NewFrame();
    EntityRef walker = Walker(f, V(1, 0, 0));
    Walk(w, f, walker, {}, 30);  // settled on the floor
    k.write(*f.Get<CharacterController3D>(walker));
    const Frame before = f;
    // Made afresh, by a copy of the match's context (which keeps nothing).
    const SimulationContext unkept = *f.Context();
    Frame fresh = before;
    fresh.SetContext(&unkept);
    CharacterController::Move(fresh, walker, {});
    const FPVector3 feet = fresh.Get<Transform3D>(walker)->position;
    const CharacterController3D want = *fresh.Get<CharacterController3D>(walker);
    for (int again = 0; again < 3; ++again) {
      f = before;
      CharacterController::Move(f, walker, {});
      EXPECT_EQ(f.Get<Transform3D>(walker)->position, feet) << k.what << " #" << again;
      EXPECT_TRUE(same(*f.Get<CharacterController3D>(walker), want)) << k.what << " #" << again;
    }
  }
}

// A wall switched off lets the walker through; switched on again while the
// walker stands in it, the walker is pushed out sideways and stays on the floor.
TEST(CharacterController, AWallLoweredLetsTheWalkerThroughAndARaisedOnePushesItOut) {
  World w(Course());
  Frame f = w.NewFrame();
  EntityRef walker = Walker(f, V(1, 0, 0));
  EntityRef wall = f.Create();
  f.Add<Transform3D>(wall, {V(3.5, 0, 0), {}});
  PhysicsCollider3D collider;
  collider.shape = Shape3D::Box(V(0.5, 1.5, 3), V(0, 1.5, 0));
  collider.layer = 7;
  f.Add(wall, collider);

  Walk(w, f, walker, FPVector3::Right(), 60);
  const double held = D(f.Get<Transform3D>(walker)->position.X);
  EXPECT_LT(held, 3.0 - 0.29);
  f.Get<PhysicsCollider3D>(wall)->enabled = false;
  // Walk until the feet are inside the wall's footprint, then raise it.
  for (int i = 0; i < 60 && D(f.Get<Transform3D>(walker)->position.X) < 3.2; ++i)
    Walk(w, f, walker, FPVector3::Right(), 1);
  ASSERT_GT(D(f.Get<Transform3D>(walker)->position.X), 3.2);
  f.Get<PhysicsCollider3D>(wall)->enabled = true;
  Walk(w, f, walker, {}, 10);
  const double x = D(f.Get<Transform3D>(walker)->position.X);
  EXPECT_TRUE(x < 3.0 - 0.29 || x > 4.0 + 0.29) << x;
  // Out sideways, not down through the floor under the wall.
  EXPECT_NEAR(D(f.Get<Transform3D>(walker)->position.Y), 0.0, 0.02);
  EXPECT_TRUE(f.Get<CharacterController3D>(walker)->grounded);
}

// The top of an entity box is ground: the walker stands on it, grounded,
// and follows it down by its ground snap when it walks off a step.
TEST(CharacterController, StandsOnAnEntityBox) {
  World w(Course());
  Frame f = w.NewFrame();
  EntityRef box = f.Create();
  f.Add<Transform3D>(box, {V(1, 0, 0), {}});
  PhysicsCollider3D collider;
  collider.shape = Shape3D::Box(V(1, 0.1, 1), V(0, 0.1, 0));  // top at y = 0.2
  f.Add(box, collider);
  EntityRef walker = Walker(f, V(1, 0.5, 0));
  Walk(w, f, walker, {}, 60);
  EXPECT_TRUE(f.Get<CharacterController3D>(walker)->grounded);
  EXPECT_NEAR(D(f.Get<Transform3D>(walker)->position.Y), 0.2, 0.02);
}

}  // namespace
}  // namespace ht
