/*
 * Runs coroutines as timed sequences tied to a component. Each co_await records a Wait in the
 * coroutine's promise; Tick, called with a frame phase, resumes the runs whose wait is over, and
 * Advance descends through nested sequences to the innermost one. Stopped and finished runs are
 * marked first and their coroutine frames destroyed later, when they are not executing. Serial
 * numbers keep waits and delayed calls made during a phase from coming due in that same phase.
 * Coroutine frames are recycled by size.
 */
#include "platform/engine/sequence.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <new>
#include <vector>

#include "platform/engine/engine_internal.h"
#include "platform/engine/log.h"
#include "platform/engine/recycled_blocks.h"
#include "platform/engine/recycled_room.h"

namespace ht {

namespace {
// Stamps a wait with the current frame and a fresh serial, which IsReady compares with the frame
// count and the phase's starting serial.
Sequence::Wait Begin(Sequence::WaitKind kind) {
  auto& engine = Engine::Current();
  Sequence::Wait wait;
  wait.kind = kind;
  wait.frame = engine.time().frameCount;
  wait.serial = engine.sequences().NextSerial();
  return wait;
}
}  // namespace

// Freed sequence frames by size class (multiples of kFrameStep up to kLargestKept), kept
// for the next frame of that class; larger frames, and frames past kMaxKeptPerClass in a
// class, go back to the heap. Shared by every thread under a lock and never destroyed
// (frames may be freed during the program's exit).
namespace {
constexpr std::size_t kFrameStep = 64, kLargestKept = 4096, kMaxKeptPerClass = 1024;
struct FrameBins {
  std::mutex lock;
  std::array<std::vector<void*>, kLargestKept / kFrameStep> bins;
};
FrameBins& Bins() {
  static FrameBins* bins = new FrameBins;
  return *bins;
}
// Rounds up to whole steps and counts from 0: 64 bytes is class 0, 65 is class 1 and 4096 is class
// 63. Size 0 would wrap around, so both callers rule it out.
std::size_t ClassOf(std::size_t size) { return (size + kFrameStep - 1) / kFrameStep - 1; }
}  // namespace

void* Sequence::promise_type::operator new(std::size_t size) {
  if (size == 0 || size > kLargestKept) return ::operator new(size);
  const std::size_t c = ClassOf(size);
  {
    FrameBins& b = Bins();
    std::lock_guard<std::mutex> hold(b.lock);
    if (!b.bins[c].empty()) {
      void* frame = b.bins[c].back();
      b.bins[c].pop_back();
      return frame;
    }
  }
  // Allocates the full class size, not the size asked for, so the block can later serve any frame
  // of its class: a 100-byte frame gets 128 bytes.
  return ::operator new((c + 1) * kFrameStep);
}

// The size must be the one given to operator new, since it picks the bin. Keeping the block can
// itself need memory; that failure is caught here because this function must not throw.
void Sequence::promise_type::operator delete(void* frame, std::size_t size) noexcept {
  if (size != 0 && size <= kLargestKept) {
    FrameBins& b = Bins();
    std::lock_guard<std::mutex> hold(b.lock);
    auto& bin = b.bins[ClassOf(size)];
    if (bin.size() < kMaxKeptPerClass) {
      try {
        bin.push_back(frame);
        return;
      } catch (const std::bad_alloc&) {
        // no room to keep it: it goes back to the heap
      }
    }
  }
  ::operator delete(frame);
}

Sequence& Sequence::operator=(Sequence&& other) noexcept {
  if (this != &other) {
    // The coroutine held so far is destroyed before the other's is taken over; the self-assignment
    // check keeps a sequence from destroying itself.
    if (handle) handle.destroy();
    handle = std::exchange(other.handle, {});
  }
  return *this;
}

Sequence::~Sequence() {
  if (handle) handle.destroy();
}

using Awaiter = Sequence::promise_type::Awaiter;

Awaiter Sequence::promise_type::await_transform(WaitSeconds w) {
  wait = Begin(WaitKind::GameTime);
  // The end time is fixed when the wait begins, in game time; WaitRealSeconds does the same with
  // unscaled time.
  wait.until = Engine::Current().time().time + w.seconds;
  return {false};
}
Awaiter Sequence::promise_type::await_transform(WaitRealSeconds w) {
  wait = Begin(WaitKind::RealTime);
  wait.until = Engine::Current().time().unscaledTime + w.seconds;
  return {false};
}
Awaiter Sequence::promise_type::await_transform(WaitFrame) {
  wait = Begin(WaitKind::Frame);
  return {false};
}
Awaiter Sequence::promise_type::await_transform(WaitEndOfFrame) {
  wait = Begin(WaitKind::EndOfFrame);
  return {false};
}
Awaiter Sequence::promise_type::await_transform(WaitUntil w) {
  // A condition that already holds begins no wait, so the sequence goes on without suspending.
  if (w.condition && w.condition()) return {true};
  wait = Begin(WaitKind::Until);
  wait.condition = std::move(w.condition);
  return {false};
}
Awaiter Sequence::promise_type::await_transform(Sequence nested) {
  // An empty nested sequence counts as finished. Otherwise this promise takes over its coroutine,
  // and Advance resumes the child in place of the parent until it is done.
  if (!nested.handle) return {true};
  if (child) child.destroy();
  child = std::exchange(nested.handle, {});
  wait = Begin(WaitKind::Child);
  return {false};
}
Awaiter Sequence::promise_type::await_transform(std::shared_ptr<AsyncOperation> operation) {
  if (!operation || operation->isDone()) return {true};
  wait = Begin(WaitKind::Operation);
  // The wait shares ownership, so the operation lives on even if the caller drops it.
  wait.operation = std::move(operation);
  return {false};
}

bool SequenceHandle::IsRunning() const {
  auto r = run.lock();
  return r && !r->stopped && !r->finished;
}

// ---- scheduler ----

SequenceHandle SequenceScheduler::Start(Component& owner, Sequence sequence) {
  if (!sequence.handle) return {};
  if (owner.IsDestroyed() || owner.gameObject() == nullptr || !owner.gameObject()->activeInHierarchy()) {
    EngineLog::Error("StartSequence: '" + (owner.gameObject() ? owner.gameObject()->name : std::string("?")) +
                     "' is inactive or destroyed; the sequence does not run");
    return {};
  }
  // Runs' blocks are made a batch at a time when none waits (the first batch in the
  // menus): the effects that fade or flash at hits (several a character) would otherwise
  // take one from the heap at each new most running at once, in the middle of a match.
  constexpr size_t kRunsBatch = 64;
  // With 100 runs in the list, the batch asks for 100 blocks instead of 64, up to the limit of the
  // recycled list.
  if (RoomFor<SequenceRun>() == 0) KeepRoomFor<SequenceRun>(std::max(kRunsBatch, runs.size()));
  auto run = MakeRecycled<SequenceRun>();
  run->owner = Ref<Component>(&owner);
  // The plain pointer serves for comparing owners and is not followed; the Ref tells whether the
  // owner still exists.
  run->ownerKey = &owner;
  run->root = std::move(sequence);
  runs.push_back(run);
  Advance(*run, Engine::Current().currentPhase());
  if (run->finished || run->stopped) Kill(run);
  return SequenceHandle(run);
}

void SequenceScheduler::Kill(const std::shared_ptr<SequenceRun>& run) {
  run->stopped = true;
  // A sequence can stop itself or its owner from inside its own step, and destroying a coroutine
  // that is executing is undefined behaviour. The mark is enough here: Start or Compact destroys
  // it afterwards.
  if (run->running) return;  // destroyed once its current step returns
  // Moved to a local that dies at the end of this function, so the run has already left the list
  // when the destructors of the coroutine's locals run.
  Sequence dead = std::move(run->root);
  auto it = std::find(runs.begin(), runs.end(), run);
  if (it != runs.end()) runs.erase(it);
}

void SequenceScheduler::Stop(const SequenceHandle& handle) {
  if (auto run = handle.run.lock()) Kill(run);
}

void SequenceScheduler::StopOwnedBy(const Component* owner) {
  // Asked for every component of every object that leaves play: most own none.
  if (std::none_of(runs.begin(), runs.end(), [&](const auto& run) { return run->ownerKey == owner; })) return;
  // Kill erases from the list, so the loop goes over a copy.
  auto snapshot = runCopies.Of(runs);
  for (const auto& run : snapshot)
    if (run->ownerKey == owner) Kill(run);
}

void SequenceScheduler::StopAll() {
  auto snapshot = runCopies.Of(runs);
  for (const auto& run : snapshot) Kill(run);
}

size_t SequenceScheduler::runningCount() const {
  return static_cast<size_t>(std::count_if(runs.begin(), runs.end(), [](const auto& r) {
    return !r->stopped && !r->finished;
  }));
}

// Decides whether a wait is over in this phase. A coroutine not yet started has kind None and is
// always ready; end-of-frame waits end in their own phase, and the other kinds in the Sequences
// phase.
bool SequenceScheduler::IsReady(const Sequence::Wait& wait, FramePhase phase) const {
  const FrameTime& t = Engine::Current().time();
  using K = Sequence::WaitKind;
  if (wait.kind == K::None) return true;
  // The wait began during this phase. Without this check a sequence looping on a zero-second wait
  // could be resumed in the phase that began the wait.
  if (wait.serial > phaseStartSerial) return false;
  if (wait.kind == K::EndOfFrame) return phase == FramePhase::EndOfFrame;
  if (phase != FramePhase::Sequences) return false;
  switch (wait.kind) {
    case K::GameTime: return t.time >= wait.until;
    case K::RealTime: return t.unscaledTime >= wait.until;
    // A wait begun in frame 10 ends in frame 11 at the earliest.
    case K::Frame: return t.frameCount > wait.frame;
    case K::Until: return !wait.condition || wait.condition();
    case K::Operation: return wait.operation->isDone();
    default: return false;
  }
}

// Resumes the innermost sequence, and loops while a nested one has just been started or finished,
// so neither costs a frame. It returns once the innermost wait is not over, the run ends, or a
// step fails.
void SequenceScheduler::Advance(SequenceRun& run, FramePhase phase) {
  run.running = true;
  struct Reset {
    SequenceRun& r;
    // Clears the flag on every way out, exceptions included; a flag left set would keep Kill and
    // Compact from ever destroying the run.
    ~Reset() { r.running = false; }
  } reset{run};
  while (!run.stopped) {
    Sequence::Handle parent;
    Sequence::Handle leaf = run.root.handle;
    while (leaf.promise().wait.kind == Sequence::WaitKind::Child && leaf.promise().child) {
      parent = leaf;
      leaf = leaf.promise().child;
    }
    if (!IsReady(leaf.promise().wait, phase)) return;
    // Cleared before resuming, because the resumed code writes its next wait into the same place.
    leaf.promise().wait = {};
    leaf.resume();
    if (leaf.promise().failure) {
      try {
        std::rethrow_exception(leaf.promise().failure);
      } catch (const std::exception& e) {
        EngineLog::Error(std::string("timed sequence failed: ") + e.what());
      } catch (...) {
        EngineLog::Error("timed sequence failed");
      }
      // A failure in a nested sequence ends the whole run; the sequences awaiting it are not
      // resumed.
      run.stopped = true;
      return;
    }
    if (!leaf.done()) {
      if (leaf.promise().wait.kind == Sequence::WaitKind::Child) continue;  // start the nested one now
      return;
    }
    if (!parent) {
      run.finished = true;
      return;
    }
    // The nested sequence is done: its frame is freed and the parent's wait reset to None, so the
    // next turn of the loop resumes the parent right away.
    parent.promise().child.destroy();
    parent.promise().child = {};
    parent.promise().wait = {};
  }
}

void SequenceScheduler::Tick(FramePhase phase) {
  // Taken before any sequence runs, so waits begun from here on count as new in this phase.
  phaseStartSerial = serial;
  // Sequences started during the loop are not in the copy; Start has already run their first step.
  auto snapshot = runCopies.Of(runs);
  for (const auto& run : snapshot) {
    if (run->stopped || run->finished) continue;
    Component* owner = run->owner.Get();
    if (owner == nullptr || !owner->gameObject()->activeInHierarchy()) {
      // A run whose owner is gone or inactive is ended for good, not paused; Compact below
      // destroys it.
      run->stopped = true;
      continue;
    }
    Advance(*run, phase);
  }
  Compact();
  if (phase == FramePhase::Sequences) RunDueInvokes();
}

void SequenceScheduler::Compact() {
  // The dead runs are collected and taken off the list before their coroutines are destroyed, so
  // code run by those destructors finds a consistent list. Runs still inside a step are left for a
  // later pass.
  auto dead = runCopies.Empty();
  for (const auto& r : runs)
    if ((r->stopped || r->finished) && !r->running) dead.push_back(r);
  runs.erase(std::remove_if(runs.begin(), runs.end(),
                            [](const auto& r) { return (r->stopped || r->finished) && !r->running; }),
             runs.end());
  for (const auto& r : dead) Sequence destroyed = std::move(r->root);
}

void SequenceScheduler::Invoke(Component& owner, std::string name, double dueTime) {
  // The serial keeps a call added during a phase from coming due in it, even with a due time
  // already past.
  invokes.push_back({Ref<Component>(&owner), &owner, std::move(name), dueTime, NextSerial()});
}

void SequenceScheduler::CancelInvoke(const Component* owner, std::optional<std::string_view> name) {
  invokes.erase(std::remove_if(invokes.begin(), invokes.end(),
                               [&](const PendingInvoke& p) {
                                 return p.ownerKey == owner && (!name || p.name == *name);
                               }),
                invokes.end());
}

bool SequenceScheduler::IsInvoking(const Component* owner, std::string_view name) const {
  return std::any_of(invokes.begin(), invokes.end(),
                     [&](const PendingInvoke& p) { return p.ownerKey == owner && p.name == name; });
}

void SequenceScheduler::RunDueInvokes() {
  double now = Engine::Current().time().time;
  // The due calls go into storage kept from one run to the next (a match invokes every
  // few frames); a call that runs this again meanwhile takes storage of its own.
  auto due = dueCopies.Empty();
  // Due calls are taken off the list before the first one runs, since a call may add or cancel
  // others and so change the list. They run in the order they were added, not by due time.
  for (auto it = invokes.begin(); it != invokes.end();) {
    if (it->serial <= phaseStartSerial && now >= it->due) {
      due.push_back(std::move(*it));
      it = invokes.erase(it);
    } else {
      ++it;
    }
  }
  for (const auto& call : due) {
    Component* owner = call.owner.Get();
    if (owner == nullptr) continue;
    // The operation is looked up by name when the call comes due; a name the owner does not have
    // does nothing.
    auto op = owner->operations.find(call.name);
    if (op != owner->operations.end()) op->second();
  }
}

}  // namespace ht
