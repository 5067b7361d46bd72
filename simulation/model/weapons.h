// Weapons, ammunition, inventory slots, pickups, projectiles and a
// character's looks, with their authoring forms. Which weapon a thing is
// (WeaponGameData) is its own record.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/simengine/entity.h"
#include "platform/simengine/fixed_point.h"
#include "simulation/model/authoring.h"
#include "simulation/model/heal_items.h"
#include "simulation/model/state_record.h"
#include "simulation/model/weapon_game_data.h"

namespace ht {

// What an inventory slot holds (0: nothing).
enum class InventoryType : int16_t { None = 0, Weapon = 1, Heal = 2 };

// A weapon held in a slot.
struct Weapon {
  WeaponGameData weaponGameData;
  int32_t _pad0 = 0;
  FP FireRateTimer;  // seconds until the next attack with it
  int32_t CurrentBullets = 0;  // shots in the current series
  int32_t _pad1 = 0;
  FP RechargeTimer;  // pause left after a full series

  template <class V>
  void Stream(V& v) {
    HT_FIELD(CurrentBullets);
    HT_FIELD(FireRateTimer);
    HT_FIELD(RechargeTimer);
    HT_FIELD(weaponGameData);
  }
  HT_STATE_RECORD(Weapon, 421);
};

// One inventory slot; slot 0 is the melee weapon.
struct Inventory {
  QBoolean InUse;
  int32_t slot = 0;
  InventoryType itemType = InventoryType::None;
  int16_t _pad0 = 0;
  int32_t _pad1 = 0;
  Weapon weapon;  // when itemType is Weapon
  Heal heal;      // when itemType is Heal

  template <class V>
  void Stream(V& v) {
    HT_FIELD(itemType);
    HT_FIELD(slot);
    HT_FIELD(InUse);
    HT_FIELD(heal);
    HT_FIELD(weapon);
  }
  HT_STATE_RECORD(Inventory, 431);
};
static_assert(sizeof(Inventory) == 96);

// Bullets carried for one weapon kind.
struct Ammunition {
  int32_t WeaponId = 0;
  int32_t Amount = 0;

  template <class V>
  void Stream(V& v) {
    HT_FIELD(Amount);
    HT_FIELD(WeaponId);
  }
  HT_STATE_RECORD(Ammunition, 433);
};
static_assert(sizeof(Ammunition) == 8);

// A weapon pickup.
struct WeaponFields {
  WeaponGameData data;
  QBoolean auto_;  // "auto": the current pick-up is automatic, not a button press

  template <class V>
  void Stream(V& v) {
    v("auto", auto_);
    HT_FIELD(data);
  }
  HT_STATE_RECORD(WeaponFields, 439);
};

// An ammunition pickup.
struct AmmunitionFields {
  Ammunition ammoData;

  template <class V>
  void Stream(V& v) {
    HT_FIELD(ammoData);
  }
  HT_STATE_RECORD(AmmunitionFields, 443);
};

// A pickup taken by walking into it.
struct Collectable {
  QBoolean IsCollected;

  template <class V>
  void Stream(V& v) {
    HT_FIELD(IsCollected);
  }
  HT_STATE_RECORD(Collectable, 449);
};

// A weapon pickup whose ammunition is taken by walking into it.
struct CollectableAmmoInWeapon {
  QBoolean IsCollected;

  template <class V>
  void Stream(V& v) {
    HT_FIELD(IsCollected);
  }
  HT_STATE_RECORD(CollectableAmmoInWeapon, 457);
};

// A flying projectile.
struct ProjectileFields {
  FP Time;  // seconds since it was fired
  EntityRef Source;
  FPVector3 Direction;  // velocity per second
  FPVector3 Origin;
  WeaponGameData weaponGameData;
  int32_t ImpactQueryIndex = -1;  // this tick's ray query, negative for none
  QBoolean isAlive;
  int32_t _pad = 0;

  template <class V>
  void Stream(V& v) {
    HT_FIELD(ImpactQueryIndex);
    HT_FIELD(isAlive);
    HT_FIELD(Source);
    HT_FIELD(Time);
    HT_FIELD(weaponGameData);
    HT_FIELD(Direction);
    HT_FIELD(Origin);
  }
  HT_STATE_RECORD(ProjectileFields, 461);
};

// A character's looks.
struct SkinInfo {
  int32_t idKid = 0;
  int32_t idHorror = 0;
  int32_t skinKid = 0;
  int32_t skinBoss = 0;
  int32_t skinBackpack = 0;
  std::array<int32_t, 6> skinWeapons{};  // indexed by WeaponGameData.weaponSkinIndex
  int32_t idAvatar = 0;
  int32_t idBanner = 0;

