/*
 * Carries out the inventory, attack, aiming and dropping rules of a character. Pickup, button and
 * slot handlers change the character's fields, its slot list and its ammunition list; the per-tick
 * pass then reads those flags, runs the clocks and strikes or fires. Each shot takes its
 * randomness from the frame's generator and becomes projectile entities. Drops go the other way: a
 * slot is marked free, a floor position is found and a pickup entity is made and announced. Slot 0
 * is the melee weapon and is never dropped. Ammunition is kept per weapon id, apart from the
 * slots, so it outlives the weapon.
 */
#include "simulation/rules/weapon_system.h"

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/simengine/asset_database.h"
#include "platform/simengine/physics_queries.h"
#include "platform/simengine/prototype.h"
#include "simulation/model/bot_components.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/events.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/input.h"
#include "simulation/model/interactables.h"
#include "simulation/model/kept_selection.h"
#include "simulation/model/singletons.h"
#include "simulation/rules/floor_wall_search.h"
#include "simulation/rules/teams_system.h"

namespace ht {

namespace {

using Info = GameInfoData;

// Null when there is no catalogue, so code that uses it directly tests the pointer first; the
// match set-up below comes as a reference and needs no such test.
const Info* Catalogue() { return MasterData::gameInfoData().get(); }
const GameExtraData& Setup() { return MasterData::gameExtraData(); }
const LayerSetup& Layers() { return MasterData::gameExtraData().layerSetup; }

// Catalogue look-ups that a stale or foreign weapon record cannot turn into
// an out-of-range read: null when the id or rarity is not in the catalogue.
const Info::Weapon* WeaponOf(int32_t id) {
  // The id doubles as the position in the catalogue's weapon list. The sign is tested before the
  // cast, since a negative id cast to size_t would become a huge number.
  const Info* info = Catalogue();
  if (!info || id < 0 || size_t(id) >= info->listWeapons.size()) return nullptr;
  return &info->listWeapons[size_t(id)];
}
const Info::WeaponRarity* RarityOf(const WeaponGameData& w) {
  const Info::Weapon* weapon = WeaponOf(w.id);
  if (!weapon || w.rarity < 0 || size_t(w.rarity) >= weapon->rarities.size()) return nullptr;
  return &weapon->rarities[size_t(w.rarity)];
}
// For callers that need numbers rather than a test: an unknown weapon gets one shared record of
// default values. The weapon pass uses it because a held slot may carry any record.
const Info::WeaponRarity& RarityOrNone(const WeaponGameData& w) {
  static const Info::WeaponRarity kNone{};
  const Info::WeaponRarity* r = RarityOf(w);
  return r ? *r : kNone;
}

// Having the component is not enough: the entity counts as a bot only while the component's flag
// is on. Reading through const picks the access that notes no write.
bool IsBot(Frame& f, EntityRef e) {
  const IABehaviour* bot = std::as_const(f).Get<IABehaviour>(e);
  return bot && bot->handleByIA;
}
bool InTutorial() { return Setup().gameMode == GameExtraData::GameMode::Tutorial; }

// The list handle lives in the character's fields but the slots are in the frame's storage, so the
// list is resolved anew for each use rather than kept across calls that may add to the frame.
FrameList<Inventory> Slots(Frame& f, const CharacterFields& c) {
  return f.ResolveList(c.inventorySlotsPtr);
}

// Announces what the character now holds in `slot`.
void RaiseAttackState(Frame& f, EntityRef character, const Inventory& item, bool force) {
  // A heal has no catalogue weapon, so its heal id travels in the argument that carries the skin
  // index for weapons, with normal speed and aim type 0. A weapon id outside the catalogue is
  // announced with mode 0, speed 1 and aim type 0 instead of being skipped.
  if (item.itemType == InventoryType::Heal) {
    f.Events().Raise<EventCharacterAttackState>(character, item.heal.healMode, item.heal.healId,
                                                fp::One, 0, QBoolean(force));
    return;
  }
  const Info::Weapon* w = WeaponOf(item.weapon.weaponGameData.id);
  f.Events().Raise<EventCharacterAttackState>(character, w ? w->attackMode : 0,
                                              item.weapon.weaponGameData.weaponSkinIndex,
                                              w ? w->animSpeed : fp::One, w ? w->aimType : 0,
                                              QBoolean(force));
}

// ---- placing dropped things ----------------------------------------------------

// The entity's component, added when missing; null when the frame's storage
// refuses it (a state whose pools are full), which callers treat as no pickup.
template <class T>
T* Ensure(Frame& f, EntityRef e) {
  // The pointer is fetched after the add, so a refused add shows up as null. It holds only until
  // the next component is added; callers that ensure two components must fetch the first one
  // again.
  if (!f.Has<T>(e)) f.Add<T>(e);
  return f.Get<T>(e);
}

// A new entity of the prototype at `at`; none when the set-up has no such
// prototype (nothing is put on the floor then).
EntityRef CreatePickup(Frame& f, EntityPrototypeRef ref, FPVector3 at) {
  const AssetDatabase* assets = Assets(f);
  const EntityPrototypeAsset* proto = assets ? assets->Get(ref) : nullptr;
  if (!proto) return {};
  const EntityRef e = CreateFromPrototype(f, proto->prototype);
  Transform3D* t = e ? Ensure<Transform3D>(f, e) : nullptr;
  // An entity that cannot be placed is destroyed at once, so callers get either a complete, placed
  // entity or none and have nothing to tidy up.
  if (!t) {
    if (e) f.Destroy(e);
    return {};
  }
  t->position = at;
  t->rotation = FPQuaternion::Identity();
  return e;
}

// Where a dropped thing lands: above the character, pushed forward (or
// behind the stick) for a slot drop in front, scattered by the dispersion,
// kept before a wall and put on the floor.
FPVector3 DropPosition(Frame& f, EntityRef character, FP dispersion, bool front) {
  // Copied by value; a character without a transform drops from the default one instead of
  // failing.
  const Transform3D t = f.Has<Transform3D>(character) ? *f.Get<Transform3D>(character)
                                                      : Transform3D{};
  const FPVector3 forward = t.rotation * FPVector3::Forward();
  const FPVector3 right = t.rotation * FPVector3::Right();
  FPVector3 pos = t.position + FPVector3::Up();
  if (front) {
    const CharacterFields* c = std::as_const(f).Get<CharacterFields>(character);
    FPVector2 stick{};
    // The player index is checked against the table size before the input is read. Bots, the
    // tutorial and characters without a valid player leave the stick at zero and so take the
    // straight-ahead case below.
    if (c && !IsBot(f, character) && !InTutorial() && c->Player.IsValid() &&
        c->Player.Index() < kMaxPlayers)
      stick = GetPlayerInput(f, c->Player.Index()).Direction();
    // With the stick at rest the item lands two units ahead. Otherwise it goes against the stick,
    // so that a running character does not run into its own drop: stick (0, 1) gives forward * -2,
    // two units behind, and stick (1, 0) gives two units to the left.
    if (stick == FPVector2{})
      pos += forward * fp::Two;
    else
      pos += (right * stick.X + forward * stick.Y) * FP::FromInt(-2);
  }
  // The three draws are made only for a positive dispersion, so a plain drop leaves the frame's
  // generator untouched. Their number and order are part of the simulation's result: changing
  // either shifts every later draw.
  if (dispersion > fp::Zero) {
    RNGSession& rng = f.RNG();
    const FP x = rng.Next(-dispersion, dispersion);
    const FP z = rng.Next(-dispersion, dispersion);
    const int32_t n = rng.Next(0, 360);
    pos += FPQuaternion::EulerRadians(fp::Zero, FP::FromInt(n), fp::Zero) * FPVector3{x, fp::Zero, z};
  }
  const int32_t mask = Layers().interactableItemsFloorMask;
  // The wall search must come first, because it may change X and Z and the floor is looked up
  // under the final X and Z. Only front drops are checked against walls.
  if (front) pos = FindWall(f, t.position, pos, mask);
  pos.Y = FindFloor(f, pos.X, pos.Y, pos.Z, mask);
  return pos;
}

void AnnounceWeaponPickup(Frame& f, EntityRef pickup) {
  // The signal runs other rules before the event is raised, so the weapon fields are looked up
  // afterwards and the event is left out if the pickup no longer has them.
  f.Signal(&ISignalOnCreateInteractable::OnCreateInteractable, pickup);
  if (const WeaponFields* w = std::as_const(f).Get<WeaponFields>(pickup))
    f.Events().Raise<EventCreateInteractableWeapon>(pickup, w->data.rarity,
                                                    w->data.weaponSkinIndex);
}

EntityRef MakeWeaponPickup(Frame& f, const WeaponGameData& data, FPVector3 at) {
  const auto& list = Setup().weaponList;
  // The weapon id also indexes the set-up's prototype list, whose length is separate from the
  // catalogue's, so it is checked against this list here.
  if (data.id < 0 || size_t(data.id) >= list.size()) return {};
  const EntityRef e = CreatePickup(f, list[size_t(data.id)].InteractableWeaponPrototypeRef, at);
  if (!e) return {};
  InteractableFields* i = Ensure<InteractableFields>(f, e);
  WeaponFields* w = i ? Ensure<WeaponFields>(f, e) : nullptr;
  if (!w) {
    f.Destroy(e);
    return {};
  }
  // The second add above can have made the first pointer stale; the weapon pointer is the newest
  // one and is still good.
  i = f.Get<InteractableFields>(e);  // adding a component may move the pools
  // A dropped weapon carries no rounds, since the ammunition stays in the character's own list and
  // is dropped separately by DropAmmo.
  i->Amount = 0;
  i->lootType = 2;
  w->data = data;
  return e;
}

// Fills in only the heal record. The slot version of DropHeal adds and sets the interactable
// fields itself, while the version that puts a heal back on the floor leaves them as the prototype
// made them.
EntityRef MakeHealPickup(Frame& f, const Heal& heal, FPVector3 at) {
  const auto& list = Setup().healList;
  if (heal.healId < 0 || size_t(heal.healId) >= list.size()) return {};
  const EntityRef e = CreatePickup(f, list[size_t(heal.healId)], at);
  if (!e) return {};
  HealFields* h = Ensure<HealFields>(f, e);
  if (!h) {
    f.Destroy(e);
    return {};
  }
  h->healData = heal;
  return e;
}

// Ends the help a character gives, as the ranged button does.
void CancelHelping(Frame& f, EntityRef character, CharacterFields& c) {
  // Both ends of the help are cleared, the helper's flag and the dying friend's. The friend may be
  // gone by now, hence the null test; the event is raised either way.
  c.isHealingToFriend = false;
  if (CharacterFields* dying = f.Get<CharacterFields>(c.dyingFriend)) dying->isHealingByFriend = false;
  f.Events().Raise<EventOnHelpingDying>(character, c.dyingFriend, QBoolean(false), QBoolean(true),
                                        QBoolean(false));
}

}  // namespace

// ---- inventory ------------------------------------------------------------------

namespace {

// Appends the weapon's entry to the character's ammunition list; -1 without a list.
[[gnu::noinline]] int32_t AddAmmoEntry(FrameList<Ammunition> ammo, int32_t weaponId) {
  // Returns the position of the new last entry. The entry names only its weapon and keeps the
  // default amount until a pickup adds to it.
  if (!ammo.IsValid()) return -1;
  Ammunition entry;
  entry.WeaponId = weaponId;
  ammo.Add(entry);
  return ammo.Count() - 1;
}

// The weapon's entry in the character's ammunition list, added when missing
// (once a match: the look-up that finds it, every pass every tick, is inline).
inline int32_t AmmoIndexOf(Frame& f, const CharacterFields& c, int32_t weaponId) {
  // Searches through a read-only view first, so the usual case, where the entry exists, notes no
  // write. Only a miss resolves the list for writing and adds an entry, which means that even a
  // look-up can change the state.
  const std::span<const Ammunition> entries = std::as_const(f).ReadList(c.ammunitionInventoryPtr);
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].WeaponId == weaponId) return int32_t(i);
  auto ammo = f.ResolveList(c.ammunitionInventoryPtr);
  return AddAmmoEntry(ammo, weaponId);
}

}  // namespace

