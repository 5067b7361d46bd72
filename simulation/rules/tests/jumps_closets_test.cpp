// Scripted motion: jumps over obstacles, walking into and out of closets.
// The road from a player's interact command through the interaction rules
// runs on the game's content; the movement rules' own decisions (facing,
// who walks to which closet, stepping out) are tables on a small rig.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/simengine/physics_system.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/commands.h"
#include "simulation/model/events.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/interactables.h"
#include "simulation/model/loot_zone_spawn.h"
#include "simulation/model/game_info_data.h"
#include "simulation/model/input.h"
#include "simulation/rules/movement_system.h"
#include "simulation/rules/tests/match_fixture.h"
#include "simulation/rules/tests/system_rig.h"

namespace ht {
namespace {

double D(FP v) { return double(v.raw) / 65536.0; }
FPVector3 V(int x, int y, int z) { return {FP::FromInt(x), FP::FromInt(y), FP::FromInt(z)}; }

struct ScriptProbe : SystemBase,
                     ISignalOnPassObstacle,
                     ISignalOnCharacterEndJump,
                     ISignalOnCharacterEndPositionToCloset {
  ScriptProbe() : SystemBase("ScriptProbe") {}
  std::vector<std::string> log;
  void OnPassObstacle(Frame& f, EntityRef) override { log.push_back("pass " + std::to_string(f.Number())); }
  void OnCharacterEndJump(Frame& f, EntityRef) override { log.push_back("end jump " + std::to_string(f.Number())); }
  void OnCharacterEndPositionToCloset(Frame& f, EntityRef, EntityRef) override {
    log.push_back("at closet " + std::to_string(f.Number()));
  }
};

class JumpsClosetsTest : public testing::SystemRig {
 protected:
  JumpsClosetsTest() {
    MasterData::gameExtraData().layerSetup.movementLayermask = 1;
    // A flat curve: the vault runs at (jumpDuration + its own duration) per second.
    MasterData::gameExtraData().jumpCurve.keys = {{fp::Zero, fp::One, fp::Zero, fp::Zero},
                                                {fp::One, fp::One, fp::Zero, fp::Zero}};
    MasterData::gameExtraData().jumpDuration = fp::One;
    Start(testing::RigMap("jumps", true), testing::Systems<PhysicsSystem, MovementSystem, ScriptProbe>());
    movement_ = System<MovementSystem>(1);
    probe_ = System<ScriptProbe>(2);
    kid_ = AddRigCharacter({.player = 0,
                            .shape = Shape3D::Box({fp::Half, fp::One, fp::Half}, {fp::Zero, fp::One, fp::Zero}),
                            .controller = true},
                           [](CharacterFields& c) { c.maxSpeed = FP::FromInt(4); });
    Tick();  // standing
  }

  EntityRef AddObstacle(FPVector3 at, FP toPointSpeed, FP toPointAnimSpeed) {
    EntityRef e = AddAt(at);
    InteractableObstacleFields o;
    o.toPointSpeed = toPointSpeed;
    o.toPointAnimSpeed = toPointAnimSpeed;
    o.obstacleDimensions.extents = V(1, 2, 3);
    f_.Add(e, o);
    return e;
  }
  EntityRef AddCloset(FPVector3 at, bool open) {
    EntityRef e = AddAt(at);
    InteractableHideoutFields h;
    h.isOpen = open;
    h.toPointSpeed = FP::FromInt(2);
    f_.Add(e, h);
    return e;
  }
  // The scripted motion needs no player input.
  void Tick(int count = 1) {
    for (int n = 0; n < count; ++n) {
      TickInput in;
      Advance(in);
    }
  }
  Parkour& P() { return *f_.Get<Parkour>(kid_); }
  Transform3D& T() { return SystemRig::T(kid_); }
  CharacterFields& C() { return SystemRig::C(kid_); }

