/*
 * Builds the lobby camera rig and places it for a given progress value. Build makes the cameras,
 * anchors and hide point as children of one object, and Apply reads them afresh on each call.
 * Apply keeps no state of its own: the result depends only on the rig, the curve, the progress and
 * the neck height, so the move can be reversed at any point.
 */
#include "client/menus/lobby_camera.h"

#include <algorithm>
#include <cmath>

#include "client/foundation/hub_scope.h"
#include "platform/engine/camera.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math.h"
#include "platform/engine/shader.h"
#include "platform/engine/transform.h"

namespace ht {

namespace {

// The rotation `t` of the way from a to b along the shorter arc, normalised (t unclamped,
// as the curve may overshoot).
Quaternion Blend(Quaternion a, Quaternion b, float t) {
  const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  // A quaternion and its negative are the same rotation. Flipping b when the dot product is
  // negative makes the blend take the short way: from (0,0,0,1) to (0,0,0,-1) it stays still
  // instead of passing through zero.
  if (dot < 0) b = {-b.x, -b.y, -b.z, -b.w};
  Quaternion q{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
  const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  // Guards the division below; a blend of almost no length has no direction to normalise.
  if (length < 1e-6f) return b;
  return {q.x / length, q.y / length, q.z / length, q.w / length};
}

void Slide(Transform* model, const Transform* from, const Transform* to, float c) {
  // Partner models are null without a duo partner, so a missing one is simply not moved.
  if (model == nullptr || from == nullptr || to == nullptr) return;
  model->SetPosition(Vector3::Lerp(from->position(), to->position(), c));
}

Transform* Point(Transform& parent, const char* name, Vector3 at) {
  GameObject* o = GameObject::Create(name);
  o->transform().SetParent(&parent, false);
  o->transform().SetLocalPosition(at);
  return &o->transform();
}

Camera* CameraAt(Transform& parent, const char* name, Vector3 at, Vector3 lookAt, float fieldOfView) {
  Transform* t = Point(parent, name, at);
  // LookAt is given a world point, so the parent's local lookAt is converted first. The camera
  // must already be parented and positioned, or it would aim from the wrong place.
  t->LookAt(parent.TransformPoint(lookAt));
  auto* camera = t->gameObject()->AddComponent<Camera>();
  camera->fieldOfView = fieldOfView;
  return camera;
}

}  // namespace

void LobbyCameraRig::Awake() { ClaimInstance(instance, this); }
void LobbyCameraRig::OnDestroy() { ReleaseInstance(instance, this); }

LobbyCameraRig* LobbyCameraRig::Build(Transform& parent) {
  GameObject* o = GameObject::Create("LobbyCameraRig");
  o->transform().SetParent(&parent, false);
  auto* rig = o->AddComponent<LobbyCameraRig>();
  Transform& root = o->transform();
  // The preview stage: the kid at the origin, the horror behind to its right.
  rig->charactersCam = CameraAt(root, "CharactersCam", {0, 1.5f, -5.0f}, {0, 1.0f, 0}, 45);
  // Placed low on purpose for Apply, which raises it by the neck height: with a neck height of 1
  // the camera ends at y 1.2. Only the position is raised; the aim set here stays.
  rig->targetCam = CameraAt(root, "TargetCam", {0.4f, 0.2f, -1.6f}, {0, 1.2f, 0}, 30);
  // The same place, aim and field of view as CharactersCam, so switching to this camera at the
  // start of the move shows no jump.
  rig->matchmakingCam = CameraAt(root, "MatchmakingCam", {0, 1.5f, -5.0f}, {0, 1.0f, 0}, 45);
  rig->geoHorror = Point(root, "GeoHorror", {1.6f, 0, 1.2f});
  rig->geoKidFriend = Point(root, "GeoKidFriend", {-1.2f, 0, 0.4f});
  rig->geoHorrorFriend = Point(root, "GeoHorrorFriend", {-2.2f, 0, 1.4f});
  rig->posHorrorHide = Point(root, "PosHorrorHide", {3.5f, 0, 4.0f});
  // Starts on its anchor. The partner's two models stay null here, and Apply passes over them.
  rig->modelHorror = Point(root, "ModelHorror", rig->geoHorror->localPosition());
  return rig;
}

AnimationCurve LobbyCameraMove::DefaultCurve() {
  AnimationCurve curve;
  curve.keys = {{0, 0, 0, 0}, {1, 1, 0, 0}};
  return curve;
}

void LobbyCameraMove::Apply(const LobbyCameraRig* rig, const AnimationCurve& curve, float p, float neckHeight) {
  const float t = curve.Evaluate(p);
  // Positions use the limited value so that nothing travels past its end point, while rotation,
  // field of view and the shader value follow the overshoot. At t = 1.1 the field of view is 45 -
  // 15 × 1.1 = 28.5, but the camera stands exactly at its target.
  const float c = std::clamp(t, 0.0f, 1.0f);
  if (rig != nullptr && rig->charactersCam != nullptr && rig->targetCam != nullptr && rig->matchmakingCam != nullptr) {
    Transform& from = rig->charactersCam->transform();
    Transform& to = rig->targetCam->transform();
    Transform& moving = rig->matchmakingCam->transform();
    moving.SetPosition(Vector3::Lerp(from.position(), to.position() + Vector3{0, 1, 0} * neckHeight, c));
    moving.SetRotation(Blend(from.rotation(), to.rotation(), t));
    rig->matchmakingCam->fieldOfView =
        rig->charactersCam->fieldOfView + (rig->targetCam->fieldOfView - rig->charactersCam->fieldOfView) * t;
    Slide(rig->modelHorror, rig->geoHorror, rig->posHorrorHide, c);
    Slide(rig->modelKidFriend, rig->geoKidFriend, rig->posHorrorHide, c);
    Slide(rig->modelHorrorFriend, rig->geoHorrorFriend, rig->posHorrorHide, c);
  }
  // Outside the rig check, so the shader follows the move even when there are no cameras to place.
  Shader::SetGlobalFloat("_Transition", t);
}

}  // namespace ht
