// Timed sequences: coroutines that a component owns and the frame loop resumes.
//
//   Sequence Intro() {
//     co_await WaitSeconds(1.5f);             // game time
//     co_await WaitRealSeconds(0.5f);         // unscaled time
//     co_await WaitFrame();                   // the next frame's sequence phase
//     co_await WaitEndOfFrame();              // this frame's end-of-frame phase
//     co_await WaitUntil([&] { return ready; });  // checked at once, then every frame
//     co_await Other();                       // runs a nested sequence to its end
//     co_await SceneManager::LoadSceneAsync("1-Menu");  // until the operation is done
//   }
//   StartSequence(Intro());
//
// A sequence runs at once up to its first wait. Waits are checked in the frame's sequence
// phase (the end-of-frame wait in the end-of-frame phase); a wait that began in a phase is
// never satisfied in that same pass, and a sequence resumes on the first frame whose game
// (or unscaled) time reaches the end of its wait. A sequence that ends with an exception
// is stopped and the failure logged. Keep coroutine lambdas capture-free (or pass what
// they need as arguments): captures die with the lambda object.
#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace ht {

class AsyncOperation;

struct WaitSeconds {
  explicit WaitSeconds(float s) : seconds(s) {}
  float seconds;
};
struct WaitRealSeconds {
  explicit WaitRealSeconds(float s) : seconds(s) {}
  float seconds;
};
struct WaitFrame {};
struct WaitEndOfFrame {};
struct WaitUntil {
  explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
  std::function<bool()> condition;
};

class Sequence {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  enum class WaitKind { None, GameTime, RealTime, Frame, EndOfFrame, Until, Child, Operation };
  struct Wait {
    WaitKind kind = WaitKind::None;
    double until = 0;
    int64_t frame = 0;
    int64_t serial = 0;  // when the wait began; see SequenceScheduler
    std::function<bool()> condition;
    std::shared_ptr<AsyncOperation> operation;
  };

  struct promise_type {
    Wait wait;
    std::coroutine_handle<promise_type> child;  // a nested sequence this one waits for; owned
    std::exception_ptr failure;
    promise_type() = default;
    promise_type(const promise_type&) = delete;
    ~promise_type() {
      if (child) child.destroy();
    }
    // A sequence's frame comes from blocks kept by size: the effects that start a fade
    // or a flash at every hit would otherwise take a heap block each time.
    static void* operator new(std::size_t size);
    static void operator delete(void* frame, std::size_t size) noexcept;
    Sequence get_return_object() { return Sequence(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { failure = std::current_exception(); }

    struct Awaiter {
      bool ready;
      bool await_ready() const noexcept { return ready; }
      void await_suspend(Handle) const noexcept {}
      void await_resume() const noexcept {}
    };
    Awaiter await_transform(WaitSeconds w);
    Awaiter await_transform(WaitRealSeconds w);
    Awaiter await_transform(WaitFrame w);
    Awaiter await_transform(WaitEndOfFrame w);
    Awaiter await_transform(WaitUntil w);
    Awaiter await_transform(Sequence nested);
    Awaiter await_transform(std::shared_ptr<AsyncOperation> operation);
  };

  Sequence() = default;  // an empty sequence; starting it does nothing
  Sequence(Sequence&& other) noexcept : handle(std::exchange(other.handle, {})) {}
  Sequence& operator=(Sequence&& other) noexcept;
  Sequence(const Sequence&) = delete;
  ~Sequence();

  Handle handle;  // for the scheduler

 private:
  explicit Sequence(Handle h) : handle(h) {}
};

struct SequenceRun;

// Identifies a started sequence; empty when starting failed.
class SequenceHandle {
 public:
  SequenceHandle() = default;
  bool IsRunning() const;

 private:
  friend class SequenceScheduler;
  friend class Component;
  explicit SequenceHandle(std::weak_ptr<SequenceRun> r) : run(std::move(r)) {}
  std::weak_ptr<SequenceRun> run;
};

}  // namespace ht
