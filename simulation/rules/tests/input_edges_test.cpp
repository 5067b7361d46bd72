// Button edges become input signals: which, in what order, for whom.
#include "simulation/rules/input_system.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/simengine/simulation.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/game_globals.h"
#include "simulation/model/signals.h"
#include "simulation/model/input.h"
#include "simulation/rules/tests/system_rig.h"

namespace ht {
namespace {

enum Button { kAim, kCrouch, kHealFriend, kHorrorAbility, kHorrorSummon, kMelee, kRanged, kWeapon };

// Records the input signals with the character's index.
struct InputProbe : SystemBase,
                    ISignalOnInputPressWeaponSlot,
                    ISignalOnInputPressCrouch,
                    ISignalOnInputPressHealFriend,
                    ISignalOnInputPressAim,
                    ISignalOnInputPressHorrorSummon,
                    ISignalOnInputPressHorrorAbility,
                    ISignalOnInputPressAttackMelee,
                    ISignalOnInputPressAttackRanged {
  InputProbe() : SystemBase("InputProbe") {}
  std::vector<std::string> log;
  void Note(EntityRef c, const std::string& what) {
    log.push_back("e" + std::to_string(c.index) + " " + what);
  }
  void OnInputPressWeaponSlot(Frame&, EntityRef c, uint8_t slot) override {
    Note(c, "slot " + std::to_string(slot));
  }
  void OnInputPressCrouch(Frame&, EntityRef c) override { Note(c, "crouch"); }
  void OnInputPressHealFriend(Frame&, EntityRef c) override { Note(c, "heal"); }
  void OnInputPressAim(Frame&, EntityRef c) override { Note(c, "aim"); }
  void OnInputPressHorrorSummon(Frame&, EntityRef c) override { Note(c, "summon"); }
  void OnInputPressHorrorAbility(Frame&, EntityRef c) override { Note(c, "ability"); }
  void OnInputPressAttackMelee(Frame&, EntityRef c, QBoolean p) override {
    Note(c, p ? "melee down" : "melee up");
  }
  void OnInputPressAttackRanged(Frame&, EntityRef c, QBoolean p) override {
    Note(c, p ? "ranged down" : "ranged up");
  }
};

class InputEdgesTest : public testing::SystemRig {
 protected:
  InputEdgesTest() {
    Start(nullptr, testing::Systems<InputSystem, InputProbe>());
    probe_ = System<InputProbe>(1);
  }

  // A character of player index p (or a bot for -1) holding `slots` inventory
  // slots: the fields alone, which is all the input rules read.
  EntityRef AddCharacter(int p, int slots = 4) {
    EntityRef e = f_.Create();
    CharacterFields c;
    if (p >= 0) c.Player = PlayerRef::FromIndex(p);
    c.inventorySlots(InventoryOf(slots));
    f_.Add(e, c);
    return e;
  }

  std::vector<std::string> TickLog() {
    probe_->log.clear();
    Tick();
    return probe_->log;
  }

