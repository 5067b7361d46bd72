// CameraFollow: the third-person rig behind the watched character. After every frame it
// moves the rig to the watched view's camera point and turns it toward the local input's
// accumulated rotation (or, while spectating, the watched character's), tells the
// simulation runner which area in front of the camera to predict, and places the camera
// object at the smoothed distance. Each view update it searches, against the verified
// frame's physics (read through const, so nothing of the match changes), the farthest
// distance up to the effective maximum at which neither the line to the rig nor the
// camera's sphere touches anything of the camera mask: it pulls in by `stepRay` while
// blocked and pushes out again when free. Aiming zooms in (the maximum shrinks by the
// weapon's aim zoom over 0.2 s, back over 0.3 s); the horror backs off further.
//
// Mended against the described arithmetic: the sphere radius's range is never zero or
// negative, the zoom never pushes the maximum below the minimum distance, the rotation
// blend factor is at most 1, and an empty slot or unknown weapon gives no zoom.
#pragma once

#include <cstdint>

#include "client/online/view_callbacks.h"
#include "client/view/world/camera_looks.h"
#include "platform/engine/math.h"
#include "platform/engine/tween.h"
#include "platform/simengine/entity.h"

namespace ht {

class Frame;
class PlayerView;
class Transform;

class CameraFollow final : public ViewCallbacks {
 public:
  static inline CameraFollow* instance = nullptr;

  Transform* CameraObj = nullptr;
  float minDistance = 1.5f, maxDistance = 3.5f, maxDistanceHorror = 4.5f, currentMaxDistance = 3.5f;
  float smoothDistance = 8, minRadiusRay = 0.1f, maxRadiusRay = 0.3f, stepRay = 0.05f;
  float currentRadiusRay = 0.3f, currentDistance = 3.5f, finalDistance = 3.5f;
  Transform* CameraFollowObj = nullptr;
  float maxZoomValue = 0;
  float zoomInDuration = 0.2f, zoomOutDuration = 0.3f;
  bool zoomActive = false;
  float zoomValue = 0;
  bool initialized = false;
  // Set when the last search pulled the camera in (read by the world drawing).
  bool pulledIn = false;
  // The wall search runs each view update; off, the camera keeps its distance (tools
  // and tests that compare a match without the camera's queries).
  bool searchEnabled = true;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnUpdateView(SimulationRunner& game) override;

  float maxDisZoomCombo() const;
  void ChangePlayerView();
  void ChangeZoom(bool active);
  void UpdateZoom(EntityRef entity);
  void LateStep();
  // The collision search against a frame, from the rig's current placement (public for
  // tests and the drawing).
  void Search(const Frame& verified, EntityRef watched);
  float RadiusFor(float distance) const;

 private:
  void RecomputeRadius() { currentRadiusRay = RadiusFor(finalDistance); }
  bool BlockedAt(const Frame& f, Vector3 p, bool& atRig);
  void PlaceCamera(float distance);
  // A camera that has not moved asks the same looks of colliders that mostly stand still.
  CameraLooks looks;
  TweenHandle twZoom;
  bool subscribed = false;
  int generation = -1;
};

}  // namespace ht