int32_t WeaponSystem::GetAmmoIndex(Frame& f, EntityRef character, int32_t weaponId) {
  const CharacterFields* c = std::as_const(f).Get<CharacterFields>(character);
  return c ? AmmoIndexOf(f, *c, weaponId) : -1;
}

// Gives null only when the character or its list is missing; an unknown weapon id gets a new entry
// instead. Use the pointer before anything else can add to the list, because growth may move the
// entries.
Ammunition* WeaponSystem::GetAmmo(Frame& f, EntityRef character, int32_t weaponId) {
  const int32_t i = GetAmmoIndex(f, character, weaponId);
  if (i < 0) return nullptr;
  // Only the entry is handed out for writing: the character's fields (its
  // list's handle) are read, and the rest of the list is noted as nothing.
  return f.ResolveList(std::as_const(f).Get<CharacterFields>(character)->ammunitionInventoryPtr).At(i);
}

// The search starts at 1 because slot 0 belongs to the melee weapon. The result is -1 when every
// other slot is in use, or when there is no character.
int32_t WeaponSystem::SearchEmptySlot(Frame& f, EntityRef character) {
  const CharacterFields* c = std::as_const(f).Get<CharacterFields>(character);
  if (!c) return -1;
  auto slots = Slots(f, *c);
  for (int32_t i = 1; i < slots.Count(); ++i)
    if (!slots[i].InUse) return i;
  return -1;
}

int32_t WeaponSystem::SearchEmptyHealSlot(Frame& f, EntityRef character, int32_t healId) {
  bool freeSlots = false;
  bool hasWithSpace = false;
  return SearchEmptyHealSlot(f, character, healId, freeSlots, hasWithSpace);
}

int32_t WeaponSystem::SearchEmptyHealSlot(Frame& f, EntityRef character, int32_t healId,
                                          bool& freeSlots, bool& hasWithSpace) {
  freeSlots = hasWithSpace = false;
  const CharacterFields* c = std::as_const(f).Get<CharacterFields>(character);
  if (!c) return -1;
  auto slots = Slots(f, *c);
  // A started stack of the same heal is preferred to an empty slot. With slot 1 free and slot 3
  // holding 2 of 5 of this heal, the result is 3 with hasWithSpace set. Full stacks are passed
  // over, so the same heal may fill several slots.
  for (int32_t i = 1; i < slots.Count(); ++i) {
    const Inventory& s = slots[i];
    if (s.InUse && s.itemType == InventoryType::Heal && s.heal.healId == healId &&
        s.heal.amount < s.heal.maxAmount) {
      hasWithSpace = true;
      return i;
    }
  }
  const int32_t free = SearchEmptySlot(f, character);
  // The two flags tell the caller why it got the slot: at most one of them is true, and both stay
  // false when the result is -1.
  freeSlots = free >= 0;
  return free;
}

int32_t WeaponSystem::SearchEmptyWeaponSlot(Frame& f, EntityRef character, int32_t weaponId,
                                            int32_t rarity, bool& freeSlots, bool& hasMinorRarity,
                                            bool& hasMajorRarity) {
  freeSlots = hasMinorRarity = hasMajorRarity = false;
  const CharacterFields* c = std::as_const(f).Get<CharacterFields>(character);
  if (!c) return -1;
  auto slots = Slots(f, *c);
  // The first pass accepts the same weapon at the same or a lower rarity. A weapon still found by
  // the second pass must therefore be of higher rarity, and the answer is -1 even if a slot is
  // free. At most one of the three flags is set.
  for (int32_t i = 1; i < slots.Count(); ++i) {
    const Inventory& s = slots[i];
    if (s.InUse && s.itemType == InventoryType::Weapon && s.weapon.weaponGameData.id == weaponId &&
        s.weapon.weaponGameData.rarity <= rarity) {
      hasMinorRarity = true;
      return i;
    }
  }
  for (int32_t i = 1; i < slots.Count(); ++i) {
    const Inventory& s = slots[i];
    if (s.InUse && s.itemType == InventoryType::Weapon && s.weapon.weaponGameData.id == weaponId) {
      hasMajorRarity = true;
      return -1;
    }
  }
  const int32_t free = SearchEmptySlot(f, character);
  freeSlots = free >= 0;
  return free;
}

