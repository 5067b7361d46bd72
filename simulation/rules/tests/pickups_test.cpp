// Taking things: pickups used over their duration, walked into, and what
// chests and hideouts give their opener, on the game's own content.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/simengine/asset_database.h"
#include "platform/simengine/map_asset.h"
#include "platform/simengine/prototype.h"
#include "simulation/model/abilities.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/events.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/game_info_data.h"
#include "simulation/model/heal_items.h"
#include "simulation/model/interactables.h"
#include "simulation/model/loot_zone_spawn.h"
#include "simulation/model/weapons.h"
#include "simulation/rules/interact_system.h"
#include "simulation/rules/tests/match_fixture.h"
#include "simulation/rules/weapon_system.h"

namespace ht::testing {
namespace {

// Builds a fixed-point number with 16 fractional bits. The cast truncates toward zero, so half a
// step is added away from zero first: 37.8 becomes 2477260.8, then 2477261.3, and is stored as
// 2477261. Without the sign test -1.5 would land one step off, at -98303 instead of -98304.
FP F(double v) { return FP::FromRaw(int64_t(v * 65536.0 + (v < 0 ? -0.5 : 0.5))); }
double D(FP v) { return double(v.raw) / 65536.0; }
FPVector3 V(double x, double y, double z) { return {F(x), F(y), F(z)}; }

// A chest against the test map's west room wall, facing +z, in loot zone 0,
// and a wardrobe (a hideout that is also a chest of zone 0) beside it.
constexpr const char* kChests = R"([
  {"name": "chest", "components": {"Transform3D": {"position": [3, 0, 4]},
    "InteractableFields": {"colliderIndex": -1, "colliderExtraIndex": -1, "RangeToInteract": 2.5,
                           "Duration": 0.5, "IsReusable": false},
    "InteractableChest": {"zone": 0}, "LootAreaGenerator": {"areaRadius": 1.5}}},
  {"name": "wardrobe", "components": {"Transform3D": {"position": [1.5, 0, 4]},
    "InteractableFields": {"colliderIndex": -1, "colliderExtraIndex": -1, "RangeToInteract": 2.5,
                           "Duration": 0.5, "IsReusable": true},
    "InteractableHideoutFields": {"offset": 0.8, "toPointSpeed": 3},
    "InteractableChest": {"zone": 0, "isCloset": true}}}
])";

// Two joined kids and the two containers from kChests, built afresh for each test. Tests write
// straight into component fields, then drive the simulation through the helpers below and read
// back state and events. Events pile up until ClearEvents, so a test clears them just before the
// step it wants to count.
class PickupsTest : public ::testing::Test {
 protected:
  // Static because it is evaluated as the constructor's default argument, before any fixture
  // object exists. A derived fixture can call it with another mode and keep the same chests and
  // zone settings.
  static MatchOptions Options(GameExtraData::GameMode mode = GameExtraData::GameMode::Private) {
    MatchOptions o;
    o.mode = mode;
    o.extraEntitiesJson = kChests;
    o.editCatalogue = [](GameInfoData& info) {
      // Zone 0 of the map at index 0: every chest stays and holds a costume
      // piece, two ammunition packs (no draw for the count), one heal kit.
      GameInfoData::MapZone& z = info.listMaps[0].zones[0];
      // At 100 percent the chest, costume piece and heal draws cannot fail, so the tests can name
      // the exact list of picks without fixing a random seed.
      z.percentChests = 100;
      z.percentPieces = 100;
      z.chestMinAmmo = z.chestMaxAmmo = 2;
      z.percentHeal = 100;
      // The chest tests count on exactly one heal kit coming out of this 1 to 2 setting; changing
      // either bound changes the expected pick lists.
      z.chestMinHeal = 1;
      z.chestMaxHeal = 2;
      z.percentApple = 0;
    };
    return o;
  }
  // The characters exist once their players have joined, so both joins come before the lookups.
  // Nothing here checks that the chests were found; a missing one would leave an empty reference
  // for the tests to trip over.
  explicit PickupsTest(MatchOptions o = Options()) : m(std::move(o)) {
    m.Join(0);
    m.Join(1);
    kid = m.CharacterOf(0);
    other = m.CharacterOf(1);
    chest = ChestOf(false);
    wardrobe = ChestOf(true);
  }

