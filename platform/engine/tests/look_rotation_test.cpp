// Turning objects to look at a point: forward onto the direction, up as near the asked
// up as that allows, and the cases where up gives no guidance.
#include <gtest/gtest.h>

#include "platform/engine/game_object.h"
#include "platform/engine/math.h"
#include "platform/engine/tests/test_engine.h"

namespace ht::test {
namespace {

TEST(LookRotationTest, ForwardGoesOntoTheDirectionAndUpStaysSquareToIt) {
  struct Case {
    Vector3 forward, up, expectForward, expectUp;
  };
  const Case cases[] = {
      {{1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}},
      {{0, 0, -3}, {0, 1, 0}, {0, 0, -1}, {0, 1, 0}},
      {{0, -1, 0}, {0, 0, 1}, {0, -1, 0}, {0, 0, 1}},        // looking down, top to +z
      {{1, 1, 0}, {0, 1, 0}, {0.7071068f, 0.7071068f, 0}, {-0.7071068f, 0.7071068f, 0}},
      {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 0, -1}},         // up along forward: the shortest turn
      {{0, 0, -1}, {0, 0, 1}, {0, 0, -1}, {0, 1, 0}},        // straight back with up along it
  };
  for (const Case& c : cases) {
    const Quaternion q = Quaternion::LookRotation(c.forward, c.up);
    EXPECT_TRUE(ApproxEqual(q * Vector3{0, 0, 1}, c.expectForward, 1e-5f)) << c.forward.x << c.forward.y << c.forward.z;
    EXPECT_TRUE(ApproxEqual(q * Vector3{0, 1, 0}, c.expectUp, 1e-5f)) << c.forward.x << c.forward.y << c.forward.z;
  }
  EXPECT_EQ(Quaternion::LookRotation({0, 0, 0}), Quaternion::Identity());
}

class LookAtTest : public EngineTest {};

TEST_F(LookAtTest, AChildLooksAtAWorldPointWhateverItsParentsTurn) {
  GameObject* parent = GameObject::Create("Parent");
  parent->transform().SetLocalRotation(Quaternion::Euler(0, 90, 0));
  parent->transform().SetLocalPosition({1, 0, 0});
  GameObject* child = GameObject::Create("Child", &parent->transform());
  child->transform().LookAt({1, 0, 5});
  EXPECT_TRUE(ApproxEqual(child->transform().rotation() * Vector3{0, 0, 1}, {0, 0, 1}, 1e-5f));
  EXPECT_TRUE(ApproxEqual(child->transform().rotation() * Vector3{0, 1, 0}, {0, 1, 0}, 1e-5f));
}

}  // namespace
}  // namespace ht::test
