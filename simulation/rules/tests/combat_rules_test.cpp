// The combat rules one at a time, on a two-player match in the test map's
// east hall: the inventory's cases, the arithmetic of damage, shock, area
// damage and the bot's spread as tables of cases, and the inputs a client
// could send wrong (slot numbers, gone entities) or values that would divide
// by zero.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/simengine/engine_components.h"
#include "platform/simengine/physics_queries.h"
#include "simulation/model/abilities.h"
#include "simulation/model/bot_components.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/events.h"
#include "simulation/model/heal_items.h"
#include "simulation/model/input.h"
#include "simulation/model/interactables.h"
#include "simulation/model/loot_zone_spawn.h"
#include "simulation/model/signals.h"
#include "simulation/model/weapons.h"
#include "simulation/rules/character_status_system.h"
#include "simulation/rules/projectile_system.h"
#include "simulation/rules/tests/match_fixture.h"
#include "simulation/rules/weapon_system.h"

namespace ht::testing {
namespace {

// These ids double as list positions: some tests pass them to GetWeapon or put them in
// WeaponGameData.id, others index listWeapons with them directly. Both uses must reach the same
// weapon.
constexpr int32_t kSlingshot = 1;
constexpr int32_t kWaterBlaster = 2;
constexpr int32_t kNailPopper = 3;
constexpr int32_t kFirecracker = 4;

// Fixed-point values here carry 16 fractional bits, so Raw(65536) is 1, Raw(32768) is one half and
// Raw(1) is the smallest step. Expectations written as raw integers pin the rounding exactly,
// which a decimal literal could not.
FP Raw(int64_t r) { return FP::FromRaw(r); }

// The yaw goes through Input's own encoding and just the two encoded angles are copied out. The
// rest of the WireInput keeps its defaults, so sending it also replaces any stick direction set
// before.
WireInput Facing(FP yaw) {
  Input angles;
  angles.SetFullRotation({yaw, fp::Zero});
  WireInput w;
  w.AngleX = angles.AngleX;
  w.AngleY = angles.AngleY;
  return w;
}

// Lists two spawns for three players: the first at x 7 with yaw 90, the second at x 15 with yaw
// 270, so the first two face each other along the x axis. Tests whose result depends on the third
// character's position set it themselves.
MatchOptions HallOptions() {
  MatchOptions o;
  o.mode = GameExtraData::GameMode::Private;
  o.totalPlayers = 3;
  o.spawns = {{{FP::FromInt(7), fp::Zero, FP::FromRaw(7 * 65536 + 32768)}, FP::FromInt(90)},
              {{FP::FromInt(15), fp::Zero, FP::FromRaw(8 * 65536 + 32768)}, FP::FromInt(270)}};
  return o;
}

// Shared ground for the tests below: a started match with three characters and helpers that raise
// the same signals the rules answer. Tests prepare a situation by writing component fields
// directly, raise a signal or run ticks, then read the fields and the events.
class CombatRulesTest : public ::testing::Test {
 protected:
  // The options are a parameter so that a derived fixture can alter the map before the match is
  // built; once m exists it is too late to add entities through them.
  explicit CombatRulesTest(MatchOptions o = HallOptions()) : m(std::move(o)) {
    m.Join(0);
    m.Join(1);
    m.Join(2);
    a = m.CharacterOf(0);
    b = m.CharacterOf(1);
    c3 = m.CharacterOf(2);
    // Cameras along the spawns' directions, held until the bodies have turned.
    m.SetInput(0, Facing(FP::FromInt(90)));
    m.SetInput(1, Facing(FP::FromInt(270)));
    m.SetInput(2, Facing(FP::FromInt(90)));
    m.Tick(60);
  }

  // Dereferences without a check, so the entity must carry CharacterFields. The tests call this
  // again at each use instead of keeping the reference, and take a copy by value where they need
  // the old state.
  CharacterFields& C(EntityRef e) { return *m.Get<CharacterFields>(e); }
  // The item pointer is dereferenced unchecked, so i has to be a slot that exists. Out-of-range
  // slot numbers are tested through the signals instead.
  Inventory& Slot(EntityRef e, int32_t i) { return *WeaponSystem::GetItem(m.F(), C(e), i); }
  // Every signal in these tests is raised through here, so that it runs inside RunInTick with the
  // frame it is given. Plain field writes are made outside it.
  void In(const std::function<void(Frame&)>& fn) { m.RunInTick(fn); }

  // Builds the least a weapon pickup needs, an entity with WeaponFields alone. Having no
  // InteractableFields, it is not counted by Dropped(). The handle leaves through the captured e
  // because In returns nothing.
  EntityRef WeaponPickup(int32_t id, int32_t rarity, bool automatic) {
    EntityRef e;
    In([&](Frame& f) {
      e = f.Create();
      WeaponFields w{};
      w.data.id = id;
      w.data.rarity = rarity;
      w.auto_ = automatic;
      f.Add<WeaponFields>(e, w);
    });
    return e;
  }
  // The pickup is destroyed straight after the signal, so whatever lies on the floor afterwards
  // was put there by the rules. The automatic flag goes both into the pickup's auto_ field and
  // into the signal, keeping the two in agreement.
  void TakeWeapon(EntityRef who, int32_t id, int32_t rarity, int32_t ammo, bool automatic = false) {
    const EntityRef pickup = WeaponPickup(id, rarity, automatic);
    In([&](Frame& f) {
      f.Signal(&ISignalOnSetRangedWeapon::OnSetRangedWeapon, who, pickup, ammo, QBoolean(automatic));
      f.Destroy(pickup);
    });
  }
  // Same pattern as TakeWeapon for a heal item, but the flag is fixed to false, so heals are taken
  // by hand in all these tests. The amount and its maximum decide whether a second pickup still
  // fits.
  void TakeHeal(EntityRef who, int32_t healId, int32_t amount, int32_t maxAmount) {
    In([&](Frame& f) {
      const EntityRef e = f.Create();
      HealFields h{};
      h.healData.healId = healId;
      h.healData.amount = amount;
      h.healData.maxAmount = maxAmount;
      h.healData.time = FP::FromInt(2);
      f.Add<HealFields>(e, h);
      f.Signal(&ISignalOnSetHealItem::OnSetHealItem, who, e, QBoolean(false));
      f.Destroy(e);
    });
  }
  // The slot is narrowed to the signal's uint8_t: 255 arrives unchanged, while a negative number
  // would wrap to a large one.
  void Select(EntityRef who, int slot) {
    In([&](Frame& f) {
      f.Signal(&ISignalOnInputPressWeaponSlot::OnInputPressWeaponSlot, who, uint8_t(slot));
    });
  }
  // Pickups the rules put on the floor since the events were cleared.
  std::vector<EntityRef> Dropped() {
    // The scan covers every living entity that matches, whenever it was made; ClearEvents does not
    // shorten it. Counts therefore add up over several drops unless a test destroys the old
    // pickups first.
    std::vector<EntityRef> out;
    for (EntityRef e : m.F().Filter<InteractableFields>())
      if (m.Get<InteractableFields>(e)->lootType == 2 || m.F().Has<HealFields>(e)) out.push_back(e);
    return out;
  }
  // Reads the list without changing it. A result of -1 means the kind has no entry, which differs
  // from an entry holding 0; WeaponSystem::GetAmmo, by contrast, adds the missing entry.
  int32_t Ammo(EntityRef e, int32_t id) {
    auto list = m.F().ResolveList(C(e).ammunitionInventoryPtr);
    for (int32_t i = 0; i < list.Count(); ++i)
      if (list[i].WeaponId == id) return list[i].Amount;
    return -1;
  }

