// Walking, speed factors, turning, falls, crouch and aim.
#include "simulation/rules/movement_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/simengine/physics_system.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/events.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/input.h"
#include "simulation/model/loot_zone_spawn.h"
#include "simulation/model/singletons.h"
#include "simulation/rules/input_system.h"
#include "simulation/rules/tests/system_rig.h"

namespace ht {
namespace {

// Rounds to the nearest raw value, away from zero on a tie. For 0.3 the product is 19660.8, which
// becomes 19661 where a bare cast would cut it to 19660; the sign test does the same for negative
// values.
FP F(double v) { return FP::FromRaw(int64_t(v * 65536.0 + (v < 0 ? -0.5 : 0.5))); }
double D(FP v) { return double(v.raw) / 65536.0; }

// Gives each test a new rig with its own tuning. The factors are mostly different simple numbers,
// so an expected speed can be worked out by hand and traced to the factor behind it.
class MovementTest : public testing::SystemRig {
 protected:
  MovementTest() {
    MasterData::gameExtraData().layerSetup.movementLayermask = 1;
    auto info = std::make_shared<GameInfoData>();
    auto& g = info->gameplay;
    g.stickMaxBegin = F(0.5);
    g.stickMinSpeed = F(0.3);
    g.crouchFactor = F(0.5);
    g.crouchFactorHorror = F(0.75);
    g.aimFactor = F(0.6);
    g.limitYFactorX = F(0.5);
    g.moveXFactor = F(0.9);
    g.moveBackFactor = F(0.5);
    g.meleeSpeedFactor = F(0.8);
    g.factorMoveDying = F(0.5);
    g.shockMoveFactor = F(0.5);
    if (tune_) tune_(g);
    // The tuning is in place before Start builds the simulation. Tests that need other values
    // install a changed copy of the whole object.
    MasterData::gameInfoData() = info;
    // The order matters to a test below that fetches the movement system by its position, index 2.
    Start(testing::RigMap("movement", true),
          testing::Systems<PhysicsSystem, InputSystem, MovementSystem>());
  }

  // Characters are outside the movement mask.
  EntityRef AddCharacter(int p, FPVector3 at = {}) { return AddWalkingKid(p, at); }
  // The wire input keeps the direction over later ticks until it is set again. The index must be 0
  // or higher, so a bot's -1 does not fit here.
  void Stick(int p, FPVector2 v) { wire_[size_t(p)].EncodedDirection = Input::EncodeDirection(v); }

