// Look-at components of the character models, run after the animation posed the model.
//
// LookAtHead and LookAtSpine turn an aim pivot (an object carrying the aim rotation of the
// head or upper spine) toward the target with damping, clamp its local angles, and make
// the bone look at a point that rides on the pivot; while the character is in a state
// that owns the bone (jumping, hiding, dead, ...) the pivot follows the bone instead, so
// the look resumes from the animated pose. Models whose object name holds "horror" keep
// their pitch within 15 degrees while crouching. SimpleLookAt and AimHead take their
// work from the client hub's tick while enabled.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace ht {

class AnimationHandler;
class MultiAimConstraint;
class Transform;

class LookAtHead final : public Component {
 public:
  float damping = 8;
  Transform* sourceTransform = nullptr;  // the head bone
  Transform* sourceHeadAxis = nullptr;   // the aim pivot
  AnimationHandler* anim = nullptr;
  Transform* headTarget = nullptr;  // the point the head bone faces
  Transform* target = nullptr;      // what to look at

  bool isHorror() const;
  // The bone "head.000", the pivot "PH" and the point "HeadTarget" below this object, and
  // the handler of this object.
  void GetPoints();
  void LateUpdate() override;
};

class LookAtSpine final : public Component {
 public:
  bool work = false;
  float damping = 8;
  Transform* sourceTransform = nullptr;  // the spine bone
  Transform* sourceSpineAxis = nullptr;  // the aim pivot
  AnimationHandler* anim = nullptr;
  Transform* spineTarget = nullptr;
  Transform* target = nullptr;
  Vector3 defaultClamp{50, 70, 40};
  Vector3 crouchClamp{15, 70, 40};

  bool isHorror() const;
  // The bone "spine.001", the pivot "PS" and the point "SpineTarget" below this object,
  // and the handler of this object; run when the component is created.
  void GetPoints();
  void Awake() override { GetPoints(); }
  void LateUpdate() override;
};

class SimpleLookAt final : public Component {
 public:
  Transform* target = nullptr;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnUpdate();
};

class AimHead final : public Component {
 public:
  Transform* target = nullptr;
  MultiAimConstraint* aim = nullptr;  // not driven at run time
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnUpdate();
};

}  // namespace ht
