// IK through a kid model as the game builds it: the model's animator, its humanoid bones
// from the shipped controller's bone map and the IK master's points from the model
// description.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "client/foundation/events_manager.h"
#include "client/view/characters/animation_handler.h"
#include "client/view/characters/player_view.h"
#include "client/view/characters/set_angle_with_target.h"
#include "client/view/characters/tests/character_fixture.h"
#include "platform/engine/animator.h"
#include "platform/engine/animator_controller.h"

namespace ht {
namespace {

constexpr double kStep = 0.05;

class CharacterRigIkTest : public test::CharacterTest {
 protected:
  CharacterRigIkTest() {
    const auto dir = std::filesystem::path(HT_SOURCE_DIR) / "data" / "animators";
    engine->resources().RegisterData(kKidAnimatorController, AnimatorController::Load(dir / "kid.json"));
    engine->resources().RegisterData(kHorrorAnimatorController, AnimatorController::Load(dir / "horror.json"));
    auto c = MakeCharacter({3, 1});
    view = c.root->AddComponent<PlayerView>();
    view->CameraDirection = &GameObject::Create("CameraDirection", &c.root->transform())->transform();
    view->TargetDirection = &GameObject::Create("TargetDirection", view->CameraDirection)->transform();
    view->TargetDirection->SetLocalPosition({0, 0, 10});
    c.skins->SetSkin(Skins(2, 16));
    kid = c.models->CommonModel;
    weapons = c.weapons;
    Frame(kStep);
  }
  void Seconds(double s) { engine->RunFrames(static_cast<int>(s / kStep + 0.5), kStep); }
  Transform* Bone(HumanBodyBones b) const { return kid->animationHandler->anim->GetBoneTransform(b); }

