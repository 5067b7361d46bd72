// Orientation helpers: Euler angles round-trip through Quaternion::Euler, look rotations
// face where they are told, signed angles take the axis's sense.
#include <gtest/gtest.h>

#include "platform/engine/orientation.h"
#include "platform/engine/tests/test_engine.h"
#include "platform/engine/transform.h"

namespace ht {
namespace {

bool SameRotation(Quaternion a, Quaternion b) {
  float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  return std::abs(std::abs(dot) - 1) < 1e-5f;
}

TEST(OrientationTest, EulerAnglesGiveTheRotationBack) {
  const Vector3 cases[] = {{0, 0, 0}, {30, 0, 0}, {-30, 0, 0}, {0, 120, 0}, {10, 200, -35}, {80, -45, 170}, {90, 30, 0}};
  for (Vector3 e : cases) {
    Quaternion q = Quaternion::Euler(e.x, e.y, e.z);
    Vector3 back = EulerAngles(q);
    EXPECT_TRUE(SameRotation(Quaternion::Euler(back.x, back.y, back.z), q)) << e.x << "," << e.y << "," << e.z;
    for (float a : {back.x, back.y, back.z}) {
      EXPECT_GE(a, 0);
      EXPECT_LT(a, 360);
    }
  }
  // A pitch down of 30 degrees reads as 330, which clamps fold back to -30.
  EXPECT_NEAR(EulerAngles(Quaternion::Euler(-30, 0, 0)).x, 330, 1e-3f);
}

TEST(OrientationTest, LookRotationFacesForwardWithUpAsNearAsItCan) {
  const Vector3 forwards[] = {{1, 0, 0}, {0, 0, -3}, {1, 1, 1}, {0, 1, 0}, {0, -2, 0}};
  for (Vector3 f : forwards) {
    Quaternion q = LookRotation(f);
    float len = Vector3::Distance(f, {});
    EXPECT_TRUE(ApproxEqual(q * Vector3{0, 0, 1}, f * (1 / len), 1e-5f)) << f.x << "," << f.y << "," << f.z;
  }
  EXPECT_GT((LookRotation({1, 0, 1}) * Vector3{0, 1, 0}).y, 0.999f);
  EXPECT_EQ(LookRotation({}), Quaternion::Identity());
}

TEST(OrientationTest, SignedAngleFollowsTheAxis) {
  EXPECT_NEAR(SignedAngle({0, 0, 1}, {0, 1, 0}, {1, 0, 0}), -90, 1e-4f);
  EXPECT_NEAR(SignedAngle({0, 1, 0}, {0, 0, 1}, {1, 0, 0}), 90, 1e-4f);
  EXPECT_NEAR(Angle({1, 0, 0}, {-1, 0, 0}), 180, 1e-3f);
  EXPECT_EQ(Angle({}, {1, 0, 0}), 0);
}

class OrientationObjectsTest : public test::EngineTest {};

TEST_F(OrientationObjectsTest, LookAtTurnsAnObjectToFaceItsTarget) {
  Transform& parent = GameObject::Create("parent")->transform();
  parent.localRotation = Quaternion::Euler(0, 90, 0);
  Transform& t = GameObject::Create("child", &parent)->transform();
  t.localPosition = {0, 1, 0};
  LookAt(t, {0, 1, 5});
  EXPECT_TRUE(ApproxEqual(Forward(t), {0, 0, 1}, 1e-5f));
  EXPECT_TRUE(ApproxEqual(Up(t), {0, 1, 0}, 1e-5f));
  // A target on the object itself leaves it as it is.
  Quaternion before = t.rotation();
  LookAt(t, t.position());
  EXPECT_TRUE(SameRotation(t.rotation(), before));
}

}  // namespace
}  // namespace ht