  // Returns the first chest whose closet flag matches, or an empty reference when there is none.
  // It identifies the two containers because kChests holds one of each kind, and the wardrobe is
  // the one with isCloset set.
  EntityRef ChestOf(bool closet) {
    for (EntityRef e : m.F().Filter<InteractableChest>())
      if (bool(m.Get<InteractableChest>(e)->isCloset) == closet) return e;
    return {};
  }
  // Hands out the live component, so assigning through it changes the simulation directly, outside
  // a tick.
  CharacterFields& C(EntityRef e) { return *m.Get<CharacterFields>(e); }
  // Returns a copy of the slot, good for checks but not for edits; tests that fill a slot go
  // through WeaponSystem::GetItem and write to the pointer. The result is dereferenced unchecked,
  // so the index must be a slot the character has.
  Inventory Slot(EntityRef character, int i) { return *WeaponSystem::GetItem(m.F(), C(character), i); }
  // Searches the character's ammunition list for the weapon. A weapon without an entry and one
  // with an entry of zero both read as 0, so callers need not care whether an entry was ever made.
  int32_t Ammo(EntityRef character, int32_t weaponId) {
    auto list = m.F().ResolveList(C(character).ammunitionInventoryPtr);
    for (int32_t i = 0; i < list.Count(); ++i)
      if (list[i].WeaponId == weaponId) return list[i].Amount;
    return 0;
  }
  const GameInfoData& Info() { return *MasterData::gameInfoData(); }
  const GameExtraData& SetUpRecord() { return MasterData::gameExtraData(); }

  // A pickup of the set-up's prototype at `at`, announced as dropped things are.
  EntityRef Spawn(EntityPrototypeRef ref, FPVector3 at) {
    EntityRef e;
    m.RunInTick([&](Frame& f) {
      e = CreateFromPrototype(f, Assets(f)->Get(ref)->prototype);
      // The position is set before the signal goes out, so whoever handles the signal sees the
      // pickup at its final place and not at the prototype's own.
      f.Get<Transform3D>(e)->position = at;
      f.Signal(&ISignalOnCreateInteractable::OnCreateInteractable, e);
    });
    return e;
  }
  // Raises the signal that begins an interaction and returns without waiting for its duration.
  // That gap lets a test change the taker while the interaction is under way.
  void Interact(EntityRef who, EntityRef what, bool loot = false) {
    m.RunInTick([&](Frame& f) {
      f.Signal(&ISignalOnInteract::OnInteract, who, what, QBoolean(loot), QBoolean(false));
    });
  }
  // Uses the interactable and waits out its duration (a tick is a little
  // under 1/60 s, so one more than the seconds give).
  void Use(EntityRef who, EntityRef what, bool loot = false) {
    // Copied out before the interaction starts, because a used pickup may be destroyed and its
    // fields could not be read afterwards.
    const FP duration = m.Get<InteractableFields>(what)->Duration;
    Interact(who, what, loot);
    WaitOut(duration);
  }
  void WaitOut(FP duration) {
    m.TickSeconds(duration);
    m.Tick();
  }
  // Copies the pick events by value, in the order the fixture lists them, so a test can compare
  // positions in the result with an expected sequence.
  std::vector<EventCharacterPickItem> Picks() {
    std::vector<EventCharacterPickItem> out;
    for (const auto* e : m.Events<EventCharacterPickItem>()) out.push_back(*e);
    return out;
  }

  // Declared first, so the match is built from the options before the constructor body joins
  // players and looks up entities. Below, kid is player 0 and other is player 1.
  MatchFixture m;
  EntityRef kid, other, chest, wardrobe;
};