  CharacterComponents* kid = nullptr;
  WeaponManager* weapons = nullptr;
  PlayerView* view = nullptr;
};

TEST_F(CharacterRigIkTest, TheLeftHandReachesItsGoalOrStretchesTowardIt) {
  IkMaster& ik = *kid->ikMaster;
  AnimationHandler& handler = *kid->animationHandler;
  ASSERT_NE(handler.anim, nullptr);
  ASSERT_EQ(ik.anim, handler.anim);
  Transform* shoulder = Bone(HumanBodyBones::LeftUpperArm);
  Transform* hand = Bone(HumanBodyBones::LeftHand);
  ASSERT_NE(hand, nullptr);
  ASSERT_EQ(ik.boneLeftHand, hand);
  ASSERT_NE(ik.targetLeftHand, nullptr);
  ASSERT_NE(ik.elbowLeft, nullptr);
  const Vector3 rest = hand->position();
  const float reach = Vector3::Distance(shoulder->position(), Bone(HumanBodyBones::LeftLowerArm)->position()) +
                      Vector3::Distance(Bone(HumanBodyBones::LeftLowerArm)->position(), rest);

  // A grip in reach, aiming a gun: while the model plays its spawn the arm keeps its
  // animated pose; once the spawn is over the hand is on the grip.
  Transform* grip = &GameObject::Create("grip", &kid->transform())->transform();
  grip->SetPosition(shoulder->position() + Vector3{0.15f, -0.1f, 0.3f});
  ik.leftHandFinalTarget = grip;
  handler.attackMode = AttackMode::Gun;
  handler.isAim = true;
  Seconds(0.5);
  ASSERT_TRUE(handler.isSpawning);
  EXPECT_TRUE(ApproxEqual(hand->position(), rest, 1e-4f));
  Seconds(1.2);
  ASSERT_FALSE(handler.isSpawning);
  EXPECT_NEAR(Vector3::Distance(hand->position(), grip->position()), 0, 1e-3f);
  // The elbow bends toward its hint (behind and outside the arm), not away from it.
  auto offLine = [&](Vector3 p) {
    Vector3 a = shoulder->position(), d = grip->position() - a;
    float t = ((p.x - a.x) * d.x + (p.y - a.y) * d.y + (p.z - a.z) * d.z) / (d.x * d.x + d.y * d.y + d.z * d.z);
    return p - (a + d * t);
  };
  Vector3 bend = offLine(Bone(HumanBodyBones::LeftLowerArm)->position()), toHint = offLine(ik.elbowLeft->position());
  EXPECT_GT(bend.x * toHint.x + bend.y * toHint.y + bend.z * toHint.z, 0);

  // Out of reach: the arm lies straight toward it.
  grip->SetPosition(shoulder->position() + Vector3{0, 0, 3});
  Frame(kStep);
  EXPECT_TRUE(ApproxEqual(hand->position(), shoulder->position() + Vector3{0, 0, reach}, 1e-3f));

  // Melee takes the arm weights away: in 0.25 s the arm is back in its animated pose.
  grip->SetPosition(shoulder->position() + Vector3{0.15f, -0.1f, 0.3f});
  handler.attackMode = AttackMode::Melee;
  Seconds(0.1);
  EXPECT_GT(Vector3::Distance(hand->position(), rest), 0.05f);
  Seconds(0.2);
  EXPECT_TRUE(ApproxEqual(hand->position(), rest, 1e-4f));
}

// The grip comes from the gun the weapon manager shows. Without animation clips the right
// hand hangs at the side, so the grip is beyond the left arm's reach: the hand gets as
// near it as the arm allows.
TEST_F(CharacterRigIkTest, AKidAimingAGunReachesForItsGripWithTheLeftHand) {
  AnimationHandler& handler = *kid->animationHandler;
  Transform* shoulder = Bone(HumanBodyBones::LeftUpperArm);
  Transform* elbow = Bone(HumanBodyBones::LeftLowerArm);
  Transform* hand = Bone(HumanBodyBones::LeftHand);
  const float reach = Vector3::Distance(shoulder->position(), elbow->position()) +
                      Vector3::Distance(elbow->position(), hand->position());
  const Vector3 rest = hand->position();
  WeaponModel* gun = nullptr;
  int index = 0;
  for (size_t k = 0; k < weapons->rangedWeapons.size() && gun == nullptr; ++k)
    if (weapons->rangedWeapons[k]->weaponLeftHand != nullptr) gun = weapons->rangedWeapons[k], index = int(k);
  ASSERT_NE(gun, nullptr) << "no gun with a left-hand grip";
  weapons->SetRangedWeaponOrHeal(index, AttackMode::Gun, true);
  handler.attackMode = AttackMode::Gun;
  handler.isAim = true;
  Seconds(1.6);  // past the spawn and the weights' ramp
  ASSERT_EQ(kid->ikMaster->leftHandFinalTarget, gun->weaponLeftHand);
  const Vector3 grip = gun->weaponLeftHand->position();
  const float gap = std::max(0.f, Vector3::Distance(shoulder->position(), grip) - reach);
  EXPECT_GT(Vector3::Distance(hand->position(), rest), 0.05f);
  EXPECT_NEAR(Vector3::Distance(hand->position(), grip), gap, 1e-3f);

  // Back to the melee weapon: the arm returns to its animated pose.
  weapons->SetMeleeWeapon(false);
  handler.attackMode = AttackMode::Melee;
  Seconds(0.3);
  EXPECT_TRUE(ApproxEqual(hand->position(), rest, 1e-4f));
}

// A rifle held before any weapon gave a grip: the left hand's goal is where the model
// description puts it, at the hand's own rest, so the arm keeps its animated pose.
TEST_F(CharacterRigIkTest, WithoutAGripTheLeftHandKeepsItsAnimatedPose) {
  Transform* hand = Bone(HumanBodyBones::LeftHand);
  const Vector3 rest = hand->position();
  kid->animationHandler->attackMode = AttackMode::Rifle;
  Seconds(1.6);
  ASSERT_EQ(kid->ikMaster->leftHandFinalTarget, nullptr);
  ASSERT_GT(kid->ikMaster->weightArms * kid->ikMaster->weightHandLeft, 0.99f);
  EXPECT_TRUE(ApproxEqual(hand->position(), rest, 1e-4f));
}

TEST_F(CharacterRigIkTest, TheModelsAimAngleFollowsTheCharactersPitch) {
  auto* aim = kid->gameObject()->GetComponent<SetAngleWithTarget>();
  ASSERT_NE(aim, nullptr);
  EXPECT_EQ(aim->playerView, view);
  EXPECT_EQ(aim->anim, kid->animationHandler);
  aim->clampAngle = 45;
  view->currentRotation.Y = FP(30);  // looking up
  EventsManager::CastUpdate();
  EXPECT_GT(kid->animationHandler->angleValue, 10);
  view->currentRotation.Y = FP(-30);
  EventsManager::CastUpdate();
  EXPECT_LT(kid->animationHandler->angleValue, -10);
}

}  // namespace
}  // namespace ht
