// The control store, the on-screen buttons and the local input source: what a poll hands
// the simulation for presses, holds, drags and camera turns.
#include <gtest/gtest.h>

#include <vector>

#include "client/online/game_director.h"
#include "client/view/world/button_game_events.h"
#include "client/view/world/input_manager.h"
#include "client/view/world/my_local_input.h"
#include "platform/engine/game_object.h"
#include "platform/engine/tests/test_engine.h"

namespace ht::test {
namespace {

using Key = InputManager::ButtonType;
using Record = MyLocalInput::Record;
constexpr auto kCrouch = MyLocalInput::kCrouch, kHealFriend = MyLocalInput::kHealFriend,
               kMelee = MyLocalInput::kMelee, kRanged = MyLocalInput::kRanged, kWeapon = MyLocalInput::kWeapon;

// Builds the smallest setup in which a poll is answered: the control store and the input source
// share one game object, and a director is in play. Tests drive the store as buttons and drags
// would, then read back the record the simulation gets.
class ControlsTest : public EngineTest {
 protected:
  ControlsTest() {
    GameObject* root = GameObject::Create("MatchWorld");
    store = root->AddComponent<InputManager>();
    source = root->AddComponent<MyLocalInput>();
    director = GameObject::Create("GameDirector")->AddComponent<GameDirector>();
    // Needed for Poll(): in the Finish state PollInput returns false, so its first expectation
    // would fail.
    director->gameState = GameDirector::GameState::Game;
    // Plain drag arithmetic: no sensitivity from a catalogue.
    store->dragSpeed = 1;
    // These limits make the expected products easy to work out: a step is multiplied by its change
    // from the previous step, held between 1 and 8.
    store->minDragSpeed = 1;
    store->maxDragSpeed = 8;
  }
  ~ControlsTest() override {
    // Both hooks are static and outlive the fixture, so one left set would scale or block the
    // drags of the next test.
    InputManager::screenFactor = nullptr;
    InputManager::dragBlocked = nullptr;
  }

  // Each call uses up one poll, and with it the pending presses and the pending drag step, so two
  // calls in a row stand for two ticks. Going through the bytes also exercises the record's
  // encoding.
  Record Poll() {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(source->PollInput(bytes));
    Record r;
    EXPECT_TRUE(MyLocalInput::ReadRecord(bytes, r));
    return r;
  }

