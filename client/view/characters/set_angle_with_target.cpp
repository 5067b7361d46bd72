#include "client/view/characters/set_angle_with_target.h"

#include <algorithm>
#include <cmath>

#include "client/foundation/events_manager.h"
#include "client/view/characters/animation_handler.h"
#include "client/view/characters/player_view.h"
#include "platform/engine/game_object.h"
#include "platform/engine/orientation.h"
#include "platform/engine/transform.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/game_info_data.h"

namespace ht {

namespace {

float ToFloat(FP value) { return static_cast<float>(static_cast<double>(value.raw) / 65536.0); }

}  // namespace

void SetAngleWithTarget::Awake() {
  Transform* parent = transform().parent();
  Transform* grandparent = parent != nullptr ? parent->parent() : nullptr;
  if (grandparent != nullptr) playerView = grandparent->gameObject()->GetComponent<PlayerView>();
  sourceTransform = &transform();
  // The catalogue the running match reads, when one is installed.
  if (const auto info = MasterData::gameInfoData()) clampAngle = ToFloat(info->gameplay.cameraClampAngle);
}

void SetAngleWithTarget::OnEnable() { EventsManager::OnUpdate.Subscribe({this, &SetAngleWithTarget::OnUpdate}); }
void SetAngleWithTarget::OnDisable() { EventsManager::OnUpdate.Unsubscribe({this, &SetAngleWithTarget::OnUpdate}); }

float SetAngleWithTarget::GetAngle() const {
  if (playerView == nullptr || playerView->TargetDirection == nullptr) return 0;
  const Transform& self = sourceTransform != nullptr ? *sourceTransform : transform();
  Vector3 toTarget = playerView->TargetDirection->position() - (self.position() + offset);
  return SignedAngle(toTarget, Forward(self), {1, 0, 0});
}

void SetAngleWithTarget::OnUpdate() {
  if (anim == nullptr || !anim->ready || playerView == nullptr || playerView->CameraDirection == nullptr ||
      playerView->TargetDirection == nullptr)
    return;
  const float limit = std::abs(clampAngle);
  const float c = std::clamp(ToFloat(playerView->currentRotation.Y), -limit, limit);
  targetAngle = -c;
  playerView->CameraDirection->localRotation = Quaternion::Euler(-c, 0, 0);
  const float a = std::abs(GetAngle());
  anim->angleValue =
      playerView->TargetDirection->position().y < playerView->CameraDirection->position().y ? -a : a;
}

}  // namespace ht
