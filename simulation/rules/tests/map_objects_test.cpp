// The start-of-match draws (chest lottery, loose loot, keys, coin), keys and
// locked doors, the coin, controllable walls and ambience zones.
#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>
#include <vector>

#include "platform/simengine/physics_queries.h"
#include "platform/simengine/physics_system.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/events.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/game_info_data.h"
#include "simulation/model/interactables.h"
#include "simulation/model/loot_zone_spawn.h"
#include "simulation/model/weapons.h"
#include "simulation/rules/chest_system.h"
#include "simulation/rules/controllable_wall_system.h"
#include "simulation/rules/enviroment_sound_system.h"
#include "simulation/rules/interact_system.h"
#include "simulation/rules/key_system.h"
#include "simulation/rules/px_system.h"
#include "simulation/rules/tests/system_rig.h"

namespace ht {
namespace {

// Builds a fixed-point value with 16 fractional bits. The cast truncates towards zero, so half a
// unit is added away from zero first to round to nearest: 0.1 is 6553.6, plus 0.5 is 6554.1,
// giving raw 6554.
FP F(double v) { return FP::FromRaw(int64_t(v * 65536.0 + (v < 0 ? -0.5 : 0.5))); }

// The expected counts hinge on 0.01 being stored slightly low, as raw 655 of 65536. KeptCount
// rounds to nearest: 4 x 50 x 0.01 is 1.9989 and gives 2. ThinnedCount drops the fraction instead:
// 20 weapons with 10% to go is also 1.9989 but gives 1, and 10 with none kept is 9.99 and gives 9.
TEST(LotteryCounts, WorkedExamplesOfTheFixedPointRounding) {
  struct Case {
    const char* name;
    int32_t got, want;
  } cases[] = {
      {"3 chests at 50%: 1.4992 rounds down", ChestSystem::KeptCount(3, 50), 1},
      {"4 chests at 50%", ChestSystem::KeptCount(4, 50), 2},
      {"no chests", ChestSystem::KeptCount(0, 50), 0},
      {"pieces 1.0 at 25%: 3.9978 rounds up", ChestSystem::PieceCount(fp::One, 25), 4},
      {"no pieces", ChestSystem::PieceCount(fp::One, 0), 0},
      {"10 weapons, 90% kept: 100 x 0.01 is below 1", InteractSystem::ThinnedCount(10, 90), 0},
      {"20 weapons, 90% kept", InteractSystem::ThinnedCount(20, 90), 1},
      {"10 weapons, none kept", InteractSystem::ThinnedCount(10, 0), 9},
      {"all kept", InteractSystem::ThinnedCount(10, 100), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

// Fixture for the map object tests. Each test starts the rig, adds its objects and only then
// ticks, because the start-of-match draws run over what exists at the first tick.
class MapObjectsTest : public testing::SystemRig {
 protected:
  MapObjectsTest() {
    info_ = std::make_shared<GameInfoData>();
    GameInfoData::Map map;
    map.maxPlayers = 4;
    // With 10 loose weapons this makes 4 go.
    map.lootWeaponPercent = 50;
    map.lootAmmoPercent = 0;
    GameInfoData::MapZone zone;
    zone.percentChests = 50;
    zone.percentPieces = 25;
    zone.chestCommonAverage = F(50);
    zone.chestRareAverage = F(30);
    zone.chestEpicAverage = F(15);
    zone.chestLegendaryAverage = F(5);
    // A chest's zone number picks a record by its place in this list. The two records differ only
    // in the share of chests kept: 50% in zone 0 and 100% in zone 1.
    map.zones = {zone, zone};
    map.zones[1].percentChests = 100;
    info_->listMaps.push_back(map);
    info_->gameplay.piecesHorrorPlayerMap = fp::One;
    for (int i = 0; i < 4; ++i) {
      GameInfoData::Weapon w;
      w.idWeapons = i;
      // Weapon 0 gets by far the largest weight, so a draw that wrongly included it would show up
      // quickly. The others weigh 10, 20 and 30.
      w.percentChest = i == 0 ? 100 : 10 * i;
      w.bulletsPack = 7 * i;
      info_->listWeapons.push_back(w);
    }
    MasterData::gameInfoData() = info_;
  }
  void StartRig() {
    MasterData::gameInfoData() = info_;
    Start(testing::RigMap("objects", true),
          testing::Systems<PhysicsSystem, InteractSystem, PxSystem, KeySystem, ChestSystem,
                           ControllableWallSystem, EnviromentSoundSystem>());
  }
  // The defaults give a single-use object at the origin, finished after 0.1 seconds. A collider
  // index of -1 means no static collider, which matters to the ammunition thinning.
  EntityRef AddItem(double duration = 0.1, bool reusable = false, int collider = -1) {
    const EntityRef e = AddAt({});
    InteractableFields it;
    it.Duration = F(duration);
    it.IsReusable = reusable;
    it.colliderIndex = collider;
    f_.Add(e, it);
    return e;
  }
  // The zone is stored as given, with no range check, so tests can pass numbers that have no
  // record. A hideout carries both the closet flag and its own component; the lottery test
  // recognises it by the component.
  EntityRef AddChest(int zone, bool hideout = false) {
    const EntityRef e = AddItem();
    InteractableChest c;
    c.zone = zone;
    c.isCloset = hideout;
    f_.Add(e, c);
    if (hideout) f_.Add(e, InteractableHideoutFields{});
    return e;
  }
  EntityRef AddKid(int player) {
    return AddRigCharacter({.player = player, .shape = Shape3D::Box({F(0.3), fp::One, F(0.3)})});
  }
  // Raises the signal directly. A door answers within the call, but keys and the coin take their
  // duration to pick up, so callers tick for that long before checking them.
  void Interact(EntityRef who, EntityRef what) {
    f_.Signal(&ISignalOnInteract::OnInteract, who, what, QBoolean(false), QBoolean(false));
  }
  // Rounds up so the ticks cover the whole duration. With a step of raw 1092, 0.1 seconds is raw
  // 6554: six ticks reach only 6552, so the result is 7.
  int TicksFor(double seconds) {
    const int64_t dt = f_.DeltaTime().raw;
    return int((F(seconds).raw + dt - 1) / dt);
  }
  template <class T>
  int CountOf() {
    int n = 0;
    for (EntityRef e : f_.Filter<T>()) n += e ? 1 : 0;
    return n;
  }

  // The baseline data, shared with MasterData. A test that needs other values changes a copy and
  // publishes that, so this one can be put back afterwards.
  std::shared_ptr<GameInfoData> info_;
};

TEST_F(MapObjectsTest, ChestLotteryKeepsItsShareAndAHideoutThatLosesStays) {
  StartRig();
  std::vector<EntityRef> zone0{AddChest(0), AddChest(0), AddChest(0, true)};
  std::vector<EntityRef> zone1{AddChest(1), AddChest(1)};
  const EntityRef unlisted = AddChest(5);  // no zone record: kept, no pieces
  Tick();
  int kept = 0, pieces = 0;
  // Which chest wins is random, so the checks count survivors. If the hideout wins, it alone is
  // left and counts as kept; if it loses, it is still there beside one plain chest, and only the
  // plain one counts.
  for (EntityRef e : zone0) {
    if (!f_.Exists(e)) continue;
    const InteractableChest& c = *f_.Get<InteractableChest>(e);
    const bool hideout = f_.Has<InteractableHideoutFields>(e);
    EXPECT_FALSE(c.mustBeDestroyed);
    if (!hideout || c.containPoc) ++kept;  // a hideout that lost holds no piece
    pieces += c.containPoc ? 1 : 0;
  }
  EXPECT_EQ(kept, 1);  // 3 x 50%: 1 stays
  EXPECT_EQ(pieces, 1);  // 4 pieces, but only the kept chest gets one
  EXPECT_TRUE(f_.Exists(zone0[2]));  // the hideout is never destroyed
  for (EntityRef e : zone1) {
    ASSERT_TRUE(f_.Exists(e));
    EXPECT_TRUE(f_.Get<InteractableChest>(e)->containPoc);  // 2 kept, 4 pieces: both
  }
  ASSERT_TRUE(f_.Exists(unlisted));
  EXPECT_FALSE(f_.Get<InteractableChest>(unlisted)->containPoc);
}

// Zone numbers come from the map or a restored state: the largest one is a
// zone like any other, not a count of zones to make room for.
TEST_F(MapObjectsTest, ChestLotteryTakesAnyZoneNumber) {
  StartRig();
  // Code that sized a table by the highest zone plus one would overflow here.
  const EntityRef far = AddChest(std::numeric_limits<int32_t>::max());
  const EntityRef none = AddChest(-7);
  // Ordinary chests beside the odd ones show that the lottery still serves a listed zone.
  std::vector<EntityRef> zone1{AddChest(1), AddChest(1)};
  Tick();
  for (EntityRef e : {far, none}) {
    ASSERT_TRUE(f_.Exists(e));  // no zone record: kept, no pieces
    EXPECT_FALSE(f_.Get<InteractableChest>(e)->containPoc);
  }
  for (EntityRef e : zone1) {
    ASSERT_TRUE(f_.Exists(e));
    EXPECT_TRUE(f_.Get<InteractableChest>(e)->containPoc);
  }
}

TEST_F(MapObjectsTest, LooseLootThinningAndPackSizes) {
  StartRig();
  for (int i = 0; i < 10; ++i) f_.Add(AddItem(), WeaponFields{});
  const EntityRef onlyOne = AddItem();
  f_.Add(onlyOne, WeaponFields{});
  f_.Add(onlyOne, AutoDestructItCanOnlyBeOne{});
  std::vector<EntityRef> ammo;
  for (int i = 0; i < 4; ++i) {
    // The other three get index 0, so they can be removed when drawn.
    const EntityRef e = AddItem(0.1, false, i == 0 ? -1 : 0);  // the first has no static collider
    AmmunitionFields a;
    a.ammoData.WeaponId = 2;
    f_.Add(e, a);
    ammo.push_back(e);
  }
  Tick();
  // 10 x 50 x 0.01 is 4.997: 4 go, 6 stay; the one-of item is not drawn.
  EXPECT_EQ(CountOf<WeaponFields>(), 6 + 1);
  EXPECT_TRUE(f_.Exists(onlyOne));
  // 4 x 100 x 0.01 is 3.997: 3 packs are drawn to go, but a drawn pack without
  // a static collider stays.
  const int left = CountOf<AmmunitionFields>();
  // If the pack without a collider is among the 3 drawn, only two go and 2 are left; if it is not,
  // all three others go and 1 is left.
  EXPECT_TRUE(left == 1 || left == 2) << left;
  ASSERT_TRUE(f_.Exists(ammo[0]));
  // The pack size comes from the weapon's record: 7 x 2 for weapon 2.
  EXPECT_EQ(f_.Get<AmmunitionFields>(ammo[0])->ammoData.Amount, 14);
}

TEST_F(MapObjectsTest, RarityAndWeaponDraws) {
  StartRig();
  Tick();
  struct Case {
    const char* name;
    // Applied to weapon 1, the one whose rarity is drawn below; the four weights go to zone 0.
    int minRarity;
    double c, r, e, l;
    std::set<int> allowed;
    bool draws;
  } cases[] = {
      {"all rarities", 0, 50, 30, 15, 5, {0, 1, 2, 3}, true},
      {"epic and up only", 2, 50, 30, 15, 5, {2, 3}, true},
      {"all weights zero: the lowest rarity, no draw", 1, 0, 0, 0, 0, {1}, false},
      {"weights below one: no range to draw in", 0, 0.25, 0.25, 0.25, 0, {0}, false},
      {"only weight of a rarity the weapon lacks", 3, 50, 0, 0, 0, {3}, false},
  };
  for (const Case& c : cases) {
    auto info = std::make_shared<GameInfoData>(*info_);
    info->listWeapons[1].minRarity = GameInfoData::Rarity(c.minRarity);
    auto& z = info->listMaps[0].zones[0];
    z.chestCommonAverage = F(c.c);
    z.chestRareAverage = F(c.r);
    z.chestEpicAverage = F(c.e);
    z.chestLegendaryAverage = F(c.l);
    MasterData::gameInfoData() = info;
    std::set<int> seen;
    // A copy of the generator's state. If the calls below draw nothing, the copy and the live
    // generator still produce the same next number.
    const RNGSession before = f_.RNG();
    // With 200 draws, a rarity of weight 5 in 100 is missed with a chance of about 0.95 to the
    // power 200, or 0.00004.
    for (int i = 0; i < 200; ++i) seen.insert(InteractSystem::GetRandomRarity(f_, 1, 0));
    if (c.draws) {
      EXPECT_EQ(seen, c.allowed) << c.name;
    } else {
      EXPECT_EQ(seen, c.allowed) << c.name;
      RNGSession copy = before;
      EXPECT_EQ(copy.NextUInt(), f_.RNG().NextUInt()) << c.name << ": no draw was made";
    }
  }

  auto info = std::make_shared<GameInfoData>(*info_);
  for (auto& w : info->listWeapons) w.percentChest = 0;
  MasterData::gameInfoData() = info;
  EXPECT_EQ(InteractSystem::GetRandomWeapon(f_), 1);  // a draw of 0 meets the sum 0
  // The zero-weight copy must be replaced before the next draws, or weapon 1 would be the only
  // result.
  MasterData::gameInfoData() = info_;
  std::set<int> weapons;
  for (int i = 0; i < 200; ++i) weapons.insert(InteractSystem::GetRandomWeapon(f_));
  EXPECT_EQ(weapons, (std::set<int>{1, 2, 3}));  // never the melee weapon

  const RNGSession before = f_.RNG();
  // An empty range returns its bound and leaves the generator untouched, as the next two lines
  // check.
  EXPECT_EQ(InteractSystem::RandomRange(f_, 2, 2), 2);
  RNGSession copy = before;
  EXPECT_EQ(copy.NextUInt(), f_.RNG().NextUInt());
  for (int i = 0; i < 50; ++i) {
    // Bounds in the wrong order are swapped, and the upper one stays excluded: 5 and 2 give 2, 3
    // or 4.
    const int v = InteractSystem::RandomRange(f_, 5, 2);
    EXPECT_TRUE(v >= 2 && v < 5) << v;
  }
}

TEST_F(MapObjectsTest, OneKeyOfEachColourAndALockedDoorOpensOnlyWithIt) {
  StartRig();
  std::vector<EntityRef> blue, pink;
  for (int i = 0; i < 3; ++i) {
    blue.push_back(AddItem());
    f_.Add(blue.back(), InteractableKey{1});
  }
  pink.push_back(AddItem());
  f_.Add(pink.back(), InteractableKey{0});
  // Reusable, since the door is tried three times: with no key, with the wrong colour and with the
  // right one.
  const EntityRef door = AddItem(0.1, true);
  InteractableDoorFields d;
  d.colliderIndexClosed = d.colliderIndexOpenIn = d.colliderIndexOpenOut = -1;
  d.isLocked = true;
  d.colorId = 1;
  f_.Add(door, d);
  const EntityRef kid = AddKid(0);
  Tick();
  int blueLeft = 0;
  EntityRef blueKey;
  // The surviving blue key is drawn at random, so it has to be looked up before anyone can pick it
  // up.
  for (EntityRef e : blue)
    if (f_.Exists(e)) ++blueLeft, blueKey = e;
  EXPECT_EQ(blueLeft, 1);
  ASSERT_TRUE(f_.Exists(pink[0]));

  Interact(kid, door);
  EXPECT_FALSE(f_.Get<InteractableDoorFields>(door)->isOpen);  // no key
  Interact(kid, pink[0]);
  Tick(TicksFor(0.1));
  ASSERT_TRUE(f_.Has<KeyPorter>(kid));
  EXPECT_EQ(f_.Get<KeyPorter>(kid)->colorId, 0);
  EXPECT_FALSE(f_.Exists(pink[0]));
  Interact(kid, door);
  EXPECT_FALSE(f_.Get<InteractableDoorFields>(door)->isOpen);  // the wrong colour

  // Carrying a key, the kid cannot take the blue one: it stays for later.
  Interact(kid, blueKey);
  // Waits as long as a successful pickup takes; checking sooner would prove nothing about the
  // refusal.
  Tick(TicksFor(0.1));
  EXPECT_EQ(f_.Get<KeyPorter>(kid)->colorId, 0);
  ASSERT_TRUE(f_.Exists(blueKey));
  const EntityRef other = AddKid(1);
  Interact(other, blueKey);
  Tick(TicksFor(0.1));
  EXPECT_EQ(f_.Get<KeyPorter>(other)->colorId, 1);

  Interact(other, door);
  EXPECT_TRUE(f_.Get<InteractableDoorFields>(door)->isOpen);  // unlocked and opened at once
  EXPECT_FALSE(f_.Get<InteractableDoorFields>(door)->isLocked);
  EXPECT_FALSE(f_.Has<KeyPorter>(other));  // used up
  // One event for the pink key and one for the blue; the refused attempt raises none.
  EXPECT_EQ(Count(EventOnGetKey::kId), 2);
}

TEST_F(MapObjectsTest, OneCoinStaysAndEachCharacterTakesItOnce) {
  StartRig();
  // Reusable, so the coin outlives its first taker and can serve the others.
  for (int i = 0; i < 3; ++i) f_.Add(AddItem(0.1, true), InteractablePX{});
  const EntityRef a = AddKid(0), b = AddKid(1);
  Tick();
  ASSERT_EQ(CountOf<InteractablePX>(), 1);
  EntityRef coin;
  for (EntityRef e : f_.Filter<InteractablePX>()) coin = e;
  for (EntityRef who : {a, a, b}) {
    Interact(who, coin);
    Tick(TicksFor(0.1));
  }
  EXPECT_TRUE(C(a).getPxSpecialCoin);
  EXPECT_TRUE(C(b).getPxSpecialCoin);
  EXPECT_EQ(Count(EventOnGetPx::kId), 2);  // a's second use changes nothing
  // The coin remembers who took it, one entry per character: three uses by a, a and b leave 2.
  EXPECT_EQ(f_.ResolveList(f_.Get<InteractablePX>(coin)->pickeds).Count(), 2);
}

TEST_F(MapObjectsTest, WallsFollowTheirCommandsAndOnlyWalls) {
  StartRig();
  auto wall = [&](bool active) {
    const EntityRef e = AddAt({});
    PhysicsCollider3D collider;
    collider.shape = Shape3D::Box({fp::One, fp::One, fp::One});
    f_.Add(e, collider);
    f_.Add(e, ControllableWall{QBoolean(active)});
    return e;
  };
  const EntityRef on = wall(true), off = wall(false);
  const EntityRef notAWall = AddAt({});
  Tick();
  EXPECT_TRUE(f_.Get<PhysicsCollider3D>(on)->enabled);
  EXPECT_FALSE(f_.Get<PhysicsCollider3D>(off)->enabled);
  raised_.clear();
  // No tick follows these signals, so the colliders must switch within the call itself.
  f_.Signal(&ISignalOnControllableWall::OnControllableWall, on, QBoolean(false));
  f_.Signal(&ISignalOnControllableWall::OnControllableWall, off, QBoolean(true));
  // An entity without the wall component and a null reference must both be ignored, and the
  // component must not be added on the way.
  f_.Signal(&ISignalOnControllableWall::OnControllableWall, notAWall, QBoolean(true));
  f_.Signal(&ISignalOnControllableWall::OnControllableWall, EntityRef{}, QBoolean(true));
  EXPECT_FALSE(f_.Get<PhysicsCollider3D>(on)->enabled);
  EXPECT_TRUE(f_.Get<PhysicsCollider3D>(off)->enabled);
  EXPECT_FALSE(f_.Has<ControllableWall>(notAWall));
}

TEST_F(MapObjectsTest, AmbienceZoneIsTheLastOneEntered) {
  StartRig();
  auto zone = [&](int id, double x) {
    const EntityRef e = AddAt({F(x), fp::Zero, fp::Zero});
    PhysicsCollider3D trigger;
    trigger.shape = Shape3D::Sphere(FP::FromInt(2));
    trigger.isTrigger = true;
    f_.Add(e, trigger);
    EnviromentZone z;
    z.idZone = int16_t(id);
    f_.Add(e, z);
    return e;
  };
  // With radius 2, zone 3 spans x from -2 to 2 and zone 4 from 1 to 5, so they overlap between 1
  // and 2.
  zone(3, 0);
  zone(4, 3);
  const EntityRef kid = AddKid(0);
  // Starts outside both zones, so the first tick shows the value before any zone is entered.
  T(kid).position = {FP::FromInt(-10), fp::Zero, fp::Zero};
  Tick();
  EXPECT_EQ(C(kid).currentZone, 0);
  T(kid).position = {F(-0.5), fp::Zero, fp::Zero};
  Tick();
  EXPECT_EQ(C(kid).currentZone, 3);
  T(kid).position = {F(1.5), fp::Zero, fp::Zero};  // inside both
  Tick();
  EXPECT_EQ(C(kid).currentZone, 4);
  T(kid).position = {FP::FromInt(10), fp::Zero, fp::Zero};
  Tick();
  EXPECT_EQ(C(kid).currentZone, 4);  // leaving changes nothing
  // One event per zone entered. Still being inside zone 3 while entering zone 4 raises nothing
  // more, and neither does leaving.
  EXPECT_EQ(Count(EventCharacterEnterEnviroment::kId), 2);
}

}  // namespace
}  // namespace ht
