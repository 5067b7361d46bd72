// The portal's timeline, who fills the escape timer, and the two match ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/simengine/physics_system.h"
#include "simulation/model/abilities.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/end_game_type.h"
#include "simulation/model/events.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/game_info_data.h"
#include "simulation/model/interactables.h"
#include "simulation/model/loot_zone_spawn.h"
#include "simulation/model/singletons.h"
#include "simulation/rules/portal_system.h"
#include "simulation/rules/teams_system.h"
#include "simulation/rules/tests/system_rig.h"

namespace ht {
namespace {

FP F(double v) { return FP::FromRaw(int64_t(v * 65536.0 + (v < 0 ? -0.5 : 0.5))); }
FPVector3 V(double x, double y, double z) { return {F(x), F(y), F(z)}; }

// Records every end-of-match signal with its tick, so a test can check both how the match ended
// and that it ended once.
struct EndProbe : SystemBase, ISignalOnEndGame {
  EndProbe() : SystemBase("EndProbe") {}
  struct End {
    EndGameType type;
    std::string team;
    EntityRef winner;
    int tick;
  };
  std::vector<End> ends;
  void OnEndGame(Frame& f, EndGameType type, Team winner, EntityRef realWinner) override {
    ends.push_back({type, winner.teamId.ToString(), realWinner, f.Number()});
  }
};

const FPVector3 kPortalAt = V(5, 0, 5);
const FPVector3 kAway = V(-5, 0, -5);

class PortalTest : public testing::SystemRig {
 protected:
  // MasterData must be filled before Start, while the spawn point has to wait until after it,
  // because Start replaces f_. The spawn point must still exist before the first tick, in which
  // the portal is created.
  void StartWith(GameExtraData::GameMode mode, bool portalSpot = true) {
    MasterData::gameExtraData().gameMode = mode;
    auto info = std::make_shared<GameInfoData>();
    GameInfoData::Map map;
    map.portalTimeNotification = 2;
    map.portalTimeAppear = 6;
    map.portalTimeEnd = 10;
    map.portalTimeEscape = 3;
    map.portalTimeEscapeDuos = 6;
    info->listMaps.push_back(map);
    MasterData::gameInfoData() = info;
    Start(testing::RigMap("portal", true), testing::Systems<PhysicsSystem, PortalSystem, EndProbe>());
    // The index is EndProbe's place in the list above; the cast in System gives null for the index
    // of another system.
    probe_ = System<EndProbe>(2);
    if (portalSpot) f_.Add(AddAt(kPortalAt), SpawnPortalComponent{});
  }

  // Builds a bot standing away from the portal. The team fields are set before MakeTeam is called,
  // and the setup signal comes last so that its handlers find PortalHunter and the pact already
  // attached. A pact of 0 adds no ability.
  EntityRef AddKid(const char* team, double pact = 0) {
    const EntityRef kid =
        AddRigCharacter({.player = -1, .at = kAway, .shape = Shape3D::Box({F(0.3), fp::One, F(0.3)})},
                        [&](CharacterFields& c) {
                          c.teamId = QString24(team);
                          c.hasTeam = true;
                        });
    TeamsSystem::MakeTeam(f_, kid);
    f_.Add(kid, PortalHunter{});
    if (pact > 0) {
      AbilityDevilPact a;
      a.parameters.Param1 = F(pact);
      f_.Add(kid, a);
    }
    f_.Signal(&ISignalOnCharacterEndSetup::OnCharacterEndSetup, kid);
    return kid;
  }
  // Runs the initialisation, gives the portal its trigger and waits until it opens.
  void RunToOpen() {
    // The portal entity is created in this tick, so its collider can be attached only afterwards.
    Tick();
    portal_ = P().portal;
    ASSERT_TRUE(f_.Exists(portal_));
    PhysicsCollider3D trigger;
    trigger.shape = Shape3D::Sphere(F(1.5));
    trigger.isTrigger = true;
    f_.Add(portal_, trigger);
    f_.Add(portal_, InteractablePortalFields{});
    while (!P().portalActive && f_.Number() < 2000) Tick();
  }
  // Just moves the body; physics sees the contact in a later tick, so callers must tick before
  // they look at the portal.
  void Enter(EntityRef kid) { T(kid).position = kPortalAt; }
  void Leave(EntityRef kid) { T(kid).position = kAway; }
  // Whole ticks that cover the time, rounded up. With a step of 1092 raw units, for example, 3 s
  // is 196608 raw and gives 181 ticks, since 180 would cover 196560.
  int TicksFor(double seconds) {
    const int64_t dt = f_.DeltaTime().raw;
    return int((F(seconds).raw + dt - 1) / dt);
  }
  SingletonPortal& P() { return *f_.GetSingleton<SingletonPortal>(); }

