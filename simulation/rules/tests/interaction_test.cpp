// Using map objects: doors and their colliders, obstacles, chests, hideouts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/simengine/physics_queries.h"
#include "platform/simengine/physics_system.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/events.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/game_info_data.h"
#include "simulation/model/input.h"
#include "simulation/model/interactables.h"
#include "simulation/model/loot_zone_spawn.h"
#include "simulation/rules/input_system.h"
#include "simulation/rules/interact_system.h"
#include "simulation/rules/movement_system.h"
#include "simulation/rules/tests/system_rig.h"

namespace ht {
namespace {

// Rounds to the nearest raw 16.16 value, half away from zero, where a bare cast would cut towards
// zero: 0.9 * 65536 = 58982.4 becomes 58982, and 0.3 * 65536 = 19660.8 becomes 19661.
FP F(double v) { return FP::FromRaw(int64_t(v * 65536.0 + (v < 0 ? -0.5 : 0.5))); }
double D(FP v) { return double(v.raw) / 65536.0; }
FPVector3 V(double x, double y, double z) { return {F(x), F(y), F(z)}; }

// Records what the interaction hands on to the scripted movement and the key,
// coin and closet rules.
struct Probe : SystemBase,
               ISignalOnCharacterInitJump,
               ISignalOnCharacterPositionToCloset,
               ISignalOnCharacterExitCloset,
               ISignalOnCharacterSetInvulnerable,
               ISignalOnUseKey,
               ISignalOnPx,
               ISignalOnGetKey {
  // The tests compare the log as a whole sequence, so a signal too many or in the wrong order
  // fails just as a missing one does.
  Probe() : SystemBase("Probe") {}
  std::vector<std::string> log;
  FPVector3 jumpFrom, jumpTo, closetPoint;
  void OnCharacterInitJump(Frame&, EntityRef, EntityRef, FPVector3 from, FPVector3 to) override {
    jumpFrom = from;
    jumpTo = to;
    log.push_back("jump");
  }
  void OnCharacterPositionToCloset(Frame&, EntityRef, EntityRef, FPVector3 point) override {
    closetPoint = point;
    log.push_back("to closet");
  }
  void OnCharacterExitCloset(Frame&, EntityRef, EntityRef, QBoolean kill) override {
    log.push_back(kill ? "exit killed" : "exit");
  }
  void OnCharacterSetInvulnerable(Frame&, EntityRef, QBoolean on) override {
    log.push_back(on ? "invulnerable" : "vulnerable");
  }
  // Does the key rule's work on the spot, unlocking the door and taking the key. The interaction
  // raises this signal in the middle of its own call and can then go on to open the door, which
  // the locked door test relies on.
  void OnUseKey(Frame& f, EntityRef character, EntityRef door) override {
    f.Get<InteractableDoorFields>(door)->isLocked = false;
    f.Remove<KeyPorter>(character);
    log.push_back("use key");
  }
  void OnPx(Frame&, EntityRef, EntityRef) override { log.push_back("px"); }
  void OnGetKey(Frame&, EntityRef, EntityRef) override { log.push_back("get key"); }
};

// Places in the map's collider list. They hold because RigMap puts one collider in first, at 0,
// and DoorMap then pushes the three leaves in this order; another wall pushed before them would
// shift the numbers.
constexpr int kDoorClosed = 1, kDoorOpenIn = 2, kDoorOpenOut = 3;

std::shared_ptr<MapAsset> DoorMap() {
  auto map = testing::RigMap("doors", true);
  auto wall = [&](FPVector3 at, FPVector3 half) {
    StaticCollider3D box;
    box.shape = Shape3D::Box(half);
    box.position = at;
    map->physics.colliders.push_back(box);
  };
  // Half extents again: the leaf covers x -3 to 3 and z 2.9 to 3.1, so a kid walking along x = 0
  // cannot get round it.
  wall(V(0, 1, 3), V(3, 1, 0.1));      // the closed leaf across the way
  wall(V(10, 1, 3), V(0.1, 1, 1));     // the leaf swung inwards, out of the way
  wall(V(-10, 1, 3), V(0.1, 1, 1));    // the leaf swung outwards
  // A door starts closed, so both open leaves begin switched off, and this is set before Build.
  map->physics.colliders[kDoorOpenIn].enabled = false;
  map->physics.colliders[kDoorOpenOut].enabled = false;
  map->physics.Build();
  return map;
}

class InteractionTest : public testing::SystemRig {
 protected:
  InteractionTest() {
    MasterData::gameExtraData().layerSetup.movementLayermask = 1;
    auto info = std::make_shared<GameInfoData>();
    info->gameplay.maxOxygenTime = FP::FromInt(20);
    info->gameplay.stickMaxBegin = F(0.5);
    info->gameplay.stickMinSpeed = F(0.3);
    info->gameplay.moveXFactor = F(0.9);
    info->gameplay.moveBackFactor = F(0.5);
    info->gameplay.limitYFactorX = F(0.5);
    MasterData::gameInfoData() = info;
    Start(DoorMap(), testing::Systems<PhysicsSystem, InputSystem, MovementSystem, InteractSystem, Probe>());
    // The probe's place in the system list above, counted from 0.
    probe_ = System<Probe>(4);
    kid_ = AddKid(0);
  }

