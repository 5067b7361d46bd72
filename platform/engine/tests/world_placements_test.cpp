// WorldPlacements against the transforms' own reads and writes: the same operations on
// two copies of one tree, one through the kept placements, the other through Transform,
// must give the same values bit for bit, with runs of reads restarted at anchors whose
// lines are kept between runs while the tree changes under them.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "platform/engine/rotation_products.h"
#include "platform/engine/tests/test_engine.h"
#include "platform/engine/transform.h"
#include "platform/engine/world_placements.h"

namespace ht {
namespace {

// Bit for bit: a long run of turns can drive both trees to the same NaN, which float
// equality would call a difference.
template <typename T>
bool SameBits(const T& a, const T& b) { return std::memcmp(&a, &b, sizeof(T)) == 0; }

class WorldPlacementsTest : public test::EngineTest {
 protected:
  // A turned, scaled root with a chain deeper than any rig (70 levels) and short
  // branches off it, every level placed off the identity.
  std::vector<Transform*> MakeTree(const char* name) {
    std::vector<Transform*> nodes;
    Transform* root = &GameObject::Create(name)->transform();
    root->localPosition = {3, -1, 2};
    root->localRotation = Quaternion::Euler(10, 35, -5);
    root->localScale = {2, 2, 2};
    nodes.push_back(root);
    Transform* last = root;
    for (int i = 1; i < 70; ++i) {
      Transform* t = &GameObject::Create("n", last)->transform();
      t->localPosition = {0.1f * float(i % 7), 0.5f, -0.03f * float(i % 5)};
      t->localRotation = Quaternion::Euler(float(i % 11), float(i % 13) - 6, float(i % 3));
      t->localScale = i % 9 == 0 ? Vector3{1.5f, 1.5f, 1.5f} : Vector3::One();
      nodes.push_back(t);
      if (i == 4 || i == 20 || i == 40)
        for (Transform* at = t; at == t || nodes.size() % 4 != 0;) {
          at = &GameObject::Create("b", at)->transform();
          at->localPosition = {0.2f, 0, 0.1f * float(nodes.size() % 3)};
          at->localRotation = Quaternion::Euler(0, float(nodes.size() % 17), 4);
          nodes.push_back(at);
        }
      last = t;
    }
    return nodes;
  }
};

TEST_F(WorldPlacementsTest, KeptPlacementsReadAndWriteAsTheTransformsDo) {
  const std::vector<Transform*> kept = MakeTree("kept");
  const std::vector<Transform*> fresh = MakeTree("fresh");
  ASSERT_EQ(kept.size(), fresh.size());
  WorldPlacements placed;
  std::mt19937 draw(7);
  auto pick = [&] {
    // Mostly the shallow part of the tree, where the reads are kept.
    const size_t deep = draw() % 4 == 0 ? kept.size() : 30;
    return size_t(draw() % deep);
  };
  size_t anchor = 0;
  for (int step = 0; step < 6000; ++step) {
    const size_t i = pick();
    const Vector3 p{float(draw() % 100) * 0.1f, 1, -2};
    const Quaternion q = Quaternion::Euler(float(draw() % 90), 20, float(draw() % 30));
    switch (draw() % 9) {
      case 0: placed.SetPosition(*kept[i], p); fresh[i]->SetPosition(p); break;
      case 1: placed.SetRotation(*kept[i], q); fresh[i]->SetRotation(q); break;
      case 2:  // a change made outside, then reported
        kept[i]->localPosition = fresh[i]->localPosition = p;
        placed.Changed(*kept[i]);
        break;
      case 3: placed.Clear(); break;
      case 4:  // a run restarted at the same anchor or another
        if (draw() % 2 == 0) anchor = pick();
        placed.Restart(*kept[anchor]);
        break;
      case 5: {  // between runs, a change made outside and not reported: the line notices
        const size_t at = draw() % 2 == 0 ? i : size_t(draw() % (anchor + 1));
        if (draw() % 2 == 0)
          kept[at]->localRotation = fresh[at]->localRotation = q;
        else
          kept[at]->localScale = fresh[at]->localScale = Vector3{1, float(draw() % 3) + 0.5f, 1};
        placed.Restart(*kept[anchor]);
        break;
      }
      default:
        ASSERT_TRUE(SameBits(placed.Position(*kept[i]), fresh[i]->position())) << "step " << step << ", node " << i;
        ASSERT_TRUE(SameBits(placed.Rotation(*kept[i]), fresh[i]->rotation())) << "step " << step << ", node " << i;
        break;
    }
    ASSERT_TRUE(SameBits(kept[i]->localPosition, fresh[i]->localPosition)) << "step " << step;
    ASSERT_TRUE(SameBits(kept[i]->localRotation, fresh[i]->localRotation)) << "step " << step;
  }
}

// Child, Point and Transform::rotation() compose in vector lanes; each lane must give
// what the plain composition gives (Rotate and Product term by term), to the bit, for any
// floats: signed zeros, tiny and huge values and infinities among them. A NaN only has to
// stay a NaN: which of two NaNs an operation passes on follows the order of its operands,
// which the compiler may swap in either form.
TEST_F(WorldPlacementsTest, PlacementsPointsAndRotationsAreThePlainCompositionToTheBit) {
  std::mt19937 draw(11);
  const float specials[] = {0.f, -0.f, 1.f, -1.f, 0.5f, 1e-40f, -1e-40f, 3e38f, -3e38f,
                            std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN(), std::bit_cast<float>(0xFFC01234u)};
  auto any = [&] {
    switch (draw() % 4) {
      case 0: return specials[draw() % std::size(specials)];
      case 1: return std::bit_cast<float>(uint32_t(draw()));  // any bits
      default: return std::uniform_real_distribution<float>(-4, 4)(draw);
    }
  };
  auto same = [](const float* a, const float* b, size_t n) {
    for (size_t k = 0; k < n; ++k)
      if (std::bit_cast<uint32_t>(a[k]) != std::bit_cast<uint32_t>(b[k]) && !(std::isnan(a[k]) && std::isnan(b[k])))
        return false;
    return true;
  };
  Transform& child = GameObject::Create("child")->transform();
  // A chain of three under a root, for rotation(): the plain form multiplies down it.
  Transform* chain[4] = {&GameObject::Create("c0")->transform()};
  for (int i = 1; i < 4; ++i) chain[i] = &GameObject::Create("c", chain[i - 1])->transform();
  for (int round = 0; round < 200000; ++round) {
    const WorldPlacement parent{{any(), any(), any()}, {any(), any(), any(), any()}, {any(), any(), any()}};
    child.localPosition = {any(), any(), any()};
    child.localRotation = {any(), any(), any(), any()};
    child.localScale = {any(), any(), any()};
    const WorldPlacement plain{parent.position + rotation::Rotate(parent.rotation, Vector3::Scale(parent.scale, child.localPosition)),
                               rotation::Product(parent.rotation, child.localRotation),
                               Vector3::Scale(parent.scale, child.localScale)};
    const WorldPlacement composed = parent.Child(child);
    ASSERT_TRUE(same(&composed.position.x, &plain.position.x, 3)) << "round " << round;
    ASSERT_TRUE(same(&composed.rotation.x, &plain.rotation.x, 4)) << "round " << round;
    ASSERT_TRUE(same(&composed.scale.x, &plain.scale.x, 3)) << "round " << round;
    const Vector3 point = parent.Point(child.localScale);
    const Vector3 plainPoint = parent.position + rotation::Rotate(parent.rotation, Vector3::Scale(parent.scale, child.localScale));
    ASSERT_TRUE(same(&point.x, &plainPoint.x, 3)) << "round " << round;
    Quaternion down;
    for (int i = 0; i < 4; ++i) {
      chain[i]->localRotation = {any(), any(), any(), any()};
      down = i == 0 ? chain[0]->localRotation : rotation::Product(down, chain[i]->localRotation);
    }
    const Quaternion turned = chain[3]->rotation();
    ASSERT_TRUE(same(&turned.x, &down.x, 4)) << "round " << round;
  }
}

}  // namespace
}  // namespace ht
