// Orientation helpers: Euler angles round-trip through Quaternion::Euler, signed angles
// take the axis's sense.
#include <gtest/gtest.h>

#include "platform/engine/orientation.h"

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

TEST(OrientationTest, SignedAngleFollowsTheAxis) {
  EXPECT_NEAR(SignedAngle({0, 0, 1}, {0, 1, 0}, {1, 0, 0}), -90, 1e-4f);
  EXPECT_NEAR(SignedAngle({0, 1, 0}, {0, 0, 1}, {1, 0, 0}), 90, 1e-4f);
  EXPECT_NEAR(Angle({1, 0, 0}, {-1, 0, 0}), 180, 1e-3f);
  EXPECT_EQ(Angle({}, {1, 0, 0}), 0);
}

}  // namespace
}  // namespace ht