  EntityRef AddKid(int player, FPVector3 at = {}) { return AddWalkingKid(player, at); }
  // The duration is in seconds. A collider of -1 stands for an interactable without one in the
  // map.
  EntityRef AddInteractable(FPVector3 at, double duration, bool reusable, int collider = -1) {
    const EntityRef e = AddAt(at);
    InteractableFields it;
    it.colliderIndex = collider;
    it.Duration = F(duration);
    it.IsReusable = reusable;
    f_.Add(e, it);
    return e;
  }
  // The interactable's own collider is the closed leaf, which is also the index under which the
  // door is found in the interactables table. It stands at z = 3 facing +z, so a kid at the origin
  // is behind it.
  EntityRef AddDoor() {
    const EntityRef door = AddInteractable(V(0, 0, 3), 0.5, true, kDoorClosed);
    InteractableDoorFields d;
    d.colliderIndexClosed = kDoorClosed;
    d.colliderIndexOpenIn = kDoorOpenIn;
    d.colliderIndexOpenOut = kDoorOpenOut;
    f_.Add(door, d);
    return door;
  }
  // A closet is a hideout and a chest at once, so using it can mean looting, hiding or both. The
  // offset of one unit sets how far in front of it the kid is sent.
  EntityRef AddHideout(FPVector3 at) {
    const EntityRef e = AddInteractable(at, 0.25, true);
    InteractableHideoutFields h;
    h.offset = fp::One;
    f_.Add(e, h);
    InteractableChest chest;
    chest.isCloset = true;
    f_.Add(e, chest);
    return e;
  }
  // Raises the request directly instead of pressing a button, so its immediate effects can be
  // checked right after the call. Whatever waits for the end of the action needs the ticks from
  // TicksFor.
  void Interact(EntityRef who, EntityRef what, bool loot = false) {
    f_.Signal(&ISignalOnInteract::OnInteract, who, what, QBoolean(loot), QBoolean(false));
  }
  // A y of 1 walks towards +z, -1 back and 0 stops. The direction stays on the wire until the next
  // call, so stop the kid before testing something that depends on where it stands.
  void Walk(int player, double y) { wire_[size_t(player)].EncodedDirection = Input::EncodeDirection({fp::Zero, F(y)}); }
  bool Enabled(int index) { return Physics3D::IsStaticColliderEnabled(f_, index); }
  // Runs the first tick (initialisation) so the table and doors are set up.
  void Begin() { Tick(); }
  // The ticks an interaction of `seconds` takes to finish.
  int TicksFor(double seconds) {
    // Rounds up, since an action ends in the tick that brings its timer to zero or below. With a
    // raw step of 1092, half a second is 32768 / 1092 = 30.01 steps, so 31 ticks.
    const int64_t dt = f_.DeltaTime().raw;
    return int((F(seconds).raw + dt - 1) / dt);
  }
  InteractableHideoutFields& H(EntityRef e) { return *f_.Get<InteractableHideoutFields>(e); }

