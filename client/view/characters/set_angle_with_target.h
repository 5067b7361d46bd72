// SetAngleWithTarget: turns the watched pitch of the character into the camera pivot's
// tilt and the animator's aim angle. Each hub tick, once the model's handler is ready, the
// character's pitch (clamped to the catalogue's camera clamp angle) tilts the view's
// "CameraDirection" pivot, and the handler's angleValue becomes the angle between the
// component's forward and the direction to the view's "TargetDirection": negative when the
// target is below the pivot (looking down), positive otherwise.
#pragma once

#include <cstdint>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace ht {

class AnimationHandler;
class PlayerView;
class Transform;

class SetAngleWithTarget final : public Component {
 public:
  Vector3 offset{0, 1.3f, 0};
  Transform* sourceTransform = nullptr;
  float clampAngle = 0;   // degrees; the match catalogue's cameraClampAngle when there is one
  float targetAngle = 0;  // the pivot's tilt last set, degrees
  AnimationHandler* anim = nullptr;
  PlayerView* playerView = nullptr;

  // Degrees about the world right axis, from the direction to the view's target to this
  // component's forward.
  float GetAngle() const;

  void Awake() override;  // the view of the grandparent object, the catalogue's clamp
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnUpdate();
  // The pivot's tilt for the clamped pitch it was last made from (its bits): the pitch
  // changes only when the character looks up or down, and the tilt is a function of it.
  bool tiltMade = false;
  uint32_t tiltPitchBits = 0;
  Quaternion tilt;
  // The last angle toward the target and what it came from (compared bit for bit): a
  // character that stands still under a pivot that did not tilt gives the same angle.
  struct AngleInputs {
    Vector3 position;
    Quaternion rotation;
    Vector3 offset;
    Vector3 target;
  };
  bool angleMade = false;
  AngleInputs angleFrom;
  float angle = 0;
};

}  // namespace ht
