// Scripted fights on the game's content, every input through the players'
// wire input and every gift of an item through the match's own signals (the
// fixture's script), so each run replays to one checksum in every session
// kind: a solo duel with the nail popper (fire rate, series, reload, flying
// projectiles, head and body shots, the immediate defeat with ranks), a duos
// fight in which the downed kid's things fall to the floor and its friend
// helps it up, the horror summoned, stunned and turned back, and a heal kit
// used and abandoned.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "platform/simengine/engine_components.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/events.h"
#include "simulation/model/heal_items.h"
#include "simulation/model/input.h"
#include "simulation/model/interactables.h"
#include "simulation/model/signals.h"
#include "simulation/model/singletons.h"
#include "simulation/model/weapons.h"
#include "simulation/rules/tests/match_fixture.h"
#include "simulation/rules/weapon_system.h"

namespace ht::testing {
namespace {

enum Button { kAim, kCrouch, kHealFriend, kHorrorAbility, kHorrorSummon, kMelee, kRanged, kWeapon };
constexpr int32_t kNailPopper = 3;
// Gifts come once every player (four at most) has joined.
constexpr int32_t kGiftTick = 13;

// The ammunition count, read without adding an entry as GetAmmo would.
int32_t AmmoOf(MatchFixture& m, EntityRef character, int32_t weaponId) {
  auto list = m.F().ResolveList(m.Get<CharacterFields>(character)->ammunitionInventoryPtr);
  for (int32_t i = 0; i < list.Count(); ++i)
    if (list[i].WeaponId == weaponId) return list[i].Amount;
  return 0;
}

void JoinAll(MatchFixture& m, int players) {
  for (int p = 0; p < players; ++p) m.Join(p);
  while (m.F().Number() <= kGiftTick) m.Tick();
}

EntityRef CharacterOfPlayer(Frame& f, int p) {
  for (EntityRef e : f.Filter<CharacterFields>())
    if (f.Get<CharacterFields>(e)->Player == PlayerRef::FromIndex(p)) return e;
  return {};
}

// What a pickup rule would do: the character takes a weapon lying there.
void GiveWeapon(Frame& f, int p, int32_t id, int32_t ammo) {
  const EntityRef pickup = f.Create();
  WeaponFields w{};
  w.data.id = id;
  f.Add<WeaponFields>(pickup, w);
  f.Signal(&ISignalOnSetRangedWeapon::OnSetRangedWeapon, CharacterOfPlayer(f, p), pickup, ammo,
           QBoolean(false));
  f.Destroy(pickup);
}

void GiveHealKit(Frame& f, int p) {
  const GameInfoData::HealItem& kit = MasterData::gameInfoData()->listHealItems[0];
  const EntityRef pickup = f.Create();
  HealFields h{};
  h.healData.healId = kit.idHealItem;
  h.healData.healMode = kit.healMode;
  h.healData.recover = kit.recover;
  h.healData.time = kit.time;
  h.healData.maxAmount = kit.maxAmount;
  h.healData.amount = kit.maxAmount;
  f.Add<HealFields>(pickup, h);
  f.Signal(&ISignalOnSetHealItem::OnSetHealItem, CharacterOfPlayer(f, p), pickup, QBoolean(false));
  f.Destroy(pickup);
}

WireInput Facing(FP yaw) {
  Input angles;
  angles.SetFullRotation({yaw, fp::Zero});
  WireInput w;
  w.AngleX = angles.AngleX;
  w.AngleY = angles.AngleY;
  return w;
}

WireInput With(WireInput w, std::initializer_list<Button> down, uint8_t slot = 0) {
  for (Button b : down) w.SetDown(b, true);
  w.WeaponSlot = slot;
  return w;
}

// The east hall of the test map, two teams facing each other along x; the
// first character of each team stands half a unit to its spawn's left, so
// the two first ones face each other on one line (z = 8).
MatchOptions Hall(GameExtraData::GameMode mode, int players, std::function<void(Frame&)> script) {
  MatchOptions o;
  o.mode = mode;
  o.totalPlayers = players;
  o.playersInTeam = mode == GameExtraData::GameMode::Duos ? 2 : 1;
  o.spawns = {{{FP::FromInt(7), fp::Zero, FP::FromRaw(7 * 65536 + 32768)}, FP::FromInt(90)},
              {{FP::FromInt(15), fp::Zero, FP::FromRaw(8 * 65536 + 32768)}, FP::FromInt(270)}};
  o.script = std::move(script);
  return o;
}

// Ticks between shots: the timer set by a shot is tested before it is run
// down, so a shot falls on the first tick that finds it no longer above 0.
int TicksPerPeriod(FP period, FP dt) {
  int n = 0;
  for (FP t = period; t > fp::Zero; t -= dt) ++n;
  return n + 1;
}

// Ticks until a countdown of `period` started now has run out.
void TickThrough(MatchFixture& m, FP period) { m.Tick(TicksPerPeriod(period, m.F().DeltaTime())); }

void ExpectOneChecksum(MatchFixture& m) {
  const uint64_t local = m.F().Checksum();
  EXPECT_EQ(m.ReplayChecksum(SessionKind::Local), local);
  EXPECT_EQ(m.ReplayChecksum(SessionKind::Predicted, 8), local);
  EXPECT_EQ(m.ReplayChecksum(SessionKind::SyncTest), local);
}

TEST(CombatDuelTest, SoloDuelFiresSeriesReloadsHitsAndEndsWithRanks) {
  auto options = Hall(GameExtraData::GameMode::Solo, 2, [](Frame& f) {
    if (f.Number() == kGiftTick) {
      GiveWeapon(f, 0, kNailPopper, 60);
      GiveWeapon(f, 1, kNailPopper, 60);
    }
  });
  // Light bullets, so that the target lives through more than one series.
  options.editCatalogue = [](GameInfoData& info) {
    info.listWeapons[kNailPopper].rarities[0].bulletDamage = FP::FromInt(5);
  };
  MatchFixture m(options);
  JoinAll(m, 2);
  const EntityRef shooter = m.CharacterOf(0);
  const EntityRef target = m.CharacterOf(1);
  const WireInput east = Facing(FP::FromInt(90));
  m.SetInput(0, With(east, {kWeapon}, 1));
  m.SetInput(1, Facing(FP::FromInt(270)));
  m.Tick(2);
  ASSERT_EQ(m.Get<CharacterFields>(shooter)->selectedItem, 1);
  const int32_t ammoBefore = AmmoOf(m, shooter, kNailPopper);

  m.ClearEvents();
  std::vector<int32_t> shotTicks;
  std::map<int32_t, const EventCharacterDoDamage*> hits;
  m.SetInput(0, With(east, {kRanged}));
  const auto& rarity = MasterData::gameInfoData()->GetWeaponRarity(kNailPopper, 0);
  // Six shots, the reload, and the next series (crouched: body shots).
  for (int t = 0; t < 900 && !m.Get<CharacterFields>(target)->isKilled; ++t) {
    if (t == 150) m.SetInput(0, With(east, {kRanged, kCrouch}));
    if (t == 151) m.SetInput(0, With(east, {kRanged}));
    const size_t before = m.Events<EventShotProjectile>().size();
    m.Tick();
    if (m.Events<EventShotProjectile>().size() > before) shotTicks.push_back(m.F().Number());
  }
  const FP dt = m.F().DeltaTime();
  ASSERT_GE(shotTicks.size(), 8u);
  const int between = TicksPerPeriod(rarity.fireRate, dt);
  for (size_t i = 1; i < 6; ++i) EXPECT_EQ(shotTicks[i] - shotTicks[i - 1], between) << i;
  // After the sixth shot the reload pause runs first, then the fire-rate timer.
  EXPECT_EQ(shotTicks[6] - shotTicks[5], TicksPerPeriod(rarity.chargerPause, dt) + between - 1);
  EXPECT_EQ(shotTicks[7] - shotTicks[6], between);

  // Each shot spent one bullet, flew and struck the target.
  const auto damages = m.Events<EventCharacterDoDamage>();
  ASSERT_FALSE(damages.empty());
  const CharacterFields& s = *m.Get<CharacterFields>(shooter);
  const FP base = s.damageFactorRanged * rarity.bulletDamage;
  EXPECT_TRUE(damages.front()->headShot);  // standing, the line of fire is above the neck
  EXPECT_EQ(damages.front()->amount, base * MasterData::gameInfoData()->gameplay.headShotFactor);
  EXPECT_FALSE(damages.back()->headShot);  // crouched, below it
  EXPECT_EQ(damages.back()->amount, base);
  for (const auto* d : damages) EXPECT_EQ(d->targetCharacter, target);
  EXPECT_EQ(AmmoOf(m, shooter, kNailPopper),
            ammoBefore - int32_t(m.Events<EventShotProjectile>().size()));

  // Solo: down at 0 health is the defeat, at once, ranked, and the match ends.
  const CharacterFields& t = *m.Get<CharacterFields>(target);
  EXPECT_TRUE(t.isKilled);
  EXPECT_FALSE(t.isDying);
  EXPECT_EQ(t.killer, shooter);
  EXPECT_EQ(s.stat_Kills, 1);
  ASSERT_EQ(m.Events<EventCharacterDead>().size(), 1u);
  EXPECT_TRUE(m.Events<EventCharacterDead>()[0]->forceDead);
  ASSERT_EQ(m.Events<EventEndGame>().size(), 1u);
  EXPECT_EQ(t.stat_Rank, 2);
  EXPECT_EQ(s.stat_Rank, 1);
  EXPECT_TRUE(m.F().GetSingleton<SingletonGameController>()->ended);
  ExpectOneChecksum(m);
}

TEST(CombatDuelTest, DuosKidGoesDownDropsItsThingsAndIsHelpedUp) {
  MatchFixture m(Hall(GameExtraData::GameMode::Duos, 4, [](Frame& f) {
    if (f.Number() == kGiftTick) {
      for (int p = 0; p < 4; ++p) GiveWeapon(f, p, kNailPopper, 30);
    }
  }));
  JoinAll(m, 4);
  const WireInput east = Facing(FP::FromInt(90));
  const WireInput west = Facing(FP::FromInt(270));
  m.SetInput(0, With(east, {kWeapon}, 1));
  m.SetInput(1, east);
  m.SetInput(2, west);
  m.SetInput(3, west);
  m.Tick(2);
  m.ClearEvents();
  m.SetInput(0, With(east, {kRanged}));
  EntityRef victim;
  for (int t = 0; t < 600 && !victim; ++t) {
    m.Tick();
    for (EntityRef e : m.Characters())
      if (m.Get<CharacterFields>(e)->isDying) victim = e;
  }
  ASSERT_TRUE(victim);
  m.SetInput(0, east);
  const EntityRef helper = m.CharacterOf(m.Get<CharacterFields>(victim)->Player.Index() == 2 ? 3 : 2);
  const int helperPlayer = m.Get<CharacterFields>(helper)->Player.Index();
  EXPECT_EQ(m.Events<EventOnDyingState>().size(), 1u);
  EXPECT_FALSE(m.Get<CharacterFields>(victim)->isKilled);

  // Half a second later everything it carries lies on the floor.
  TickThrough(m, fp::Half);
  ASSERT_EQ(m.Events<EventOnEndDropAll>().size(), 1u);
  int weapons = 0, ammo = 0;
  for (EntityRef e : m.F().Filter<InteractableFields, Transform3D>()) {
    const InteractableFields& i = *m.Get<InteractableFields>(e);
    if (i.lootType != 2) continue;
    EXPECT_EQ(m.Get<Transform3D>(e)->position.Y, fp::Zero);  // the hall's floor
    if (m.F().Has<WeaponFields>(e)) ++weapons;
    if (m.F().Has<AmmunitionFields>(e)) {
      ++ammo;
      EXPECT_EQ(i.Amount, 30);
    }
  }
  EXPECT_EQ(weapons, 1);
  EXPECT_EQ(ammo, 1);
  EXPECT_EQ(m.Get<CharacterFields>(victim)->selectedItem, 0);
  EXPECT_EQ(AmmoOf(m, victim, kNailPopper), 0);

  // The friend beside it helps it up; it stands with a share of its health.
  ASSERT_EQ(m.Get<CharacterFields>(helper)->dyingFriend, victim);
  m.SetInput(helperPlayer, With(west, {kHealFriend}));
  m.Tick();
  m.SetInput(helperPlayer, west);
  EXPECT_TRUE(m.Get<CharacterFields>(victim)->isHealingByFriend);
  const FP dyingLeft = m.Get<CharacterFields>(victim)->timeDying;
  TickThrough(m, FP::FromInt(MasterData::gameInfoData()->gameplay.timeHealFriend));
  const CharacterFields& v = *m.Get<CharacterFields>(victim);
  EXPECT_FALSE(v.isDying);
  EXPECT_FALSE(v.isKilled);
  EXPECT_EQ(v.timeDying, dyingLeft);  // the dying time stood still while it was helped
  EXPECT_EQ(v.currentHealthPoints,
            v.maxHealthPoints * MasterData::gameInfoData()->gameplay.factorHealthRecoverByHeal);
  const auto helped = m.Events<EventOnHelpingDying>();
  ASSERT_FALSE(helped.empty());
  EXPECT_TRUE(helped.back()->finish);
  EXPECT_FALSE(m.F().GetSingleton<SingletonGameController>()->ended);
  ExpectOneChecksum(m);
}

TEST(CombatDuelTest, HorrorIsSummonedStunnedAndTurnsBack) {
  auto options = Hall(GameExtraData::GameMode::Solo, 2, [](Frame& f) {
    if (f.Number() == kGiftTick) {
      GiveWeapon(f, 1, kNailPopper, 60);
      for (int i = 0; i < MasterData::CurrentMap().piecesHorror; ++i)
        f.Signal(&ISignalOnCollectPieceOfCostume::OnCollectPieceOfCostume, CharacterOfPlayer(f, 0));
    }
  });
  // A small shock bar, so that a few hits stun it.
  options.editCatalogue = [](GameInfoData& info) { info.listHorrors[0].maxHealth = FP::FromInt(30); };
  MatchFixture m(options);
  JoinAll(m, 2);
  const EntityRef kid = m.CharacterOf(0);
  const WireInput east = Facing(FP::FromInt(90));
  const WireInput west = Facing(FP::FromInt(270));
  m.SetInput(0, east);
  m.SetInput(1, With(west, {kWeapon}, 1));
  m.Tick(2);
  const int32_t pieces = m.Get<CharacterFields>(kid)->pieceOfCostumeCount;
  ASSERT_GE(pieces, 1);

  m.ClearEvents();
  m.SetInput(0, With(east, {kHorrorSummon}));
  m.Tick();
  m.SetInput(0, east);
  EXPECT_EQ(m.Events<EventCharacterInitTurnIntoBoss>().size(), 1u);
  EXPECT_EQ(m.Get<CharacterFields>(kid)->pieceOfCostumeCount, pieces);  // spent when it completes
  TickThrough(m, MasterData::gameInfoData()->gameplay.horrorTransform);
  const CharacterFields& h = *m.Get<CharacterFields>(kid);
  ASSERT_TRUE(h.isBoss);
  EXPECT_EQ(h.pieceOfCostumeCount, pieces - MasterData::CurrentMap().piecesHorror);
  EXPECT_EQ(m.Events<EventCharacterTurnIntoBoss>().size(), 1u);

  // Shots fill the bar instead of hurting; the filling hit stuns it.
  const FP health = h.currentHealthPoints;
  m.SetInput(1, With(west, {kRanged}));
  for (int t = 0; t < 300 && !h.inShock; ++t) m.Tick();
  ASSERT_TRUE(h.inShock);
  m.SetInput(1, west);
  EXPECT_EQ(h.currentHealthPoints, health);
  EXPECT_GE(h.currentShockPoints, FP::FromInt(30));
  const auto shocks = m.Events<EventBossInShock>();
  ASSERT_EQ(shocks.size(), 1u);
  EXPECT_TRUE(shocks[0]->active);
  TickThrough(m, MasterData::gameInfoData()->gameplay.timeShockHorror);
  EXPECT_FALSE(h.inShock);
  EXPECT_EQ(h.currentShockPoints, fp::Zero);

  // Summon pressed as the horror turns it back on the next tick.
  m.SetInput(0, With(east, {kHorrorSummon}));
  m.Tick(2);
  m.SetInput(0, east);
  EXPECT_FALSE(h.isBoss);
  EXPECT_EQ(h.currentHealthPoints, health);
  ExpectOneChecksum(m);
}

TEST(CombatDuelTest, HealKitIsUsedOverItsTimeAndAbandonedBySelectingAnotherSlot) {
  MatchFixture m(Hall(GameExtraData::GameMode::Solo, 2, [](Frame& f) {
    if (f.Number() == kGiftTick) {
      GiveHealKit(f, 0);
      f.Signal(&ISignalOnCharacterDamage::OnCharacterDamage, CharacterOfPlayer(f, 1),
               CharacterOfPlayer(f, 0), FP::FromInt(60), FPVector3{});
    }
  }));
  JoinAll(m, 2);
  const EntityRef kid = m.CharacterOf(0);
  const WireInput east = Facing(FP::FromInt(90));
  m.SetInput(0, With(east, {kWeapon}, 1));
  m.Tick(2);
  const CharacterFields& c = *m.Get<CharacterFields>(kid);
  ASSERT_EQ(c.selectedItem, 1);
  const FP hurt = c.currentHealthPoints;
  ASSERT_LT(hurt, c.maxHealthPoints);
  const GameInfoData::HealItem& kit = MasterData::gameInfoData()->listHealItems[0];
  const FP dt = m.F().DeltaTime();

  // One use: the press starts it, the item's time completes it.
  m.SetInput(0, With(east, {kRanged}));
  m.Tick();
  m.SetInput(0, east);
  EXPECT_TRUE(c.isHealing);
  const int useTicks = TicksPerPeriod(kit.time, dt) - 1;
  m.Tick(useTicks - 2);
  EXPECT_EQ(c.currentHealthPoints, hurt);
  m.Tick();
  EXPECT_EQ(c.currentHealthPoints, FPMath::Min(c.maxHealthPoints, hurt + c.maxHealthPoints * kit.recover));
  EXPECT_FALSE(c.isHealing);
  const Inventory* slot = WeaponSystem::GetItem(m.F(), c, 1);
  EXPECT_EQ(slot->heal.amount, kit.maxAmount - 1);

  // A second use abandoned by selecting the melee slot keeps its item and restarts from 0.
  m.RunInTick([&](Frame& f) {
    f.Signal(&ISignalOnCharacterDamage::OnCharacterDamage, m.CharacterOf(1), kid, FP::FromInt(60),
             FPVector3{});
  });
  m.SetInput(0, With(east, {kRanged}));
  m.Tick();
  m.SetInput(0, east);
  m.Tick(30);
  EXPECT_GT(slot->heal.timer, fp::Zero);
  m.SetInput(0, With(east, {kWeapon}, 0));
  m.Tick();
  m.SetInput(0, east);
  EXPECT_FALSE(c.isHealing);
  EXPECT_EQ(slot->heal.timer, fp::Zero);
  EXPECT_EQ(slot->heal.amount, kit.maxAmount - 1);
  EXPECT_EQ(c.selectedItem, 0);
}

}  // namespace
}  // namespace ht::testing
