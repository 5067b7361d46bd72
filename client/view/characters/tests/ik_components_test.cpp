// The smaller IK components: the left-hand followers of the rigging layer, the IK master's
// restarter and the plain foot-planting controller.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "client/foundation/events_manager.h"
#include "client/online/game_manager.h"
#include "client/view/characters/animation_handler.h"
#include "client/view/characters/ik_controller.h"
#include "client/view/characters/ik_follower.h"
#include "client/view/characters/ik_master.h"
#include "client/view/characters/re_animator.h"
#include "platform/engine/animator.h"
#include "platform/engine/animator_controller.h"
#include "platform/engine/rigging.h"
#include "platform/engine/tests/test_engine.h"
#include "platform/engine/transform.h"

namespace ht {
namespace {

// Checks that the IK components set the right weights, goals and active state when the tests tick
// them. Followers are ticked through the global update event, the restarter and the foot
// controller by whole engine frames. This helper builds the animator controller for the tests that
// need one: a single looping state with the IK pass on, plus the parameters and bones of the
// caller. The fixture's Model lays out the hierarchy the followers search, so its object names and
// nesting matter.
std::shared_ptr<const AnimatorController> Controller(const char* parameters, const char* bones = "{}") {
  auto d = nlohmann::json::parse(R"({ "controller": "probe", "humanoid": true, "clips": { "still": 1 },
    "layers": [{ "name": "Base Layer", "defaultState": "Still", "ikPass": true,
                 "states": [{ "name": "Still", "clip": "still", "loop": true }] }] })");
  d["parameters"] = nlohmann::json::parse(parameters);
  d["bones"] = nlohmann::json::parse(bones);
  return AnimatorController::Parse(d, "probe.json");
}

class IkComponentsTest : public test::EngineTest {
 protected:
  // A model with its constraint and the constraint's goal object as children, and the
  // point on the weapon the left hand should hold.
  void Model() {
    model = GameObject::Create("model");
    constraint = GameObject::Create("LeftHandIK", &model->transform())->AddComponent<TwoBoneIKConstraint>();
    goal = GameObject::Create("goal", &model->transform());
    point = &GameObject::Create("WeaponLeftHand", &GameObject::Create("weapon", &model->transform())->transform())->transform();
    // Placed and turned away from the goal's starting pose, so GoalOnPoint is false until a
    // follower has really moved the goal.
    point->SetLocalPosition({0.3f, 1.2f, 0.4f});
    point->SetLocalRotation(Quaternion::Euler(0, 30, 0));
  }
  // Rotations are compared by the direction they turn the forward axis to, since two quaternions
  // of opposite sign stand for the same rotation.
  bool GoalOnPoint() const {
    return ApproxEqual(goal->transform().position(), point->position()) &&
           ApproxEqual(goal->transform().rotation() * Vector3{0, 0, 1}, point->rotation() * Vector3{0, 0, 1});
  }