  MatchFixture m;
  // Characters of players 0, 1 and 2. In the damage tests a is the source and b the target; c3
  // matters for area damage and is moved aside for melee.
  EntityRef a, b, c3;
};

// ---- inventory -------------------------------------------------------------------

TEST_F(CombatRulesTest, AutomaticPickupOfAHeldWeaponKeepsTheBetterAndTakesTheAmmunition) {
  TakeWeapon(a, kNailPopper, 2, 10);
  m.ClearEvents();
  // An equal rarity does not count as better, so the held weapon stays in slot 1 and just the
  // bullets move over: 10 + 7 = 17. No second slot may be taken for the same weapon.
  TakeWeapon(a, kNailPopper, 2, 7, true);  // the same rarity
  EXPECT_EQ(Slot(a, 1).weapon.weaponGameData.rarity, 2);
  EXPECT_FALSE(Slot(a, 2).InUse);
  EXPECT_EQ(Ammo(a, kNailPopper), 17);
  ASSERT_EQ(m.Events<EventCharacterUpdateAmmo>().size(), 1u);
  EXPECT_EQ(m.Events<EventCharacterUpdateAmmo>()[0]->currentAmmo, 17);
  EXPECT_EQ(m.Events<EventCharacterGetAmmoInWeapon>().size(), 1u);
  const auto floor = Dropped();
  ASSERT_EQ(floor.size(), 1u);  // a copy of the pickup, without ammunition
  EXPECT_EQ(m.Get<InteractableFields>(floor[0])->Amount, 0);
  EXPECT_EQ(m.Get<WeaponFields>(floor[0])->data.rarity, 2);

  // A better copy replaces it in its slot with a fresh series and timers.
  Slot(a, 1).weapon.CurrentBullets = 3;
  Slot(a, 1).weapon.RechargeTimer = fp::One;
  TakeWeapon(a, kNailPopper, 4, 0, true);
  EXPECT_EQ(Slot(a, 1).weapon.weaponGameData.rarity, 4);
  EXPECT_EQ(Slot(a, 1).weapon.CurrentBullets, 0);
  EXPECT_EQ(Slot(a, 1).weapon.RechargeTimer, fp::Zero);
  // The one pickup found is still the copy from the automatic pickup above; a second one would
  // mean the replaced weapon had been dropped.
  EXPECT_EQ(Dropped().size(), 1u);  // the old one is gone, not dropped
}

TEST_F(CombatRulesTest, ManualPickupWithAFullInventoryDropsTheHeldWeaponInPlace) {
  // Pickups go into the slots in order, so the slingshot lands in slot 1 and the water blaster in
  // slot 2. The check for an empty slot ends the filling once the inventory is full, since one
  // more manual pickup would already cause a swap.
  for (int32_t id : {kSlingshot, kWaterBlaster, kNailPopper, 5, 6})
    if (WeaponSystem::SearchEmptySlot(m.F(), a) >= 0) TakeWeapon(a, id, 0, 0);
  ASSERT_EQ(WeaponSystem::SearchEmptySlot(m.F(), a), -1);
  Select(a, 2);
  // Copied by value before the swap, because the drop is compared with where the character stood
  // at that moment.
  const Transform3D at = *m.Get<Transform3D>(a);
  TakeWeapon(a, kFirecracker, 0, 3);
  EXPECT_EQ(C(a).selectedItem, 2);
  EXPECT_EQ(Slot(a, 2).weapon.weaponGameData.id, kFirecracker);
  const auto floor = Dropped();
  ASSERT_EQ(floor.size(), 1u);
  EXPECT_EQ(m.Get<WeaponFields>(floor[0])->data.id, kWaterBlaster);
  const FPVector3 p = m.Get<Transform3D>(floor[0])->position;
  EXPECT_EQ(p.X, at.position.X);  // no dispersion, no forward offset
  EXPECT_EQ(p.Z, at.position.Z);
  EXPECT_EQ(p.Y, fp::Zero);  // on the floor

  // With the melee weapon held the pickup is put back instead.
  Select(a, 0);
  TakeWeapon(a, kWaterBlaster, 1, 5);
  EXPECT_EQ(Slot(a, 2).weapon.weaponGameData.id, kFirecracker);
  // Two pickups now: the water blaster swapped out above and the one just refused. Slot 0 holds
  // the melee weapon, which cannot be given up for a pickup.
  EXPECT_EQ(Dropped().size(), 2u);
}

TEST_F(CombatRulesTest, HealThatDoesNotFitIsPutBack) {
  // Two heals of 2 with a maximum of 3: the slot fills to 3 and the remaining 1 goes back to the
  // floor. The remainder must not open a second slot for the same item.
  TakeHeal(a, 1, 2, 3);
  TakeHeal(a, 1, 2, 3);
  EXPECT_EQ(Slot(a, 1).heal.amount, 3);
  EXPECT_FALSE(Slot(a, 2).InUse);
  const auto floor = Dropped();
  ASSERT_EQ(floor.size(), 1u);
  EXPECT_EQ(m.Get<HealFields>(floor[0])->healData.amount, 1);
}

TEST_F(CombatRulesTest, SelectionCases) {
  // The weapon takes slot 1 and the heal slot 2, which leaves slot 3 as the free one the cases
  // refer to.
  TakeWeapon(a, kNailPopper, 0, 5);
  TakeHeal(a, 0, 1, 2);
  struct Case {
    const char* what;
    int held;
    bool aiming;
    bool healing;
    int slot;
    int selected;  // afterwards
    int aimEvents;
    int selectEvents;
  } cases[] = {
      {"the held slot again", 1, false, false, 1, 1, 0, 0},
      {"slot 0 while aiming", 1, true, false, 0, 0, 1, 1},
      {"a heal slot while aiming", 1, true, false, 2, 2, 1, 1},
      {"a free slot", 1, false, false, 3, 1, 0, 0},
      {"a slot beyond the list (a client's byte)", 1, false, false, 255, 1, 0, 0},
      {"anything abandons a heal", 2, false, true, 200, 2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The starting state is written straight into the fields, so each case is independent of what
    // the one before it selected.
    C(a).selectedItem = c.held;
    C(a).isAim = c.aiming;
    C(a).isHealing = c.healing;
    // Both attack flags are raised before each case, including those where the selection is
    // refused. The checks below thus show that a press on any slot, even one that does not exist,
    // ends attacks and healing.
    C(a).isRangedAttacking = C(a).meleeAtkIsPressing = true;
    Slot(a, 2).heal.timer = fp::One;
    m.ClearEvents();
    Select(a, c.slot);
    EXPECT_EQ(C(a).selectedItem, c.selected);
    EXPECT_FALSE(C(a).isRangedAttacking);
    EXPECT_FALSE(C(a).meleeAtkIsPressing);
    EXPECT_FALSE(C(a).isHealing);
    EXPECT_EQ(int(m.Events<EventCharacterAimState>().size()), c.aimEvents);
    EXPECT_EQ(int(m.Events<EventCharacterSelectWeapon>().size()), c.selectEvents);
    // The heal's timer is reset when the heal item was the one in hand, even if the pressed slot
    // is invalid: with slot 200 the selection stays at 2 but the started heal is lost.
    if (c.held == 2) EXPECT_EQ(Slot(a, 2).heal.timer, fp::Zero);
  }
}

TEST_F(CombatRulesTest, SwitchAndDropCheckTheirSlots) {
  TakeWeapon(a, kNailPopper, 0, 5);
  Select(a, 1);
  // Slot 3 is empty, so this is a move rather than an exchange. The item's own slot field has to
  // follow it, and the selection too, or the character would be left holding the emptied slot 1.
  In([&](Frame& f) { f.Signal(&ISignalOnSwitchItem::OnSwitchItem, a, 1, 3); });
  EXPECT_FALSE(Slot(a, 1).InUse);
  EXPECT_EQ(Slot(a, 3).weapon.weaponGameData.id, kNailPopper);
  EXPECT_EQ(Slot(a, 3).slot, 3);
  EXPECT_EQ(C(a).selectedItem, 3);  // the held item stays held

  m.ClearEvents();
  // The pairs name the melee slot on either side, a slot past the end and a negative one, and each
  // switch must be refused. For the drop, a y of 3 is replaced by 9 so the weapon under test is
  // not thrown away; the drops are thus 9, 0, 9 and 9.
  for (const auto& pair : {std::pair{0, 3}, {3, 0}, {3, 9}, {-1, 3}}) {
    const int x = pair.first, y = pair.second;  // plain names: lambdas may capture them
    In([&](Frame& f) { f.Signal(&ISignalOnSwitchItem::OnSwitchItem, a, x, y); });
    In([&](Frame& f) { f.Signal(&ISignalOnDropItem::OnDropItem, a, y == 3 ? 9 : y); });
  }
  EXPECT_TRUE(Slot(a, 0).InUse);  // the melee weapon never moves
  EXPECT_EQ(Slot(a, 3).weapon.weaponGameData.id, kNailPopper);
  EXPECT_TRUE(m.Events<EventCharacterSetWeapon>().size() == 1u);  // only the drop of slot 0
  // Dropping slot 0 leaves the melee weapon where it is and puts nothing on the floor; the visible
  // effect is the change of selection from 3 to 0.
  EXPECT_EQ(C(a).selectedItem, 0);  // ...which selects the melee weapon
  EXPECT_TRUE(Dropped().empty());
}

TEST_F(CombatRulesTest, AmmunitionOfANewIdStartsAtZeroAndReferencesSurviveTheListGrowing) {
  EXPECT_EQ(Ammo(a, 6), -1);
  // GetAmmo creates the entry as a side effect of the lookup. The checks with Ammo() before and
  // after show the step from no entry (-1) to an entry with 0.
  In([&](Frame& f) { EXPECT_EQ(WeaponSystem::GetAmmo(f, a, 6)->Amount, 0); });
  EXPECT_EQ(Ammo(a, 6), 0);
  // The list full to its room with other kinds; the held weapon's kind is
  // looked up for the first time by the weapon pass while it runs, which
  // grows the list under it.
  std::vector<int32_t> others;
  In([&](Frame& f) {
    // Ids from 100 up stay clear of the weapon ids used here. The loop counts the entries already
    // present, such as id 6 from above, and stops at 8, so the next new kind is the one that makes
    // the list grow.
    for (int32_t id = 100; f.ResolveList(C(a).ammunitionInventoryPtr).Count() < 8; ++id) {
      WeaponSystem::GetAmmo(f, a, id)->Amount = 1;
      others.push_back(id);
    }
  });
  TakeWeapon(a, kNailPopper, 0, 0);
  Select(a, 1);
  C(a).rangedAtkIsPressing = true;
  // With no bullets the pressed trigger fires nothing, but the lookup adds the ninth entry. A
  // reference into the old storage kept across that growth would read or write the wrong memory.
  m.Tick();
  EXPECT_EQ(Ammo(a, kNailPopper), 0);
  EXPECT_EQ(m.F().ResolveList(C(a).ammunitionInventoryPtr).Count(), 9);
  In([&](Frame& f) { WeaponSystem::GetAmmo(f, a, kNailPopper)->Amount = 2; });
  m.ClearEvents();
  // The trigger is still held, so with 2 bullets one shot leaves and 1 remains. The other kinds
  // must still hold 1 each, which shows that the growth copied them and that the shot was charged
  // to the right entry.
  m.Tick();
  EXPECT_EQ(m.Events<EventShotProjectile>().size(), 1u);
  EXPECT_EQ(Ammo(a, kNailPopper), 1);
  for (int32_t id : others) EXPECT_EQ(Ammo(a, id), 1) << id;
}

// ---- damage ---------------------------------------------------------------------

TEST_F(CombatRulesTest, DamageArithmetic) {
  const FP neck = MasterData::gameInfoData()->GetKid(C(b).skins.idKid)->neckHeight;
  const FP headFactor = MasterData::gameInfoData()->gameplay.headShotFactor;  // 1.5
  ASSERT_EQ(headFactor, FP::FromRaw(98304));
  struct Case {
    const char* what;
    // Raw fixed-point value, as are health and expected. Raw 3 times 1.5 is 4.5 and must come out
    // as 4, a difference that whole units would hide.
    int64_t amount;
    // Used as two bits: 1 adds the first ability and 2 the second. With 3 both are present and the
    // expected loss is that of the first alone, 10 x 1.1, so the bonuses neither add up nor
    // multiply.
    int ability;  // 0 none, 1 CanOnlyBeOne (Param2 0.1), 2 FirstTimes (Param1 0.25), 3 both
    bool head;
    bool crouched;
    int64_t health;  // raw before
    // A value of -1 stands for the target's maximum health, which comes from the match and is not
    // known in the table. For the bonus with a head shot: 655360 x 72089 / 65536 = 720890, and 1.5
    // times that is 1081335.
    int64_t expected;
    bool headShot;
  } cases[] = {
      {"plain", 10 * 65536, 0, false, false, 50 * 65536, 40 * 65536, false},
      {"head shot: x 1.5", 10 * 65536, 0, true, false, 50 * 65536, 35 * 65536, true},
      // 10 x (1 + 0.1): the product of raw values, shifted back (0.1 is raw 6553)
      {"can only be one", 10 * 65536, 1, false, false, 50 * 65536, 50 * 65536 - 720890, false},
      {"first times", 10 * 65536, 2, false, false, 50 * 65536, 50 * 65536 - 819200, false},
      {"can only be one wins", 10 * 65536, 3, false, false, 50 * 65536, 50 * 65536 - 720890, false},
      {"bonus, then head shot", 10 * 65536, 1, true, false, 50 * 65536, 50 * 65536 - 1081335, true},
      {"odd raw amount x 1.5 rounds down", 3, 0, true, false, 50 * 65536, 50 * 65536 - 4, true},
      {"crouched: its lower neck decides", 10 * 65536, 0, true, true, 50 * 65536, 35 * 65536, true},
      {"health never below 0", 90 * 65536, 0, false, false, 20 * 65536, 0, false},
      {"negative damage never above the maximum", -500 * 65536, 0, false, false, 20 * 65536, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    C(b).currentHealthPoints = FP::FromRaw(c.health);
    C(b).isCrouch = c.crouched;
    // A case that takes the health to 0 can leave the target down, and a dying target takes no
    // damage, so the next case would see no change without this reset.
    C(b).isDying = C(b).isKilled = false;
    // The hit height is compared with the neck height measured from the feet; with the feet at 0
    // the impact's Y can be given as the neck height itself.
    m.Get<Transform3D>(b)->position.Y = fp::Zero;
    // Abilities stay on the entity between cases, so both are taken off before the ones this case
    // asks for are added.
    m.F().Remove<AbilityCanOnlyBeOne>(a);
    m.F().Remove<AbilityFirstTimes>(a);
    if (c.ability & 1) {
      AbilityCanOnlyBeOne one{};
      one.parameters.Param2 = Raw(6553);
      one.parameters.Param3 = fp::One;
      m.F().Add<AbilityCanOnlyBeOne>(a, one);
    }
    if (c.ability & 2) {
      AbilityFirstTimes first{};
      first.parameters.Param1 = Raw(16384);
      first.parameters.Param3 = fp::One;
      m.F().Add<AbilityFirstTimes>(a, first);
    }
    const FP crouchNeck = MasterData::gameInfoData()->GetKid(C(b).skins.idKid)->neckHeightCrouch;
    // Tests the exact boundary: a hit at the height of the neck is a head shot, one raw unit lower
    // is not. The crouched case aims at the crouching neck, so it would fail if the standing
    // height were used.
    const FP hitY = c.head ? (c.crouched ? crouchNeck : neck) : (c.crouched ? crouchNeck : neck) - Raw(1);
    m.ClearEvents();
    In([&](Frame& f) {
      f.Signal(&ISignalOnCharacterDamage::OnCharacterDamage, a, b, FP::FromRaw(c.amount),
               FPVector3{fp::Zero, hitY, fp::Zero});
    });
    const int64_t expected = c.expected < 0 ? C(b).maxHealthPoints.raw : c.expected;
    EXPECT_EQ(C(b).currentHealthPoints.raw, expected);
    ASSERT_EQ(m.Events<EventCharacterDoDamage>().size(), 1u);
    EXPECT_EQ(bool(m.Events<EventCharacterDoDamage>()[0]->headShot), c.headShot);
  }
}

TEST_F(CombatRulesTest, DamageThatChangesNothing) {
  const FP full = C(b).currentHealthPoints;
  struct Case {
    const char* what;
    // Each setter changes one condition on characters that could otherwise hurt each other, so a
    // failure points to that single rule.
    std::function<void()> set;
  } cases[] = {
      {"target dying", [&] { C(b).isDying = true; }},
      {"target hidden", [&] { C(b).isHide = true; }},
      {"target transforming", [&] { C(b).currentTransformTimer = fp::One; }},
      {"teammates", [&] { C(b).teamId = C(a).teamId; }},
      {"source killed", [&] { C(a).isKilled = true; }},
      {"horror hits a kid", [&] { C(a).isBoss = true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Copies of both characters are written back at the end of the case. Without that, a state
    // such as isDying would stay set and the later cases would pass for the wrong reason.
    const CharacterFields savedA = C(a), savedB = C(b);
    c.set();
    m.ClearEvents();
    In([&](Frame& f) {
      f.Signal(&ISignalOnCharacterDamage::OnCharacterDamage, a, b, FP::FromInt(10), FPVector3{});
    });
    EXPECT_EQ(C(b).currentHealthPoints, full);
    // A refused hit has to be silent as well: not even a damage event with amount 0 may go out,
    // since clients would show it.
    EXPECT_TRUE(m.AllEvents().empty());
    C(a) = savedA;
    C(b) = savedB;
  }
}

TEST_F(CombatRulesTest, HealingIsCappedAndTheHorrorsKillRechargesItsTime) {
  // Five points are missing and 50 are healed, so an uncapped addition would end 45 above the
  // maximum.
  C(a).currentHealthPoints = C(a).maxHealthPoints - FP::FromInt(5);
  In([&](Frame& f) { f.Signal(&ISignalOnCharacterHeal::OnCharacterHeal, a, FP::FromInt(50), 0); });
  EXPECT_EQ(C(a).currentHealthPoints, C(a).maxHealthPoints);

  // A horror at half time gains damageMelee x timeRechargeFactorHorror; at full, nothing.
  const FP factor = MasterData::gameInfoData()->gameplay.timeRechargeFactorHorror;
  for (bool half : {true, false}) {
    C(a).isBoss = true;
    C(a).damageMelee = FP::FromInt(60);
    C(a).currentBossTime = half ? FP::FromInt(30) : FP::FromInt(60);
    // b was killed in the first pass and has to be alive again for the second defeat to count. The
    // expected time is computed with the same fixed-point product, 30 + 60 x factor, so its
    // rounding matches.
    C(b).isKilled = false;
    In([&](Frame& f) {
      f.Signal(&ISignalOnCharacterDefeated::OnCharacterDefeated, a, b, QBoolean(false),
               QBoolean(true), QBoolean(true));
    });
    EXPECT_EQ(C(a).currentBossTime, half ? FP::FromInt(30) + FP::FromInt(60) * factor : FP::FromInt(60));
    EXPECT_TRUE(C(b).killedByHorror);
    EXPECT_TRUE(C(b).isKilled);
    EXPECT_FALSE(m.F().Has<PhysicsCollider3D>(b));
  }
  // One kill per pass: the statistic rises even when the horror's time was already full and
  // nothing was gained.
  EXPECT_EQ(C(a).stat_KillsHorror, 2);
  EXPECT_TRUE(m.Events<EventCharacterDead>().empty());  // a horror's kill plays no death of its own
}

// ---- the horror's shock bar ---------------------------------------------------------

TEST_F(CombatRulesTest, ShockDrainDividesByNothing) {
  struct Case {
    const char* what;
    int64_t capacity;
    int64_t unFill;
    int64_t after;  // points after the delay and one more tick (-1: some, below 15)
  } cases[] = {
      {"normal: drains over its time", 30 * 65536, 6 * 65536, -1},
      {"drain time 0: empties at once", 30 * 65536, 0, 0},
      {"capacity 0: empties at once", 0, 6 * 65536, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The capacity is the catalogue's; the drain time is the gameplay value.
    auto* info = const_cast<GameInfoData*>(MasterData::gameInfoData().get());
    info->gameplay.unFillShockTime = FP::FromRaw(c.unFill);
    // Set on every horror in the list, so the capacity holds whichever one b's character stands
    // for.
    for (auto& h : info->listHorrors) h.maxHealth = FP::FromRaw(c.capacity);
    C(b).isBoss = true;
    // Boss time far beyond two ticks, so that the horror does not turn back while the bar is being
    // watched.
    C(b).currentBossTime = FP::FromInt(100);
    C(b).inShock = false;
    C(b).currentShockPoints = FP::FromInt(15);
    // The delay lasts exactly one tick: the first tick uses it up and the second is the first to
    // drain.
    C(b).currentTimeToInitUnFillShock = m.F().DeltaTime();
    C(b).currentUnFillShockTime = fp::Zero;
    m.Tick(2);
    // One tick is a small part of the 6 seconds, so the bar must have moved without being empty.
    // The other two cases would have a zero divisor in the rate and must end at exactly 0.
    if (c.after < 0) {
      EXPECT_GT(C(b).currentShockPoints, fp::Zero);
      EXPECT_LT(C(b).currentShockPoints, FP::FromInt(15));
      EXPECT_GT(C(b).currentUnFillShockTime, fp::Zero);
    } else {
      EXPECT_EQ(C(b).currentShockPoints.raw, c.after);
    }
  }
}

// ---- projectiles ------------------------------------------------------------------

TEST(AreaDamageTest, Factors) {
  struct Case {
    // The factor falls linearly from 1 at the centre to min at the edge. Half way with min 19661:
    // 65536 - 19661 = 45875, half of it truncated is 22937, and 65536 - 22937 = 42599. At 4 units
    // of 3 the loss is 61166, which leaves 4370, below min.
    int64_t distance, area, min, factor;
  } cases[] = {
      {0, 3 * 65536, 19661, 65536},                 // at the impact: the whole damage
      {3 * 65536, 3 * 65536, 19661, 19661},         // at the edge: areaDamageMin
      {98304, 3 * 65536, 19661, 42599},             // half way: 1 - 0.7 / 2 (truncated)
      {4 * 65536, 3 * 65536, 19661, 4370},          // beyond the edge: not clamped
      {65536, 2 * 65536, 65536, 65536},             // min 1: the same everywhere
  };
  for (const Case& c : cases)
    EXPECT_EQ(ProjectileSystem::AreaFactor(Raw(c.distance), Raw(c.area), Raw(c.min)).raw, c.factor)
        << c.distance << " " << c.area << " " << c.min;
}

// Each character in an area takes the base damage times its own factor,
// whatever order the query lists them in; at the end of its range an area
// projectile bursts where it is.
TEST_F(CombatRulesTest, AreaDamageOfEveryCharacterAndAtTheEndOfTheRange) {
  const auto& weapon = MasterData::gameInfoData()->GetWeapon(kFirecracker);
  const auto& rarity = weapon.rarities[0];
  // Set to 1 so that the expected damage can be written as bullet damage times area factor,
  // without the source's own multiplier.
  C(a).damageFactorRanged = fp::One;
  // The third character stands beside b, farther from the impact.
  const FPVector3 at = m.Get<Transform3D>(b)->position;
  m.Get<Transform3D>(c3)->position = at + FPVector3{fp::Zero, fp::Zero, -FP::FromInt(2)};
  // Builds a projectile by hand instead of firing one, which fixes its position and the origin of
  // its flight independently. The range is measured between these two, so an origin far back makes
  // a projectile that has already flown.
  auto projectile = [&](FPVector3 position, FPVector3 origin) {
    EntityRef p;
    In([&](Frame& f) {
      p = f.Create();
      Transform3D t;
      t.position = position;
      f.Add<Transform3D>(p, t);
      ProjectileFields pf{};
      pf.Source = a;
      pf.weaponGameData.id = kFirecracker;
      pf.isAlive = true;
      pf.ImpactQueryIndex = -1;
      pf.Origin = origin;
      pf.Direction = FPVector3{fp::One, fp::Zero, fp::Zero};
      f.Add<ProjectileFields>(p, pf);
    });
    return p;
  };
  const FPVector3 impact = at + FPVector3{-fp::Half, fp::One, fp::Zero};
  EntityRef p = projectile(impact, impact);
  m.ClearEvents();
  // The empty EntityRef means no character was struck directly, so both victims are hurt through
  // the area alone.
  In([&](Frame& f) { ProjectileSystem::ProjectileAction(f, p, EntityRef{}, impact); });
  EXPECT_FALSE(m.F().Exists(p));
  std::map<EntityRef, FP> expected;
  // The expectation repeats the overlap query, because distance is taken to the hit point on the
  // collider and not to the character's position. Results are keyed by entity since the order of
  // the hits is not to matter; the source and other colliders are left out.
  for (const Hit3D& h : Physics3D::OverlapSphere(m.F(), impact, weapon.impactArea,
                                                 MasterData::gameExtraData().layerSetup.bulletLayermask))
    if (h.entity == b || h.entity == c3)
      expected[h.entity] = rarity.bulletDamage * ProjectileSystem::AreaFactor(
                                                     FPVector3::Distance(h.point, impact),
                                                     weapon.impactArea, weapon.areaDamageMin);
  ASSERT_EQ(expected.size(), 2u);
  const auto damages = m.Events<EventCharacterDoDamage>();
  ASSERT_EQ(damages.size(), 2u);
  // A damage event for anyone other than b and c3 would also fail here: the map lookup would
  // insert a zero amount for that entity, which the event's amount does not equal.
  for (const auto* d : damages) EXPECT_EQ(d->amount, expected[d->targetCharacter]);
  // The two stand at different distances. If the first factor were reused for the second
  // character, both amounts would be the same.
  EXPECT_NE(expected[b], expected[c3]);

  // Flown out of its range next to b: it bursts there.
  const FP before = C(b).currentHealthPoints;
  const FPVector3 end = at + FPVector3{-fp::One, fp::One, fp::Zero};
  // The origin lies a full bulletDistance behind the position along the flight, so the range is
  // used up when the first tick looks at it, one unit short of b.
  p = projectile(end, end - FPVector3{rarity.bulletDistance, fp::Zero, fp::Zero});
  m.Tick();
  EXPECT_FALSE(m.F().Exists(p));
  EXPECT_LT(C(b).currentHealthPoints, before);
}

TEST_F(CombatRulesTest, AProjectileWithoutSpeedOrGravityEndsAtOnce) {
  auto* info = const_cast<GameInfoData*>(MasterData::gameInfoData().get());
  // The projectile's fields leave its speed at zero, and gravity comes from the catalogue, so it
  // has to be cleared here as well. With neither, the projectile would never move, hit anything or
  // use up its range, and would stay in the match.
  info->listWeapons[kNailPopper].gravity = fp::Zero;
  EntityRef p;
  In([&](Frame& f) {
    p = f.Create();
    Transform3D t;
    t.position = FPVector3{FP::FromInt(11), FP::FromInt(2), FP::FromInt(7)};  // in the open hall
    f.Add<Transform3D>(p, t);
    ProjectileFields pf{};
    pf.Source = a;
    pf.weaponGameData.id = kNailPopper;
    pf.isAlive = true;
    f.Add<ProjectileFields>(p, pf);
  });
  m.Tick();
  EXPECT_FALSE(m.F().Exists(p));
}

TEST(ExtendedRayTest, FiveHundredTimesAsFarWithoutOverflow) {
  const FPVector3 start{FP::FromInt(3), FP::FromInt(1), FP::FromInt(4)};
  // Near: exactly 500 times the offset.
  const FPVector3 near = start + FPVector3{fp::One, fp::Zero, fp::Half};
  const FPVector3 expectedEnd = start + FPVector3{FP::FromInt(500), fp::Zero, FP::FromInt(250)};
  EXPECT_EQ(WeaponSystem::ExtendedRayEnd(start, near), expectedEnd);
  // Far (a point a wrapped or hostile value could give): capped, same direction.
  for (int64_t far : {int64_t(1) << 40, int64_t(1) << 55, INT64_MAX / 4}) {
    // The smallest of these raw values, 2 to the power 40, is already about 16.8 million units;
    // the largest cannot be multiplied by 500 in 64 bits at all. Y is a third of X with the
    // opposite sign, so the direction can be checked afterwards.
    const FPVector3 point{FP::FromRaw(far), FP::FromRaw(-far / 3), fp::Zero};
    const FPVector3 end = WeaponSystem::ExtendedRayEnd(start, point);
    const FPVector3 d = end - start;
    // The bound keeps the ray short enough for later arithmetic. The signs below catch a wrapped
    // product, which could come out short but pointing the wrong way.
    EXPECT_LE(d.Magnitude(), FP::FromInt(4097)) << far;
    EXPECT_GT(d.X, fp::Zero);
    EXPECT_LT(d.Y, fp::Zero);
  }
}

// A bot's dispersed shot: every bullet at the same distance from the far
// point, one bullet exactly at the shot's shared offset, the others turned
// evenly about the line of fire.
TEST_F(CombatRulesTest, BotsDispersedBulletsSpreadEvenlyRoundTheSharedOffset) {
  C(a).teamId = QString24::CutUtf8("bots");
  // handleByIA together with a target makes the shot go through the bot's branch of
  // CreateProjectile; a player's shot is spread differently.
  m.Get<IABehaviour>(a)->handleByIA = true;
  m.Get<IABehaviour>(a)->playerTarget = b;
  auto* info = const_cast<GameInfoData*>(MasterData::gameInfoData().get());
  for (auto& p : info->gameplay.aiSetup) {
    p.percentFailAttackVsPlayer = fp::Zero;  // never a miss
    p.percentFailAttackVsPlayerLowHp = fp::Zero;
  }
  const int bullets = 4;
  // The catalogue's count and the loop below use the same number, because the turn between bullets
  // is derived from the count: 4 bullets lie 90 degrees apart.
  info->listWeapons[kNailPopper].rarities[0].bulletsShot = bullets;
  const Transform3D t = *m.Get<Transform3D>(a);
  C(a).rangedImpactPoint = t.position + FPVector3{FP::FromInt(10), fp::One, fp::Zero};
  WeaponGameData w{};
  w.id = kNailPopper;
  m.ClearEvents();
  const FP force = Raw(32768);
  In([&](Frame& f) {
    // Bullets are numbered from 1. Number 4 of 4 has turned a full 360 degrees, back to the shared
    // offset, which is why the last shot is compared for exact equality below.
    for (int i = 1; i <= bullets; ++i)
      WeaponSystem::CreateProjectile(f, a, w, t, i, Raw(65536), fp::Zero, force);
  });
  const auto shots = m.Events<EventShotProjectile>();
  ASSERT_EQ(int(shots.size()), bullets);
  const FPVector3 origin = shots[0]->origin;
  const FPVector3 n = (C(a).rangedImpactPoint - origin).Normalized();
  // Rebuilt from the event itself: the undispersed end of the shot, along the line from the muzzle
  // to the aimed point. All four impact points must lie half a unit from it, with a few raw units
  // allowed for rounding the rotations.
  const FPVector3 far = origin + n * shots[0]->distance;
  const FPVector3 shared = t.rotation * FPVector3{force, fp::Zero, fp::Zero};
  EXPECT_EQ(shots[bullets - 1]->impactPoint, far + shared);
  for (const auto* s : shots)
    EXPECT_NEAR(double(FPVector3::Distance(s->impactPoint, far).raw), double(force.raw), 8.0);
  // Opposite bullets of an even spread lie opposite each other.
  EXPECT_NEAR(double(FPVector3::Distance(shots[0]->impactPoint, shots[2]->impactPoint).raw),
              double(2 * force.raw), 16.0);
}


// ---- melee ------------------------------------------------------------------------

class MeleeTest : public CombatRulesTest {
 protected:
  // Static because it runs in the initializer of the base class, before any member of this object
  // exists.
  static MatchOptions WithPanel() {
    MatchOptions o = HallOptions();
    // A thin prop panel across the hall at x = 7.5, from z = 6 to 6.8.
    o.extraEntitiesJson = R"([{"name": "panel", "components": {
        "Transform3D": {"position": [7.5, 0, 6.4]},
        "PhysicsCollider3D": {"shape": "box", "extents": [0.03, 1, 0.4], "center": [0, 1, 0], "layer": 2}}}])";
    return o;
  }
  MeleeTest() : CombatRulesTest(WithPanel()) {
    m.Get<Transform3D>(c3)->position = {FP::FromInt(11), fp::Zero, FP::FromInt(2)};  // out of the way
    // Enough health to take several hits in a row without b going down, which would stop the
    // damage events being counted.
    C(b).maxHealthPoints = C(b).currentHealthPoints = FP::FromInt(1000);
  }

  // a faces +x at (7, 0, z) with b one unit ahead.
  void Stand(FP z) {
    // Position and rotation are written directly, so no walking or turning time is needed. With a
    // at x 7 and b at x 8, a panel at 7.5 is between them exactly when z lies within its length.
    m.Get<Transform3D>(a)->position = {FP::FromInt(7), fp::Zero, z};
    m.Get<Transform3D>(a)->rotation = FPQuaternion::Euler(fp::Zero, FP::FromInt(90), fp::Zero);
    m.Get<Transform3D>(b)->position = {FP::FromInt(8), fp::Zero, z};
  }
  void Press(bool down) {
    In([&](Frame& f) {
      f.Signal(&ISignalOnInputPressAttackMelee::OnInputPressAttackMelee, a, QBoolean(down));
    });
  }
  // Counts damage events since the last ClearEvents, from any source, so each test clears them
  // right before the part it measures.
  int Hits() { return int(m.Events<EventCharacterDoDamage>().size()); }
};

TEST_F(MeleeTest, APressLandsOneHitAndHoldingHitsAtTheMeleeRate) {
  Stand(FP::FromInt(8));
  m.ClearEvents();
  Press(true);
  m.Tick();
  EXPECT_TRUE(C(a).isMeleeAttacking);
  EXPECT_EQ(Hits(), 1);
  EXPECT_EQ(m.Events<EventCharacterDoDamage>()[0]->amount, C(a).damageMelee);
  Press(false);
  m.Tick();
  EXPECT_FALSE(C(a).isMeleeAttacking);  // released, no animation reported playing
  EXPECT_EQ(Hits(), 1);

  // Held: one hit every speedFactorMelee seconds.
  const FP rate = C(a).speedFactorMelee;
  ASSERT_GT(rate, fp::Zero);
  int ticks = 0;
  // Counted by repeated subtraction, as a timer runs down, and not by division, since the rounded
  // tick length could make the quotient differ by one.
  for (FP t = rate; t > fp::Zero; t -= m.F().DeltaTime()) ++ticks;
  m.Tick(ticks);  // the timer left by the first hit runs out
  m.ClearEvents();
  Press(true);
  // The first hit lands in the first tick; each further one needs the timer's ticks plus one. For
  // 30 ticks that is 1 + 2 x 31 = 63 ticks and exactly 3 hits.
  m.Tick(1 + 2 * (ticks + 1));
  EXPECT_EQ(Hits(), 3);
}

TEST_F(MeleeTest, APanelBetweenStopsTheHitAndARangedWeaponStartsNoAttack) {
  // Raw 26214 is 0.4, the middle of the panel's length from 6 to 6.8.
  Stand(FP::FromRaw(6 * 65536 + 26214));  // z = 6.4: the panel stands between them
  m.ClearEvents();
  Press(true);
  m.Tick();
  // The attack itself still starts; the panel stops its effect, not the swing.
  EXPECT_TRUE(C(a).isMeleeAttacking);
  EXPECT_EQ(Hits(), 0);
  Press(false);
  m.Tick(2);

  // Back at z = 8, clear of the panel, so a missing hit can only come from the ranged weapon in
  // hand.
  Stand(FP::FromInt(8));
  TakeWeapon(a, kNailPopper, 0, 5);
  Select(a, 1);
  m.ClearEvents();
  Press(true);
  m.Tick();
  // The press is still announced with its event although no attack begins, so the event alone does
  // not tell that a melee attack is running.
  EXPECT_EQ(m.Events<EventCharacterMeleeAttack>().size(), 1u);
  EXPECT_FALSE(C(a).isMeleeAttacking);
  EXPECT_EQ(Hits(), 0);
}

// ---- aim and automatic fire ----------------------------------------------------------

TEST_F(CombatRulesTest, AutomaticFireWaitsForItsDelayAndOnlyWithTheSettingOn) {
  const FP delay = MasterData::gameInfoData()->gameplay.autofireDelay;
  int ticks = 0;
  // Finds the smallest number of ticks whose sum reaches the delay, adding up in the same
  // fixed-point steps as the timer.
  for (FP t = fp::Zero; t < delay; t += m.F().DeltaTime()) ++ticks;
  for (bool setting : {true, false}) {
    SCOPED_TRACE(setting);
    TakeWeapon(a, kNailPopper, 0, 50);
    Select(a, 1);
    C(a).autoFire = setting;
    C(a).timingAutofire = fp::Zero;
    // b steps onto a's line of fire (it starts at a's aim point, over a's shoulder).
    m.Get<Transform3D>(b)->position.Z = C(a).aimPosition.Z;
    m.ClearEvents();
    // One tick short of the delay: the target is already recorded in autoFireEntity, yet no shot
    // may leave. The two ticks after that carry the timer past the delay.
    m.Tick(ticks - 1);
    EXPECT_TRUE(m.Events<EventShotProjectile>().empty());
    EXPECT_EQ(C(a).autoFireEntity, b);
    m.Tick(2);
    // With the setting off the same wait ends without a shot, although the timer has run on.
    EXPECT_EQ(m.Events<EventShotProjectile>().empty(), !setting);
    EXPECT_GE(C(a).timingAutofire, delay);  // counted either way
  }
}

// ---- the drop command ------------------------------------------------------------------

TEST_F(CombatRulesTest, ADroppedWeaponLandsInFrontOrBehindTheStickOnTheFloor) {
  const Transform3D at = *m.Get<Transform3D>(a);  // at (7, 0, 8), facing +x
  const FPVector3 forward = at.rotation * FPVector3::Forward();
  const FPVector3 right = at.rotation * FPVector3::Right();
  struct Case {
    const char* what;
    FPVector2 stick;
    // The drop goes against the stick: moving left puts it to the right. Moving forward would put
    // it at x 5, inside the wall whose near face is at x 6, so it stops at 6.25, raw 6 x 65536 +
    // 16384.
    FPVector3 want;
  } cases[] = {
      {"standing: two units ahead", {}, at.position + forward * fp::Two},
      {"moving left: two units to the right", {-fp::One, fp::Zero}, at.position + right * fp::Two},
      // Two units behind would be inside the hall's west wall (x 5 to 6).
      {"a wall in the way: a quarter unit before it", {fp::Zero, fp::One},
       {FP::FromRaw(6 * 65536 + 16384), fp::Zero, at.position.Z}},
  };
  // Running total over the cases, 5 then 10 then 15: each new pickup adds its bullets to what the
  // earlier drops left behind.
  int32_t bullets = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TakeWeapon(a, kNailPopper, 0, 5);
    bullets += 5;
    Select(a, 1);
    WireInput w = Facing(FP::FromInt(90));
    Input stick;
    stick.SetDirection(c.stick);
    // Added to the facing input instead of sent alone, since an input without angles would turn
    // the camera away from +x and change what the stick's directions mean.
    w.EncodedDirection = stick.EncodedDirection;
    m.SetInput(0, w);
    m.Tick();
    *m.Get<Transform3D>(a) = at;  // the stick moved it; the drop is measured from here
    // Removes the previous case's pickup; otherwise the count below would grow with each case.
    for (EntityRef e : Dropped()) m.F().Destroy(e);
    In([&](Frame& f) { f.Signal(&ISignalOnDropItem::OnDropItem, a, 1); });
    const auto floor = Dropped();
    ASSERT_EQ(floor.size(), 1u);
    const FPVector3 p = m.Get<Transform3D>(floor[0])->position;
    EXPECT_NEAR(double(p.X.raw), double(c.want.X.raw), 700.0);  // the stick's 2-degree steps
    EXPECT_NEAR(double(p.Z.raw), double(c.want.Z.raw), 700.0);
    EXPECT_EQ(p.Y, fp::Zero);
    // The pickup carries no bullets because they stay in the character's list; counting them in
    // both places would duplicate ammunition with every drop.
    EXPECT_EQ(m.Get<InteractableFields>(floor[0])->Amount, 0);
    EXPECT_EQ(C(a).selectedItem, 0);
    EXPECT_EQ(Ammo(a, kNailPopper), bullets);  // the bullets stay with the kid
  }
}

// ---- the horror's summon ---------------------------------------------------------------

TEST_F(CombatRulesTest, SummonCases) {
  // Read from the map, so the cases sit exactly at and one below the threshold whatever the map's
  // number is.
  const int32_t pieces = MasterData::CurrentMap().piecesHorror;
  struct Case {
    const char* what;
    int32_t have;
    std::function<void()> set;
    // How many of each event are expected. At most one is 1 in a case, so the refusals have an
    // order: too few pieces is reported before another team's horror. A character already
    // transforming gets no answer at all.
    int inits, noPocs, otherHorror, inPortal;
  } cases[] = {
      {"exactly enough", pieces, [] {}, 1, 0, 0, 0},
      {"one short", pieces - 1, [] {}, 0, 1, 0, 0},
      {"another team's horror", pieces, [&] { C(b).isBoss = true; }, 0, 0, 1, 0},
      {"another team's transformation", pieces, [&] { C(b).currentTransformTimer = fp::One; }, 0, 0, 1, 0},
      {"a teammate's horror", pieces, [&] { C(b).isBoss = true; C(b).teamId = C(a).teamId; }, 1, 0, 0, 0},
      {"missing pieces first", pieces - 1, [&] { C(b).isBoss = true; }, 0, 1, 0, 0},
      {"hidden", pieces, [&] { C(a).isHide = true; }, 0, 0, 0, 1},
      {"transforming already", pieces, [&] { C(a).currentTransformTimer = fp::One; }, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both characters are restored after the case, because the setters change team, horror and
    // hiding state that would decide the next case.
    const CharacterFields savedA = C(a), savedB = C(b);
    C(a).pieceOfCostumeCount = c.have;
    c.set();
    m.ClearEvents();
    In([&](Frame& f) {
      f.Signal(&ISignalOnInputPressHorrorSummon::OnInputPressHorrorSummon, a);
    });
    EXPECT_EQ(int(m.Events<EventCharacterInitTurnIntoBoss>().size()), c.inits);
    EXPECT_EQ(int(m.Events<EventCharacterMsjNoPocs>().size()), c.noPocs);
    // The message carries how many pieces are missing, not how many are held: one short gives 1.
    if (c.noPocs) EXPECT_EQ(m.Events<EventCharacterMsjNoPocs>()[0]->pocs, pieces - c.have);
    EXPECT_EQ(int(m.Events<EventCharacterMsjOtherHorror>().size()), c.otherHorror);
    EXPECT_EQ(int(m.Events<EventTryTransformInPortal>().size()), c.inPortal);
    EXPECT_EQ(C(a).stat_Summons, savedA.stat_Summons + c.inits);
    EXPECT_EQ(C(a).pieceOfCostumeCount, c.have);  // spent only when the transformation completes
    C(a) = savedA;
    C(b) = savedB;
  }
}


// ---- status per tick ----------------------------------------------------------------

TEST_F(CombatRulesTest, TimersFireOnceWhenTheyCrossZeroAndNotAtZero) {
  const FP dt = m.F().DeltaTime();
  // Dying time exactly 0: nothing; crossing 0: the defeat without the forced death.
  C(b).isDying = true;
  C(b).timeDying = fp::Zero;
  m.ClearEvents();
  m.Tick();
  EXPECT_TRUE(C(b).isDying);
  EXPECT_TRUE(m.Events<EventPlayerDefeated>().empty());
  // One raw unit less than a tick, so the tick takes the timer from above zero to just below it.
  // That crossing triggers the defeat, whereas a timer resting at 0, as above, means no countdown
  // is running.
  C(b).timeDying = dt - Raw(1);
  // The recorded killer is what the defeat event later names as its source, although no one deals
  // damage in this tick.
  C(b).killer = a;
  m.Tick();
  EXPECT_TRUE(C(b).isKilled);
  EXPECT_FALSE(C(b).isDying);
  ASSERT_EQ(m.Events<EventCharacterDead>().size(), 1u);
  EXPECT_FALSE(m.Events<EventCharacterDead>()[0]->forceDead);
  EXPECT_EQ(m.Events<EventPlayerDefeated>()[0]->sourcePlayer, a);

  // Oxygen running out with no hiding place known: only the oxygen and
  // recovery times change; the character stays hidden.
  C(a).isHide = true;
  // Half a tick of oxygen, so it runs out within one tick; the result must be exactly 0 and not
  // the negative remainder.
  C(a).currentOxygenTime = dt / FP::FromInt(2);
  m.Get<Parkour>(a)->currentInteractable = {};
  m.ClearEvents();
  m.Tick();
  EXPECT_EQ(C(a).currentOxygenTime, fp::Zero);
  EXPECT_TRUE(C(a).isHide);
  EXPECT_TRUE(m.Events<EventCharacterHideOutNoOxygenClosetAction>().empty());
  EXPECT_GT(C(a).currentRecoverTime, fp::Zero);
}

TEST_F(CombatRulesTest, SprayNamesTheLayerItHitsOrNone) {
  // West: the hall's wall, part of the floor plan (layer 8), a unit and a half away.
  C(a).fullRotation = {FP::FromInt(270), fp::Zero};
  m.ClearEvents();
  In([&](Frame& f) { CharacterStatusSystem::SprayRay(f, a, 3, 4); });
  ASSERT_EQ(m.Events<EventSprayRay>().size(), 1u);
  EXPECT_EQ(m.Events<EventSprayRay>()[0]->sprayHitLayer, 8);
  EXPECT_EQ(m.Events<EventSprayRay>()[0]->sprayIndex, 3);
  // Kept as a copy so the next spray, which hits nothing, can be shown to report this same point
  // again.
  const FPVector3 point = C(a).sprayHitPoint;
  // Straight up into the open sky: still an event, layer -1, the old point.
  C(a).fullRotation = {FP::FromInt(90), FP::FromInt(89)};
  m.ClearEvents();
  In([&](Frame& f) { CharacterStatusSystem::SprayRay(f, a, 3, 4); });
  ASSERT_EQ(m.Events<EventSprayRay>().size(), 1u);
  EXPECT_EQ(m.Events<EventSprayRay>()[0]->sprayHitLayer, -1);
  EXPECT_EQ(m.Events<EventSprayRay>()[0]->sprayHitPoint, point);
}

}  // namespace
}  // namespace ht::testing