// Uses five pickups one after another with the same kid, then checks the inventory and the reports
// together. The slots fill in order of use, so reordering the steps changes both the expected slot
// numbers and the expected event list.
TEST_F(PickupsTest, EachPickupGoesIntoTheInventoryAndIsReportedAndRemoved) {
  const FPVector3 here = m.Get<Transform3D>(kid)->position;
  const auto& weapons = SetUpRecord().weaponList;

  // Ammunition with the master-ammunition bonus: 1.5 x 7 is 10.5, so 10.
  m.RunInTick([&](Frame& f) {
    AbilityMasterAmmo master;
    master.parameters.Param1 = F(1.5);
    f.Add(kid, master);
  });
  const EntityRef ammo = Spawn(weapons[2].InteractableAmmoPrototypeRef, here);
  // The amount is overwritten after spawning, so the expected 10 does not depend on the pack size
  // in the game's content.
  m.Get<AmmunitionFields>(ammo)->ammoData.Amount = 7;
  // The one clearing in this test: the five uses that follow add up to the five picks compared at
  // the end.
  m.ClearEvents();
  Use(kid, ammo);
  EXPECT_EQ(Ammo(kid, 2), 10);
  EXPECT_FALSE(m.F().Exists(ammo));
  // The bonus is taken away again so that the weapon's 26 rounds further down are expected as they
  // are, without a factor of 1.5.
  m.RunInTick([&](Frame& f) { f.Remove<AbilityMasterAmmo>(kid); });

  // A heal kit picked at 37.8 health reports 37.
  C(kid).currentHealthPoints = F(37.8);
  const EntityRef kit = Spawn(SetUpRecord().healItem, here);
  Use(kid, kit);
  const EntityRef apple = Spawn(SetUpRecord().tessalyHealApple, here);
  Use(kid, apple);
  const EntityRef weapon = Spawn(weapons[3].InteractableWeaponPrototypeRef, here);
  m.Get<WeaponFields>(weapon)->data.rarity = 1;
  // The rounds that come with the weapon; they end up in the ammunition list under weapon 3, not
  // in the slot.
  m.Get<InteractableFields>(weapon)->Amount = 26;
  Use(kid, weapon);
  const EntityRef poc = Spawn(SetUpRecord().InteractablePocPrototypeRef, here);
  Use(kid, poc);

  // Slot 0 is left out: the kit, the apple and the weapon take slots 1, 2 and 3. The two heals
  // have different ids, 0 and 1, and so get a slot each.
  EXPECT_EQ(Slot(kid, 1).itemType, InventoryType::Heal);
  EXPECT_EQ(Slot(kid, 1).heal.healId, 0);
  EXPECT_EQ(Slot(kid, 2).itemType, InventoryType::Heal);
  EXPECT_EQ(Slot(kid, 2).heal.healId, 1);
  EXPECT_EQ(Slot(kid, 3).itemType, InventoryType::Weapon);
  EXPECT_EQ(Slot(kid, 3).weapon.weaponGameData.id, 3);
  EXPECT_EQ(Slot(kid, 3).weapon.weaponGameData.rarity, 1);
  EXPECT_EQ(Ammo(kid, 3), 26);
  EXPECT_EQ(C(kid).pieceOfCostumeCount, 1);
  for (EntityRef e : {kit, apple, weapon, poc}) EXPECT_FALSE(m.F().Exists(e));

  // The event reuses its two numbers by kind. For ammunition and weapons they are weapon id and
  // rarity, for heals the rarity carries the whole part of the health, and for a costume piece the
  // weapon id carries the new piece count. Health is not changed between kit and apple, hence 37
  // twice.
  struct Want {
    PickItemType kind;
    int32_t weaponId, rarity;
  } want[] = {{PickItemType::Ammo, 2, 0},  {PickItemType::HealKit, 0, 37}, {PickItemType::Apple, 0, 37},
              {PickItemType::Weapon, 3, 1}, {PickItemType::POC, 1, 0}};
  const auto picks = Picks();
  // Stops the test on a wrong count, since the loop below indexes want and used by the position of
  // the pick.
  ASSERT_EQ(picks.size(), std::size(want));
  const EntityRef used[] = {ammo, kit, apple, weapon, poc};
  for (size_t i = 0; i < picks.size(); ++i) {
    EXPECT_EQ(picks[i].character, kid) << i;
    EXPECT_EQ(picks[i].interactable, used[i]) << i;
    EXPECT_EQ(picks[i].pickId, want[i].kind) << i;
    EXPECT_EQ(picks[i].weaponId, want[i].weaponId) << i;
    EXPECT_EQ(picks[i].rarity, want[i].rarity) << i;
    EXPECT_EQ(picks[i].lootType, 0) << i;
  }
}

// The taker is changed between the start and the end of the interaction. When the duration runs
// out the pickup is marked used and stays in the world, while the kid receives nothing and no pick
// is reported.
TEST_F(PickupsTest, APickupStaysUsedWhenItsTakerCannotHaveItAnyMore) {
  const FPVector3 here = m.Get<Transform3D>(kid)->position;
  struct Case {
    const char* name;
    bool heal;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*change)(CharacterFields&);
  } cases[] = {
      {"a weapon for a kid turned horror", false, [](CharacterFields& c) { c.isBoss = true; }},
      {"a heal kit for a kid gone down", true, [](CharacterFields& c) { c.isDying = true; }},
  };
  for (const Case& c : cases) {
    const EntityRef pickup = Spawn(c.heal ? SetUpRecord().healItem
                                          : SetUpRecord().weaponList[1].InteractableWeaponPrototypeRef,
                                   here);
    Interact(kid, pickup);
    // Proves the interaction really began while the kid was still allowed to take the pickup;
    // otherwise the checks below could pass simply because nothing had started.
    ASSERT_TRUE(m.Get<InteractableFields>(pickup)->InAction) << c.name;
    const CharacterFields before = C(kid);
    c.change(C(kid));
    m.ClearEvents();
    WaitOut(m.Get<InteractableFields>(pickup)->Duration);
    ASSERT_TRUE(m.F().Exists(pickup)) << c.name;
    EXPECT_TRUE(m.Get<InteractableFields>(pickup)->IsUsed) << c.name;
    EXPECT_TRUE(Picks().empty()) << c.name;
    EXPECT_FALSE(Slot(kid, 1).InUse) << c.name;
    // Both cases use the same kid, so the flags are put back; a kid left as horror would spoil the
    // heal kit case.
    C(kid).isBoss = before.isBoss;
    C(kid).isDying = before.isDying;
  }
}

