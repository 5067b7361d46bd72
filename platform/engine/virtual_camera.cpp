#include "platform/engine/virtual_camera.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/engine/camera.h"
#include "platform/engine/clock.h"
#include "platform/engine/game_object.h"
#include "platform/engine/inverse_kinematics.h"
#include "platform/engine/kept_state.h"
#include "platform/engine/transform.h"
#include "platform/engine/tween.h"

namespace ht {

namespace {
int64_t nextEnableOrder = 0;
// The engine's enabled virtual cameras, in no order that matters (the brain's choice is
// by priority and then enable order, which no two share): the brain asks every frame,
// and a walk of the whole tree for them is made again on most frames of a match, where
// some object comes or goes.
struct EnabledCameras {
  std::vector<VirtualCamera*> list;
};
std::vector<VirtualCamera*>& Enabled() { return KeptState<EnabledCameras>::Current().list; }
}  // namespace

Vector3 VirtualCamera::Position() const { return transform().position(); }

Quaternion VirtualCamera::Rotation() const {
  if (lookAt != nullptr) {
    const Vector3 d = lookAt->position() - transform().position();
    if (d.x * d.x + d.y * d.y + d.z * d.z > 1e-10f) return Quaternion::LookRotation(d);
  }
  return transform().rotation();
}

void VirtualCamera::OnEnable() {
  order = ++nextEnableOrder;
  Enabled().push_back(this);
}

void VirtualCamera::OnDisable() {
  if (!Engine::Exists()) return;
  auto& list = Enabled();
  if (auto it = std::find(list.begin(), list.end(), this); it != list.end()) list.erase(it);
}

VirtualCamera* CameraBrain::Highest() const {
  VirtualCamera* best = nullptr;
  for (VirtualCamera* c : Enabled()) {
    if (!c->isActiveAndEnabled()) continue;
    if (best == nullptr || c->priority > best->priority ||
        (c->priority == best->priority && c->enabledOrder() < best->enabledOrder()))
      best = c;
  }
  return best;
}

void CameraBrain::Place(Vector3 p, Quaternion q, float farClip) {
  transform().SetPosition(p);
  transform().SetRotation(q);
  if (Camera* cam = gameObject()->GetComponent<Camera>()) cam->farClipPlane = farClip;
}

void CameraBrain::SnapToActive() {
  active = Highest();
  blendLeft = 0;
  if (VirtualCamera* c = active.Get()) Place(c->Position(), c->Rotation(), c->farClipPlane);
}

void CameraBrain::LateUpdate() {
  VirtualCamera* best = Highest();
  if (best != active.Get()) {
    fromPosition = transform().position();
    fromRotation = transform().rotation();
    const bool first = active.Get() == nullptr;
    active = best;
    blendLeft = first ? 0 : blendSeconds;
  }
  VirtualCamera* c = active.Get();
  if (c == nullptr) return;
  if (blendLeft > 0) {
    blendLeft = std::max(0.0f, blendLeft - static_cast<float>(Time::DeltaTime()));
    const float t = EaseValue(Ease::InOutSine, blendSeconds > 0 ? 1 - blendLeft / blendSeconds : 1);
    Place(Vector3::Lerp(fromPosition, c->Position(), t), Slerp(fromRotation, c->Rotation(), t), c->farClipPlane);
    return;
  }
  Place(c->Position(), c->Rotation(), c->farClipPlane);
}

}  // namespace ht
