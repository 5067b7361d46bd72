// IK on real bone transforms: where the tip ends up, what weights and hints do, and the
// rigging constraints run by a RigBuilder in the frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/animator.h"
#include "platform/engine/animator_controller.h"
#include "platform/engine/humanoid_ik.h"
#include "platform/engine/inverse_kinematics.h"
#include "platform/engine/rigging.h"
#include "platform/engine/tests/test_engine.h"
#include "platform/engine/transform.h"

namespace ht {
namespace {

class IkTest : public test::EngineTest {
 protected:
  // A straight arm along +x from the origin: shoulder, elbow at 1, hand at 2.
  IkTest() {
    shoulder = &GameObject::Create("shoulder")->transform();
    elbow = &GameObject::Create("elbow", shoulder)->transform();
    hand = &GameObject::Create("hand", elbow)->transform();
    elbow->SetLocalPosition({1, 0, 0});
    hand->SetLocalPosition({1, 0, 0});
  }
  float UpperLength() const { return Vector3::Distance(shoulder->position(), elbow->position()); }
  float LowerLength() const { return Vector3::Distance(elbow->position(), hand->position()); }
  void Solve(TwoBoneGoal goal) { SolveTwoBone(*shoulder, *elbow, *hand, goal); }

  Transform* shoulder;
  Transform* elbow;
  Transform* hand;
};

TEST_F(IkTest, TwoBoneReachesAReachableTargetAndKeepsBoneLengths) {
  // A slightly bent start so the bend plane is defined by the pose.
  elbow->SetLocalRotation(Quaternion::Euler(0, 0, 10));
  const Vector3 targets[] = {{1, 1, 0}, {0.5f, -0.3f, 1.2f}, {-1, 0.5f, 0.5f}, {0, 0, 1.9f}};
  for (Vector3 target : targets) {
    TwoBoneGoal goal;
    goal.target = target;
    Solve(goal);
    EXPECT_NEAR(Vector3::Distance(hand->position(), target), 0, 1e-4f) << target.x << "," << target.y << "," << target.z;
    EXPECT_NEAR(UpperLength(), 1, 1e-4f);
    EXPECT_NEAR(LowerLength(), 1, 1e-4f);
  }
}

TEST_F(IkTest, AnUnreachableTargetStretchesTheChainTowardIt) {
  elbow->SetLocalRotation(Quaternion::Euler(0, 0, 40));
  TwoBoneGoal goal;
  goal.target = {0, 5, 0};
  Solve(goal);
  EXPECT_TRUE(ApproxEqual(elbow->position(), {0, 1, 0}, 1e-3f));
  EXPECT_TRUE(ApproxEqual(hand->position(), {0, 2, 0}, 1e-3f));

  // A target at the shoulder itself folds the arm as far as it goes, without NaNs.
  goal.target = {0, 0, 0};
  Solve(goal);
  EXPECT_NEAR(Vector3::Distance(hand->position(), {0, 0, 0}), 0, 1e-3f);
  EXPECT_NEAR(UpperLength(), 1, 1e-4f);
}

TEST_F(IkTest, WeightsBlendFromThePoseToTheSolve) {
  const Vector3 target{0.5f, 1.2f, 0};
  const Vector3 start = hand->position();
  TwoBoneGoal goal;
  goal.target = target;

  goal.positionWeight = 0;
  Solve(goal);
  EXPECT_EQ(hand->position(), start);

  goal.positionWeight = 0.5f;
  Solve(goal);
  float half = Vector3::Distance(hand->position(), target);
  EXPECT_GT(half, 0.05f);
  EXPECT_LT(half, Vector3::Distance(start, target) - 0.05f);

  // Weights above 1 are taken as 1.
  goal.positionWeight = 7;
  Solve(goal);
  EXPECT_NEAR(Vector3::Distance(hand->position(), target), 0, 1e-4f);
}

TEST_F(IkTest, TheElbowBendsTowardTheHint) {
  // Straight arm, target along it: only the hint decides which way the elbow goes.
  for (Vector3 hint : {Vector3{1, 0, 1}, Vector3{1, 0, -1}, Vector3{1, -1, 0}}) {
    shoulder->SetLocalRotation(Quaternion::Identity());
    elbow->SetLocalRotation(Quaternion::Identity());
    TwoBoneGoal goal;
    goal.target = {1.2f, 0, 0};
    goal.hint = hint;
    goal.hintWeight = 1;
    Solve(goal);
    EXPECT_NEAR(Vector3::Distance(hand->position(), goal.target), 0, 1e-4f);
    Vector3 bend = elbow->position() - Vector3{0.6f, 0, 0};
    Vector3 side = hint - Vector3{hint.x, 0, 0};
    EXPECT_GT(bend.y * side.y + bend.z * side.z, 0.5f) << hint.y << "," << hint.z;
  }
}

TEST_F(IkTest, RotationGoalTurnsTheTipByItsWeight) {
  TwoBoneGoal goal;
  goal.target = hand->position();
  goal.positionWeight = 0;
  goal.tipRotation = Quaternion::Euler(0, 90, 0);
  goal.rotationWeight = 1;
  Solve(goal);
  EXPECT_TRUE(ApproxEqual(hand->rotation() * Vector3{0, 0, 1}, {1, 0, 0}, 1e-4f));
}

TEST_F(IkTest, HumanIkSolvesItsGoalsAndLooksAt) {
  Transform* head = &GameObject::Create("head")->transform();
  head->SetLocalPosition({0, 2, 0});
  HumanIkBones bones;
  bones.limbs[static_cast<int>(AvatarIKGoal::RightHand)] = {shoulder, elbow, hand};
  bones.head = head;

  HumanIk ik;
  ik.SetIKPosition(AvatarIKGoal::RightHand, {1, 1, 0});
  ik.SetIKPositionWeight(AvatarIKGoal::RightHand, 1);
  ik.SetIKHintPosition(AvatarIKHint::RightElbow, {0, 0, 1});
  ik.SetIKHintPositionWeight(AvatarIKHint::RightElbow, 1);
  ik.SetLookAtPosition({5, 2, 0});
  ik.SetLookAtWeight(1, 0, 1, 0);
  // A goal for a limb without bones is ignored.
  ik.SetIKPositionWeight(AvatarIKGoal::LeftFoot, 1);
  ik.Apply(bones);
  EXPECT_NEAR(Vector3::Distance(hand->position(), {1, 1, 0}), 0, 1e-4f);
  EXPECT_GT(elbow->position().z, 0.5f);
  EXPECT_TRUE(ApproxEqual(head->rotation() * Vector3{0, 0, 1}, {1, 0, 0}, 1e-4f));

  // A fully clamped look-at does not turn the head; Reset drops every goal.
  head->SetLocalRotation(Quaternion::Identity());
  ik.SetLookAtWeight(1, 0, 1, 1);
  ik.Apply(bones);
  EXPECT_TRUE(ApproxEqual(head->rotation() * Vector3{0, 0, 1}, {0, 0, 1}, 1e-4f));
  ik.Reset();
  EXPECT_EQ(ik.GetIKPositionWeight(AvatarIKGoal::RightHand), 0);
}

// A humanoid rig under a turned, scaled, moved root: spine aimed by the body weight with
// the arms under it, the head under the spine, legs under the hips, and a left arm
// whose forearm hangs from a twist bone between it and the upper arm.
struct HumanoidRig {
  explicit HumanoidRig(const char* name) {
    auto bone = [](const char* n, Transform* parent, Vector3 at, Quaternion turn) {
      Transform* t = &GameObject::Create(n, parent)->transform();
      t->SetLocalPosition(at);
      t->SetLocalRotation(turn);
      return t;
    };
    root = bone(name, nullptr, {3, 0.5f, -2}, Quaternion::Euler(0, 37, 0));
    root->SetLocalScale({1.3f, 1.3f, 1.3f});
    Transform* hips = bone("hips", bone("armature", root, {0, 0.1f, 0}, Quaternion::Euler(-90, 0, 0)), {0, 0, 1},
                           Quaternion::Euler(90, 0, 0));
    spine = bone("spine", hips, {0, 0.3f, 0}, Quaternion::Euler(4, 0, 1));
    head = bone("head", bone("neck", spine, {0, 0.5f, 0}, Quaternion::Euler(-3, 0, 0)), {0, 0.15f, 0}, {});
    for (int side = 0; side < 2; ++side) {
      const float x = side == 0 ? -1.f : 1.f;
      Transform* shoulder = bone("shoulder", spine, {0.2f * x, 0.45f, 0}, Quaternion::Euler(0, 0, 10 * x));
      Transform* upper = bone("upperArm", shoulder, {0.1f * x, 0, 0}, Quaternion::Euler(0, 5, -60 * x));
      Transform* lowerParent = side == 0 ? bone("twist", upper, {0.15f * x, 0, 0}, Quaternion::Euler(20, 0, 0)) : upper;
      Transform* lower = bone("forearm", lowerParent, {0.15f * x, 0, 0}, Quaternion::Euler(0, -20 * x, 0));
      arms[side] = {upper, lower, bone("hand", lower, {0.25f * x, 0, 0}, {})};
      Transform* thigh = bone("thigh", hips, {0.1f * x, -0.05f, 0}, Quaternion::Euler(180, 0, 3 * x));
      Transform* shin = bone("shin", thigh, {0, 0.45f, 0}, Quaternion::Euler(-10, 0, 0));
      legs[side] = {thigh, shin, bone("foot", shin, {0, 0.42f, 0}, Quaternion::Euler(60, 0, 0))};
    }
  }
  HumanIkBones Bones() const {
    HumanIkBones b;
    b.limbs[static_cast<int>(AvatarIKGoal::LeftHand)] = arms[0];
    b.limbs[static_cast<int>(AvatarIKGoal::RightHand)] = arms[1];
    b.limbs[static_cast<int>(AvatarIKGoal::LeftFoot)] = legs[0];
    b.limbs[static_cast<int>(AvatarIKGoal::RightFoot)] = legs[1];
    b.spine = spine;
    b.head = head;
    return b;
  }
  std::vector<Quaternion> Pose() const {
    std::vector<Quaternion> pose;
    for (const auto& limb : Bones().limbs)
      for (const Transform* t : {limb.upper, limb.lower, limb.end}) pose.push_back(t->localRotation());
    pose.push_back(spine->localRotation());
    pose.push_back(head->localRotation());
    return pose;
  }
  Transform* root;
  Transform* spine;
  Transform* head;
  HumanIkBones::Limb arms[2], legs[2];
};

TEST_F(IkTest, AHumanoidSolveIsEachSolveOnItsOwnFromFreshPlacements) {
  // Apply keeps the placements its solves read while the bones above are unchanged; each
  // public solver on its own walks the tree afresh. Done in Apply's order, the two must
  // give the same bones to the bit, for every mix of weights.
  struct Case {
    float look, body, head, clamp, limbWeight, hintWeight, rotationWeight;
  };
  const Case cases[] = {{1, 0.6f, 1, 0.3f, 1, 1, 1},   {0.7f, 0.4f, 0.5f, 0.5f, 0.6f, 0.3f, 0.4f},
                        {0, 0, 0, 0, 1, 0, 0},          {1, 1, 0, 0, 0, 0, 1},
                        {1, 0.2f, 0.8f, 0.9f, 0.25f, 1, 0}};
  for (const Case& c : cases) {
    HumanoidRig solved("solved"), alone("alone");
    HumanIk ik;
    const Vector3 lookAt{4, 2.5f, 1};
    ik.SetLookAtPosition(lookAt);
    ik.SetLookAtWeight(c.look, c.body, c.head, c.clamp);
    const Vector3 targets[] = {{2.6f, 0.1f, -2.2f}, {3.4f, 0.1f, -1.6f}, {2.4f, 1.9f, -1.5f}, {3.9f, 2.1f, -2.5f}};
    const Vector3 hints[] = {{2.5f, 0.8f, -1}, {3.5f, 0.8f, -1}, {2, 1.5f, -3}, {4.5f, 1.5f, -3}};
    for (int g = 0; g < 4; ++g) {
      const auto goal = static_cast<AvatarIKGoal>(g);
      const auto hint = static_cast<AvatarIKHint>(g);
      ik.SetIKPosition(goal, targets[g]);
      ik.SetIKPositionWeight(goal, c.limbWeight);
      ik.SetIKRotation(goal, Quaternion::Euler(10.f * float(g), 30, -5));
      ik.SetIKRotationWeight(goal, c.rotationWeight);
      ik.SetIKHintPosition(hint, hints[g]);
      ik.SetIKHintPositionWeight(hint, c.hintWeight);
    }
    ik.Apply(solved.Bones());

    const HumanIkBones bones = alone.Bones();
    const float maxDegrees = 180 * (1 - c.clamp);
    if (c.look > 0) {
      AimBone(*bones.spine, {0, 0, 1}, lookAt, c.look * c.body, maxDegrees);
      AimBone(*bones.head, {0, 0, 1}, lookAt, c.look * c.head, maxDegrees);
    }
    for (int g = 0; g < 4; ++g) {
      if (c.limbWeight <= 0 && c.rotationWeight <= 0) continue;
      TwoBoneGoal goal;
      goal.target = targets[g];
      goal.positionWeight = c.limbWeight;
      goal.tipRotation = Quaternion::Euler(10.f * float(g), 30, -5);
      goal.rotationWeight = c.rotationWeight;
      goal.hint = hints[g];
      goal.hintWeight = c.hintWeight;
      const auto& limb = bones.limbs[g];
      SolveTwoBone(*limb.upper, *limb.lower, *limb.end, goal);
    }
    const auto a = solved.Pose(), b = alone.Pose();
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].x, b[i].x) << "bone " << i << ", look " << c.look << ", limbs " << c.limbWeight;
      EXPECT_EQ(a[i].y, b[i].y) << "bone " << i;
      EXPECT_EQ(a[i].z, b[i].z) << "bone " << i;
      EXPECT_EQ(a[i].w, b[i].w) << "bone " << i;
    }
    // And the solve did move them: the rig is not a no-op fixture.
    EXPECT_NE(solved.arms[1].end->position().y, HumanoidRig("unsolved").arms[1].end->position().y);
  }
}