  GameObject* model = nullptr;
  TwoBoneIKConstraint* constraint = nullptr;
  GameObject* goal = nullptr;
  Transform* point = nullptr;
};

TEST_F(IkComponentsTest, TheFollowerHoldsTheWeaponUnlessTheStateNeedsTheHand) {
  Model();
  auto* handler = model->AddComponent<AnimationHandler>();
  auto* follower = goal->AddComponent<IkFollower>();
  // The follower sits on the goal object, yet it has to find the constraint on a sibling and the
  // handler on the parent.
  follower->FindElements();
  ASSERT_EQ(follower->ik, constraint);
  ASSERT_EQ(follower->anim, handler);

  // No point to follow: weight 0.
  EventsManager::CastUpdate();
  EXPECT_EQ(constraint->weight(), 0);

  follower->target = point;
  EventsManager::CastUpdate();
  // A new handler has none of the blocking states set, so this is the baseline for the cases
  // below: with a target, full weight and the goal on the point.
  EXPECT_EQ(constraint->weight(), 1);
  EXPECT_TRUE(GoalOnPoint());

  // Each case sets a single state on a new handler. The lambdas capture nothing, which is what
  // lets them be stored as plain function pointers.
  struct Case {
    const char* what;
    void (*set)(AnimationHandler&);
  } cases[] = {
      {"hiding", [](AnimationHandler& h) { h.SetHiding(true); }},
      {"jumping", [](AnimationHandler& h) { h.SetJumping(true); }},
      {"dead", [](AnimationHandler& h) { h.isDead = true; }},
      {"transforming", [](AnimationHandler& h) { h.SetTransforming(true); }},
      {"gesturing", [](AnimationHandler& h) { h.SetGesturing(true); }},
      {"changing weapon", [](AnimationHandler& h) { h.isChangingWeapon = true; }},
      {"spawning", [](AnimationHandler& h) { h.isSpawning = true; }},
      {"heal item", [](AnimationHandler& h) { h.attackMode = AttackMode::HealItem; }},
      {"apple", [](AnimationHandler& h) { h.attackMode = AttackMode::Apple; }},
  };
  for (const Case& c : cases) {
    // A handler per case keeps states from adding up; on a shared one, hiding from the first case
    // would hold the weight at 0 for all the others.
    GameObject* fresh = GameObject::Create("state", &model->transform());
    auto* h = fresh->AddComponent<AnimationHandler>();
    c.set(*h);
    follower->anim = h;
    // Puts the goal back on the model's origin, away from the weapon's point, so any move by the
    // follower would show in the check below.
    goal->transform().SetLocalPosition({});
    EventsManager::CastUpdate();
    EXPECT_EQ(constraint->weight(), 0) << c.what;
    EXPECT_TRUE(ApproxEqual(goal->transform().localPosition(), {})) << c.what;  // not moved
  }

  // Disabled: weight 0 and no longer ticked; enabled without a handler: 1 at once.
  follower->anim = nullptr;
  follower->SetEnabled(false);
  EXPECT_EQ(constraint->weight(), 0);
  // The target is still set, so it is the missing tick and not a missing target that keeps the
  // weight at 0.
  EventsManager::CastUpdate();
  EXPECT_EQ(constraint->weight(), 0);
  follower->SetEnabled(true);
  // Read before any update is cast: enabling sets the weight itself rather than leaving it at 0
  // until the next tick.
  EXPECT_EQ(constraint->weight(), 1);
}

TEST_F(IkComponentsTest, TheMenuFollowerTakesItsWeightFromTheAnimation) {
  Model();
  auto* anim = model->AddComponent<Animator>();
  // The weights 0.75 and 0.25 have exact float values, so the test can compare them with plain
  // equality.
  anim->SetController(Controller(R"([{ "name": "ikWeight", "type": "float", "default": 0.75 }])"));
  auto* follower = goal->AddComponent<IkFollowerUi>();
  Frame();  // Start finds the parts
  ASSERT_EQ(follower->ik, constraint);
  ASSERT_EQ(follower->target, point);
  ASSERT_EQ(follower->anim, anim);

  // Unlike the game's follower, this one copies the parameter straight into the constraint, so the
  // animation can hold the hand partly.
  EventsManager::CastUpdate();
  EXPECT_EQ(constraint->weight(), 0.75f);
  EXPECT_TRUE(GoalOnPoint());
  anim->SetFloat("ikWeight", 0.25f);
  EventsManager::CastUpdate();
  EXPECT_EQ(constraint->weight(), 0.25f);

  follower->SetEnabled(false);
  EXPECT_EQ(constraint->weight(), 0);
  follower->SetEnabled(true);
  // Enabling reads the animator's current value again, so the weight is 0.25 here and not the
  // default of 0.75 or a fixed 1.
  EXPECT_EQ(constraint->weight(), 0.25f);
  // A missing target wins over the animation: ikWeight is still 0.25, yet the weight drops to 0.
  follower->target = nullptr;
  EventsManager::CastUpdate();
  EXPECT_EQ(constraint->weight(), 0);
}

TEST_F(IkComponentsTest, ReAnimatorSwitchesTheMasterOffAndOnAcrossTwoFrameEnds) {
  GameObject::Create("App")->AddComponent<GameManager>();
  // Runs with the restarter on its own object and on the master's. In the second case it switches
  // off the very object it sits on, and must still be able to bring it back.
  for (bool onTheMaster : {false, true}) {
    GameObject* modelObject = GameObject::Create("model");
    auto* ik = modelObject->AddComponent<IkMaster>();
    // Set beforehand so the check after Reset can see the flag being cleared.
    ik->wasDisabled = true;
    GameObject* host = onTheMaster ? modelObject : GameObject::Create("restarter");
    auto* re = host->AddComponent<ReAnimator>();
    re->ikMaster = ik;
    Frame();
    // Reset only marks the restart as running. The first frame after it leaves the model inactive
    // and the second makes it active again, so callers must expect one frame without it.
    re->Reset();
    EXPECT_FALSE(ik->wasDisabled);
    EXPECT_TRUE(re->reAnimating);
    Frame();
    EXPECT_FALSE(modelObject->activeSelf()) << onTheMaster;
    Frame();
    EXPECT_TRUE(modelObject->activeSelf()) << onTheMaster;
    EXPECT_FALSE(re->reAnimating) << onTheMaster;
  }
}

TEST_F(IkComponentsTest, TheControllerPlantsTheFeetOnTheGroundUnderTheirBones) {
  GameObject* m = GameObject::Create("model");
  auto* anim = m->AddComponent<Animator>();
  // The bone map ties LeftFoot and RightFoot to objects with other names, so finding footL below
  // proves that the lookup goes through the map.
  anim->SetController(Controller(R"([{ "name": "LeftFoot", "type": "float" }, { "name": "RightFoot", "type": "float" }])",
                                 R"({ "LeftFoot": "FootL", "RightFoot": "FootR" })"));
  Transform* footL = &GameObject::Create("FootL", &m->transform())->transform();
  Transform* footR = &GameObject::Create("FootR", &m->transform())->transform();
  footL->SetLocalPosition({-0.1f, 2.3f, 0.2f});  // on a floor well above 0
  footR->SetLocalPosition({0.1f, 2.3f, -0.2f});
  footR->SetLocalRotation(Quaternion::Euler(0, 10, 0));
  auto* controller = m->AddComponent<IkController>();
  controller->targetLeftFoot = &GameObject::Create("goalL")->transform();
  controller->targetRightFoot = &GameObject::Create("goalR")->transform();
  // The offset is applied to the IK goal only. The left bone at (-0.1, 2.3, 0.2) gives a target at
  // height 0 and a goal at height 0.05, with x and z unchanged.
  controller->offsetY = 0.05f;
  // This frame must come before the foot is turned. If 40 degrees were remembered as the rest
  // rotation, the difference would be 0 instead of 40 - 10 = 30.
  Frame();  // Start remembers the rest rotations
  ASSERT_EQ(controller->leftFootRef, footL);
  footR->SetLocalRotation(Quaternion::Euler(0, 40, 0));  // as the animation turns it
  anim->SetAnimatedPose();
  // The parameter says how far the animation lifts the foot, and the goal weight is what remains:
  // 1 - 0.75 = 0.25 on the right, and 1 on the left, whose parameter stays at 0.
  anim->SetFloat("RightFoot", 0.75f);  // the animation lifts the right foot
  Frame();

  EXPECT_TRUE(ApproxEqual(controller->targetLeftFoot->position(), {-0.1f, 0, 0.2f}));
  EXPECT_TRUE(ApproxEqual(controller->targetRightFoot->position(), {0.1f, 0, -0.2f}));
  // Turned as the bone turned from its rest rotation: 30 degrees about y.
  EXPECT_TRUE(ApproxEqual(controller->targetRightFoot->rotation() * Vector3{0, 0, 1},
                          Quaternion::Euler(0, 30, 0) * Vector3{0, 0, 1}, 1e-4f));
  const HumanIk& goals = anim->ikGoals();
  EXPECT_TRUE(ApproxEqual(goals.GetIKPosition(AvatarIKGoal::LeftFoot), {-0.1f, 0.05f, 0.2f}));
  EXPECT_EQ(goals.GetIKPositionWeight(AvatarIKGoal::LeftFoot), 1);
  EXPECT_EQ(goals.GetIKPositionWeight(AvatarIKGoal::RightFoot), 0.25f);
  // The rotation weight follows the same rule as the position weight, so a lifted foot is released
  // from both together.
  EXPECT_EQ(goals.GetIKRotationWeight(AvatarIKGoal::RightFoot), 0.25f);
}

}  // namespace
}  // namespace ht
