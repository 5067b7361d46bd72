// Players' commands become field changes and signals; trigger contacts keep
// the interactables in reach.
#include "simulation/rules/interact_command_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/simengine/physics_system.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/commands.h"
#include "simulation/model/events.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/interactables.h"
#include "simulation/model/loot_zone_spawn.h"
#include "simulation/model/signals.h"
#include "simulation/rules/tests/system_rig.h"

namespace ht {
namespace {

constexpr int32_t kCharacterLayer = testing::kRigCharacterLayer;
constexpr int32_t kInteractableLayer = 4;

// Runs as a system of its own and turns each signal it hears into one line of text, in the order
// the signals arrive. The tests compare the whole log for equality, so an unexpected extra signal
// fails a test just as a missing one does.
struct CommandProbe : SystemBase,
                      ISignalOnCharacterConnected,
                      ISignalOnPlayerExit,
                      ISignalOnSprayRay,
                      ISignalOnSwitchItem,
                      ISignalOnDropItem,
                      ISignalOnCharacterSetInvulnerable,
                      ISignalOnInteract,
                      ISignalOnControllableWall {
  CommandProbe() : SystemBase("CommandProbe") {}
  std::vector<std::string> log;
  // Names an entity by its index alone. The version is left out, so two entities that used the
  // same index one after the other would read the same in the log.
  static std::string E(EntityRef e) { return "e" + std::to_string(e.index); }
  void OnCharacterConnected(Frame&, EntityRef c) override { log.push_back("connected " + E(c)); }
  void OnPlayerExit(Frame&, EntityRef c) override { log.push_back("exit " + E(c)); }
  void OnSprayRay(Frame&, EntityRef c, int32_t s, int32_t y) override {
    log.push_back("spray " + E(c) + " " + std::to_string(s) + " " + std::to_string(y));
  }
  void OnSwitchItem(Frame&, EntityRef c, int32_t a, int32_t b) override {
    log.push_back("switch " + E(c) + " " + std::to_string(a) + " " + std::to_string(b));
  }
  void OnDropItem(Frame&, EntityRef c, int32_t s) override {
    log.push_back("drop " + E(c) + " " + std::to_string(s));
  }
  void OnCharacterSetInvulnerable(Frame&, EntityRef c, QBoolean v) override {
    log.push_back("invulnerable " + E(c) + (v ? " true" : " false"));
  }
  void OnInteract(Frame&, EntityRef c, EntityRef i, QBoolean loot, QBoolean a) override {
    // The two flags add a word only when true, so "interact e0 e1 loot" also states that the
    // automatic flag was false.
    log.push_back("interact " + E(c) + " " + E(i) + (loot ? " loot" : "") + (a ? " auto" : ""));
  }
  void OnControllableWall(Frame&, EntityRef w, QBoolean a) override {
    log.push_back("wall " + E(w) + (a ? " on" : " off"));
  }
};

using Log = std::vector<std::string>;

class CommandDispatchTest : public testing::SystemRig {
 protected:
  CommandDispatchTest() {
    // Only the character layer is in the mask of the sight ray. That lets a second character
    // standing in the line block the view of an object, which
    // StayingInReachRestoresWhatWasUnsettled relies on.
    MasterData::gameExtraData().layerSetup.interactableRayHit = 1 << kCharacterLayer;
    // The master data is reached through static functions and not through the frame, so the
    // fixture sets what it needs itself, before Start, and does not count on what the table holds.
    MasterData::interactables().clear();
    Start(testing::RigMap("dispatch", false),
          testing::Systems<PhysicsSystem, InteractCommandSystem, CommandProbe>());
    // The 2 is the zero-based place of CommandProbe in the Systems list above; adding or moving a
    // system there means changing it here too.
    probe_ = System<CommandProbe>(2);
  }