TEST_F(IkTest, AKeptSolveGivesWhatASolveAfreshGives) {
  // One HumanIk kept from pass to pass against a new one each pass, on two rigs alike: each
  // pass puts the bones back to the pose, changes one thing a solve reads (or nothing), and
  // solves; the bones must agree to the bit. A kept solve given back where one of its reads
  // changed shows here as a difference.
  struct Goals {
    Vector3 targets[4] = {{2.6f, 0.1f, -2.2f}, {3.4f, 0.1f, -1.6f}, {2.4f, 1.9f, -1.5f}, {3.9f, 2.1f, -2.5f}};
    Vector3 hints[4] = {{2.5f, 0.8f, -1}, {3.5f, 0.8f, -1}, {2, 1.5f, -3}, {4.5f, 1.5f, -3}};
    float weight = 0.8f, hintWeight = 0.6f, rotationWeight = 0.4f;
    Quaternion tip = Quaternion::Euler(10, 30, -5);
    Vector3 lookAt{4, 2.5f, 1};
    float lookWeight = 1, lookBody = 0.5f, lookClamp = 0.2f;
  };
  struct Rig {
    HumanoidRig rig{"rig"};
    std::vector<Transform*> posed;
    std::vector<Quaternion> pose;
    Rig() {
      const HumanIkBones bones = rig.Bones();
      for (const auto& limb : bones.limbs)
        for (Transform* t : {limb.upper, limb.lower, limb.end}) posed.push_back(t);
      posed.push_back(bones.spine);
      posed.push_back(bones.head);
      for (const Transform* t : posed) pose.push_back(t->localRotation());
    }
    void Solve(HumanIk& ik, const Goals& goals) {
      for (size_t i = 0; i < posed.size(); ++i) posed[i]->SetLocalRotation(pose[i]);
      ik.Reset();
      for (int g = 0; g < 4; ++g) {
        ik.SetIKPosition(AvatarIKGoal(g), goals.targets[g]);
        ik.SetIKPositionWeight(AvatarIKGoal(g), goals.weight);
        ik.SetIKRotation(AvatarIKGoal(g), goals.tip);
        ik.SetIKRotationWeight(AvatarIKGoal(g), goals.rotationWeight);
        ik.SetIKHintPosition(AvatarIKHint(g), goals.hints[g]);
        ik.SetIKHintPositionWeight(AvatarIKHint(g), goals.hintWeight);
      }
      ik.SetLookAtPosition(goals.lookAt);
      ik.SetLookAtWeight(goals.lookWeight, goals.lookBody, 1, goals.lookClamp);
      ik.Apply(rig.Bones());
    }
  };
  struct Step {
    const char* name;
    std::function<void(Rig&, Goals&)> change;
  };
  constexpr int rightHand = int(AvatarIKGoal::RightHand), leftFoot = int(AvatarIKGoal::LeftFoot);
  const Step steps[] = {
      {"the first pass", [](Rig&, Goals&) {}},
      {"the same again", [](Rig&, Goals&) {}},
      {"the root moved", [](Rig& r, Goals&) { r.rig.root->SetLocalPosition(r.rig.root->localPosition() + Vector3{0.01f, 0, 0}); }},
      {"the same again", [](Rig&, Goals&) {}},
      {"the look-at moved the arms' parent", [](Rig&, Goals& g) { g.lookAt.y += 0.05f; }},
      {"a hand's local position", [](Rig& r, Goals&) { r.rig.arms[1].end->SetLocalPosition({0.3f, 0.01f, 0}); }},
      {"a shin's scale", [](Rig& r, Goals&) { r.rig.legs[0].lower->SetLocalScale({1.1f, 1.1f, 1.1f}); }},
      {"a foot's local rotation", [](Rig& r, Goals&) { r.pose[int(AvatarIKGoal::LeftFoot) * 3 + 2] = Quaternion::Euler(50, 3, 0); }},
      {"a thigh's pose", [](Rig& r, Goals&) { r.pose[int(AvatarIKGoal::RightFoot) * 3] = Quaternion::Euler(175, 2, 3); }},
      {"the hips turned", [](Rig& r, Goals&) {
         Transform* hips = r.rig.legs[0].upper->parent();
         hips->SetLocalRotation(hips->localRotation() * Quaternion::Euler(0, 2, 0));
       }},
      {"a target", [](Rig&, Goals& g) { g.targets[rightHand].z += 0.02f; }},
      {"a hint", [](Rig&, Goals& g) { g.hints[leftFoot].x -= 0.1f; }},
      {"the position weight", [](Rig&, Goals& g) { g.weight = 1; }},
      {"the hint weight", [](Rig&, Goals& g) { g.hintWeight = 0.3f; }},
      {"the tip rotation", [](Rig&, Goals& g) { g.tip = Quaternion::Euler(12, 30, -5); }},
      {"the rotation weight", [](Rig&, Goals& g) { g.rotationWeight = 0.9f; }},
      {"the same again", [](Rig&, Goals&) {}},
      {"the look-at's weight", [](Rig&, Goals& g) { g.lookWeight = 0.7f; }},
      {"the body's share of the look-at", [](Rig&, Goals& g) { g.lookBody = 0.8f; }},
      {"the look-at's clamp", [](Rig&, Goals& g) { g.lookClamp = 0.9f; }},
      {"the spine's pose", [](Rig& r, Goals&) { r.pose[12] = Quaternion::Euler(6, 1, 1); }},
      {"the spine's local position", [](Rig& r, Goals&) { r.rig.spine->SetLocalPosition({0, 0.31f, 0}); }},
      {"the neck turned", [](Rig& r, Goals&) {
         Transform* neck = r.rig.head->parent();
         neck->SetLocalRotation(neck->localRotation() * Quaternion::Euler(2, 0, 0));
       }},
      {"the head's scale", [](Rig& r, Goals&) { r.rig.head->SetLocalScale({1.2f, 1.2f, 1.2f}); }},
      {"no look-at", [](Rig&, Goals& g) { g.lookWeight = 0; }},
      {"the look-at again", [](Rig&, Goals& g) { g.lookWeight = 1; }},
      {"the same again", [](Rig&, Goals&) {}},
  };
  Rig kept, fresh;
  Goals keptGoals, freshGoals;
  HumanIk keptIk;
  for (const Step& step : steps) {
    step.change(kept, keptGoals);
    step.change(fresh, freshGoals);
    kept.Solve(keptIk, keptGoals);
    HumanIk freshIk;
    fresh.Solve(freshIk, freshGoals);
    for (size_t i = 0; i < kept.posed.size(); ++i) {
      const Quaternion a = kept.posed[i]->localRotation(), b = fresh.posed[i]->localRotation();
      EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << step.name << ", bone " << i;
    }
  }
}

