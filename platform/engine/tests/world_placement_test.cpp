// The world placements the transforms keep, against a walk from the root composed afresh
// at every read: whatever moved in between (a parent, a grandparent, a sibling, a new
// parent), every world read gives what the walk gives, bit for bit; and the composition
// itself against the plain arithmetic.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/engine/rotation_products.h"
#include "platform/engine/tests/test_engine.h"
#include "platform/engine/transform.h"

namespace ht {
namespace {

// Bit for bit: a long run of turns can drive a tree to a NaN, which float equality would
// call a difference from itself.
template <typename T>
bool SameBits(const T& a, const T& b) { return std::memcmp(&a, &b, sizeof(T)) == 0; }

// The reference: each level composed from the root down at every read, nothing kept.
WorldPlacement Walk(const Transform& t) {
  if (t.parent() == nullptr) return {t.localPosition(), t.localRotation(), t.localScale()};
  return Walk(*t.parent()).Child(t);
}
// The rotation and scale as the products of the levels' own, root first.
Quaternion WalkRotation(const Transform& t) {
  if (t.parent() == nullptr) return t.localRotation();
  return rotation::Product(WalkRotation(*t.parent()), t.localRotation());
}
Vector3 WalkScale(const Transform& t) {
  if (t.parent() == nullptr) return t.localScale();
  return Vector3::Scale(WalkScale(*t.parent()), t.localScale());
}

// Every world read of `t` against the walk; the first difference, or "" when none.
std::string DifferenceFromWalk(const Transform& t) {
  const WorldPlacement walk = Walk(t);
  const Vector3 point{0.25f, -1.5f, 2};
  if (!SameBits(t.world(), walk)) return "world()";
  const Vector3 position = t.parent() == nullptr ? t.localPosition() : Walk(*t.parent()).Point(t.localPosition());
  if (!SameBits(t.position(), position)) return "position()";
  if (!SameBits(t.rotation(), WalkRotation(t))) return "rotation()";
  if (!SameBits(t.lossyScale(), WalkScale(t))) return "lossyScale()";
  if (!SameBits(t.TransformPoint(point), walk.Point(point))) return "TransformPoint()";
  if (!SameBits(t.InverseTransformPoint(point), walk.InversePoint(point))) return "InverseTransformPoint()";
  const WorldPlacement parent = t.parent() == nullptr ? WorldPlacement{{}, Quaternion::Identity(), Vector3::One()}
                                                      : Walk(*t.parent());
  if (!SameBits(t.parentWorld(), parent)) return "parentWorld()";
  return "";
}

Transform& Place(Transform& t, Vector3 position, Vector3 euler, float scale = 1) {
  t.SetLocalPosition(position);
  t.SetLocalRotation(Quaternion::Euler(euler.x, euler.y, euler.z));
  t.SetLocalScale({scale, scale, scale});
  return t;
}

using TransformPlacementTest = test::EngineTest;

// Moves its object's parent as it goes and reads its own placement there: the object is
// destroyed but still among the parent's children, so the move marks it.
class MovesParentAsItGoes final : public Component {
 public:
  void OnDestroy() override {
    transform().parent()->SetLocalPosition({-4, 3, 0});
    (void)transform().position();
  }
};

// root - parent - child - grandchild, with the child's sibling beside it and a second
// root to move under. Each case reads every transform (so all are kept), changes the
// tree, and reads again.
TEST_F(TransformPlacementTest, KeptPlacementsFollowEveryChangeAboveThem) {
  struct Tree {
    Transform *root, *parent, *child, *grandchild, *sibling, *other;
  };
  struct Case {
    const char* name;
    std::function<void(const Tree&)> change;
  };
  const Case cases[] = {
      {"the parent moved", [](const Tree& t) { t.parent->SetLocalPosition({4, 0, -1}); }},
      {"the parent turned", [](const Tree& t) { t.parent->SetLocalRotation(Quaternion::Euler(0, 70, 10)); }},
      {"the parent scaled", [](const Tree& t) { t.parent->SetLocalScale({3, 3, 3}); }},
      {"the root moved in the world", [](const Tree& t) { t.root->SetPosition({-5, 2, 9}); }},
      {"the child turned in the world", [](const Tree& t) { t.child->SetRotation(Quaternion::Euler(30, 0, 0)); }},
      {"the child placed under a held parent placement",
       [](const Tree& t) {
         t.child->SetPositionUnder(t.parent->world(), {1, 1, 1});
         t.child->SetRotationUnder(t.parent->world(), Quaternion::Euler(5, 6, 7));
       }},
      {"the grandparent changed between two reads",
       [](const Tree& t) {
         t.root->SetLocalRotation(Quaternion::Euler(0, -40, 0));
         (void)t.grandchild->position();
         t.root->SetLocalPosition({0, 7, 0});
       }},
      {"the grandparent changed after the child, before any read",
       [](const Tree& t) {
         t.child->SetLocalPosition({0, 2, 0});
         t.root->SetLocalScale({0.5f, 0.5f, 0.5f});
       }},
      {"a setter on the child's sibling", [](const Tree& t) { t.sibling->SetLocalPosition({-3, 0, 0}); }},
      {"the child put after its sibling, then the parent moved",
       [](const Tree& t) {
         t.child->SetSiblingIndex(1);
         t.parent->SetLocalPosition({0, 5, 0});
       }},
      {"the sibling put first, then the parent turned",
       [](const Tree& t) {
         t.sibling->SetSiblingIndex(0);
         t.parent->SetLocalRotation(Quaternion::Euler(0, 0, 30));
       }},
      {"the sibling destroyed, then the parent moved",
       [](const Tree& t) {
         Object::Destroy(t.sibling->gameObject());
         t.parent->SetLocalPosition({0, 5, 0});
       }},
      // A turn of its own alone composes only the world rotation anew: whatever else moves
      // before the read must still be composed.
      {"the child turned, then the parent moved, before any read",
       [](const Tree& t) {
         t.child->SetLocalRotation(Quaternion::Euler(0, 0, 50));
         t.parent->SetLocalPosition({2, 2, 0});
       }},
      {"the child turned, then moved and scaled itself, before any read",
       [](const Tree& t) {
         t.child->SetLocalRotation(Quaternion::Euler(0, 0, 50));
         t.child->SetLocalPosition({0, 3, 0});
         t.child->SetLocalScale({2, 2, 2});
       }},
      {"the parent turned, then the child turned, before any read",
       [](const Tree& t) {
         t.parent->SetLocalRotation(Quaternion::Euler(25, 0, 0));
         t.child->SetLocalRotation(Quaternion::Euler(0, 0, 50));
       }},
      {"the child turned, read, turned again",
       [](const Tree& t) {
         t.child->SetLocalRotation(Quaternion::Euler(0, 0, 50));
         (void)t.child->rotation();
         t.child->SetLocalRotation(Quaternion::Euler(-30, 10, 0));
         (void)t.grandchild->position();
         t.child->SetRotation(Quaternion::Euler(5, 5, 5));
       }},
      {"the child turned, then made a root",
       [](const Tree& t) {
         t.child->SetLocalRotation(Quaternion::Euler(0, 0, 50));
         t.child->SetParent(nullptr, false);
       }},
      {"the child moved under the other root, world placement kept",
       [](const Tree& t) { t.child->SetParent(t.other, true); }},
      {"the child moved under the other root, local placement kept",
       [](const Tree& t) { t.child->SetParent(t.other, false); }},
      {"the child moved under its sibling, then the sibling moved",
       [](const Tree& t) {
         t.child->SetParent(t.sibling, false);
         (void)t.grandchild->rotation();
         t.sibling->SetLocalRotation(Quaternion::Euler(90, 0, 0));
       }},
      {"the child made a root, then its old parent moved",
       [](const Tree& t) {
         t.child->SetParent(nullptr, false);
         t.parent->SetLocalPosition({8, 8, 8});
       }},
      {"the parent moved as the child went, then moved again",
       [](const Tree& t) {
         t.child->gameObject()->AddComponent<MovesParentAsItGoes>();
         Object::Destroy(t.child->gameObject());
         t.parent->SetLocalPosition({1, -6, 0});
       }},
      {"the child destroyed and read, then its parent moved",
       [](const Tree& t) {
         Object::Destroy(t.child->gameObject());
         (void)t.grandchild->position();
         t.parent->SetLocalPosition({1, -6, 0});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tree t;
    t.root = &Place(GameObject::Create("root")->transform(), {1, 2, 3}, {10, 20, 30}, 2);
    t.parent = &Place(GameObject::Create("parent", t.root)->transform(), {0, 1, 0}, {0, 45, 0});
    t.child = &Place(GameObject::Create("child", t.parent)->transform(), {0.5f, 0, 0.25f}, {-20, 0, 5}, 1.5f);
    t.grandchild = &Place(GameObject::Create("grandchild", t.child)->transform(), {0, 0, 1}, {0, 0, 90});
    t.sibling = &Place(GameObject::Create("sibling", t.parent)->transform(), {0, -1, 0}, {15, 15, 15});
    t.other = &Place(GameObject::Create("other")->transform(), {-2, 0, 4}, {0, 180, 0}, 0.5f);
    const Transform* all[] = {t.root, t.parent, t.child, t.grandchild, t.sibling, t.other};
    for (const Transform* at : all) ASSERT_EQ(DifferenceFromWalk(*at), "") << at->gameObject()->name;
    c.change(t);
    for (const Transform* at : all) EXPECT_EQ(DifferenceFromWalk(*at), "") << at->gameObject()->name;
    for (const Transform* at : all) EXPECT_EQ(DifferenceFromWalk(*at), "") << at->gameObject()->name << ", read again";
    Frame();
  }
}

// A turned, scaled root with a chain deeper than any rig (70 levels) and short branches
// off it, changed, moved and read in a long random run: every read is the walk's.
TEST_F(TransformPlacementTest, KeptPlacementsAreTheWalkThroughARandomRunOfChanges) {
  std::vector<Transform*> nodes;
  Transform* root = &Place(GameObject::Create("root")->transform(), {3, -1, 2}, {10, 35, -5}, 2);
  nodes.push_back(root);
  Transform* last = root;
  for (int i = 1; i < 70; ++i) {
    Transform* t = &Place(GameObject::Create("n", last)->transform(), {0.1f * float(i % 7), 0.5f, -0.03f * float(i % 5)},
                          {float(i % 11), float(i % 13) - 6, float(i % 3)}, i % 9 == 0 ? 1.5f : 1);
    nodes.push_back(t);
    if (i == 4 || i == 20 || i == 40)
      for (Transform* at = t; at == t || nodes.size() % 4 != 0;) {
        at = &Place(GameObject::Create("b", at)->transform(), {0.2f, 0, 0.1f * float(nodes.size() % 3)},
                    {0, float(nodes.size() % 17), 4});
        nodes.push_back(at);
      }
    last = t;
  }
  std::mt19937 draw(7);
  for (int step = 0; step < 6000; ++step) {
    // Mostly the shallow part of the tree, where a change has the most below it.
    Transform& t = *nodes[draw() % (draw() % 4 == 0 ? nodes.size() : 30)];
    const Vector3 p{float(draw() % 100) * 0.1f, 1, -2};
    const Quaternion q = Quaternion::Euler(float(draw() % 90), 20, float(draw() % 30));
    switch (draw() % 10) {
      case 0: t.SetLocalPosition(p); break;
      case 1: t.SetLocalRotation(q); break;
      case 2: t.SetLocalScale({1, float(draw() % 3) + 0.5f, 1}); break;
      case 3: t.SetPosition(p); break;
      case 4: t.SetRotation(q); break;
      case 5: {  // under another node that is not below it
        Transform& to = *nodes[draw() % nodes.size()];
        if (!to.IsChildOf(t)) t.SetParent(&to, draw() % 2 == 0);
        break;
      }
      case 6: t.SetSiblingIndex(int(draw() % 3)); break;  // a move above must still reach it
      default: ASSERT_EQ(DifferenceFromWalk(t), "") << "step " << step; break;
    }
  }
  for (const Transform* t : nodes) ASSERT_EQ(DifferenceFromWalk(*t), "");
}

// A local setter given the value held keeps the placements below it; one given a value
// equal to it but of other bits (-0 for +0, a NaN of another payload) is a change like any
// other: the root's world placement, kept from the old bits, must take the new ones.
TEST_F(TransformPlacementTest, ALocalSetOfOtherBitsOfAnEqualValueIsAChange) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), otherNan = std::bit_cast<float>(0xFFC01234u);
  struct Case {
    const char* name;
    std::function<void(Transform&, float)> set;
    float held, given;
  };
  const Case cases[] = {
      {"position, -0 over +0", [](Transform& t, float v) { t.SetLocalPosition({v, 1, 2}); }, 0.f, -0.f},
      {"position, +0 over -0", [](Transform& t, float v) { t.SetLocalPosition({v, 1, 2}); }, -0.f, 0.f},
      {"rotation, -0 over +0", [](Transform& t, float v) { t.SetLocalRotation({v, 0, 0, 1}); }, 0.f, -0.f},
      {"scale, another NaN", [](Transform& t, float v) { t.SetLocalScale({1, v, 1}); }, nan, otherNan},
      {"scale, the same bits", [](Transform& t, float v) { t.SetLocalScale({1, v, 1}); }, 2.f, 2.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Transform& root = GameObject::Create("root")->transform();
    Transform& child = Place(GameObject::Create("child", &root)->transform(), {0.5f, 0, 1}, {0, 30, 0});
    c.set(root, c.held);
    ASSERT_EQ(DifferenceFromWalk(child), "");
    c.set(root, c.given);
    Transform& given = GameObject::Create("given")->transform();
    c.set(given, c.given);
    EXPECT_TRUE(SameBits(root.world(), given.world()));
    EXPECT_EQ(DifferenceFromWalk(root), "");
    EXPECT_EQ(DifferenceFromWalk(child), "");
  }
}

// Child, Point and InversePoint compose in vector lanes (rotation() is Child's product), as
// do the local rotations the world rotation setters find under a parent; each lane must give
// what the plain composition gives (Rotate and Product term by term), to the bit, for any
// floats: signed zeros, tiny and huge values and infinities among them. A NaN only has to
// stay a NaN: which of two NaNs an operation passes on follows the order of its operands,
// which the compiler may swap in either form.
TEST_F(TransformPlacementTest, PlacementsPointsAndRotationsAreThePlainCompositionToTheBit) {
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
    child.SetLocalPosition({any(), any(), any()});
    child.SetLocalRotation({any(), any(), any(), any()});
    child.SetLocalScale({any(), any(), any()});
    const WorldPlacement plain{parent.position + rotation::Rotate(parent.rotation, Vector3::Scale(parent.scale, child.localPosition())),
                               rotation::Product(parent.rotation, child.localRotation()),
                               Vector3::Scale(parent.scale, child.localScale())};
    const WorldPlacement composed = parent.Child(child);
    ASSERT_TRUE(same(&composed.position.x, &plain.position.x, 3)) << "round " << round;
    ASSERT_TRUE(same(&composed.rotation.x, &plain.rotation.x, 4)) << "round " << round;
    ASSERT_TRUE(same(&composed.scale.x, &plain.scale.x, 3)) << "round " << round;
    const Vector3 point = parent.Point(child.localScale());
    const Vector3 plainPoint = parent.position + rotation::Rotate(parent.rotation, Vector3::Scale(parent.scale, child.localScale()));
    ASSERT_TRUE(same(&point.x, &plainPoint.x, 3)) << "round " << round;
    const Vector3 world{any(), any(), any()};
    const Vector3 back = parent.InversePoint(world);
    const Vector3 turnedBack = rotation::Rotate(parent.rotation.Inverse(), world - parent.position);
    auto over = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
    const Vector3 plainBack{over(turnedBack.x, parent.scale.x), over(turnedBack.y, parent.scale.y),
                            over(turnedBack.z, parent.scale.z)};
    ASSERT_TRUE(same(&back.x, &plainBack.x, 3)) << "round " << round;
    chain[1]->SetPositionUnder(parent, world);
    const Vector3 placedUnder = chain[1]->localPosition();
    ASSERT_TRUE(same(&placedUnder.x, &plainBack.x, 3)) << "round " << round;
    const Quaternion worldRotation{any(), any(), any(), any()};
    chain[1]->SetRotationUnder(parent, worldRotation);
    const Quaternion under = chain[1]->localRotation(), plainUnder = rotation::Product(parent.rotation.Inverse(), worldRotation);
    ASSERT_TRUE(same(&under.x, &plainUnder.x, 4)) << "round " << round;
    chain[1]->SetRotation(worldRotation);
    const Quaternion set = chain[1]->localRotation(),
                     plainSet = rotation::Product(chain[0]->rotation().Inverse(), worldRotation);
    ASSERT_TRUE(same(&set.x, &plainSet.x, 4)) << "round " << round;
    Quaternion down;
    for (int i = 0; i < 4; ++i) {
      chain[i]->SetLocalRotation({any(), any(), any(), any()});
      down = i == 0 ? chain[0]->localRotation() : rotation::Product(down, chain[i]->localRotation());
    }
    const Quaternion turned = chain[3]->rotation();
    ASSERT_TRUE(same(&turned.x, &down.x, 4)) << "round " << round;
  }
}

}  // namespace
}  // namespace ht