int32_t WeaponSystem::CompareWithEquippedWeapons(Frame& f, EntityRef character, EntityRef weapon) {
  const CharacterFields* c = std::as_const(f).Get<CharacterFields>(character);
  const WeaponFields* w = std::as_const(f).Get<WeaponFields>(weapon);
  // The answer is a code: 10 * slot for the same weapon at a lower rarity, the plain slot number
  // for the same weapon at an equal or higher rarity, and -1 for none. Slot 2 gives 20 or 2. The
  // code can be told apart only while slot numbers stay below 10.
  if (!c || !w) return -1;
  auto slots = Slots(f, *c);
  // A heal slot's weapon record is what an earlier weapon left there, so only
  // weapon slots count as holding a weapon.
  for (int32_t i = 1; i < slots.Count(); ++i) {
    // All slots are tried for an upgrade before any plain match is accepted, so a lower-rarity
    // copy in slot 3 wins over an equal one in slot 1.
    const Inventory& s = slots[i];
    if (s.InUse && s.itemType == InventoryType::Weapon && s.weapon.weaponGameData.id == w->data.id &&
        s.weapon.weaponGameData.rarity < w->data.rarity)
      return 10 * i;
  }
  for (int32_t i = 1; i < slots.Count(); ++i) {
    const Inventory& s = slots[i];
    if (s.InUse && s.itemType == InventoryType::Weapon && s.weapon.weaponGameData.id == w->data.id)
      return i;
  }
  return -1;
}

void WeaponSystem::SetWeapon(Frame& f, EntityRef character, const WeaponFields* weapon,
                             int32_t weaponIndex, int32_t ammunitionAmount) {
  const CharacterFields* c = std::as_const(f).Get<CharacterFields>(character);
  if (!c) return;
  Inventory* slot = GetItem(f, *c, weaponIndex);
  if (!slot) return;
  // Slot 0 only becomes usable; its weapon record is left as it is and the weapon argument is
  // ignored, so the melee caller may pass null. For other slots a null weapon changes nothing, yet
  // the event is still raised.
  if (weaponIndex == 0) {
    slot->InUse = true;
    slot->itemType = InventoryType::Weapon;
  } else if (weapon) {
    slot->weapon.weaponGameData = weapon->data;
    slot->itemType = InventoryType::Weapon;
    slot->InUse = true;
    // The burst count and both clocks are reset so that the new weapon does not inherit the pause
    // or the half-fired series of the one that held this slot before.
    slot->weapon.CurrentBullets = 0;
    slot->weapon.FireRateTimer = fp::Zero;
    slot->weapon.RechargeTimer = fp::Zero;
    // A copy is taken because the ammunition look-up below may add an entry to the frame's
    // storage, while the event still needs the slot as it was filled.
    const Inventory filled = *slot;
    if (ammunitionAmount > 0) {
      if (Ammunition* ammo = GetAmmo(f, character, weapon->data.id)) ammo->Amount += ammunitionAmount;
    }
    // Only a change to the slot in hand alters what the character shows, so a weapon put into
    // another slot announces no attack state.
    if (c->selectedItem == weaponIndex) RaiseAttackState(f, character, filled, false);
  }
  f.Events().Raise<EventCharacterSetWeapon>(character, weaponIndex);
}

void WeaponSystem::OnInit(Frame& f) {
  // Weapons already lying on the map at the start get their round count from the catalogue by
  // rarity. Those whose id or rarity is unknown are left untouched and not announced.
  for (EntityRef e : f.Filter<InteractableFields, WeaponFields>()) {
    WeaponFields* w = f.Get<WeaponFields>(e);
    const Info::Weapon* weapon = WeaponOf(w->data.id);
    const Info::WeaponRarity* rarity = RarityOf(w->data);
    if (!weapon || !rarity) continue;
    w->data.id = weapon->idWeapons;
    f.Get<InteractableFields>(e)->Amount = rarity->bulletMax;
    f.Events().Raise<EventCreateInteractableWeapon>(e, w->data.rarity, w->data.weaponSkinIndex);
  }
}

void WeaponSystem::OnSetMeleeWeapon(Frame& f, EntityRef character) {
  SetWeapon(f, character, nullptr, 0, 0);
}

void WeaponSystem::OnSetRangedWeapon(Frame& f, EntityRef character, EntityRef weapon,
                                     int32_t ammunitionAmount, QBoolean) {
  const CharacterFields* c = std::as_const(f).Get<CharacterFields>(character);
  const WeaponFields* found = std::as_const(f).Get<WeaponFields>(weapon);
  if (!c || !found) return;
  // Copied because the drops below create entities, which may move the pools the pointer refers
  // to.
  const WeaponFields pickup = *found;
  const int32_t id = pickup.data.id;
  int32_t slot = -1;
  // An automatic pickup never pushes another item out of a slot by dropping it: it replaces a
  // lower-rarity copy in place, takes a free slot, or is put back on the floor with its rounds
  // kept.
  if (pickup.auto_) {
    const int32_t r = CompareWithEquippedWeapons(f, character, weapon);
    if (r >= 10) {
      // Undoes the factor of ten: a result of 20 means slot 2, whose weaker copy SetWeapon
      // overwrites.
      slot = r / 10;
    } else {
      int32_t ammoId = id;
      if (r == -1) {
        slot = SearchEmptySlot(f, character);
      } else {
        ammoId = GetItem(f, *c, r)->weapon.weaponGameData.id;
      }
      // Reached with no slot in two cases: the inventory is full, or the character already has
      // this weapon at the same or a higher rarity. The weapon goes back down and its rounds are
      // added to the matching ammunition entry. For r = 2 the second event is raised too, as slot
      // 2 holds that weapon.
      if (slot < 0) {
        DropWeapon(f, character, pickup);
        if (ammunitionAmount >= 1) {
          if (Ammunition* ammo = GetAmmo(f, character, ammoId)) {
            ammo->Amount += ammunitionAmount;
            f.Events().Raise<EventCharacterUpdateAmmo>(character, ammoId, ammo->Amount);
            if (r >= 1) f.Events().Raise<EventCharacterGetAmmoInWeapon>(character, ammoId);
          }
        }
        return;
      }
    }
  } else {
    slot = SearchEmptySlot(f, character);
    if (slot < 0) {
      // With all slots full the item in hand makes room. The melee weapon cannot be dropped, so
      // with slot 0 in hand the pickup goes back to the floor.
      if (c->selectedItem < 1) {
        DropWeapon(f, character, pickup);
        return;
      }
      slot = c->selectedItem;
      // DropItem marks the slot as free and SetWeapon then fills it, so the drop must come first;
      // the other way round would throw away the new weapon.
      DropItem(f, character, slot, fp::Zero, false);
    }
  }
  SetWeapon(f, character, &pickup, slot, ammunitionAmount);
  f.Events().Raise<EventCharacterGetWeapon>(character, id, pickup.data.rarity);
}

void WeaponSystem::OnSetHealItem(Frame& f, EntityRef character, EntityRef heal, QBoolean) {
  CharacterFields* c = f.Get<CharacterFields>(character);
  const HealFields* found = std::as_const(f).Get<HealFields>(heal);
  if (!c || !found) return;
  // Copied for the same reason as a weapon pickup: dropping something below creates entities.
  const Heal pickup = found->healData;
  int32_t slot = SearchEmptyHealSlot(f, character, pickup.healId);
  if (slot < 0) {
    if (c->selectedItem < 1) {
      DropHeal(f, character, pickup);
      return;
    }
    slot = c->selectedItem;
    DropItem(f, character, slot, fp::Zero, false);
  }
  Inventory* item = GetItem(f, *c, slot);
  if (!item) return;
  // A free slot takes the whole record. A slot in use can only be a stack of the same heal with
  // room left, since the search returns no other kind and a swapped-out slot has just been marked
  // free.
  if (!item->InUse) {
    item->heal = pickup;
    item->InUse = true;
    item->itemType = InventoryType::Heal;
  } else {
    const int32_t total = item->heal.amount + pickup.amount;
    if (total <= item->heal.maxAmount) {
      item->heal.amount = total;
    } else {
      // The stack is filled up and the surplus returns to the floor. With 3 of 5 held and 4 picked
      // up, the total is 7: the slot ends at 5 and a pickup of 2 is dropped.
      const int32_t rest = total - item->heal.maxAmount;
      item->heal.amount = item->heal.maxAmount;
      Heal left = pickup;
      left.amount = rest;
      DropHeal(f, character, left);
    }
  }
  f.Events().Raise<EventCharacterSetHeal>(character, slot);
  // The slot is looked up again because dropping the surplus may have moved the storage.
  if ((item = GetItem(f, *c, slot)) && c->selectedItem == slot && item->itemType == InventoryType::Heal)
    RaiseAttackState(f, character, *item, false);
}

