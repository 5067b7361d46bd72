// Weapon models. WeaponManager shows exactly one hand-held model of a kid at a time (the
// melee weapon, one of five ranged weapons or one of two heal items) as the attack mode
// changes, and points the left-hand IK at a ranged weapon's grip. WeaponModel plays a
// ranged weapon's muzzle effect when its character fires. WeaponSkinManager shows the
// rarity effect of a weapon lying in the world, once.
#pragma once

#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/simengine/entity.h"

namespace ht {

class GameObject;
class IkMaster;
class Transform;

// The character's attack modes, as the animation handler reports them.
enum class AttackMode : int { None = -1, Melee = 0, Gun = 1, Rifle = 2, Shotgun = 3, Slingshot = 4, HealItem = 5, Apple = 6 };

class WeaponModel final : public Component {
 public:
  Transform* shotPoint = nullptr;       // the muzzle
  Transform* weaponLeftHand = nullptr;  // the left-hand grip; optional
  GameObject* FxShot = nullptr;         // the muzzle effect; optional
  GameObject* slingshotBand = nullptr;  // optional
  EntityRef entityRef;                  // the owning character
  int shotPlays = 0;                    // muzzle effect replays while it was already shown

  // Finds the parts by their node names ("ShotPoint", "WeaponLeftHand", "FxShot",
  // "SlingshotBand") on a model built from a description.
  static WeaponModel* Attach(GameObject& model, EntityRef owner);
  // The character fired a ranged attack (verified ticks only).
  void OnRangedAttackTrigger(EntityRef character);
  void OnEnable() override;  // hears the ranged attacks while enabled
  void OnDisable() override;
};

class WeaponManager final : public Component {
 public:
  IkMaster* ikMaster = nullptr;
  GameObject* meleeWeapon = nullptr;
  std::vector<WeaponModel*> rangedWeapons;  // position k shows weapon id k + 1
  std::vector<WeaponModel*> healWeapons;    // the two heal items
  AttackMode currentMode = AttackMode::None;
  int currentIndex = -100;  // so that the first switch always applies
  bool working = false;     // a delayed swap is pending

  void Init() { SetMeleeWeapon(true); }
  void SetMeleeWeapon(bool force);
  // `index`: a weapon's skin index for the ranged modes, the heal item's id otherwise.
  void SetRangedWeaponOrHeal(int index, AttackMode mode, bool isLocal);
  void SetRangedWeaponWithDelay(int index, AttackMode mode, bool isLocal, float delay);
  // Shows or hides everything in the right hand at once.
  void WeaponParentEnable(bool enable);
  Vector3 GetShotPosition() const;

  void OnDisable() override;

 private:
  Sequence SwapAfter(int index, AttackMode mode, bool isLocal, float delay);
};

class WeaponSkinManager final : public Component {
 public:
  EntityRef entity;               // the weapon lying in the world
  Transform* meshParent = nullptr;  // receives the effect
  bool fxIsInstance = false;
  int defaultRarity = -1;         // shown at start-up when 0..3

  static const char* RarityEffectPath(int rarity);  // null outside 0..3
  void InstanceRarityFx(int rarity);
  void OnCreateInteractableWeapon(EntityRef interactable, int rarity);
  void Start() override { InstanceRarityFx(defaultRarity); }
  void OnEnable() override;  // hears the weapons placed in the world while enabled
  void OnDisable() override;
};

}  // namespace ht
