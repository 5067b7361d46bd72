// Immediate queries read a frame and write nothing to it: asked through a const frame
// (as client views ask the verified one), they give the answers the writable form gives
// and leave the frame's state and checksum as they were.
#include <gtest/gtest.h>

#include <utility>

#include "platform/simengine/physics_queries.h"
#include "platform/simengine/tests/world_fixture.h"

namespace ht {
namespace {
using namespace ht::testing;

TEST(PhysicsReadOnly, QueriesThroughAConstFrameAnswerAsBeforeAndChangeNothing) {
  auto map = std::make_shared<MapAsset>();
  map->name = "readonly";
  AddBox(*map, V(2.5, 0, 0), V(0.5, 2, 2), 0);
  AddBox(*map, V(5.5, 0, 0), V(0.5, 2, 2), 1, /*trigger=*/true);
  World w(map);
  Frame f = w.NewFrame();
  EntityRef ball = f.Create();
  f.Add<Transform3D>(ball, {V(4, 0, 0), {}});
  PhysicsCollider3D c;
  c.shape = Shape3D::Sphere(F(0.5));
  f.Add<PhysicsCollider3D>(ball, c);
  Physics3D::SetStaticColliderEnabled(f, 0, true);  // the frame has its own collider states
  w.Step(f);
  const uint64_t before = f.Checksum();
  const Frame& view = std::as_const(f);

  const auto line = Physics3D::LineCast(view, V(0, 0, 0), V(10, 0, 0), -1);
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(line->staticIndex, 0);
  const auto all = Physics3D::LineCastAll(view, V(0, 0, 0), V(10, 0, 0), -1);
  EXPECT_EQ(all.size(), 3u);
  const auto swept = Physics3D::SphereCastAll(view, V(0, 0, 0), F(0.25), V(10, 0, 0), -1, kHitStatic);
  EXPECT_EQ(swept.size(), 1u) << "the trigger is not asked for";
  const auto touching = Physics3D::OverlapSphere(view, V(4, 0, 0), F(1.2), -1);
  ASSERT_EQ(touching.size(), 3u) << "the ball, the wall and the trigger";
  EXPECT_EQ(touching[0].entity, ball);
  // The same answers as before, and the frame as it was.
  const auto writable = Physics3D::OverlapSphere(f, V(4, 0, 0), F(1.2), -1);
  ASSERT_EQ(writable.size(), touching.size());
  for (size_t i = 0; i < touching.size(); ++i) EXPECT_EQ(writable[i].castDistance, touching[i].castDistance);
  EXPECT_EQ(f.Checksum(), before);
}

}  // namespace
}  // namespace ht
