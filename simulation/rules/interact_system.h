// InteractSystem: using the map's objects over their durations.
//
// An interaction is asked for with OnInteract (a player's command, the
// automatic interaction, a bot, or the connection rules taking a dropped
// character out of its hideout). It is accepted or refused at once; an
// accepted one runs for the interactable's Duration and then its final
// action decides what happens: doors swing and switch their colliders,
// obstacles are jumped, chests and hideouts are looted, characters hide in
// hideouts or are thrown out of them, and pickups, keys and the special coin
// go to the systems that own them.
#pragma once

#include <cstdint>
#include <map>

#include "platform/simengine/asset_database.h"
#include "platform/simengine/physics_signals.h"
#include "platform/simengine/system.h"
#include "simulation/model/signals.h"

namespace ht {

class InteractSystem : public SystemBase,
                       public ISignalOnInteract,
                       public ISignalOnCharacterEndPositionToCloset,
                       public ISignalOnTriggerEnter3D {
 public:
  // Seconds a hideout waits after accepting an interaction before it takes another.
  static constexpr FP kHideoutCooldown = FP::FromRaw(65536);

  InteractSystem() : SystemBase("InteractSystem") {}
  // Builds the interactables table, closes every door at its start rotation
  // and makes the loot areas.
  void OnInit(Frame& f) override;
  // Counts the running interactions down and runs each final action on the
  // tick its time runs out; counts the hideouts' cool-downs down.
  void Update(Frame& f) override;
  void OnInteract(Frame& f, EntityRef character, EntityRef interactable, QBoolean isLoot,
                  QBoolean auto_) override;
  void OnCharacterEndPositionToCloset(Frame& f, EntityRef character, EntityRef closet) override;
  // Walking into a pickup marked Collectable starts its automatic loot
  // interaction once; walking into a weapon marked CollectableAmmoInWeapon
  // that the kid already holds (as good or better) takes its ammunition and
  // leaves the empty weapon lying.
  void OnTriggerEnter3D(Frame& f, TriggerInfo3D info) override;

  // Static collider index -> the interactable entity that owns it: every
  // entity with InteractableFields by its colliderIndex, then every one with
  // InteractableAutoOpenDoor; the first entity met keeps an index. Built at
  // the match's initialisation, and again from a restored frame's entities
  // when a match starts from one.
  static std::map<int32_t, EntityRef> BuildInteractables(const Frame& f);

  // Gives an interactable with a LootAreaGenerator its trigger sphere (layer
  // 0, the generator's radius) whose contacts count as contacts with the
  // interactable; nothing for any other entity.
  static void CreateLootArea(Frame& f, EntityRef interactable);

  // The start of an accepted interaction (doors swing at once).
  static void InteractableInitAction(Frame& f, EntityRef character, EntityRef interactable);
  // The effect of an interaction once its time has run out.
  static void InteractableFinalAction(Frame& f, EntityRef character, EntityRef interactable);

  // The door's open-side colliders once it has swung; the closed collider
  // follows at the start of the swing.
  static void SetDoorState(Frame& f, EntityRef door);
  static void SetDoubleDoorState(Frame& f, EntityRef door);

  // Takes the hidden character out of a hideout; `kill` tells the view the
  // horror found it. A horror acting starts its automatic kill move.
  static void ThrowOutHidden(Frame& f, EntityRef hideout, EntityRef acting, bool kill);

  // ---- loot of chests and hideouts --------------------------------------------
  // What a chest or hideout gives its opener: a weapon (chests only),
  // ammunition packs, heal items and the costume piece the lottery put in it.
  // What fits goes straight into the opener's inventory; a weapon or heal
  // item that does not is put on the floor in front of the chest.
  static void OpenChest(Frame& f, EntityRef character, EntityRef chest);
  static void GenerateWeapon(Frame& f, EntityRef character, EntityRef chest, int32_t zoneIndex);
  static void GenerateAmmo(Frame& f, EntityRef character, int32_t zoneIndex);
  static void GenerateHeals(Frame& f, EntityRef character, EntityRef chest, int32_t zoneIndex);
  static void GeneratePoc(Frame& f, EntityRef character, EntityRef chest);
  // A pickup of `prototype` in front of the chest (scattered and put on the
  // floor when the catalogue gives a dispersion); weapon and ammunition
  // pickups get the weapon id, rarity and amount. Nothing for an empty
  // prototype reference. Returns the new pickup or none.
  static EntityRef GenerateItem(Frame& f, EntityRef chest, EntityPrototypeRef prototype,
                                int32_t weaponId, int32_t rarity, int32_t amount);

  // ---- pickups --------------------------------------------------------------------
  // The final actions of pickups used over their duration: each hands the
  // item to the inventory or the costume count, reports the pick and removes
  // the pickup. The horror takes nothing; a heal is not taken by a dying or
  // killed character either (the pickup then stays, used).
  static void HealFinalAction(Frame& f, EntityRef character, EntityRef pickup);
  static void AmmoFinalAction(Frame& f, EntityRef character, EntityRef pickup);
  static void WeaponFinalAction(Frame& f, EntityRef character, EntityRef pickup);
  static void PocFinalAction(Frame& f, EntityRef character, EntityRef pickup);
  // Items straight from a chest into the inventory, without a pickup entity;
  // the caller has asked the inventory for `targetSlot` and its answers.
  // A weapon with `targetSlot` 0 or below (or outside the inventory) changes
  // no slot and no ammunition but is still reported as picked.
  static void AutoPickWeapon(Frame& f, EntityRef character, int32_t weaponId, int32_t rarity,
                             bool freeSlots, bool hasMinorRarity, int32_t targetSlot);
  static void AutoPickAmmo(Frame& f, EntityRef character, int32_t ammoId);
  static void AutoPickHeal(Frame& f, EntityRef character, int32_t healId, bool freeSlots,
                           bool hasWithSpace, int32_t targetSlot);
  static void AutoPickPoc(Frame& f, EntityRef character);
  // `amount` of ammunition as the character takes it: a character with the
  // master-ammunition ability gets the whole part of its factor times it.
  static int32_t AmmoWithBonus(Frame& f, EntityRef character, int32_t amount);

  // Keeps the map's percentages of its loose weapons and ammunition (drawn
  // with the shuffle); ammunition packs get their weapon's pack size.
  static void ThinLooseLoot(Frame& f);
  // Destroyed of `count` when `percentKept` stay: the whole part of the
  // fixed-point product (0.01 is raw 655, so 100 gives 0 and 200 gives 1).
  static int32_t ThinnedCount(int32_t count, int32_t percentKept);
  // A weapon index by the chest weights of the weapons from index 1; 0 when
  // the draw passes the end of the list.
  static int32_t GetRandomWeapon(Frame& f);
  // A rarity for `weaponId` by the chest zone's weights of the rarities the
  // weapon allows. When those weights leave no range to draw in (their sum
  // is 1.0 or less), no draw is made and the weapon's lowest rarity is given.
  static int32_t GetRandomRarity(Frame& f, int32_t weaponId, int32_t zoneIndex);
  // A whole number in [a, b): a without a draw when a == b; ends in the
  // wrong order are swapped.
  static int32_t RandomRange(Frame& f, int32_t a, int32_t b);
};

}  // namespace ht
