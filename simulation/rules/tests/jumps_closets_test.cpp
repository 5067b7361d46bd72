// Scripted motion: jumps over obstacles, walking into and out of closets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/simengine/physics_system.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/events.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/interactables.h"
#include "simulation/model/loot_zone_spawn.h"
#include "simulation/rules/movement_system.h"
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

TEST_F(JumpsClosetsTest, AJumpWalksToTheApproachPointThenVaultsToTheLandingPoint) {
  // 4 units at speed 2: two seconds to the point; 2 units at 2: one second
  // of vault, run at 1 + 1 per second, so half a second.
  EntityRef obstacle = AddObstacle(V(0, 0, 5), FP::FromInt(2), FP::FromInt(2));
  const FPVector3 start = T().position;
  movement_->OnCharacterInitJump(f_, kid_, obstacle, V(0, 0, 4), V(0, 0, 6));
  EXPECT_TRUE(P().jumping);
  EXPECT_NEAR(D(P().lerpDuration), 2, 1e-3);
  EXPECT_NEAR(D(P().lerpInAnimDuration), 1, 1e-3);
  // A second jump while this one runs is ignored.
  movement_->OnCharacterInitJump(f_, kid_, obstacle, V(9, 0, 9), V(9, 0, 9));
  EXPECT_EQ(P().endPoint, V(0, 0, 4));

  Tick(60);  // one second: halfway to the point
  EXPECT_NEAR(D(T().position.Z), D(start.Z) + 0.5 * (4 - D(start.Z)), 0.05);
  EXPECT_TRUE(probe_->log.empty());
  Tick(61);  // a tick is raw 1092, just under 1/60 s
  EXPECT_EQ(probe_->log.size(), 1u);
  EXPECT_EQ(Count(EventCharacterJumpAction::kId), 1);
  EXPECT_NEAR(D(T().position.Z), 4, 1e-3);
  EXPECT_TRUE(P().goingToAnimEndPoint);
  EXPECT_FALSE(P().goingToThePoint);
  Tick(31);
  EXPECT_NEAR(D(T().position.Z), 6, 1e-3);
  EXPECT_FALSE(P().jumping);
  EXPECT_EQ(Count(EventCharacterEndJump::kId), 1);
  ASSERT_EQ(probe_->log.size(), 2u);
  EXPECT_EQ(probe_->log[1].rfind("end jump", 0), 0u);
  // Walking resumes from the obstacle's far side, facing on from the jump's yaw.
  EXPECT_NEAR(D(C().fullRotation.X), D(P().endEuler.Y), 1e-6);
}

TEST_F(JumpsClosetsTest, ZeroSpeedPlacesTheCharacterAtTheApproachPointAtOnce) {
  EXPECT_EQ(MovementSystem::LerpDurationFor(FP::FromInt(3), fp::Zero), fp::Zero);
  // The reciprocal is taken first: 3 x (1 / 3) falls just short of 1.
  EXPECT_EQ(MovementSystem::LerpDurationFor(FP::FromInt(3), FP::FromInt(3)).raw, 65535);
  EntityRef obstacle = AddObstacle(V(0, 0, 5), fp::Zero, FP::FromInt(2));
  movement_->OnCharacterInitJump(f_, kid_, obstacle, V(0, 0, 4), V(0, 0, 6));
  Tick();
  EXPECT_EQ(T().position, V(0, 0, 4));
  EXPECT_TRUE(P().goingToAnimEndPoint);
  EXPECT_EQ(Count(EventCharacterJumpAction::kId), 1);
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

TEST_F(JumpsClosetsTest, WalkingIntoAClosetStopsAtItsPoint) {
  EntityRef closet = AddCloset(V(0, 0, 5), true);
  movement_->OnCharacterPositionToCloset(f_, kid_, closet, V(0, 0, 4));
  Tick(121);  // 4 units at speed 2
  EXPECT_NEAR(D(T().position.Z), 4, 1e-3);
  EXPECT_EQ(Count(EventCharacterInitHide::kId), 1);
  ASSERT_EQ(probe_->log.size(), 1u);
  EXPECT_EQ(probe_->log[0].rfind("at closet", 0), 0u);
  // Still hiding: it stays there until the interaction rules clear the flags.
  Tick(30);
  EXPECT_NEAR(D(T().position.Z), 4, 1e-3);
  EXPECT_EQ(probe_->log.size(), 1u);
  // A second walk is ignored while this one holds.
  movement_->OnCharacterPositionToCloset(f_, kid_, closet, V(5, 0, 5));
  EXPECT_EQ(P().endPoint, V(0, 0, 4));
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

}  // namespace
}  // namespace ht
