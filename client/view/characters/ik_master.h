// IkMaster: on each character model, bends the animated pose toward what the character
// holds and looks at. It keeps the hands on the held weapon, plants the feet on their
// final targets, turns the upper body and head toward the aim target and bends the weapon
// and arm pivots toward it, with weights that follow the character's attack mode and
// state: a blocking state (hiding, jumping, dead, transforming, gesturing, spawning,
// dying) zeroes them at once, any other change moves them over `weightSetup.duration`.
//
// Per frame, in the engine's order: Update (before animation) moves the hand goals to
// their final targets and chooses the weights; the animator's IK pass (OnAnimatorIK, the
// model's animator on the same object) blends the crouch layer and sets the hand, foot
// and look-at goals (a goal of no weight is not solved, so its points are not read);
// LateUpdate (after animation) turns the pivots and gives the feet and hands the rotations
// of their final targets. Any reference may be missing: what needs it is skipped.
#pragma once

#include "platform/engine/animator.h"
#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace ht {

class AnimationHandler;
class GameObject;
class Transform;

class IkMaster final : public Component, public AnimatorIkListener {
 public:
  struct WeightsSetup {
    float duration = 0.25f;  // seconds for a full weight change
    float bodyMelee = 0.3f;
    float bodySlingshot = 0.7f;
    float bodyGun = 0.5f;
    float bodyBase = 0.3f;
    float handRightWhileRun = 0.8f;
  };

  WeightsSetup weightSetup;
  float weight = 1;  // multiplied into every hand and foot weight
  Animator* anim = nullptr;
  // The crouch layer's index in the controller it was found in (SetCrouchLayer).
  const AnimatorController* crouchController = nullptr;
  int crouchLayer = -1;
  AnimationHandler* animHandler = nullptr;

  float weightArms = 1, weightHandLeft = 1, weightHandRight = 1;
  Transform* boneRightHand = nullptr;
  Transform* boneLeftHand = nullptr;
  Transform* targetLeftHand = nullptr;   // the hand goals the IK pass reads
  Transform* targetRightHand = nullptr;
  Transform* elbowLeft = nullptr;
  Transform* elbowRight = nullptr;
  Transform* leftHandFinalTarget = nullptr;  // the held weapon's left-hand grip; may be empty
  Transform* rightHandFinalTarget = nullptr;

  float weightFeet = 1, weightFootLeft = 1, weightFootRight = 1;
  Transform* boneRightFoot = nullptr;
  Transform* boneLeftFoot = nullptr;
  Transform* targetLeftFoot = nullptr;
  Transform* targetRightFoot = nullptr;
  Transform* kneeLeft = nullptr;
  Transform* kneeRight = nullptr;
  float footHeight = 0.06f;
  Transform* leftFootFinalTarget = nullptr;
  Transform* rightFootFinalTarget = nullptr;

  float lookIkWeight = 0;
  float weaponIkWeight = 1;
  float bodyIkWeight = 0.3f;  // the body's share of the look-at
  float headWeight = 1;       // the head's share of the look-at
  Transform* weaponPivot = nullptr;
  Transform* poleArmsPivot = nullptr;
  Transform* target = nullptr;  // the aim target

  Quaternion lastRightHandRot, lastLeftHandRot;  // hand rotations as the IK pass found them
  bool isCrouch = false;
  float currentCrouchStep = 0;  // crouch layer blend, 0..1
  float crouchDuration = 0.5f;
  float spineAngle = 5;  // degrees
  Transform* spine = nullptr;
  Quaternion spineRot;
  bool wasDisabled = false;

  // `weight` moved toward `target` by the frame time / `duration`, never past it.
  static float SmoothWeight(float weight, float target, float duration);

  // Finds the model's references: its animator and handler, the humanoid bones, and the
  // IK points of the model description (goal carriers "IkTarget*", hints "ElbowHint*" and
  // "KneeHint*", final foot targets "LeftIkFootPoint"/"RightIkFootPoint", the right
  // hand's "RightIkHandPoint", pivots "WeaponPivot"/"PoleArmsPivot"). Kept references
  // stay; a node the model lacks leaves its reference empty.
  void Wire();

  // While crouching: the spine bends forward by `spineAngle` from its remembered rotation.
  void CurveSpine();
  // The hand steps of the IK pass.
  void MoveHandsIK();

  void Start() override { Wire(); }  // an animator added after assembly is found here
  void Update() override;
  void OnAnimatorIK(int layerIndex) override;
  void LateUpdate() override;

 private:
  void CheckConditions();
  void SetCrouchLayer(float value);
  void TurnPivot(Transform* pivot) const;
};

}  // namespace ht