// Here nobody raises the interact signal: the kids are placed on top of things and ticks do the
// rest. Positions are set by hand, and the stages follow on from each other, so each one moves the
// kids where the next needs them.
TEST_F(PickupsTest, WalkingIntoPickups) {
  const FPVector3 spot = V(3, 0, 2);
  m.Get<Transform3D>(kid)->position = spot;
  m.Get<Transform3D>(other)->position = spot;
  m.Tick();

  // Two kids step into one ammunition pack in the same tick: one interaction.
  const EntityRef pack = Spawn(SetUpRecord().weaponList[1].InteractableAmmoPrototypeRef, spot);
  m.Tick();
  ASSERT_TRUE(m.Get<Collectable>(pack)->IsCollected);
  ASSERT_TRUE(m.Get<InteractableFields>(pack)->InAction);
  // Which of the two gets the pack is left open. The test reads the winner from the pack and then
  // expects the full amount for that kid and nothing for the other.
  const EntityRef taker = m.Get<InteractableFields>(pack)->Character;
  m.TickSeconds(F(0.25));
  EXPECT_FALSE(m.F().Exists(pack));
  EXPECT_EQ(Ammo(taker, 1), Info().listWeapons[1].bulletsPack);
  EXPECT_EQ(Ammo(taker == kid ? other : kid, 1), 0);

  // A weapon both kids already hold as good: its ammunition goes to the
  // first one in, once, and the emptied weapon stays where it lies.
  for (EntityRef k : {kid, other}) {
    Inventory* s = WeaponSystem::GetItem(m.F(), C(k), 1);
    s->InUse = true;
    s->itemType = InventoryType::Weapon;
    // Id 2 at rarity 1 is what makes the gun spawned below no improvement for either kid. Both are
    // also moved 4 units away from the spot, so the gun does not touch anybody until one is sent
    // back.
    s->weapon.weaponGameData.id = 2;
    s->weapon.weaponGameData.rarity = 1;
    m.Get<Transform3D>(k)->position = V(3, 0, 6);
  }
  m.Tick();
  const EntityRef gun = Spawn(SetUpRecord().weaponList[2].InteractableWeaponPrototypeRef, spot);
  // A known number of rounds, so a transfer shows as 40 for the kid and 0 left in the gun.
  m.Get<InteractableFields>(gun)->Amount = 40;
  m.Get<WeaponFields>(gun)->auto_ = true;  // offered automatically
  m.Get<Transform3D>(kid)->position = spot;
  m.Tick();
  EXPECT_EQ(Ammo(kid, 2), 40);
  EXPECT_EQ(m.Get<InteractableFields>(gun)->Amount, 0);
  EXPECT_TRUE(m.Get<CollectableAmmoInWeapon>(gun)->IsCollected);
  // The ammunition was taken without starting an interaction on the weapon, which is why the gun
  // can stay where it is.
  EXPECT_FALSE(m.Get<InteractableFields>(gun)->InAction);
  m.Get<Transform3D>(other)->position = spot;
  m.Tick();
  // The second kid steps on the same gun and gets nothing: its rounds are gone and its ammunition
  // is already marked as collected.
  EXPECT_EQ(Ammo(other, 2), 0);
  EXPECT_TRUE(m.F().Exists(gun));

  // The horror walks past a costume piece.
  C(other).isBoss = true;
  const EntityRef poc = Spawn(SetUpRecord().InteractablePocPrototypeRef, V(3, 0, 6));
  m.Get<Transform3D>(other)->position = V(3, 0, 6);
  m.Tick();
  EXPECT_FALSE(m.Get<Collectable>(poc)->IsCollected);
  // ... but not past a special coin that is taken by walking into it.
  EntityRef coin;
  // The coin is put together by hand from the components this path needs: a sphere trigger of
  // radius 0.6 around its position, interaction fields, the coin marker and the collectable. The
  // horror is then placed at the very same point, well inside the trigger.
  m.RunInTick([&](Frame& f) {
    coin = f.Create();
    f.Add(coin, Transform3D{V(3, 0, 8), FPQuaternion::Identity()});
    PhysicsCollider3D trigger;
    trigger.shape = Shape3D::Sphere(F(0.6));
    trigger.layer = 3;
    trigger.isTrigger = true;
    f.Add(coin, trigger);
    InteractableFields it;
    it.colliderIndex = -1;
    it.Duration = F(0.5);
    it.IsReusable = true;
    f.Add(coin, it);
    f.Add(coin, InteractablePX{});
    f.Add(coin, Collectable{});
  });
  m.Get<Transform3D>(other)->position = V(3, 0, 8);
  m.Tick();
  // The coin rules decide who may have it, once each: walking in is never used up.
  EXPECT_FALSE(m.Get<Collectable>(coin)->IsCollected);
  // Unlike the costume piece, the coin does start an interaction for the horror, although its
  // collected flag stays clear.
  EXPECT_TRUE(m.Get<InteractableFields>(coin)->InAction);
  EXPECT_EQ(m.Get<InteractableFields>(coin)->Character, other);
}