  InputManager* store = nullptr;
  MyLocalInput* source = nullptr;
  GameDirector* director = nullptr;
};

TEST_F(ControlsTest, APressAndReleaseBetweenTwoPollsReachesTheSimulationOnce) {
  store->SetButtonDown(Key::Crouch);
  store->SetButtonUp(Key::Crouch);
  EXPECT_TRUE(Poll().IsDown(kCrouch));
  EXPECT_FALSE(Poll().IsDown(kCrouch));
  // A second down without an up between changes nothing: still one press.
  store->SetButtonDown(Key::HealFriend);
  store->SetButtonDown(Key::HealFriend);
  EXPECT_TRUE(Poll().IsDown(kHealFriend));
  EXPECT_FALSE(Poll().IsDown(kHealFriend));
}

TEST_F(ControlsTest, TwoSlotPressesInOneTickGiveOneWeaponPressWithTheHigherSlotAndLeaveNonePending) {
  // The higher slot goes down first, so a result of 3 shows that the number decides and not the
  // latest press.
  store->SetButtonDown(Key::WeaponSlot3);
  store->SetButtonDown(Key::WeaponSlot1);
  const Record first = Poll();
  EXPECT_TRUE(first.IsDown(kWeapon));
  EXPECT_EQ(first.weaponSlot, 3);
  EXPECT_FALSE(Poll().IsDown(kWeapon));
}

TEST_F(ControlsTest, HeldAttacksStayInEveryRecordAndAHorrorAttackWaitsWhileMeleeIsHeld) {
  store->SetButtonDown(Key::RangedAttack);
  store->SetButtonDown(Key::MeleeAtack);
  store->SetButtonDown(Key::HorrorAttack);
  // Several polls, because a held attack must survive being read, unlike a single press such as
  // crouch.
  for (int i = 0; i < 3; ++i) {
    const Record w = Poll();
    EXPECT_TRUE(w.IsDown(kRanged));
    EXPECT_TRUE(w.IsDown(kMelee));
  }
  store->SetButtonUp(Key::MeleeAtack);
  EXPECT_TRUE(Poll().IsDown(kMelee)) << "the horror attack's press, kept while melee was held";
  // HorrorAttack was never released, yet the flag is gone: it counts as one press, not as a hold.
  EXPECT_FALSE(Poll().IsDown(kMelee));
  store->SetButtonUp(Key::RangedAttack);
  EXPECT_FALSE(Poll().IsDown(kRanged));
}

TEST_F(ControlsTest, PitchIsClampedAndTheYawWrapsHoweverFarTheDragGoes) {
  struct Case {
    float startYaw, startPitch, dragX, dragY;
    int yaw, pitch;
  } cases[] = {
      {170, 0, 20, 0, -170, 0},     // past 180: on from -180
      {-170, 0, -20, 0, 170, 0},    // and back
      {0, 0, 1090, 0, 10, 0},       // three turns and ten degrees: folded fully
      {0, 0, -1450, 0, -10, 0},     // four turns the other way
      {0, 50, 0, 30, 0, 60},        // pitch stops at the clamp
      {0, -50, 0, -30, 0, -60},
  };
  for (const Case& c : cases) {
    // FP keeps 16 fractional bits, so degrees times 65536 give the raw value: 170 becomes
    // 11141120.
    source->fullRotation = {FP::FromRaw(int64_t(c.startYaw * 65536)), FP::FromRaw(int64_t(c.startPitch * 65536))};
    // A drag step of the wanted length: speed term 1 (steady), gain 1, sensitivity 1.
    store->lastDelta = {c.dragX, c.dragY};
    store->SetDragValue({c.dragX, c.dragY}, true);
    Poll();
    EXPECT_EQ(source->fullRotation.X.AsInt(), c.yaw) << c.startYaw << " + " << c.dragX;
    EXPECT_EQ(source->fullRotation.Y.AsInt(), c.pitch) << c.startPitch << " + " << c.dragY;
    // The range is half open: -180 is excluded and 180 allowed, so a half turn has a single value.
    EXPECT_GT(source->fullRotation.X, FP(-180));
    EXPECT_LE(source->fullRotation.X, FP(180));
  }
}

TEST_F(ControlsTest, TheDragSpeedTermIsClampedAndOnlyTheLatestStepReachesThePoll) {
  // From rest the first step's own length is the speed term (clamped to the maximum).
  store->SetDragValue({0, 0}, false);
  // The change from 0 to 3 is 3, within the limits, so the step becomes 3 * 3 = 9.
  store->SetDragValue({3, 0}, false);
  EXPECT_FLOAT_EQ(store->delta.x, 3 * 3);
  store->SetDragValue({3, 0}, false);  // steady: the minimum
  EXPECT_FLOAT_EQ(store->delta.x, 3 * 1);
  store->SetDragValue({20, 0}, false);  // a jump of 17: the maximum, 8
  EXPECT_FLOAT_EQ(store->delta.x, 20 * 8);
  EXPECT_EQ(store->directionDelta, InputManager::DirectionDelta::Right);
  // From 20 to -2 the change is far above 8, so the term is 8 and the sign comes from the step
  // itself. Adding to the waiting 160 would give 144, not -16.
  store->SetDragValue({-2, 0}, false);  // replaces the step no poll took
  EXPECT_FLOAT_EQ(store->delta.x, -2 * 8);
  EXPECT_EQ(store->directionDelta, InputManager::DirectionDelta::Left);
  // GetDelta empties what it returns, while reading the delta field, as above, leaves it in place.
  EXPECT_FLOAT_EQ(store->GetDelta().x, -16);
  EXPECT_FLOAT_EQ(store->GetDelta().x, 0) << "taken by the poll";
}

TEST_F(ControlsTest, AZeroScreenFactorLeavesTheDragAsItIsAndADragDuringAJumpIsIgnored) {
  // Static, so the lambda can read it without a capture and the test can change it between drags.
  static float factor = 0;
  InputManager::screenFactor = [] { return factor; };
  store->SetDragValue({4, 0}, false);
  EXPECT_FLOAT_EQ(store->delta.x, 4 * 4);
  factor = 2;
  // The last step is kept in scaled units: 4 / 2 = 2 equals it, so the change is 0 and the term
  // falls to the minimum.
  store->lastDelta = {2, 0};
  store->SetDragValue({4, 0}, false);
  EXPECT_FLOAT_EQ(store->delta.x, 2 * 1) << "halved by the factor, steady";
  static bool jumping = true;
  InputManager::dragBlocked = [] { return jumping; };
  // Takes the 2 still waiting, so the 0 below shows that the blocked drag wrote nothing.
  store->GetDelta();
  store->SetDragValue({50, 0}, false);
  EXPECT_FLOAT_EQ(store->delta.x, 0);
  EXPECT_FLOAT_EQ(store->lastDelta.x, 2) << "the last step stays as it was";
}

TEST_F(ControlsTest, APollIsLeftUnansweredOutsidePlayExceptOnceAfterTheLastInput) {
  director->gameState = GameDirector::GameState::Finish;
  std::vector<uint8_t> bytes;
  EXPECT_FALSE(source->PollInput(bytes));
  // Allows one more answer outside play; the first poll after it uses that up.
  source->SendLastInput();
  EXPECT_TRUE(source->PollInput(bytes));
  EXPECT_FALSE(source->PollInput(bytes));
}

TEST_F(ControlsTest, EveryHeldButtonIsReleasedWhenItsWidgetHides) {
  for (Key type : {Key::Crouch, Key::Aim, Key::MeleeAtack, Key::HealFriend}) {
    GameObject* o = GameObject::Create("Button");
    auto* button = o->AddComponent<ButtonGameEvents>();
    button->buttonType = type;
    button->tweenScale = button->tweenColor = false;
    PointerEventData data;
    button->OnPointerDown(data);
    ASSERT_TRUE(store->GetButtonPressed(type));
    // No OnPointerUp comes before this, so hiding has to release the button by itself, or it would
    // stay held in the store.
    o->SetActive(false);
    EXPECT_FALSE(store->GetButtonPressed(type)) << int(type);
    Object::Destroy(o);
  }
}

TEST_F(ControlsTest, TheSharedPressLockRefusesASecondPressWithinASecond) {
  GameObject* o = GameObject::Create("Button");
  auto* button = o->AddComponent<ButtonGameEvents>();
  button->blockAlone = true;
  button->buttonType = Key::Crouch;
  // The lock time is static and shared between buttons; -1 keeps an earlier press from refusing
  // the first one here, and the reset at the end does the same for later tests.
  ButtonGameEvents::lastLockTime = -1;
  PointerEventData data;
  button->OnPointerDown(data);
  EXPECT_TRUE(Poll().IsDown(kCrouch));
  // Without this release the store would ignore the next down as a repeat, and the refusal below
  // would prove nothing about the lock.
  button->OnPointerUp(data);
  Frame(0.5);
  button->OnPointerDown(data);
  EXPECT_FALSE(Poll().IsDown(kCrouch)) << "refused: 0.5 s after the first";
  Frame(0.7);
  // No release is needed first: the refused press never reached the store, so Crouch is still up.
  button->OnPointerDown(data);
  EXPECT_TRUE(Poll().IsDown(kCrouch)) << "1.2 s after the first: passes and frees the lock";
  ButtonGameEvents::lastLockTime = -1;
}

}  // namespace
}  // namespace ht::test