void WeaponSystem::OnSetAmmunition(Frame& f, EntityRef character, int32_t weaponId,
                                   int32_t ammunitionAmount) {
  // A weapon the character has never held still gets an entry here, so rounds can be collected
  // before the weapon itself.
  Ammunition* ammo = GetAmmo(f, character, weaponId);
  if (!ammo) return;
  ammo->Amount += ammunitionAmount;
  f.Events().Raise<EventCharacterUpdateAmmo>(character, weaponId, ammo->Amount);
}

void WeaponSystem::OnInputPressWeaponSlot(Frame& f, EntityRef character, uint8_t weaponSlot) {
  CharacterFields* c = f.Get<CharacterFields>(character);
  if (!c) return;
  // Attacks and healing are stopped before the slot is checked, so a press that selects nothing
  // still ends them. Without this, a held button would carry over to the next item.
  c->isMeleeAttacking = c->meleeAtkIsPlaying = c->meleeAtkIsPressing = false;
  c->isRangedAttacking = c->rangedAtkIsPressing = false;
  Inventory* held = GetCurrentItem(f, *c);
  if (c->isHealing || (held && held->itemType == InventoryType::Heal)) {
    if (held) held->heal.timer = fp::Zero;
    c->isHealing = false;
  }
  // The slot number may come from a client: outside the list it selects nothing.
  const int32_t slot = weaponSlot;
  Inventory* item = GetItem(f, *c, slot);
  // A boss keeps to its own attack, and choosing the slot already in hand would only repeat the
  // events. An empty slot cannot be selected.
  if (!item || !item->InUse || c->isBoss || slot == c->selectedItem) return;
  c->selectedItem = c->lastSelectedItem = slot;
  RaiseAttackState(f, character, *item, true);
  if (item->itemType == InventoryType::Heal) {
    // Heals do not aim, so the pending aim and autofire queries are forgotten; -1 means no query.
    // Otherwise their answers could be used for a weapon selected later.
    c->autoAimQueryIndex = -1;
    c->autofireQueryIndex = -1;
    if (c->isAim) {
      c->isAim = false;
      f.Events().Raise<EventCharacterAimState>(character, QBoolean(false));
    }
  }
  f.Events().Raise<EventCharacterSelectWeapon>(character, slot, item->weapon.weaponGameData.id);
  // The melee weapon does not aim either. For a heal the flag was already cleared above, so the
  // event is not raised twice.
  if (slot == 0 && c->isAim) {
    c->isAim = false;
    f.Events().Raise<EventCharacterAimState>(character, QBoolean(false));
  }
}

void WeaponSystem::OnSwitchItem(Frame& f, EntityRef character, int32_t slotA, int32_t slotB) {
  const CharacterFields* c = std::as_const(f).Get<CharacterFields>(character);
  if (!c) return;
  auto slots = Slots(f, *c);
  // Slot 0 keeps the melee weapon; numbers outside the list are ignored.
  if (slotA <= 0 || slotB <= 0 || !slots.InRange(slotA) || !slots.InRange(slotB)) return;
  // The whole records change places, so each one's own slot number has to be written again to
  // match its new position.
  std::swap(slots[slotA], slots[slotB]);
  slots[slotA].slot = slotA;
  slots[slotB].slot = slotB;
  f.Events().Raise<EventCharacterSetWeapon>(character, slotA);
  f.Events().Raise<EventCharacterSetWeapon>(character, slotB);
  const int32_t held = c->selectedItem;
  // The selection follows the item, not the number: holding slot 2 while 2 and 4 are swapped
  // selects 4. It goes through the signal so that the attack flags are cleared and the events
  // raised as for a real press.
  if (held == slotA || held == slotB)
    f.Signal(&ISignalOnInputPressWeaponSlot::OnInputPressWeaponSlot, character,
             uint8_t(held == slotA ? slotB : slotA));
}

void WeaponSystem::OnEnterBossMode(Frame& f, EntityRef character) {
  CharacterFields* c = f.Get<CharacterFields>(character);
  if (!c) return;
  // Set directly rather than through the slot handler, which refuses bosses. The item to return to
  // is kept in lastTransformItem, which is not touched here.
  c->selectedItem = 0;
  if (const Inventory* melee = ReadItem(f, *c, 0); melee && melee->itemType == InventoryType::Weapon)
    RaiseAttackState(f, character, *melee, false);
}

void WeaponSystem::OnExitBossMode(Frame& f, EntityRef character) {
  CharacterFields* c = f.Get<CharacterFields>(character);
  if (!c) return;
  // The remembered slot may no longer exist in the list; the character then comes back with slot 0
  // in hand and no attack state is announced.
  const Inventory* item = ReadItem(f, *c, c->lastTransformItem);
  c->selectedItem = item ? c->lastTransformItem : 0;
  if (item && (item->itemType == InventoryType::Weapon || item->itemType == InventoryType::Heal))
    RaiseAttackState(f, character, *item, false);
}

// ---- buttons ----------------------------------------------------------------------

void WeaponSystem::OnInputPressAttackMelee(Frame& f, EntityRef character, QBoolean pressed) {
  CharacterFields* c = f.Get<CharacterFields>(character);
  if (!c) return;
  // While a boss is in shock or its last hit is still being checked, presses and releases alike
  // are ignored, so one check cannot start inside another.
  if (c->isBoss && (c->inShock || c->bossIsCheckingHit)) return;
  c->meleeAtkIsPressing = pressed;
  if (c->isBoss && pressed) c->bossIsCheckingHit = c->bossCheckHit = true;
  f.Events().Raise<EventCharacterMeleeAttack>(character, pressed);
}

void WeaponSystem::OnInputPressAttackRanged(Frame& f, EntityRef character, QBoolean pressed) {
  CharacterFields* c = f.Get<CharacterFields>(character);
  if (!c) return;
  // Both the press and the release end any help being given, before the held item is looked at.
  if (c->isHealingToFriend) CancelHelping(f, character, *c);
  const Inventory* item = ReadCurrentItem(f, *c);
  if (!item) return;
  if (item->itemType == InventoryType::Heal) {
    c->healAtkIsPressing = pressed;
    // A press heals only below full health. At full health the message is raised instead, and
    // since that test does not look at the button, a release raises it too. Letting go below full
    // health clears only the button flag, not isHealing.
    if (pressed && c->currentHealthPoints < c->maxHealthPoints) {
      c->isHealing = true;
      f.Events().Raise<EventCharacterDoHeal>(character, fp::Zero, QBoolean(true), QBoolean(false),
                                             c->selectedItem, item->heal.healId);
    } else if (c->currentHealthPoints >= c->maxHealthPoints) {
      f.Events().Raise<EventCharacterMsjFullHealth>(character);
    }
  } else if (item->itemType == InventoryType::Weapon) {
    // This only records the button; the shot itself is fired by the weapon pass, which also
    // applies the clocks and the ammunition count.
    c->rangedAtkIsPressing = pressed;
    const int32_t weaponId = item->weapon.weaponGameData.id;
    if (pressed && c->selectedItem >= 1) {
      const Ammunition* ammo = GetAmmo(f, character, weaponId);
      // Tells the player at once that the weapon is empty. Slot 0 is left out, as the melee weapon
      // uses no rounds.
      if (ammo && ammo->Amount <= 0)
        f.Events().Raise<EventCharacterNoAmmo>(character, c->selectedItem);
    }
  }
}

