/*
 * Runs coroutines of type Sequence on components and checks the exact frame on which each wait
 * ends. StartSequence runs the body at once up to its first unfinished wait; after that Frame()
 * moves the clocks and resumes what is due. A sequence belongs to the component that started it,
 * so destroying or deactivating that object ends it. The remaining tests cover what hangs on the
 * same frame loop: delayed calls by name, phase hooks, fixed steps and the clocks. Most tests
 * write labels with frame numbers into a list and compare the whole list.
 */
#include <gtest/gtest.h>

#include "platform/engine/engine_internal.h"
#include "platform/engine/scene.h"
#include "platform/engine/sequence.h"
#include "platform/engine/tests/test_engine.h"

namespace ht::test {
namespace {

using Strings = std::vector<std::string>;

// Has no behaviour of its own; it is there to own sequences.
class Runner : public Component {};

// Writes "<label>@<frame>" into the log after each wait.
Sequence Steps(Strings& log) {
  // The coroutine keeps log as a reference, so the caller's list must outlive every sequence made
  // from it.
  co_await WaitSeconds(1.5f);
  log.push_back("seconds@" + std::to_string(Time::FrameCount()));
  co_await WaitFrame();
  log.push_back("frame@" + std::to_string(Time::FrameCount()));
  co_await WaitEndOfFrame();
  log.push_back("endOfFrame@" + std::to_string(Time::FrameCount()));
  co_await WaitRealSeconds(1.0f);
  log.push_back("real@" + std::to_string(Time::FrameCount()));
}

class SequenceTest : public EngineTest {
 protected:
  Runner* MakeRunner(const char* name = "runner") { return GameObject::Create(name)->AddComponent<Runner>(); }
};

TEST_F(SequenceTest, ResumesExactlyOnTheFrameItsWaitEnds) {
  Strings log;
  MakeRunner()->StartSequence(Steps(log));
  for (int i = 0; i < 8; ++i) Frame(0.5);  // game time 0.5, 1.0, 1.5, ...
  // Game time reaches 1.5 on frame 3, WaitFrame ends on frame 4, the end of that same frame
  // follows, and one real second is two more frames of 0.5: frame 6.
  EXPECT_EQ(log, (Strings{"seconds@3", "frame@4", "endOfFrame@4", "real@6"}));
}

// A sequence's frame is kept when it ends and the next one of its size takes it; the
// reused frame runs as a new one would.
TEST_F(SequenceTest, AnEndedSequencesFrameIsTakenByTheNextOne) {
  Strings log;
  void* place = nullptr;
  {
    Sequence first = Steps(log);
    // Noted while the sequence lives; leaving the block destroys it and gives its frame back.
    place = first.handle.address();
  }
  Sequence second = Steps(log);
  // Both come from the same coroutine, so their frames have the same size and the kept one fits.
  EXPECT_EQ(second.handle.address(), place);
  MakeRunner()->StartSequence(std::move(second));
  for (int i = 0; i < 8; ++i) Frame(0.5);
  EXPECT_EQ(log, (Strings{"seconds@3", "frame@4", "endOfFrame@4", "real@6"}));
}

TEST_F(SequenceTest, GameTimeWaitsFollowTheTimeScaleAndRealOnesDoNot) {
  Strings log;
  // Each frame of 0.5 real seconds now adds 0.25 of game time, so one second takes 2 frames in
  // real time and 4 in game time.
  Time::SetTimeScale(0.5f);
  Runner* r = MakeRunner();
  // The list is passed as a parameter, not captured. Captures live in the lambda object, a
  // temporary that is gone after this statement, while parameters are stored in the coroutine's
  // own frame.
  r->StartSequence([](Strings& out) -> Sequence {
    co_await WaitSeconds(1.0f);
    out.push_back("game@" + std::to_string(Time::FrameCount()));
  }(log));
  r->StartSequence([](Strings& out) -> Sequence {
    co_await WaitRealSeconds(1.0f);
    out.push_back("real@" + std::to_string(Time::FrameCount()));
  }(log));
  for (int i = 0; i < 4; ++i) Frame(0.5);
  EXPECT_EQ(log, (Strings{"real@2", "game@4"}));
}

TEST_F(SequenceTest, ASequenceOnADestroyedOrDeactivatedObjectNeverResumes) {
  Strings log;
  Runner* destroyed = MakeRunner("destroyed");
  Runner* hidden = MakeRunner("hidden");
  auto handle = destroyed->StartSequence(Steps(log));
  hidden->StartSequence(Steps(log));
  EXPECT_TRUE(handle.IsRunning());
  Frame();
  Object::Destroy(destroyed->gameObject());
  hidden->gameObject()->SetActive(false);
  // Destroy ends the sequence at once; no frame has to run first.
  EXPECT_FALSE(handle.IsRunning());
  hidden->gameObject()->SetActive(true);  // coming back does not revive it
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_TRUE(log.empty());
  // Both sequences are also gone from the scheduler, not merely skipped.
  EXPECT_EQ(engine->sequences().runningCount(), 0u);
}

TEST_F(SequenceTest, DisablingOnlyTheComponentKeepsItsSequences) {
  Strings log;
  Runner* r = MakeRunner();
  r->StartSequence(Steps(log));
  r->SetEnabled(false);
  for (int i = 0; i < 8; ++i) Frame();
  // All four steps were logged although the component was disabled before the first frame.
  EXPECT_EQ(log.size(), 4u);
}

TEST_F(SequenceTest, StoppingOneOrAllSequencesOfAnOwner) {
  Strings log;
  Runner* r = MakeRunner();
  auto first = r->StartSequence(Steps(log));
  auto second = r->StartSequence(Steps(log));
  r->StopSequence(first);
  EXPECT_FALSE(first.IsRunning());
  EXPECT_TRUE(second.IsRunning());
  r->StopAllSequences();
  EXPECT_FALSE(second.IsRunning());
  for (int i = 0; i < 8; ++i) Frame();
  EXPECT_TRUE(log.empty());
}

TEST_F(SequenceTest, ASequenceThatDestroysItsOwnObjectEndsCleanly) {
  Strings log;
  Runner* r = MakeRunner();
  r->StartSequence([](Runner* self, Strings& out) -> Sequence {
    co_await WaitFrame();
    // Destroys the owner from within its own running step, so the coroutine's frame must stay
    // alive until that step reaches a wait.
    Object::Destroy(self->gameObject());
    out.push_back("after destroy");  // runs on: the step ends at the next wait
    co_await WaitFrame();
    out.push_back("never");
  }(r, log));
  for (int i = 0; i < 4; ++i) Frame();
  EXPECT_EQ(log, (Strings{"after destroy"}));
}

TEST_F(SequenceTest, WaitUntilChecksAtOnceAndThenEveryFrame) {
  Strings log;
  bool ready = true;
  Runner* r = MakeRunner();
  r->StartSequence([](bool& flag, Strings& out) -> Sequence {
    co_await WaitUntil([&flag] { return flag; });
    out.push_back("at once@" + std::to_string(Time::FrameCount()));
    flag = false;
    co_await WaitUntil([&flag] { return flag; });
    out.push_back("later@" + std::to_string(Time::FrameCount()));
  }(ready, log));
  // The condition already holds, so the wait lets the body run straight on inside StartSequence,
  // before any frame.
  EXPECT_EQ(log, (Strings{"at once@0"}));
  Frame();
  Frame();
  // The sequence set this same variable to false through its reference. Two frames have passed
  // without effect, and the third sees the new value.
  ready = true;
  Frame();
  EXPECT_EQ(log, (Strings{"at once@0", "later@3"}));
}

Sequence Inner(Strings& log) {
  log.push_back("inner start");
  co_await WaitFrame();
  log.push_back("inner end@" + std::to_string(Time::FrameCount()));
}

TEST_F(SequenceTest, NestedSequencesRunToTheirEndBeforeTheParentGoesOn) {
  Strings log;
  MakeRunner()->StartSequence([](Strings& out) -> Sequence {
    out.push_back("outer start");
    // Starts Inner at once within the same step, so its first line is logged before StartSequence
    // returns.
    co_await Inner(out);
    out.push_back("outer end@" + std::to_string(Time::FrameCount()));
  }(log));
  EXPECT_EQ(log, (Strings{"outer start", "inner start"}));
  Frame();
  // The outer sequence goes on in the very frame in which the inner one ends; nesting costs no
  // extra frame.
  EXPECT_EQ(log, (Strings{"outer start", "inner start", "inner end@1", "outer end@1"}));
}

TEST_F(SequenceTest, WaitsForALoadAndLogsAFailingSequence) {
  SceneManager::AddToBuild("1-Menu", [](Scene&) {}, 2);
  Strings log;
  Runner* r = MakeRunner();
  r->StartSequence([](Strings& out) -> Sequence {
    co_await SceneManager::LoadSceneAsync("1-Menu");
    out.push_back("loaded@" + std::to_string(Time::FrameCount()));
    // The exception leaves the body. The engine logs one error and drops the sequence, and the
    // frames after it run on.
    throw std::runtime_error("boom");
  }(log));
  auto errors = EngineLog::errorCount();
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(log, (Strings{"loaded@2"}));
  EXPECT_EQ(EngineLog::errorCount(), errors + 1);
  EXPECT_EQ(engine->sequences().runningCount(), 0u);
}

TEST_F(SequenceTest, InactiveOwnersCannotStartSequences) {
  Strings log;
  Runner* r = MakeRunner();
  r->gameObject()->SetActive(false);
  // The start is refused by a handle that is not running; the caller gets no exception.
  auto handle = r->StartSequence(Steps(log));
  EXPECT_FALSE(handle.IsRunning());
}

TEST_F(SequenceTest, DelayedCallsByName) {
  struct Caller : Component {
    // Ties the name "Hide" to a function, and Invoke finds it by that name.
    Caller() { DefineOperation("Hide", [this] { calls.push_back(Time::FrameCount()); }); }
    std::vector<int64_t> calls;
  };
  auto* c = GameObject::Create("c")->AddComponent<Caller>();
  c->Invoke("Hide", 1.0f);
  c->Invoke("Hide", 2.0f);
  EXPECT_TRUE(c->IsInvoking("Hide"));
  Frame();
  Frame();
  // Two frames reach the delay of 1 second but not that of 2, so only the first call has run.
  EXPECT_EQ(c->calls, (std::vector<int64_t>{2}));
  // Drops the call that is still waiting; the four frames below would otherwise reach it.
  c->CancelInvoke("Hide");
  EXPECT_FALSE(c->IsInvoking("Hide"));
  for (int i = 0; i < 4; ++i) Frame();
  EXPECT_EQ(c->calls.size(), 1u);
  auto errors = EngineLog::errorCount();
  c->Invoke("Missing", 0);
  // A name without an operation is reported by Invoke itself, before any frame runs.
  EXPECT_EQ(EngineLog::errorCount(), errors + 1);
  c->Invoke("Hide", 1.0f);
  Object::Destroy(c->gameObject());
  for (int i = 0; i < 4; ++i) Frame();  // the destroyed owner is never called
}

TEST_F(SequenceTest, PhaseHooksAndAppNotificationsFollowTheFrameOrder) {
  struct Listener : Component {
    void OnApplicationPause(bool p) override { pauses.push_back(p); }
    void OnApplicationFocus(bool f) override { focus.push_back(f); }
    void OnApplicationQuit() override { ++quits; }
    std::vector<bool> pauses, focus;
    int quits = 0;
  };
  Strings order;
  // The hooks are added in a mixed order, so the sorted result can only come from the order in
  // which the frame runs its phases.
  for (auto phase : {FramePhase::EndOfFrame, FramePhase::Input, FramePhase::LateUpdate, FramePhase::Update,
                     FramePhase::Animation, FramePhase::Sequences, FramePhase::FixedUpdate})
    engine->AddPhaseHook(phase, [&order, phase] { order.push_back(std::to_string(static_cast<int>(phase))); });
  // A frame of 0.02 seconds is exactly one fixed step, so each of the seven phases is expected
  // once.
  Frame(0.02);
  EXPECT_EQ(order, (Strings{"0", "1", "2", "3", "4", "5", "6"}));
  auto* l = GameObject::Create("l")->AddComponent<Listener>();
  Frame();
  engine->SetApplicationPause(true);
  engine->SetApplicationFocus(false);
  engine->Quit();
  // The three notifications arrive during the calls themselves, since no frame runs in between.
  EXPECT_EQ(l->pauses, (std::vector<bool>{true}));
  EXPECT_EQ(l->focus, (std::vector<bool>{false}));
  EXPECT_EQ(l->quits, 1);
  EXPECT_TRUE(engine->isQuitting());
}

TEST_F(SequenceTest, FixedStepsFollowGameTime) {
  struct Fixed : Component {
    void FixedUpdate() override { ++steps; }
    int steps = 0;
  };
  auto* f = GameObject::Create("f")->AddComponent<Fixed>();
  Frame(0.05);  // 0.02 steps at 0.02 and 0.04
  EXPECT_EQ(f->steps, 2);
  Frame(0.05);  // 0.06, 0.08, 0.10
  // The 0.01 seconds left over from the first frame carry over: 0.10 in total gives 5 steps, while
  // dropping the remainder would give 4.
  EXPECT_EQ(f->steps, 5);
  Time::SetTimeScale(0);
  // At time scale 0 game time stands still, so even a long frame adds no step.
  Frame(1.0);
  EXPECT_EQ(f->steps, 5);
}

TEST_F(SequenceTest, ClocksAreDrivenByTheFrames) {
  auto start = Time::UtcNow();
  // 120 / 0.25 = 480 frames. A quarter is exact in binary, so the sum carries no rounding error.
  engine->RunFor(120.0, 0.25);
  EXPECT_DOUBLE_EQ(Time::UnscaledTime(), 120.0);
  EXPECT_EQ(Time::FrameCount(), 480);
  // The UTC clock moves by the simulated two minutes, not by the time the test really took.
  EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(Time::UtcNow() - start).count(), 120);
  // The offset shifts local time only; UTC is unaffected by it.
  clock->SetUtcOffset(std::chrono::hours(2));
  EXPECT_EQ(Time::LocalNow() - Time::UtcNow(), std::chrono::hours(2));
}

}  // namespace
}  // namespace ht::test
