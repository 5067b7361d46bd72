// The bots' clocks, their defeat bookkeeping, scripted goals and the
// tutorial's trigger reports, on the test map with bots in the free seats.
#include <gtest/gtest.h>

#include <set>

#include "platform/simengine/engine_components.h"
#include "platform/simengine/physics_signals.h"
#include "simulation/model/bot_components.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/events.h"
#include "simulation/model/game_info_data.h"
#include "simulation/model/singletons.h"
#include "simulation/model/tutorial_components.h"
#include "simulation/model/interactables.h"
#include "simulation/model/signals.h"
#include "simulation/model/weapons.h"
#include "simulation/rules/ai_movement_system.h"
#include "simulation/rules/ai_system.h"
#include "simulation/rules/ai_target_system.h"
#include "simulation/rules/ai_target_tutorial_system.h"
#include "simulation/rules/tests/match_fixture.h"
#include "simulation/rules/tutorial_system.h"

namespace ht {
namespace {

using testing::MatchFixture;
using testing::MatchOptions;

// A started solo match: player 0 and three bots, every bot past its start delay.
MatchOptions BotMatch() {
  MatchOptions o;
  o.mode = GameExtraData::GameMode::Solo;
  o.enableIA = true;
  o.totalPlayers = 4;
  o.editCatalogue = [](GameInfoData& info) {
    info.gameplay.waitStartSolo = 1;
    info.gameplay.waitStartMulti = 1;
    info.listMaps[0].maxPlayers = 4;
  };
  return o;
}

std::vector<EntityRef> StartAndListBots(MatchFixture& m) {
  m.Tick();
  m.Join(0);
  m.TickSeconds(FP::FromInt(2));
  std::vector<EntityRef> bots;
  for (EntityRef e : m.Characters())
    if (m.Get<IABehaviour>(e)->handleByIA) bots.push_back(e);
  for (EntityRef e : bots) m.Get<IABehaviour>(e)->waitingTimer = fp::Zero;
  return bots;
}

TEST(BotRulesTest, ABotThinksOnItsFirstTickThenAtItsProfilesPaceAndPausesStopAtZero) {
  MatchFixture m(BotMatch());
  const std::vector<EntityRef> bots = StartAndListBots(m);
  ASSERT_EQ(bots.size(), 3u);
  AISystem clocks;
  m.RunInTick([&](Frame& f) {
    IABehaviour* b = f.Get<IABehaviour>(bots[0]);
    const FP delay = AISystem::Profile()->thoughtDelay;
    const FP dt = f.DeltaTime();
    b->aiWorkTimer = fp::Zero;
    b->aiCanWorkTarget = b->aiCanWorkAttack = false;
    b->chestWaitingTimer = FP::FromRaw(dt.raw / 2);
    b->jumpWaitingTimer = -fp::One;  // a pause below zero is left alone
    clocks.Update(f);
    EXPECT_TRUE(b->aiCanWorkTarget && b->aiCanWorkAttack);
    EXPECT_EQ(b->aiWorkTimer, delay);
    EXPECT_EQ(b->chestWaitingTimer, fp::Zero);
    EXPECT_EQ(b->jumpWaitingTimer, -fp::One);
    // The next think comes ceil(delay / dt) + 1 updates later.
    const int64_t expected = (delay.raw + dt.raw - 1) / dt.raw + 1;
    int64_t updates = 0;
    do {
      b->aiCanWorkTarget = false;
      clocks.Update(f);
      ++updates;
    } while (!b->aiCanWorkTarget && updates < 1000);
    EXPECT_EQ(updates, expected);
  });
}

TEST(BotRulesTest, ADefeatMakesEveryChaserForgetTheCharacterAndCountsOnlyBots) {
  MatchFixture m(BotMatch());
  const std::vector<EntityRef> bots = StartAndListBots(m);
  ASSERT_EQ(bots.size(), 3u);
  const EntityRef player = m.CharacterOf(0);
  AISystem rules;
  m.RunInTick([&](Frame& f) {
    auto* gc = f.GetSingleton<SingletonGameController>();
    const int16_t defeatedBefore = gc->aiDefeateds;
    for (int i : {0, 1}) {  // two bots chase the player
      IABehaviour* b = f.Get<IABehaviour>(bots[size_t(i)]);
      b->hasTargetPlayer = true;
      b->playerTarget = player;
      b->hasTarget = true;
      b->currentTarget = player;
    }
    IABehaviour* helper = f.Get<IABehaviour>(bots[2]);  // goes to help bot 0
    helper->hasFriendDying = true;
    helper->friendDying = bots[0];
    helper->hasTarget = true;
    helper->currentTarget = bots[0];

    rules.OnCharacterDefeated(f, {}, player, QBoolean(true), QBoolean(true), QBoolean(false));
    for (int i : {0, 1}) {
      const IABehaviour* b = f.Get<IABehaviour>(bots[size_t(i)]);
      EXPECT_FALSE(b->hasTargetPlayer || b->hasTarget) << i;
      EXPECT_FALSE(b->playerTarget || b->currentTarget) << i;
    }
    EXPECT_EQ(gc->aiDefeateds, defeatedBefore) << "a player is not counted";
    EXPECT_TRUE(helper->hasFriendDying) << "a goal that is not the defeated character stays";

    rules.OnCharacterDefeated(f, {}, bots[0], QBoolean(true), QBoolean(true), QBoolean(false));
    EXPECT_EQ(gc->aiDefeateds, defeatedBefore + 1);
    EXPECT_FALSE(f.Get<IABehaviour>(bots[0])->hasToMove);
    EXPECT_FALSE(helper->hasFriendDying || helper->hasTarget);
    EXPECT_FALSE(helper->friendDying || helper->currentTarget);
  });
}

TEST(BotRulesTest, AScriptedGoalIsWalkedToAndReportedOnArrival) {
  MatchFixture m(BotMatch());
  const std::vector<EntityRef> bots = StartAndListBots(m);
  ASSERT_FALSE(bots.empty());
  const EntityRef bot = bots[0];
  EntityRef marker;
  FPVector3 goal;
  AITargetTutorialSystem director;
  m.RunInTick([&](Frame& f) {
    const FPVector3 at = f.Get<Transform3D>(bot)->position;
    goal = at + FPVector3{FP::FromInt(3), fp::Zero, fp::Zero};
    marker = f.Create();
    f.Add<Transform3D>(marker, Transform3D{goal, {}});
    f.Add<TutorialPosition>(marker, TutorialPosition{1});
    IABehaviour* b = f.Get<IABehaviour>(bot);
    b->currentTarget = marker;
    b->hasTarget = true;
    director.OnTutorialSetTarget(f, bot);
  });
  m.ClearEvents();
  bool reached = false;
  for (int t = 0; t < 600 && !reached; ++t) {
    m.Tick();
    for (const auto* e : m.Events<EventOnIATargetReached>()) reached |= e->character == bot;
  }
  ASSERT_TRUE(reached);
  const IABehaviour* b = m.Get<IABehaviour>(bot);
  EXPECT_FALSE(b->hasTarget);
  EXPECT_FALSE(b->currentTarget);
  const FPVector3 now = m.Get<Transform3D>(bot)->position;
  EXPECT_LT(FPVector3::SqrDistance({now.X, fp::Zero, now.Z}, {goal.X, fp::Zero, goal.Z}),
            fp::One) << "the character follows its agent to the goal";
}

// Once every chest is opened an armed bot still roams: a used chest it picks
// stays its goal until the agent arrives. A failed search toward a goal that
// is no interactable (the portal's drawn spot, a chase point) leaves the
// goal but lets the next think choose again; an interactable goal is marked
// unreachable and dropped.
TEST(BotRulesTest, ArmedBotsRoamToUsedChestsAndChooseAgainAfterAFailedSearch) {
  MatchFixture m(BotMatch());
  const std::vector<EntityRef> bots = StartAndListBots(m);
  ASSERT_FALSE(bots.empty());
  const EntityRef bot = bots[0];
  EntityRef chest, spot;
  m.RunInTick([&](Frame& f) {
    const FPVector3 at = f.Get<Transform3D>(bot)->position;
    spot = f.Create();
    f.Add<Transform3D>(spot, Transform3D{at + FPVector3{FP::FromInt(3), fp::Zero, fp::Zero}, {}});
    chest = f.Create();
    f.Add<Transform3D>(chest, Transform3D{at + FPVector3{FP::FromInt(3), fp::Zero, fp::One}, {}});
    InteractableChest c{};
    c.iaPos = spot;
    f.Add<InteractableChest>(chest, c);
    InteractableFields used{};
    used.IsUsed = true;
    f.Add<InteractableFields>(chest, used);
    const EntityRef weapon = f.Create();
    WeaponFields w{};
    w.data.id = 3;
    f.Add<WeaponFields>(weapon, w);
    f.Signal(&ISignalOnSetRangedWeapon::OnSetRangedWeapon, bot, weapon, int32_t(60), QBoolean(false));
    f.Destroy(weapon);
    CharacterFields* fields = f.Get<CharacterFields>(bot);
    if (fields->selectedItem == 0) fields->selectedItem = 1;
    ASSERT_TRUE(AITargetSystem::IsArmed(f, bot, *fields));
    IABehaviour* b = f.Get<IABehaviour>(bot);
    AITargetSystem::ClearTargets(*b);
    b->chestWaitingTimer = fp::Zero;
    b->aiCanWorkTarget = true;
  });
  m.Tick();
  const IABehaviour* b = m.Get<IABehaviour>(bot);
  EXPECT_TRUE(b->hasTarget);
  EXPECT_EQ(b->currentTarget, chest) << "the only chest, used, is the roaming goal";
  for (int t = 0; t < 600 && m.Get<IABehaviour>(bot)->currentTarget == chest; ++t) m.Tick();
  EXPECT_NE(m.Get<IABehaviour>(bot)->currentTarget, chest) << "arrival ends the goal";
  const FPVector3 now = m.Get<Transform3D>(bot)->position;
  const FPVector3 goal = m.Get<Transform3D>(spot)->position;
  EXPECT_LT(FPVector3::SqrDistance({now.X, fp::Zero, now.Z}, {goal.X, fp::Zero, goal.Z}),
            FP::FromInt(2));

  AIMovementSystem movement;
  for (const bool interactable : {false, true}) {
    m.RunInTick([&](Frame& f) {
      IABehaviour* behaviour = f.Get<IABehaviour>(bot);
      behaviour->hasTarget = true;
      behaviour->currentTarget = interactable ? chest : spot;
      bool reset = false;
      movement.OnNavMeshSearchFailed(f, behaviour->agent, reset);
    });
    const IABehaviour* after = m.Get<IABehaviour>(bot);
    EXPECT_FALSE(after->hasTarget) << interactable;
    EXPECT_EQ(after->currentTarget, interactable ? EntityRef{} : spot) << interactable;
    EXPECT_EQ(bool(m.Get<InteractableFields>(chest)->Unreachable), interactable);
  }
}

// An unarmed bot with no chest left to loot waits where it is until the
// portal opens, then goes to spots inside the portal's trigger (never to
// the world origin, and never to a spot outside the trigger, where its team
// could not fill the escape timer).
TEST(BotRulesTest, AnUnarmedBotWithNoChestLeftGoesToSpotsInsideTheOpenPortal) {
  MatchFixture m(BotMatch());
  const std::vector<EntityRef> bots = StartAndListBots(m);
  ASSERT_FALSE(bots.empty());
  const EntityRef bot = bots[0];
  EntityRef portal;
  auto think = [&](bool portalOpen) {
    m.RunInTick([&](Frame& f) {
      for (EntityRef chest : f.Filter<InteractableChest, InteractableFields>())
        f.Get<InteractableFields>(chest)->IsUsed = true;
      if (!portal) {
        portal = f.Create();
        const FPVector3 at = f.Get<Transform3D>(bot)->position;
        f.Add<Transform3D>(portal, Transform3D{at, {}});
        PhysicsCollider3D trigger{};
        trigger.shape = Shape3D::Box({FP::FromRaw(98304), FP::FromRaw(81920), FP::FromRaw(98304)});
        trigger.isTrigger = true;
        trigger.layer = 6;
        f.Add<PhysicsCollider3D>(portal, trigger);
      }
      f.Get<CharacterFields>(bot)->selectedItem = 0;
      IABehaviour* b = f.Get<IABehaviour>(bot);
      AITargetSystem::ClearTargets(*b);
      b->portalActive = portalOpen;
      b->portal = portalOpen ? portal : EntityRef{};
      b->chestWaitingTimer = b->jumpWaitingTimer = b->obstacleWaitingTimer = fp::Zero;
      b->waitingForJump = b->waitingForObstacle = false;
      b->aiCanWorkTarget = true;
    });
    m.Tick();
  };
  think(false);
  EXPECT_FALSE(m.Get<IABehaviour>(bot)->hasTarget);
  EXPECT_FALSE(m.Get<NavMeshPathfinder>(m.Get<IABehaviour>(bot)->agent)->hasTarget)
      << "with nothing to loot and no way out yet the bot stands";
  std::set<std::pair<int64_t, int64_t>> spots;
  for (int i = 0; i < 100; ++i) {
    think(true);
    const IABehaviour* b = m.Get<IABehaviour>(bot);
    ASSERT_TRUE(b->hasTarget);
    EXPECT_EQ(b->currentTarget, portal);
    const FPVector3 target = m.Get<NavMeshPathfinder>(b->agent)->target;
    const FPVector3 centre = m.Get<Transform3D>(portal)->position;
    const FP dx = target.X - centre.X, dz = target.Z - centre.Z;
    EXPECT_LE(FPMath::Abs(dx), fp::One);
    EXPECT_LE(FPMath::Abs(dz), fp::One);
    spots.insert({dx.raw, dz.raw});
  }
  EXPECT_EQ(spots.size(), 9u) << "every whole-unit spot of the 3 x 3 trigger is drawn";
}

// A bot that has gathered the costume pieces a transformation costs calls
// up the horror at its next think; one whose pieces fall short does not.
TEST(BotRulesTest, ABotWithEnoughCostumePiecesSummonsTheHorror) {
  MatchOptions options = BotMatch();
  const auto edit = options.editCatalogue;
  options.editCatalogue = [edit](GameInfoData& info) {
    edit(info);
    info.listMaps[0].piecesHorror = 3;
  };
  MatchFixture m(options);
  const std::vector<EntityRef> bots = StartAndListBots(m);
  ASSERT_GE(bots.size(), 2u);
  m.RunInTick([&](Frame& f) {
    f.Get<CharacterFields>(bots[0])->pieceOfCostumeCount = 3;
    f.Get<CharacterFields>(bots[1])->pieceOfCostumeCount = 2;
    for (EntityRef bot : bots) f.Get<IABehaviour>(bot)->aiCanWorkTarget = true;
  });
  m.ClearEvents();
  m.Tick();
  EXPECT_GT(m.Get<CharacterFields>(bots[0])->currentTransformTimer, fp::Zero);
  EXPECT_EQ(m.Get<CharacterFields>(bots[0])->stat_Summons, 1);
  EXPECT_EQ(m.Get<CharacterFields>(bots[1])->currentTransformTimer, fp::Zero);
  ASSERT_EQ(m.Events<EventCharacterInitTurnIntoBoss>().size(), 1u);
  EXPECT_EQ(m.Events<EventCharacterInitTurnIntoBoss>()[0]->character, bots[0]);
}

// A character standing on the floor is grounded whoever drives it: the
// player's by its own controller's moves, a bot's (carried by its agent,
// walking or still in its start delay) by its agent's ground contact. So
// the fall clock stays at 0 for both, and no fall check is cast for them.
TEST(BotRulesTest, ACharacterOnTheFloorIsGroundedWhetherAPlayerOrABotDrivesIt) {
  MatchFixture m(BotMatch());
  const std::vector<EntityRef> bots = StartAndListBots(m);
  ASSERT_GE(bots.size(), 2u);
  m.Get<IABehaviour>(bots[1])->waitingTimer = FP::FromInt(30);
  m.TickSeconds(FP::FromInt(3));
  std::vector<EntityRef> all = bots;
  all.push_back(m.CharacterOf(0));
  for (EntityRef e : all) {
    const bool bot = m.Get<IABehaviour>(e)->handleByIA;
    EXPECT_TRUE(m.Get<CharacterController3D>(e)->grounded) << (bot ? "bot" : "player");
    EXPECT_EQ(m.Get<CharacterFields>(e)->fallTiming, fp::Zero) << (bot ? "bot" : "player");
  }
  EXPECT_GT(m.Get<IABehaviour>(bots[1])->waitingTimer, fp::Zero);
}

// The movement pass walks the bots with their own transform and fields when
// every behaviour has them, else looks each up: a behaviour on an entity
// without fields (no character of a player) must still be stepped, and
// taking the behaviours' layout anew must tell the two cases apart on each
// layout, also when one changes back.
TEST(BotRulesTest, TheMovementPassStepsEveryBehaviourWhetherOrNotAllAreCharacters) {
  MatchFixture m(BotMatch());
  const std::vector<EntityRef> bots = StartAndListBots(m);
  ASSERT_FALSE(bots.empty());
  AIMovementSystem movement;
  EntityRef odd;
  // In the start delay a bot only takes its agent's ground contact: set
  // the agent grounded and the bot not, then see who took it.
  auto step = [&](bool withOdd) {
    m.RunInTick([&](Frame& f) {
      if (withOdd && !odd) {
        odd = f.Create();
        f.Add<Transform3D>(odd);
        f.Add<CharacterController3D>(odd);
        IABehaviour b{};
        b.handleByIA = true;
        b.agent = f.Get<IABehaviour>(bots[0])->agent;
        f.Add<IABehaviour>(odd, b);
      } else if (!withOdd && odd) {
        f.Destroy(odd);
        odd = {};
      }
      std::vector<EntityRef> all = bots;
      if (odd) all.push_back(odd);
      for (EntityRef e : all) {
        IABehaviour* b = f.Get<IABehaviour>(e);
        b->waitingTimer = fp::One;
        f.Get<CharacterController3D>(b->agent)->grounded = true;
        f.Get<CharacterController3D>(e)->grounded = false;
      }
      movement.Update(f);
      for (EntityRef e : all)
        EXPECT_TRUE(f.Get<CharacterController3D>(e)->grounded)
            << (e == odd ? "behaviour without fields" : "bot") << " with odd " << withOdd;
    });
  };
  for (const bool withOdd : {false, true, false, true}) step(withOdd);
}

TEST(BotRulesTest, TutorialTriggersReportOnceOrAtEveryEntryByTheirNumber) {
  struct Case {
    int32_t number;
    size_t reportsOfTwoEntries;
  };
  const Case cases[] = {{6, 1}, {17, 1}, {20, 2}, {31, 2}, {5, 0}, {19, 0}};
  for (const Case& c : cases) {
    MatchOptions o;
    o.mode = GameExtraData::GameMode::Tutorial;
    o.totalPlayers = 1;
    MatchFixture m(o);
    m.Join(0);
    const EntityRef player = m.CharacterOf(0);
    TutorialSystem triggers;
    m.ClearEvents();
    m.RunInTick([&](Frame& f) {
      triggers.OnInit(f);
      const EntityRef area = f.Create();
      f.Add<TutorialTrigger>(area, TutorialTrigger{c.number});
      const EntityRef notACharacter = f.Create();
      for (int i = 0; i < 2; ++i) {
        triggers.OnTriggerEnter3D(f, TriggerInfo3D{player, area, -1});
        triggers.OnTriggerEnter3D(f, TriggerInfo3D{notACharacter, area, -1});
      }
      // A static trigger collider that no interactable stands for.
      triggers.OnTriggerEnter3D(f, TriggerInfo3D{player, {}, 100000});
    });
    const auto reports = m.Events<EventTutorialTriggerEnter>();
    ASSERT_EQ(reports.size(), c.reportsOfTwoEntries) << c.number;
    for (const auto* r : reports) {
      EXPECT_EQ(r->character, player);
      EXPECT_EQ(r->trigger, c.number);
    }
  }
}


// The once-only reports belong to the tick state, not to the system object:
// a state from before the report reports again (a re-simulated or
// corrected tick), one from after it, restored from its snapshot, does not.
TEST(BotRulesTest, OnceOnlyTutorialReportsAreTickState) {
  MatchOptions o;
  o.mode = GameExtraData::GameMode::Tutorial;
  o.totalPlayers = 1;
  MatchFixture m(o);
  m.Join(0);
  const EntityRef player = m.CharacterOf(0);
  TutorialSystem triggers;
  EntityRef heal, kill;
  m.RunInTick([&](Frame& f) {
    triggers.OnInit(f);
    heal = f.Create();
    f.Add<TutorialTrigger>(heal, TutorialTrigger{6});
    kill = f.Create();
    f.Add<TutorialTrigger>(kill, TutorialTrigger{17});
  });
  const Frame before = m.F();
  auto enterBoth = [&] {
    m.ClearEvents();
    m.RunInTick([&](Frame& f) {
      triggers.OnTriggerEnter3D(f, TriggerInfo3D{player, heal, -1});
      triggers.OnTriggerEnter3D(f, TriggerInfo3D{player, kill, -1});
    });
    return m.Events<EventTutorialTriggerEnter>().size();
  };
  EXPECT_EQ(enterBoth(), 2u);
  EXPECT_EQ(enterBoth(), 0u);
  const std::vector<uint8_t> after = m.F().Serialize();

  m.F() = before;
  EXPECT_EQ(enterBoth(), 2u) << "a state from before the reports reports again";
  Frame restored(m.F().Context());
  ByteReader r(after);
  ASSERT_TRUE(restored.Deserialize(r)) << r.Error();
  m.F() = restored;
  EXPECT_EQ(enterBoth(), 0u) << "a restored state keeps its reports";
}


// The start of a navigation link: a jump over an obstacle in reach, else a
// crouched crossing unless the link drops by a quarter unit or more.
TEST(BotRulesTest, ALinkStartBecomesAJumpACrouchedCrossingOrADrop) {
  struct Case {
    const char* what;
    int64_t heightChangeRaw;  // w1 minus w0
    int obstacle;             // 0 none in reach, 1 in reach and usable, 2 in reach but not usable
    const char* expected;     // "jump", "crouch" or "drop"
  };
  const Case cases[] = {
      {"level link", 0, 0, "crouch"},
      {"climbing link", 65536, 0, "crouch"},
      {"drop by just under a quarter", -16383, 0, "crouch"},
      {"drop by exactly a quarter", -16384, 0, "drop"},
      {"deep drop", -131072, 0, "drop"},
      {"usable obstacle", -131072, 1, "jump"},
      {"obstacle not usable now", 0, 2, "crouch"},
  };
  for (const Case& c : cases) {
    MatchFixture m(BotMatch());
    const std::vector<EntityRef> bots = StartAndListBots(m);
    ASSERT_FALSE(bots.empty());
    const EntityRef bot = bots[0];
    AIMovementSystem movement;
    m.RunInTick([&](Frame& f) {
      IABehaviour* b = f.Get<IABehaviour>(bot);
      CharacterFields* ch = f.Get<CharacterFields>(bot);
      IABehaviour fresh{};  // every other field as a new bot's
      fresh.handleByIA = b->handleByIA;
      fresh.hasToMove = QBoolean(true);
      fresh.agent = b->agent;
      *b = fresh;
      b->enemyQueryIndex = -1;
      EntityRef obstacle;
      if (c.obstacle) {
        obstacle = f.Create();
        f.Add<InteractableObstacleFields>(obstacle);
        auto reach = f.AllocateDictionary<EntityRef, QBoolean>();
        f.ResolveDictionary(reach).Set(obstacle, QBoolean(c.obstacle == 1));
        ch->currentInteractables(reach);
      }
      const FPVector3 at = f.Get<Transform3D>(bot)->position;
      const FPVector3 w0 = at;
      const FPVector3 w1 = at + FPVector3{FP::FromInt(2), FP::FromRaw(c.heightChangeRaw), fp::Zero};
      NavMeshPathfinder* path = f.Get<NavMeshPathfinder>(b->agent);
      ASSERT_TRUE(path) << c.what;
      path->waypoints = f.AllocateList<NavWaypoint>();
      auto list = f.ResolveList(path->waypoints);
      list.Add(NavWaypoint{w0, 2});
      list.Add(NavWaypoint{w1, 0});
      path->waypointIndex = 0;
      path->waypointCount = 2;
      bool reset = false;
      movement.OnNavMeshWaypointReached(f, b->agent, w0, 2, reset);
      const std::string got = b->waitingForJump      ? "jump"
                              : b->waitingForObstacle ? "crouch"
                              : b->prepareFalling     ? "drop"
                                                      : "nothing";
      EXPECT_EQ(got, c.expected) << c.what;
      if (got == "jump") {
        EXPECT_FALSE(b->hasToMove) << c.what;
        EXPECT_EQ(b->interactableJump, obstacle) << c.what;
        EXPECT_TRUE(reset) << c.what;
        EXPECT_GE(b->jumpWaitingTimer.raw, 13107);
        EXPECT_LT(b->jumpWaitingTimer, fp::One);
      } else if (got == "crouch") {
        EXPECT_TRUE(reset) << c.what;
        EXPECT_EQ(b->lerpOrigin, at) << c.what;
        EXPECT_EQ(b->lerpDestiny, (FPVector3{w1.X, at.Y, w1.Z})) << c.what;
        EXPECT_GE(b->obstacleWaitingTimer.raw, 13107);
        EXPECT_LT(b->obstacleWaitingTimer, fp::Half);
      } else if (got == "drop") {
        EXPECT_FALSE(reset) << c.what << ": the agent goes on along the link";
        EXPECT_EQ(b->fallPosition, w1) << c.what;
      }
    });
  }
}

}  // namespace
}  // namespace ht
