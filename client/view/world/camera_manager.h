// CameraManager: the match scene's three virtual cameras (player, map fly-over, closet),
// switched by priority for the camera brain; the fly-over at the start of a match (a
// Catmull-Rom flight through waypoints given around the local character, ending where
// the follow camera waits, looking at a focus point that moves to the rig from the
// fourth waypoint on); and the graphics quality's far clip, layer cull distance and
// post-processing, and the kid or horror culling mask, on the rendering camera.
//
// Each fly-over converts a copy of its waypoints, so a second fly-over in the same scene
// flies the same path around its character.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/path_tween.h"

namespace ht {

class Camera;
class CameraBrain;
class PlayerView;
class Transform;
class VirtualCamera;

class CameraManager final : public Component {
 public:
  static inline CameraManager* instance = nullptr;
  static constexpr float kFlightSeconds = 5;
  static constexpr int kPathResolution = 10;
  static constexpr int kFocusWaypoint = 3;

  CameraBrain* brain = nullptr;
  VirtualCamera *cameraPlayer = nullptr, *cameraMap = nullptr, *cameraCloset = nullptr;
  std::vector<Vector3> mapPathWPS;  // around the local character, in its local space
  Transform *cameraMapPath = nullptr, *cameraMapPathMove = nullptr, *cameraMapPathFocus = nullptr;
  Camera* cam = nullptr;
  bool postProcess = true;
  float closetFieldOfView = 60;  // the hideout camera's field of view, set by the hideout that selects it
  bool pathIsMoving = false;
  int32_t kidCullingLayers = -1, bossCullingLayers = -1;
  // The last flight's waypoints in world space, and the curve it flies.
  std::vector<Vector3> flightPath;
  const std::vector<Vector3>& FlightCurve() const;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void ActivePlayerCam();
  void ActiveMapCam(PlayerView* view);
  // The fly-over around a character's transform (the view's object).
  void ActiveMapCam(const Transform& character);
  void ActiveClosetCam();
  void Setup();
  void SetCameraCullingLayers(bool isBoss);

 private:
  void Priorities(int32_t player, int32_t map, int32_t closet);
  std::shared_ptr<PathTween> flight;
  TweenHandle focusTween;
};

}  // namespace ht
