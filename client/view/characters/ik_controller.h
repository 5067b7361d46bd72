// IkController: a plain foot-planting and look-at component for an animated model. In the
// animator's IK pass it looks at the target and puts each foot goal on the ground plane
// (world height 0, whatever the floor) under its foot bone, turned as the bone is turned
// from its rest rotation; the feet are planted by one minus the animation's "LeftFoot"
// and "RightFoot" curves, so a foot the animation lifts is left to the animation.
#pragma once

#include "platform/engine/animator.h"
#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace ht {

class Transform;

class IkController final : public Component, public AnimatorIkListener {
 public:
  Animator* anim = nullptr;  // unset: the animator of this object
  Transform* targetLeftFoot = nullptr;
  Transform* targetRightFoot = nullptr;
  Transform* hintLeft = nullptr;
  Transform* hintRight = nullptr;
  float offsetY = 0;  // the foot goals' lift above the targets
  float leftIkWeight = 1, rightIkWeight = 1;
  Transform* leftFootRef = nullptr;  // the foot bones
  Transform* rightFootRef = nullptr;
  Quaternion leftBaseRot, rightBaseRot;  // the foot bones' rotations when created
  float lookIkWeight = 0, bodyIkWeight = 0, headWeight = 0;
  Transform* target = nullptr;

  void Start() override;
  void OnAnimatorIK(int layerIndex) override;
};

}  // namespace ht
