// Interactions started by walking into doors and pickups, by the player's settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simulation/model/character_fields.h"
#include "simulation/model/heal_items.h"
#include "simulation/model/interactables.h"
#include "simulation/model/signals.h"
#include "simulation/model/weapons.h"
#include "simulation/rules/auto_interact_system.h"
#include "simulation/rules/tests/system_rig.h"

namespace ht {
namespace {

// Sends trigger entries straight to the auto-interact system and records which interactions it
// asks for, through a second system that listens for the interact signal. The probe notes the
// target and the loot flag and changes nothing in the frame, so a test can walk into the same
// entity again after altering one condition. The fixture builds characters, inventories and
// pickups; Walk empties the record first, so its result and asked[0] concern the latest entry
// alone.
struct InteractProbe : SystemBase, ISignalOnInteract {
  InteractProbe() : SystemBase("InteractProbe") {}
  std::vector<std::pair<EntityRef, bool>> asked;  // interactable, isLoot
  void OnInteract(Frame&, EntityRef, EntityRef what, QBoolean isLoot, QBoolean auto_) override {
    EXPECT_TRUE(auto_);
    asked.push_back({what, bool(isLoot)});
  }
};

class AutoInteractionTest : public testing::SystemRig {
 protected:
  AutoInteractionTest() {
    Start(nullptr, testing::Systems<AutoInteractSystem, InteractProbe>());
    // The index is the probe's place in the list just started, after AutoInteractSystem at 0.
    probe_ = System<InteractProbe>(1);
  }
  EntityRef AddKid(bool autoDoor, bool autoEquip) {
    return AddRigCharacter({.player = 0, .slots = 3, .shape = std::nullopt}, [&](CharacterFields& c) {
      c.autoDoor = autoDoor;
      c.autoEquip = autoEquip;
    });
  }
  // Slot 0 is melee; slots 1 to 3 as given.
  void Hold(EntityRef kid, int slot, Inventory item) {
    // Empty entries are added until the slot exists, so slots can be filled in any order: slot 3
    // on a list of one entry adds three.
    auto slots = f_.ResolveList(C(kid).inventorySlots());
    while (slots.Count() <= slot) slots.Add(Inventory{});
    item.InUse = true;
    slots[slot] = item;
  }
  static Inventory WeaponItem(int id, int rarity) {
    Inventory i;
    i.itemType = InventoryType::Weapon;
    i.weapon.weaponGameData.id = id;
    i.weapon.weaponGameData.rarity = rarity;
    return i;
  }
  static Inventory HealItem(int id, int amount, int max) {
    Inventory i;
    i.itemType = InventoryType::Heal;
    i.heal.healId = id;
    i.heal.amount = amount;
    i.heal.maxAmount = max;
    return i;
  }
  // The ammunition travels in the interactable's Amount, not in the weapon data. The AutoInteract
  // tag is part of every pickup made here; a test that wants an untagged one removes it.
  EntityRef AddWeaponPickup(int id, int rarity, int ammo) {
    const EntityRef e = AddAt({});
    InteractableFields it;
    it.Amount = ammo;
    f_.Add(e, it);
    WeaponFields w;
    w.data.id = id;
    w.data.rarity = rarity;
    f_.Add(e, w);
    f_.Add(e, AutoInteract{});
    return e;
  }
  // Neither moves the kid nor ticks the simulation: the answer is read as soon as the signal
  // returns. The -1 accompanies a real entity; a static trigger is sent with an empty entity and
  // its collider index instead.
  bool Walk(EntityRef kid, EntityRef into) {
    probe_->asked.clear();
    f_.Signal(&ISignalOnTriggerEnter3D::OnTriggerEnter3D, TriggerInfo3D{kid, into, -1});
    return !probe_->asked.empty();
  }
  InteractProbe* probe_ = nullptr;
};

TEST_F(AutoInteractionTest, WeaponPickupsTakenOnlyWhenOfUse) {
  // The rows isolate one reason each. In the first the held copy is rarer (3 against 0) and no
  // slot is free, so only the ammunition of 5 can make the pickup worth taking; in the last a slot
  // is free, yet an equal copy without ammunition is refused.
  struct Case {
    const char* name;
    int heldId, heldRarity;  // -1: nothing held in slot 1
    bool slotsFull;
    int id, rarity, ammo;
    bool taken;
  } cases[] = {
      {"brings ammunition", 2, 3, true, 2, 0, 5, true},
      {"new weapon, free slot", -1, 0, false, 2, 0, 0, true},
      {"new weapon, no free slot", 3, 0, true, 2, 0, 0, false},
      {"empty copy held at a lower rarity", 2, 0, true, 2, 1, 0, true},
      {"empty copy held at an equal rarity, free slot", 2, 1, false, 2, 1, 0, false},
  };
  for (const Case& c : cases) {
    // A new frame drops the previous case's kid and pickup; the probe belongs to the simulation,
    // so its pointer stays good.
    f_ = sim_->CreateInitialFrame();
    const EntityRef kid = AddKid(false, true);
    if (c.heldId >= 0) Hold(kid, 1, WeaponItem(c.heldId, c.heldRarity));
    // The fillers' ids differ from the id picked up in every case, so they take up room without
    // counting as a held copy.
    if (c.slotsFull) {
      Hold(kid, 2, WeaponItem(7, 0));
      Hold(kid, 3, WeaponItem(8, 0));
      if (c.heldId < 0) Hold(kid, 1, WeaponItem(9, 0));
    }
    EXPECT_EQ(Walk(kid, AddWeaponPickup(c.id, c.rarity, c.ammo)), c.taken) << c.name;
  }
}

TEST_F(AutoInteractionTest, SettingsTagsAndHeals) {
  const EntityRef off = AddKid(false, false);
  const EntityRef on = AddKid(true, true);
  const EntityRef weapon = AddWeaponPickup(2, 0, 5);
  EXPECT_FALSE(Walk(off, weapon));  // automatic equip off
  EXPECT_TRUE(Walk(on, weapon));
  EXPECT_FALSE(probe_->asked[0].second);
  // The same weapon was accepted just above, so the added tag alone accounts for the refusal.
  f_.Add(weapon, AutoDestructItCanOnlyBeOne{});
  EXPECT_FALSE(Walk(on, weapon));  // one-of items are never taken automatically
  // A second pickup is needed because the first one keeps its one-of tag, which would hide the
  // effect of removing AutoInteract.
  const EntityRef untagged = AddWeaponPickup(2, 0, 5);
  f_.Remove<AutoInteract>(untagged);
  EXPECT_FALSE(Walk(on, untagged));

  const EntityRef heal = AddAt({});
  f_.Add(heal, InteractableFields{});
  HealFields h;
  // The id matches the HealItem held further down, which makes that stack the one this pickup
  // could top up.
  h.healData.healId = 1;
  f_.Add(heal, h);
  f_.Add(heal, AutoInteract{});
  EXPECT_TRUE(Walk(on, heal));  // a free slot
  EXPECT_TRUE(probe_->asked[0].second);  // heals are taken as loot
  Hold(on, 1, HealItem(1, 3, 3));
  Hold(on, 2, WeaponItem(2, 0));
  Hold(on, 3, WeaponItem(3, 0));
  EXPECT_FALSE(Walk(on, heal));  // every slot used and the apples full
  // Now 2 of 3, with the slots still all in use: the room in the stack is what turns the answer.
  f_.ResolveList(C(on).inventorySlots())[1].heal.amount = 2;
  EXPECT_TRUE(Walk(on, heal));  // room for one more apple
  C(on).isKilled = true;
  EXPECT_FALSE(Walk(on, heal));
}

// The two kids have opposite settings, which shows that the door setting alone governs doors:
// automatic equip does not open them for the second kid.
TEST_F(AutoInteractionTest, DoorsOpenButNeverClose) {
  const EntityRef kid = AddKid(true, false);
  const EntityRef lazy = AddKid(false, true);
  const EntityRef door = AddAt({});
  f_.Add(door, InteractableDoorFields{});
  const EntityRef twin = AddAt({});
  f_.Add(twin, InteractableDoubleDoorFields{});
  // The trigger is an entity apart from the door and names it in doorEntity, so the interaction
  // must be asked for the door, not for the trigger walked into.
  auto trigger = [&](EntityRef target) {
    const EntityRef e = AddAt({});
    InteractableAutoOpenDoor t;
    t.colliderIndex = -1;
    t.doorEntity = target;
    f_.Add(e, t);
    return e;
  };
  const EntityRef t1 = trigger(door), t2 = trigger(twin), t3 = trigger(AddAt({}));
  EXPECT_TRUE(Walk(kid, t1));
  EXPECT_EQ(probe_->asked[0].first, door);
  EXPECT_TRUE(Walk(kid, t2));
  EXPECT_EQ(probe_->asked[0].first, twin);
  EXPECT_FALSE(Walk(lazy, t1));  // automatic doors off
  EXPECT_FALSE(Walk(kid, t3));   // a trigger naming no door
  f_.Get<InteractableDoorFields>(door)->isOpen = true;
  EXPECT_FALSE(Walk(kid, t1));   // open already: never closed this way

  // A static trigger resolves through the interactables table.
  MasterData::interactables()[42] = t2;
  // Walk cannot send a static collider's index, so this entry is signalled by hand and the record
  // cleared first.
  probe_->asked.clear();
  f_.Signal(&ISignalOnTriggerEnter3D::OnTriggerEnter3D, TriggerInfo3D{kid, {}, 42});
  // Stops the test here when nothing was asked, since the next line reads the first entry.
  ASSERT_EQ(probe_->asked.size(), 1u);
  EXPECT_EQ(probe_->asked[0].first, twin);
}

}  // namespace
}  // namespace ht