TEST_F(PickupsTest, AChestGivesAWeaponAmmunitionHealsAndItsCostumePiece) {
  // Guards the expected list below, which contains a costume piece; the zone's 100 percent setting
  // is what puts it there.
  ASSERT_TRUE(m.Get<InteractableChest>(chest)->containPoc);
  m.ClearEvents();
  Use(kid, chest);
  const auto picks = Picks();
  // The order matters as well as the content: the checks below take index 0 as the weapon, 1 and 2
  // as the ammunition packs and 4 as the costume piece. The chest itself reports last, as the
  // sixth pick.
  const PickItemType order[] = {PickItemType::Weapon, PickItemType::Ammo, PickItemType::Ammo,
                                PickItemType::HealKit, PickItemType::POC, PickItemType::Chest};
  ASSERT_EQ(picks.size(), std::size(order));
  for (size_t i = 0; i < picks.size(); ++i) {
    EXPECT_EQ(picks[i].pickId, order[i]) << i;
    // Straight from the chest: no pickup entity, loot type "chest".
    EXPECT_EQ(picks[i].interactable, i + 1 < picks.size() ? EntityRef{} : chest) << i;
    EXPECT_EQ(picks[i].lootType, i + 1 < picks.size() ? 1 : 0) << i;
  }
  // Weapon and rarity are drawn by the chest, so they are read from the report and the slot, skin
  // and ammunition are checked against them.
  const int32_t w = picks[0].weaponId, r = picks[0].rarity;
  ASSERT_GE(w, 1);
  EXPECT_GE(r, int32_t(Info().listWeapons[size_t(w)].minRarity));
  EXPECT_EQ(Slot(kid, 1).itemType, InventoryType::Weapon);
  EXPECT_EQ(Slot(kid, 1).weapon.weaponGameData.id, w);
  EXPECT_EQ(Slot(kid, 1).weapon.weaponGameData.rarity, r);
  EXPECT_EQ(Slot(kid, 1).weapon.weaponGameData.weaponSkinIndex, w - 1);
  // The weapon brings its bulletMax for the drawn rarity. Each pack is drawn separately and adds
  // bulletsPack to this total if it happens to be for the same weapon, so the sum grows by zero,
  // one or two packs.
  int32_t expected = Info().listWeapons[size_t(w)].rarities[size_t(r)].bulletMax;
  for (size_t i : {1u, 2u})
    if (picks[i].weaponId == w) expected += Info().listWeapons[size_t(w)].bulletsPack;
  EXPECT_EQ(Ammo(kid, w), expected);
  for (size_t i : {1u, 2u}) {
    // Never the melee weapon nor the last one of the list.
    EXPECT_GE(picks[i].weaponId, 1);
    EXPECT_LT(picks[i].weaponId, int32_t(SetUpRecord().weaponList.size()) - 1);
  }
  const Inventory heal = Slot(kid, 2);
  EXPECT_EQ(heal.itemType, InventoryType::Heal);
  EXPECT_EQ(heal.heal.healId, 0);
  EXPECT_EQ(heal.heal.amount, 1);
  EXPECT_EQ(heal.heal.maxAmount, Info().listHealItems[0].maxAmount);
  EXPECT_EQ(heal.heal.recover, Info().listHealItems[0].recover);
  EXPECT_EQ(C(kid).pieceOfCostumeCount, 1);
  EXPECT_EQ(picks[4].weaponId, 1);  // the new costume count
  EXPECT_EQ(C(kid).stat_GetChest, 1);
  EXPECT_TRUE(m.Get<InteractableFields>(chest)->IsUsed);
  EXPECT_EQ(m.Events<EventCharacterOpenChestAction>().size(), 1u);

  // Looting the wardrobe gives the same but never a weapon.
  m.ClearEvents();
  // Uses the other kid, whose inventory is still empty, and passes the loot flag, since the
  // wardrobe is also a hideout.
  Use(other, wardrobe, true);
  std::vector<PickItemType> kinds;
  for (const auto& p : Picks()) kinds.push_back(p.pickId);
  EXPECT_EQ(kinds, (std::vector<PickItemType>{PickItemType::Ammo, PickItemType::Ammo,
                                              PickItemType::HealKit, PickItemType::POC,
                                              PickItemType::Chest}));
  EXPECT_FALSE(Slot(other, 1).itemType == InventoryType::Weapon);
  EXPECT_EQ(C(other).stat_GetChest, 0);  // a hideout is no chest for the statistics
}