// ---- the weapon pass ----------------------------------------------------------------

void WeaponSystem::Update(Frame& f) {
  // Nothing fires and no clock runs once the match is over; a match without a controller entity
  // runs normally.
  if (const SingletonGameController* g = std::as_const(f).GetSingleton<SingletonGameController>(); g && g->ended)
    return;
  const FP dt = f.DeltaTime();
  // The fields are read in place and taken for writing only where they
  // change: every clock but the no-fire one (noted for every character as
  // the walk starts, as it runs for nearly all) stands still most ticks.
  using Fields = Noting<CharacterFields, &CharacterFields::noFireTimer>;
  ForEachKept<Fields>(f, [&](EntityRef e, Fields fields) __attribute__((always_inline)) {
    const CharacterFields* c = fields.get();
    // Characters that are out of play, hidden, transformed or disconnected skip the pass
    // altogether, so their fire and recharge clocks stand still and go on from the same value
    // later.
    if (AnySet(c->isKilled, c->isHidingBlock, c->isHide, c->isBoss, c->isTransforming, c->isDying) ||
        !c->connected)
      return;
    // The held item and the ammunition are read through const and taken
    // for writing (which notes their words, frame_storage.h) only where a
    // clock runs or a shot changes them: most ticks nothing of theirs changes.
    const int32_t slot = c->selectedItem;
    const Inventory* item = ReadItem(f, *c, slot);
    if (!item) return;
    // The ammunition entry is held by index: looking ammunition up may grow the list.
    const int32_t ammoIndex = AmmoIndexOf(f, *c, item->weapon.weaponGameData.id);
    auto ammoCount = [&]() {
      const std::span<const Ammunition> list = std::as_const(f).ReadList(c->ammunitionInventoryPtr);
      // Read afresh at each call because the amount can change during the tick. A missing entry
      // counts as no ammunition.
      return ammoIndex >= 0 && size_t(ammoIndex) < list.size() ? list[size_t(ammoIndex)].Amount : 0;
    };

    if (slot == 0) {
      // A strike starts only when no attack of either kind is running. It lasts until the button
      // is released and the animation has ended, so a short tap still completes its swing.
      if (c->meleeAtkIsPressing && !c->isMeleeAttacking && !c->isRangedAttacking) {
        CharacterFields& w = fields.Write();
        w.isMeleeAttacking = true;
        w.lastSelectedItem = w.selectedItem;
        RaiseAttackState(f, e, *item, false);
      }
      if (c->isMeleeAttacking && !c->meleeAtkIsPressing && !c->meleeAtkIsPlaying) {
        CharacterFields& w = fields.Write();
        w.isMeleeAttacking = false;
        w.selectedItem = w.lastSelectedItem;
        RaiseAttackState(f, e, *item, false);
      }
    } else if (item->itemType == InventoryType::Weapon) {
      // RaycastHit stands first on purpose: it collects the query answers and runs the autofire
      // clock, which must happen even when a gesture or an empty weapon then rules out the shot.
      const bool autoShot = RaycastHit(f, e) && !c->isGesturing && ammoCount() > 0;
      if ((autoShot || c->rangedAtkIsPressing) && ammoCount() >= 1) {
        f.Events().Raise<EventCharacterRangedAttack>(e, QBoolean(true), QBoolean(false));
        // Sets only the wish to fire. The shot comes at the end of this pass, once both clocks
        // have run out.
        fields.Write(c->isRangedAttacking) = true;
      } else if (c->rangedAtkIsPressing || c->isRangedAttacking) {
        // With rounds left this runs once, on the tick the firing ends. With the button held on an
        // empty weapon it repeats every tick, and the last argument tells listeners that missing
        // rounds are the cause.
        f.Events().Raise<EventCharacterRangedAttack>(e, QBoolean(false), QBoolean(ammoCount() < 1));
        fields.Write(c->isRangedAttacking) = false;
      }
    }

    // Steps below read the record of whatever slot is held now. The melee
    // branch above only raised events and maybe changed the selection, so
    // with the same slot held its item is the one already found.
    if (slot != 0 || c->selectedItem != slot) item = ReadCurrentItem(f, *c);
    if (!item) return;
    // Refers to the catalogue or to the shared empty record, not to the frame's storage, so it
    // stays good while entities are created below.
    const Info::WeaponRarity& rarity = RarityOrNone(item->weapon.weaponGameData);
    fields.Noted<&CharacterFields::noFireTimer>() += dt;
    // An emptied series stays empty: nothing to write again.
    if (c->noFireTimer > rarity.chargerPause && item->weapon.CurrentBullets != 0)
      GetCurrentItem(f, *c)->weapon.CurrentBullets = 0;
    // The clocks run one after the other, not together: the fire-rate clock starts to count only
    // when the recharge clock is done. After the last round of a series both are set, so the full
    // wait is chargerPause plus fireRate.
    if (item->weapon.RechargeTimer > fp::Zero) {
      GetCurrentItem(f, *c)->weapon.RechargeTimer -= dt;
      return;
    }
    if (item->weapon.FireRateTimer > fp::Zero) {
      GetCurrentItem(f, *c)->weapon.FireRateTimer -= dt;
      return;
    }
    bool struck = false;
    if (c->isMeleeAttacking && !c->inShock) {
      struck = true;
      WeaponMeleeAction(f, e);
      CharacterFields* w = f.Get<CharacterFields>(e);
      // The strike's damage signals may change or remove any character, including the attacker, so
      // its fields are fetched again and an attacker who died in the exchange goes no further.
      if ((c = w) == nullptr) return;
      // The next strike waits for this clock, so holding the button strikes once per
      // speedFactorMelee and not once per tick.
      if (Inventory* melee = GetItem(f, *c, 0)) melee->weapon.FireRateTimer = c->speedFactorMelee;
      w->noFireTimer = fp::Zero;
      if (c->isKilled || c->isDying) return;
    }
    // Only a strike runs other rules (its damage signals) since the item was found.
    const int32_t heldSlot = c->selectedItem;
    if (struck) item = ReadItem(f, *c, heldSlot);
    // A heal slot keeps the weapon record an earlier weapon left: it never fires.
    if (!item || item->itemType != InventoryType::Weapon) return;
    // A series that has begun finishes even after the button is let go. With charger 3, the first
    // shot leaves the count at 1, so shots two and three follow on their own at the fire rate;
    // with charger 1 a series never forms.
    const bool series = item->weapon.CurrentBullets >= 1 && item->weapon.CurrentBullets < rarity.charger;
    if (!(series || c->isRangedAttacking) || ammoCount() < 1) return;
    Inventory* held = GetItem(f, *c, heldSlot);
    Ammunition* ammo = f.ResolveList(c->ammunitionInventoryPtr).At(ammoIndex);
    // The last round is about to be spent. In the tutorial the entry is raised to 101 and the line
    // below leaves 100, so the player never runs dry; elsewhere the empty weapon is announced.
    if (ammo->Amount == 1) {
      if (InTutorial())
        ammo->Amount = 101;
      else
        f.Events().Raise<EventCharacterNoAmmo>(e, heldSlot);
    }
    ammo->Amount -= 1;
    held->weapon.CurrentBullets += 1;
    // The third round of a series of 3 brings the count to 3: it returns to 0 and the long pause
    // begins.
    if (held->weapon.CurrentBullets >= rarity.charger) {
      held->weapon.CurrentBullets = 0;
      held->weapon.RechargeTimer = rarity.chargerPause;
    }
    // Called after the counters are written, because it creates entities and may move the storage
    // behind the held and ammunition pointers; neither is used again afterwards.
    WeaponRangedAction(f, e, heldSlot);
    CharacterFields* w = f.Get<CharacterFields>(e);
    if (w == nullptr) return;
    // The slot number from before the shot is used, so the wait is set on the weapon that fired.
    if (Inventory* shot = GetItem(f, *w, heldSlot)) shot->weapon.FireRateTimer = rarity.fireRate;
    w->noFireTimer = fp::Zero;
  });
}