// The solvers' bits, pinned: seeded chains (placed, scaled and turned at random, some
// with a bone between the three, some folded or out of reach, with and without a hint,
// at full and partial weights) solved and aimed, and FromToRotation over a table of
// directions with its edge cases (zero, the same, opposite), folded into one checksum of
// every resulting rotation's bits. A change that moves any of them by one bit, such as an
// operation reordered or replaced by a "mathematically equal" one, changes it.
TEST_F(IkTest, TheSolversGiveTheSameBitsAsEver) {
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  auto number = [&next](float range) { return (float(int(next() % 2001u)) - 1000.f) / 1000.f * range; };
  auto vector = [&number](float range) { return Vector3{number(range), number(range), number(range)}; };
  // Each draw in a statement of its own: the order of a call's arguments is the compiler's.
  auto turn = [&number] {
    const float z = number(180), y = number(180), x = number(180);
    return Quaternion::Euler(x, y, z);
  };
  uint64_t sum = 0;
  auto fold = [&sum](const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) sum = (sum ^ bytes[i]) * 1099511628211ull;
  };
  auto foldRotation = [&fold](Quaternion q) { fold(&q, sizeof q); };

  Transform& base = GameObject::Create("base")->transform();
  Transform& root = GameObject::Create("root", &base)->transform();
  Transform& between = GameObject::Create("between", &root)->transform();
  Transform& mid = GameObject::Create("mid", &between)->transform();
  Transform& tip = GameObject::Create("tip", &mid)->transform();
  for (int i = 0; i < 600; ++i) {
    const bool direct = i % 5 != 0;
    mid.SetParent(direct ? &root : &between, false);
    base.SetLocalPosition(vector(20));
    base.SetLocalRotation(turn());
    base.SetLocalScale(i % 3 == 0 ? Vector3{1, 1, 1} : Vector3{1 + number(0.3f), 1 + number(0.3f), 1 + number(0.3f)});
    root.SetLocalPosition(vector(1));
    root.SetLocalRotation(turn());
    between.SetLocalPosition(vector(0.2f));
    mid.SetLocalPosition(vector(1));
    mid.SetLocalRotation(turn());
    tip.SetLocalPosition(vector(1));
    tip.SetLocalRotation(turn());
    TwoBoneGoal goal;
    const Vector3 at = root.position();
    goal.target = i % 7 == 0 ? at : at + vector(i % 4 == 0 ? 5.f : 2.f);
    goal.positionWeight = i % 6 == 0 ? 0.5f + number(0.4f) : 1;
    if (i % 3 == 0) {
      goal.tipRotation = turn();
      goal.rotationWeight = 0.5f + number(0.5f);
    }
    if (i % 2 == 0) {
      goal.hint = at + vector(2);
      goal.hintWeight = i % 4 == 0 ? 1 : 0.5f + number(0.5f);
    }
    SolveTwoBone(root, mid, tip, goal);
    for (const Transform* bone : {&root, &mid, &tip}) foldRotation(bone->localRotation());
    const float aimWeight = i % 4 == 0 ? 1.f : 0.5f + number(0.5f);
    const Vector3 aimAt = at + vector(3);
    AimBone(tip, Vector3{0, 0, 1}, aimAt, aimWeight, i % 3 == 0 ? 180.f : 30.f);
    foldRotation(tip.localRotation());
  }
  const Vector3 x{1, 0, 0}, tiny{1e-7f, 0, 0};
  const std::pair<Vector3, Vector3> directions[] = {
      {x, x}, {x, {-1, 0, 0}}, {{0, 1, 0}, {0, -2, 0}}, {{0.95f, 0.1f, 0}, {-0.95f, -0.1f, 0}}, {tiny, x}, {x, {}},
      {{1, 2, 3}, {3, 2, 1}}, {{0, 0, 1}, {0, 1e-4f, 1}}, {{-2, 0.5f, 4}, {0.3f, -7, 1}},
  };
  for (const auto& [from, to] : directions) foldRotation(FromToRotation(from, to));
  for (int i = 0; i < 400; ++i) {
    const Vector3 to = vector(3), from = vector(3);
    foldRotation(FromToRotation(from, to));
  }
  EXPECT_EQ(sum, 17125357427179783966u);
}