  InputProbe* probe_ = nullptr;
};

using Log = std::vector<std::string>;

TEST_F(InputEdgesTest, EveryButtonInTableOrder) {
  EntityRef kid = AddCharacter(0);
  wire_[0].WeaponSlot = 2;
  for (int b = 0; b < Input::kButtonCount; ++b) wire_[0].SetDown(b, true);
  std::string e = "e" + std::to_string(kid.index) + " ";
  EXPECT_EQ(TickLog(), (Log{e + "slot 2", e + "crouch", e + "heal", e + "aim", e + "summon",
                            e + "ability", e + "melee down", e + "ranged down"}));
  // Held: nothing more. Released: only melee and ranged report it.
  EXPECT_EQ(TickLog(), Log{});
  wire_[0] = WireInput{};
  EXPECT_EQ(TickLog(), (Log{e + "melee up", e + "ranged up"}));
  EXPECT_EQ(TickLog(), Log{});
}

TEST_F(InputEdgesTest, HeldWeaponButtonSelectsTheSlotOfItsFirstTick) {
  EntityRef kid = AddCharacter(0);
  wire_[0].SetDown(kWeapon, true);
  wire_[0].WeaponSlot = 1;
  Log all;
  for (int i = 0; i < 10; ++i) {
    for (auto& s : TickLog()) all.push_back(s);
    wire_[0].WeaponSlot = 3;  // changing the byte while held selects nothing
  }
  EXPECT_EQ(all, Log{"e" + std::to_string(kid.index) + " slot 1"});
}

TEST_F(InputEdgesTest, BotsAreSkippedAndEachPlayerReadsItsOwnInput) {
  EntityRef bot = AddCharacter(-1);
  EntityRef second = AddCharacter(1);
  wire_[0].SetDown(kCrouch, true);  // index 0's edges belong to no character here
  wire_[1].SetDown(kAim, true);
  EXPECT_EQ(TickLog(), Log{"e" + std::to_string(second.index) + " aim"});
  (void)bot;
}

TEST_F(InputEdgesTest, DyingAndDefeatedCharactersStillRaiseTheirEdges) {
  EntityRef kid = AddCharacter(0);
  f_.Get<CharacterFields>(kid)->isDying = true;
  f_.Get<CharacterFields>(kid)->isKilled = true;
  wire_[0].SetDown(kMelee, true);
  EXPECT_EQ(TickLog(), Log{"e" + std::to_string(kid.index) + " melee down"});
}

// The press is raised whatever the slot number: the weapon rules clear the
// attack flags and an unfinished heal before they test the number.
TEST_F(InputEdgesTest, WeaponSlotPressIsRaisedForAnySlot) {
  struct Case {
    int slots;
    uint8_t slot;
  } cases[] = {{4, 0}, {4, 3}, {4, 4}, {5, 4}, {4, 255}, {0, 0}};
  for (const Case& c : cases) {
    Frame fresh = sim_->CreateInitialFrame();
    f_ = fresh;
    AddCharacter(0, c.slots);
    wire_[0] = WireInput{};
    wire_[0].WeaponSlot = c.slot;
    wire_[0].SetDown(kWeapon, true);
    wire_[0].SetDown(kCrouch, true);
    EXPECT_EQ(TickLog().size(), 2u) << "slots " << c.slots << " slot " << int(c.slot);
  }
}

// The signals follow the buttons' own WasPressed / WasReleased for any stored
// ticks, not only those storing wire input makes (a restored state may hold
// a press in the future, a release at the press's tick, or ticks at 0), and
// in any tick number, 0 and below included.
TEST_F(InputEdgesTest, SignalsFollowTheStoredEdgesOfAnyState) {
  EntityRef kid = AddCharacter(0);
  const std::string e = "e" + std::to_string(kid.index) + " ";
  InputSystem& inputs = *System<InputSystem>(0);
  std::mt19937 rng(12);
  for (int32_t tick : {-1, 0, 1, 2, 5, 1000}) {
    for (int round = 0; round < 300; ++round) {
      f_.Global().tick.number = tick;
      Input& in = f_.GameGlobals<GameGlobals>().input[0];
      in.WeaponSlot = uint8_t(rng());
      // Mostly nothing at this tick, as in a match; sometimes any mix.
      const bool busy = round % 3 == 0;
      for (int b = 0; b < Input::kButtonCount; ++b) {
        const int32_t near[] = {0, tick - 1, tick, tick + 1, tick - 7};
        InputButton& button = in.Button(b);
        button.pressTick = near[rng() % (busy ? 5 : 2)];
        button.releaseTick = near[rng() % (busy ? 5 : 2)];
      }
      Log want;
      auto pressed = [&](int b) { return in.Button(b).WasPressed(tick); };
      auto released = [&](int b) { return in.Button(b).WasReleased(tick); };
      if (pressed(kWeapon)) want.push_back(e + "slot " + std::to_string(in.WeaponSlot));
      if (pressed(kCrouch)) want.push_back(e + "crouch");
      if (pressed(kHealFriend)) want.push_back(e + "heal");
      if (pressed(kAim)) want.push_back(e + "aim");
      if (pressed(kHorrorSummon)) want.push_back(e + "summon");
      if (pressed(kHorrorAbility)) want.push_back(e + "ability");
      if (pressed(kMelee)) want.push_back(e + "melee down");
      else if (released(kMelee)) want.push_back(e + "melee up");
      if (pressed(kRanged)) want.push_back(e + "ranged down");
      else if (released(kRanged)) want.push_back(e + "ranged up");
      probe_->log.clear();
      inputs.Update(f_);
      ASSERT_EQ(probe_->log, want) << "tick " << tick << " round " << round;
    }
  }
}

}  // namespace
}  // namespace ht