// ---- melee --------------------------------------------------------------------------

void WeaponSystem::WeaponMeleeAction(Frame& f, EntityRef character) {
  const CharacterFields* c = std::as_const(f).Get<CharacterFields>(character);
  const Transform3D* t = std::as_const(f).Get<Transform3D>(character);
  const Info* info = Catalogue();
  if (!c || !t || !info) return;
  const FP radius = info->gameplay.meleeRadius;
  // The sphere is moved forward by the reach and up by its own radius, so for an upright character
  // its lowest point is level with the character's position.
  const FPVector3 center = t->position + (t->rotation * FPVector3::Forward()) * info->gameplay.meleeDistance +
                           (t->rotation * FPVector3::Up()) * radius;
  // Copied before the loop, since each damage signal may change or move the attacker's fields and
  // all targets of one strike should take the same damage.
  const FP damage = c->damageMelee;
  for (const Hit3D& hit : Physics3D::OverlapSphere(f, center, radius, -1, kHitAll)) {
    if (!hit.entity || hit.entity == character || !f.Has<CharacterFields>(hit.entity)) continue;
    // Overlapping the sphere is not enough: the line between the two must also be clear, so nobody
    // is struck through a wall.
    if (!CheckRayMeleeAttack(f, character, hit.entity)) continue;
    f.Signal(&ISignalOnCharacterDamage::OnCharacterDamage, character, hit.entity, damage, hit.point);
  }
}

bool WeaponSystem::CheckRayMeleeAttack(Frame& f, EntityRef source, EntityRef target) {
  const Transform3D* s = std::as_const(f).Get<Transform3D>(source);
  const Transform3D* t = std::as_const(f).Get<Transform3D>(target);
  if (!s || !t) return false;
  // Both ends are raised by the same small amount, so that the line does not run along the floor.
  const FPVector3 lift{fp::Zero, FP::FromRaw(13107), fp::Zero};
  // The line starts inside the attacker's own collider, which the physics
  // reports as a hit at once: the attacker never blocks its own line.
  for (const Hit3D& hit : Physics3D::LineCastAll(f, s->position + lift, t->position + lift,
                                                 Layers().bulletLayermask, kHitAll)) {
    if (hit.entity == source) continue;
    // The first hit other than the attacker decides: a non-static entity with character fields
    // lets the strike through, and anything else blocks it. No hit at all counts as blocked.
    return !hit.IsStatic() && f.Has<CharacterFields>(hit.entity);
  }
  return false;
}

// ---- ranged ---------------------------------------------------------------------------

void WeaponSystem::WeaponRangedAction(Frame& f, EntityRef character, int32_t slot) {
  const CharacterFields* c = std::as_const(f).Get<CharacterFields>(character);
  if (!c || !f.Has<Transform3D>(character)) return;
  // The transform and the weapon record are copied because every projectile made below adds to the
  // storage. All bullets of the shot thus leave from the same pose.
  const Transform3D transform = *f.Get<Transform3D>(character);
  const Inventory* item = ReadItem(f, *c, slot);
  if (!item) return;
  const WeaponGameData weapon = item->weapon.weaponGameData;
  f.Events().Raise<EventCharacterRangedAttackTrigger>(character, weapon);
  const Info::WeaponRarity& rarity = RarityOrNone(weapon);
  RNGSession& rng = f.RNG();
  // Drawn once per shot and shared by its bullets, so that a bot's pellets can be spread round one
  // common ring. The draws are made for every shooter, whether or not the values are used.
  const FP x = rng.Next(-fp::One, fp::One);
  const FP y = rng.Next(-fp::One, fp::One);
  const FP force = rng.Next(fp::Zero, rarity.bulletDispersion);
  // Bullets are numbered from 1; the ring spacing in CreateProjectile relies on this, as the last
  // number then wraps to 0.
  for (int32_t bullet = 1; bullet <= rarity.bulletsShot; ++bullet)
    CreateProjectile(f, character, weapon, transform, bullet, x, y, force);
}

void WeaponSystem::CreateProjectile(Frame& f, EntityRef character, const WeaponGameData& weapon,
                                    const Transform3D& t, int32_t bulletIndex, FP xDispersion,
                                    FP yDispersion, FP dispersionForce) {
  const Info* info = Catalogue();
  const Info::Weapon* kind = WeaponOf(weapon.id);
  const Info::WeaponRarity* rarity = RarityOf(weapon);
  const CharacterFields* shooter = std::as_const(f).Get<CharacterFields>(character);
  const auto& prototypes = Setup().weaponList;
  // The id must be known to both the catalogue and the set-up's prototype list. A shot that fails
  // here makes no projectile, although its round has already been spent by the caller.
  if (!info || !kind || !rarity || !shooter || size_t(weapon.id) >= prototypes.size()) return;

  FPVector3 offset{};
  if (const Info::Character* kid = info->GetKid(shooter->skins.idKid)) offset = kid->GetOffset(weapon.id);
  const FPVector3 origin = t.position + t.rotation * offset;
  // Copied now because creating the projectile may move the shooter's fields.
  const FPVector3 aimed = shooter->rangedImpactPoint;
  EntityRef projectile = CreatePickup(f, prototypes[size_t(weapon.id)].ProjectilePrototypeRef, origin);
  if (!projectile) {
    // A set-up without the prototype still flies the shot, as a bare entity.
    projectile = f.Create();
    if (Transform3D* placed = projectile ? Ensure<Transform3D>(f, projectile) : nullptr) placed->position = origin;
  }
  ProjectileFields* pf = projectile ? Ensure<ProjectileFields>(f, projectile) : nullptr;
  if (!pf) {
    if (projectile) f.Destroy(projectile);
    return;
  }
  ProjectileFields& p = *pf;
  p.Origin = origin;
  p.Source = character;
  p.weaponGameData = weapon;
  // No impact query has been sent for this projectile yet.
  p.ImpactQueryIndex = -1;
  p.isAlive = true;
  p.Time = fp::Zero;

  // Aiming at one's own muzzle gives no direction: the shot goes straight ahead.
  FPVector3 n = (aimed - origin).Normalized();
  if (n == FPVector3{}) n = (t.rotation * FPVector3::Forward()).Normalized();
  // The end point at full range along the line of fire. Misses and spread are measured here rather
  // than at the target, so their sideways error at a nearer target is smaller in proportion.
  const FPVector3 far = origin + n * rarity->bulletDistance;

  RNGSession& rng = f.RNG();
  // Drawn for every bullet, though only bots use it, and before any other draw in this method.
  const int32_t r = rng.Next(0, 100);
  FPVector3 impact = aimed;
  if (IsBot(f, character) && !InTutorial()) {
    // The chance of a miss in percent, used as it stands when the bot has no target, no matching
    // profile exists, or it plays duos with a mate who is not a bot.
    FP fail = FP::FromInt(10);
    const IABehaviour* bot = std::as_const(f).Get<IABehaviour>(character);
    const GameExtraData& setup = Setup();
    const auto& profiles = info->gameplay.aiSetup;
    const bool hasProfile = setup.idIASetup >= 0 && size_t(setup.idIASetup) < profiles.size();
    const CharacterFields* target = std::as_const(f).Get<CharacterFields>(bot->playerTarget);
    if (target && hasProfile) {
      const Info::AISetup& profile = profiles[size_t(setup.idIASetup)];
      const EntityRef mate = TeamsSystem::FindAFriend(f, character);
      if (IsBot(f, mate) || setup.gameMode != GameExtraData::GameMode::Duos) {
        // A zero maximum counts as full health rather than dividing by zero.
        const FP health = target->maxHealthPoints > fp::Zero
                              ? target->currentHealthPoints / target->maxHealthPoints
                              : fp::One;
        // Later lines override earlier ones: the low-health chance replaces the normal one, and a
        // target that is itself a bot replaces both, whatever its health.
        fail = profile.percentFailAttackVsPlayer;
        if (health < profile.percentConsiderPlayerLowHp) fail = profile.percentFailAttackVsPlayerLowHp;
        if (IsBot(f, bot->playerTarget)) fail = profile.percentFailAttackVsAI;
      }
    }
    if (FP::FromInt(r) < fail) {
      const FP m = rng.Next(-fp::One, fp::One);
      // A deliberate miss goes 25 units to the left or right of the far point, the sign of the
      // draw choosing the side. Only a draw of exactly zero leaves it in the middle.
      const FP side = m == fp::Zero ? fp::Zero : FP::FromInt(m < fp::Zero ? -25 : 25);
      impact = far + (t.rotation * FPVector3::Right()) * side;
    } else if (rarity->bulletDispersion > fp::Zero) {
      // The shot's shared offset, turned about the line of fire by one step
      // of a full turn per bullet: the bullets land evenly round the ring the
      // shot's draw chose, and a single bullet (a full turn) lands on the
      // offset itself. The last bullet's step is taken as 0 rather than 2 pi
      // so that no rounding of the sine and cosine moves it.
      const FPVector3 shared =
          FPVector3{xDispersion, yDispersion, fp::Zero}.Normalized() * dispersionForce;
      const int32_t bullets = FPMath::Max(FP::FromInt(rarity->bulletsShot), fp::One).AsInt();
      const FP step = FP::FromRaw(411774 / bullets);
      // For 8 bullets the step is 411774 / 8 = 51471 raw. Bullet 1 turns by 51471, bullet 3 by
      // 154413, and bullet 8 by 0 because 8 % 8 is 0. The maximum above keeps the divisor at 1 or
      // more.
      const FP roll = FP::FromRaw(step.raw * (bulletIndex % bullets));
      impact = far + t.rotation * (FPQuaternion::EulerRadians(fp::Zero, fp::Zero, roll) * shared);
    }
  } else if (rarity->bulletDispersion > fp::Zero) {
    // Outside the bot rules each bullet draws its own direction and distance, so the shared values
    // are not used and the pellets scatter independently. Without dispersion there are no draws
    // and the shot goes to the aimed point.
    const FP a = rng.Next(-fp::One, fp::One);
    const FP b = rng.Next(-fp::One, fp::One);
    const FP d = rng.Next(fp::Zero, rarity->bulletDispersion);
    impact = far + t.rotation * (FPVector3{a, b, fp::Zero}.Normalized() * d);
  }
  FPVector3 heading = (impact - origin).Normalized();
  if (heading == FPVector3{}) heading = n;
  if (ProjectileFields* fields = f.Get<ProjectileFields>(projectile))
    fields->Direction = heading * rarity->bulletSpeed;
  f.Events().Raise<EventShotProjectile>(character, projectile, weapon.id, origin, impact,
                                        rarity->bulletSpeed, rarity->bulletDistance,
                                        kind->impactArea, kind->gravity);
}

