/*
 * Switches the active hand-held model of a character, plays muzzle effects and attaches rarity
 * effects to weapons lying in the world. Immediate and delayed swaps meet in
 * SetRangedWeaponOrHeal, which records the mode and index; GetShotPosition later picks its model
 * from that index. The two event listeners subscribe while enabled and compare each event's entity
 * with their own, so that entity has to be assigned before events can match.
 */
#include "client/view/characters/weapon_models.h"

#include <algorithm>

#include "client/online/simulation_events.h"
#include "client/view/characters/model_rig.h"
#include "platform/engine/game_object.h"
#include "platform/engine/resources.h"
#include "simulation/model/events.h"

namespace ht {

// Reuses a WeaponModel already on the object, so attaching again does not add a second listener
// for the same shots.
WeaponModel* WeaponModel::Attach(GameObject& model, EntityRef owner) {
  auto* w = model.GetComponent<WeaponModel>();
  if (w == nullptr) w = model.AddComponent<WeaponModel>();
  Transform& root = model.transform();
  w->shotPoint = root.FindDeep("ShotPoint");
  w->weaponLeftHand = root.FindDeep("WeaponLeftHand");
  if (Transform* fx = root.FindDeep("FxShot")) w->FxShot = fx->gameObject();
  if (Transform* band = root.FindDeep("SlingshotBand")) w->slingshotBand = band->gameObject();
  w->entityRef = owner;
  return w;
}

void WeaponModel::OnEnable() {
  SimulationEvents::Subscribe<EventCharacterRangedAttackTrigger>(
      this, [this](const EventCharacterRangedAttackTrigger& e) { OnRangedAttackTrigger(e.character); });
}
void WeaponModel::OnDisable() { SimulationEvents::UnsubscribeListener(this); }

void WeaponModel::OnRangedAttackTrigger(EntityRef character) {
  // The event reaches the listeners of other characters too, so only a match with the owner may
  // show this muzzle effect.
  if (character != entityRef || FxShot == nullptr) return;
  // Activating the effect plays it; an effect already shown is replayed.
  if (!FxShot->activeInHierarchy())
    FxShot->SetActive(true);
  else
    ++shotPlays;
}

// Returns early when melee is already the mode, leaving the arm weight alone; force applies the
// whole state again. The weight of 0 releases the left arm, as melee has no grip target.
void WeaponManager::SetMeleeWeapon(bool force) {
  if (currentMode == AttackMode::Melee && !force) return;
  for (WeaponModel* h : healWeapons) h->gameObject()->SetActive(false);
  if (meleeWeapon != nullptr) meleeWeapon->SetActive(true);
  if (ikMaster != nullptr) ikMaster->weightArms = 0;
  for (WeaponModel* r : rangedWeapons) r->gameObject()->SetActive(false);
  currentMode = AttackMode::Melee;
}

void WeaponManager::SetRangedWeaponOrHeal(int index, AttackMode mode, bool /*isLocal*/) {
  // Both values must match, since an index alone is ambiguous: 1 is the second ranged model for
  // Rifle but the second heal item for HealItem.
  if (mode == currentMode && index == currentIndex) return;
  currentMode = mode;
  currentIndex = index;
  float weight = 0;
  Transform* grip = nullptr;
  if (meleeWeapon != nullptr) meleeWeapon->SetActive(false);
  if (mode == AttackMode::HealItem || mode == AttackMode::Apple) {
    for (WeaponModel* r : rangedWeapons) r->gameObject()->SetActive(false);
    for (size_t k = 0; k < healWeapons.size(); ++k) healWeapons[k]->gameObject()->SetActive(int(k) == index);
  } else {
    for (WeaponModel* h : healWeapons) h->gameObject()->SetActive(false);
    // Visits the whole list rather than just the old and new positions, so at most one model stays
    // active. An index past the end, such as 7 with five models, hides them all.
    for (size_t k = 0; k < rangedWeapons.size(); ++k) {
      WeaponModel* r = rangedWeapons[k];
      r->gameObject()->SetActive(int(k) == index);
      if (r->slingshotBand != nullptr) r->slingshotBand->SetActive(false);
      // Only the chosen model can supply a grip. Without one the weight stays 0 and the previous
      // IK target is left in place.
      if (int(k) == index && mode != AttackMode::Melee && r->weaponLeftHand != nullptr) {
        grip = r->weaponLeftHand;
        weight = 1;
      }
    }
  }
  if (ikMaster != nullptr) {
    if (grip != nullptr) ikMaster->leftHandFinalTarget = grip;
    ikMaster->weightArms = weight;
  }
}

void WeaponManager::SetRangedWeaponWithDelay(int index, AttackMode mode, bool isLocal, float delay) {
  // The first request wins: while one is pending, later ones are dropped, not queued.
  if (working || index == currentIndex) return;
  StopAllSequences();
  working = true;
  StartSequence(SwapAfter(index, mode, isLocal, delay));
}

Sequence WeaponManager::SwapAfter(int index, AttackMode mode, bool isLocal, float delay) {
  co_await WaitSeconds(delay);
  SetRangedWeaponOrHeal(index, mode, isLocal);
  working = false;
}

void WeaponManager::OnDisable() {
  // Sequences of a merely disabled component keep running otherwise.
  StopAllSequences();
  // A stopped sequence never reaches its own reset of this flag; left true, it would make every
  // later delayed swap return at once.
  working = false;
}

// Reaches the shared parent through the melee weapon and leaves each model's own active flag
// untouched, so showing the hand again brings back the same model.
void WeaponManager::WeaponParentEnable(bool enable) {
  if (meleeWeapon != nullptr && meleeWeapon->transform().parent() != nullptr)
    meleeWeapon->transform().parent()->gameObject()->SetActive(enable);
}

Vector3 WeaponManager::GetShotPosition() const {
  // Also keeps the clamp below valid, as an empty list would give it an upper bound of -1. With
  // five models, the initial -100 becomes 0 and 9 becomes 4.
  if (rangedWeapons.empty()) return transform().position();
  const int k = std::clamp(currentIndex, 0, int(rangedWeapons.size()) - 1);
  const WeaponModel* r = rangedWeapons[size_t(k)];
  return r->shotPoint != nullptr ? r->shotPoint->position() : r->transform().position();
}

const char* WeaponSkinManager::RarityEffectPath(int rarity) {
  static constexpr const char* kPaths[] = {"Fxs/FxCommon", "Fxs/FxRare", "Fxs/FxEpic", "Fxs/FxLegendary"};
  return rarity >= 0 && rarity <= 3 ? kPaths[rarity] : nullptr;
}

void WeaponSkinManager::InstanceRarityFx(int rarity) {
  if (fxIsInstance) return;
  const char* path = RarityEffectPath(rarity);
  if (path == nullptr) return;
  Resources::Instantiate(path, meshParent != nullptr ? meshParent : &transform());
  // Set only after an effect was made, so an out-of-range rarity leaves room for a later valid
  // one, whether it comes from Start or from an event.
  fxIsInstance = true;
}

void WeaponSkinManager::OnEnable() {
  SimulationEvents::Subscribe<EventCreateInteractableWeapon>(
      this, [this](const EventCreateInteractableWeapon& e) { OnCreateInteractableWeapon(e.interactable, e.rarity); });
}
void WeaponSkinManager::OnDisable() { SimulationEvents::UnsubscribeListener(this); }

void WeaponSkinManager::OnCreateInteractableWeapon(EntityRef interactable, int rarity) {
  if (interactable == entity) InstanceRarityFx(rarity);
}

}  // namespace ht
