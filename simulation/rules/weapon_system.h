// WeaponSystem: what each character carries and how it fights with it.
//
// Inventory: a short list of slots per character (slot 0 always the melee
// weapon, the others a ranged weapon, a heal item or nothing; an emptied slot
// keeps its old contents with InUse false) and a list of ammunition counts per
// weapon id. Other systems take and give items through the shared operations
// below and the pickup signals (OnSetRangedWeapon, OnSetHealItem,
// OnSetAmmunition); dropping turns items back into pickups on the floor.
//
// Fighting: every tick the weapon pass runs each character's held slot: the
// melee attack (a sphere in front, checked by a line test), the ranged firing
// cycle (fire rate, a series of `charger` shots, then a reload pause) and the
// shots, each creating projectiles (ProjectileSystem flies them).
//
// Slot numbers and entity references that come from a client (weapon-slot
// input, switch and drop commands) are checked here, where they are read:
// anything outside the slot list or gone is ignored. Slot 0 is never moved
// or dropped.
//
// References into a character's ammunition list last only until that list
// grows: GetAmmo appends an entry for an id looked up for the first time, so
// hold the index (GetAmmoIndex) across any call that may look ammunition up.
#pragma once

#include <cstdint>
#include <span>

#include "platform/simengine/engine_components.h"
#include "platform/simengine/system.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/game_info_data.h"
#include "simulation/model/signals.h"
#include "simulation/model/weapons.h"