// With no room left, the weapon and the kit become entities in the world, while things that need
// no slot still reach the kid directly.
TEST_F(PickupsTest, WhatDoesNotFitIsPutDownInFrontOfTheChest) {
  // Every slot holds a full heal kit: no room for a weapon or another kit.
  for (int i = 1; i < 4; ++i) {
    Inventory* s = WeaponSystem::GetItem(m.F(), C(kid), i);
    s->InUse = true;
    s->itemType = InventoryType::Heal;
    s->heal.healId = 0;
    // The amount equals the maximum, so a new kit cannot be stacked onto a held one either; a
    // half-filled slot would let it in.
    s->heal.amount = s->heal.maxAmount = 2;
  }
  m.ClearEvents();
  Use(kid, chest);
  const auto made = m.Events<EventCreateItemByChest>();
  ASSERT_EQ(made.size(), 2u);
  const EntityRef weapon = made[0]->item, kit = made[1]->item;
  ASSERT_TRUE(m.F().Has<WeaponFields>(weapon));
  ASSERT_TRUE(m.F().Has<HealFields>(kit));
  const WeaponGameData data = m.Get<WeaponFields>(weapon)->data;
  // The rounds travel with the weapon put down: it carries the full bulletMax for its rarity.
  EXPECT_EQ(m.Get<InteractableFields>(weapon)->Amount,
            Info().listWeapons[size_t(data.id)].rarities[size_t(data.rarity)].bulletMax);
  EXPECT_EQ(m.Events<EventCreateInteractableWeapon>().size(), 1u);
  const FPVector3 chestAt = m.Get<Transform3D>(chest)->position;
  const GameInfoData::Gameplay& g = Info().gameplay;
  for (EntityRef item : {weapon, kit}) {
    const InteractableFields& it = *m.Get<InteractableFields>(item);
    EXPECT_EQ(it.lootType, 1);
    EXPECT_EQ(it.originChest, chest);
    EXPECT_EQ(it.originPos, chestAt);
    // In front of the chest, scattered by at most the dispersion, on the floor.
    const FPVector3 at = m.Get<Transform3D>(item)->position;
    // The scatter is bounded separately along two axes, so the farthest point is the corner of
    // that rectangle. With bounds of, say, 0.3 and 0.4 the reach would be 0.5.
    const double reach = std::hypot(D(g.chestRandomDispersionX), D(g.chestRandomDispersionY));
    // The chest faces +z, so the centre of the scatter lies chestForwardDistance further along Z.
    // Subtracting it leaves the offset from that centre; the extra 0.001 absorbs fixed-point
    // rounding, whose step is about 0.000015.
    EXPECT_LE(std::hypot(D(at.X - chestAt.X), D(at.Z - chestAt.Z) - D(g.chestForwardDistance)),
              reach + 1e-3);
    EXPECT_NEAR(D(at.Y), 0, 1e-3);
    // A loot area of its own, so it can be used like any dropped thing.
    const EntityRef area = m.Get<LootAreaGenerator>(item)->lootArea;
    ASSERT_TRUE(m.F().Exists(area));
    EXPECT_EQ(m.Get<LootArea>(area)->interactable, item);
  }
  EXPECT_EQ(m.Get<HealFields>(kit)->healData.maxAmount, Info().listHealItems[0].maxAmount);
  // The held kits are untouched: nothing was swapped out or topped up to make room.
  for (int i = 1; i < 4; ++i) EXPECT_EQ(Slot(kid, i).heal.amount, 2);
  // The ammunition and the costume piece still go straight in.
  EXPECT_EQ(C(kid).pieceOfCostumeCount, 1);
}

