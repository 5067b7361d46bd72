/*
 * Aims head and spine bones at a target through an intermediate pivot, and drives two simpler
 * followers. In each LateUpdate the pivot is turned with damping, its local angles are clamped,
 * and then the bone is faced at a point; that order keeps the bone within the limits. GetPoints
 * has to find the bone and pivot first, because LateUpdate returns without them. The followers
 * have no such setup and work from the OnUpdate event between enable and disable.
 */
#include "client/view/characters/look_at.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "client/foundation/events_manager.h"
#include "client/foundation/tarvosk_utils.h"
#include "client/view/characters/model_rig.h"
#include "platform/engine/clock.h"
#include "platform/engine/game_object.h"
#include "platform/engine/inverse_kinematics.h"
#include "platform/engine/orientation.h"
#include "platform/engine/transform.h"

namespace ht {

namespace {

// Degrees for the pivot's local X, Y and Z angles. A crouching horror model swaps X for
// kCrouchedHorrorPitch and keeps the other two.
constexpr Vector3 kHeadClamp{50, 70, 40};
constexpr float kCrouchedHorrorPitch = 15;
// Large enough to snap at ordinary frame rates: 100 x 0.02 s gives a factor of 2, where the
// default damping of 8 gives 0.16 of the remaining turn per frame.
constexpr float kChangingWeaponDamping = 100;

// Compared in place, without a lower-case copy: this is asked every frame while crouched.
bool NameSaysHorror(const GameObject* object) {
  if (object == nullptr) return false;
  const std::string_view name = object->name;
  constexpr std::string_view word = "horror";
  // Adding on the left instead of subtracting on the right keeps the unsigned sizes from wrapping
  // when the name is shorter than the word; such a name simply fails the test.
  for (size_t at = 0; at + word.size() <= name.size(); ++at) {
    size_t k = 0;
    while (k < word.size() && std::tolower(static_cast<unsigned char>(name[at + k])) == word[k]) ++k;
    if (k == word.size()) return true;
  }
  return false;
}

void ClampLocal(Transform& pivot, Vector3 limits) {
  // The limits apply to local angles, relative to the pivot's parent, so they turn with the body.
  pivot.SetLocalRotation(TarvoskUtils::ClampRotation(EulerAngles(pivot.localRotation()), limits));
}

// The pivot turned toward the target by damping x frame time (a factor of 1 or more
// snaps it there).
void TurnToward(Transform& pivot, const Transform& target, float damping) {
  Quaternion wanted = Quaternion::LookRotation(target.position() - pivot.position());
  pivot.SetRotation(Slerp(pivot.rotation(), wanted, damping * Time::DeltaTime()));
}

// Passing the bone's present up direction keeps its roll close to the animated pose instead of
// levelling it to the world.
void FaceKeepingUp(Transform& bone, const Transform& point) { bone.LookAt(point.position(), Up(bone)); }

}  // namespace

bool LookAtHead::isHorror() const { return NameSaysHorror(gameObject()); }
bool LookAtSpine::isHorror() const { return NameSaysHorror(gameObject()); }

// The class does not call this itself, unlike LookAtSpine, whose Awake does; until it has run or
// the fields are set, LateUpdate does nothing.
void LookAtHead::GetPoints() {
  sourceTransform = TarvoskUtils::FindChildByRecursion(&transform(), "head.000");
  sourceHeadAxis = TarvoskUtils::FindChildByRecursion(&transform(), "PH");
  headTarget = TarvoskUtils::FindChildByRecursion(&transform(), "HeadTarget");
  anim = gameObject()->GetComponent<AnimationHandler>();
}

void LookAtSpine::GetPoints() {
  sourceTransform = TarvoskUtils::FindChildByRecursion(&transform(), "spine.001");
  sourceSpineAxis = TarvoskUtils::FindChildByRecursion(&transform(), "PS");
  spineTarget = TarvoskUtils::FindChildByRecursion(&transform(), "SpineTarget");
  anim = gameObject()->GetComponent<AnimationHandler>();
}

void LookAtHead::LateUpdate() {
  if (sourceTransform == nullptr || sourceHeadAxis == nullptr) return;
  if (anim != nullptr) {
    // Leaves both bone and pivot untouched. This tests the handler's character kind, whereas
    // isHorror goes by the object's name, so the crouch limit below still matters for models that
    // differ in the two.
    if (anim->character == AnimationHandler::Characters::Horror) return;
    if (anim->isJumping() || anim->isNoAmmunitioning || anim->isHiding() || anim->isDead || anim->isTransforming() ||
        anim->isGesturing() || anim->isSpawning) {
      // Copying local rotation to local rotation keeps the pivot on the animated pose, and
      // clamping it means the look later resumes from inside the limits.
      sourceHeadAxis->SetLocalRotation(sourceTransform->localRotation());
      ClampLocal(*sourceHeadAxis, kHeadClamp);
      return;
    }
  }
  const bool changingWeapon = anim != nullptr && anim->isChangingWeapon;
  const bool crouched = anim != nullptr && anim->crouchValue;
  // With no target the pivot is not turned, yet the clamp and the bone's facing below still run.
  if (target != nullptr) TurnToward(*sourceHeadAxis, *target, changingWeapon ? kChangingWeaponDamping : damping);
  ClampLocal(*sourceHeadAxis, {crouched && isHorror() ? kCrouchedHorrorPitch : kHeadClamp.x, kHeadClamp.y, kHeadClamp.z});
  if (headTarget != nullptr) FaceKeepingUp(*sourceTransform, *headTarget);
}

// Same scheme as the head, with differences: `work` must be switched on, gesturing and spawning do
// not hand the bone back to the animation, and a weapon change does not alter the damping.
void LookAtSpine::LateUpdate() {
  if (!work || sourceTransform == nullptr || sourceSpineAxis == nullptr) return;
  if (anim != nullptr && (anim->isJumping() || anim->isNoAmmunitioning || anim->isHiding() || anim->isDead ||
                          anim->isTransforming())) {
    sourceSpineAxis->SetLocalRotation(sourceTransform->localRotation());
    ClampLocal(*sourceSpineAxis, defaultClamp);
    return;
  }
  const bool crouched = anim != nullptr && anim->crouchValue;
  if (target != nullptr) TurnToward(*sourceSpineAxis, *target, damping);
  // isHorror searches the name, so it is asked only once crouching is known.
  ClampLocal(*sourceSpineAxis, crouched && isHorror() ? crouchClamp : defaultClamp);
  if (spineTarget != nullptr) FaceKeepingUp(*sourceTransform, *spineTarget);
}

// OnDisable has to name the same object and method pair for the subscription to be found and
// removed.
void SimpleLookAt::OnEnable() { EventsManager::OnUpdate.Subscribe({this, &SimpleLookAt::OnUpdate}); }
void SimpleLookAt::OnDisable() { EventsManager::OnUpdate.Unsubscribe({this, &SimpleLookAt::OnUpdate}); }
void SimpleLookAt::OnUpdate() {
  if (target != nullptr) transform().LookAt(target->position(), Up(transform()));
}

void AimHead::OnEnable() { EventsManager::OnUpdate.Subscribe({this, &AimHead::OnUpdate}); }
void AimHead::OnDisable() { EventsManager::OnUpdate.Unsubscribe({this, &AimHead::OnUpdate}); }
// Copies position only; the rotation of this object stays as it is.
void AimHead::OnUpdate() {
  if (target != nullptr) transform().SetPosition(target->position());
}

}  // namespace ht
