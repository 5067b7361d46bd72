// Sessions drive a simulation tick by tick, keeping the game (Simulation)
// apart from the policy of which frames advance with which inputs.
//
// - LocalSession: every tick is verified as soon as its input is given
//   (local matches and the tutorial).
// - PredictedSession: a verified frame advances on confirmed inputs; a
//   predicted frame runs ahead to the local tick on guessed inputs (each
//   player's last confirmed input, no commands, no records). The guesses are
//   kept and compared with the confirmed inputs as they arrive; only when
//   one differs is the prediction rolled back to the verified frame and
//   simulated again, so a right guess costs no re-simulation. Confirmed
//   inputs for tick t become available at local tick t + inputDelay, as they
//   would after travelling the network.
//   A predicted tick whose guess proves right (and that changes no player's
//   connection, which only a verified tick signals) becomes the next
//   verified frame as it is: the session keeps a copy of each predicted
//   frame with that tick's synced events held back, and on the match it
//   takes the copy, marks it verified and delivers the held events, instead
//   of simulating the tick again. Copies are kept only while the guesses
//   hold: an update that rolled back simulates its ticks without them (they
//   are verified by simulation later), so input that keeps changing costs
//   no copies.
// - SyncTestSession: every tick is simulated, rolled back (through a copy
//   and through a serialized snapshot) and simulated again; the checksums
//   must agree, and a mismatch stops the session with a report naming the tick.
//
// Every session delivers each event once to its dispatcher after the tick
// that raised it, however often that tick is simulated.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/simengine/event.h"
#include "platform/simengine/frame.h"
#include "platform/simengine/simulation.h"

namespace ht {

enum class SessionKind { Local, Predicted, SyncTest };
// "local", "predicted", "synctest"; false for anything else.
bool ParseSessionKind(const std::string& text, SessionKind& out);

// A first-in first-out queue that keeps its slots: a popped slot is
// assigned over by a later push, so once grown, a session's queues of
// inputs and guesses allocate nothing from tick to tick (a std::deque of
// such big elements allocates one node per push).
template <class T>
class ReusedQueue {
 public:
  bool empty() const { return count_ == 0; }
  size_t size() const { return count_; }
  T& front() { return slots_[head_]; }
  const T& front() const { return slots_[head_]; }
  // The slot after the last, holding whatever it held before: the caller
  // assigns every part of it.
  T& push_back() {
    T& slot = next_slot();
    ++count_;
    return slot;
  }
  // The slot push_back would give, not yet in the queue: filled in place
  // and then taken in by push_filled(), or left for a later push.
  T& next_slot() {
    if (count_ == slots_.size()) Grow();
    const size_t at = head_ + count_;
    return slots_[at < slots_.size() ? at : at - slots_.size()];
  }
  void push_filled() { ++count_; }
  // An emptied queue starts again from slot 0, so a queue that holds one
  // entry at a time (a local session's input) keeps using the one slot,
  // warm in the caches, instead of walking through all of them.
  void pop_front() {
    if (--count_ == 0) head_ = 0;
    else if (++head_ == slots_.size()) head_ = 0;
  }
  void clear() {
    head_ = 0;
    count_ = 0;
  }

 private:
  // Full: the queue is put in order from slot 0, and doubles.
  void Grow() {
    std::rotate(slots_.begin(), slots_.begin() + std::ptrdiff_t(head_), slots_.end());
    head_ = 0;
    slots_.resize(std::max<size_t>(4, 2 * slots_.size()));
  }
  std::vector<T> slots_;
  size_t head_ = 0;
  size_t count_ = 0;
};

class Session {
 public:
  explicit Session(const Simulation& sim);
  virtual ~Session() = default;

  // Confirmed input of the next tick (ticks are given in order from 1).
  virtual void AddConfirmedInput(const TickInput& input);
  // The same without a copy, for a caller that builds each tick's input
  // anyway: it fills the slot ConfirmedInputSlot() gives, which holds an
  // input given earlier (or an empty one), so every part it gives is set
  // again, then AddFilledInput() takes it in. A slot not taken in is no
  // input (a caller that fails half-way simply stops).
  TickInput& ConfirmedInputSlot() { return pending_.next_slot(); }
  void AddFilledInput() { pending_.push_filled(); }
  // Advances as far as the inputs allow, with the local clock at `localTick`.
  virtual void Update(int32_t localTick) = 0;
  // Uses every confirmed input given so far (end of a run).
  virtual void Flush() = 0;

  const Frame& Verified() const { return verified_; }
  Frame& MutableVerified() { return verified_; }
  // The frame the local view shows: the predicted frame when there is one.
  virtual const Frame& Predicted() const { return verified_; }
  EventDispatcher& Events() { return dispatcher_; }
  bool Failed() const { return !error_.empty(); }
  const std::string& Error() const { return error_; }
  // Replaces the verified state (a snapshot restored on rejoin).
  virtual void Restore(const Frame& frame);
  // Called with the verified frame after each verified tick (what this client and every
  // peer agree on); unset: nothing. It only reads.
  std::function<void(const Frame&)> onVerifiedTick;