// ---- aim --------------------------------------------------------------------------

FPVector3 WeaponSystem::ExtendedRayEnd(FPVector3 start, FPVector3 point) {
  // 4096 units is far beyond any map and keeps every product the physics
  // forms from the ray well inside 64 bits.
  const FP cap = FP::FromInt(4096);
  const FPVector3 d = point - start;
  const FP length = d.Magnitude();
  // Up to about 8.19 units (4096 / 500) the line is stretched 500 times, beyond that it is cut to
  // 4096. A point 5 units away gives a line of 2500, and one 20 units away gives 4096 instead of
  // 10000. A point equal to the start gives the start itself.
  if (length <= cap / FP::FromInt(500)) return start + d * FP::FromInt(500);
  return start + d.Normalized() * cap;
}

bool WeaponSystem::RaycastHit(Frame& f, EntityRef character) {
  CharacterFields* c = f.Get<CharacterFields>(character);
  const Info* info = Catalogue();
  if (!c || !info) return false;
  const FP dt = f.DeltaTime();
  EntityRef enemy;
  std::span<const Hit3D> hits;
  // Answers belong to a query sent earlier. If this one is not ready its index is kept and asked
  // for again next tick.
  if (c->autofireQueryIndex >= 0 && Physics3D::TryGetQueryHits(f, c->autofireQueryIndex, hits)) {
    c->autofireQueryIndex = -1;
    for (const Hit3D& hit : hits) {
      if (hit.entity == character) continue;
      // The first hit apart from the shooter sets the point that shots fly to, be it a wall or a
      // character. Only a living, visible member of another team also counts as an enemy.
      c->rangedImpactPoint = hit.point;
      const CharacterFields* other = std::as_const(f).Get<CharacterFields>(hit.entity);
      if (!hit.IsStatic() && other && !other->isKilled && !other->isDying && !other->isHide &&
          other->teamId != c->teamId)
        enemy = hit.entity;
      break;
    }
  }
  if (enemy) {
    c->autoFireEntity = enemy;
    // The clock must reach the delay before autofire begins. With a delay of 0.5 and ticks of
    // 0.125 that takes four ticks on an enemy, starting from zero.
    c->timingAutofire += dt;
    const Inventory* item = ReadCurrentItem(f, *c);
    const Info::Weapon* weapon = item ? WeaponOf(item->weapon.weaponGameData.id) : nullptr;
    return c->autoFire && ((weapon && weapon->autofire) || IsBot(f, character)) &&
           c->timingAutofire >= info->gameplay.autofireDelay;
  }
  // Without an enemy the clock runs back at the same rate instead of being reset, so losing the
  // target for one tick costs little of the time gathered.
  c->timingAutofire = FPMath::Max(fp::Zero, c->timingAutofire - dt);
  if (!c->autoAim || c->autoAimQueryIndex < 0) return false;
  std::span<const Hit3D> aimHits;
  const bool answered = Physics3D::TryGetQueryHits(f, c->autoAimQueryIndex, aimHits);
  // Unlike the autofire query, this one is forgotten whether or not it was answered.
  c->autoAimQueryIndex = -1;
  if (!answered) return false;
  for (const Hit3D& hit : aimHits) {
    if (hit.entity == character || !f.Has<CharacterFields>(hit.entity)) continue;
    const CharacterFields* other = std::as_const(f).Get<CharacterFields>(hit.entity);
    // Only the first other character on the line is considered. If it is a teammate, hidden or out
    // of play, nobody behind it is tried.
    if (other->isKilled || other->isDying || other->isHide || other->teamId == c->teamId) return false;
    // Things without character fields were skipped above, so a second line from the aim position
    // checks that the character is really in view. It runs on past the hit point so as not to end
    // right on the target's surface.
    const auto seen = Physics3D::LineCast(f, c->aimPosition, ExtendedRayEnd(c->aimPosition, hit.point),
                                          Layers().seePlayerLayermask, kHitAll);
    if (seen && seen->entity == hit.entity) {
      c->autoAimEntity = hit.entity;
      c->autoAimPoint = hit.point;
      c->doAutoAim = true;
    }
    // Auto-aim only records a target for the aiming; it never makes the weapon fire, so this half
    // of the method returns false throughout.
    return false;
  }
  return false;
}

// ---- dropping ----------------------------------------------------------------------

void WeaponSystem::DropItem(Frame& f, EntityRef character, int32_t slotIndex, FP dispersion,
                            bool front) {
  const CharacterFields* c = std::as_const(f).Get<CharacterFields>(character);
  if (!c || slotIndex == 0) return;
  const Inventory* item = ReadItem(f, *c, slotIndex);
  if (!item || !item->InUse) return;
  // The slot's type decides which record is dropped, because a slot keeps the old record of the
  // other kind after being refilled.
  if (item->itemType == InventoryType::Heal)
    DropHeal(f, character, slotIndex, dispersion, front);
  else if (item->itemType == InventoryType::Weapon)
    DropWeapon(f, character, slotIndex, dispersion, front);
}

void WeaponSystem::DropWeapon(Frame& f, EntityRef character, int32_t slotIndex,
                              FP randomDispersion, bool front) {
  const CharacterFields* c = std::as_const(f).Get<CharacterFields>(character);
  if (!c || slotIndex == 0) return;
  Inventory* item = GetItem(f, *c, slotIndex);
  if (!item) return;
  // The slot is freed by the flag alone and its record stays behind, which is why other code tests
  // InUse and itemType before believing it. The record is copied before the pickup is created, as
  // that may move the slot.
  item->InUse = false;
  const WeaponGameData data = item->weapon.weaponGameData;
  const FPVector3 at = DropPosition(f, character, randomDispersion, front);
  if (const EntityRef pickup = MakeWeaponPickup(f, data, at)) AnnounceWeaponPickup(f, pickup);
}