// Calls the automatic pick directly with decisions already made by the caller: whether there is a
// free slot, whether a worse copy is held, and which slot to fill. The cases share one kid, so
// slot 1 is reset before each.
TEST_F(PickupsTest, AutomaticWeaponPicks) {
  struct Case {
    const char* name;
    int32_t heldRarity;  // -1: the slot is free
    int32_t targetSlot;
    bool freeSlots, hasMinorRarity;
    bool filled;  // slot 1 then holds weapon 4 at rarity 2
    int32_t ammo, drops;
  } cases[] = {
      {"into a free slot", -1, 1, true, false, true, 6, 0},
      {"replacing the same weapon held worse", 1, 1, false, true, true, 6, 1},
      {"no target slot: nothing changes", -1, 0, true, false, false, 0, 0},
      {"a target outside the inventory", -1, 9, true, false, false, 0, 0},
  };
  const int32_t bulletMax = Info().listWeapons[4].rarities[2].bulletMax;
  for (const Case& c : cases) {
    Inventory* s = WeaponSystem::GetItem(m.F(), C(kid), 1);
    const int32_t index = s->slot;
    *s = Inventory{};
    // Resetting the slot also wipes its own index, so that is saved first and written back; the
    // slot must keep knowing its place in the inventory.
    s->slot = index;
    if (c.heldRarity >= 0) {
      s->InUse = true;
      s->itemType = InventoryType::Weapon;
      s->weapon.weaponGameData = {4, c.heldRarity, 3};
    }
    // Ammunition carries over between cases, so the gain is measured: after the first case the kid
    // already owns bulletMax rounds, and the second adds as many again.
    const int32_t before = Ammo(kid, 4);
    m.ClearEvents();
    m.RunInTick([&](Frame& f) {
      InteractSystem::AutoPickWeapon(f, kid, 4, 2, c.freeSlots, c.hasMinorRarity, c.targetSlot);
    });
    const Inventory after = Slot(kid, 1);
    EXPECT_EQ(after.InUse && after.weapon.weaponGameData.rarity == 2, c.filled) << c.name;
    EXPECT_EQ(Ammo(kid, 4) - before, c.filled ? bulletMax : 0) << c.name;
    // A replaced weapon is put down as a pickup, which shows as one created weapon; filling a free
    // slot creates none.
    EXPECT_EQ(int(m.Events<EventCreateInteractableWeapon>().size()), c.drops) << c.name;
    // One weapon pick is reported in each case, even where the target slot is unusable and the
    // inventory stays as it was.
    ASSERT_EQ(Picks().size(), 1u) << c.name;
    EXPECT_EQ(Picks()[0].pickId, PickItemType::Weapon) << c.name;
    EXPECT_EQ(Picks()[0].lootType, 1) << c.name;
  }
  // The horror takes nothing, not even a report.
  C(other).isBoss = true;
  // Cleared so that the empty list below speaks for these four calls alone and not for the kid's
  // last pick.
  m.ClearEvents();
  m.RunInTick([&](Frame& f) {
    InteractSystem::AutoPickWeapon(f, other, 4, 2, true, false, 1);
    InteractSystem::AutoPickAmmo(f, other, 4);
    InteractSystem::AutoPickHeal(f, other, 0, true, false, 1);
    InteractSystem::AutoPickPoc(f, other);
  });
  EXPECT_TRUE(Picks().empty());
  EXPECT_FALSE(Slot(other, 1).InUse);
}

