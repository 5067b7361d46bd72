/*
 * Checks the system list, the switching of systems for a match, the order of signal delivery and
 * finally the whole game run through the engine. A system's position in the list is also the index
 * by which a frame enables it and by which handler lists name it, so the tests translate between
 * positions and names. The switching tests use the real list in a frame with everything enabled,
 * while the signal test uses small recording systems that write to a shared log. The last test
 * advances a complete simulation by two ticks with encoded input and player records.
 */
#include "simulation/game/system_setup.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/simengine/frame.h"
#include "platform/simengine/navigation_system.h"
#include "simulation/game/hollowtide_game.h"
#include "simulation/model/game_globals.h"
#include "simulation/model/input.h"
#include "simulation/model/runtime_player.h"
#include "simulation/model/signals.h"
#include "simulation/rules/ai_system.h"

namespace ht {
namespace {

using Mode = GameExtraData::GameMode;

// Names are compared exactly, spelling included. An entry's place is its system index, so AISystem
// is 33 and AITargetSystem is 34.
const std::vector<std::string> kOrder = {
    "EngineCulling", "AutofireQueryInjectionSystem", "ProjectileQueryInjectionSystem",
    "AIQueryInjectionSystem", "EnginePhysics3D", "EngineNavigation", "EnginePrototypes",
    "EnginePlayerConnection", "MasterDataSystem", "TutorialSystem", "ConnectionSystem",
    "CharacterStatusSystem", "GameControllerSystem", "InputSystem", "SpawnSystem", "PortalSystem",
    "PlayerSystem", "ProjectileSystem", "WeaponSystem", "HealSystem", "MovementSystem",
    "InteractSystem", "AutoInteractSystem", "PxSystem", "KeySystem", "HorrorSystem",
    "EnviromentSoundSystem", "TeamsSystem", "InteractCommandSystem", "ControllableWallSystem",
    "AbiltySystem", "HorrorAbiltySystem", "ChestSystem", "AISystem", "AITargetSystem",
    "AITargetTutorialSystem", "AIMovementSystem", "AIAimSystem", "AIAttackSystem"};

TEST(SystemSetupTest, ListsTheThirtyNineSystemsInOrder) {
  EXPECT_EQ(SystemSetup::SystemNames(), kOrder);
  auto a = SystemSetup::CreateSystems();
  auto b = SystemSetup::CreateSystems();
  ASSERT_EQ(a.size(), 39u);
  // Both lists are still alive at this point, so different addresses prove different objects; a
  // freed address could have been reused.
  EXPECT_NE(a[33].get(), b[33].get());  // each call makes new systems
  EXPECT_NE(dynamic_cast<NavigationSystem*>(a[5].get()), nullptr);
}

// Members are built in declaration order and destroyed in reverse, so the list and the context
// exist before the frame that points to them and outlive it. Reordering them would break this.
struct ListFrame {
  SystemList list{SystemSetup::CreateSystems()};
  SimulationContext ctx;
  Frame f;
  // The comma expression fills in the context before the frame's constructor receives its address.
  // Systems are then enabled one by one, so that whatever Disabled reports was switched off by the
  // code under test.
  ListFrame() : f((ctx.systems = &list, ctx.gameGlobalsSize = sizeof(GameGlobals), &ctx)) {
    for (int i = 0; i < list.Count(); ++i) f.SystemEnable(i);
  }
  std::set<std::string> Disabled() const {
    std::set<std::string> out;
    for (int i = 0; i < list.Count(); ++i)
      if (!f.SystemIsEnabled(i)) out.insert(list.At(i).Name());
    return out;
  }
};

TEST(SystemSetupTest, MatchSwitchingFollowsBotsAndMode) {
  const std::set<std::string> bots = {"AIMovementSystem", "AITargetSystem", "AIAimSystem",
                                      "AIAttackSystem", "EngineNavigation"};
  std::set<std::string> botsAndTutorialTarget = bots;
  botsAndTutorialTarget.insert("AITargetTutorialSystem");
  // Without bots the five bot-related systems go off, and outside the tutorial its targeting
  // system too. With bots, the tutorial swaps the normal targeting system for its own and also
  // drops attacks, while the other modes lose only the tutorial targeting.
  struct Case {
    bool enableIA;
    Mode mode;
    std::set<std::string> off;
  } cases[] = {
      {false, Mode::Tutorial, bots},
      {false, Mode::Solo, botsAndTutorialTarget},
      {false, Mode::Duos, botsAndTutorialTarget},
      {false, Mode::Private, botsAndTutorialTarget},
      {true, Mode::Tutorial, {"AITargetSystem", "AIAttackSystem"}},
      {true, Mode::Solo, {"AITargetTutorialSystem"}},
      {true, Mode::Duos, {"AITargetTutorialSystem"}},
      {true, Mode::Private, {"AITargetTutorialSystem"}},
  };
  for (const auto& c : cases) {
    // A new frame for each case, because switching changes the frame's enabled state.
    ListFrame t;
    ApplyMatchSwitching(t.f, c.enableIA, c.mode);
    EXPECT_EQ(t.Disabled(), c.off) << c.enableIA << " " << int(c.mode);
  }
}

TEST(SystemSetupTest, InteractWithoutBotsReachesOnlyTheInteractionRules) {
  ListFrame t;
  ApplyMatchSwitching(t.f, false, Mode::Private);
  std::vector<std::string> reached;
  // Handler lists do not depend on what is enabled, so the test filters them itself. Of the
  // positions 21, 34 and 35 only 21 is left without bots in a private match.
  for (const auto& [index, handler] : t.list.HandlersOf<ISignalOnInteract>())
    if (t.f.SystemIsEnabled(index)) reached.push_back(t.list.At(index).Name());
  EXPECT_EQ(reached, std::vector<std::string>{"InteractSystem"});

  // The tutorial target signal raised into a match that switched its system off does nothing.
  for (const auto& [index, handler] : t.list.HandlersOf<ISignalOnTutorialSetTarget>())
    EXPECT_FALSE(t.f.SystemIsEnabled(index));
}

// ---- signal order, with recording systems --------------------------------

std::vector<std::string>* gLog = nullptr;

// Logs first and raises afterwards, so its own line comes before those of the nested signal.
class Recorder : public SystemBase, public ISignalOnCharacterDefeated {
 public:
  Recorder(std::string name, bool raisesInner) : SystemBase(name), raisesInner_(raisesInner) {}
  void OnCharacterDefeated(Frame& f, EntityRef, EntityRef defeated, QBoolean, QBoolean,
                           QBoolean) override {
    gLog->push_back(Name() + ":" + std::to_string(defeated.index));
    // The nested signal carries index 2, so this handler does not raise again when that signal
    // reaches it; without the test on index 1 it would recurse without end.
    if (raisesInner_ && defeated.index == 1)
      f.Signal(&ISignalOnCharacterDefeated::OnCharacterDefeated, EntityRef{}, EntityRef{2, 1},
               QBoolean(false), QBoolean(false), QBoolean(false));
  }

