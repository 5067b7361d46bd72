// The kids' abilities on their own: speed bonuses given and taken back to
// the raw unit, the clocks and their pause while a kid is the horror,
// regeneration's delay and rate, the on/off lines of RunAway and
// CanOnlyBeOne, and entities that carry an ability without the rest of a
// character.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "simulation/model/abilities.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/events.h"
#include "simulation/model/signals.h"
#include "simulation/model/game_info_data.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/heal_items.h"
#include "simulation/model/weapons.h"
#include "simulation/rules/abilty_system.h"
#include "simulation/rules/tests/match_fixture.h"
#include "simulation/rules/tests/system_rig.h"
#include "simulation/rules/weapon_system.h"

namespace ht {
namespace {

FP Raw(int64_t r) { return FP::FromRaw(r); }

using SpeedLog = std::vector<std::pair<EntityRef, int64_t>>;

// A base speed just above 5 and a factor of 0.3: the bonus given floors
// 98305.3 raw to 98305, the product of the negated base floors to -98306.
constexpr int64_t kBase = 5 * 65536 + 1;
constexpr int64_t kFactor = 19661;
constexpr int64_t kBonus = (kBase * kFactor) >> 16;
constexpr int64_t kNegatedBonus = (-kBase * kFactor) >> 16;
static_assert(kBonus == 98305 && kNegatedBonus == -98306);

// Stands in for the damage rules, which run before the abilities in the
// damage signal: a hit lowers the target's health by its amount. Records
// every speed change asked for.
struct AbilityProbe : SystemBase, ISignalOnCharacterDamage, ISignalOnUpdateMaxSpeed {
  AbilityProbe() : SystemBase("AbilityProbe") {}
  SpeedLog speed;
  void OnCharacterDamage(Frame& f, EntityRef, EntityRef target, FP amount, FPVector3) override {
    if (CharacterFields* c = f.Get<CharacterFields>(target)) c->currentHealthPoints -= amount;
  }
  void OnUpdateMaxSpeed(Frame&, EntityRef who, FP add) override { speed.push_back({who, add.raw}); }
};

class KidAbilitiesTest : public testing::SystemRig {
 protected:
  KidAbilitiesTest() {
    Start(nullptr, testing::Systems<AbilityProbe, AbiltySystem>());
    probe_ = System<AbilityProbe>(0);
  }
  EntityRef Kid(const char* team = "k") {
    return AddRigCharacter({.player = -1, .at = {}, .slots = -1, .shape = std::nullopt, .controller = true}, [&](CharacterFields& c) {
      c.teamId = QString24(team);
      c.baseMaxSpeed = c.maxSpeed = Raw(kBase);
      c.maxHealthPoints = c.currentHealthPoints = FP::FromInt(100);
    });
  }
  template <class A>
  A& Give(EntityRef e, FP p1, FP p2 = fp::Zero, FP p3 = fp::Zero) {
    A a{};
    a.parameters = {p1, p2, p3};
    f_.Add(e, a);
    return *f_.Get<A>(e);
  }
  template <class A>
  ParamAbilities& P(EntityRef e) {
    return f_.Get<A>(e)->parameters;
  }
  void Hit(EntityRef source, EntityRef target, FP amount) {
    f_.Signal(&ISignalOnCharacterDamage::OnCharacterDamage, source, target, amount, FPVector3{});
  }
  // Ticks until a timer of `seconds` started now has run out (it fires on
  // the tick that takes it to 0 or below).
  int TicksFor(FP seconds) const {
    const int64_t dt = f_.DeltaTime().raw;
    return int((seconds.raw + dt - 1) / dt);
  }
  SpeedLog TakeSpeed() { return std::exchange(probe_->speed, {}); }

