/*
 * Plants an animated model's feet and turns its look towards a target. Start finds the animator
 * and stores the foot bones with their rotations at that moment; every IK pass then measures the
 * feet against those stored rotations, so Start must run while the feet are in their rest pose.
 */
#include "client/view/characters/ik_controller.h"

#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"

namespace ht {

void IkController::Start() {
  if (anim == nullptr) anim = gameObject()->GetComponent<Animator>();
  if (anim == nullptr) return;
  leftFootRef = anim->GetBoneTransform(HumanBodyBones::LeftFoot);
  rightFootRef = anim->GetBoneTransform(HumanBodyBones::RightFoot);
  if (leftFootRef != nullptr) leftBaseRot = leftFootRef->rotation();
  if (rightFootRef != nullptr) rightBaseRot = rightFootRef->rotation();
}

void IkController::OnAnimatorIK(int) {
  if (anim == nullptr) return;
  if (target != nullptr) {
    anim->SetLookAtWeight(lookIkWeight, bodyIkWeight, headWeight);
    anim->SetLookAtPosition(target->position());
  }
  // The curve is inverted: 0 plants the foot fully, 0.25 gives a weight of 0.75, and 1 leaves the
  // foot to the animation.
  leftIkWeight = 1 - anim->GetFloat("LeftFoot");
  rightIkWeight = 1 - anim->GetFloat("RightFoot");
  struct Foot {
    Transform* bone;
    Transform* goal;
    Transform* hint;
    Quaternion base;
    float weight;
    AvatarIKGoal ikGoal;
    AvatarIKHint ikHint;
  };
  const Foot feet[] = {
      {leftFootRef, targetLeftFoot, hintLeft, leftBaseRot, leftIkWeight, AvatarIKGoal::LeftFoot, AvatarIKHint::LeftKnee},
      {rightFootRef, targetRightFoot, hintRight, rightBaseRot, rightIkWeight, AvatarIKGoal::RightFoot,
       AvatarIKHint::RightKnee}};
  for (const Foot& f : feet) {
    if (f.goal == nullptr) continue;
    // Without a bone the goal object is not moved, and the foot goes to wherever that object
    // stands.
    if (f.bone != nullptr) {
      const Vector3 at = f.bone->position();
      f.goal->SetPosition({at.x, 0, at.z});
      // Taking out the stored rotation makes a foot in its rest pose give no turn at all;
      // otherwise the bone's own axes would tilt the goal.
      f.goal->SetRotation(f.bone->rotation() * f.base.Inverse());
    }
    // The lift is added to the value passed on, not to the goal object, so it does not build up
    // from pass to pass.
    anim->SetIKPosition(f.ikGoal, f.goal->position() + Vector3{0, offsetY, 0});
    anim->SetIKPositionWeight(f.ikGoal, f.weight);
    anim->SetIKRotation(f.ikGoal, f.goal->rotation());
    anim->SetIKRotationWeight(f.ikGoal, f.weight);
    if (f.hint != nullptr) {
      anim->SetIKHintPosition(f.ikHint, f.hint->position());
      anim->SetIKHintPositionWeight(f.ikHint, f.weight);
    }
  }
}

}  // namespace ht