TEST_F(IkTest, RigBuilderEvaluatesConstraintsAfterUpdate) {
  GameObject* model = GameObject::Create("model");
  shoulder->SetParent(&model->transform());
  model->AddComponent<RigBuilder>();
  GameObject* goalObject = GameObject::Create("hand goal", &model->transform());
  goalObject->transform().SetLocalPosition({0, 1.5f, 0});
  auto* ik = GameObject::Create("left hand ik", &model->transform())->AddComponent<TwoBoneIKConstraint>();
  ik->data.root = shoulder;
  ik->data.mid = elbow;
  ik->data.tip = hand;
  ik->data.target = &goalObject->transform();
  ik->data.targetRotationWeight = 0;
  Transform* weapon = &GameObject::Create("weapon", &model->transform())->transform();
  Transform* a = &GameObject::Create("a")->transform();
  Transform* b = &GameObject::Create("b")->transform();
  a->SetLocalPosition({2, 0, 0});
  b->SetLocalPosition({0, 0, -2});
  auto* aim = weapon->gameObject()->AddComponent<MultiAimConstraint>();
  aim->data.constrainedObject = weapon;
  aim->data.sources = {{a, 1}, {b, 0}};

  ik->SetWeight(0);
  Frame();
  EXPECT_TRUE(ApproxEqual(hand->position(), {2, 0, 0}));
  ik->SetWeight(1);
  Frame();
  EXPECT_NEAR(Vector3::Distance(hand->position(), {0, 1.5f, 0}), 0, 1e-4f);
  EXPECT_TRUE(ApproxEqual(weapon->rotation() * Vector3{0, 0, 1}, {1, 0, 0}, 1e-4f));

  // Equal source weights aim between them; a disabled constraint leaves the pose.
  weapon->SetLocalRotation(Quaternion::Identity());
  aim->data.sources[1].weight = 1;
  Frame();
  float s = std::sqrt(0.5f);
  EXPECT_TRUE(ApproxEqual(weapon->rotation() * Vector3{0, 0, 1}, {s, 0, -s}, 1e-4f));
  weapon->SetLocalRotation(Quaternion::Identity());
  aim->SetEnabled(false);
  Frame();
  EXPECT_EQ(weapon->localRotation(), Quaternion::Identity());
  ik->SetWeight(-3);
  EXPECT_EQ(ik->weight(), 0);
}

