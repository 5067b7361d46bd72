#include "platform/simengine/session.h"

#include <cinttypes>
#include <cstdio>

namespace ht {

bool ParseSessionKind(const std::string& text, SessionKind& out) {
  if (text == "local") out = SessionKind::Local;
  else if (text == "predicted") out = SessionKind::Predicted;
  else if (text == "synctest") out = SessionKind::SyncTest;
  else return false;
  return true;
}

Session::Session(const Simulation& sim) : sim_(sim), verified_(sim.CreateInitialFrame()) {}

void Session::AddConfirmedInput(const TickInput& input) { pending_.push_back() = input; }

void Session::Restore(const Frame& frame) {
  verified_ = frame;
  verified_.SetContext(&sim_.Context());
  pending_.clear();
}

void Session::AdvanceVerified(TickInput& input) {
  sim_.Advance(verified_, input, true, collector_);
  Deliver();
  // A verified tick is never simulated again, so older keys can go.
  dispatcher_.ForgetBefore(verified_.Number());
  if (onVerifiedTick) onVerifiedTick(verified_);
}

void Session::Deliver() { dispatcher_.Deliver(collector_.Events(), &sim_); }

// ---- local ------------------------------------------------------------------------

void LocalSession::Update(int32_t localTick) {
  // The input is used in its slot and popped after the tick (a push while
  // events are delivered keeps the order, so the front is still this input).
  while (!pending_.empty() && verified_.Number() < localTick && !Failed()) {
    // Every tick is simulated once here: its events are delivered without
    // the keys that keep a tick simulated again from delivering them twice.
    sim_.Advance(verified_, pending_.front(), true, collector_);
    dispatcher_.DeliverOnce(collector_.Events(), &sim_);
    if (onVerifiedTick) onVerifiedTick(verified_);
    pending_.pop_front();
  }
}

bool LocalSession::Steer(const Steering& edit) {
  if (!edit || Failed()) return false;
  sim_.Steer(verified_, edit);
  return true;
}

// ---- predicted ----------------------------------------------------------------------

PredictedSession::PredictedSession(const Simulation& sim, int inputDelay)
    : Session(sim), inputDelay_(inputDelay < 0 ? 0 : inputDelay) {}

void PredictedSession::Restore(const Frame& frame) {
  Session::Restore(frame);
  ahead_ = false;
  predictedIsVerified_ = false;
  DropGuesses();
  guessWrong_ = false;
}

bool PredictedSession::Matches(const GuessedInput& guess, const PlayerTickInput& confirmed) {
  return confirmed.command.empty() && confirmed.playerData.empty() && confirmed.flags == 0 &&
         confirmed.connected == guess.connected && confirmed.inputSize == guess.inputSize &&
         confirmed.input == guess.input;
}

// A verified tick that sees a player connect or leave raises signals the
// predicted one never ran, so such a tick was not guessed even when every
// input matches.
bool PredictedSession::Guessed(const Guess& guess, const TickInput& confirmed) const {
  for (int p = 0; p < kMaxPlayers; ++p)
    if (!Matches(guess.players[size_t(p)], confirmed.players[size_t(p)])) return false;
  const BitSet16& connected = verified_.Global().connectionStates;
  for (int p = 0; p < verified_.PlayerCount(); ++p)
    if (confirmed.players[size_t(p)].connected != connected.IsSet(p)) return false;
  return true;
}

void PredictedSession::DropOldestGuess() {
  if (guesses_.front().kept) spareKept_.push_back(std::move(guesses_.front().kept));
  guesses_.pop_front();
}

void PredictedSession::DropGuesses() {
  while (!guesses_.empty()) DropOldestGuess();
}

std::unique_ptr<PredictedSession::KeptTick> PredictedSession::SpareKeptTick() {
  if (spareKept_.empty()) return std::make_unique<KeptTick>();
  std::unique_ptr<KeptTick> k = std::move(spareKept_.back());
  spareKept_.pop_back();
  return k;
}

void PredictedSession::AdvanceOnNextConfirmed() {
  // Used in its slot, popped once the tick is done (as LocalSession::Update).
  TickInput& in = pending_.front();
  const int32_t tick = verified_.Number() + 1;
  while (!guesses_.empty() && guesses_.front().tick < tick) DropOldestGuess();
  if (!guesses_.empty() && guesses_.front().tick == tick) {
    const bool guessed = Guessed(guesses_.front(), in);
    if (guessed && !guessWrong_ && guesses_.front().kept) {
      // The kept frame is what simulating the tick again would give, but for
      // its verified mark and the synced events it held back.
      KeptTick& kept = *guesses_.front().kept;
      verified_.swap(kept.frame);
      verified_.Global().tick.verified = 1;
      predictedIsVerified_ = ahead_ && predicted_->Number() == tick;
      dispatcher_.Deliver(kept.events.Events(), &sim_);
      dispatcher_.ForgetBefore(verified_.Number());
      if (onVerifiedTick) onVerifiedTick(verified_);
      DropOldestGuess();
      NoteConfirmed(in);
      pending_.pop_front();
      ++taken_;
      return;
    }
    if (!guessed) guessWrong_ = true;
    DropOldestGuess();
  } else if (ahead_ && predicted_->Number() >= tick) {
    guessWrong_ = true;  // predicted without a kept guess: cannot tell
  }
  predictedIsVerified_ = false;
  NoteConfirmed(in);
  AdvanceVerified(in);
  pending_.pop_front();
}

void PredictedSession::NoteConfirmed(const TickInput& confirmed) {
  for (int p = 0; p < kMaxPlayers; ++p) {
    const PlayerTickInput& c = confirmed.players[size_t(p)];
    lastConfirmed_[size_t(p)] = {c.input, c.inputSize, c.connected};
  }
}

void PredictedSession::Update(int32_t localTick) {
  // Confirmed inputs that have arrived by now advance the verified frame.
  while (!pending_.empty() && verified_.Number() + 1 + inputDelay_ <= localTick)
    AdvanceOnNextConfirmed();
  // A wrong guess throws the prediction away; so does a verified frame that
  // has caught up with it (nothing of it is ahead any more).
  const bool rolledBack = ahead_ && guessWrong_;
  if (rolledBack) ++rollbacks_;
  if (ahead_ && (guessWrong_ || predicted_->Number() <= verified_.Number())) {
    ahead_ = false;
    DropGuesses();
  }
  guessWrong_ = false;
  if (verified_.Number() >= localTick) return;
  if (!ahead_) {
    // Copied into the kept frame, whose storage is reused.
    if (!predicted_) predicted_ = verified_;
    else if (!predictedIsVerified_) *predicted_ = verified_;
    predictedIsVerified_ = false;
    ahead_ = true;
  }
  // Every predicted tick of this update guesses the same input. Only its
  // input bytes and connection flags change: commands, records and flags
  // stay empty, and the simulation sets the rest as it runs the tick.
  for (int p = 0; p < kMaxPlayers; ++p) {
    PlayerTickInput& g = guessInput_.players[size_t(p)];
    g.input = lastConfirmed_[size_t(p)].input;
    g.inputSize = lastConfirmed_[size_t(p)].inputSize;
    g.connected = lastConfirmed_[size_t(p)].connected;
  }
  while (predicted_->Number() < localTick) {
    Guess& guess = guesses_.push_back();
    guess.tick = predicted_->Number() + 1;
    guess.players = lastConfirmed_;
    if (rolledBack) {
      guess.kept = nullptr;
      sim_.Advance(*predicted_, guessInput_, false, collector_);
      Deliver();
    } else {
      // Its synced events wait in its own collector for the tick to be confirmed.
      guess.kept = SpareKeptTick();
      KeptTick& kept = *guess.kept;
      kept.events.HoldSyncedEvents(true);
      sim_.Advance(*predicted_, guessInput_, false, kept.events);
      dispatcher_.Deliver(kept.events.Events(), &sim_, false);
      // Into a kept tick used before, which holds an earlier copy of the
      // predicted frame: only the storage's words and the records the
      // ticks since wrote move (frame_storage.h, noted_records.h). A whole
      // copy is streamed: the next ticks read the predicted frame, not
      // this copy.
      FrameStorage::StreamedCopies streamed;
      kept.frame = *predicted_;
    }
  }
}

void PredictedSession::Flush() {
  while (!pending_.empty()) AdvanceOnNextConfirmed();
  ahead_ = false;
  DropGuesses();
  guessWrong_ = false;
}

// ---- sync test ------------------------------------------------------------------------

void SyncTestSession::Update(int32_t localTick) {
  while (!pending_.empty() && verified_.Number() < localTick && !Failed()) {
    TickInput first = pending_.front();
    pending_.pop_front();
    TickInput second = first;
    TickInput third = first;

    const Frame before = verified_;
    const std::vector<uint8_t> snapshot = before.Serialize();

    sim_.Advance(verified_, first, true, collector_);
    Deliver();
    const uint64_t a = verified_.Checksum();

    Frame again = before;
    sim_.Advance(again, second, true, collector_);
    Deliver();
    const uint64_t b = again.Checksum();

    Frame restored(&sim_.Context());
    ByteReader reader(snapshot);
    if (!restored.Deserialize(reader)) {
      error_ = "synctest: snapshot of tick " + std::to_string(before.Number()) +
               " does not restore: " + reader.Error();
      return;
    }
    sim_.Advance(restored, third, true, collector_);
    Deliver();
    const uint64_t c = restored.Checksum();

    if (a != b || a != c) {
      char buf[160];
      std::snprintf(buf, sizeof buf,
                    "synctest: checksum mismatch at tick %d: first %016" PRIx64
                    ", again %016" PRIx64 ", from snapshot %016" PRIx64,
                    verified_.Number(), a, b, c);
      error_ = buf;
      return;
    }
    dispatcher_.ForgetBefore(verified_.Number());
  }
}

std::unique_ptr<Session> MakeSession(SessionKind kind, const Simulation& sim, int inputDelay) {
  switch (kind) {
    case SessionKind::Local: return std::make_unique<LocalSession>(sim);
    case SessionKind::Predicted: return std::make_unique<PredictedSession>(sim, inputDelay);
    case SessionKind::SyncTest: return std::make_unique<SyncTestSession>(sim);
  }
  return nullptr;
}

}  // namespace ht