// The steps build on each other: the second adds to the apple the first one placed, so slot 2 goes
// from 1 to 2, and the kit then lands in slot 3. They cannot be reordered or run singly.
TEST_F(PickupsTest, AutomaticHealPicksFillAFreeSlotOrAddToAHeldOne) {
  C(kid).currentHealthPoints = F(52.5);
  struct Step {
    int32_t healId;
    bool freeSlots, hasWithSpace;
    int32_t slot;
    int32_t wantAmount;
    PickItemType wantKind;
  } steps[] = {
      {1, true, false, 2, 1, PickItemType::Apple},    // a new apple in the free slot
      {1, false, true, 2, 2, PickItemType::Apple},    // one more in the same slot
      {0, true, false, 3, 1, PickItemType::HealKit},  // a heal kit beside it
  };
  for (const Step& st : steps) {
    m.ClearEvents();
    m.RunInTick([&](Frame& f) {
      InteractSystem::AutoPickHeal(f, kid, st.healId, st.freeSlots, st.hasWithSpace, st.slot);
    });
    const Inventory s = Slot(kid, st.slot);
    EXPECT_EQ(s.itemType, InventoryType::Heal) << st.healId;
    EXPECT_EQ(s.heal.healId, st.healId);
    EXPECT_EQ(s.heal.amount, st.wantAmount);
    // Limit and use time are copied from the heal's catalogue entry, so a stacked slot must show
    // the same values as a new one.
    EXPECT_EQ(s.heal.maxAmount, Info().listHealItems[size_t(st.healId)].maxAmount);
    EXPECT_EQ(s.heal.time, Info().listHealItems[size_t(st.healId)].time);
    ASSERT_EQ(Picks().size(), 1u);
    EXPECT_EQ(Picks()[0].pickId, st.wantKind);
    EXPECT_EQ(Picks()[0].rarity, 52);  // the whole part of the health at the pick
    ASSERT_EQ(m.Events<EventCharacterSetHeal>().size(), 1u);
    // The event names the slot that was filled or topped up, not the id of the heal.
    EXPECT_EQ(m.Events<EventCharacterSetHeal>()[0]->healIndex, st.slot);
  }
}

TEST_F(PickupsTest, ADroppedKeyIsPutDownOrKeptButNeverLost) {
  struct Case {
    const char* name;
    bool hasPrototype;
  } cases[] = {{"the set-up has the key's pickup", true}, {"the set-up names none", false}};
  for (const Case& c : cases) {
    // A mutable reference to the shared set-up record, not a copy: the edit below is what DropAll
    // sees.
    GameExtraData& setup = MasterData::gameExtraData();
    const EntityPrototypeRef pink = setup.pinkKeyPrototypeRef;
    if (!c.hasPrototype) setup.pinkKeyPrototypeRef = {};
    m.ClearEvents();
    m.RunInTick([&](Frame& f) {
      f.Add(kid, KeyPorter{0});
      WeaponSystem::DropAll(f, kid);
    });
    // Put back before any check runs, so a failing expectation cannot leave the altered set-up
    // behind for later cases.
    setup.pinkKeyPrototypeRef = pink;
    int keysDown = 0;
    // Counts just the keys with loot type 2, the mark of a dropped thing here, so a key lying in
    // the world for another reason would not be counted.
    for (EntityRef e : m.F().Filter<InteractableKey>())
      keysDown += m.Get<InteractableFields>(e)->lootType == 2 ? 1 : 0;
    EXPECT_EQ(keysDown, c.hasPrototype ? 1 : 0) << c.name;
    // The two outcomes exclude each other: either a key lies on the ground and the kid no longer
    // carries it, or no pickup could be made and the kid still does.
    EXPECT_EQ(m.F().Has<KeyPorter>(kid), !c.hasPrototype) << c.name;
    // Clears carried and lying keys so the next case starts without any; otherwise the first
    // case's key would be counted again in the second.
    m.RunInTick([&](Frame& f) {
      f.Remove<KeyPorter>(kid);
      for (EntityRef e : f.Filter<InteractableKey>()) f.Destroy(e);
    });
  }
}

// The same two kids and chests, with the match started in tutorial mode; the mode has to go in
// through the options because the match is built in the base constructor.
class TutorialChestTest : public PickupsTest {
 protected:
  TutorialChestTest() : PickupsTest(Options(GameExtraData::GameMode::Tutorial)) {}
};

// The kid's slots are empty, yet the weapon is created as an item in the world and slot 1 gets no
// weapon. Id 1 and rarity 2 are fixed here, unlike the drawn weapon of the private match.
TEST_F(TutorialChestTest, AlwaysHoldsTheSameEpicWeaponPutDownEvenWithRoom) {
  m.ClearEvents();
  Use(kid, chest);
  const auto made = m.Events<EventCreateItemByChest>();
  ASSERT_GE(made.size(), 1u);
  const WeaponFields* w = m.Get<WeaponFields>(made[0]->item);
  // The first item made has to be the weapon; stopping here keeps the next lines from reading
  // through a null pointer if it is something else.
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->data.id, 1);
  EXPECT_EQ(w->data.rarity, 2);
  EXPECT_FALSE(Slot(kid, 1).itemType == InventoryType::Weapon);
}

}  // namespace
}  // namespace ht::testing