 private:
  bool raisesInner_;
};

// Raises from the middle of the list: handlers before it run too, at once.
class Raiser : public SystemBase {
 public:
  Raiser() : SystemBase("Raiser") {}
  void Update(Frame& f) override {
    gLog->push_back("before");
    f.Signal(&ISignalOnCharacterDefeated::OnCharacterDefeated, EntityRef{}, EntityRef{1, 1},
             QBoolean(true), QBoolean(true), QBoolean(false));
    gLog->push_back("after");
  }
};

TEST(SignalOrderTest, NestedSignalCompletesBeforeTheOuterWalkGoesOn) {
  std::vector<std::unique_ptr<SystemBase>> systems;
  systems.push_back(std::make_unique<Recorder>("Status", true));
  systems.push_back(std::make_unique<Raiser>());
  systems.push_back(std::make_unique<Recorder>("Controller", false));
  systems.push_back(std::make_unique<Recorder>("Portal", false));
  systems.push_back(std::make_unique<Recorder>("Off", false));
  SystemList list(std::move(systems));
  SimulationContext ctx;
  ctx.systems = &list;
  Frame f(&ctx);
  for (int i = 0; i < 4; ++i) f.SystemEnable(i);  // "Off" stays switched off
  std::vector<std::string> log;
  // The log is local to this test, so the global pointer is set just around the update and cleared
  // before the log goes away.
  gLog = &log;
  list.At(1).Update(f);
  gLog = nullptr;
  // The Status handler raises the signal for entity 2 while handling entity 1. That inner signal
  // runs through Status, Controller and Portal before Controller and Portal see entity 1, and
  // Raiser goes on only after both walks are done.
  EXPECT_EQ(log, (std::vector<std::string>{"before", "Status:1", "Status:2", "Controller:2",
                                           "Portal:2", "Controller:1", "Portal:1", "after"}));
}

// ---- the whole game definition through the engine ------------------------

TEST(HollowtideGameTest, RunsTicksStoringInputAndRecords) {
  // The master data outlives a single test, so it is reset first to keep settings left by other
  // code from deciding the mode or the bots.
  MasterData::gameExtraData() = GameExtraData{};  // a solo match without bots
  Simulation sim(MakeHollowtideGame(), SimulationConfig{});
  Frame f = sim.CreateInitialFrame();
  EventCollector events;

  RuntimePlayer player;
  player.Nickname = "kid";
  TickInput in;
  WireInput w;
  w.SetDown(6, true);  // ranged
  auto wire = EncodeWireInput(w);
  // The encoded bytes fill only the start of the player's buffer, and inputSize tells how many of
  // them count.
  std::copy(wire.begin(), wire.end(), in.players[0].input.begin());
  in.players[0].inputSize = uint8_t(wire.size());
  in.players[0].playerData = RuntimePlayer::ToByteArray(player);
  in.players[1].playerData = {0xFF};  // does not decode: nothing stored
  sim.Advance(f, in, true, events);

  EXPECT_TRUE(GetPlayerInput(f, 0).ButtonRanged.WasPressed(f.Number()));
  auto stored = GetRuntimePlayer(f, PlayerRef::FromIndex(0));
  ASSERT_TRUE(stored);
  EXPECT_EQ(*stored->Nickname, "kid");
  EXPECT_FALSE(GetRuntimePlayer(f, PlayerRef::FromIndex(1)));

  // The bot system's initialisation switched the unused systems off.
  std::set<std::string> off;
  for (int i = 0; i < sim.Systems().Count(); ++i)
    if (!f.SystemIsEnabled(i)) off.insert(sim.Systems().At(i).Name());
  // The same set as for a solo match without bots in the switching table above, reached this time
  // through the game's own start-up.
  EXPECT_EQ(off, (std::set<std::string>{"AIMovementSystem", "AITargetSystem", "AIAimSystem",
                                        "AIAttackSystem", "EngineNavigation",
                                        "AITargetTutorialSystem"}));

  // A later record that does not decode leaves the earlier one in place.
  TickInput next;
  next.players[0].playerData = {0x01, 0x02};
  sim.Advance(f, next, true, events);
  stored = GetRuntimePlayer(f, PlayerRef::FromIndex(0));
  ASSERT_TRUE(stored);
  EXPECT_EQ(*stored->Nickname, "kid");
  // The second tick sets no input for player 0, so the button pressed in the first tick now reads
  // as released.
  EXPECT_TRUE(GetPlayerInput(f, 0).ButtonRanged.WasReleased(f.Number()));
}

}  // namespace
}  // namespace ht
