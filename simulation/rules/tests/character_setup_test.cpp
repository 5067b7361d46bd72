// Character set-up: a player's record becomes a character with its
// catalogue values and abilities on a spawn point; the re-set-up between
// kid and horror keeps what it should; a rejoining player gets its
// character's view back.
#include <gtest/gtest.h>

#include "simulation/model/abilities.h"
#include "simulation/model/bot_components.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/events.h"
#include "simulation/model/loot_zone_spawn.h"
#include "simulation/model/singletons.h"
#include "simulation/rules/character_status_system.h"
#include "simulation/rules/tests/match_fixture.h"

namespace ht::testing {
namespace {

using Abilities = GameInfoData::Character::CharacterAbilities;

// Kid 0 is a gunsmith, kid 1 a parkour runner; neither has a second ability.
void GunsmithCatalogue(GameInfoData& info) {
  info.listCharacters[0].ability1 = Abilities::MasterGunsmith;
  info.listCharacters[1].ability1 = Abilities::Parkour;
  // Each matching step is retyped in place through a reference, not removed, so the other steps
  // keep their positions and no level of either kid grants Ability2. The slot and ability checks
  // below rest on this.
  for (int k = 0; k < 2; ++k)
    for (auto& step : info.listCharacters[size_t(k)].progression)
      if (step.type == GameInfoData::ProgressionType::Ability2)
        step.type = GameInfoData::ProgressionType::None;
}

MatchOptions Gunsmiths() {
  MatchOptions o;
  o.editCatalogue = GunsmithCatalogue;
  return o;
}

// Numbers are compared with the catalogue entry of kid 1 and not with literals, so retuning the
// catalogue does not break the test; only what the record itself sends is checked against fixed
// values.
TEST(CharacterSetupTest, RecordBecomesACharacterWithItsCatalogueValues) {
  MatchFixture m(Gunsmiths());
  RuntimePlayer r = MatchFixture::Record(0);
  r.idKid = 1;
  r.levelKid = 3;
  r.Nickname = "Lumen";
  r.idSkinWeapons = std::vector<int32_t>{11, 12};
  m.SendRecord(0, r);
  m.Tick();
  const EntityRef e = m.CharacterOf(0);
  ASSERT_TRUE(e.IsValid());
  const CharacterFields& c = *m.Get<CharacterFields>(e);
  const GameInfoData::Character& kid = *MasterData::gameInfoData()->GetKid(1);
  // The level must match levelKid in the record: health, speed and the ability's first parameter
  // are all expected from this one lookup.
  const auto progression = kid.GetProgression(3, false);
  EXPECT_EQ(c.nickName.ToString(), "Lumen");
  EXPECT_EQ(c.teamId.ToString(), "team0");
  EXPECT_EQ(c.levelKid, 3);
  EXPECT_EQ(c.levelHorror, 3);
  EXPECT_EQ(c.skins.skinWeapons[0], 11);
  EXPECT_EQ(c.skins.skinWeapons[1], 12);
  EXPECT_EQ(c.skins.skinWeapons[2], 0) << "entries not given keep their values";
  EXPECT_EQ(c.maxHealthPoints, progression.health);
  EXPECT_EQ(c.currentHealthPoints, progression.health);
  EXPECT_EQ(c.maxSpeed, progression.speed);
  EXPECT_EQ(c.acceleration, kid.acceleration);
  // Being set up does not make a character connected.
  EXPECT_FALSE(c.connected);
  EXPECT_FALSE(m.Get<IABehaviour>(e)->handleByIA);
  // An index of 0 can belong to a real query, so a new character has to hold -1 and not a zeroed
  // field.
  EXPECT_EQ(c.autofireQueryIndex, -1);
  EXPECT_TRUE(m.F().Has<AbilityParkour>(e));
  EXPECT_EQ(m.Get<AbilityParkour>(e)->parameters.Param1, progression.p1A1);
  EXPECT_EQ(m.F().ResolveList(c.inventorySlotsPtr).Count(), 4);
  const CharacterController3D& controller = *m.Get<CharacterController3D>(e);
  EXPECT_EQ(controller.maxSpeed, progression.speed);
  EXPECT_EQ(controller.gravity.Y, MasterData::gameInfoData()->gameplay.gravity);
  const PhysicsCollider3D& collider = *m.Get<PhysicsCollider3D>(e);
  EXPECT_EQ(collider.shape.type, ShapeType3D::Box);
  EXPECT_EQ(collider.shape.extents, kid.shapeExtents.ToFPVector3());
  EXPECT_EQ(collider.shape.center, kid.shapeCenter.ToFPVector3());
}

TEST(CharacterSetupTest, GunsmithHasAFifthSlotOnlyWhileItHasTheAbility) {
  MatchFixture m(Gunsmiths());
  RuntimePlayer r = MatchFixture::Record(0);
  r.idKid = 0;
  m.SendRecord(0, r);
  m.Tick();
  const EntityRef e = m.CharacterOf(0);
  // Resolved afresh at each call, because the set-ups below change the list's length and a view
  // taken earlier could be out of date.
  auto slots = [&] { return m.F().ResolveList(m.Get<CharacterFields>(e)->inventorySlotsPtr); };
  ASSERT_EQ(slots().Count(), 5);
  EXPECT_EQ(slots()[4].slot, 4);
  EXPECT_FALSE(slots()[4].InUse);
  // The slot count is held twice, as the list's length and in this field, and both must move
  // together: 4 + 1 = 5 here, and 4 again once the ability is gone.
  EXPECT_EQ(m.Get<CharacterFields>(e)->amountOfInventorySlots, 5);

  m.RunInTick([&](Frame& f) { CharacterStatusSystem::SetCharacterFields(f, e, {1}, false, false); });
  EXPECT_EQ(slots().Count(), 5) << "a second set-up adds no sixth slot";

  // Another kid without the ability: the fifth slot goes, with what it held.
  // (Only a first set-up clears the abilities; here the test clears them.)
  slots()[4].itemType = InventoryType::Heal;
  // The set-up takes the kid from skins.idKid, so the new id has to be in place before
  // SetCharacterFields runs.
  m.Get<CharacterFields>(e)->skins.idKid = 1;
  m.RunInTick([&](Frame& f) {
    // Clearing comes before the set-up: the set-up then finds no gunsmith ability to keep a fifth
    // slot for, and adds Parkour from kid 1.
    CharacterStatusSystem::ClearAbilities(f, e);
    CharacterStatusSystem::SetCharacterFields(f, e, {1}, false, false);
  });
  EXPECT_EQ(slots().Count(), 4);
  EXPECT_EQ(m.Get<CharacterFields>(e)->amountOfInventorySlots, 4);
  EXPECT_FALSE(m.F().Has<AbilityMasterGunsmith>(e));
  EXPECT_TRUE(m.F().Has<AbilityParkour>(e));
}

TEST(CharacterSetupTest, HorrorAndBackKeepsHealthAndStatistics) {
  MatchFixture m;
  m.SendRecord(0, MatchFixture::Record(0));
  m.Tick();
  const EntityRef e = m.CharacterOf(0);
  CharacterFields* c = m.Get<CharacterFields>(e);
  // An odd, low value, so that a refill to full health by either of the two set-ups would show.
  c->currentHealthPoints = FP::FromInt(7);
  c->stat_Kills = 2;
  // The first flag chooses the form: true sets the character up as a horror, false as a kid. It
  // runs inside a tick because it changes the frame.
  m.RunInTick([&](Frame& f) { CharacterStatusSystem::SetCharacterFields(f, e, {1}, true, false); });
  // Fetched again after each set-up, so that the checks do not lean on a pointer taken before the
  // character's components were reworked.
  c = m.Get<CharacterFields>(e);
  EXPECT_TRUE(c->isBoss);
  EXPECT_EQ(c->currentBossTime, c->damageMelee);
  // A horror begins with slot 0, the melee slot, selected.
  EXPECT_EQ(c->selectedItem, 0);
  m.RunInTick([&](Frame& f) { CharacterStatusSystem::SetCharacterFields(f, e, {1}, false, false); });
  c = m.Get<CharacterFields>(e);
  EXPECT_FALSE(c->isBoss);
  EXPECT_EQ(c->currentHealthPoints, FP::FromInt(7));
  EXPECT_EQ(c->stat_Kills, 2);
  EXPECT_EQ(c->teamId.ToString(), "team0");
}

TEST(CharacterSetupTest, AbilityAddedTwiceKeepsItsFirstValues) {
  MatchFixture m;
  m.SendRecord(0, MatchFixture::Record(0));
  m.Tick();
  const EntityRef e = m.CharacterOf(0);
  m.RunInTick([&](Frame& f) {
    // Abilities that came with the record go first. Had the kid already owned ability 11, the
    // first add below would be the one ignored and the expected values would be wrong.
    CharacterStatusSystem::ClearAbilities(f, e);
    CharacterStatusSystem::AddCharacterAbility(f, e, 11, FP::FromInt(1), FP::FromInt(2), FP::FromInt(3));
    CharacterStatusSystem::AddCharacterAbility(f, e, 11, FP::FromInt(9), FP::FromInt(9), FP::FromInt(9));
    CharacterStatusSystem::AddBossAbility(f, e, 1, FP::FromInt(4), fp::Zero, fp::Zero);
    CharacterStatusSystem::AddBossAbility(f, e, 7, fp::One, fp::One, fp::One);  // no such ability
  });
  // Param1 is 1 and Param3 is 3, from the first call; a 9 would mean that the second add had
  // overwritten them.
  EXPECT_EQ(m.Get<AbilityByLegs>(e)->parameters.Param1, FP::FromInt(1));
  EXPECT_EQ(m.Get<AbilityByLegs>(e)->parameters.Param3, FP::FromInt(3));
  EXPECT_EQ(m.Get<AbilityLetsLowerTheTemperature>(e)->parameters.Param1, FP::FromInt(4));
  EXPECT_FALSE(m.F().Has<AbilityLookingForSacrifices>(e));
}

TEST(CharacterSetupTest, TeammatesStandLeftAndRightOfOneSpawnPoint) {
  MatchOptions o;
  o.mode = GameExtraData::GameMode::Duos;
  o.playersInTeam = 2;
  MatchFixture m(o);
  // One tick for each record, so that player 0 has claimed its point before player 1 is placed.
  // This order decides who stands on the left.
  for (int p = 0; p < 2; ++p) {
    RuntimePlayer r = MatchFixture::Record(p);
    r.teamId = "duo";
    r.hasTeam = true;
    m.SendRecord(p, r);
    m.Tick();
  }
  const EntityRef a = m.CharacterOf(0);
  const EntityRef b = m.CharacterOf(1);
  const EntityRef spawn = m.Get<CharacterFields>(a)->spawnPoint;
  ASSERT_TRUE(spawn.IsValid());
  EXPECT_EQ(m.Get<CharacterFields>(b)->spawnPoint, spawn);
  const Transform3D at = *m.Get<Transform3D>(spawn);
  // The offset is turned by the point's rotation, so left means the point's left and not the
  // world's. On an unturned point at x = 10 the two stand at 9.5 and 10.5, one unit apart.
  EXPECT_EQ(m.Get<Transform3D>(a)->position, at.position + (at.rotation * FPVector3::Left()) * fp::Half);
  EXPECT_EQ(m.Get<Transform3D>(b)->position, at.position + (at.rotation * FPVector3::Right()) * fp::Half);
  EXPECT_EQ(m.Get<Transform3D>(b)->rotation, at.rotation);
  // Only the first claimed a point.
  int claimed = 0;
  // A point counts as claimed once its teamID is not empty; a second claim by the teammate would
  // make this 2.
  for (EntityRef s : m.F().Filter<SpawnComponent>())
    if (!m.Get<SpawnComponent>(s)->teamID.IsEmpty()) ++claimed;
  EXPECT_EQ(claimed, 1);
}

TEST(CharacterSetupTest, EveryPointClaimedSharesTheFirstOne) {
  MatchOptions o;
  // One point for two players, so the second to be placed finds none free.
  o.spawns.resize(1);
  o.totalPlayers = 2;
  MatchFixture m(o);
  m.SendRecord(0, MatchFixture::Record(0));
  m.SendRecord(1, MatchFixture::Record(1));
  m.Tick();
  const EntityRef spawn = m.F().Filter<SpawnComponent>()[0];
  EXPECT_EQ(m.Get<CharacterFields>(m.CharacterOf(1))->spawnPoint, spawn);
  const Transform3D at = *m.Get<Transform3D>(spawn);
  // The late arrival takes the right-hand place, just as a second teammate would.
  EXPECT_EQ(m.Get<Transform3D>(m.CharacterOf(1))->position,
            at.position + (at.rotation * FPVector3::Right()) * fp::Half);
}

TEST(CharacterSetupTest, RejoiningPlayerGetsItsCharactersViewBack) {
  struct Case {
    const char* name;
    bool dying;
    bool killed;
    bool expectEnd;
  };
  // The state is written straight into the fields instead of being fought out. The killer is set
  // in both cases, so isKilled alone decides whether an end-of-game event is due.
  for (const Case& k : {Case{"dying", true, false, false}, Case{"killed", false, true, true}}) {
    MatchOptions o;
    o.totalPlayers = 2;
    MatchFixture m(o);
    m.Join(0);
    m.Join(1);
    const EntityRef e = m.CharacterOf(0);
    CharacterFields* c = m.Get<CharacterFields>(e);
    c->isDying = k.dying;
    c->isKilled = k.killed;
    c->killer = m.CharacterOf(1);
    const int before = int(m.Characters().size());
    // The exact event counts below must cover the rejoin only, not what the two joins raised.
    m.ClearEvents();
    // A second record from a player who already has a character is what makes this a rejoin.
    m.SendRecord(0, MatchFixture::Record(0));
    m.Tick();
    EXPECT_EQ(int(m.Characters().size()), before) << k.name;
    EXPECT_FALSE(m.Get<CharacterFields>(e)->connected) << k.name;
    // The instance event is raised once more although no character was created: the returning
    // client needs it to build its view.
    ASSERT_EQ(m.Events<EventInstanceCharacter>().size(), 1u) << k.name;
    const auto states = m.Events<EventCharacterForceUpdateState>();
    ASSERT_EQ(states.size(), 1u) << k.name;
    EXPECT_EQ(states[0]->entity, e);
    // A character that is only dying is reported as not dead.
    EXPECT_EQ(bool(states[0]->isDead), k.killed);
    const auto ends = m.Events<EventUpdateEndGame>();
    // Asserted, not expected, because ends[0] is read below and must exist.
    ASSERT_EQ(ends.size(), k.expectEnd ? 1u : 0u) << k.name;
    if (k.expectEnd) {
      EXPECT_EQ(ends[0]->endGameType, EndGameType::KillMe);
      // The winner named to the returning player is the killer's team, here that of player 1.
      EXPECT_EQ(ends[0]->winner.teamId.ToString(), "team1");
      EXPECT_EQ(ends[0]->killed, e);
    }
  }
}

TEST(CharacterSetupTest, RecordsThatGetNoCharacter) {
  // With bots on and a map without seats, a record finds no free seat.
  MatchOptions o;
  o.enableIA = true;
  o.mode = GameExtraData::GameMode::Solo;
  o.editCatalogue = [](GameInfoData& info) { info.listMaps[0].maxPlayers = 0; };
  MatchFixture m(o);
  m.SendRecord(0, MatchFixture::Record(0));
  m.Tick();
  EXPECT_FALSE(m.CharacterOf(0).IsValid());
  // Bytes that are no record are refused before they reach the rules.
  m.SendRecordBytes(1, {0xFF, 0x01});
  m.Tick();
  EXPECT_FALSE(m.CharacterOf(1).IsValid());
}

TEST(CharacterSetupTest, UnknownKidInARecordPlaysTheFirstKid) {
  MatchFixture m;
  RuntimePlayer r = MatchFixture::Record(0);
  r.idKid = 4242;
  r.idHorror = 77;
  m.SendRecord(0, r);
  m.Tick();
  const EntityRef e = m.CharacterOf(0);
  ASSERT_TRUE(e.IsValid());
  const auto& first = MasterData::gameInfoData()->listCharacters.front();
  EXPECT_EQ(m.Get<CharacterFields>(e)->maxHealthPoints, first.GetProgression(1, false).health);
  // Only the values fall back to the first kid. Code that looks a kid up by skins.idKid must
  // therefore be ready for an id the catalogue does not hold.
  EXPECT_EQ(m.Get<CharacterFields>(e)->skins.idKid, 4242) << "the looks stay as sent";
}

}  // namespace
}  // namespace ht::testing