  EndProbe* probe_ = nullptr;
  EntityRef portal_;
};

TEST_F(PortalTest, TimelineOpensAfterItsWaitsAndEndsByTimeWhenNobodyEscapes) {
  StartWith(GameExtraData::GameMode::Solo);
  AddKid("a");
  Tick();
  EXPECT_EQ(Count(EventPortalCreated::kId), 1);
  EXPECT_EQ(T(P().portal).position, kPortalAt);
  while (!P().portalActive && f_.Number() < 2000) Tick();
  // 5 s wait, 2 s announcement, 6 s appearance; one stage per tick.
  EXPECT_NEAR(f_.Number() * (double(f_.DeltaTime().raw) / 65536.0), 13.0, 0.1);
  EXPECT_EQ(Count(EventPortalNotify::kId), 1);
  EXPECT_EQ(Count(EventPortalPreAppear::kId), 1);
  EXPECT_EQ(Count(EventPortalAppear::kId), 1);
  ASSERT_TRUE(probe_->ends.empty());
  Tick(TicksFor(10) + 2);
  ASSERT_EQ(probe_->ends.size(), 1u);
  EXPECT_EQ(probe_->ends[0].type, EndGameType::FinishTime);
  EXPECT_EQ(probe_->ends[0].team, "");
  EXPECT_FALSE(probe_->ends[0].winner);
  EXPECT_TRUE(P().portalEnd);
  Tick(10);
  EXPECT_EQ(probe_->ends.size(), 1u);  // nothing more once ended
}

// The expected times come from the rate at which the timer fills: a pact of 0.5 gives a rate of
// 1.5, so 3 / 1.5 = 2 s; two kids in duos double the rate, so 6 s becomes 3 s.
TEST_F(PortalTest, EscapeTimesByModeAndRate) {
  struct Case {
    const char* name;
    GameExtraData::GameMode mode;
    int kidsInside;
    double pact;
    double seconds;  // of presence until the team escapes
  } cases[] = {
      {"solo", GameExtraData::GameMode::Solo, 1, 0, 3},
      {"solo with the devil's pact", GameExtraData::GameMode::Solo, 1, 0.5, 2},
      {"duos, one kid", GameExtraData::GameMode::Duos, 1, 0, 6},
      {"duos, both kids", GameExtraData::GameMode::Duos, 2, 0, 3},
  };
  for (const Case& c : cases) {
    StartWith(c.mode);
    const EntityRef a = AddKid("a", c.pact);
    const EntityRef b = AddKid("a", c.pact);
    RunToOpen();
    Enter(a);
    if (c.kidsInside == 2) Enter(b);
    Tick();  // the contact begins
    const int begin = f_.Number();
    while (probe_->ends.empty() && f_.Number() < begin + 2000) Tick();
    ASSERT_EQ(probe_->ends.size(), 1u) << c.name;
    EXPECT_EQ(probe_->ends[0].type, EndGameType::EnterPortal) << c.name;
    EXPECT_EQ(probe_->ends[0].team, "a") << c.name;
    // The contact tick counts as the first tick of presence, hence the + 1.
    EXPECT_NEAR(f_.Number() - begin + 1, TicksFor(c.seconds), 1) << c.name;
    EXPECT_TRUE(C(probe_->ends[0].winner).stat_EscapePortal) << c.name;
    EXPECT_TRUE(P().portalOpened) << c.name;
  }
}

TEST_F(PortalTest, MixedTeamsStopEachOtherAndANewTeamStartsFromNothing) {
  StartWith(GameExtraData::GameMode::Solo);
  const EntityRef a = AddKid("a");
  const EntityRef b = AddKid("b");
  RunToOpen();
  Enter(a);
  // One second of the three needed, so the timer is partly filled and the match still runs.
  Tick(TicksFor(1));
  const FP afterA = P().currentTimerToEscape;
  EXPECT_GT(afterA, fp::Zero);
  Enter(b);
  Tick(TicksFor(1));
  EXPECT_EQ(P().currentTimerToEscape, afterA);  // stopped while both are inside
  EXPECT_TRUE(f_.Get<PortalHunter>(a)->stopped);
  Leave(a);
  Tick();
  EXPECT_EQ(P().teamId.ToString(), "b");
  // A timer carried over from a would still stand near 1 s.
  EXPECT_LT(P().currentTimerToEscape, F(0.1));  // b starts from nothing
  Tick(TicksFor(3));
  ASSERT_EQ(probe_->ends.size(), 1u);
  EXPECT_EQ(probe_->ends[0].team, "b");
}

TEST_F(PortalTest, CharacterThatLeftTheMatchNoLongerBlocksAnEscape) {
  StartWith(GameExtraData::GameMode::Solo);
  const EntityRef a = AddKid("a");
  const EntityRef b = AddKid("b");
  RunToOpen();
  Enter(a);
  Enter(b);
  Tick(TicksFor(1));
  // Both teams entered in the same tick, so the timer never got going.
  EXPECT_EQ(P().currentTimerToEscape, fp::Zero);
  // b's player leaves for good: its character stays where it stood, killed.
  C(b).isKilled = true;
  // The killed body still stands in the trigger, yet must neither block a nor count as inside; a
  // now needs the full 3 s.
  Tick(TicksFor(3) + 2);
  ASSERT_EQ(probe_->ends.size(), 1u);
  EXPECT_EQ(probe_->ends[0].type, EndGameType::EnterPortal);
  EXPECT_EQ(probe_->ends[0].team, "a");
  EXPECT_FALSE(f_.Get<PortalHunter>(b)->inPortal);
}

TEST_F(PortalTest, MapWithoutPortalPositionStillEndsByTime) {
  StartWith(GameExtraData::GameMode::Solo, false);
  AddKid("a");
  Tick();
  EXPECT_FALSE(P().portal);
  // The timeline runs without a portal entity: 5 + 2 + 6 + 10 = 23 s, with five ticks to spare.
  // RunToOpen would not do here, as it asserts that the portal exists.
  Tick(TicksFor(5 + 2 + 6 + 10) + 5);
  ASSERT_EQ(probe_->ends.size(), 1u);
  EXPECT_EQ(probe_->ends[0].type, EndGameType::FinishTime);
}

}  // namespace
}  // namespace ht
