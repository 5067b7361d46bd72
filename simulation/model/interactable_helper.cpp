/*
 * Decides from the frame's components whether a character may use an interactable.
 * ActivateCondition is the main path: it applies the boss limits, then the pickup rules on
 * inventory slots and rarity, then the stored usable flags, and last the facing angle.
 * CheckNoSlots, CheckNoSlotsAndMelee, CheckHasWeaponAndRarity and CheckAngle answer true when they
 * object, so ActivateCondition refuses on true. CheckRay stands apart and casts a line through the
 * physics scene.
 */
#include "simulation/model/interactable_helper.h"

#include <utility>

#include "platform/simengine/frame.h"
#include "platform/simengine/physics_queries.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/heal_items.h"
#include "simulation/model/interactables.h"
#include "simulation/model/weapons.h"

namespace ht {
namespace {

// Below this squared distance (raw 163, about 0.05 units apart) the raised
// points count as one and no line is cast.
constexpr FP kSameSpotSqr = FP::FromRaw(163);
// The raw values are degrees times 65536, e.g. 90 * 65536 = 5898240, so they compare directly with
// the raw difference of two yaws in CheckAngle.
constexpr FP kDegrees90 = FP::FromRaw(5898240);
constexpr FP kDegrees180 = FP::FromRaw(11796480);
constexpr FP kDegrees360 = FP::FromRaw(23592960);

// Shifts by one turn at most, so the yaw must lie between -360 and 720 to end up in 0 to 360; -30
// becomes 330, and exactly 360 stays 360.
FP SimplifyEulerY(FP yaw) {
  if (yaw > kDegrees360) return yaw - kDegrees360;
  if (yaw < fp::Zero) return yaw + kDegrees360;
  return yaw;
}

// The pickup's `auto` flag, or false when it is neither a weapon nor a heal.
bool PickupIsAuto(const Frame& f, EntityRef interactable) {
  if (const auto* w = f.Get<WeaponFields>(interactable); w && !w->auto_) return false;
  if (const auto* h = f.Get<HealFields>(interactable); h && !h->auto_) return false;
  return f.Has<WeaponFields>(interactable) || f.Has<HealFields>(interactable);
}

}  // namespace

// Without a transform on either side the result is the largest value, so such a pair loses any
// nearest or within-range comparison.
FP InteractableHelper::GetDistance(const Frame& f, EntityRef character, EntityRef interactable) {
  const auto* a = f.Get<Transform3D>(character);
  const auto* b = f.Get<Transform3D>(interactable);
  if (!a || !b) return fp::MaxValue;
  return FPVector3::SqrDistance(a->position, b->position);
}

bool InteractableHelper::CheckInteractableInList(const Frame& f, EntityRef character,
                                                 EntityRef interactable) {
  // A dictionary entry alone is not enough: its flag must also be true, so an entry stored as
  // false counts the same as no entry.
  const auto* c = f.Get<CharacterFields>(character);
  if (!c) return false;
  const auto* usable = f.FindInDictionary(c->currentInteractables(), interactable);
  return usable && bool(*usable);
}

bool InteractableHelper::CheckNoSlots(const Frame& f, const CharacterFields& character,
                                      EntityRef interactable) {
  if (!f.Has<WeaponFields>(interactable) && !f.Has<HealFields>(interactable)) return false;
  // One free slot settles the answer; an empty slot list has none and so counts as full.
  for (const Inventory& slot : f.ReadList(character.inventorySlots()))
    if (!slot.InUse) return false;
  return true;
}

bool InteractableHelper::CheckNoSlotsAndMelee(const Frame& f, const CharacterFields& character,
                                              EntityRef interactable) {
  if (!PickupIsAuto(f, interactable)) return false;
  return CheckNoSlots(f, character, interactable) && character.selectedItem == 0;
}

bool InteractableHelper::CheckHasHeal(const Frame& f, const CharacterFields& character,
                                      EntityRef interactable) {
  const auto* pickup = f.Get<HealFields>(interactable);
  if (!pickup) return false;
  const auto slots = f.ReadList(character.inventorySlots());
  // Starts at 1 because slot 0 is the melee slot. A stack already at maxAmount does not count, so
  // a second, unfilled stack of the same heal still gives false.
  for (size_t i = 1; i < slots.size(); ++i) {
    const Inventory& s = slots[i];
    if (s.InUse && s.itemType == InventoryType::Heal && s.heal.healId == pickup->healData.healId &&
        s.heal.amount < s.heal.maxAmount)
      return false;
  }
  return true;
}

bool InteractableHelper::CheckHasWeaponAndRarity(const Frame& f, const CharacterFields& character,
                                                 EntityRef interactable) {
  const auto* pickup = f.Get<WeaponFields>(interactable);
  if (!pickup || !pickup->auto_) return false;
  const auto slots = f.ReadList(character.inventorySlots());
  for (size_t i = 1; i < slots.size(); ++i) {
    const Inventory& s = slots[i];
    // The first slot with the same weapon id decides and later ones are not looked at: a held
    // rarity of 2 against a pickup of 3 gives false, 3 against 3 gives true.
    if (s.InUse && s.itemType == InventoryType::Weapon &&
        s.weapon.weaponGameData.id == pickup->data.id)
      return s.weapon.weaponGameData.rarity >= pickup->data.rarity;
  }
  return false;
}

bool InteractableHelper::CheckAngle(const Frame& f, const Transform3D& character,
                                    const Transform3D& target, EntityRef interactable) {
  if (!f.Has<InteractableHideoutFields>(interactable) &&
      !f.Has<InteractableObstacleFields>(interactable) && !f.Has<InteractableChest>(interactable))
    return false;
  FPVector3 toTarget = target.position - character.position;
  FPVector3 up = character.rotation * FPVector3::Up();
  FP towardsYaw = SimplifyEulerY(FPQuaternion::LookRotation(toTarget, up).EulerYaw());
  FP facingYaw = SimplifyEulerY(character.rotation.EulerYaw());
  FP diff = FPMath::Abs(towardsYaw - facingYaw);
  // The unsigned cast folds two bounds into one test: a difference below 90 goes negative and
  // wraps to a huge number. Yaws of 350 and 10 differ by 340, and 340 - 90 = 250 exceeds 180, so
  // this 20 degree turn does not block; a difference of 180 gives 90 and does.
  return uint64_t(diff.raw - kDegrees90.raw) <= uint64_t(kDegrees180.raw);
}

bool InteractableHelper::ActivateCondition(const Frame& f, EntityRef character, EntityRef interactable) {
  const auto* c = f.Get<CharacterFields>(character);
  const auto* i = f.Get<InteractableFields>(interactable);
  if (!c || !i) return false;
  // A boss gets past this point only for doors, double doors and hideouts, which is why the
  // full-inventory test below is left to the other characters.
  if (c->isBoss && !f.Has<InteractableDoorFields>(interactable) &&
      !f.Has<InteractableDoubleDoorFields>(interactable) &&
      !f.Has<InteractableHideoutFields>(interactable))
    return false;
  if (!c->isBoss && CheckNoSlotsAndMelee(f, *c, interactable)) return false;
  if (CheckHasWeaponAndRarity(f, *c, interactable)) return false;
  const auto* ct = f.Get<Transform3D>(character);
  const auto* it = f.Get<Transform3D>(interactable);
  if (!ct || !it) return false;
  // Every test only reads the frame: the cheap ones go first (the HUD asks this of every
  // interactable of the map every frame, and the angle is two look rotations).
  if (!i->CanInteract || !CheckInteractableInList(f, character, interactable)) return false;
  return !CheckAngle(f, *ct, *it, interactable);
}

bool InteractableHelper::CheckRay(Frame& f, EntityRef character, EntityRef interactable) {
  const auto* ct = std::as_const(f).Get<Transform3D>(character);
  const auto* it = std::as_const(f).Get<Transform3D>(interactable);
  const auto* i = std::as_const(f).Get<InteractableFields>(interactable);
  if (!ct || !it || !i) return false;
  FPVector3 pc = ct->position + FPVector3::Up();
  FPVector3 pi = it->position + FPVector3::Up();
  if (FPVector3::SqrDistance(pc, pi) < kSameSpotSqr) return true;
  FPVector3 dir = (pc - pi).Normalized();
  // The line is RangeToInteract long whatever the real distance, so a character standing beyond
  // its reach is not hit and the range test needs no separate step.
  FPVector3 end = pi + dir * i->RangeToInteract;
  auto hit = Physics3D::LineCast(f, pi, end, MasterData::gameExtraData().layerSetup.interactableRayHit,
                                 kHitAll);
  // Static geometry met first blocks the view, and so does another entity through the comparison
  // below.
  if (!hit || hit->IsStatic()) return false;
  return hit->entity == character;
}

}  // namespace ht