  // Player -1 makes a bot. Raw values have 65536 to the unit, so 19661 is about 0.3. The
  // dictionary of interactables in reach is allocated here because List resolves it without
  // checking that it exists; its 8 places are more than the six entries the rules allow.
  EntityRef AddCharacter(int p, FPVector3 at = {}, int slots = 4) {
    return AddRigCharacter(
        {.player = p,
         .at = at,
         .slots = slots,
         .shape = Shape3D::Capsule(FP::FromRaw(19661), FP::FromInt(2), {fp::Zero, fp::One, fp::Zero})},
        [this](CharacterFields& c) { c.currentInteractables(f_.AllocateDictionary<EntityRef, QBoolean>(8)); });
  }
  // An interactable with a trigger sphere of radius 1 at `at`.
  EntityRef AddInteractable(FPVector3 at, bool canInteract = false) {
    // CanInteract starts as false unless a test asks otherwise, so finding it true after a tick
    // shows that a contact set it.
    EntityRef e = AddAt(at);
    PhysicsCollider3D trigger;
    trigger.shape = Shape3D::Sphere(fp::One);
    trigger.layer = kInteractableLayer;
    trigger.isTrigger = true;
    f_.Add(e, trigger);
    InteractableFields i;
    i.RangeToInteract = FP::FromInt(3);
    i.CanInteract = canInteract;
    f_.Add(e, i);
    return e;
  }
  auto List(EntityRef e) { return f_.ResolveDictionary(C(e).currentInteractables()); }

  // One tick, with player index p sending `command` (if any).
  Log Tick(int p = -1, CommandBase* command = nullptr) {
    TickInput in;
    // The command goes through the encoder into the player's input and so reaches the systems as
    // input does, not as an object. A command needs a real player index: the default of -1 would
    // turn into a huge one here.
    if (command) in.players[size_t(p)].command = CommandSetup::Factory().Encode(*command);
    // Cleared before the frame advances, so that the returned log holds this tick's signals and
    // nothing of earlier ticks or of the setup.
    probe_->log.clear();
    Advance(in);
    return probe_->log;
  }

