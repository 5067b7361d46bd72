// The follow camera's kept looks: after any change of what a look reads of the frame (an
// entity collider added, moved, switched off or put on another layer, a static collider
// switched off, another mask) the answer is the casts' answer on that frame, and an
// unchanged frame asks the casts nothing again.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "client/view/world/camera_looks.h"
#include "platform/simengine/frame.h"
#include "platform/simengine/physics_queries.h"
#include "platform/simengine/tests/world_fixture.h"

namespace ht::test {
namespace {

using namespace ht::testing;

// A wall on layer 0 across x = -4..-3, behind a rig at the origin.
std::shared_ptr<MapAsset> WallBehind() {
  auto m = std::make_shared<MapAsset>();
  m->name = "wall-behind";
  AddBox(*m, V(-3.5, 0, 0), V(0.5, 2, 2), 0);
  return m;
}

bool Cast(const Frame& f, FPVector3 at, FP radius, FPVector3 rig, int32_t mask) {
  return !Physics3D::OverlapSphere(f, at, radius, mask, kHitAll).empty() ||
         Physics3D::LineCast(f, at, rig, mask, kHitAll).has_value();
}

TEST(CameraLooks, EachChangeOfTheCollidersALookReadsGivesTheCastsAnswerAgain) {
  World world(WallBehind());
  Frame f = world.NewFrame();
  const FPVector3 rig = V(0, 0, 0), free = V(-2, 0, 0), inWall = V(-3.2, 0, 0);
  const FP radius = F(0.3);
  EntityRef ball = f.Create();
  f.Add<Transform3D>(ball, {V(0, 5, 0), {}});
  PhysicsCollider3D c;
  c.shape = Shape3D::Sphere(F(0.2));
  f.Add<PhysicsCollider3D>(ball, c);
  auto collider = [&]() -> PhysicsCollider3D& { return *f.Get<PhysicsCollider3D>(ball); };
  auto moveBall = [&](FPVector3 to) { f.Get<Transform3D>(ball)->position = to; };

  struct Step {
    std::string what;
    std::function<void()> change;
    int32_t mask;
    FPVector3 at;
    bool blocked;
  } steps[] = {
      {"the wall's side of the rig, clear", [] {}, 1, free, false},
      {"inside the wall", [] {}, 1, inWall, true},
      {"the ball moved between the place and the rig", [&] { moveBall(V(-1, 0, 0)); }, 1, free, true},
      {"the ball moved away", [&] { moveBall(V(0, 5, 0)); }, 1, free, false},
      {"the ball back, on a layer the mask leaves out", [&] { collider().layer = 1; moveBall(V(-1, 0, 0)); }, 1, free,
       false},
      {"another mask, taking that layer", [] {}, 2, free, true},
      {"the ball switched off", [&] { collider().enabled = false; }, 2, free, false},
      {"the ball on again, on the mask's layer", [&] { collider().enabled = true; collider().layer = 0; }, 1, free,
       true},
      {"the ball destroyed", [&] { f.Destroy(ball); }, 1, free, false},
      {"the wall switched off", [&] { Physics3D::SetStaticColliderEnabled(f, 0, false); }, 1, inWall, false},
      {"the wall on again", [&] { Physics3D::SetStaticColliderEnabled(f, 0, true); }, 1, inWall, true},
  };
  CameraLooks looks;
  for (const Step& s : steps) {
    s.change();
    looks.Against(f, s.mask);
    EXPECT_EQ(Cast(f, s.at, radius, rig, s.mask), s.blocked) << s.what << " (the fixture)";
    EXPECT_EQ(looks.Blocked(f, s.at, radius, rig), s.blocked) << s.what;
    // The same look again, on the same frame, is the kept answer.
    const size_t kept = looks.keptCount();
    looks.Against(f, s.mask);
    EXPECT_EQ(looks.Blocked(f, s.at, radius, rig), s.blocked) << s.what << ", asked again";
    EXPECT_EQ(looks.keptCount(), kept) << s.what << ": an unchanged frame kept its answers";
  }
}

TEST(CameraLooks, AnotherPlaceRadiusOrRigIsLookedAtAfresh) {
  World world(WallBehind());
  Frame f = world.NewFrame();
  CameraLooks looks;
  looks.Against(f, 1);
  EXPECT_FALSE(looks.Blocked(f, V(-2, 0, 0), F(0.3), V(0, 0, 0)));
  EXPECT_TRUE(looks.Blocked(f, V(-2, 0, 0), F(1.2), V(0, 0, 0))) << "a sphere reaching the wall";
  EXPECT_TRUE(looks.Blocked(f, V(-2, 0, 0), F(0.3), V(-5, 0, 0))) << "a rig beyond the wall";
  EXPECT_TRUE(looks.Blocked(f, V(-3.5, 0, 0), F(0.3), V(0, 0, 0))) << "in the wall";
  EXPECT_EQ(looks.keptCount(), 4u);
}

}  // namespace
}  // namespace ht::test
