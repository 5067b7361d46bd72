// IkMaster: the weights by attack mode and state, how fast they move, and the goals it
// hands the animator's IK pass.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "client/view/characters/ik_master.h"
#include "client/view/characters/model_rig.h"
#include "platform/engine/animator.h"
#include "platform/engine/animator_controller.h"
#include "platform/engine/tests/test_engine.h"

namespace ht {
namespace {

// Drives one IkMaster on a small humanoid rig and reads back its blend weights, the crouch layer's
// weight and the goals left on the animator. A test sets the state on the AnimationHandler, lets
// frames run and compares: the handler is the input, the component holds the blended result, and
// the animator receives it in the IK pass. Time moves in steps of 0.05 s, a fifth of the 0.25 s
// arm blend and a tenth of the 0.5 s crouch blend, so the expected values fall on whole steps of
// 0.2 and 0.1.
constexpr double kStep = 0.05;

class IkMasterTest : public test::EngineTest {
 protected:
  // The base layer has its IK pass switched on, which the goal and crouch tests rely on, and the
  // second layer starts at weight 0 so the crouch blend can rise from there. The component's
  // references are filled in before the first frame, so they are in place when Start runs.
  IkMasterTest() {
    model = GameObject::Create("kid");
    anim = model->AddComponent<Animator>();
    anim->SetController(AnimatorController::Parse(nlohmann::json::parse(R"({
      "controller": "kid", "humanoid": true, "clips": { "idle": 1.0 },
      "layers": [{ "name": "Base Layer", "defaultState": "Idle", "ikPass": true, "states": [{ "name": "Idle", "clip": "idle" }] },
                 { "name": "Crouch Layer", "weight": 0, "defaultState": "Idle", "states": [{ "name": "Idle", "clip": "idle" }] }]
    })"), "kid.json"));
    ik = model->AddComponent<IkMaster>();
    handler = GameObject::Create("AnimationHandler", &model->transform())->AddComponent<AnimationHandler>();
    ik->anim = anim;
    ik->animHandler = handler;
    // The target has no parent, so the local positions the tests give it are world positions.
    ik->target = &GameObject::Create("TargetPoint")->transform();
    Frame(kStep);  // Start
  }
  // Adding 0.5 before the cast rounds to the nearest frame count, since a quotient such as 0.2 /
  // 0.05 may land just under 4 and would lose a frame.
  void Seconds(double s) { engine->RunFrames(static_cast<int>(s / kStep + 0.5), kStep); }
  float CrouchLayer() const { return anim->GetLayerWeight(anim->GetLayerIndex("Crouch Layer")); }

  GameObject* model;
  Animator* anim;
  IkMaster* ik;
  AnimationHandler* handler;
};

TEST_F(IkMasterTest, SmoothWeightStepsTowardItsTargetAndNeverPast) {
  // SmoothWeight takes no time step as an argument, so a frame of known length has to run before
  // it is called.
  Frame(0.1);  // frame time 0.1 s
  struct Case {
    float weight, target, duration, expected;
  } cases[] = {
      {1, 0, 0.25f, 0.6f}, {0.1f, 0, 0.25f, 0}, {0, 1, 0.5f, 0.2f}, {0.9f, 1, 0.25f, 1},
      {0.5f, 0.5f, 0.25f, 0.5f}, {0.3f, 0.8f, 0, 0.8f},  // no duration: there at once
  };
  // The step is frame time over duration: 0.1 / 0.25 = 0.4 takes 1 to 0.6, while 0.1 would pass 0
  // and stops there.
  for (const Case& c : cases)
    EXPECT_NEAR(IkMaster::SmoothWeight(c.weight, c.target, c.duration), c.expected, 1e-5f)
        << c.weight << " -> " << c.target;
}

TEST_F(IkMasterTest, WeightsFollowTheAttackMode) {
  // An expected 0.5 for a hand or the weapon, or 0.9 for the body, is the start value, so that
  // state leaves the weight alone: melee keeps both hands, the heal item keeps right hand, body
  // and weapon. The gun's body weight of 0.5 is a real end value, since the body starts at 0.9.
  struct Case {
    const char* what;
    AttackMode mode;
    bool aiming, running, changingWeapon;
    float arms, handRight, handLeft, look, body, weapon, feet;
  } cases[] = {
      {"melee", AttackMode::Melee, false, false, false, 0, 0.5f, 0.5f, 1, 0.3f, 0, 1},
      {"slingshot", AttackMode::Slingshot, false, false, false, 1, 0, 0, 1, 0.7f, 0, 1},
      {"slingshot aiming", AttackMode::Slingshot, true, false, false, 1, 1, 0, 1, 0.7f, 1, 1},
      {"gun", AttackMode::Gun, false, false, false, 1, 0, 0, 1, 0.5f, 0, 1},
      {"gun aiming", AttackMode::Gun, true, false, false, 1, 1, 1, 1, 0.5f, 1, 1},
      {"rifle standing", AttackMode::Rifle, false, false, false, 1, 1, 1, 1, 0.3f, 0, 1},
      {"rifle running", AttackMode::Rifle, false, true, false, 1, 0.8f, 1, 1, 0.3f, 0, 1},
      {"shotgun running, aiming", AttackMode::Shotgun, true, true, false, 1, 0.8f, 1, 1, 0.3f, 1, 1},
      {"no weapon", AttackMode::None, false, false, false, 1, 1, 1, 1, 0.3f, 0, 1},
      {"heal item", AttackMode::HealItem, false, false, false, 0, 0.5f, 0, 0, 0.9f, 0.5f, 1},
      {"apple", AttackMode::Apple, false, false, false, 0, 0.5f, 0, 0, 0.9f, 0.5f, 1},
      {"changing weapon", AttackMode::Gun, true, false, true, 0, 0.5f, 0, 0, 0.9f, 0.5f, 1},
  };
  for (const Case& c : cases) {
    // A start away from every end value, so "unchanged" and "moved" differ.
    ik->weightArms = ik->weightHandRight = ik->weightHandLeft = ik->lookIkWeight = ik->weaponIkWeight = 0.5f;
    ik->weightFeet = 0.5f;
    ik->bodyIkWeight = 0.9f;
    // The handler is shared by the whole table, so a row writes its false inputs too; otherwise
    // the previous row's state would carry over.
    handler->attackMode = c.mode;
    handler->isAim = c.aiming;
    handler->verticalValue = c.running ? 1.f : 0.f;
    handler->isChangingWeapon = c.changingWeapon;
    // Long enough for the weights to settle, so the table checks where they end and not how fast
    // they move.
    Seconds(1);
    EXPECT_NEAR(ik->weightArms, c.arms, 1e-5f) << c.what;
    EXPECT_NEAR(ik->weightHandRight, c.handRight, 1e-5f) << c.what;
    EXPECT_NEAR(ik->weightHandLeft, c.handLeft, 1e-5f) << c.what;
    EXPECT_NEAR(ik->lookIkWeight, c.look, 1e-5f) << c.what;
    EXPECT_NEAR(ik->bodyIkWeight, c.body, 1e-5f) << c.what;
    EXPECT_NEAR(ik->weaponIkWeight, c.weapon, 1e-5f) << c.what;
    EXPECT_NEAR(ik->weightFeet, c.feet, 1e-5f) << c.what;
  }
}

TEST_F(IkMasterTest, ChangesAreSmoothButBlockingStatesZeroAtOnce) {
  handler->attackMode = AttackMode::Gun;
  handler->isAim = true;
  Seconds(1);
  ASSERT_EQ(ik->weightArms, 1);

  // Gun to melee: the arms take the setup's 0.25 s to reach 0.
  handler->attackMode = AttackMode::Melee;
  // Four frames of 0.05 / 0.25 = 0.2 each take the arms from 1 to 0.2, and the fifth lands on 0.
  Seconds(0.2);
  EXPECT_NEAR(ik->weightArms, 0.2f, 1e-4f);
  Frame(kStep);
  EXPECT_NEAR(ik->weightArms, 0, 1e-5f);

  // A ranged attack holds the aim for retainAimTime after it.
  handler->attackMode = AttackMode::Gun;
  handler->isAim = false;
  // With isAim off, this time stamp is what raises the weapon weight; two seconds after it, both
  // the hold and the blend down are over.
  handler->retainAimLastTime = Time::GameTime();
  Seconds(0.5);
  EXPECT_NEAR(ik->weaponIkWeight, 1, 1e-5f);
  Seconds(1.5);
  EXPECT_NEAR(ik->weaponIkWeight, 0, 1e-5f);

  // Hiding in a closet zeroes arms, look-at and feet in one frame, and the crouch layer
  // for that frame; the crouch blend goes on with the next IK pass.
  handler->isAim = true;
  handler->crouchValue = true;
  Seconds(1);
  ASSERT_EQ(CrouchLayer(), 1);
  handler->SetHiding(true);
  // A whole frame would also run the IK pass, which writes the crouch layer again and would hide
  // its zero. A smoothed step would leave the arms at 0.8, so an exact 0 shows the jump.
  ik->Update();  // the before-animation step alone, as within a frame
  EXPECT_EQ(ik->weightArms, 0);
  EXPECT_EQ(ik->lookIkWeight, 0);
  EXPECT_EQ(ik->weightFeet, 0);
  EXPECT_EQ(CrouchLayer(), 0);
  Frame(kStep);
  // The blend's progress survived the zeroing: one restarted from 0 would stand at 0.1 after this
  // frame.
  EXPECT_EQ(CrouchLayer(), 1);
  EXPECT_EQ(ik->weightArms, 0);

  // Recovery is smooth again.
  handler->SetHiding(false);
  Frame(kStep);
  EXPECT_NEAR(ik->weightArms, 0.2f, 1e-5f);

  // Without a target nothing aims, whatever the mode.
  ik->target = nullptr;
  Frame(kStep);
  EXPECT_EQ(ik->weightArms, 0);
  EXPECT_EQ(ik->lookIkWeight, 0);
}

TEST_F(IkMasterTest, TheCrouchLayerBlendsOverTheCrouchDuration) {
  handler->crouchValue = true;
  // Five of the ten frames of the blend, with the step value and the layer weight moving together.
  Seconds(0.25);
  EXPECT_NEAR(CrouchLayer(), 0.5f, 1e-4f);
  EXPECT_NEAR(ik->currentCrouchStep, 0.5f, 1e-4f);
  Seconds(1);
  EXPECT_EQ(CrouchLayer(), 1);
  handler->crouchValue = false;
  // Standing up runs the blend backwards: two frames take 1 to 0.8.
  Seconds(0.1);
  EXPECT_NEAR(CrouchLayer(), 0.8f, 1e-4f);
}

TEST_F(IkMasterTest, TheIkPassSetsHandFootAndLookGoalsWithTheirWeights) {
  // The points are children of the model, which stays at the origin, so the local positions given
  // here can be compared with the world positions in the goals.
  auto point = [&](const char* name, Vector3 at) {
    Transform* t = &GameObject::Create(name, &model->transform())->transform();
    t->SetLocalPosition(at);
    return t;
  };
  ik->targetLeftHand = point("goal hand L", {});
  ik->targetRightHand = point("goal hand R", {});
  ik->leftHandFinalTarget = point("grip", {-0.2f, 1.1f, 0.4f});
  ik->rightHandFinalTarget = point("hand point", {0.2f, 1.0f, 0.3f});
  ik->elbowRight = point("elbow hint", {0.4f, 1, -0.3f});
  ik->targetLeftFoot = point("goal foot L", {});
  ik->leftFootFinalTarget = point("foot point", {-0.1f, 0.05f, 0.1f});
  ik->target->SetLocalPosition({0, 1.5f, 5});
  handler->attackMode = AttackMode::Rifle;
  handler->verticalValue = 1;  // running: the right hand at 0.8
  // The overall weight scales the goals: left hand and foot 1 * 0.5 = 0.5, right hand and its
  // elbow hint 0.8 * 0.5 = 0.4.
  ik->weight = 0.5f;
  Seconds(1);

  const HumanIk& goals = anim->ikGoals();
  EXPECT_TRUE(ApproxEqual(goals.GetIKPosition(AvatarIKGoal::LeftHand), {-0.2f, 1.1f, 0.4f}));
  EXPECT_TRUE(ApproxEqual(goals.GetIKPosition(AvatarIKGoal::RightHand), {0.2f, 1.0f, 0.3f}));
  EXPECT_NEAR(goals.GetIKPositionWeight(AvatarIKGoal::LeftHand), 0.5f, 1e-5f);
  EXPECT_NEAR(goals.GetIKPositionWeight(AvatarIKGoal::RightHand), 0.4f, 1e-5f);
  EXPECT_NEAR(goals.GetIKHintPositionWeight(AvatarIKHint::RightElbow), 0.4f, 1e-5f);
  EXPECT_TRUE(ApproxEqual(goals.GetIKHintPosition(AvatarIKHint::RightElbow), {0.4f, 1, -0.3f}));
  EXPECT_TRUE(ApproxEqual(goals.GetIKPosition(AvatarIKGoal::LeftFoot), {-0.1f, 0.05f, 0.1f}));
  EXPECT_NEAR(goals.GetIKPositionWeight(AvatarIKGoal::LeftFoot), 0.5f, 1e-5f);

  // A weapon without a left-hand grip: the left goal stays where it was.
  ik->leftHandFinalTarget = nullptr;
  // Far from the old grip, so a goal that was still being moved would show at once.
  ik->targetLeftHand->SetLocalPosition({9, 9, 9});
  Frame(kStep);
  EXPECT_TRUE(ApproxEqual(ik->targetLeftHand->position(), {9, 9, 9}));
}

TEST_F(IkMasterTest, AfterAnimationPivotsTurnTowardTheTargetAndFeetTakeTheirTargetsRotation) {
  Transform* pivot = &GameObject::Create("WeaponPivot", &model->transform())->transform();
  Transform* foot = &GameObject::Create("FootL", &model->transform())->transform();
  Transform* footTarget = &GameObject::Create("LeftIkFootPoint", &model->transform())->transform();
  footTarget->SetLocalRotation(Quaternion::Euler(0, 40, 0));
  ik->weaponPivot = pivot;
  ik->boneLeftFoot = foot;
  ik->leftFootFinalTarget = footTarget;
  ik->target->SetLocalPosition({0, 0, 10});  // straight ahead of the pivot's up axis
  handler->attackMode = AttackMode::Rifle;
  handler->isAim = true;
  Seconds(1);
  // Full weights: the pivot's up axis points at the target.
  EXPECT_TRUE(ApproxEqual(pivot->rotation() * Vector3{0, 1, 0}, {0, 0, 1}, 1e-3f));
  // Compares turned forward axes and not quaternions, because q and -q are the same rotation; 40
  // degrees of yaw puts both near (0.64, 0, 0.77).
  EXPECT_TRUE(ApproxEqual(foot->rotation() * Vector3{0, 0, 1}, footTarget->rotation() * Vector3{0, 0, 1}, 1e-4f));
}

}  // namespace
}  // namespace ht
