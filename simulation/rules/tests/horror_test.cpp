// The horror's kill strike and its two abilities.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/simengine/physics_system.h"
#include "simulation/model/abilities.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/events.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/game_info_data.h"
#include "simulation/model/signals.h"
#include "simulation/rules/horror_abilty_system.h"
#include "simulation/rules/horror_system.h"
#include "simulation/rules/tests/system_rig.h"

namespace ht {
namespace {

// Rounds to the nearest raw 16.16 value by adding half away from zero before the cast cuts the
// fraction off: 0.3 * 65536 = 19660.8, plus 0.5 is 19661.3, so raw 19661.
FP F(double v) { return FP::FromRaw(int64_t(v * 65536.0 + (v < 0 ? -0.5 : 0.5))); }
double D(FP v) { return double(v.raw) / 65536.0; }
FPVector3 V(double x, double y, double z) { return {F(x), F(y), F(z)}; }

// Runs last in the fixture's system list and records defeats and speed changes in the order they
// are signalled. The flags of a defeat are checked inside the handler, so a test that causes one
// need not repeat them.
struct HorrorProbe : SystemBase, ISignalOnCharacterDefeated, ISignalOnUpdateMaxSpeed {
  HorrorProbe() : SystemBase("HorrorProbe") {}
  std::vector<EntityRef> defeated;
  std::vector<std::pair<EntityRef, double>> speed;
  void OnCharacterDefeated(Frame&, EntityRef, EntityRef who, QBoolean showDeadAnim, QBoolean countKillStat,
                           QBoolean killedByHorror) override {
    EXPECT_FALSE(showDeadAnim);
    EXPECT_TRUE(countKillStat);
    EXPECT_TRUE(killedByHorror);
    defeated.push_back(who);
  }
  void OnUpdateMaxSpeed(Frame&, EntityRef who, FP add) override { speed.push_back({who, D(add)}); }
};

// Box takes half extents, so the wall fills x 9.95 to 10.05, y -1 to 3 and z -2 to 2. It is pushed
// before Build so that the built map includes it.
std::shared_ptr<MapAsset> WallMap() {
  auto map = testing::RigMap("horror", true);
  StaticCollider3D wall;  // across x = 10, between a horror at x = 9 and a kid at x = 11
  wall.shape = Shape3D::Box(V(0.05, 2, 2));
  wall.position = V(10, 1, 0);
  map->physics.colliders.push_back(wall);
  map->physics.Build();
  return map;
}

class HorrorTest : public testing::SystemRig {
 protected:
  HorrorTest() {
    MasterData::gameExtraData().layerSetup.bulletLayermask = 1 | (1 << testing::kRigCharacterLayer);
    auto info = std::make_shared<GameInfoData>();
    info->gameplay.horrorMeleeDistance = fp::One;
    info->gameplay.horrorMeleeRadius = fp::One;
    MasterData::gameInfoData() = info;
    Start(WallMap(), testing::Systems<PhysicsSystem, HorrorSystem, HorrorAbiltySystem, HorrorProbe>());
    // The 3 is the probe's place in the list above, counted from 0; adding or moving a system
    // there means changing it.
    probe_ = System<HorrorProbe>(3);
    horror_ = Add("h", V(0, 0, 0));
    C(horror_).isBoss = true;
    Tick();
  }
  // Faces +z.
  EntityRef Add(const char* team, FPVector3 at) {
    // The box is 2 units high and its centre is raised by 1, which puts the character's feet at
    // the entity's position. Player -1 gives a character that no player controls.
    return AddRigCharacter({.player = -1, .at = at, .shape = Shape3D::Box({F(0.3), fp::One, F(0.3)}, V(0, 1, 0))},
                           [&](CharacterFields& c) {
                             c.teamId = QString24(team);
                             c.baseMaxSpeed = FP::FromInt(4);
                           });
  }
  // The flag asks for one hit check, and the tick carries it out and clears it again. Place the
  // horror and the kids before calling.
  void Strike() {
    C(horror_).bossCheckHit = true;
    Tick();
  }
  std::vector<const EventBossHitKill*> Kills() { return Raised<EventBossHitKill>(); }