  MovementSystem* movement_ = nullptr;
  ScriptProbe* probe_ = nullptr;
  EntityRef kid_;
};

TEST(JumpApproach, DurationIsTheDistanceTimesTheReciprocalOfTheSpeed) {
  EXPECT_EQ(MovementSystem::LerpDurationFor(FP::FromInt(3), fp::Zero), fp::Zero);
  // The reciprocal is taken first: 3 x (1 / 3) falls just short of 1.
  EXPECT_EQ(MovementSystem::LerpDurationFor(FP::FromInt(3), FP::FromInt(3)).raw, 65535);
}

TEST_F(JumpsClosetsTest, FacingPairDropsPitchOnlyPastHalfATurn) {
  struct Case {
    int startYaw;
    FPVector3 point, target;
    bool simplified;
  } cases[] = {
      {10, V(0, 0, 0), V(-1, 0, 10), true},   // 10 to about 354: more than 180 apart
      {10, V(0, 0, 0), V(3, 0, 10), false},   // 10 to about 17
      {200, V(0, 0, 0), V(0, 0, -10), false}, // 200 to 180
  };
  for (const Case& c : cases) {
    f_.Get<Parkour>(kid_)->jumping = false;
    T().position = {};
    T().rotation = FPQuaternion::Euler(FP::FromInt(20), FP::FromInt(c.startYaw), fp::Zero);
    EntityRef obstacle = AddObstacle(c.target, fp::One, fp::One);
    movement_->OnCharacterInitJump(f_, kid_, obstacle, c.point, c.point);
    if (c.simplified) {
      EXPECT_EQ(P().initEuler.X, fp::Zero) << c.startYaw;
      EXPECT_EQ(P().initEuler.Z, fp::Zero);
      EXPECT_EQ(P().endEuler.X, fp::Zero);
    } else {
      EXPECT_NEAR(D(P().initEuler.X), 20, 0.5) << c.startYaw;
    }
    EXPECT_GE(P().initEuler.Y, fp::Zero);
    EXPECT_LE(P().initEuler.Y, FP(360));
  }
  FPVector3 s = MovementSystem::SimplifyEulerY(V(5, 400, 7));
  EXPECT_EQ(s, V(0, 40, 0));
  EXPECT_EQ(MovementSystem::SimplifyEulerY(V(0, -30, 0)), V(0, 330, 0));
  EXPECT_EQ(MovementSystem::SimplifyEulerY(V(0, -400, 0)), V(0, -40, 0));  // one step only
}

TEST_F(JumpsClosetsTest, WhoWalksToWhichCloset) {
  struct Case {
    const char* name;
    bool horror, hidden, open;
    bool hiding, looting, walks;
  } cases[] = {
      {"kid to an open closet", false, false, true, true, false, true},
      {"kid to a closed closet", false, false, false, false, true, true},
      {"horror to an open closet", true, false, true, false, false, false},
      {"horror to a closed closet", true, false, false, false, true, true},
      {"hidden kid to a closed closet", false, true, false, false, false, true},
  };
  for (const Case& c : cases) {
    *f_.Get<Parkour>(kid_) = Parkour{};
    C().isBoss = c.horror;
    C().isHide = c.hidden;
    EntityRef closet = AddCloset(V(0, 0, 5), c.open);
    movement_->OnCharacterPositionToCloset(f_, kid_, closet, V(0, 0, 4));
    EXPECT_EQ(bool(P().hiding), c.hiding) << c.name;
    EXPECT_EQ(bool(P().looting), c.looting) << c.name;
    EXPECT_EQ(bool(P().goingToThePoint), c.walks) << c.name;
    EXPECT_FALSE(P().jumping);
  }
}

TEST_F(JumpsClosetsTest, LeavingAClosetTurnsRoundAndStepsOutUnlessPulledOut) {
  struct Case {
    bool kill;
    double z;
  } cases[] = {{false, 4 - 0.75}, {true, 4}};
  for (const Case& c : cases) {
    T().position = V(0, 0, 4);
    T().rotation = FPQuaternion::Identity();  // facing +z, into the closet
    raised_.clear();
    events_.Begin(0, true);
    f_.BeginTick(nullptr, &events_);
    movement_->OnCharacterExitCloset(f_, kid_, EntityRef{}, c.kill);
    f_.EndTick();
    // The engine's degree factor is a little coarse.
    EXPECT_NEAR(D(T().rotation.ToEuler().Y), 180, 0.5) << c.kill;
    EXPECT_NEAR(D(T().position.Z), c.z, 0.02) << c.kill;
    EXPECT_NEAR(D(T().position.X), 0, 1e-2);
    ASSERT_EQ(events_.Events().size(), 1u);
    EXPECT_EQ(events_.Events()[0]->Id(), EventCharacterExitHide::kId);
  }
}

// ---- the real road: an interact command through the interaction rules ----------

using testing::MatchFixture;
using testing::MatchOptions;

FPVector3 At(double x, double y, double z) {
  auto f = [](double v) { return FP::FromRaw(int64_t(v * 65536.0 + (v < 0 ? -0.5 : 0.5))); };
  return {f(x), f(y), f(z)};
}

// On the test map: a fence across the obstacle column at x = 17 (jumped
// east to west or back, landing 1.1 past its middle) with an ammunition pack
// just past the landing point, a wardrobe and a chest in the west room. Player 0 starts before the fence, player 1 in the west
// room. The fence, wardrobe and chest are used through their loot areas.
MatchOptions RoadOptions(double fenceApproachSpeed = 3.5) {
  MatchOptions o;
  o.spawns = {{At(15.5, 0, 7), FP::FromInt(90)}, {At(2.5, 0, 5.5), fp::Zero}};
  o.extraEntitiesJson = R"([
    {"name": "fence", "components": {"Transform3D": {"position": [17.5, 0, 7], "rotation": [0, 90, 0]},
      "InteractableFields": {"colliderIndex": -1, "colliderExtraIndex": -1, "RangeToInteract": 2.5,
                             "Duration": 0.1, "IsReusable": true},
      "InteractableObstacleFields": {"offset": 1.1, "toPointSpeed": )" +
                         std::to_string(fenceApproachSpeed) + R"(, "toPointAnimSpeed": 4,
                                     "obstacleDimensions": {"extents": [0.5, 0.5, 4], "offset": [0, 0.5, 0]}},
      "LootAreaGenerator": {"areaRadius": 2.5}}},
    {"name": "wardrobe", "components": {"Transform3D": {"position": [1.3, 0, 4.5], "rotation": [0, 90, 0]},
      "InteractableFields": {"colliderIndex": -1, "colliderExtraIndex": -1, "RangeToInteract": 2.5,
                             "Duration": 0.5, "IsReusable": true},
      "InteractableHideoutFields": {"offset": 0.8, "toPointSpeed": 3},
      "InteractableChest": {"zone": 0, "isCloset": true},
      "LootAreaGenerator": {"areaRadius": 2.5}}},
    {"name": "ammo", "components": {"Transform3D": {"position": [19.4, 0, 7]},
      "PhysicsCollider3D": {"shape": "sphere", "center": [0, 0.4, 0], "radius": 0.45, "trigger": true, "layer": 3},
      "InteractableFields": {"colliderIndex": -1, "colliderExtraIndex": -1, "RangeToInteract": 2.5,
                             "Duration": 0.2, "IsReusable": false},
      "AmmunitionFields": {"ammoData": {"WeaponId": 1, "Amount": 1}}, "Collectable": {}}},
    {"name": "chest", "components": {"Transform3D": {"position": [3.5, 0, 7.5], "rotation": [0, 180, 0]},
      "InteractableFields": {"colliderIndex": -1, "colliderExtraIndex": -1, "RangeToInteract": 2.5,
                             "Duration": 0.8, "IsReusable": false},
      "InteractableChest": {"zone": 0}, "LootAreaGenerator": {"areaRadius": 2.5}}}
  ])";
  return o;
}

