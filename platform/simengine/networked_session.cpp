/*
 * Moves confirmed ticks from the relay into the inner session, whose verified callback sends
 * checksums back, while two counters pace the work: received_ bounds prediction, and
 * nextInputTick_ is the next input to send.
 */
#include "platform/simengine/networked_session.h"

#include <algorithm>

namespace ht {

NetworkedSession::NetworkedSession(const Simulation& sim, InputRelay& relay, int lead)
    : relay_(relay), inner_(sim, 0), lead_(std::max(lead, 1)) {
  received_ = inner_.Verified().Number();
  nextInputTick_ = received_ + 1;
  // The callback captures this, so the session must stay at one address while inner_ can call it.
  inner_.onVerifiedTick = [this](const Frame& verified) {
    // Testing for zero first also keeps the modulo from dividing by zero.
    if (checksumEvery_ > 0 && verified.Number() % checksumEvery_ == 0)
      relay_.SendChecksum(verified.Number(), verified.Checksum());
    if (onVerifiedTick) onVerifiedTick(verified);
  };
}

void NetworkedSession::Update() {
  TickInput in;
  while (received_ < stopAt_ && relay_.NextConfirmed(in)) {
    // Ticks the verified frame already holds (a rejoin's replay overlap) are skipped.
    if (in.tick <= received_) continue;
    const int me = relay_.LocalPlayerIndex();
    if (me >= 0 && me < kMaxPlayers && (in.players[size_t(me)].flags & kInputReplacedByServer) != 0)
      ++replacedOwn_;
    if (me >= 0 && me < kMaxPlayers && !in.players[size_t(me)].command.empty()) ++ownCommands_;
    received_ = in.tick;
    if (onConfirmedInput) onConfirmedInput(in);
    inner_.AddConfirmedInput(in);
  }
  inner_.Update(std::min(received_ + lead_, stopAt_));
  // Input for ticks the relay confirmed without us is of no use any more.
  nextInputTick_ = std::max(nextInputTick_, received_ + 1);
}

// With received_ 10 and lead_ 3, input is due for ticks up to 13, so several sends may be owed at
// once.
bool NetworkedSession::InputDue() const {
  return relay_.LocalPlayerIndex() >= 0 && nextInputTick_ <= received_ + lead_ && nextInputTick_ <= stopAt_;
}

bool NetworkedSession::SendInput(const PlayerTickInput& input) {
  // A refused send leaves nextInputTick_ unchanged, so the next call offers the same tick.
  if (!relay_.SendInput(nextInputTick_, input)) return false;
  ++nextInputTick_;
  return true;
}

void NetworkedSession::Restore(const Frame& frame) {
  inner_.Restore(frame);
  // Update then drops replayed ticks up to the frame's number.
  received_ = frame.Number();
  nextInputTick_ = received_ + 1;
}

}  // namespace ht