  HorrorProbe* probe_ = nullptr;
  EntityRef horror_;
};

// Each row after the first changes one thing about a kid that would be killed: its side, its team
// or its dying state. A miss still raises one EventBossHitKill, with an empty kidKilled, so the
// event count stays at 1 and only its content differs.
TEST_F(HorrorTest, StrikeKillsTheFirstKidInReachAndMissesOthers) {
  struct Case {
    const char* name;
    FPVector3 horrorAt;
    FPVector3 kidAt;
    const char* team;
    bool dying;
    bool killed;
  } cases[] = {
      {"kid in front", V(0, 0, 0), V(0, 0, 1.5), "k", false, true},
      {"kid behind", V(0, 0, 0), V(0, 0, -1.5), "k", false, false},
      {"teammate in front", V(0, 0, 0), V(0, 0, 1.5), "h", false, false},
      {"dying kid in front", V(0, 0, 0), V(0, 0, 1.5), "k", true, false},
  };
  for (const Case& c : cases) {
    T(horror_).position = c.horrorAt;
    const EntityRef kid = Add(c.team, c.kidAt);
    C(kid).isDying = c.dying;
    probe_->defeated.clear();
    Strike();
    EXPECT_FALSE(C(horror_).bossCheckHit) << c.name;
    ASSERT_EQ(Kills().size(), 1u) << c.name;
    EXPECT_EQ(Kills()[0]->kidKilled, c.killed ? kid : EntityRef{}) << c.name;
    EXPECT_EQ(probe_->defeated.size(), c.killed ? 1u : 0u) << c.name;
    if (c.killed) {
      // The kid is put just in front of the horror, facing it.
      EXPECT_NEAR(D(T(kid).position.Z), D(T(horror_).position.Z) + 1.3733, 1e-3) << c.name;
      EXPECT_NEAR(D((T(kid).rotation * FPVector3::Forward()).Z), -1, 1e-2) << c.name;
    }
    // Kids of earlier rows must go, or one left at z = 1.5 could be struck in place of the next
    // row's kid.
    f_.Destroy(kid);
  }
}

// The kid stands 1.3 units from the horror, closer than the 1.5 that is hit in the test above, so
// reach cannot explain the miss. The z of -1 is still inside the wall's -2 to 2.
TEST_F(HorrorTest, WallBetweenStopsTheStrikeAndTheAutomaticMoveStepsBack) {
  T(horror_).position = V(9.3, 0, -1);
  T(horror_).rotation = FPQuaternion::LookRotation(V(1, 0, 0));
  const EntityRef behindWall = Add("k", V(10.6, 0, -1));
  Strike();
  ASSERT_EQ(Kills().size(), 1u);
  EXPECT_FALSE(Kills()[0]->kidKilled);  // the line is blocked
  f_.Destroy(behindWall);

  T(horror_).position = V(0, 0, 0);
  T(horror_).rotation = FPQuaternion::Identity();
  const EntityRef kid = Add("k", V(0, 0, 1.5));
  C(horror_).bossAutoAttacking = true;
  Strike();
  ASSERT_EQ(probe_->defeated.size(), 1u);
  EXPECT_FALSE(C(horror_).bossAutoAttacking);
  // From z = 0 the horror ends at -2 and the kid is brought along from 1.5 to -2 + 1.3733 =
  // -0.6267, so the kid's place is worked out from the horror's new position.
  EXPECT_NEAR(D(T(horror_).position.Z), -2, 1e-3);  // two units back, then faces the kid
  EXPECT_NEAR(D(T(kid).position.Z), -2 + 1.3733, 1e-2);
}

// Param1 is a window's length in seconds, and Param3 is above zero while the window is open. One
// signal opens both windows: the search for 1 second and the cold for 2, so the two ends can be
// told apart.
TEST_F(HorrorTest, AbilitiesOpenTheirWindowsAndTheColdSlowsOnlyOthersStanding) {
  AbilityLookingForSacrifices look;
  look.parameters.Param1 = FP::FromInt(1);
  f_.Add(horror_, look);
  AbilityLetsLowerTheTemperature cold;
  cold.parameters.Param1 = FP::FromInt(2);
  f_.Add(horror_, cold);
  const EntityRef kid = Add("k", V(5, 0, 5));
  const EntityRef hidden = Add("k2", V(6, 0, 5));
  C(hidden).isHide = true;
  const EntityRef mate = Add("h", V(7, 0, 5));
  // Comes after the hidden kid and the teammate, which shows that skipping those two does not end
  // the walk.
  const EntityRef later = Add("k3", V(8, 0, 5));
  raised_.clear();
  f_.Signal(&ISignalOnActiveHorrorAbility::OnActiveHorrorAbility, horror_);
  EXPECT_EQ(probe_->speed, (std::vector<std::pair<EntityRef, double>>{{kid, -2}, {later, -2}}));
  EXPECT_TRUE(f_.Has<AbilityLetsLowerTheTemperatureOnKid>(kid));
  EXPECT_FALSE(f_.Has<AbilityLetsLowerTheTemperatureOnKid>(hidden));
  EXPECT_FALSE(f_.Has<AbilityLetsLowerTheTemperatureOnKid>(mate));
  probe_->speed.clear();
  // This kid never got the OnKid component, and the release goes by that component rather than by
  // who is visible at the time.
  C(hidden).isHide = false;  // not sped up at the release either
  C(later).isKilled = true;  // killed while slowed: skipped at the release

  const int64_t dt = f_.DeltaTime().raw;
  // Rounds up to whole ticks. With a raw step of 1092, one second is 65536 / 1092 = 60.01 steps,
  // so 61 ticks are run; 60 would leave the timer just above zero.
  Tick(int((FP::FromInt(1).raw + dt - 1) / dt));
  EXPECT_EQ(f_.Get<AbilityLookingForSacrifices>(horror_)->parameters.Param3, fp::Zero);
  EXPECT_TRUE(probe_->speed.empty());
  Tick(int((FP::FromInt(1).raw + dt - 1) / dt) + 1);
  EXPECT_EQ(probe_->speed, (std::vector<std::pair<EntityRef, double>>{{kid, 2}}));
  EXPECT_FALSE(f_.Has<AbilityLetsLowerTheTemperatureOnKid>(kid));
  // The release passes over a killed kid completely, so its component stays behind as well.
  EXPECT_TRUE(f_.Has<AbilityLetsLowerTheTemperatureOnKid>(later));
  EXPECT_EQ(Count(EventActiveAbility::kId), 2);  // the two ends (the starts were outside a tick)

  // Turning back ends the cold early and gives the speed back.
  probe_->speed.clear();
  C(later).isKilled = false;
  // Takes away the component left from the first cold, so that this kid enters the second one like
  // the others.
  f_.Remove<AbilityLetsLowerTheTemperatureOnKid>(later);
  f_.Signal(&ISignalOnActiveHorrorAbility::OnActiveHorrorAbility, horror_);
  // Drops the slowdowns of the second start, so the three entries counted below are the speeds
  // given back.
  probe_->speed.clear();
  f_.Signal(&ISignalOnExitBossMode::OnExitBossMode, horror_);
  EXPECT_EQ(f_.Get<AbilityLetsLowerTheTemperature>(horror_)->parameters.Param3, fp::Zero);
  EXPECT_EQ(probe_->speed.size(), 3u);  // kid, the no-longer-hidden kid and later
  EXPECT_GT(f_.Get<AbilityLookingForSacrifices>(horror_)->parameters.Param3, fp::Zero);  // kept
}

}  // namespace
}  // namespace ht