void WeaponSystem::DropHeal(Frame& f, EntityRef character, int32_t slotIndex, FP randomDispersion,
                            bool front) {
  const CharacterFields* c = std::as_const(f).Get<CharacterFields>(character);
  if (!c || slotIndex == 0) return;
  Inventory* item = GetItem(f, *c, slotIndex);
  if (!item) return;
  item->InUse = false;
  const Heal heal = item->heal;
  const FPVector3 at = DropPosition(f, character, randomDispersion, front);
  const EntityRef pickup = MakeHealPickup(f, heal, at);
  if (!pickup) return;
  InteractableFields* i = Ensure<InteractableFields>(f, pickup);
  // A pickup without interactable fields could not be collected, so it is removed rather than left
  // on the floor.
  if (!i) return f.Destroy(pickup);
  i->Amount = 0;
  i->lootType = 2;
  f.Signal(&ISignalOnCreateInteractable::OnCreateInteractable, pickup);
}

void WeaponSystem::DropWeapon(Frame& f, EntityRef character, const WeaponFields& weapon) {
  // Puts back a weapon that never entered a slot, so no slot is touched; it lands at the
  // character's own place, without scatter or push.
  const WeaponGameData data = weapon.data;
  const FPVector3 at = DropPosition(f, character, fp::Zero, false);
  if (const EntityRef pickup = MakeWeaponPickup(f, data, at)) AnnounceWeaponPickup(f, pickup);
}

void WeaponSystem::DropHeal(Frame& f, EntityRef character, const Heal& heal) {
  const Heal copy = heal;
  const FPVector3 at = DropPosition(f, character, fp::Zero, false);
  if (const EntityRef pickup = MakeHealPickup(f, copy, at))
    f.Signal(&ISignalOnCreateInteractable::OnCreateInteractable, pickup);
}

void WeaponSystem::DropAmmo(Frame& f, EntityRef character, int32_t weaponId, int32_t amount,
                            FP randomDispersion) {
  const auto& list = Setup().weaponList;
  if (weaponId < 0 || size_t(weaponId) >= list.size()) return;
  const FPVector3 at = DropPosition(f, character, randomDispersion, false);
  const EntityRef pickup = CreatePickup(f, list[size_t(weaponId)].InteractableAmmoPrototypeRef, at);
  if (!pickup) return;
  // The order matters: the interactable fields are added first and fetched again after the
  // ammunition fields, whose own pointer is the newest and needs no second look.
  AmmunitionFields* a = Ensure<InteractableFields>(f, pickup) ? Ensure<AmmunitionFields>(f, pickup) : nullptr;
  InteractableFields* i = a ? f.Get<InteractableFields>(pickup) : nullptr;
  if (!i) return f.Destroy(pickup);
  i->Amount = amount;
  i->lootType = 2;
  // The amount is written both to the interactable and to the ammunition record, so the two agree.
  a->ammoData.Amount = amount;
  a->ammoData.WeaponId = weaponId;
  f.Signal(&ISignalOnCreateInteractable::OnCreateInteractable, pickup);
}

void WeaponSystem::DropPoc(Frame& f, EntityRef character, FP randomDispersion) {
  const FPVector3 at = DropPosition(f, character, randomDispersion, false);
  const EntityRef pickup = CreatePickup(f, Setup().InteractablePocPrototypeRef, at);
  if (!pickup) return;
  InteractableFields* i = Ensure<InteractableFields>(f, pickup);
  if (!i) return f.Destroy(pickup);
  i->lootType = 2;
  f.Signal(&ISignalOnCreateInteractable::OnCreateInteractable, pickup);
}

bool WeaponSystem::DropKey(Frame& f, EntityRef character, FP randomDispersion, int32_t colorId) {
  const FPVector3 at = DropPosition(f, character, randomDispersion, false);
  // Any colour other than 0 gives the blue key. The result tells the caller whether a key now lies
  // on the floor, so that it removes the carrier's key only then.
  const EntityRef pickup = CreatePickup(
      f, colorId != 0 ? Setup().blueKeyPrototypeRef : Setup().pinkKeyPrototypeRef, at);
  if (!pickup) return false;
  InteractableFields* i = Ensure<InteractableFields>(f, pickup);
  if (!i) {
    f.Destroy(pickup);
    return false;
  }
  i->lootType = 2;
  f.Signal(&ISignalOnCreateInteractable::OnCreateInteractable, pickup);
  return true;
}

void WeaponSystem::DropAll(Frame& f, EntityRef character) {
  CharacterFields* c = f.Get<CharacterFields>(character);
  if (!c) return;
  const FP spread = FP::FromRaw(32768);
  // The hands go back to the melee weapon before the slots are emptied, so the selection never
  // points at a freed slot.
  c->selectedItem = c->lastSelectedItem = 0;
  for (int32_t i = 1; i < Slots(f, *c).Count(); ++i) {
    const Inventory* item = ReadItem(f, *c, i);
    if (!item || !item->InUse) continue;
    DropItem(f, character, i, spread, false);
    // DropItem frees only slots of the weapon and heal types; this also clears a slot of any other
    // type. The slot is looked up again because the drop created an entity.
    if (Inventory* after = GetItem(f, *c, i)) after->InUse = false;
  }
  for (int32_t i = 0; i < f.ResolveList(c->ammunitionInventoryPtr).Count(); ++i) {
    const Ammunition entry = f.ResolveList(c->ammunitionInventoryPtr)[i];
    if (entry.Amount <= 0) continue;
    DropAmmo(f, character, entry.WeaponId, entry.Amount, spread);
    // The list is resolved again after the drop for the same reason. Setting the amount to zero
    // keeps the entry, and a second call then finds no rounds to drop.
    auto list = f.ResolveList(c->ammunitionInventoryPtr);
    if (list.InRange(i)) list[i].Amount = 0;
  }
  for (int32_t n = c->pieceOfCostumeCount; n > 0; --n) DropPoc(f, character, spread);
  c->pieceOfCostumeCount = 0;
  if (const KeyPorter* key = std::as_const(f).Get<KeyPorter>(character)) {
    const int32_t color = key->colorId;
    // A key is the only one of its colour: when the set-up gives no key
    // pickup to put down, the carrier keeps it rather than losing it.
    if (DropKey(f, character, spread, color))
      f.Remove<KeyPorter>(character);
    else
      f.Events().Raise<EventLog>("No key pickup for colour " + std::to_string(color) +
                                 ": the key stays with its carrier");
  }
  f.Events().Raise<EventOnEndDropAll>(character);
}

void WeaponSystem::OnCharacterDropAll(Frame& f, EntityRef character) { DropAll(f, character); }

void WeaponSystem::OnDropItem(Frame& f, EntityRef character, int32_t slot) {
  const CharacterFields* c = std::as_const(f).Get<CharacterFields>(character);
  // A slot number outside the list comes from a faulty client: nothing happens.
  if (!c || !GetItem(f, *c, slot)) return;
  // Does nothing for slot 0 or an empty slot, but the steps below still run: the character changes
  // to its melee weapon and listeners are told to look at the slot again.
  DropItem(f, character, slot, fp::Zero, true);
  f.Signal(&ISignalOnInputPressWeaponSlot::OnInputPressWeaponSlot, character, uint8_t(0));
  f.Events().Raise<EventCharacterSetWeapon>(character, slot);
}

// Gives other code the same range-checked look-ups as this one uses, with null for an unknown id
// or rarity.
const GameInfoData::Weapon* WeaponSystem::CatalogueWeapon(int32_t id) { return WeaponOf(id); }
const GameInfoData::WeaponRarity* WeaponSystem::CatalogueRarity(const WeaponGameData& weapon) {
  return RarityOf(weapon);
}

}  // namespace ht
