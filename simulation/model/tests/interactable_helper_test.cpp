// Interaction conditions against small hand-built ticks.
#include <gtest/gtest.h>

#include "platform/simengine/engine_components.h"
#include "platform/simengine/frame.h"
#include "simulation/game/component_registration.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/heal_items.h"
#include "simulation/model/interactable_helper.h"
#include "simulation/model/interactables.h"
#include "simulation/model/weapons.h"

namespace ht {
namespace {

// Gives each test a frame with one character at the origin, holding an empty inventory and an
// empty list of interactables in reach. The helpers add slots and pickups, and the tests then
// alter single fields to see which condition refuses.
class InteractableHelperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Component types are registered before the first Add puts one into the frame.
    RegisterGameComponents();
    character = f.Create();
    f.Add(character, Transform3D{});
    CharacterFields c{};
    // The list and dictionary live in the frame and the component keeps only handles to them, so
    // they are allocated before the component is added and resolved again at each use.
    c.inventorySlots(f.AllocateList<Inventory>(8));
    c.currentInteractables(f.AllocateDictionary<EntityRef, QBoolean>(8));
    f.Add(character, c);
  }
  CharacterFields& Character() { return *f.Get<CharacterFields>(character); }
  void AddSlot(bool inUse, InventoryType type = InventoryType::None) {
    Inventory s{};
    s.InUse = inUse;
    s.itemType = type;
    // The count before the Add is the index the new slot will get, so slot numbers match list
    // positions.
    s.slot = f.ResolveList(Character().inventorySlots()).Count();
    f.ResolveList(Character().inventorySlots()).Add(s);
  }
  Inventory& Slot(int i) { return f.ResolveList(Character().inventorySlots())[i]; }
  // A usable interactable at `position`, already in the character's list.
  EntityRef Interactable(FPVector3 position) {
    EntityRef e = f.Create();
    f.Add(e, Transform3D{position, {}});
    InteractableFields i{};
    i.CanInteract = true;
    // A range of 3 covers the pickups placed 1 or 2 units away. Tests that need a shorter reach
    // lower it afterwards.
    i.RangeToInteract = FP(3);
    f.Add(e, i);
    // Being listed is not enough, since the entry's value must also be true for activation.
    f.ResolveDictionary(Character().currentInteractables()).Set(e, true);
    return e;
  }
  EntityRef WeaponPickup(bool isAuto, int id, int rarity) {
    EntityRef e = Interactable({fp::Zero, fp::Zero, FP(1)});
    WeaponFields w{};
    w.auto_ = isAuto;
    w.data.id = id;
    w.data.rarity = rarity;
    f.Add(e, w);
    return e;
  }

  Frame f;
  EntityRef character;
};

TEST_F(InteractableHelperTest, FullInventoryWithMeleeSelectedRefusesAutomaticPickups) {
  // Four used slots fill the inventory, although the list was allocated for eight.
  for (int i = 0; i < 4; ++i) AddSlot(true, InventoryType::Weapon);
  EntityRef automatic = WeaponPickup(true, 2, 0);
  EntityRef manual = WeaponPickup(false, 2, 0);
  // Slot 0 is the melee slot. Having it selected is what turns a full inventory into a refusal,
  // and only for automatic pickups.
  Character().selectedItem = 0;
  EXPECT_TRUE(InteractableHelper::CheckNoSlots(f, Character(), automatic));
  EXPECT_TRUE(InteractableHelper::CheckNoSlotsAndMelee(f, Character(), automatic));
  EXPECT_FALSE(InteractableHelper::ActivateCondition(f, character, automatic));
  EXPECT_FALSE(InteractableHelper::CheckNoSlotsAndMelee(f, Character(), manual));
  EXPECT_TRUE(InteractableHelper::ActivateCondition(f, character, manual));
  // With another slot selected the same automatic pickup is allowed, though the inventory is still
  // full.
  Character().selectedItem = 2;
  EXPECT_TRUE(InteractableHelper::ActivateCondition(f, character, automatic));
  // One free slot is enough to clear the no-slots condition, whatever is selected.
  Slot(3).InUse = false;
  Character().selectedItem = 0;
  EXPECT_FALSE(InteractableHelper::CheckNoSlots(f, Character(), automatic));
}