  // Steering: a change the client itself makes to the verified state between two ticks
  // (the scripted tutorial's director tunes its bots, raises their signals, shortens a
  // countdown). Only a session whose verified frame is this device's alone takes one:
  // the local session applies it at once through Simulation::Steer, and the frame it
  // shows, being the verified one, follows. Every other session refuses (false, nothing
  // changed): its verified frame must stay the one every peer computes.
  using Steering = std::function<void(Frame&)>;
  virtual bool Steer(const Steering& edit) {
    (void)edit;
    return false;
  }

 protected:
  void AdvanceVerified(TickInput& input);
  void Deliver();

  const Simulation& sim_;
  Frame verified_;
  EventCollector collector_;
  EventDispatcher dispatcher_;
  ReusedQueue<TickInput> pending_;
  std::string error_;
};

class LocalSession : public Session {
 public:
  using Session::Session;
  void Update(int32_t localTick) override;
  void Flush() override { Update(INT32_MAX); }
  bool Steer(const Steering& edit) override;
};

class PredictedSession : public Session {
 public:
  PredictedSession(const Simulation& sim, int inputDelay);
  void Update(int32_t localTick) override;
  void Flush() override;
  // The verified frame while nothing is predicted beyond it.
  const Frame& Predicted() const override { return ahead_ ? *predicted_ : verified_; }
  void Restore(const Frame& frame) override;
  int InputDelay() const { return inputDelay_; }
  // Times the prediction was thrown away for a wrong guess.
  int Rollbacks() const { return rollbacks_; }
  // Verified ticks taken from the prediction instead of simulated again.
  int TakenPredictions() const { return taken_; }

 private:
  // What a guess gives each player: the parts a confirmed input must match.
  struct GuessedInput {
    std::array<uint8_t, PlayerTickInput::kMaxInputBytes> input{};
    uint8_t inputSize = 0;
    bool connected = false;
  };
  // A predicted tick's state and events, kept to become the verified frame.
  struct KeptTick {
    Frame frame;
    EventCollector events;  // the tick's events, synced ones not yet delivered
  };
  struct Guess {
    int32_t tick = 0;
    std::array<GuessedInput, kMaxPlayers> players{};
    std::unique_ptr<KeptTick> kept;  // null when the tick was not kept
  };

  // Advances the verified frame with the oldest confirmed input, noting
  // whether the prediction had guessed it; takes the kept predicted frame
  // when it had.
  void AdvanceOnNextConfirmed();
  bool Guessed(const Guess& guess, const TickInput& confirmed) const;
  // Keeps what a confirmed input gives the guesses after it.
  void NoteConfirmed(const TickInput& confirmed);
  static bool Matches(const GuessedInput& guess, const PlayerTickInput& confirmed);
  // Forgets the oldest guess, keeping its storage for later ticks.
  void DropOldestGuess();
  void DropGuesses();
  std::unique_ptr<KeptTick> SpareKeptTick();

  int inputDelay_;
  std::optional<Frame> predicted_;  // kept once made, so its storage is reused
  bool ahead_ = false;              // predicted_ holds a prediction
  // The verified frame caught the prediction up by taking its kept ticks,
  // the last of them the one predicted_ stands at: predicted_ holds the
  // verified state but for its verified mark (which its next tick sets), so
  // the next prediction starts from it without a copy. Copying the
  // verified frame back would move every word (no copy relates them that
  // way round), and the next kept copy of the prediction would follow in
  // full too, where both otherwise move only what a tick wrote.
  bool predictedIsVerified_ = false;
  // What each player's last confirmed input gives a guess.
  std::array<GuessedInput, kMaxPlayers> lastConfirmed_{};
  // The input of the predicted ticks, filled from lastConfirmed_ (no
  // commands, no records), kept so a tick does not build one.
  TickInput guessInput_;
  // The guesses of the predicted ticks after the verified frame, oldest
  // first; a dropped guess has given its kept tick back.
  ReusedQueue<Guess> guesses_;
  std::vector<std::unique_ptr<KeptTick>> spareKept_;
  bool guessWrong_ = false;  // a confirmed input differed from its guess
  int rollbacks_ = 0;
  int taken_ = 0;
};

class SyncTestSession : public Session {
 public:
  using Session::Session;
  void Update(int32_t localTick) override;
  void Flush() override { Update(INT32_MAX); }
};

std::unique_ptr<Session> MakeSession(SessionKind kind, const Simulation& sim, int inputDelay);

}  // namespace ht
