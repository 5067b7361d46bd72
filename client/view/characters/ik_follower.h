// IkFollower and IkFollowerUi: pull a model's left hand to a point on the held weapon
// through a two-bone constraint of the model's rigging layer. The component sits on the
// constraint's goal object (a child of the model); each hub tick it moves itself to the
// point and sets the constraint's weight: 1 while the hand may hold the weapon, 0 when
// there is no point or the character is in a state that needs the hand (hiding,
// jumping, dead, transforming, gesturing, changing weapon, spawning, healing). The menu
// variant takes its weight from the animator's "ikWeight" curve instead. Both hold their
// weight only while enabled: disabled, the weight goes to 0.
#pragma once

#include "platform/engine/component.h"

namespace ht {

class AnimationHandler;
class Animator;
class Transform;
class TwoBoneIKConstraint;

class IkFollower final : public Component {
 public:
  Transform* target = nullptr;  // the point to follow
  TwoBoneIKConstraint* ik = nullptr;
  AnimationHandler* anim = nullptr;

  // The constraint among the parent's children, the handler of the parent.
  void FindElements();
  void OnEnable() override;
  void OnDisable() override;

 private:
  float Weight() const;
  void HandTick();
};

class IkFollowerUi final : public Component {
 public:
  float currentWeightValue = 0;
  Transform* target = nullptr;
  TwoBoneIKConstraint* ik = nullptr;
  Animator* anim = nullptr;

  // The parent's animator, the constraint among the parent's children and, as target,
  // the parent's descendant "WeaponLeftHand".
  void FindElements();
  void Start() override { FindElements(); }
  void OnEnable() override;
  void OnDisable() override;

 private:
  void HandTick();
};

}  // namespace ht
