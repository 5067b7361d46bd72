// Interaction conditions: pure tests of whether a character may use an
// interactable (door, double door, hideout, obstacle, chest, pickup). The
// simulation's rules and the client's interaction prompts ask the same
// questions of the same tick and get the same answers; nothing here changes
// the state.
#pragma once

#include "platform/simengine/engine_components.h"
#include "platform/simengine/entity.h"
#include "platform/simengine/fixed_point.h"

namespace ht {

class Frame;
struct CharacterFields;

class InteractableHelper {
 public:
  // The character may use the interactable now (the interact button shows).
  // Range and line of sight are not tested here: the trigger bookkeeping has
  // folded them into CanInteract and the character's currentInteractables.
  static bool ActivateCondition(const Frame& f, EntityRef character, EntityRef interactable);
  // Squared distance between the two positions (compare with squared values).
  static FP GetDistance(const Frame& f, EntityRef character, EntityRef interactable);
  // The interactable is in the character's currentInteractables, marked usable.
  static bool CheckInteractableInList(const Frame& f, EntityRef character, EntityRef interactable);
  // A weapon or heal pickup while every inventory slot (melee included) is in use.
  static bool CheckNoSlots(const Frame& f, const CharacterFields& character, EntityRef interactable);
  // An automatic weapon or heal pickup, no free slot and the melee slot selected.
  static bool CheckNoSlotsAndMelee(const Frame& f, const CharacterFields& character,
                                   EntityRef interactable);
  // A heal pickup that no held heal of the same kind can take in.
  static bool CheckHasHeal(const Frame& f, const CharacterFields& character, EntityRef interactable);
  // An automatic weapon pickup of a kind already held (first matching slot
  // after melee) at the same or a higher rarity.
  static bool CheckHasWeaponAndRarity(const Frame& f, const CharacterFields& character,
                                      EntityRef interactable);
  // A hideout, obstacle or chest that lies 90 to 270 degrees (inclusive) away
  // from where the character faces; doors and pickups never block.
  static bool CheckAngle(const Frame& f, const Transform3D& character, const Transform3D& target,
                         EntityRef interactable);
  // Within RangeToInteract of the interactable and the character is the first
  // thing the line from the interactable towards it meets (both points raised
  // by one unit), or the two raised points nearly coincide.
  static bool CheckRay(Frame& f, EntityRef character, EntityRef interactable);
};

}  // namespace ht