TEST_F(InteractableHelperTest, OnlyTheFirstMatchingWeaponDecidesByRarity) {
  AddSlot(true, InventoryType::Weapon);  // melee: never looked at
  // The first value is the id and the second the rarity. Were this slot looked at, its rarity 9
  // would beat the pickup of rarity 3, and that case would come out as held.
  Slot(0).weapon.weaponGameData = {3, 9, 0};
  AddSlot(true, InventoryType::Weapon);
  AddSlot(true, InventoryType::Weapon);
  Slot(1).weapon.weaponGameData = {3, 2, 2};
  Slot(2).weapon.weaponGameData = {3, 0, 2};
  struct Case {
    bool isAuto;
    int id, rarity;
    bool held;
  } cases[] = {{true, 3, 2, true}, {true, 3, 1, true},  {true, 3, 3, false},
               {false, 3, 1, false}, {true, 4, 0, false}, {true, 9, 0, false}};
  // An automatic pickup counts as held when the first used weapon with its id, here slot 1 with
  // rarity 2, is at least as rare. Rarities 2 and 1 are held and 3 is not. Ids 4 and 9 match no
  // slot, and a manual pickup is never held here.
  for (const auto& c : cases) {
    EntityRef pickup = WeaponPickup(c.isAuto, c.id, c.rarity);
    EXPECT_EQ(InteractableHelper::CheckHasWeaponAndRarity(f, Character(), pickup), c.held)
        << "id " << c.id << " rarity " << c.rarity << " auto " << c.isAuto;
  }
  Slot(1).InUse = false;  // now the second weapon decides
  // Slot 2 has rarity 0, below the pickup's 1, so the pickup is no longer held.
  EXPECT_FALSE(InteractableHelper::CheckHasWeaponAndRarity(f, Character(), WeaponPickup(true, 3, 1)));
}

TEST_F(InteractableHelperTest, HealFitsOnlyIntoAStackWithRoom) {
  AddSlot(true, InventoryType::Weapon);
  AddSlot(true, InventoryType::Heal);
  Slot(1).heal.healId = 0;
  Slot(1).heal.amount = 2;
  Slot(1).heal.maxAmount = 2;
  // This free slot does not help: the check below still refuses the kit while the matching stack
  // is full.
  AddSlot(false);
  EntityRef kit = Interactable({fp::Zero, fp::Zero, FP(1)});
  HealFields h{};
  h.healData.healId = 0;
  f.Add(kit, h);
  // True means that the pickup is refused, despite what the name suggests.
  EXPECT_TRUE(InteractableHelper::CheckHasHeal(f, Character(), kit)) << "the full stack takes none";
  Slot(1).heal.amount = 1;
  EXPECT_FALSE(InteractableHelper::CheckHasHeal(f, Character(), kit));
  Slot(1).heal.healId = 1;
  // The stack now has room for one more but holds another heal id, so it cannot take the kit.
  EXPECT_TRUE(InteractableHelper::CheckHasHeal(f, Character(), kit)) << "another kind";
  // A pickup without heal fields is not this check's concern, so the answer is false.
  EXPECT_FALSE(InteractableHelper::CheckHasHeal(f, Character(), WeaponPickup(true, 1, 0)));
}

TEST_F(InteractableHelperTest, HideoutsObstaclesAndChestsMustLieInFront) {
  // The character looks along +z; a chest at the given angle (degrees,
  // clockwise from forward, on a circle of radius 2).
  struct Case {
    // Raw 65536 is one unit, so 2 * 65536 is the radius of 2. A z of 23 raw units at that distance
    // turns the direction about 0.01 degrees forward of the side, which tests the limit closely.
    int64_t xRaw, zRaw;  // position
    bool chestBlocked;
  } cases[] = {
      {0, 2 * 65536, false},           // straight ahead
      {2 * 65536, 0, true},            // exactly 90 degrees to the side
      {2 * 65536, 23, false},          // slightly less than 90
      {-2 * 65536, 0, true},           // 270
      {0, -2 * 65536, true},           // behind
      {-2 * 65536, 23, false},         // slightly more than 270
  };
  Transform3D self{};
  for (const auto& c : cases) {
    EntityRef chest = Interactable({FP::FromRaw(c.xRaw), fp::Zero, FP::FromRaw(c.zRaw)});
    f.Add(chest, InteractableChest{});
    EntityRef door = Interactable({FP::FromRaw(c.xRaw), fp::Zero, FP::FromRaw(c.zRaw)});
    f.Add(door, InteractableDoorFields{});
    // True means blocked. Exactly 90 and 270 degrees count as blocked, so a chest must lie
    // strictly in front.
    EXPECT_EQ(InteractableHelper::CheckAngle(f, self, *f.Get<Transform3D>(chest), chest),
              c.chestBlocked)
        << c.xRaw << ", " << c.zRaw;
    // A door at the same spot passes at each angle, even straight behind.
    EXPECT_FALSE(InteractableHelper::CheckAngle(f, self, *f.Get<Transform3D>(door), door));
  }
}