  Probe* probe_ = nullptr;
  EntityRef kid_;
};

// Timers count down once a tick on every interactable, before and after one
// whose action ends in that tick and hands its final action on.
TEST_F(InteractionTest, TimersRunOnceATickAroundAnEndingAction) {
  Begin();
  const EntityRef before = AddHideout(V(5, 0, 5));
  const EntityRef ending = AddInteractable(V(-5, 0, 5), 0.25, true);
  f_.Add(ending, InteractablePX{});
  const EntityRef after = AddHideout(V(5, 0, -5));
  // The two neighbours must lie on either side of the ending one in index order, or the test would
  // no longer cover both sides of it.
  ASSERT_LT(before.index, ending.index);
  ASSERT_LT(ending.index, after.index);
  for (EntityRef e : {before, after}) {
    // One second is well beyond the 0.25 seconds of the ending action, so neither neighbour
    // finishes during the loop.
    H(e).availableTimer = fp::One;
    InteractableFields& it = *f_.Get<InteractableFields>(e);
    it.InAction = true;
    it.ActionTimer = fp::One;
  }
  Interact(kid_, ending);
  const FP dt = f_.DeltaTime();
  for (int tick = 1; tick <= TicksFor(0.25); ++tick) {
    Tick();
    for (EntityRef e : {before, after}) {
      // An exact comparison works here: taking dt away tick by tick gives the same raw value as
      // one product with a whole number. A timer run twice or skipped in a tick is off by a full
      // dt.
      EXPECT_EQ(H(e).availableTimer, fp::One - dt * FP::FromInt(tick)) << tick;
      EXPECT_EQ(f_.Get<InteractableFields>(e)->ActionTimer, fp::One - dt * FP::FromInt(tick)) << tick;
    }
  }
  EXPECT_EQ(probe_->log, std::vector<std::string>{"px"});
  EXPECT_FALSE(f_.Get<InteractableFields>(ending)->InAction);
}

// Follows one door through a full cycle: closed, opening, open, closed again. The kid's z shows at
// each stage whether the leaf really blocks the way, and not only that its flag is set.
TEST_F(InteractionTest, DoorSwitchesItsCollidersAndBlocksOrLetsAWalkerThrough) {
  // Added before the first tick, because the initialisation in that tick enters the door in the
  // table.
  const EntityRef door = AddDoor();
  Begin();
  EXPECT_EQ(MasterData::interactables().at(kDoorClosed), door);

  Walk(0, 1);
  Tick(90);  // 1.5 s at 4 m/s would pass z = 3; the closed leaf stops the kid
  EXPECT_LT(D(T(kid_).position.Z), 3.0);
  EXPECT_GT(D(T(kid_).position.Z), 2.0);

  Walk(0, 0);
  Interact(kid_, door);  // from behind the door (it faces +z)
  const auto& d = *f_.Get<InteractableDoorFields>(door);
  EXPECT_TRUE(d.isOpen);
  EXPECT_FALSE(d.inverse);
  EXPECT_FALSE(Enabled(kDoorClosed));  // the closed leaf goes at once
  EXPECT_FALSE(Enabled(kDoorOpenIn));  // the open leaf only once it has swung
  // One tick short of the half second, which pins the moment of the switch to the very next tick.
  Tick(TicksFor(0.5) - 1);
  EXPECT_FALSE(Enabled(kDoorOpenIn));
  Tick();  // 0.5 s
  EXPECT_TRUE(Enabled(kDoorOpenIn));
  EXPECT_FALSE(Enabled(kDoorOpenOut));
  EXPECT_FALSE(f_.Get<InteractableFields>(door)->InAction);

  Walk(0, 1);
  Tick(TicksFor(1.0));
  EXPECT_GT(D(T(kid_).position.Z), 4.0);  // through the doorway

  // Closing again from the far side (nearer the front point) puts the leaf back.
  Walk(0, 0);
  // Lets the stop take effect, so the kid stands still beyond the door when it closes.
  Tick();
  Interact(kid_, door);
  EXPECT_FALSE(f_.Get<InteractableDoorFields>(door)->isOpen);
  // The closed leaf is back as soon as closing begins, so nobody can slip through during the
  // swing.
  EXPECT_TRUE(Enabled(kDoorClosed));
  Tick(TicksFor(0.5));
  EXPECT_FALSE(Enabled(kDoorOpenIn));
  EXPECT_FALSE(Enabled(kDoorOpenOut));
  Walk(0, -1);
  Tick(TicksFor(1.0));
  EXPECT_GT(D(T(kid_).position.Z), 3.0);  // shut out on the far side
}

TEST_F(InteractionTest, DoorSwingsAwayFromTheUserAndTiesCountAsBehind) {
  // The door compares the user's distance to a point in front of it and one behind it. At z = 5
  // the front point is nearer and the door swings inverse; at z = 1 the back one is; at z = 3 both
  // are equally far and the result is the same as from behind.
  struct Case {
    const char* name;
    double z;
    bool inverse;
    int yawDegrees;
  } cases[] = {
      {"in front", 5, true, 90},
      {"behind", 1, false, -90},
      {"equally near both points (beside the door)", 3, false, -90},
  };
  for (const Case& c : cases) {
    // Each row gets a new frame, so the kid and the door are made again and the first tick has to
    // run again to set the door up.
    f_ = sim_->CreateInitialFrame();
    kid_ = AddKid(0, V(4, 0, c.z));  // clear of the closed leaf
    const EntityRef door = AddDoor();
    Begin();
    Interact(kid_, door);
    const auto& d = *f_.Get<InteractableDoorFields>(door);
    EXPECT_EQ(bool(d.inverse), c.inverse) << c.name;
    // Turning the forward vector makes the yaw visible in X: 90 degrees takes +z to +x, and -90
    // degrees takes it to -x.
    const FPVector3 turned = d.targetRotation * FPVector3::Forward();
    EXPECT_NEAR(D(turned.X), c.yawDegrees > 0 ? 1 : -1, 1e-3) << c.name;
    Tick(TicksFor(0.5));
    EXPECT_EQ(Enabled(kDoorOpenOut), c.inverse) << c.name;
    EXPECT_EQ(Enabled(kDoorOpenIn), !c.inverse) << c.name;
  }
}

// A refused request leaves InAction false, so reading the flag straight after the call tells
// whether it was accepted. The chest count then shows that nothing was granted later on either.
TEST_F(InteractionTest, RefusalsAndTheirLeftovers) {
  const EntityRef chest = AddInteractable(V(0, 0, 1), 1.0, false);
  InteractableChest c;
  f_.Add(chest, c);
  const EntityRef horror = AddKid(1, V(1, 0, 0));
  Begin();
  C(horror).isBoss = true;

  Interact(horror, chest);  // the horror cannot open chests
  EXPECT_FALSE(f_.Get<InteractableFields>(chest)->InAction);

  Interact(kid_, chest);
  Interact(kid_, chest);  // the second request of the tick is refused
  EXPECT_TRUE(f_.Get<InteractableFields>(chest)->InAction);
  Tick(TicksFor(1.0));
  // Asked for twice but counted once.
  EXPECT_EQ(C(kid_).stat_GetChest, 1);
  EXPECT_FALSE(f_.Get<InteractableFields>(chest)->InAction);

  Interact(kid_, chest);  // not reusable
  EXPECT_FALSE(f_.Get<InteractableFields>(chest)->InAction);
  Tick(TicksFor(1.0));
  EXPECT_EQ(C(kid_).stat_GetChest, 1);

  C(kid_).isDying = true;  // a dying kid asks for nothing
  // A fresh, reusable interactable, so that only the kid's dying state can be the reason for the
  // refusal.
  const EntityRef other = AddInteractable(V(0, 0, 2), 1.0, true);
  f_.Add(other, InteractableChest{});
  Interact(kid_, other);
  EXPECT_FALSE(f_.Get<InteractableFields>(other)->InAction);

  Interact(kid_, EntityRef{});  // nothing to use: nothing happens
}

// Three tries on one door: without a key, with colour 0 and with colour 1, the door's own. The
// failed tries leave no "use key" in the log, so a key of the wrong colour is not spent.
TEST_F(InteractionTest, LockedDoorOpensOnlyWithItsKey) {
  const EntityRef door = AddDoor();
  f_.Get<InteractableDoorFields>(door)->isLocked = true;
  f_.Get<InteractableDoorFields>(door)->colorId = 1;
  Begin();
  Interact(kid_, door);  // no key
  EXPECT_FALSE(f_.Get<InteractableDoorFields>(door)->isOpen);
  f_.Add(kid_, KeyPorter{0});
  Interact(kid_, door);  // the other colour
  EXPECT_FALSE(f_.Get<InteractableDoorFields>(door)->isOpen);
  f_.Get<KeyPorter>(kid_)->colorId = 1;
  Interact(kid_, door);
  EXPECT_TRUE(f_.Get<InteractableDoorFields>(door)->isOpen);  // key used and door open in one go
  EXPECT_FALSE(f_.Has<KeyPorter>(kid_));
  EXPECT_EQ(probe_->log, std::vector<std::string>{"use key"});
}

TEST_F(InteractionTest, ObstacleJumpGoesFromTheNearSideToTheFarSide) {
  const EntityRef obstacle = AddInteractable(V(0, 0, 3), 0.1, true);
  InteractableObstacleFields o;
  // With the obstacle at z = 3, the offset puts the two jump points at 1.5 and 4.5. The kid at z =
  // 1 is nearer to the first, so it starts there and lands at the second.
  o.offset = F(1.5);
  f_.Add(obstacle, o);
  T(kid_).position = V(0.5, 0.25, 1);
  Begin();
  Interact(kid_, obstacle);
  Tick(TicksFor(0.1));
  ASSERT_EQ(probe_->log, std::vector<std::string>{"jump"});
  EXPECT_EQ(Count(EventCharacterInitJump::kId), 1);
  EXPECT_NEAR(D(probe_->jumpFrom.Z), 1.5, 1e-3);  // the back point, at the kid's height
  EXPECT_NEAR(D(probe_->jumpTo.Z), 4.5, 1e-3);
  EXPECT_NEAR(D(probe_->jumpFrom.Y), D(T(kid_).position.Y), 0.1);

  probe_->log.clear();
  C(kid_).isBoss = true;  // the horror never jumps
  // Cleared so that a jump still marked as running cannot be what stops the second one; being the
  // horror has to be the reason.
  f_.Get<Parkour>(kid_)->jumping = false;
  Interact(kid_, obstacle);
  Tick(TicksFor(0.1));
  EXPECT_TRUE(probe_->log.empty());
}

TEST_F(InteractionTest, HidingLootsFirstThenHidesAndAHorrorFindsTheKid) {
  const EntityRef closet = AddHideout(V(0, 0, 4));
  const EntityRef horror = AddKid(1, V(3, 0, 0));
  Begin();
  C(horror).isBoss = true;

  Interact(kid_, closet);  // hide request in a never-looted closet
  // A single action covers both steps: when it ends the closet is looted and open, and the kid is
  // already sent on its way inside.
  Tick(TicksFor(0.25));
  EXPECT_TRUE(H(closet).isLooted);
  EXPECT_TRUE(H(closet).isOpen);
  ASSERT_EQ(probe_->log, std::vector<std::string>{"to closet"});
  EXPECT_NEAR(D(probe_->closetPoint.Z), 5.0, 1e-3);  // one unit ahead of the closet

  // The scripted walk arrives with the kid set on hiding.
  f_.Get<Parkour>(kid_)->hiding = true;
  f_.Signal(&ISignalOnCharacterEndPositionToCloset::OnCharacterEndPositionToCloset, kid_, closet);
  EXPECT_TRUE(C(kid_).isHide);
  EXPECT_TRUE(H(closet).isOccupied);
  EXPECT_FALSE(H(closet).isOpen);
  // Hiding starts with a full supply, the maxOxygenTime given in the fixture.
  EXPECT_EQ(C(kid_).currentOxygenTime, FP::FromInt(20));

  // Within a second of the last accepted interaction the closet refuses.
  Interact(horror, closet);
  EXPECT_FALSE(f_.Get<InteractableFields>(closet)->InAction);
  // Waits out the second in which the closet refuses, after which the same request goes through.
  Tick(TicksFor(1.0));
  probe_->log.clear();
  Interact(horror, closet);
  Tick(TicksFor(0.25));
  EXPECT_FALSE(C(kid_).isHide);
  EXPECT_FALSE(H(closet).isOccupied);
  EXPECT_TRUE(H(closet).isOpen);
  // Finding a kid prepares an automatic strike on the horror. HorrorSystem is not among this rig's
  // systems, so the flags stay up and can be read here.
  EXPECT_TRUE(C(horror).bossAutoAttacking);
  EXPECT_TRUE(C(horror).bossIsCheckingHit);
  EXPECT_TRUE(C(horror).bossCheckHit);
  EXPECT_EQ(probe_->log, (std::vector<std::string>{"vulnerable", "exit killed"}));
}

TEST_F(InteractionTest, HiddenKidLeavesOnItsOwnRequest) {
  const EntityRef closet = AddHideout(V(0, 0, 4));
  Begin();
  // Starts with a closet already looted and open, so the first action is about hiding alone.
  H(closet).isLooted = true;
  H(closet).isOpen = true;
  Interact(kid_, closet);
  Tick(TicksFor(0.25));
  f_.Get<Parkour>(kid_)->hiding = true;
  f_.Signal(&ISignalOnCharacterEndPositionToCloset::OnCharacterEndPositionToCloset, kid_, closet);
  ASSERT_TRUE(C(kid_).isHide);
  // The refusal after an accepted interaction holds for the hidden kid too, so the second has to
  // pass before it can ask to leave.
  Tick(TicksFor(1.0));
  probe_->log.clear();
  Interact(kid_, closet);
  Tick(TicksFor(0.25));
  EXPECT_FALSE(C(kid_).isHide);
  EXPECT_FALSE(H(closet).isOccupied);
  // The same two steps as when a horror opens the closet, but the exit comes without the kill.
  EXPECT_EQ(probe_->log, (std::vector<std::string>{"vulnerable", "exit"}));
}

TEST_F(InteractionTest, LootAreasAndTheFinalActionsHandedOn) {
  const EntityRef chest = AddInteractable(V(2, 0, 2), 0.1, true);
  f_.Add(chest, InteractableChest{});
  // The generator starts with no area, only a radius. The first tick makes the area and writes it
  // back here, at the chest's position and linked to the chest.
  f_.Add(chest, LootAreaGenerator{{}, F(1.5)});
  const EntityRef coin = AddInteractable(V(4, 0, 2), 0.1, true);
  f_.Add(coin, InteractablePX{});
  const EntityRef key = AddInteractable(V(6, 0, 2), 0.1, true);
  f_.Add(key, InteractableKey{2});
  Begin();
  const EntityRef area = f_.Get<LootAreaGenerator>(chest)->lootArea;
  ASSERT_TRUE(f_.Exists(area));
  EXPECT_EQ(f_.Get<LootArea>(area)->interactable, chest);
  EXPECT_EQ(f_.Get<PhysicsCollider3D>(area)->shape.radius, F(1.5));
  EXPECT_TRUE(f_.Get<PhysicsCollider3D>(area)->isTrigger);
  EXPECT_EQ(f_.Get<Transform3D>(area)->position, T(chest).position);

  // Both requests come from one kid in the same tick and both are accepted, so an action under way
  // on one object does not block another. They last equally long and end together.
  Interact(kid_, coin);
  Interact(kid_, key);
  Tick(TicksFor(0.1));
  EXPECT_EQ(probe_->log, (std::vector<std::string>{"px", "get key"}));
}

}  // namespace
}  // namespace ht