TEST_F(IkTest, HumanoidBonesComeFromTheAnimatorsBoneMap) {
  auto* model = GameObject::Create("kid");
  auto* animator = model->AddComponent<Animator>();
  animator->SetController(AnimatorController::Parse(nlohmann::json::parse(R"({
    "controller": "kid", "humanoid": true, "bones": { "RightUpperArm": "shoulder", "RightLowerArm": "elbow",
      "RightHand": "hand" }, "clips": { "idle": 1.0 },
    "layers": [{ "name": "Base Layer", "defaultState": "Idle", "states": [{ "name": "Idle", "clip": "idle" }] }]
  })"), "kid.json"));
  shoulder->SetParent(&model->transform());
  GameObject* chest = GameObject::Create("Chest", &model->transform());

  HumanIkBones bones = HumanoidIkBones(*animator);
  const auto& right = bones.limbs[static_cast<int>(AvatarIKGoal::RightHand)];
  EXPECT_EQ(right.upper, shoulder);
  EXPECT_EQ(right.lower, elbow);
  EXPECT_EQ(right.end, hand);
  EXPECT_EQ(bones.limbs[static_cast<int>(AvatarIKGoal::LeftFoot)].end, nullptr);
  EXPECT_EQ(bones.spine, &chest->transform());
  EXPECT_EQ(bones.head, nullptr);

  HumanIk ik;
  ik.SetIKPosition(AvatarIKGoal::RightHand, {0.2f, 0.4f, 1.1f});
  ik.SetIKPositionWeight(AvatarIKGoal::RightHand, 1);
  ik.Apply(bones);
  EXPECT_NEAR(Vector3::Distance(hand->position(), {0.2f, 0.4f, 1.1f}), 0, 1e-4f);
}

// Sets the right hand's goal in each IK pass and notes the layers it was called for.
class HandGoal final : public Component, public AnimatorIkListener {
 public:
  Vector3 goal;
  float weight = 1;
  std::vector<int> layers;
  void OnAnimatorIK(int layer) override {
    layers.push_back(layer);
    auto* animator = gameObject()->GetComponent<Animator>();
    animator->SetIKPosition(AvatarIKGoal::RightHand, goal);
    animator->SetIKPositionWeight(AvatarIKGoal::RightHand, weight);
  }
};

TEST_F(IkTest, TheAnimatorsIkPassPutsTheHandWhereItsGoalSays) {
  auto* model = GameObject::Create("kid");
  shoulder->SetParent(&model->transform());
  auto* animator = model->AddComponent<Animator>();
  animator->SetController(AnimatorController::Parse(nlohmann::json::parse(R"({
    "controller": "kid", "humanoid": true, "bones": { "RightUpperArm": "shoulder", "RightLowerArm": "elbow",
      "RightHand": "hand" }, "clips": { "idle": 1.0 },
    "layers": [{ "name": "Base Layer", "defaultState": "Idle", "ikPass": true, "states": [{ "name": "Idle", "clip": "idle" }] },
               { "name": "Upper", "defaultState": "Idle", "states": [{ "name": "Idle", "clip": "idle" }] },
               { "name": "Hands", "defaultState": "Idle", "ikPass": true, "states": [{ "name": "Idle", "clip": "idle" }] }]
  })"), "kid.json"));
  auto* listener = model->AddComponent<HandGoal>();
  listener->goal = {0.3f, 1.2f, 0.5f};
  Frame();
  // Called after the state update, once per IK layer, and solved on the bones.
  EXPECT_EQ(listener->layers, (std::vector<int>{0, 2}));
  EXPECT_NEAR(Vector3::Distance(hand->position(), listener->goal), 0, 1e-4f);

  // Out of reach: the arm lies straight toward the goal.
  listener->goal = {0, 0, 6};
  Frame();
  EXPECT_TRUE(ApproxEqual(hand->position(), {0, 0, 2}, 1e-3f));

  // A partial weight bends the same way every frame: each pass starts from the animated
  // pose, not from the last solve.
  listener->goal = {0, 1.5f, 0};
  listener->weight = 0.5f;
  Frame();
  Vector3 partial = hand->position();
  EXPECT_GT(Vector3::Distance(partial, listener->goal), 0.05f);
  Frame();
  Frame();
  EXPECT_TRUE(ApproxEqual(hand->position(), partial, 1e-4f));

  // Without an active listener the goals are empty and the arm keeps the animated pose.
  listener->SetEnabled(false);
  Frame();
  EXPECT_TRUE(ApproxEqual(hand->position(), {2, 0, 0}, 1e-4f));
}

// Notes each of its calls as its name and the layer; runs `then` once, in its next call.
class NotingListener final : public Component, public AnimatorIkListener {
 public:
  std::vector<std::string>* log = nullptr;
  std::string name;
  std::function<void()> then;
  void OnAnimatorIK(int layer) override {
    log->push_back(name + std::to_string(layer));
    if (then) std::exchange(then, nullptr)();
  }
};

TEST_F(IkTest, TheIkPassCallsTheListenersTheObjectHoldsInTheirOrder) {
  auto* model = GameObject::Create("kid");
  model->AddComponent<Animator>()->SetController(AnimatorController::Parse(nlohmann::json::parse(R"({
    "controller": "kid", "clips": { "idle": 1.0 },
    "layers": [{ "name": "Base Layer", "defaultState": "Idle", "ikPass": true, "states": [{ "name": "Idle", "clip": "idle" }] }]
  })"), "kid.json"));
  std::vector<std::string> log;
  auto add = [&](const char* name) {
    auto* listener = model->AddComponent<NotingListener>();
    listener->log = &log;
    listener->name = name;
    return listener;
  };
  auto frames = [&](int count) {
    log.clear();
    for (int i = 0; i < count; ++i) Frame();
    return log;
  };
  using Calls = std::vector<std::string>;
  NotingListener* a = add("a");
  EXPECT_EQ(frames(2), (Calls{"a0", "a0"}));
  NotingListener* b = add("b");
  EXPECT_EQ(frames(2), (Calls{"a0", "b0", "a0", "b0"})) << "one added later is called from then on";
  b->SetEnabled(false);
  EXPECT_EQ(frames(1), (Calls{"a0"}));
  b->SetEnabled(true);
  // One that adds another while it runs: the pass goes on to the new one at once.
  a->then = [&] { add("c"); };
  EXPECT_EQ(frames(2), (Calls{"a0", "b0", "c0", "a0", "b0", "c0"}));
  // One that destroys the one after it: that one is called no more.
  a->then = [&] { Object::Destroy(b); };
  EXPECT_EQ(frames(2), (Calls{"a0", "c0", "a0", "c0"}));
  Object::Destroy(a);
  EXPECT_EQ(frames(1), (Calls{"c0"}));
}

TEST_F(IkTest, TheIkPassRunsForTheIkLayersOfTheControllerSet) {
  // A controller of one layer per flag, the flagged ones running an IK pass.
  auto controller = [](std::vector<bool> ikPass) {
    nlohmann::json layers = nlohmann::json::array();
    for (size_t i = 0; i < ikPass.size(); ++i) {
      nlohmann::json layer = {{"name", "Layer" + std::to_string(i)}, {"defaultState", "Idle"},
                              {"states", {{{"name", "Idle"}, {"clip", "idle"}}}}};
      if (ikPass[i]) layer["ikPass"] = true;
      layers.push_back(layer);
    }
    return AnimatorController::Parse({{"controller", "kid"}, {"clips", {{"idle", 1.0}}}, {"layers", layers}}, "kid.json");
  };
  auto* model = GameObject::Create("kid");
  auto* animator = model->AddComponent<Animator>();
  std::vector<std::string> log;
  auto* listener = model->AddComponent<NotingListener>();
  listener->log = &log;
  listener->name = "a";
  auto frame = [&] {
    log.clear();
    Frame();
    return log;
  };
  using Calls = std::vector<std::string>;
  animator->SetController(controller({true, false}));
  EXPECT_EQ(frame(), (Calls{"a0"}));
  EXPECT_EQ(frame(), (Calls{"a0"}));
  animator->SetController(controller({false, true, false, true, false}));
  EXPECT_EQ(frame(), (Calls{"a1", "a3"})) << "the layers of the controller set since";
  animator->SetController(controller({false, false}));
  EXPECT_EQ(frame(), Calls{}) << "no IK layer: no pass";
  // One set by the listener in the pass: the pass goes on over its layers after the one it ran for.
  animator->SetController(controller({true, true, false}));
  listener->then = [&] { animator->SetController(controller({true, false, false, true})); };
  EXPECT_EQ(frame(), (Calls{"a0", "a3"}));
  EXPECT_EQ(frame(), (Calls{"a0", "a3"}));
}

}  // namespace
}  // namespace ht