class JumpsClosetsRoadTest : public ::testing::Test {
 protected:
  explicit JumpsClosetsRoadTest(MatchOptions o = RoadOptions()) : m(std::move(o)) {
    m.Join(0);
    m.Join(1);
    m.Tick(5);  // the loot areas' contacts are counted
    jumper = m.CharacterOf(0);
    hider = m.CharacterOf(1);
    for (EntityRef e : m.F().Filter<InteractableFields>()) {
      if (m.F().Has<InteractableObstacleFields>(e)) fence = e;
      if (m.F().Has<InteractableHideoutFields>(e)) wardrobe = e;
      else if (m.F().Has<InteractableChest>(e)) chest = e;
    }
  }
  void Command(int p, EntityRef what, bool loot = false) {
    InteractCommand c;
    c.Interactable = what;
    c.isLoot = loot;
    m.SendCommand(p, c);
    m.Tick();
  }
  // Ticks (at most `limit`) until `done` holds; false when it never did.
  bool TickUntil(const std::function<bool()>& done, int limit) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      m.Tick();
    }
    return done();
  }
  // The stick forward with the camera turned to `yaw` degrees.
  static WireInput WalkTowards(int yaw) {
    Input record;
    record.SetDirection({fp::Zero, fp::One});
    record.SetFullRotation({FP::FromInt(yaw), fp::Zero});
    WireInput wire;
    wire.AngleX = record.AngleX;
    wire.AngleY = record.AngleY;
    wire.EncodedDirection = record.EncodedDirection;
    return wire;
  }
  CharacterFields& C(EntityRef e) { return *m.Get<CharacterFields>(e); }
  Parkour& P(EntityRef e) { return *m.Get<Parkour>(e); }
  FPVector3 Pos(EntityRef e) { return m.Get<Transform3D>(e)->position; }
  InteractableHideoutFields& H() { return *m.Get<InteractableHideoutFields>(wardrobe); }

  MatchFixture m;
  EntityRef jumper, hider, fence, wardrobe, chest;
};

