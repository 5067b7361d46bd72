/*
 * Checks score labels that count up over time, a background that resizes to fit its text, and a
 * logger that subscribes to simulation events. Each test builds real game objects, steps time with
 * Frame(), and reads back what a player would see, such as the number in the label. State set
 * before a count starts decides where that count begins, so the order of assignments and calls
 * matters.
 */
#include "client/foundation/label_setter.h"

#include <gtest/gtest.h>

#include "client/foundation/test_events.h"
#include "client/foundation/tests/client_fixture.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/ui_graphics.h"
#include "platform/simengine/event.h"
#include "simulation/model/events.h"

namespace ht::test {
namespace {

class LabelsTest : public ClientTest {
 protected:
  LabelSetter* MakeCounter(int32_t value) {
    GameObject* o = GameObject::Create("Coins");
    o->AddComponent<Text>();
    auto* counter = o->AddComponent<LabelSetter>();
    counter->currentValue = value;
    counter->Show(value);
    return counter;
  }
  static int Shown(LabelSetter* c) { return std::stoi(c->label->text); }
};

TEST_F(LabelsTest, CountingUpRestartingAndPiggyCounts) {
  LabelSetter* coins = MakeCounter(100);
  coins->currentValue = 150;
  // currentValue is already the final total here, and the first argument is the gain: the label
  // starts at 150 - 50 = 100 and climbs to 150.
  coins->AnimateValue(50, 0);
  EXPECT_EQ(Shown(coins), 100);
  Frame(0.5);
  EXPECT_GT(Shown(coins), 100);
  EXPECT_LT(Shown(coins), 150);
  // A second count restarts from the new start; the first never completes.
  coins->currentValue = 170;
  coins->AnimateValue(20, 0);
  EXPECT_EQ(Shown(coins), 150);
  Frame(0.6);
  EXPECT_LT(Shown(coins), 170);
  Frame(0.5);
  EXPECT_EQ(Shown(coins), 170);

  // A gain of zero starts and ends at 170, so the label must hold still in every one of the twelve
  // frames.
  coins->AnimateValue(0, 0.2f);
  for (int i = 0; i < 12; ++i) {
    Frame(0.1);
    EXPECT_EQ(Shown(coins), 170);
  }

  LabelSetter* piggy = MakeCounter(100);
  // This variant counts upward from currentValue, 100 to 150, and leaves the field itself at 100.
  piggy->AnimateValuePiggy(50, 0);
  Frame(1.1);
  EXPECT_EQ(Shown(piggy), 150);
  EXPECT_EQ(piggy->currentValue, 100);

  // A counter destroyed while counting is never written again.
  piggy->AnimateValuePiggy(10, 0);
  // Nothing is asserted after the destroy; the test passes if the next frame runs without touching
  // the dead label.
  Object::Destroy(piggy->gameObject());
  Frame(1.1);
}

TEST_F(LabelsTest, ABackgroundFollowsItsTextWithAMargin) {
  struct Case {
    bool horizontal, vertical;
    Vector2 expected;
  };
  // Each followed axis gets the text size plus two margins: 200 + 2 * 10 = 220 and 40 + 2 * 5 =
  // 50. An axis that is switched off keeps the background's own 300 or 80.
  for (Case c : {Case{true, true, {220, 50}}, {false, true, {300, 50}}, {true, false, {220, 80}}}) {
    GameObject* back = GameObject::Create("Back");
    back->AddComponent<RectTransform>()->sizeDelta = {300, 80};
    GameObject* text = GameObject::Create("Text", &back->transform());
    text->SetActive(false);
    text->AddComponent<RectTransform>()->sizeDelta = {200, 40};
    auto* dynamic = text->AddComponent<DynamicTextBehavior>();
    dynamic->HorizontalMargin = 10;
    dynamic->VerticalMargin = 5;
    dynamic->horizontal = c.horizontal;
    dynamic->vertical = c.vertical;
    text->SetActive(true);
    EXPECT_EQ(back->GetComponent<RectTransform>()->size(), c.expected);
    text->GetComponent<RectTransform>()->sizeDelta = {100, 20};
    Frame();
    if (c.horizontal) EXPECT_FLOAT_EQ(back->GetComponent<RectTransform>()->size().x, 120);
  }
}

TEST_F(LabelsTest, TheEventLoggerHoldsOneSubscriptionPerEventAfterReactivation) {
  EventDispatcher dispatcher;
  // The hook hands out a local dispatcher, so it has to be cleared before this test returns.
  TestEvents::dispatcher = [&] { return &dispatcher; };
  GameObject* o = GameObject::Create("Logger");
  auto* logger = o->AddComponent<TestEvents>();
  EXPECT_EQ(logger->subscriptionCount(), 63u);
  o->SetActive(false);
  EXPECT_EQ(logger->subscriptionCount(), 0u);
  o->SetActive(true);
  EXPECT_EQ(logger->subscriptionCount(), 63u);

  std::vector<std::unique_ptr<EventBase>> tick;
  tick.push_back(std::make_unique<EventCharacterJumpAction>());
  tick.push_back(std::make_unique<EventChangePlayersConnected>());  // not listed
  dispatcher.Deliver(tick, nullptr);
  EXPECT_EQ(logger->linesWritten(), 1) << "one line per listed event, however often it was re-activated";
  Object::Destroy(o);
  TestEvents::dispatcher = nullptr;
}

}  // namespace
}  // namespace ht::test