  CommandProbe* probe_ = nullptr;
};

std::string E(EntityRef e) { return CommandProbe::E(e); }

TEST_F(CommandDispatchTest, InitGameConnectsTheNamedCharacterOnlyWhenItIsOne) {
  EntityRef sender = AddCharacter(0);
  EntityRef named = AddCharacter(1);
  C(named).connected = false;
  // Three ways of naming no character: a living entity without the character fields, an entity
  // already destroyed, and the empty reference. None may raise the signal.
  EntityRef notACharacter = f_.Create();
  EntityRef gone = f_.Create();
  f_.Destroy(gone);
  for (EntityRef bad : {notACharacter, gone, EntityRef{}}) {
    InitGameCommand init;
    init.character = bad;
    EXPECT_EQ(Tick(0, &init), Log{}) << E(bad);
  }
  InitGameCommand init;
  init.character = named;
  // The signal carries the sender, while the connected flag is set on the character named in the
  // command. Sender and named character differ here so that mixing up the two would show.
  EXPECT_EQ(Tick(0, &init), Log{"connected " + E(sender)});
  EXPECT_TRUE(C(named).connected);
}

TEST_F(CommandDispatchTest, FieldCommandsSetTheSendersState) {
  EntityRef kid = AddCharacter(0);
  GesturingCommand gesture;
  gesture.isGesturing = true;
  Tick(0, &gesture);
  EXPECT_TRUE(C(kid).isGesturing);
  MeleeCommand melee;
  melee.doingMeleeAttack = true;
  Tick(0, &melee);
  EXPECT_TRUE(C(kid).meleeAtkIsPlaying);
  HorrorCommand horror;
  horror.doingSkill = true;
  Tick(0, &horror);
  EXPECT_TRUE(C(kid).isHorrorSkillPlaying);
  HideCommand hide;
  hide.hide = true;
  hide.canExit = true;
  Tick(0, &hide);
  EXPECT_TRUE(C(kid).isHidingBlock);
  EXPECT_TRUE(C(kid).hidingCanExit);
  // Unlike the commands before it, this one also raises a signal: the invulnerability is given the
  // same value as isTransforming.
  TransformationCommand transform;
  transform.isTransforming = true;
  EXPECT_EQ(Tick(0, &transform), Log{"invulnerable " + E(kid) + " true"});
  EXPECT_TRUE(C(kid).isTransforming);
  // A bot carries no command even when its slot would.
  EntityRef bot = AddCharacter(-1);
  // Sending false clears the flag, so the field takes the command's value and is not merely
  // switched on.
  gesture.isGesturing = false;
  Tick(0, &gesture);
  EXPECT_FALSE(C(kid).isGesturing);
  EXPECT_FALSE(C(bot).isGesturing);
}

TEST_F(CommandDispatchTest, SignalCommands) {
  EntityRef kid = AddCharacter(0);
  // With exit left at its default the command does nothing; the flag, not the arrival of the
  // command, makes the player leave.
  LeaveGameCommand stay;
  EXPECT_EQ(Tick(0, &stay), Log{});
  LeaveGameCommand leave;
  leave.exit = true;
  EXPECT_EQ(Tick(0, &leave), Log{"exit " + E(kid)});

  EmojiCommand emoji;
  emoji.emojiIndex = 4;
  EXPECT_EQ(Tick(0, &emoji), Log{});
  ASSERT_EQ(Raised<EventEmojiAction>().size(), 1u);
  EXPECT_EQ(Raised<EventEmojiAction>()[0]->emojiIndex, 4);
  // isSpray decides between two outcomes. Without it the emoji becomes an event for the view and
  // no signal; with it the same index 4 goes out in the spray signal, together with youtubeIndex,
  // and no emoji event is raised.
  emoji.isSpray = true;
  emoji.youtubeIndex = 2;
  EXPECT_EQ(Tick(0, &emoji), Log{"spray " + E(kid) + " 4 2"});
  EXPECT_TRUE(Raised<EventEmojiAction>().empty());

  EntityRef wall = f_.Create();
  f_.Add(wall, ControllableWall{});
  ControllableWallCommand toggle;
  toggle.wall = wall;
  toggle.active = true;
  EXPECT_EQ(Tick(0, &toggle), Log{"wall " + E(wall) + " on"});
  // The kid is a living entity, so the command is turned down for the lack of the ControllableWall
  // component and not because the reference is dead.
  toggle.wall = kid;  // not a wall
  EXPECT_EQ(Tick(0, &toggle), Log{});
}

TEST_F(CommandDispatchTest, SlotsOutsideTheInventoryAreIgnored) {
  // Four slots make 0 to 3 the valid range. A swap needs both ends inside it: {3, 4} fails on the
  // second slot, {4, 1} on the first. 255 is the largest value the field can hold, and would read
  // as -1 if it were narrowed to a signed byte.
  EntityRef kid = AddCharacter(0, {}, 4);
  struct Case {
    uint8_t a, b;
    bool raised;
  } switches[] = {{1, 2, true}, {0, 3, true}, {3, 4, false}, {4, 1, false}, {255, 0, false}};
  for (const Case& c : switches) {
    SwitchItemCommand sw;
    sw.slotA = c.a;
    sw.slotB = c.b;
    Log expected;
    if (c.raised) expected.push_back("switch " + E(kid) + " " + std::to_string(c.a) + " " + std::to_string(c.b));
    EXPECT_EQ(Tick(0, &sw), expected) << int(c.a) << " " << int(c.b);
  }
  for (uint8_t slot : {uint8_t(0), uint8_t(3), uint8_t(4), uint8_t(200)}) {
    DropItemCommand drop;
    drop.slot = slot;
    Log expected;
    if (slot < 4) expected.push_back("drop " + E(kid) + " " + std::to_string(slot));
    EXPECT_EQ(Tick(0, &drop), expected) << int(slot);
  }
}

TEST_F(CommandDispatchTest, CheckKillClosesTheHitCheckHalfASecondLater) {
  EntityRef horror = AddCharacter(0);
  C(horror).isBoss = true;
  C(horror).bossIsCheckingHit = true;
  CheckKillCommand end;
  // endCheck starts the countdown that later clears bossIsCheckingHit; the hit check stays open
  // until the timer has run out.
  end.endCheck = true;
  Tick(0, &end);  // set to 0.5 s and run down once in the same tick
  int ticks = 1;
  // The count starts at 1 because the tick that set the timer has already taken one step off it.
  // The limit of 100 keeps the test from hanging if the check never closes.
  while (C(horror).bossIsCheckingHit && ticks < 100) {
    Tick();
    ++ticks;
  }
  // 32768 raw at 1092 raw per tick: the 31st tick reaches 0.
  EXPECT_EQ(ticks, 31);
  // After 30 ticks 30 * 1092 = 32760 raw are gone and 8 are left. The last step is larger than
  // that rest, so the timer has to stop at exactly zero and not go below it.
  EXPECT_EQ(C(horror).bossAttackTimer, fp::Zero);

  // Without an open check the timer is set but does not run; check is never read.
  EntityRef other = AddCharacter(1);
  C(other).isBoss = true;
  CheckKillCommand onlyCheck;
  onlyCheck.check = true;
  Tick(1, &onlyCheck);
  EXPECT_EQ(C(other).bossAttackTimer, fp::Zero);
  Tick(1, &end);
  // One more tick with the check closed: the timer must still hold the full 32768 raw, half a
  // second, because it runs down only while bossIsCheckingHit is true.
  Tick();
  EXPECT_EQ(C(other).bossAttackTimer, FP::FromRaw(32768));
}

TEST_F(CommandDispatchTest, InteractOnlyWhenFreeToActAndTheObjectIsUsable) {
  EntityRef kid = AddCharacter(0);
  // The door stands 50 units off, so no trigger contact with the kid rewrites CanInteract and the
  // value from the table is still there when the command is handled.
  EntityRef door = AddInteractable({FP::FromInt(50), fp::Zero, fp::Zero}, true);
  struct Case {
    const char* name;
    bool jumping, hidingBlock, canExit, killed, dying, canInteract;
    bool raised;
  } cases[] = {
      {"free", false, false, false, false, false, true, true},
      {"jumping", true, false, false, false, false, true, false},
      {"blocked in a hideout", false, true, false, false, false, true, false},
      {"allowed out of a hideout", false, true, true, false, false, true, true},
      {"killed", false, false, false, true, false, true, false},
      {"dying", false, false, false, false, true, true, false},
      {"not usable now", false, false, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    // The same kid and door serve every case, so all the fields are written each time and nothing
    // is carried over from the case before. isHidingBlock stops the interaction only while
    // hidingCanExit is false.
    f_.Get<Parkour>(kid)->jumping = c.jumping;
    C(kid).isHidingBlock = c.hidingBlock;
    C(kid).hidingCanExit = c.canExit;
    C(kid).isKilled = c.killed;
    C(kid).isDying = c.dying;
    f_.Get<InteractableFields>(door)->CanInteract = c.canInteract;
    InteractCommand interact;
    interact.Interactable = door;
    interact.isLoot = true;
    Log expected;
    if (c.raised) expected.push_back("interact " + E(kid) + " " + E(door) + " loot");
    EXPECT_EQ(Tick(0, &interact), expected) << c.name;
  }
  // Naming what is no interactable is logged and ignored.
  InteractCommand bad;
  bad.Interactable = kid;
  EXPECT_EQ(Tick(0, &bad), Log{});
}

// The counts are taken after the change is applied, and a character watching itself is left out.
// At the start a watches itself, c and d watch b, and b watches nobody.
TEST_F(CommandDispatchTest, SpectatorCountsWatchersOfOldAndNew) {
  EntityRef a = AddCharacter(0);
  EntityRef b = AddCharacter(1);
  EntityRef c = AddCharacter(2);
  EntityRef d = AddCharacter(3);
  C(a).spectatingTo = a;  // itself: never counted
  C(c).spectatingTo = b;
  C(d).spectatingTo = b;
  SpectatorCommand watch;
  watch.spectatingTo = c;
  Tick(1, &watch);  // b (watching nobody) now watches c
  EXPECT_EQ(C(b).spectatingTo, c);
  ASSERT_EQ(Raised<EventSpectatingChange>().size(), 1u);
  const auto* e = Raised<EventSpectatingChange>()[0];
  EXPECT_EQ(e->oldPlayer, EntityRef{});
  EXPECT_EQ(e->newPlayer, c);
  // Old is none: a (itself) is skipped, nobody else watches none; b watches c.
  EXPECT_EQ(e->oldCount, 0);
  EXPECT_EQ(e->newCount, 1);

  watch.spectatingTo = a;
  // The move takes c away from b, which leaves d as its one watcher, and makes c the one counted
  // watcher of a.
  Tick(2, &watch);  // c: from b to a
  e = Raised<EventSpectatingChange>()[0];
  EXPECT_EQ(e->oldPlayer, b);
  EXPECT_EQ(e->oldCount, 1);  // d
  EXPECT_EQ(e->newCount, 1);  // c itself; a watching itself is skipped
  // A target that is no character is ignored.
  watch.spectatingTo = f_.Create();
  Tick(2, &watch);
  EXPECT_EQ(C(c).spectatingTo, a);
  EXPECT_TRUE(Raised<EventSpectatingChange>().empty());
}

TEST_F(CommandDispatchTest, AtMostSixInteractablesAreListed) {
  EntityRef kid = AddCharacter(0);
  std::vector<EntityRef> things;
  // 6554 raw is about 0.1, so the objects stand at x from 0 to 0.6 with z at 1. Even the last is
  // about 1.17 away on the ground, within the trigger radius of 1 plus the capsule's 0.3, so all
  // seven touch the kid and only the limit can keep one out.
  for (int i = 0; i < 7; ++i) things.push_back(AddInteractable({FP::FromRaw(i * 6554), fp::Zero, fp::One}));
  Tick();
  EXPECT_EQ(List(kid).Count(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(List(kid).ContainsKey(things[size_t(i)])) << i;
  EXPECT_FALSE(List(kid).ContainsKey(things[6]));
  // In reach and in sight, so usable, even unlisted.
  EXPECT_TRUE(f_.Get<InteractableFields>(things[6])->CanInteract);

  // Leaving the first unlists it and frees a place for the seventh.
  f_.Get<Transform3D>(things[0])->position = {FP::FromInt(40), fp::Zero, fp::Zero};
  Tick();
  EXPECT_FALSE(List(kid).ContainsKey(things[0]));
  ASSERT_EQ(Raised<EventCleanCurrentInteractable>().size(), 1u);
  EXPECT_EQ(Raised<EventCleanCurrentInteractable>()[0]->interactable, things[0]);
  // The seventh is looked for after a further tick, since the place is freed in the tick in which
  // the first one's leaving is handled.
  Tick();
  EXPECT_TRUE(List(kid).ContainsKey(things[6]));
}

// A character staying in reach is not cast for again once its entry and the
// object's usability are set; each change that unsettles them brings the
// cast, and so their values, back on the next tick.
TEST_F(CommandDispatchTest, StayingInReachRestoresWhatWasUnsettled) {
  EntityRef kid = AddCharacter(0);
  EntityRef box = AddInteractable({fp::Zero, fp::Zero, fp::One});
  Tick();
  ASSERT_TRUE(List(kid).ContainsKey(box));
  // The three changes can follow one another on the same box because each tick must bring back the
  // settled state, which is then the starting point of the next change.
  for (const char* change : {"entry false", "entry gone", "not usable"}) {
    const std::string c = change;
    if (c == "entry false") List(kid).Set(box, false);
    if (c == "entry gone") List(kid).Remove(box);
    if (c == "not usable") f_.Get<InteractableFields>(box)->CanInteract = false;
    Tick();
    // TryGet tells a missing entry (null) from one that is present but false, which ContainsKey
    // could not. The assertion after it also guards the dereference.
    const QBoolean* entry = List(kid).TryGet(box);
    ASSERT_NE(entry, nullptr) << change;
    EXPECT_TRUE(*entry) << change;
    EXPECT_TRUE(f_.Get<InteractableFields>(box)->CanInteract) << change;
  }
  // Out of sight (another character in the line, who makes the object
  // usable for itself) the kid's entry is not set again.
  List(kid).Set(box, false);
  // Placed at z 0.5, halfway between the kid at 0 and the box at 1, and itself inside the box's
  // trigger. So it blocks the kid's line and gets an entry of its own.
  const EntityRef screen = AddCharacter(1, {fp::Zero, fp::Zero, FP::FromRaw(32768)});
  for (int i = 0; i < 2; ++i) Tick();
  EXPECT_TRUE(f_.Get<InteractableFields>(box)->CanInteract);
  EXPECT_TRUE(*List(screen).TryGet(box));
  EXPECT_FALSE(*List(kid).TryGet(box));
}

TEST_F(CommandDispatchTest, UsabilityOnLeavingCountsTheLeaversOwnEntry) {
  EntityRef kid = AddCharacter(0);
  EntityRef box = AddInteractable({fp::Zero, fp::Zero, fp::One});
  Tick();
  ASSERT_TRUE(List(kid).ContainsKey(box));
  f_.Get<Transform3D>(kid)->position = {FP::FromInt(30), fp::Zero, fp::Zero};
  Tick();
  EXPECT_FALSE(List(kid).ContainsKey(box));
  // Computed before the leaver's entry goes, so the object still reads as usable.
  EXPECT_TRUE(f_.Get<InteractableFields>(box)->CanInteract);
  // An entry someone holds as false does not count.
  EntityRef other = AddCharacter(1, {FP::FromInt(60), fp::Zero, fp::Zero});
  // Added by hand, as this character is 60 units away and has no contact with the box. The kid's
  // entry is already gone, so the result of CheckCanInteract hangs on this one value.
  List(other).Add(box, false);
  EXPECT_FALSE(InteractCommandSystem::CheckCanInteract(f_, box));
  List(other).Set(box, true);
  EXPECT_TRUE(InteractCommandSystem::CheckCanInteract(f_, box));
}

TEST_F(CommandDispatchTest, UsedChestsAndTheHorrorsLimits) {
  EntityRef kid = AddCharacter(0);
  EntityRef chest = AddInteractable({fp::Zero, fp::Zero, fp::One}, true);
  f_.Add(chest, InteractableChest{});
  // The chest starts out usable, so the contact must actively turn CanInteract off, and not just
  // leave it alone, once IsUsed is set.
  f_.Get<InteractableFields>(chest)->IsUsed = true;
  Tick();
  EXPECT_FALSE(f_.Get<InteractableFields>(chest)->CanInteract);
  EXPECT_FALSE(List(kid).ContainsKey(chest));

  struct Case {
    const char* kind;
    // A plain function pointer is enough, because the lambdas in the table capture nothing; each
    // gets the frame and the entity it should add its component to.
    void (*add)(Frame&, EntityRef);
    bool listed;
  } cases[] = {
      {"chest", [](Frame& f, EntityRef e) { f.Add(e, InteractableChest{}); }, false},
      {"plain", [](Frame&, EntityRef) {}, false},
      {"door", [](Frame& f, EntityRef e) { f.Add(e, InteractableDoorFields{}); }, true},
      {"double door", [](Frame& f, EntityRef e) { f.Add(e, InteractableDoubleDoorFields{}); }, true},
      {"hideout", [](Frame& f, EntityRef e) { f.Add(e, InteractableHideoutFields{}); }, true},
      {"special coin", [](Frame& f, EntityRef e) { f.Add(e, InteractablePX{}); }, true},
      {"key", [](Frame& f, EntityRef e) { f.Add(e, InteractableKey{}); }, true},
  };
  for (const Case& c : cases) {
    // Each case starts on a new frame, so the list holds nothing from the last case. The kid and
    // chest references from above belong to the replaced frame and must not be used from here on.
    f_ = sim_->CreateInitialFrame();
    EntityRef horror = AddCharacter(0);
    C(horror).isBoss = true;
    EntityRef thing = AddInteractable({fp::Zero, fp::Zero, fp::One});
    c.add(f_, thing);
    Tick();
    EXPECT_EQ(List(horror).ContainsKey(thing), c.listed) << c.kind;
  }
}

TEST_F(CommandDispatchTest, LootAreasAndStaticCollidersStandForTheirInteractable) {
  EntityRef kid = AddCharacter(0);
  EntityRef chest = AddInteractable({fp::Zero, fp::Zero, FP::FromInt(2)});
  f_.Get<PhysicsCollider3D>(chest)->enabled = false;  // reached through its loot area only
  EntityRef area = f_.Create();
  f_.Add(area, Transform3D{{fp::Zero, fp::Zero, fp::One}, {}});
  PhysicsCollider3D trigger;
  trigger.shape = Shape3D::Sphere(fp::One);
  trigger.layer = kInteractableLayer;
  trigger.isTrigger = true;
  f_.Add(area, trigger);
  // The area only points to the chest. A contact with it is entered under the chest's reference,
  // which is why the list must hold the chest and not the area.
  f_.Add(area, LootArea{chest});
  Tick();
  EXPECT_TRUE(List(kid).ContainsKey(chest));
  EXPECT_FALSE(List(kid).ContainsKey(area));
  // Staying in the loot area brings an entry taken away back, as staying in
  // reach of the interactable itself does.
  List(kid).Remove(chest);
  Tick();
  EXPECT_TRUE(List(kid).ContainsKey(chest));

  // A destroyed interactable leaves every list, and its loot area, whose
  // interactable is gone, does not bring it back.
  f_.Destroy(chest);
  // The area still overlaps the kid in this tick and still names the destroyed chest, so the
  // contact has to check that its target exists before listing it.
  Tick();
  EXPECT_EQ(List(kid).Count(), 0);
}

}  // namespace
}  // namespace ht