TEST_F(JumpsClosetsRoadTest, AnInteractCommandJumpsTheFenceLootsAndHidesUntilTheAirRunsOut) {
  ASSERT_TRUE(fence && wardrobe && chest);
  ASSERT_LT(D(Pos(jumper).X), 17.0);

  // The jump: a walk to the near side, the vault, the landing on the far side.
  Command(0, fence);
  ASSERT_TRUE(TickUntil([&] { return bool(P(jumper).jumping); }, 30));
  EXPECT_EQ(m.Events<EventCharacterInitJump>().size(), 1u);
  Command(0, fence);  // ignored while the jump runs
  ASSERT_TRUE(TickUntil([&] { return !m.Events<EventCharacterJumpAction>().empty(); }, 120));
  EXPECT_NEAR(D(Pos(jumper).X), 16.4, 0.05);  // the vault starts at the near point
  EXPECT_TRUE(P(jumper).goingToAnimEndPoint);
  ASSERT_TRUE(TickUntil([&] { return !P(jumper).jumping; }, 240));
  EXPECT_EQ(m.Events<EventCharacterJumpAction>().size(), 1u);
  EXPECT_EQ(m.Events<EventCharacterEndJump>().size(), 1u);
  EXPECT_NEAR(D(Pos(jumper).X), 18.6, 0.05);
  EXPECT_NEAR(D(Pos(jumper).Z), 7.0, 0.05);
  // Walking resumes facing on from the jump's yaw.
  EXPECT_NEAR(D(C(jumper).fullRotation.X), D(P(jumper).endEuler.Y), 1e-6);
  // A step on takes the pack lying there, by walking into it.
  m.SetInput(0, WalkTowards(90));
  auto ammoOf = [&](EntityRef e, int32_t id) {
    auto list = m.F().ResolveList(C(e).ammunitionInventoryPtr);
    for (int32_t i = 0; i < list.Count(); ++i)
      if (list[i].WeaponId == id) return list[i].Amount;
    return 0;
  };
  ASSERT_TRUE(TickUntil([&] { return ammoOf(jumper, 1) > 0; }, 90));
  m.SetInput(0, WireInput{});
  EXPECT_EQ(ammoOf(jumper, 1), MasterData::gameInfoData()->listWeapons[1].bulletsPack);

  // The chest, opened by command, fills the hider's inventory.
  Command(1, chest);
  ASSERT_TRUE(TickUntil([&] { return bool(m.Get<InteractableFields>(chest)->IsUsed) &&
                                     !m.Get<InteractableFields>(chest)->InAction; }, 120));
  EXPECT_EQ(C(hider).stat_GetChest, 1);
  const size_t picksAfterChest = m.Events<EventCharacterPickItem>().size();
  EXPECT_GE(picksAfterChest, 2u);  // at least the weapon and the chest itself

  // A hide request in a never-looted wardrobe loots it first, then walks in.
  Command(1, wardrobe);
  ASSERT_TRUE(TickUntil([&] { return bool(C(hider).isHide); }, 240));
  EXPECT_TRUE(H().isLooted);
  EXPECT_GT(m.Events<EventCharacterPickItem>().size(), picksAfterChest);
  EXPECT_TRUE(H().isOccupied);
  EXPECT_FALSE(H().isOpen);
  EXPECT_EQ(H().characterHided, hider);
  EXPECT_EQ(m.Events<EventCharacterInitHide>().size(), 1u);
  EXPECT_NEAR(D(Pos(hider).X), 2.1, 0.05);  // the point in front of the wardrobe
  const FP air = MasterData::gameInfoData()->gameplay.maxOxygenTime;
  EXPECT_EQ(C(hider).currentOxygenTime, air);

  // Without air the kid is put out of the wardrobe.
  m.TickSeconds(air - FP::FromInt(1));
  EXPECT_TRUE(C(hider).isHide);
  ASSERT_TRUE(TickUntil([&] { return !C(hider).isHide; }, 120));
  EXPECT_FALSE(H().isOccupied);
  EXPECT_TRUE(H().isOpen);
  EXPECT_FALSE(H().characterHided);
  EXPECT_EQ(m.Events<EventCharacterHideOutNoOxygenClosetAction>().size(), 1u);
  EXPECT_EQ(m.Events<EventCharacterExitHide>().size(), 1u);
  EXPECT_GT(C(hider).currentRecoverTime, fp::Zero);

  const uint64_t local = m.F().Checksum();
  EXPECT_EQ(m.ReplayChecksum(SessionKind::Local), local);
  EXPECT_EQ(m.ReplayChecksum(SessionKind::Predicted, 8), local);
  EXPECT_EQ(m.ReplayChecksum(SessionKind::SyncTest), local);
}

class FenceWithoutApproachSpeedTest : public JumpsClosetsRoadTest {
 protected:
  FenceWithoutApproachSpeedTest() : JumpsClosetsRoadTest(RoadOptions(0)) {}
};

TEST_F(FenceWithoutApproachSpeedTest, PutsTheKidAtTheNearSideAtOnce) {
  Command(0, fence);
  ASSERT_TRUE(TickUntil([&] { return bool(P(jumper).jumping); }, 30));
  m.Tick();
  EXPECT_NEAR(D(Pos(jumper).X), 16.4, 0.05);
  EXPECT_TRUE(P(jumper).goingToAnimEndPoint);
  EXPECT_EQ(m.Events<EventCharacterJumpAction>().size(), 1u);
}

}  // namespace
}  // namespace ht
