/*
 * Collects the transforms that HumanIk::Apply turns, asking the animator for each body part and
 * storing the pointers without owning them.
 */
#include "platform/engine/humanoid_ik.h"

#include "platform/engine/animator.h"

namespace ht {

HumanIkBones HumanoidIkBones(const Animator& animator) {
  auto bone = [&](HumanBodyBones b) { return animator.GetBoneTransform(b); };
  using B = HumanBodyBones;
  HumanIkBones bones;
  // Apply pairs limbs[i] with goal i, so the slot comes from the goal's enum value; one null bone
  // of the three makes it skip the whole limb.
  bones.limbs[static_cast<int>(AvatarIKGoal::LeftFoot)] = {bone(B::LeftUpperLeg), bone(B::LeftLowerLeg), bone(B::LeftFoot)};
  bones.limbs[static_cast<int>(AvatarIKGoal::RightFoot)] = {bone(B::RightUpperLeg), bone(B::RightLowerLeg),
                                                            bone(B::RightFoot)};
  bones.limbs[static_cast<int>(AvatarIKGoal::LeftHand)] = {bone(B::LeftUpperArm), bone(B::LeftLowerArm), bone(B::LeftHand)};
  bones.limbs[static_cast<int>(AvatarIKGoal::RightHand)] = {bone(B::RightUpperArm), bone(B::RightLowerArm),
                                                            bone(B::RightHand)};
  // Highest first, stopping at the first hit: with no UpperChest but both Chest and Spine, Chest
  // is taken.
  for (B spine : {B::UpperChest, B::Chest, B::Spine}) {
    if (Transform* t = bone(spine)) {
      bones.spine = t;
      break;
    }
  }
  bones.head = bone(B::Head);
  return bones;
}

}  // namespace ht
