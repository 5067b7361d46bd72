/*
 * Chooses the shown camera by handing out the priorities 1 to 3, and flies the map camera along
 * waypoints turned from the character's space into the world's. Awake fills in default waypoints
 * when none are set, and Start applies the graphics quality. A fly-over runs on two tweens, flight
 * and focusTween; the flight's callbacks capture this manager, so OnDestroy kills both.
 */
#include "client/view/world/camera_manager.h"

#include "client/foundation/game_settings.h"
#include "client/view/characters/player_view.h"
#include "client/view/world/camera_follow.h"
#include "platform/engine/camera.h"
#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/engine/virtual_camera.h"

namespace ht {

void CameraManager::Awake() {
  instance = this;
  if (mapPathWPS.empty()) {
    // A wide turn around the character: behind and high, across its right, in front and
    // low, then back over its left shoulder toward the follow camera.
    mapPathWPS = {{-9, 9, -12}, {10, 7, -8}, {9, 4, 8}, {-6, 3, 5}, {-3, 2.5f, -5}};
  }
}

void CameraManager::Start() { Setup(); }

void CameraManager::OnDestroy() {
  if (flight) flight->Kill();
  if (focusTween) focusTween->Kill();
  if (instance == this) instance = nullptr;
}

// Callers pass the values 1, 2 and 3 once each, so one camera leads; a camera that is not set is
// skipped.
void CameraManager::Priorities(int32_t player, int32_t map, int32_t closet) {
  if (cameraPlayer != nullptr) cameraPlayer->priority = player;
  if (cameraMap != nullptr) cameraMap->priority = map;
  if (cameraCloset != nullptr) cameraCloset->priority = closet;
}

void CameraManager::ActivePlayerCam() { Priorities(3, 2, 1); }
void CameraManager::ActiveClosetCam() { Priorities(2, 1, 3); }

// With a null view the map camera still takes the lead, but no flight starts.
void CameraManager::ActiveMapCam(PlayerView* view) {
  Priorities(2, 3, 1);
  if (view != nullptr) ActiveMapCam(view->transform());
}

void CameraManager::ActiveMapCam(const Transform& character) {
  Priorities(2, 3, 1);
  if (cameraMapPathMove == nullptr) return;
  const Vector3 origin = character.position();
  const Quaternion turn = character.rotation();
  if (cameraMapPath != nullptr) cameraMapPath->SetPosition(origin);
  pathIsMoving = true;
  // A copy: the authored waypoints stay in the character's space for the next flight.
  flightPath.clear();
  // Turned first, then moved: for an unturned character at (10, 0, 0), the waypoint (-9, 9, -12)
  // becomes (1, 9, -12).
  for (const Vector3& w : mapPathWPS) flightPath.push_back(turn * w + origin);
  CameraFollow* follow = CameraFollow::instance;
  if (follow != nullptr && follow->CameraObj != nullptr) flightPath.push_back(follow->CameraObj->position());
  if (flightPath.empty()) {
    pathIsMoving = false;
    return;
  }
  cameraMapPathMove->SetPosition(flightPath.front());
  if (cameraMapPathFocus != nullptr) cameraMapPathFocus->SetPosition(origin);
  if (flight) flight->Kill();
  flight = PathTweens::Move(*cameraMapPathMove, flightPath, kFlightSeconds, kPathResolution);
  flight->OnWaypoint([this](int index) {
    // The follow camera is looked up again because it may have gone since the flight began. The
    // focus then heads for where the rig stands at this moment, over one second.
    if (index != kFocusWaypoint || cameraMapPathFocus == nullptr || CameraFollow::instance == nullptr) return;
    if (focusTween) focusTween->Kill();
    focusTween = Tweens::Move(*cameraMapPathFocus, CameraFollow::instance->transform().position(), 1.0f);
  });
  flight->OnComplete([this] { pathIsMoving = false; });
}

const std::vector<Vector3>& CameraManager::FlightCurve() const { return flight ? flight->Samples() : flightPath; }

void CameraManager::Setup() {
  static constexpr float kFarClip[] = {55, 140, 170, 200};
  static constexpr float kLayer10[] = {45, 140, 170, 200};
  const int32_t q = GameSettings::Quality();
  if (cam != nullptr) cam->layerCullDistances.assign(32, 0.0f);
  // Keeps the table index in range. Any other quality leaves the far clip and postProcess as they
  // were, though the layer distances are already zeroed.
  if (q < 0 || q > 3) return;
  if (cameraPlayer != nullptr) cameraPlayer->farClipPlane = kFarClip[q];
  if (cam != nullptr) cam->layerCullDistances[10] = kLayer10[q];
  postProcess = q != 0;
}

void CameraManager::SetCameraCullingLayers(bool isBoss) {
  if (cam != nullptr) cam->cullingMask = isBoss ? bossCullingLayers : kidCullingLayers;
}

}  // namespace ht
