// Virtual cameras and the camera brain. A VirtualCamera is a camera placement: its
// object's position, turned to look at `lookAt` when set (else the object's rotation),
// with a priority and a far clip. The CameraBrain, on the rendering camera's object,
// shows the enabled virtual camera of highest priority (the one enabled first among
// equals) after every frame's late update: when that changes it blends from where the
// camera was to the new one over `blendSeconds` (ease in-out), then follows it.
//
//   auto* brain = cameraObject->AddComponent<CameraBrain>();
//   playerCam->priority = 3;  // the brain moves over to it
#pragma once

#include <cstdint>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace ht {

class Transform;

class VirtualCamera final : public Component {
 public:
  int32_t priority = 0;
  float farClipPlane = 1000;
  Transform* lookAt = nullptr;

  Vector3 Position() const;
  Quaternion Rotation() const;
  void OnEnable() override;
  void OnDisable() override;
  int64_t enabledOrder() const { return order; }

 private:
  int64_t order = 0;
};

class CameraBrain final : public Component {
 public:
  float blendSeconds = 1.0f;

  void LateUpdate() override;
  int ExecutionOrder() const override { return 1000; }  // after the rigs moved
  // The camera shown (the blend's target while blending), or none.
  VirtualCamera* ActiveCamera() const { return active.Get(); }
  bool IsBlending() const { return blendLeft > 0; }
  // Chooses now, without a blend (the start of a scene).
  void SnapToActive();

 private:
  VirtualCamera* Highest() const;
  void Place(Vector3 p, Quaternion q, float farClip);
  Ref<VirtualCamera> active;
  Vector3 fromPosition;
  Quaternion fromRotation;
  float blendLeft = 0;
};

}  // namespace ht
