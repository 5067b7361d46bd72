// The rotation products the transforms compose with give glm's results to the bit, so
// the poses, the drawn pictures and every kept world placement stay what they were
// when every product went through glm.
#include <gtest/gtest.h>

#include <cstring>
#include <glm/gtc/quaternion.hpp>
#include <random>

#include "platform/engine/math.h"
#include "platform/engine/rotation_products.h"

namespace ht {
namespace {

bool Same(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool Same(Quaternion a, glm::quat b) { return Same(a.x, b.x) && Same(a.y, b.y) && Same(a.z, b.z) && Same(a.w, b.w); }
bool Same(Vector3 a, glm::vec3 b) { return Same(a.x, b.x) && Same(a.y, b.y) && Same(a.z, b.z); }

TEST(RotationProductsTest, QuaternionProductsAndRotatedVectorsMatchGlmToTheBit) {
  std::mt19937 draw(38);
  std::uniform_real_distribution<float> any(-3.f, 3.f);
  auto unit = [&] {
    const glm::quat q = glm::normalize(glm::quat(any(draw), any(draw), any(draw), any(draw)));
    return Quaternion{q.x, q.y, q.z, q.w};
  };
  auto toGlm = [](Quaternion q) { return glm::quat(q.w, q.x, q.y, q.z); };
  // Unit rotations as the bones hold them, and also unnormalised ones and the identity.
  for (int i = 0; i < 2000; ++i) {
    const Quaternion a = i % 7 == 0 ? Quaternion{any(draw), any(draw), any(draw), any(draw)} : unit();
    const Quaternion b = i % 11 == 0 ? Quaternion::Identity() : unit();
    const Vector3 v{any(draw) * 100, any(draw), i % 5 == 0 ? 0.f : any(draw) * 1e-3f};
    const glm::quat product = toGlm(a) * toGlm(b);
    const glm::vec3 turned = toGlm(a) * glm::vec3(v.x, v.y, v.z);
    ASSERT_TRUE(Same(rotation::Product(a, b), product)) << i;
    ASSERT_TRUE(Same(a * b, product)) << i;
    ASSERT_TRUE(Same(rotation::Rotate(a, v), turned)) << i;
    ASSERT_TRUE(Same(a * v, turned)) << i;
  }
}

}  // namespace
}  // namespace ht
