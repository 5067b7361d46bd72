/*
 * Chooses how strongly each part of a character's pose is corrected, then applies that in the
 * animator's IK pass and again after animation. Update moves the hand goals and has
 * CheckConditions set the shared weights; OnAnimatorIK multiplies them into hand, foot and look-at
 * goals and remembers the hand and spine rotations; LateUpdate blends from those remembered hand
 * rotations. The steps therefore depend on running in that order within a frame. Wire must have
 * found an animator before the IK pass does anything, and Update runs it again while there is
 * none.
 */
#include "client/view/characters/ik_master.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "client/view/characters/model_rig.h"
#include "platform/engine/clock.h"
#include "platform/engine/game_object.h"
#include "platform/engine/inverse_kinematics.h"
#include "platform/engine/transform.h"

namespace ht {

namespace {

constexpr std::string_view kCrouchLayer = "Crouch Layer";

bool Aiming(const AnimationHandler& h) { return h.rangedAttackValue || h.isAim || h.retainAim(); }

bool Blocked(const AnimationHandler& h) {
  return h.isHiding() || h.isJumping() || h.isDead || h.isTransforming() || h.isGesturing() || h.isSpawning ||
         h.isDying;
}

Transform* Node(Transform& root, const char* name) { return root.FindDeep(name); }

}  // namespace

// Moves at a fixed rate of one unit per `duration`, so a partial change takes proportionally less
// time. From 0 toward 1 with a duration of 0.25 s and 0.02 s frames the step is 0.08, and the 13th
// frame lands on 1. The clamp ends exactly on the target, which is why the equality test above the
// arithmetic is enough to stop. A zero, negative or NaN duration jumps straight to the target.
float IkMaster::SmoothWeight(float weight, float target, float duration) {
  if (weight == target) return weight;
  if (!(duration > 0)) return target;
  float step = Time::DeltaTime() / duration;
  if (target < weight) return std::clamp(weight - step, target, 1.f);
  return std::clamp(weight + step, 0.f, target);
}

// May run again at no harm: a slot is filled while it is null, so references set from outside or
// found earlier survive. The animator on this object comes first and the handler's is the
// fallback. The humanoid bones need an animator, so they stay empty until a later call has one.
void IkMaster::Wire() {
  Transform& root = transform();
  auto keep = [](Transform*& slot, Transform* found) {
    if (slot == nullptr) slot = found;
  };
  if (animHandler == nullptr) animHandler = gameObject()->GetComponentInChildren<AnimationHandler>(true);
  if (anim == nullptr) anim = gameObject()->GetComponent<Animator>();
  if (anim == nullptr && animHandler != nullptr) anim = animHandler->anim;
  if (anim != nullptr) {
    keep(boneRightHand, anim->GetBoneTransform(HumanBodyBones::RightHand));
    keep(boneLeftHand, anim->GetBoneTransform(HumanBodyBones::LeftHand));
    keep(boneRightFoot, anim->GetBoneTransform(HumanBodyBones::RightFoot));
    keep(boneLeftFoot, anim->GetBoneTransform(HumanBodyBones::LeftFoot));
    keep(spine, anim->GetBoneTransform(HumanBodyBones::Spine));
  }
  keep(targetLeftHand, Node(root, "IkTargetHandL"));
  keep(targetRightHand, Node(root, "IkTargetHandR"));
  keep(targetLeftFoot, Node(root, "IkTargetFootL"));
  keep(targetRightFoot, Node(root, "IkTargetFootR"));
  keep(elbowLeft, Node(root, "ElbowHintL"));
  keep(elbowRight, Node(root, "ElbowHintR"));
  keep(kneeLeft, Node(root, "KneeHintL"));
  keep(kneeRight, Node(root, "KneeHintR"));
  keep(rightHandFinalTarget, Node(root, "RightIkHandPoint"));
  keep(leftFootFinalTarget, Node(root, "LeftIkFootPoint"));
  keep(rightFootFinalTarget, Node(root, "RightIkFootPoint"));
  keep(weaponPivot, Node(root, "WeaponPivot"));
  keep(poleArmsPivot, Node(root, "PoleArmsPivot"));
}

void IkMaster::Update() {
  // The handler makes the model's animator when it initialises, which may come after Start.
  if (anim == nullptr && animHandler != nullptr && animHandler->anim != nullptr) Wire();
  // Wire does not search for leftHandFinalTarget; while nothing has set it, the left goal is not
  // moved here and LateUpdate leaves both hand rotations alone.
  if (targetLeftHand != nullptr && leftHandFinalTarget != nullptr)
    targetLeftHand->SetPosition(leftHandFinalTarget->position());
  if (targetRightHand != nullptr && rightHandFinalTarget != nullptr)
    targetRightHand->SetPosition(rightHandFinalTarget->position());
  CheckConditions();
}

void IkMaster::SetCrouchLayer(float value) {
  if (anim == nullptr) return;
  // The crouch layer's index, found by name once per controller instead of every frame:
  // kept with the controller it was found in, and taken only while that layer still bears
  // the name (a controller's layer names are unique, so it is the one the search would find).
  const AnimatorController* controller = anim->controller();
  // The negative test must precede the casts to size_t, which would turn -1 into a huge index. If
  // the search ends with a negative index, or there is no controller, it is repeated on the next
  // call.
  if (controller == nullptr || controller != crouchController || crouchLayer < 0 ||
      size_t(crouchLayer) >= controller->layers.size() || controller->layers[size_t(crouchLayer)].name != kCrouchLayer) {
    crouchController = controller;
    crouchLayer = anim->GetLayerIndex(kCrouchLayer);
  }
  anim->SetLayerWeight(crouchLayer, value);
}

// Writes the weights that the IK pass and LateUpdate read. Without a handler they keep their last
// values, and so does isCrouch.
void IkMaster::CheckConditions() {
  if (animHandler == nullptr) return;
  const AnimationHandler& h = *animHandler;
  const float d = weightSetup.duration;
  auto toward = [d](float& w, float to) { w = SmoothWeight(w, to, d); };
  // Having no aim target counts as blocked. The arm, look and foot weights are factors of the
  // final products, so zeroing these three is enough to switch off hands, look-at, feet and
  // pivots, while the per-hand, body and weapon weights keep their values for the way back.
  if (target == nullptr || (anim != nullptr && Blocked(h))) {
    weightArms = 0;
    lookIkWeight = 0;
    weightFeet = 0;
    SetCrouchLayer(0);
  } else if (h.attackMode == AttackMode::HealItem || h.attackMode == AttackMode::Apple || h.isChangingWeapon) {
    // Set at once, without easing. The left hand's own weight is zeroed too, so after a weapon
    // change it rises from 0 together with weightArms; the right hand's weight is left as it was.
    weightArms = 0;
    weightHandLeft = 0;
    lookIkWeight = 0;
    weightFeet = 1;
  } else {
    const bool aiming = Aiming(h);
    switch (h.attackMode) {
      case AttackMode::Melee:
        // weightArms multiplies both hand weights, so fading it releases both hands and their own
        // weights need no change here.
        toward(weightArms, 0);
        toward(lookIkWeight, 1);
        toward(bodyIkWeight, weightSetup.bodyMelee);
        toward(weaponIkWeight, 0);
        break;
      case AttackMode::Slingshot:
        toward(weightArms, 1);
        toward(weightHandRight, aiming ? 1.f : 0.f);
        toward(weightHandLeft, 0);
        toward(lookIkWeight, 1);
        toward(bodyIkWeight, weightSetup.bodySlingshot);
        toward(weaponIkWeight, aiming ? 1.f : 0.f);
        break;
      case AttackMode::Gun:
        toward(weightArms, 1);
        toward(weightHandRight, aiming ? 1.f : 0.f);
        toward(weightHandLeft, aiming ? 1.f : 0.f);
        toward(lookIkWeight, 1);
        toward(bodyIkWeight, weightSetup.bodyGun);
        toward(weaponIkWeight, aiming ? 1.f : 0.f);
        break;
      default: {  // Rifle, Shotgun, None
        const bool still = h.horizontalValue == 0 && h.verticalValue == 0;
        toward(weightArms, 1);
        // Standing still or firing gives the right hand its full hold; moving without firing eases
        // it to handRightWhileRun, 0.8 by default, which lets some of the run animation through.
        toward(weightHandRight, still || h.rangedAttackValue ? 1.f : weightSetup.handRightWhileRun);
        toward(weightHandLeft, 1);
        toward(lookIkWeight, 1);
        toward(bodyIkWeight, weightSetup.bodyBase);
        toward(weaponIkWeight, aiming ? 1.f : 0.f);
        break;
      }
    }
    toward(weightFeet, 1);
  }
  isCrouch = h.crouchValue;
}

void IkMaster::MoveHandsIK() {
  if (anim == nullptr) return;
  auto reach = [this](AvatarIKGoal goal, const Transform* handTarget, AvatarIKHint hint, const Transform* elbow,
                               float handWeight) {
    // The three factors multiply, so a zero in one releases the hand: weight 1, arms 0.5 and hand
    // 0.8 give 0.4.
    const float w = weight * weightArms * handWeight;
    const bool reaches = w > 0;  // else the goal is not solved: its points are not read
    if (handTarget != nullptr) {
      if (reaches) anim->SetIKPosition(goal, handTarget->position());
      // Written at zero as well, otherwise the goal would keep the weight of an earlier frame.
      anim->SetIKPositionWeight(goal, w);
    }
    if (elbow != nullptr) {
      if (reaches) anim->SetIKHintPosition(hint, elbow->position());
      anim->SetIKHintPositionWeight(hint, w);
    }
  };
  reach(AvatarIKGoal::RightHand, targetRightHand, AvatarIKHint::RightElbow, elbowRight, weightHandRight);
  reach(AvatarIKGoal::LeftHand, targetLeftHand, AvatarIKHint::LeftElbow, elbowLeft, weightHandLeft);
}

void IkMaster::OnAnimatorIK(int) {
  if (anim == nullptr) return;
  // The crouch blend runs in every state; only the blocking step's direct write stops it
  // for a frame.
  const float step = crouchDuration > 0 ? Time::DeltaTime() / crouchDuration : 1.f;
  // Steps linearly in either direction, so standing up halfway through a crouch continues from the
  // current blend. With a duration of 0.5 s and 0.02 s frames the step is 0.04, a full blend in 25
  // frames. A duration of zero or less switches in one step.
  currentCrouchStep = std::clamp(currentCrouchStep + (isCrouch ? step : -step), 0.f, 1.f);
  if (targetRightFoot != nullptr && rightFootFinalTarget != nullptr)
    targetRightFoot->SetPosition(rightFootFinalTarget->position());
  if (targetLeftFoot != nullptr && leftFootFinalTarget != nullptr)
    targetLeftFoot->SetPosition(leftFootFinalTarget->position());
  SetCrouchLayer(currentCrouchStep);

  // Remembered here because LateUpdate blends from these rotations, not from what the bones hold
  // after the solve.
  if (boneRightHand != nullptr) lastRightHandRot = boneRightHand->rotation();
  if (boneLeftHand != nullptr) lastLeftHandRot = boneLeftHand->rotation();
  MoveHandsIK();

  struct Foot {
    AvatarIKGoal goal;
    AvatarIKHint hint;
    Transform* target;
    Transform* knee;
    float weight;
  };
  const Foot feet[] = {
      {AvatarIKGoal::RightFoot, AvatarIKHint::RightKnee, targetRightFoot, kneeRight, weight * weightFeet * weightFootRight},
      {AvatarIKGoal::LeftFoot, AvatarIKHint::LeftKnee, targetLeftFoot, kneeLeft, weight * weightFeet * weightFootLeft}};
  for (const Foot& f : feet) {
    const bool reaches = f.weight > 0;
    if (f.target != nullptr) {
      if (reaches) anim->SetIKPosition(f.goal, f.target->position());
      anim->SetIKPositionWeight(f.goal, f.weight);
    }
    if (f.knee != nullptr) {
      if (reaches) anim->SetIKHintPosition(f.hint, f.knee->position());
      anim->SetIKHintPositionWeight(f.hint, f.weight);
    }
  }

  if (target != nullptr) {
    // The body's share is a product, so the upper body leans only as far as the weapon is raised:
    // a gun fully aimed gives 1 x 0.5, and not aimed 0 x 0.5, while head and overall look weights
    // are unaffected.
    anim->SetLookAtWeight(lookIkWeight, weaponIkWeight * bodyIkWeight, headWeight);
    if (lookIkWeight > 0) anim->SetLookAtPosition(target->position());
  }
  if (spine != nullptr) spineRot = spine->rotation();
}

// Swings the pivot's own Y axis toward the target. The turn is worked out in world space, so it is
// multiplied on the left of the current rotation, and Slerp from identity takes just a share of
// it: 40 degrees off with weights 0.5 and 1 turns the pivot by 20. If either weight is 0 the pivot
// keeps its rotation.
void IkMaster::TurnPivot(Transform* pivot) const {
  if (pivot == nullptr || target == nullptr) return;
  const Quaternion rotation = pivot->rotation();
  const Quaternion turn = FromToRotation(rotation * Vector3{0, 1, 0}, target->position() - pivot->position());
  pivot->SetRotation(Slerp(Quaternion::Identity(), turn, weaponIkWeight * lookIkWeight) * rotation);
}

void IkMaster::LateUpdate() {
  TurnPivot(weaponPivot);
  TurnPivot(poleArmsPivot);
  // Foot rotation is not blended: above zero, however small the weight, the foot takes its final
  // target's rotation in full.
  if (weightFeet > 0) {
    if (boneLeftFoot != nullptr && leftFootFinalTarget != nullptr) boneLeftFoot->SetRotation(leftFootFinalTarget->rotation());
    if (boneRightFoot != nullptr && rightFootFinalTarget != nullptr)
      boneRightFoot->SetRotation(rightFootFinalTarget->rotation());
  }
  // Of no weight, the blend is the hand's rotation as the IK pass found it: the final
  // target's is not read.
  auto blend = [](Quaternion found, const Transform& to, float w) { return w > 0 ? Slerp(found, to.rotation(), w) : found; };
  // The left grip decides for both hands: without one, the right hand is not rotated here either.
  if (leftHandFinalTarget != nullptr) {
    if (boneRightHand != nullptr && rightHandFinalTarget != nullptr)
      boneRightHand->SetRotation(blend(lastRightHandRot, *rightHandFinalTarget, weightHandRight * weightArms * weight));
    if (boneLeftHand != nullptr)
      boneLeftHand->SetRotation(blend(lastLeftHandRot, *leftHandFinalTarget, weightHandLeft * weightArms * weight));
  }
}

// Starts from spineRot, which the IK pass stores, so calling it twice in a frame does not bend the
// spine twice.
void IkMaster::CurveSpine() {
  if (isCrouch && spine != nullptr) spine->SetRotation(spineRot * Quaternion::Euler(spineAngle, 0, 0));
}

}  // namespace ht
