// NetworkedSession: the predicted session fed by an input relay instead of
// local input. This client sends its own input for each tick to the relay;
// the relay confirms every player's input per tick (standing in with a
// player's last input, flagged as replaced, when it arrives late or not at
// all) and hands the same confirmed ticks to every member, so every member's
// verified frame is the same. The prediction runs `lead` ticks past the last
// confirmed tick, which is also how far ahead this client sends its input.
//
// The relay is reached only through InputRelay, which the network layer
// implements; nothing here knows about sockets.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/simengine/command.h"
#include "platform/simengine/session.h"

namespace ht {

class InputRelay {
 public:
  virtual ~InputRelay() = default;
  // This client's player index in the match, or -1 while the relay has not
  // given one.
  virtual int LocalPlayerIndex() const = 0;
  // Sends this client's input for `tick`.
  virtual bool SendInput(int32_t tick, const PlayerTickInput& input) = 0;
  // Takes the oldest confirmed tick that has arrived and not been taken.
  virtual bool NextConfirmed(TickInput& out) = 0;
  // Reports the checksum of this client's verified frame at `tick`, which the relay
  // compares with the other members'; a relay that does not compare ignores it.
  virtual void SendChecksum(int32_t tick, uint64_t checksum) {
    (void)tick;
    (void)checksum;
  }
};

class NetworkedSession {
 public:
  // `lead`: how many ticks past the last confirmed one this client predicts
  // and sends input for (at least 1).
  NetworkedSession(const Simulation& sim, InputRelay& relay, int lead);

  // Takes every confirmed tick that has arrived (none past StopAt), advances
  // the verified frame with them and runs the prediction ahead.
  void Update();
  // Whether this client owes the relay its input for NextInputTick() now.
  bool InputDue() const;
  int32_t NextInputTick() const { return nextInputTick_; }
  // Sends the input for NextInputTick() and moves on to the next tick.
  bool SendInput(const PlayerTickInput& input);

  // The last tick the verified frame may reach (the end of a scripted run).
  void StopAt(int32_t tick) { stopAt_ = tick; }
  // Every `ticks`-th verified tick's checksum goes to the relay (0: none; 1, the default:
  // every tick, so a desync is named at its first tick).
  void ReportChecksumsEvery(int ticks) { checksumEvery_ = ticks; }
  // Called with the verified frame after each verified tick; unset: nothing.
  std::function<void(const Frame&)> onVerifiedTick;
  // Called with each confirmed tick's input as it is taken, in tick order (ticks the
  // verified frame already holds are skipped); unset: nothing.
  std::function<void(const TickInput&)> onConfirmedInput;

  // Rejoin: the verified state becomes `frame` (the snapshot kept when the
  // connection dropped); the relay's ticks after it continue it, and this
  // client's input resumes after the relay's last confirmed tick.
  void Restore(const Frame& frame);

  const Frame& Verified() const { return inner_.Verified(); }
  const Frame& Predicted() const { return inner_.Predicted(); }
  EventDispatcher& Events() { return inner_.Events(); }
  int32_t ConfirmedTick() const { return inner_.Verified().Number(); }
  // Confirmed inputs of this client that the relay replaced.
  int ReplacedOwnInputs() const { return replacedOwn_; }
  // Confirmed ticks that carried a command of this client (a command the relay carried
  // over from a late input counts on the tick it came with).
  int64_t ConfirmedOwnCommands() const { return ownCommands_; }
  bool Failed() const { return inner_.Failed(); }
  const std::string& Error() const { return inner_.Error(); }

 private:
  InputRelay& relay_;
  PredictedSession inner_;
  int lead_;
  int32_t nextInputTick_ = 1;
  int32_t received_ = 0;  // the last confirmed tick handed to the inner session
  int32_t stopAt_ = INT32_MAX;
  int replacedOwn_ = 0;
  int64_t ownCommands_ = 0;
  int checksumEvery_ = 1;
};

}  // namespace ht