namespace ht {

struct CharacterFields;

class WeaponSystem : public SystemBase,
                     public ISignalOnCharacterDropAll,
                     public ISignalOnSetMeleeWeapon,
                     public ISignalOnSetRangedWeapon,
                     public ISignalOnSetHealItem,
                     public ISignalOnSetAmmunition,
                     public ISignalOnEnterBossMode,
                     public ISignalOnExitBossMode,
                     public ISignalOnDropItem,
                     public ISignalOnSwitchItem,
                     public ISignalOnInputPressWeaponSlot,
                     public ISignalOnInputPressAttackMelee,
                     public ISignalOnInputPressAttackRanged {
 public:
  WeaponSystem() : SystemBase("WeaponSystem") {}
  void OnInit(Frame& f) override;
  void Update(Frame& f) override;
  void OnCharacterDropAll(Frame& f, EntityRef character) override;
  void OnSetMeleeWeapon(Frame& f, EntityRef character) override;
  void OnSetRangedWeapon(Frame& f, EntityRef character, EntityRef weapon, int32_t ammunitionAmount,
                         QBoolean auto_) override;
  void OnSetHealItem(Frame& f, EntityRef character, EntityRef heal, QBoolean auto_) override;
  void OnSetAmmunition(Frame& f, EntityRef character, int32_t weaponId,
                       int32_t ammunitionAmount) override;
  void OnEnterBossMode(Frame& f, EntityRef character) override;
  void OnExitBossMode(Frame& f, EntityRef character) override;
  void OnDropItem(Frame& f, EntityRef character, int32_t slot) override;
  void OnSwitchItem(Frame& f, EntityRef character, int32_t slotA, int32_t slotB) override;
  void OnInputPressWeaponSlot(Frame& f, EntityRef character, uint8_t weaponSlot) override;
  void OnInputPressAttackMelee(Frame& f, EntityRef character, QBoolean pressed) override;
  void OnInputPressAttackRanged(Frame& f, EntityRef character, QBoolean pressed) override;

  // ---- inventory ----------------------------------------------------------------
  // The slot record at that index; null outside the character's slot list.
  // Inline: several passes look each character's held item up every tick.
  static Inventory* GetItem(Frame& f, const CharacterFields& c, int32_t slot) {
    return f.ResolveList(c.inventorySlotsPtr).At(slot);
  }
  static Inventory* GetCurrentItem(Frame& f, const CharacterFields& c) {
    return GetItem(f, c, c.selectedItem);
  }
  // The same, only to read (nothing is noted as written in the frame).
  static const Inventory* ReadItem(const Frame& f, const CharacterFields& c, int32_t slot) {
    const std::span<const Inventory> slots = f.ReadList(c.inventorySlotsPtr);
    return slot >= 0 && size_t(slot) < slots.size() ? &slots[size_t(slot)] : nullptr;
  }
  static const Inventory* ReadCurrentItem(const Frame& f, const CharacterFields& c) {
    return ReadItem(f, c, c.selectedItem);
  }
  // Index of the character's ammunition entry of that weapon id, appending
  // one with Amount 0 when there is none; -1 without a character or list.
  static int32_t GetAmmoIndex(Frame& f, EntityRef character, int32_t weaponId);
  // The entry itself (see the header's note on how long it lasts); null as above.
  static Ammunition* GetAmmo(Frame& f, EntityRef character, int32_t weaponId);
  // Lowest free slot from 1; -1 when none.
  static int32_t SearchEmptySlot(Frame& f, EntityRef character);
  // Lowest slot from 1 holding that heal with room, else the lowest free slot, else -1.
  static int32_t SearchEmptyHealSlot(Frame& f, EntityRef character, int32_t healId);
  static int32_t SearchEmptyHealSlot(Frame& f, EntityRef character, int32_t healId,
                                     bool& freeSlots, bool& hasWithSpace);
  // Lowest slot from 1 holding that weapon at a rarity not above `rarity`;
  // else -1 (hasMajorRarity) when one holds it better; else the lowest free
  // slot (freeSlots); else -1.
  static int32_t SearchEmptyWeaponSlot(Frame& f, EntityRef character, int32_t weaponId,
                                       int32_t rarity, bool& freeSlots, bool& hasMinorRarity,
                                       bool& hasMajorRarity);
  // 10 x i for the lowest slot i holding the pickup's weapon at a lower
  // rarity; else i for the lowest holding it at an equal or higher one; else -1.
  static int32_t CompareWithEquippedWeapons(Frame& f, EntityRef character, EntityRef weapon);
  // Fills a slot with a weapon (slot 0: marks the melee weapon held).
  static void SetWeapon(Frame& f, EntityRef character, const WeaponFields* weapon,
                        int32_t weaponIndex, int32_t ammunitionAmount);

  // ---- dropping -------------------------------------------------------------------
  // Slot drops: never slot 0, a free slot or one outside the list.
  static void DropItem(Frame& f, EntityRef character, int32_t slotIndex, FP dispersion, bool front);
  static void DropWeapon(Frame& f, EntityRef character, int32_t slotIndex, FP randomDispersion,
                         bool front);
  static void DropHeal(Frame& f, EntityRef character, int32_t slotIndex, FP randomDispersion,
                       bool front);
  // Pickups put back at the character.
  static void DropWeapon(Frame& f, EntityRef character, const WeaponFields& weapon);
  static void DropHeal(Frame& f, EntityRef character, const Heal& heal);
  static void DropAmmo(Frame& f, EntityRef character, int32_t weaponId, int32_t amount,
                       FP randomDispersion);
  static void DropPoc(Frame& f, EntityRef character, FP randomDispersion);
  // False when the set-up has no key pickup of that colour (nothing is put down).
  static bool DropKey(Frame& f, EntityRef character, FP randomDispersion, int32_t colorId);
  // Everything but the melee weapon.
  static void DropAll(Frame& f, EntityRef character);

  // ---- catalogue -------------------------------------------------------------------
  // The installed catalogue's record of a weapon id and of a record's rarity; null when a stale or
  // foreign record names one the catalogue does not have, so it can never be read out of range.
  static const GameInfoData::Weapon* CatalogueWeapon(int32_t id);
  static const GameInfoData::WeaponRarity* CatalogueRarity(const WeaponGameData& weapon);

  // ---- attacks --------------------------------------------------------------------
  static void WeaponMeleeAction(Frame& f, EntityRef character);
  // Nothing but a character stands first on the line between the two.
  static bool CheckRayMeleeAttack(Frame& f, EntityRef source, EntityRef target);
  static void WeaponRangedAction(Frame& f, EntityRef character, int32_t slot);
  // Reads this tick's aim queries; true when automatic fire shoots now.
  static bool RaycastHit(Frame& f, EntityRef character);
  static void CreateProjectile(Frame& f, EntityRef character, const WeaponGameData& weapon,
                               const Transform3D& characterTransform, int32_t bulletIndex,
                               FP xDispersion, FP yDispersion, FP dispersionForce);
  // The start of aim assistance's confirming ray and its end, 500 times as
  // far as `point`, never so far that the fixed-point values could overflow.
  static FPVector3 ExtendedRayEnd(FPVector3 start, FPVector3 point);
};

}  // namespace ht
