// Sessions drive a simulation tick by tick, keeping the game (Simulation)
// apart from the policy of which frames advance with which inputs.
//
// - LocalSession: every tick is verified as soon as its input is given
//   (local matches and the tutorial).
// - PredictedSession: a verified frame advances on confirmed inputs; a
//   predicted frame runs ahead to the local tick on predicted inputs (each
//   player's last confirmed input, no commands, no records) and is rolled
//   back to the verified frame and simulated again whenever confirmed inputs
//   arrive. Confirmed inputs for tick t become available at local tick
//   t + inputDelay, as they would after travelling the network.
// - SyncTestSession: every tick is simulated, rolled back (through a copy
//   and through a serialized snapshot) and simulated again; the checksums
//   must agree, and a mismatch stops the session with a report naming the tick.
//
// Every session delivers each event once to its dispatcher after the tick
// that raised it, however often that tick is simulated.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "platform/simengine/event.h"
#include "platform/simengine/frame.h"
#include "platform/simengine/simulation.h"

namespace ht {

enum class SessionKind { Local, Predicted, SyncTest };
// "local", "predicted", "synctest"; false for anything else.
bool ParseSessionKind(const std::string& text, SessionKind& out);

class Session {
 public:
  explicit Session(const Simulation& sim);
  virtual ~Session() = default;

  // Confirmed input of the next tick (ticks are given in order from 1).
  virtual void AddConfirmedInput(const TickInput& input);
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

 protected:
  void AdvanceVerified(TickInput& input);
  void Deliver();

  const Simulation& sim_;
  Frame verified_;
  EventCollector collector_;
  EventDispatcher dispatcher_;
  std::deque<TickInput> pending_;
  std::string error_;
};

class LocalSession : public Session {
 public:
  using Session::Session;
  void Update(int32_t localTick) override;
  void Flush() override { Update(INT32_MAX); }
};

class PredictedSession : public Session {
 public:
  PredictedSession(const Simulation& sim, int inputDelay);
  void Update(int32_t localTick) override;
  void Flush() override;
  const Frame& Predicted() const override { return predicted_ ? *predicted_ : verified_; }
  void Restore(const Frame& frame) override;
  int InputDelay() const { return inputDelay_; }
  int Rollbacks() const { return rollbacks_; }

 private:
  // Advances the verified frame with the oldest confirmed input.
  void AdvanceOnNextConfirmed();

  int inputDelay_;
  std::optional<Frame> predicted_;
  std::array<PlayerTickInput, kMaxPlayers> lastConfirmed_{};
  int rollbacks_ = 0;
};

class SyncTestSession : public Session {
 public:
  using Session::Session;
  void Update(int32_t localTick) override;
  void Flush() override { Update(INT32_MAX); }
};

std::unique_ptr<Session> MakeSession(SessionKind kind, const Simulation& sim, int inputDelay);

}  // namespace ht