  AbilityProbe* probe_ = nullptr;
};


TEST_F(KidAbilitiesTest, ParkourBonusLastsItsTimeOnceAndStandsStillForTheHorror) {
  const EntityRef kid = Kid();
  Give<AbilityParkour>(kid, Raw(kFactor), FP::FromInt(1));
  f_.Signal(&ISignalOnPassObstacle::OnPassObstacle, kid);
  EXPECT_EQ(TakeSpeed(), (SpeedLog{{kid, kBonus}}));
  EXPECT_EQ(P<AbilityParkour>(kid).Param3, FP::FromInt(1));

  Tick(TicksFor(fp::Half));
  f_.Signal(&ISignalOnPassObstacle::OnPassObstacle, kid);
  EXPECT_TRUE(TakeSpeed().empty()) << "a second obstacle neither stacks nor extends the bonus";
  const FP left = P<AbilityParkour>(kid).Param3;
  EXPECT_LT(left, fp::Half + f_.DeltaTime());

  C(kid).isBoss = true;
  Tick(TicksFor(FP::FromInt(2)));
  EXPECT_EQ(P<AbilityParkour>(kid).Param3, left) << "the clock stands still while the kid is the horror";
  EXPECT_TRUE(TakeSpeed().empty());

  C(kid).isBoss = false;
  Tick(TicksFor(left) - 1);
  EXPECT_TRUE(TakeSpeed().empty());
  Tick();
  EXPECT_EQ(TakeSpeed(), (SpeedLog{{kid, kNegatedBonus}}));
  EXPECT_EQ(P<AbilityParkour>(kid).Param3, fp::Zero);

  f_.Signal(&ISignalOnPassObstacle::OnPassObstacle, kid);
  EXPECT_EQ(TakeSpeed(), (SpeedLog{{kid, kBonus}})) << "once it is over, the next obstacle starts it again";
}

TEST_F(KidAbilitiesTest, SurviveInstinctWalkStopsAtTheHorrorAndSkipsHorrors) {
  // In the engine's order: a holder, a holder marked as the horror, the
  // horror itself (a holder left from its kid days), a holder after it, and
  // a horror without the ability.
  const EntityRef first = Kid();
  const EntityRef marked = Kid();
  const EntityRef horror = Kid();
  const EntityRef after = Kid();
  const EntityRef plain = Kid();
  for (EntityRef e : {first, marked, horror, after}) Give<AbilitySurviveInstint>(e, Raw(kFactor));
  C(marked).isBoss = true;

  struct Case {
    const char* what;
    EntityRef horror;
    SpeedLog enter, exit;
  } cases[] = {
      {"a horror holding the ability stops the walk at itself", horror,
       {{first, kBonus}}, {{first, kNegatedBonus}}},
      {"a horror without it lets every other holder have it", plain,
       {{first, kBonus}, {horror, kBonus}, {after, kBonus}},
       {{first, kNegatedBonus}, {horror, kNegatedBonus}, {after, kNegatedBonus}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    C(c.horror).isBoss = true;
    f_.Signal(&ISignalOnEnterBossMode::OnEnterBossMode, c.horror);
    EXPECT_EQ(TakeSpeed(), c.enter);
    C(c.horror).isBoss = false;  // the set-up back into a kid runs before the signal
    f_.Signal(&ISignalOnExitBossMode::OnExitBossMode, c.horror);
    EXPECT_EQ(TakeSpeed(), c.exit);
  }
}

TEST_F(KidAbilitiesTest, RegenerationWaitsAfterHitsFromAnyoneButTheHorror) {
  const EntityRef kid = Kid("k");
  const EntityRef horror = Kid("h");
  C(horror).isBoss = true;
  const EntityRef mate = Kid("h");  // the horror's team-mate
  const EntityRef none{};
  // Waits 0.5 s, refills up to 80 %, a full bar in 10 s.
  Give<AbilityAutoRegeneration>(kid, fp::Half, Raw(52429), FP::FromInt(10));
  const FP perTick = C(kid).maxHealthPoints * (f_.DeltaTime() / FP::FromInt(10));
  C(kid).currentHealthPoints = FP::FromInt(50);

  Tick();
  EXPECT_EQ(C(kid).currentHealthPoints, FP::FromInt(50) + perTick) << "no hit yet: no delay";
  ASSERT_EQ(Raised<EventCharacterUpdateHp>().size(), 1u);
  EXPECT_EQ(Raised<EventCharacterUpdateHp>()[0]->healthPoints, C(kid).currentHealthPoints);

  struct Case {
    const char* what;
    EntityRef source;
    bool waits;
  } cases[] = {{"a kid's hit", mate, true},
               {"the horror's hit", horror, false},
               {"a hit from no character", none, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    f_.Get<AbilityAutoRegeneration>(kid)->internalParameters.Param1 = fp::Zero;
    Hit(c.source, kid, fp::Zero);
    const FP before = C(kid).currentHealthPoints;
    Tick(c.waits ? TicksFor(fp::Half) - 1 : 1);
    EXPECT_EQ(C(kid).currentHealthPoints, c.waits ? before : before + perTick);
    if (!c.waits) continue;
    Tick();  // the delay reaches 0 in this tick, and health grows in it
    EXPECT_EQ(C(kid).currentHealthPoints, before + perTick);
  }

  // The last bit is cut to 80 % of the bar; at the line it stops and says nothing more.
  C(kid).currentHealthPoints = Raw(80 * 65536 - 1);
  Tick();
  EXPECT_EQ(C(kid).currentHealthPoints, Raw(52429) * FP::FromInt(100));
  Tick();
  EXPECT_TRUE(Raised<EventCharacterUpdateHp>().empty());

  // While the kid is the horror its regeneration and delay stand still.
  C(kid).currentHealthPoints = FP::FromInt(30);
  Hit(mate, kid, fp::Zero);
  C(kid).isBoss = true;
  Tick(TicksFor(FP::FromInt(1)));
  EXPECT_EQ(C(kid).currentHealthPoints, FP::FromInt(30));
  EXPECT_EQ(f_.Get<AbilityAutoRegeneration>(kid)->internalParameters.Param1, fp::Half);
}

TEST_F(KidAbilitiesTest, RegenerationWithoutARefillTimeAddsNothing) {
  const EntityRef kid = Kid();
  for (FP time : {fp::Zero, -FP::FromInt(10)}) {
    SCOPED_TRACE(time.ToString());
    f_.Remove<AbilityAutoRegeneration>(kid);
    Give<AbilityAutoRegeneration>(kid, fp::Zero, fp::One, time);
    C(kid).currentHealthPoints = FP::FromInt(40);
    Tick(3);
    EXPECT_EQ(C(kid).currentHealthPoints, FP::FromInt(40));
  }
}

TEST_F(KidAbilitiesTest, RunAwayTurnsOnBelowItsLineAndOffOnlyAboveIt) {
  const EntityRef kid = Kid("k");
  const EntityRef shooter = Kid("s");
  // Just above 5 x 0.2: 65535.2 raw, floored to 65535 (the negated product would be -65536).
  const int64_t bonus = (kBase * 13107) >> 16;
  Give<AbilityByLegs>(kid, fp::Half, Raw(13107));  // the line: 50 of 100

  struct Case {
    const char* what;
    int64_t healthAfter;  // raw, once the hit is taken
    bool onBefore;
    bool onAfter;
    SpeedLog speed;
  } hits[] = {
      {"a hit to exactly the line changes nothing", 50 * 65536, false, false, {}},
      {"a hit just below the line turns it on", 50 * 65536 - 1, false, true, {{kid, bonus}}},
      {"a hit while it is on gives no second bonus", 10 * 65536, true, true, {}},
  };
  for (const Case& c : hits) {
    SCOPED_TRACE(c.what);
    P<AbilityByLegs>(kid).Param3 = c.onBefore ? fp::One : fp::Zero;
    C(kid).currentHealthPoints = Raw(c.healthAfter + 65536);
    Hit(shooter, kid, fp::One);
    EXPECT_EQ(P<AbilityByLegs>(kid).Param3, c.onAfter ? fp::One : fp::Zero);
    EXPECT_EQ(TakeSpeed(), c.speed);
  }

  // On: health back to the line keeps it; one raw unit above takes back
  // exactly the bonus given.
  C(kid).currentHealthPoints = FP::FromInt(50);
  Tick();
  EXPECT_TRUE(TakeSpeed().empty());
  EXPECT_EQ(P<AbilityByLegs>(kid).Param3, fp::One);
  C(kid).currentHealthPoints = Raw(50 * 65536 + 1);
  Tick();
  EXPECT_EQ(TakeSpeed(), (SpeedLog{{kid, -bonus}}));
  EXPECT_EQ(P<AbilityByLegs>(kid).Param3, fp::Zero);
}

TEST_F(KidAbilitiesTest, CanOnlyBeOneIsDecidedAtDefeatsOnly) {
  std::vector<EntityRef> kids;
  for (int i = 0; i < 4; ++i) kids.push_back(Kid());
  Give<AbilityCanOnlyBeOne>(kids[0], FP::FromInt(2), Raw(6553), fp::Half);
  Tick(5);
  EXPECT_EQ(P<AbilityCanOnlyBeOne>(kids[0]).Param3, fp::Half) << "the catalogue's value until a defeat";

  auto defeat = [&](EntityRef who) {
    C(who).isKilled = true;  // the status rules mark it before the abilities hear of it
    f_.Signal(&ISignalOnCharacterDefeated::OnCharacterDefeated, kids[0], who, QBoolean(false),
              QBoolean(true), QBoolean(false));
  };
  defeat(kids[3]);
  EXPECT_EQ(P<AbilityCanOnlyBeOne>(kids[0]).Param3, fp::Zero) << "3 left: more than 2";
  defeat(kids[2]);
  EXPECT_EQ(P<AbilityCanOnlyBeOne>(kids[0]).Param3, fp::One) << "2 left";
  C(kids[2]).isKilled = false;  // a later defeat counts again
  defeat(kids[1]);
  EXPECT_EQ(P<AbilityCanOnlyBeOne>(kids[0]).Param3, fp::One);
}

TEST_F(KidAbilitiesTest, FirstTimesStartsAtTheFirstSetUpAndRunsDownOnlyForAKid) {
  const EntityRef kid = Kid();
  Give<AbilityFirstTimes>(kid, Raw(16384), FP::FromInt(1), fp::Zero);
  Tick(3);
  EXPECT_EQ(P<AbilityFirstTimes>(kid).Param3, fp::Zero) << "no bonus time without a first set-up (bots)";
  f_.Signal(&ISignalOnCheckInitSkills::OnCheckInitSkills, kid);
  EXPECT_EQ(P<AbilityFirstTimes>(kid).Param3, FP::FromInt(1));
  C(kid).isBoss = true;
  Tick(10);
  EXPECT_EQ(P<AbilityFirstTimes>(kid).Param3, FP::FromInt(1));
  C(kid).isBoss = false;
  Tick(TicksFor(FP::FromInt(1)) + 3);
  EXPECT_EQ(P<AbilityFirstTimes>(kid).Param3, fp::Zero) << "never below 0";
}

TEST_F(KidAbilitiesTest, AbilitiesOnAnEntityThatIsNoCharacterDoNothing) {
  const EntityRef bare = f_.Create();
  const EntityRef kid = Kid();
  Give<AbilityParkour>(bare, fp::One, fp::One, fp::One);
  Give<AbilityFirstTimes>(bare, fp::One, fp::One, fp::One);
  Give<AbilityAutoRegeneration>(bare, fp::Zero, fp::One, fp::One);
  Give<AbilityByLegs>(bare, fp::One, fp::One, fp::One);
  Give<AbilitySurviveInstint>(bare, fp::One);
  Give<AbilityCanOnlyBeOne>(bare, fp::One, fp::One);
  f_.Signal(&ISignalOnPassObstacle::OnPassObstacle, bare);
  Hit(kid, bare, fp::One);
  Hit(bare, kid, fp::One);
  f_.Signal(&ISignalOnEnterBossMode::OnEnterBossMode, kid);
  f_.Signal(&ISignalOnExitBossMode::OnExitBossMode, kid);
  f_.Signal(&ISignalOnCheckInitSkills::OnCheckInitSkills, bare);
  f_.Signal(&ISignalOnCharacterDefeated::OnCharacterDefeated, kid, kid, QBoolean(false), QBoolean(false),
            QBoolean(false));
  Tick(3);
  EXPECT_TRUE(probe_->speed.empty());
  EXPECT_EQ(P<AbilityParkour>(bare).Param3, fp::One);
  EXPECT_EQ(P<AbilityCanOnlyBeOne>(bare).Param3, fp::One) << "one character, not killed";
}

// ---- on the game's own content, through the set-up and the transformation ----

// Turns player p's kid into the horror through its summon button's road and
// ticks until the transformation is done.
void BecomeTheHorror(testing::MatchFixture& m, EntityRef kid) {
  m.Get<CharacterFields>(kid)->pieceOfCostumeCount = MasterData::CurrentMap().piecesHorror;
  m.RunInTick([&](Frame& f) { f.Signal(&ISignalOnInputPressHorrorSummon::OnInputPressHorrorSummon, kid); });
  m.TickSeconds(MasterData::gameInfoData()->gameplay.horrorTransform);
  m.Tick();
}

TEST(KidAbilitiesMatchTest, TheHorrorKeepsItsKidAbilitiesAndTheirBonusesFollowItsRebuiltSpeed) {
  testing::MatchFixture m;
  m.Join(0);
  m.Join(1);
  const EntityRef kid = m.CharacterOf(0);
  ASSERT_TRUE(m.F().Has<AbilityParkour>(kid)) << "kid 0 runs parkour";
  m.F().Add(kid, AbilityByLegs{});  // and, for this test, runs away too
  auto* legs = m.Get<AbilityByLegs>(kid);
  legs->parameters = {fp::Half, Raw(13107), fp::Zero};
  const FP kidBase = m.Get<CharacterFields>(kid)->baseMaxSpeed;
  const FP parkour = m.Get<AbilityParkour>(kid)->parameters.Param1;

  m.RunInTick([&](Frame& f) {
    f.Signal(&ISignalOnPassObstacle::OnPassObstacle, kid);
    CharacterFields& c = *f.Get<CharacterFields>(kid);
    c.currentHealthPoints = c.maxHealthPoints * Raw(16384);  // a quarter of the bar
    f.Signal(&ISignalOnCharacterDamage::OnCharacterDamage, m.CharacterOf(1), kid, fp::One, FPVector3{});
  });
  const FP runAway = kidBase * Raw(13107);
  ASSERT_EQ(m.Get<AbilityByLegs>(kid)->parameters.Param3, fp::One);
  EXPECT_EQ(m.Get<CharacterFields>(kid)->maxSpeed, kidBase + kidBase * parkour + runAway);

  BecomeTheHorror(m, kid);
  const CharacterFields* c = m.Get<CharacterFields>(kid);
  ASSERT_TRUE(c->isBoss);
  ASSERT_TRUE(m.F().Has<AbilityParkour>(kid) && m.F().Has<AbilityByLegs>(kid));
  const FP parkourLeft = m.Get<AbilityParkour>(kid)->parameters.Param3;
  EXPECT_GT(parkourLeft, fp::Zero);
  // The horror's speed is rebuilt from its catalogue record; RunAway is still
  // on (a quarter of the kid's bar is below half the horror's), Parkour waits.
  const FP horrorBase = c->baseMaxSpeed;
  EXPECT_EQ(c->maxSpeed, horrorBase + horrorBase * Raw(13107));
  m.Tick(30);
  EXPECT_EQ(m.Get<AbilityParkour>(kid)->parameters.Param3, parkourLeft);

  m.RunInTick([&](Frame& f) { f.Signal(&ISignalOnCharacterTurnIntoKid::OnCharacterTurnIntoKid, kid); });
  c = m.Get<CharacterFields>(kid);
  ASSERT_FALSE(c->isBoss);
  EXPECT_EQ(c->maxSpeed, kidBase + kidBase * parkour + runAway) << "both bonuses are on again";

  // Parkour ends and RunAway turns off after a heal: the kid is back at its
  // base speed, less the raw unit that the negated product can take.
  m.TickSeconds(parkourLeft);
  m.Get<CharacterFields>(kid)->currentHealthPoints = m.Get<CharacterFields>(kid)->maxHealthPoints;
  m.Tick();
  EXPECT_EQ(m.Get<CharacterFields>(kid)->maxSpeed, kidBase + kidBase * parkour + (-kidBase) * parkour);
}

TEST(KidAbilitiesMatchTest, DailyFruitAddsItsShareToApplesOnly) {
  testing::MatchFixture m;
  m.Join(0);
  m.Join(1);
  const EntityRef kid = m.CharacterOf(0);
  constexpr int32_t kApple = 6, kKit = 1;
  struct Case {
    const char* what;
    int32_t healMode;
    bool fruit;
    FP share;  // of the maximum health restored by one use
  } cases[] = {
      {"an apple, with the ability", kApple, true, Raw(13107 + 9830)},
      {"a heal kit, with the ability", kKit, true, Raw(13107)},
      {"an apple, without it", kApple, false, Raw(13107)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m.F().Remove<AbilityDailyFruit>(kid);
    if (c.fruit) {
      AbilityDailyFruit fruit{};
      fruit.parameters.Param1 = Raw(9830);  // 0.15 more
      m.F().Add(kid, fruit);
    }
    CharacterFields& ch = *m.Get<CharacterFields>(kid);
    Inventory& slot = m.F().ResolveList(ch.inventorySlotsPtr)[2];
    slot.InUse = true;
    slot.itemType = InventoryType::Heal;
    slot.heal = {.healId = 1, .healMode = c.healMode, .recover = Raw(13107), .time = fp::One,
                 .timer = fp::Zero, .amount = 2, .maxAmount = 3};
    ch.selectedItem = 2;
    ch.isHealing = true;
    ch.currentHealthPoints = FP::FromInt(10);
    m.TickSeconds(fp::One);
    m.Tick();
    EXPECT_EQ(m.Get<CharacterFields>(kid)->currentHealthPoints,
              FP::FromInt(10) + m.Get<CharacterFields>(kid)->maxHealthPoints * c.share);
  }
}

TEST(KidAbilitiesMatchTest, AnAbilityNumberOutsideTheTwelveAddsNothing) {
  using Abilities = GameInfoData::Character::CharacterAbilities;
  testing::MatchOptions o;
  o.editCatalogue = [](GameInfoData& info) {
    info.listCharacters[0].ability1 = Abilities(12);
    info.listCharacters[0].ability2 = Abilities(-1);
  };
  testing::MatchFixture m(o);
  RuntimePlayer r = testing::MatchFixture::Record(0);
  r.levelKid = 5;
  m.Join(0, r);
  m.Join(1);
  const EntityRef kid = m.CharacterOf(0);
  ASSERT_TRUE(m.Get<CharacterFields>(kid)->hasAbility2);
  const Frame& f = m.F();
  EXPECT_FALSE(f.Has<AbilityParkour>(kid) || f.Has<AbilitySurviveInstint>(kid) ||
               f.Has<AbilityMasterAmmo>(kid) || f.Has<AbilityMasterGunsmith>(kid) ||
               f.Has<AbilitySlippery>(kid) || f.Has<AbilityDailyFruit>(kid) ||
               f.Has<AbilityCanOnlyBeOne>(kid) || f.Has<AbilityDevilPact>(kid) ||
               f.Has<AbilityMadeInChina>(kid) || f.Has<AbilityFirstTimes>(kid) ||
               f.Has<AbilityAutoRegeneration>(kid) || f.Has<AbilityByLegs>(kid));
  m.Tick(30);
  EXPECT_EQ(m.Get<CharacterFields>(kid)->maxSpeed, m.Get<CharacterFields>(kid)->baseMaxSpeed);
}

// Kid 4 makes its own weapon: at level 1 of rarity 1.
testing::MatchFixture& JoinHandmade(testing::MatchFixture& m) {
  RuntimePlayer r = testing::MatchFixture::Record(0);
  r.idKid = 4;
  m.Join(0, r);
  m.Join(1);
  return m;
}

TEST(KidAbilitiesMatchTest, HandmadeGivesAPlayerOneRangedWeaponAtItsFirstSetUpOnly) {
  testing::MatchFixture m;
  JoinHandmade(m);
  const EntityRef kid = m.CharacterOf(0);
  ASSERT_TRUE(m.F().Has<AbilityMadeInChina>(kid));
  const CharacterFields& c = *m.Get<CharacterFields>(kid);
  const Inventory& slot = *WeaponSystem::GetItem(m.F(), c, AbiltySystem::kStartWeaponSlot);
  const int32_t id = slot.weapon.weaponGameData.id;
  EXPECT_TRUE(slot.InUse);
  EXPECT_EQ(slot.itemType, InventoryType::Weapon);
  EXPECT_GE(id, 1);
  EXPECT_LE(id, 4);
  EXPECT_EQ(slot.weapon.weaponGameData.rarity, 1);
  const auto& weapon = MasterData::gameInfoData()->listWeapons[size_t(id)];
  EXPECT_EQ(WeaponSystem::GetAmmo(m.F(), kid, id)->Amount, weapon.rarities[1].bulletMax);
  const auto picks = m.Events<EventCharacterPickItem>();
  ASSERT_EQ(picks.size(), 1u);
  EXPECT_EQ(picks[0]->character, kid);
  EXPECT_EQ(picks[0]->interactable, EntityRef{});
  EXPECT_EQ(picks[0]->weaponId, id);
  EXPECT_EQ(picks[0]->lootType, 1);
  EXPECT_FALSE(WeaponSystem::GetItem(m.F(), *m.Get<CharacterFields>(m.CharacterOf(1)), 1)->InUse)
      << "kid 1 makes nothing";

  // Into the horror and back is no first set-up: no second weapon.
  m.ClearEvents();
  BecomeTheHorror(m, kid);
  m.RunInTick([&](Frame& f) { f.Signal(&ISignalOnCharacterTurnIntoKid::OnCharacterTurnIntoKid, kid); });
  m.Tick();
  EXPECT_TRUE(m.Events<EventCharacterPickItem>().empty());
}

TEST(KidAbilitiesMatchTest, HandmadeOfARarityTheCatalogueLacksGivesTheWeaponWithoutBullets) {
  testing::MatchOptions o;
  o.editCatalogue = [](GameInfoData& info) { info.listCharacters[4].progression[0].p1A1 = FP::FromInt(9); };
  testing::MatchFixture m(o);
  JoinHandmade(m);
  const EntityRef kid = m.CharacterOf(0);
  const Inventory& slot = *WeaponSystem::GetItem(m.F(), *m.Get<CharacterFields>(kid), 1);
  EXPECT_EQ(slot.weapon.weaponGameData.rarity, 9);
  EXPECT_EQ(WeaponSystem::GetAmmo(m.F(), kid, slot.weapon.weaponGameData.id)->Amount, 0);
  m.Tick(60);  // and the match goes on
  EXPECT_FALSE(m.Get<CharacterFields>(kid)->isKilled);
}

// Player p plays kid p: every ability of the catalogue is on the map.
std::vector<EntityRef> ByPlayer(Frame& f) {
  std::vector<EntityRef> out(6);
  for (EntityRef e : f.Filter<CharacterFields>()) {
    const int p = f.Get<CharacterFields>(e)->Player.Index();
    if (p >= 0 && p < 6) out[size_t(p)] = e;
  }
  return out;
}

void Hurt(Frame& f, EntityRef source, EntityRef target, FP amount) {
  f.Signal(&ISignalOnCharacterDamage::OnCharacterDamage, source, target, amount, FPVector3{});
}

TEST(KidAbilitiesMatchTest, AScriptedMatchWithEveryAbilityGivesOneChecksumInEverySessionKind) {
  testing::MatchOptions o;
  o.totalPlayers = 6;
  o.script = [](Frame& f) {
    const std::vector<EntityRef> kid = ByPlayer(f);
    switch (f.Number()) {
      case 40:
        for (EntityRef e : kid) f.Signal(&ISignalOnPassObstacle::OnPassObstacle, e);
        break;
      case 50:  // RunAway (kid 1) goes below its line, Regeneration (kid 2) waits
        Hurt(f, kid[0], kid[1], FP::FromInt(90));
        Hurt(f, kid[3], kid[2], FP::FromInt(75));
        break;
      case 60: {
        CharacterFields* c = f.Get<CharacterFields>(kid[3]);
        c->pieceOfCostumeCount = MasterData::CurrentMap().piecesHorror;
        f.Signal(&ISignalOnInputPressHorrorSummon::OnInputPressHorrorSummon, kid[3]);
        break;
      }
      case 300:
        f.Signal(&ISignalOnCharacterTurnIntoKid::OnCharacterTurnIntoKid, kid[3]);
        break;
      case 320:
        Hurt(f, kid[0], kid[4], FP::FromInt(1000));  // down, then defeated when its time runs out
        break;
      default:
        break;
    }
  };
  testing::MatchFixture m(o);
  for (int p = 0; p < 6; ++p) {
    RuntimePlayer r = testing::MatchFixture::Record(p);
    r.idKid = p;
    r.levelKid = 5;  // the level that brings each kid's second ability
    m.Join(p, r);
  }
  m.TickSeconds(FP::FromInt(10) + FP::FromInt(MasterData::gameInfoData()->gameplay.timeDying));
  const std::vector<EntityRef> kid = ByPlayer(m.F());
  ASSERT_TRUE(m.Get<CharacterFields>(kid[4])->isKilled);
  EXPECT_EQ(m.Get<AbilityByLegs>(kid[1])->parameters.Param3, fp::One);
  const auto& regeneration = m.Get<AbilityAutoRegeneration>(kid[2])->parameters;
  EXPECT_EQ(m.Get<CharacterFields>(kid[2])->currentHealthPoints,
            m.Get<CharacterFields>(kid[2])->maxHealthPoints * regeneration.Param2)
      << "regenerated up to its share";
  EXPECT_EQ(m.Get<AbilityCanOnlyBeOne>(kid[2])->parameters.Param3, fp::Zero) << "five are left";
  // Speeds: Parkour's bonus (kid 0) and SurvieInstint's (kid 5, while kid 3
  // was the horror) came and went, RunAway's (kid 1) is still on.
  auto speedOf = [&](int p) { return m.Get<CharacterFields>(kid[size_t(p)])->maxSpeed; };
  auto cameAndWent = [&](int p, FP factor) {
    const FP base = m.Get<CharacterFields>(kid[size_t(p)])->baseMaxSpeed;
    return base + base * factor + (-base) * factor;
  };
  const FP kid1Base = m.Get<CharacterFields>(kid[1])->baseMaxSpeed;
  EXPECT_EQ(speedOf(0), cameAndWent(0, m.Get<AbilityParkour>(kid[0])->parameters.Param1));
  EXPECT_EQ(speedOf(5), cameAndWent(5, m.Get<AbilitySurviveInstint>(kid[5])->parameters.Param1));
  EXPECT_EQ(speedOf(1), kid1Base + kid1Base * m.Get<AbilityByLegs>(kid[1])->parameters.Param2);

  const uint64_t local = m.F().Checksum();
  EXPECT_EQ(m.ReplayChecksum(SessionKind::Local), local);
  EXPECT_EQ(m.ReplayChecksum(SessionKind::Predicted, 8), local);
  EXPECT_EQ(m.ReplayChecksum(SessionKind::SyncTest), local);
}

}  // namespace
}  // namespace ht
