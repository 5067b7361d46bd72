/*
 * On each EventsManager::OnUpdate while enabled, turns the view's pitch into the camera pivot's
 * tilt, then measures the angle from this object's forward to the aim target and hands it, signed,
 * to the animation handler. The pivot is turned before the target is read, because the target
 * hangs under it. The tilt and the angle are both kept and recomputed only when their inputs
 * change.
 */
#include "client/view/characters/set_angle_with_target.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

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

// The angle GetAngle gives, for a target already placed: the source's position and
// forward from one walk up its tree (the values position() and Forward give).
float AngleToward(const WorldPlacement& placed, Vector3 offset, Vector3 target) {
  // The offset is added in world axes; it does not turn with the source.
  Vector3 toTarget = target - (placed.position + offset);
  return SignedAngle(toTarget, placed.rotation * Vector3{0, 0, 1}, {1, 0, 0});
}
float AngleToward(const Transform& self, Vector3 offset, Vector3 target) {
  return AngleToward(self.placement(), offset, target);
}

}  // namespace

// The view is looked for exactly two levels up; without one, OnUpdate does nothing and GetAngle
// gives 0.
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
  return AngleToward(self, offset, playerView->TargetDirection->position());
}

void SetAngleWithTarget::OnUpdate() {
  if (anim == nullptr || !anim->ready || playerView == nullptr || playerView->CameraDirection == nullptr ||
      playerView->TargetDirection == nullptr)
    return;
  // std::clamp needs its low bound no higher than its high one, so a negative clampAngle is made
  // positive. With a limit of 60, a pitch of 75 becomes 60 and the tilt -60.
  const float limit = std::abs(clampAngle);
  const float c = std::clamp(ToFloat(playerView->currentRotation.Y), -limit, limit);
  targetAngle = -c;
  if (!tiltMade || tiltPitchBits != std::bit_cast<uint32_t>(c)) {
    tilt = Quaternion::Euler(-c, 0, 0);
    tiltPitchBits = std::bit_cast<uint32_t>(c);
    tiltMade = true;
  }
  playerView->CameraDirection->SetLocalRotation(tilt);
  // The target placed once: for the angle and for the side.
  const Vector3 target = playerView->TargetDirection->position();
  const WorldPlacement& placed = (sourceTransform != nullptr ? *sourceTransform : transform()).placement();
  const AngleInputs from{placed.position, placed.rotation, offset, target};
  // Padding bytes would hold arbitrary values and make equal inputs compare as different. The 13
  // floats are position 3, rotation 4, offset 3 and target 3.
  static_assert(sizeof(AngleInputs) == 13 * sizeof(float));  // no padding: compared as bytes
  if (!angleMade || std::memcmp(&from, &angleFrom, sizeof from) != 0) {
    angle = AngleToward(placed, offset, target);
    angleFrom = from;
    angleMade = true;
  }
  const float a = std::abs(angle);
  // The sign comes from height alone, not from SignedAngle: at 30 degrees, a target below the
  // pivot gives -30, and one level with it or above gives 30.
  anim->angleValue = target.y < playerView->CameraDirection->position().y ? -a : a;
}

}  // namespace ht
