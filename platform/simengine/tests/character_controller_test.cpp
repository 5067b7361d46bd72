#include <gtest/gtest.h>

#include <cmath>

#include "platform/simengine/character_controller.h"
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

}  // namespace
}  // namespace ht