  template <class V>
  void Stream(V& v) {
    HT_FIELD(idAvatar);
    HT_FIELD(idBanner);
    HT_FIELD(idHorror);
    HT_FIELD(idKid);
    HT_FIELD(skinBackpack);
    HT_FIELD(skinBoss);
    HT_FIELD(skinKid);
    HT_FIELD(skinWeapons);
  }
  HT_STATE_RECORD(SkinInfo, 463);
};

// ---- authoring forms ----------------------------------------------------------

struct Weapon_Prototype : RecordPrototypeOf<Weapon_Prototype, Weapon> {
  WeaponGameData_Prototype weaponGameData;
  FP FireRateTimer;
  int32_t CurrentBullets = 0;
  FP RechargeTimer;

  template <class V>
  void Fields(V& v) {
    HT_FORM(Weapon, weaponGameData);
    HT_FORM(Weapon, FireRateTimer);
    HT_FORM(Weapon, CurrentBullets);
    HT_FORM(Weapon, RechargeTimer);
  }
};

struct Inventory_Prototype : RecordPrototypeOf<Inventory_Prototype, Inventory> {
  QBoolean InUse;
  int32_t slot = 0;
  int16_t itemType = 0;  // InventoryType's value
  Weapon_Prototype weapon;
  Heal_Prototype heal;

  template <class V>
  void Fields(V& v) {
    HT_FORM(Inventory, InUse);
    HT_FORM(Inventory, slot);
    HT_FORM(Inventory, itemType);
    HT_FORM(Inventory, weapon);
    HT_FORM(Inventory, heal);
  }
};

struct Ammunition_Prototype : RecordPrototypeOf<Ammunition_Prototype, Ammunition> {
  int32_t WeaponId = 0;
  int32_t Amount = 0;

  template <class V>
  void Fields(V& v) {
    HT_FORM(Ammunition, WeaponId);
    HT_FORM(Ammunition, Amount);
  }
};

struct WeaponFields_Prototype : ComponentPrototypeOf<WeaponFields_Prototype, WeaponFields> {
  static constexpr const char* kComponentName = "WeaponFields";
  WeaponGameData_Prototype data;
  QBoolean auto_;

  template <class V>
  void Fields(V& v) {
    HT_FORM(WeaponFields, data);
    v("auto", auto_, &WeaponFields::auto_);
  }
};

struct AmmunitionFields_Prototype
    : ComponentPrototypeOf<AmmunitionFields_Prototype, AmmunitionFields> {
  static constexpr const char* kComponentName = "AmmunitionFields";
  Ammunition_Prototype ammoData;

  template <class V>
  void Fields(V& v) {
    HT_FORM(AmmunitionFields, ammoData);
  }
};

struct Collectable_Prototype : ComponentPrototypeOf<Collectable_Prototype, Collectable> {
  static constexpr const char* kComponentName = "Collectable";
  QBoolean IsCollected;

  template <class V>
  void Fields(V& v) {
    HT_FORM(Collectable, IsCollected);
  }
};

struct CollectableAmmoInWeapon_Prototype
    : ComponentPrototypeOf<CollectableAmmoInWeapon_Prototype, CollectableAmmoInWeapon> {
  static constexpr const char* kComponentName = "CollectableAmmoInWeapon";
  QBoolean IsCollected;

  template <class V>
  void Fields(V& v) {
    HT_FORM(CollectableAmmoInWeapon, IsCollected);
  }
};

struct ProjectileFields_Prototype
    : ComponentPrototypeOf<ProjectileFields_Prototype, ProjectileFields> {
  static constexpr const char* kComponentName = "ProjectileFields";
  FP Time;
  MapEntityId Source;
  FPVector3 Direction;
  FPVector3 Origin;
  WeaponGameData_Prototype weaponGameData;
  int32_t ImpactQueryIndex = -1;
  QBoolean isAlive;

  template <class V>
  void Fields(V& v) {
    HT_FORM(ProjectileFields, Time);
    HT_FORM(ProjectileFields, Source);
    HT_FORM(ProjectileFields, Direction);
    HT_FORM(ProjectileFields, Origin);
    HT_FORM(ProjectileFields, weaponGameData);
    HT_FORM(ProjectileFields, ImpactQueryIndex);
    HT_FORM(ProjectileFields, isAlive);
  }
};

struct SkinInfo_Prototype : RecordPrototypeOf<SkinInfo_Prototype, SkinInfo> {
  int32_t idKid = 0;
  int32_t idHorror = 0;
  int32_t skinKid = 0;
  int32_t skinBoss = 0;
  int32_t skinBackpack = 0;
  std::vector<int32_t> skinWeapons = std::vector<int32_t>(6, 0);
  int32_t idAvatar = 0;
  int32_t idBanner = 0;

  template <class V>
  void Fields(V& v) {
    HT_FORM(SkinInfo, idKid);
    HT_FORM(SkinInfo, idHorror);
    HT_FORM(SkinInfo, skinKid);
    HT_FORM(SkinInfo, skinBoss);
    HT_FORM(SkinInfo, skinBackpack);
    HT_FORM(SkinInfo, skinWeapons);
    HT_FORM(SkinInfo, idAvatar);
    HT_FORM(SkinInfo, idBanner);
  }
};

}  // namespace ht
