/*
 * Runs tweens with frame steps chosen by hand and checks the values they write and when they
 * complete. Ease curves are tested as plain functions without an engine; the other tests use the
 * engine fixture, where time passes for a tween only as frames run. The getters and setters
 * capture test locals by reference, so a tween must not be stepped once those locals are gone.
 * Expected values follow from the summed steps: a linear tween from 0 to 1 over 1 s stands at 0.25
 * after a frame of 0.25.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>

#include "platform/engine/tests/test_engine.h"
#include "platform/engine/log.h"
#include "platform/engine/tween.h"

namespace ht::test {
namespace {

class TweenTest : public EngineTest {};

TEST(EaseTest, EveryEaseStartsAtZeroAndEndsAtOne) {
  // Casting from int relies on the eases being numbered without gaps from 0. One declared after
  // InOutCirc is not reached by this loop.
  for (int e = 0; e <= static_cast<int>(Ease::InOutCirc); ++e) {
    EXPECT_NEAR(EaseValue(static_cast<Ease>(e), 0), 0, 1e-5) << e;
    EXPECT_NEAR(EaseValue(static_cast<Ease>(e), 1), 1, 1e-5) << e;
  }
  EXPECT_LT(EaseValue(Ease::InBack, 0.2f), 0) << "in-back pulls back first";
  EXPECT_GT(EaseValue(Ease::OutBack, 0.8f), 1) << "out-back overshoots";
  EXPECT_NEAR(EaseValue(Ease::InOutSine, 0.5f), 0.5f, 1e-6);
}

TEST_F(TweenTest, DelayThenEasedValuesUntilTheEnd) {
  float value = 10;
  int completed = 0;
  Tweens::To([&] { return value; }, [&](float v) { value = v; }, 20, 1.0f)
      ->SetDelay(0.5f)
      ->SetEase(Ease::Linear)
      ->OnComplete([&] { ++completed; });
  // The first frame uses up the 0.5 s delay and leaves 12. The second is half way from 12 to 20,
  // which is 16; a start read at creation would give 15.
  value = 12;  // the start value is read when the delay is over
  Frame(0.5);
  EXPECT_EQ(value, 12);
  Frame(0.5);
  EXPECT_FLOAT_EQ(value, 16);
  Frame(0.5);
  EXPECT_FLOAT_EQ(value, 20);
  EXPECT_EQ(completed, 1);
  // A finished tween must not complete again in later frames.
  Frame(0.5);
  EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, KillStopsWhereItIsAndCompleteJumpsToTheEnd) {
  float a = 0, b = 0;
  int doneA = 0, doneB = 0;
  Tweens::To([&] { return a; }, [&](float v) { a = v; }, 1, 1)->SetId("a")->SetEase(Ease::Linear)->OnComplete([&] { ++doneA; });
  Tweens::To([&] { return b; }, [&](float v) { b = v; }, 1, 1)->SetId("b")->SetEase(Ease::Linear)->OnComplete([&] { ++doneB; });
  Frame(0.25);
  EXPECT_TRUE(Tweens::IsTweening("a"));
  // Kill returns how many tweens it stopped, leaves the value at 0.25 and skips OnComplete,
  // whereas Complete writes the end value and does call it.
  EXPECT_EQ(Tweens::Kill("a"), 1);
  EXPECT_EQ(Tweens::Complete("b"), 1);
  EXPECT_FALSE(Tweens::IsTweening("a"));
  // Long enough to carry a to 1 if it were still running.
  Frame(1);
  EXPECT_FLOAT_EQ(a, 0.25f);
  EXPECT_EQ(doneA, 0);
  EXPECT_FLOAT_EQ(b, 1);
  EXPECT_EQ(doneB, 1);
  EXPECT_EQ(Tweens::Kill("nobody"), 0);
}

TEST_F(TweenTest, UnscaledTweensIgnoreTheTimeScale) {
  float scaled = 0, unscaled = 0;
  Tweens::To([&] { return scaled; }, [&](float v) { scaled = v; }, 1, 1)->SetEase(Ease::Linear);
  Tweens::To([&] { return unscaled; }, [&](float v) { unscaled = v; }, 1, 1)->SetEase(Ease::Linear)->SetUpdate(true);
  // Set after both tweens were made, so the scale is applied as they advance, not fixed at
  // creation.
  Time::SetTimeScale(0);
  Frame(0.5);
  EXPECT_EQ(scaled, 0);
  EXPECT_FLOAT_EQ(unscaled, 0.5f);
}

TEST_F(TweenTest, SequencesRunStepsInOrderWithJoinsIntervalsAndCallbacks) {
  std::vector<std::string> log;
  float x = 0, y = 0;
  auto seq = Tweens::Sequence();
  // Append and Join take shared ownership, hence shared_from_this() at the end of each chain. x
  // and y both run from 0 to 1 s, the interval lasts until 1.5 s, and then the callback runs,
  // followed by the sequence's own OnComplete.
  seq->Append(Tweens::To([&] { return x; }, [&](float v) { x = v; }, 1, 1)->SetEase(Ease::Linear)->shared_from_this())
      ->Join(Tweens::To([&] { return y; }, [&](float v) { y = v; }, 2, 1)->SetEase(Ease::Linear)->shared_from_this())
      ->AppendInterval(0.5f)
      ->AppendCallback([&] { log.push_back("callback"); });
  seq->OnComplete([&] { log.push_back("done"); });
  Frame(0.5);
  EXPECT_FLOAT_EQ(x, 0.5f);
  EXPECT_FLOAT_EQ(y, 1.0f);
  Frame(0.5);
  EXPECT_FLOAT_EQ(x, 1);
  // At 1 s the tweens are over but the interval has just begun, so no callback yet.
  EXPECT_TRUE(log.empty());
  Frame(0.5);
  EXPECT_EQ(log, (std::vector<std::string>{"callback", "done"}));
  EXPECT_FLOAT_EQ(seq->duration(), 1.5f);
}

// In safe mode a tween whose update fails is killed and the fault logged; without it the
// failure reaches the caller.
TEST_F(TweenTest, SafeModeKillsATweenWhoseUpdateFails) {
  int steps = 0;
  auto failing = [&](float) {
    ++steps;
    throw std::logic_error("use of a destroyed or missing object");
  };
  EngineLog::SetEcho(false);
  // The count may not start at 0, so the test compares with the value before.
  const int64_t errors = EngineLog::errorCount();
  Tweens::To([] { return 0.0f; }, failing, 1, 1.0f);
  EXPECT_NO_THROW(Frame(0.1));
  // The tween died in the first frame, so this one neither calls the setter nor logs a second
  // error.
  EXPECT_NO_THROW(Frame(0.1));
  EXPECT_EQ(steps, 1);
  EXPECT_EQ(EngineLog::errorCount(), errors + 1);
  Tweens::Init(false, false, TweenLogBehaviour::Verbose);
  // A new tween is needed because the failing one is already dead. Safe mode is off now, so the
  // exception leaves RunFrame.
  Tweens::To([] { return 0.0f; }, failing, 1, 1.0f);
  EXPECT_THROW(Frame(0.1), std::logic_error);
}

TEST_F(TweenTest, ATweenOnADestroyedTargetStops) {
  GameObject* o = GameObject::Create("o");
  Tweens::LocalMove(o->transform(), {10, 0, 0}, 1);
  Tweens::Scale(o->transform(), {2, 2, 2}, 1)->SetId("scale");
  Frame(0.25);
  // The tweens were started on the transform but are found through its object, and both count,
  // with an id or without.
  EXPECT_EQ(Tweens::KillTarget(o), 2);
  // Two hops in 1 s take 0.5 s each, so a frame of 0.25 stands at the top of the first, at height
  // 1.
  auto jump = Tweens::LocalJump(o->transform(), {0, 0, 4}, 1, 2, 1);
  Frame(0.25);
  EXPECT_NEAR(o->transform().localPosition().y, 1.0f, 1e-4) << "top of the first hop";
  Object::Destroy(o);
  // The tween notices that its target has gone when it is next stepped, and ends without a fault.
  Frame(0.25);
  EXPECT_FALSE(jump->IsActive());
}

}  // namespace
}  // namespace ht::test

namespace ht::test {
namespace {

TEST(EaseTest, OutElasticSettlesOnOneAndFlashCountsItsLegs) {
  EXPECT_EQ(EaseValue(Ease::OutElastic, 0), 0);
  EXPECT_EQ(EaseValue(Ease::OutElastic, 1), 1);
  EXPECT_GT(EaseValue(Ease::OutElastic, 0.1f), 1) << "it overshoots early";
  EXPECT_NEAR(EaseValue(Ease::OutElastic, 0.9f), 1, 0.01f);
  // Flash: up, down, up... `amount` legs; an even count ends back at the start.
  EXPECT_FLOAT_EQ(EaseValue(Ease::Flash, 0.25f, 2), 0.5f);
  // With two legs each takes half the time: 0.25 is half way up the first and 0.75 half way down
  // the second. Three legs end going up, at 1.
  EXPECT_FLOAT_EQ(EaseValue(Ease::Flash, 0.75f, 2), 0.5f);
  EXPECT_FLOAT_EQ(EaseValue(Ease::Flash, 1, 2), 0);
  EXPECT_FLOAT_EQ(EaseValue(Ease::Flash, 1, 3), 1);
  EXPECT_FLOAT_EQ(EaseValue(Ease::Flash, 0.5f), 0.5f) << "one leg by default: plain linear";
}

class TweenMotionTest : public EngineTest {};

TEST_F(TweenMotionTest, PunchAndShakeMoveAndEndWhereTheyStarted) {
  GameObject* o = GameObject::Create("Box");
  // Scale and position rest away from zero, so a punch or shake that wrote its offset without
  // adding the resting value would show.
  o->transform().SetLocalScale({2, 2, 2});
  o->transform().SetLocalPosition({5, 5, 0});
  Tweens::PunchScale(o->transform(), {0.5f, 0.5f, 0.5f}, 1.0f, 4, 1);
  Tweens::ShakePosition(o->transform(), 1.0f, 3, 8);
  float largest = 0, farthest = 0;
  // 20 steps of 0.05 s add up to about the full second. Rounding may leave the sum just short, so
  // one more frame follows before the resting values are compared exactly.
  for (int i = 0; i < 20; ++i) {
    Frame(0.05);
    largest = std::max(largest, std::abs(o->transform().localScale().x - 2));
    farthest = std::max(farthest, std::abs(o->transform().localPosition().x - 5) + std::abs(o->transform().localPosition().y - 5));
  }
  EXPECT_GT(largest, 0.1f);
  EXPECT_LE(largest, 0.5f);
  EXPECT_GT(farthest, 0.5f);
  Frame(0.05);
  EXPECT_EQ(o->transform().localScale().x, 2);
  EXPECT_EQ(o->transform().localPosition().x, 5);
  EXPECT_EQ(o->transform().localPosition().y, 5);
}

TEST_F(TweenMotionTest, LoopsRestartOrGoBackAndCompleteAfterTheLast) {
  float restart = 0, yoyo = 0;
  int done = 0;
  Tweens::To([&] { return restart; }, [&](float v) { restart = v; }, 10, 1.0f)
      ->SetEase(Ease::Linear)->SetLoops(3)->OnComplete([&] { ++done; });
  Tweens::To([&] { return yoyo; }, [&](float v) { yoyo = v; }, 10, 1.0f)->SetEase(Ease::Linear)->SetLoops(2, LoopType::Yoyo);
  // Times run 0.5, 1.5, 1.75 and 3.25 s. At 1.75 the yoyo is three quarters of the way back from
  // 10, at 2.5.
  Frame(0.5);
  EXPECT_FLOAT_EQ(restart, 5);
  Frame(1.0);  // 1.5 s: the second run's half way
  EXPECT_FLOAT_EQ(restart, 5);
  EXPECT_FLOAT_EQ(yoyo, 5) << "going back";
  Frame(0.25);
  EXPECT_FLOAT_EQ(yoyo, 2.5f);
  EXPECT_EQ(done, 0);
  // This one frame goes from 1.75 to 3.25 s, over the loop's turn at 2 s and its end at 3 s, yet
  // OnComplete runs once, after the third run.
  Frame(1.5);
  EXPECT_FLOAT_EQ(restart, 10);
  EXPECT_EQ(done, 1);
  EXPECT_FLOAT_EQ(yoyo, 0) << "an even yoyo ends where it started";

  float forever = 0;
  auto endless = Tweens::To([&] { return forever; }, [&](float v) { forever = v; }, 1, 0.1f)->SetLoops(-1)->shared_from_this();
  // 2.5 s is about 25 runs of 0.1 s, and the tween is still active because -1 sets no last loop.
  for (int i = 0; i < 50; ++i) Frame(0.05);
  EXPECT_TRUE(endless->IsActive());
  // It would never end by itself, and its setter writes to a local, so it is stopped before that
  // local goes.
  endless->Kill();
}

}  // namespace
}  // namespace ht::test
