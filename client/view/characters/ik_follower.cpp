/*
 * Moves a hand goal onto a weapon point and sets how strongly the constraint pulls towards it.
 * Both classes hook the hub's update while enabled, and FindElements must have found the
 * constraint before a tick does anything. One derives the weight from character state, the other
 * reads it from an animator curve.
 */
#include "client/view/characters/ik_follower.h"

#include "client/foundation/events_manager.h"
#include "client/foundation/tarvosk_utils.h"
#include "client/view/characters/animation_handler.h"
#include "platform/engine/animator.h"
#include "platform/engine/game_object.h"
#include "platform/engine/rigging.h"
#include "platform/engine/transform.h"

namespace ht {

namespace {

GameObject* ParentObject(const Component& c) {
  Transform* parent = c.transform().parent();
  return parent != nullptr ? parent->gameObject() : nullptr;
}

// The goal object takes the point's place and turn.
void Follow(Transform& self, const Transform& point) {
  self.SetPosition(point.position());
  self.SetRotation(point.rotation());
}

}  // namespace

void IkFollower::FindElements() {
  GameObject* parent = ParentObject(*this);
  if (parent == nullptr) return;
  ik = parent->GetComponentInChildren<TwoBoneIKConstraint>(true);
  anim = parent->GetComponent<AnimationHandler>();
}

// A missing point is tested first and gives 0; a missing handler then counts as a free hand and
// gives 1. The weight is either 0 or 1, with no blend between them.
float IkFollower::Weight() const {
  if (target == nullptr) return 0;
  if (anim == nullptr) return 1;
  const AnimationHandler& h = *anim;
  if (h.isHiding() || h.isJumping() || h.isDead || h.isTransforming() || h.isGesturing() || h.isChangingWeapon ||
      h.isSpawning || h.attackMode == AttackMode::HealItem || h.attackMode == AttackMode::Apple)
    return 0;
  return 1;
}

void IkFollower::HandTick() {
  if (ik == nullptr) return;
  const float w = Weight();
  ik->SetWeight(w);
  // A weight above 0 also proves that target is set, because Weight returns 0 without one. At 0
  // the goal object stays where it was.
  if (w > 0) Follow(transform(), *target);
}

void IkFollower::OnEnable() {
  EventsManager::OnUpdate.Subscribe({this, &IkFollower::HandTick});
  // Sets the weight at once, so the constraint does not wait for the next tick.
  if (ik != nullptr) ik->SetWeight(Weight());
}

void IkFollower::OnDisable() {
  EventsManager::OnUpdate.Unsubscribe({this, &IkFollower::HandTick});
  if (ik != nullptr) ik->SetWeight(0);
}

void IkFollowerUi::FindElements() {
  GameObject* parent = ParentObject(*this);
  if (parent == nullptr) return;
  anim = parent->GetComponent<Animator>();
  ik = parent->GetComponentInChildren<TwoBoneIKConstraint>(true);
  target = TarvoskUtils::FindChildByRecursion(&parent->transform(), "WeaponLeftHand");
}

void IkFollowerUi::HandTick() {
  if (ik == nullptr) return;
  // The weight must drop to 0 here, or the hand would stay pulled to the goal's last place.
  if (target == nullptr) {
    ik->SetWeight(0);
    return;
  }
  // Without an animator the stored value stays in force, so it can be set from outside.
  if (anim != nullptr) currentWeightValue = anim->GetFloat("ikWeight");
  ik->SetWeight(currentWeightValue);
  // Unlike IkFollower, this one follows the point even at weight 0.
  Follow(transform(), *target);
}

void IkFollowerUi::OnEnable() {
  EventsManager::OnUpdate.Subscribe({this, &IkFollowerUi::HandTick});
  // Until the first tick reads the curve, this uses the stored weight: the last one read, or 0 at
  // the start.
  if (ik != nullptr) ik->SetWeight(target == nullptr ? 0.f : currentWeightValue);
}

void IkFollowerUi::OnDisable() {
  EventsManager::OnUpdate.Unsubscribe({this, &IkFollowerUi::HandTick});
  if (ik != nullptr) ik->SetWeight(0);
}

}  // namespace ht