TEST_F(InteractableHelperTest, ActivationNeedsCanInteractAndTheListAndTheRightKind) {
  AddSlot(true, InventoryType::Weapon);
  // With a slot free, a full inventory cannot be the cause of the refusals below.
  AddSlot(false);
  EntityRef chest = Interactable({fp::Zero, fp::Zero, FP(2)});
  f.Add(chest, InteractableChest{});
  EXPECT_TRUE(InteractableHelper::ActivateCondition(f, character, chest));

  // The same chest that was just allowed is now refused, so this flag alone decides. Weapons are
  // refused too, while doors stay open to the boss.
  Character().isBoss = true;
  EXPECT_FALSE(InteractableHelper::ActivateCondition(f, character, chest)) << "horror and a chest";
  EXPECT_FALSE(InteractableHelper::ActivateCondition(f, character, WeaponPickup(false, 1, 0)));
  EntityRef door = Interactable({fp::Zero, fp::Zero, FP(-2)});
  f.Add(door, InteractableDoorFields{});
  EXPECT_TRUE(InteractableHelper::ActivateCondition(f, character, door)) << "a door behind";
  Character().isBoss = false;

  // Takes away one requirement at a time: first the entry is false, then it is missing, then it is
  // back to true while CanInteract is off. Restoring the entry first leaves CanInteract as the
  // only cause of the last refusal.
  f.ResolveDictionary(Character().currentInteractables()).Set(chest, false);
  EXPECT_FALSE(InteractableHelper::ActivateCondition(f, character, chest));
  f.ResolveDictionary(Character().currentInteractables()).Remove(chest);
  EXPECT_FALSE(InteractableHelper::ActivateCondition(f, character, chest));
  f.ResolveDictionary(Character().currentInteractables()).Set(chest, true);
  f.Get<InteractableFields>(chest)->CanInteract = false;
  EXPECT_FALSE(InteractableHelper::ActivateCondition(f, character, chest));

  // The chest is 2 units away and the result is 4, so a caller must compare it with a squared
  // range.
  EXPECT_EQ(InteractableHelper::GetDistance(f, character, chest), FP(4)) << "squared";
}

TEST_F(InteractableHelperTest, RayReachesTheCharacterOnlyWithinRange) {
  constexpr int kLayer = 5;
  // The setting is a bit mask while a collider's layer is an index, so layer 5 needs the value 32.
  MasterData::gameExtraData().layerSetup.interactableRayHit = 1 << kLayer;
  PhysicsCollider3D body{};
  // Raw 32768 is a radius of half a unit, and the sphere's centre is raised one unit above the
  // character's position.
  body.shape = Shape3D::Sphere(FP::FromRaw(32768), {fp::Zero, fp::One, fp::Zero});
  body.layer = kLayer;
  f.Add(character, body);

  EntityRef near = Interactable({fp::Zero, fp::Zero, FP(2)});
  EXPECT_TRUE(InteractableHelper::CheckRay(f, character, near));
  // At the height of its centre, the sphere's surface is 1.5 units from an interactable 2 units
  // away. A range of 3 reaches it and a range of 1 does not.
  f.Get<InteractableFields>(near)->RangeToInteract = FP(1);
  EXPECT_FALSE(InteractableHelper::CheckRay(f, character, near)) << "the line ends short";

  // Raw 200 is about 0.003 units, which is near enough to count as reached even with a range of 0.
  EntityRef same = Interactable({FP::FromRaw(200), fp::Zero, fp::Zero});
  f.Get<InteractableFields>(same)->RangeToInteract = fp::Zero;
  EXPECT_TRUE(InteractableHelper::CheckRay(f, character, same)) << "the raised points coincide";

  EntityRef blocked = Interactable({fp::Zero, fp::Zero, FP(2)});
  EntityRef wall = f.Create();
  f.Add(wall, Transform3D{{fp::Zero, fp::One, fp::One}, {}});
  PhysicsCollider3D wallBody{};
  wallBody.shape = Shape3D::Box({FP(1), FP(1), FP::FromRaw(6554)});
  // The wall stands halfway, on the layer that the ray tests. Without it this is the same setup
  // that passed above, so the refusal shows that the first body hit must be the character.
  wallBody.layer = kLayer;
  f.Add(wall, wallBody);
  EXPECT_FALSE(InteractableHelper::CheckRay(f, character, blocked)) << "another entity first";
}

}  // namespace
}  // namespace ht