  static inline std::function<void(GameInfoData::Gameplay&)> tune_;
};

// Calls the response curve directly, without a tick. Below stickMaxBegin the length is (1 -
// minSpeed) * length / maxBegin + minSpeed, so 0.25 gives 0.7 * 0.25 / 0.5 + 0.3 = 0.65; from
// there on it is 1. A stick at rest gives 0, not the minimum, and a maxBegin of 0 must not be
// divided by.
TEST_F(MovementTest, StickResponse) {
  struct Case {
    double maxBegin, minSpeed, x, y, gain;
  } cases[] = {
      {0.5, 0.3, 0, 0.5, 1.0},   // halfway at stickMaxBegin 0.5: full
      {0.5, 0.3, 0, 0.25, 0.65}, // a quarter: 0.35 + 0.3
      {0.5, 0.3, 0.6, 0.8, 1.0}, // beyond stickMaxBegin
      {0.5, 0.3, 0, 0, 0},       // untouched
      {0, 0.3, 0.1, 0, 1.0},     // no ramp: any push is full
      {0, 0.3, 0, 0, 0},
  };
  for (const Case& c : cases) {
    auto info = std::make_shared<GameInfoData>(*MasterData::gameInfoData());
    info->gameplay.stickMaxBegin = F(c.maxBegin);
    info->gameplay.stickMinSpeed = F(c.minSpeed);
    MasterData::gameInfoData() = info;
    FPVector2 v{F(c.x), F(c.y)};
    FPVector2 out = MovementSystem::SetAnalogicStick(v);
    EXPECT_NEAR(D(out.Magnitude()), c.gain, 2e-3) << c.maxBegin << " " << c.x << "," << c.y;
    if (c.gain > 0) {  // the direction is kept
      // A zero cross product also fits the opposite direction, so the positive dot product is
      // needed to rule out a reversed stick. An untouched stick has no direction to compare.
      EXPECT_NEAR(D(FPVector2::Cross(out, v)), 0, 1e-3);
      EXPECT_GT(D(FPVector2::Dot(out, v)), 0);
    }
  }
}

// A factor scales the stick, and the speed follows the square of the stick's length, so each
// factor counts twice: aiming at 0.6 gives 4 * 0.36 = 1.44, and crouching at 0.5 gives 1.
TEST_F(MovementTest, SpeedFactorsActThroughTheSquareOfTheStick) {
  struct Case {
    const char* name;
    double stickX, stickY;
    void (*state)(CharacterFields&);
    double maxSpeed;  // of the controller, from maxSpeed 4
  } cases[] = {
      {"walk", 0, 1, [](CharacterFields&) {}, 4},
      {"crouching kid", 0, 1, [](CharacterFields& c) { c.isCrouch = true; }, 4 * 0.25},
      {"crouching horror", 0, 1, [](CharacterFields& c) { c.isCrouch = c.isBoss = true; }, 4 * 0.5625},
      {"aiming", 0, 1, [](CharacterFields& c) { c.isAim = true; }, 4 * 0.36},
      {"melee slot", 0, 1, [](CharacterFields& c) { c.selectedItem = 0; }, 4 * 0.64},
      {"dying", 0, 1, [](CharacterFields& c) { c.isDying = true; }, 4 * 0.25},
      {"backwards", 0, -1, [](CharacterFields&) {}, 4 * 0.25},
      {"sideways", 1, 0, [](CharacterFields&) {}, 4 * 0.81},
      {"horror skill", 0, 1, [](CharacterFields& c) { c.isBoss = c.isHorrorSkillPlaying = true; }, 0},
      {"horror in shock", 0, 1, [](CharacterFields& c) { c.isBoss = c.inShock = true; }, 4 * 0.25},
  };
  for (const Case& c : cases) {
    // A new frame for each case keeps one case's flags and character out of the next.
    f_ = sim_->CreateInitialFrame();
    EntityRef kid = AddCharacter(0);
    c.state(C(kid));
    Stick(0, {F(c.stickX), F(c.stickY)});
    Tick();
    // The stick travels in 2-degree steps.
    EXPECT_NEAR(D(K(kid).maxSpeed), c.maxSpeed, 1e-2) << c.name;
  }
}

// The same stick from tick to tick follows the response curve's tuning as
// it is on each tick.
TEST_F(MovementTest, TheSameStickFollowsTheTuningOfEachTick) {
  // The stick is set once and never changes, so a result remembered by stick value alone would
  // show up as a stale speed.
  EntityRef kid = AddCharacter(0);
  Stick(0, {F(0), F(1)});
  auto tune = [](double maxBegin, double minSpeed) {
    auto info = std::make_shared<GameInfoData>(*MasterData::gameInfoData());
    info->gameplay.stickMaxBegin = F(maxBegin);
    info->gameplay.stickMinSpeed = F(minSpeed);
    MasterData::gameInfoData() = info;
  };
  // Neighbouring rows differ in one value, so each of the two settings is seen to take effect by
  // itself. The second row gives 4 * 0.4225 = 1.69 and the third 4 * 0.3025 = 1.21.
  const struct {
    double maxBegin, minSpeed, maxSpeed;  // the controller's, from maxSpeed 4
  } ticks[] = {
      {0.5, 0.3, 4},                  // a full push
      {2, 0.3, 4 * 0.65 * 0.65},      // gain 0.7 * 1 / 2 + 0.3
      {2, 0.1, 4 * 0.55 * 0.55},      // gain 0.9 * 1 / 2 + 0.1
      {0.5, 0.1, 4},
  };
  for (const auto& t : ticks) {
    tune(t.maxBegin, t.minSpeed);
    Tick();
    EXPECT_NEAR(D(K(kid).maxSpeed), t.maxSpeed, 1e-2) << t.maxBegin << " " << t.minSpeed;
  }
}

// Walks first with the camera unturned, then stops and turns the camera. The turn takes many
// ticks, so the facing is compared after 120 of them with a tolerance.
TEST_F(MovementTest, WalksAlongItsOwnAxesAndTurnsToTheCameraYaw) {
  EntityRef kid = AddCharacter(0);
  Stick(0, {fp::Zero, fp::One});
  Tick(30);
  EXPECT_GT(D(T(kid).position.Z), 0.5);  // forward is +z while unturned
  EXPECT_NEAR(D(T(kid).position.X), 0, 1e-2);
  EXPECT_NEAR(D(T(kid).position.Y), 0, 1e-2);

  wire_[0].SetDown(0, false);
  Stick(0, {});
  // The probe puts the angle through the same encoding as the wire. The test compares with the
  // angle that comes back out, which need not be exactly 90.
  Input probe;
  probe.SetFullRotation({FP::FromInt(90), fp::Zero});
  wire_[0].AngleX = probe.AngleX;
  wire_[0].AngleY = probe.AngleY;
  Tick(120);
  EXPECT_NEAR(D(C(kid).fullRotation.X), D(probe.FullRotation().X), 1e-6);
  EXPECT_NEAR(D(T(kid).rotation.ToEuler().Y), D(probe.FullRotation().X), 0.5);
}

// Each tick's turn toward the camera yaw, bit for bit, over more yaws than
// the facings kept by yaw have room for, and back over them the other way.
TEST_F(MovementTest, TurnsTowardEachCameraYawWithTheQuaternionsBits) {
  EntityRef kid = AddCharacter(0);
  Tick(5);
  // The turn covers this share of the remaining way in each tick, capped at the whole way so that
  // a long tick cannot overshoot.
  const FP rate = FPMath::Min(FP::FromInt(10) * f_.DeltaTime(), fp::One);
  std::vector<FP> yaws;
  // A hundred yaws from -90 to 265.5 degrees, about 3.6 degrees apart: the last is 99 * 237 / 66 -
  // 90.
  for (int i = 0; i < 100; ++i) yaws.push_back(FP::FromRaw(int64_t(i) * 237 * FP::kOneRaw / 66 - 90 * FP::kOneRaw));
  for (int i = 99; i >= 0; --i) yaws.push_back(yaws[size_t(i)]);
  for (FP yaw : yaws) {
    C(kid).fullRotation.X = yaw;
    // Worked out before the tick, because it starts from the rotation that the tick is about to
    // replace.
    const FPQuaternion expected =
        FPQuaternion::LerpUnclamped(T(kid).rotation, FPQuaternion::Euler(fp::Zero, yaw, fp::Zero), rate);
    Tick(1, kInputReplacedByServer);  // the fields' yaw, not the input's
    // Compared without tolerance, so a facing that was kept and reused must equal a newly computed
    // one in every bit. The test stops at the first difference, as later turns build on this one.
    ASSERT_EQ(T(kid).rotation, expected) << D(yaw);
  }
}

// The flag drops the stick and the camera of the input, but the turn toward the yaw already held
// in the fields goes on. A single tick only begins that turn.
TEST_F(MovementTest, ReplacedInputOnAVerifiedTickTurnsButDoesNotMove) {
  EntityRef kid = AddCharacter(0);
  Tick(5);  // standing on the floor
  C(kid).fullRotation.X = FP::FromInt(90);
  Stick(0, {fp::Zero, fp::One});
  FPVector3 before = T(kid).position;
  Tick(1, kInputReplacedByServer);
  EXPECT_EQ(T(kid).position, before);
  EXPECT_EQ(C(kid).fullRotation.X, FP::FromInt(90));  // the input's camera is not taken
  EXPECT_GT(D(T(kid).rotation.ToEuler().Y), 1);       // turning toward 90 began
}

// Both the stick and the camera ask for a change, so place and facing are each put to the test.
// Twenty ticks would make even a small drift visible to the exact comparisons.
TEST_F(MovementTest, HorrorInItsMeleeAttackKeepsPlaceAndFacing) {
  EntityRef horror = AddCharacter(0);
  Tick(5);
  C(horror).isBoss = true;
  C(horror).meleeAtkIsPlaying = true;
  Stick(0, {fp::One, fp::Zero});
  Input probe;
  probe.SetFullRotation({FP::FromInt(120), fp::Zero});
  wire_[0].AngleX = probe.AngleX;
  Transform3D before = T(horror);
  Tick(20);
  EXPECT_EQ(T(horror).position, before.position);
  EXPECT_EQ(T(horror).rotation, before.rotation);
}

// The two heights lie on either side of the time limit: the fall from 1.0 raises the finish event
// once, the one from 0.1 raises none. Both must end on the ground with the fall timer and the flag
// reset.
TEST_F(MovementTest, LandingAfterAFallOfAFifthOfASecond) {
  struct Case {
    double height;
    int events;
  } cases[] = {{1.0, 1}, {0.1, 0}};
  for (const Case& c : cases) {
    f_ = sim_->CreateInitialFrame();
    // A new frame does not empty the rig's list of raised events, so the case before would be
    // counted again.
    raised_.clear();
    EntityRef kid = AddCharacter(0, {fp::Zero, F(c.height), fp::Zero});
    Tick(90);
    EXPECT_TRUE(K(kid).grounded);
    EXPECT_EQ(Count(EventCharacterFinishFall::kId), c.events) << c.height;
    EXPECT_EQ(C(kid).fallTiming, fp::Zero);
    EXPECT_FALSE(C(kid).getFlyPosition);
  }
}

// While the character is above the floor, the point below it is remembered: from (3, 20, 0) that
// is (3, 0, 0). Moved to x = 40, where there is no ground, it is put back on that point.
TEST_F(MovementTest, FallingKeepsTheGroundBelowAndOutOfTheWorldGoesBackToIt) {
  EntityRef kid = AddCharacter(0, {FP::FromInt(3), FP::FromInt(20), fp::Zero});
  Tick(10);
  EXPECT_TRUE(C(kid).getFlyPosition);
  EXPECT_NEAR(D(C(kid).lastFlyPosition.X), 3, 1e-3);
  EXPECT_NEAR(D(C(kid).lastFlyPosition.Y), 0, 1e-3);

  // Now nothing is below it.
  T(kid).position = {FP::FromInt(40), FP::FromInt(5), fp::Zero};
  Tick(1);
  // Back at the last ground found (the same tick's walk then settles it there).
  EXPECT_EQ(T(kid).position.X, C(kid).lastFlyPosition.X);
  EXPECT_EQ(T(kid).position.Z, C(kid).lastFlyPosition.Z);
  EXPECT_NEAR(D(T(kid).position.Y), D(C(kid).lastFlyPosition.Y), 1e-3);
  // The speed gathered in the fall must be gone too, or the character would go on falling from the
  // restored place.
  EXPECT_NEAR(D(K(kid).velocity.Y), 0, 1e-3);
  EXPECT_FALSE(C(kid).getFlyPosition);
}

TEST_F(MovementTest, CrouchAndAimToggles) {
  struct Case {
    const char* name;
    void (*state)(CharacterFields&);
    int button;  // 1 crouch, 0 aim
    bool changes;
  } cases[] = {
      {"crouch", [](CharacterFields&) {}, 1, true},
      {"crouch while dying", [](CharacterFields& c) { c.isDying = true; }, 1, false},
      {"crouch while transforming", [](CharacterFields& c) { c.isTransforming = true; }, 1, false},
      {"aim", [](CharacterFields&) {}, 0, true},
      {"aim as the horror", [](CharacterFields& c) { c.isBoss = true; }, 0, false},
      {"aim while transforming", [](CharacterFields& c) { c.isTransforming = true; }, 0, false},
  };
  for (const Case& c : cases) {
    f_ = sim_->CreateInitialFrame();
    raised_.clear();
    // The wire input belongs to the rig, not to the frame, so a button held in the last case would
    // otherwise still be down.
    wire_[0] = WireInput{};
    EntityRef kid = AddCharacter(0);
    c.state(C(kid));
    wire_[0].SetDown(c.button, true);
    Tick();
    const bool flag = c.button == 1 ? bool(C(kid).isCrouch) : bool(C(kid).isAim);
    const int id = c.button == 1 ? EventCharacterCrouchState::kId : EventCharacterAimState::kId;
    EXPECT_EQ(flag, c.changes) << c.name;
    EXPECT_EQ(Count(id), c.changes ? 1 : 0) << c.name;
    // A second press flips back.
    wire_[0] = WireInput{};
    // The released button needs a tick of its own, so that the next one is a new press and not the
    // same one held.
    Tick();
    wire_[0].SetDown(c.button, true);
    Tick();
    // Holds for both kinds of case: an allowed toggle has flipped twice, and a refused one has
    // never flipped.
    EXPECT_FALSE(c.button == 1 ? bool(C(kid).isCrouch) : bool(C(kid).isAim)) << c.name;
  }
}

// The character heals itself and helps a dying friend at once, so one step has to break off both.
// The friend's own flag must be cleared as well, or it would still count as being healed.
TEST_F(MovementTest, WalkingBreaksOffHealing) {
  EntityRef kid = AddCharacter(0);
  EntityRef dying = AddCharacter(1, {FP::FromInt(5), fp::Zero, fp::Zero});
  auto slots = f_.ResolveList(C(kid).inventorySlots());
  slots[1].heal.healId = 1;
  slots[1].heal.timer = FP::FromInt(2);
  C(kid).isHealing = true;
  C(kid).isHealingToFriend = true;
  C(kid).dyingFriend = dying;
  C(dying).isHealingByFriend = true;
  // Shows that the walk is the cause: without it the healing outlasts a tick. The event counts at
  // the end include this tick, so it must raise neither event.
  Tick();  // standing still keeps both
  EXPECT_TRUE(C(kid).isHealing);
  Stick(0, {fp::Zero, fp::One});
  Tick();
  EXPECT_FALSE(C(kid).isHealing);
  // The list is resolved again from the frame instead of using the view taken before the ticks.
  EXPECT_EQ(f_.ResolveList(C(kid).inventorySlots())[1].heal.timer, fp::Zero);
  EXPECT_FALSE(C(kid).isHealingToFriend);
  EXPECT_FALSE(C(dying).isHealingByFriend);
  EXPECT_EQ(Count(EventCharacterDoHeal::kId), 1);
  EXPECT_EQ(Count(EventOnHelpingDying::kId), 1);
}

// Each state alone must stop a full forward push. Position is compared exactly with zero, so even
// a tiny step over the ten ticks fails the case.
TEST_F(MovementTest, NothingMovesThatMayNot) {
  struct Case {
    const char* name;
    void (*state)(Frame&, EntityRef);
  } cases[] = {
      {"match ended", [](Frame& f, EntityRef) { f.GetOrAddSingleton<SingletonGameController>().ended = true; }},
      {"killed", [](Frame& f, EntityRef e) { f.Get<CharacterFields>(e)->isKilled = true; }},
      {"not connected", [](Frame& f, EntityRef e) { f.Get<CharacterFields>(e)->connected = false; }},
      {"ghost", [](Frame& f, EntityRef e) { f.Get<CharacterFields>(e)->ghostTimer = fp::One; }},
      {"transform timer", [](Frame& f, EntityRef e) { f.Get<CharacterFields>(e)->currentTransformTimer = fp::One; }},
      {"hidden", [](Frame& f, EntityRef e) { f.Get<CharacterFields>(e)->isHide = true; }},
      {"blocked in a hideout", [](Frame& f, EntityRef e) { f.Get<CharacterFields>(e)->isHidingBlock = true; }},
      {"transforming", [](Frame& f, EntityRef e) { f.Get<CharacterFields>(e)->isTransforming = true; }},
  };
  for (const Case& c : cases) {
    f_ = sim_->CreateInitialFrame();
    EntityRef kid = AddCharacter(0);
    wire_[0] = WireInput{};
    c.state(f_, kid);
    Stick(0, {fp::Zero, fp::One});
    Tick(10);
    EXPECT_EQ(T(kid).position.Z, fp::Zero) << c.name;
  }
  // A bot is steered elsewhere, even with index 0's stick pushed.
  f_ = sim_->CreateInitialFrame();
  // The stick is still the one pushed in the last case, since the wire input is not reset after
  // the loop.
  EntityRef bot = AddCharacter(-1);
  Tick(10);
  EXPECT_EQ(T(bot).position.Z, fp::Zero);
}

// Changes add up and may be negative: 4 + 2 - 1 = 5. Setting the value instead of adding would
// leave -1. The handler is called directly, so no tick runs.
TEST_F(MovementTest, SpeedBonusAddsToMaxSpeed) {
  EntityRef kid = AddCharacter(0);
  // Index 2 is the movement system's place in the list given to Start, so a change to that list
  // must be followed here.
  MovementSystem* movement = dynamic_cast<MovementSystem*>(&sim_->Systems().At(2));
  movement->OnUpdateMaxSpeed(f_, kid, FP::FromInt(2));
  movement->OnUpdateMaxSpeed(f_, kid, -fp::One);
  EXPECT_EQ(C(kid).maxSpeed, FP::FromInt(5));
}

// The pass keeps one list of the colliders that can block its moves; a
// signal sent in the pass may change any collider, and later moves must see
// the change. Here a jump that ends between two kids' moves turns a gate
// from a trigger into a wall, around the later kid.
class GateOnLanding : public SystemBase, public ISignalOnCharacterEndJump {
 public:
  GateOnLanding() : SystemBase("GateOnLanding") {}
  void OnCharacterEndJump(Frame& f, EntityRef) override {
    // Does nothing when the gate is not set or has no collider.
    if (PhysicsCollider3D* c = f.Get<PhysicsCollider3D>(gate)) c->isTrigger = false;
  }
  // Static because the rig creates the systems from their types, which leaves the test no instance
  // to hand the gate to. It must be set before the tick in which a jump ends.
  static inline EntityRef gate;
};

// A rig of its own, because the gate system has to be in the list that Start receives. It comes
// last there and acts through the signal, in the middle of the movement pass.
class MovementPassTest : public testing::SystemRig {
 protected:
  MovementPassTest() {
    MasterData::gameExtraData().layerSetup.movementLayermask = 1;
    MasterData::gameExtraData().jumpDuration = fp::One;
    Start(testing::RigMap("movement-pass", true),
          testing::Systems<PhysicsSystem, InputSystem, MovementSystem, GateOnLanding>());
  }
};

TEST_F(MovementPassTest, AColliderASignalMakesSolidBlocksTheMovesAfterIt) {
  const EntityRef first = AddWalkingKid(0, {FP::FromInt(-6), fp::Zero, fp::Zero});
  const EntityRef jumper = AddWalkingKid(1, {FP::FromInt(6), fp::Zero, fp::Zero});
  const EntityRef inside = AddWalkingKid(2);
  GateOnLanding::gate = AddAt({});
  PhysicsCollider3D gate;
  // Half sizes of 1, 1.5 and 1, with the centre raised by 1.5, make a box that stands on the
  // floor, is 3 high and reaches one unit to each side of the kid in it.
  gate.shape = Shape3D::Box({fp::One, FP::FromRaw(3 * FP::kOneRaw / 2), fp::One},
                            {fp::Zero, FP::FromRaw(3 * FP::kOneRaw / 2), fp::Zero});
  gate.isTrigger = true;
  f_.Add(GateOnLanding::gate, gate);
  // The test depends on the order first, jumper, inside. These checks stop it if the entities are
  // numbered otherwise, since the gate would then not change between the two moves.
  ASSERT_LT(first.index, jumper.index);
  ASSERT_LT(jumper.index, inside.index);
  Tick(5);  // all three standing; the kid in the gate's trigger stays put
  ASSERT_EQ(T(inside).position.X, fp::Zero);
  ASSERT_EQ(T(inside).position.Z, fp::Zero);

  // The jump's last step, this tick, between the first kid's move and the last's.
  Parkour& p = *f_.Get<Parkour>(jumper);
  p.jumping = true;
  p.goingToAnimEndPoint = true;
  // Both end points are where the jumper already stands, so the jump has no way left to go and
  // ends within this tick.
  p.endPoint = p.endAnimationPoint = T(jumper).position;
  Tick();
  EXPECT_FALSE(f_.Get<Parkour>(jumper)->jumping);
  // Pushed out sideways by the gate, now a wall a unit wide each way.
  const FP out = FPMath::Max(FPMath::Abs(T(inside).position.X), FPMath::Abs(T(inside).position.Z));
  // The gate's side is at 1 and the kid's own width comes on top, so its centre must end beyond
  // 1.2. Had its move used a list made before the signal, it would still stand at 0.
  EXPECT_GT(D(out), 1.2);
  EXPECT_NEAR(D(T(first).position.X), -6, 1e-3);
}

}  // namespace
}  // namespace ht
