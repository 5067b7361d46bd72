/*
 * Carries one match at a time through its states: Start checks the description and builds a local
 * match at once, while a multiplayer one waits until Update sees the relay ready and builds it
 * with the relay's seed. Build makes the simulation and exactly one session over it, local_ or
 * networked_, and the accessors answer from whichever exists. Each Update then moves that session
 * on and refreshes the views, with NextInput gathering what each tick carries from the poll, the
 * command queue and the player record. Shutdown undoes all of it and also runs at the head of
 * every Start.
 */
#include "client/online/simulation_runner.h"

#include <algorithm>

#include <fmt/format.h>

#include "client/online/view_callbacks.h"
#include "platform/engine/log.h"

namespace ht {

namespace {
// The generations are numbered across every runner of the process, so a runner made where
// an earlier one stood never repeats one of its generations.
int lastGeneration = 0;
}  // namespace

SimulationRunner::~SimulationRunner() { Shutdown(); }

Signal<SimulationRunner&>& SimulationRunner::SimulationBuilt() {
  static Signal<SimulationRunner&> built;
  return built;
}

// True means that a local match is already built and its start hooks have run; for a multiplayer
// match it means only that the relay was asked, and a later Update can still end in Failed.
bool SimulationRunner::Start(const SimStartDescription& description, const std::string& id,
                             std::shared_ptr<mp::MultiplayerClient> client) {
  // Comes before any member is overwritten: the old match's views and onVerifiedLeaving still find
  // its own description and session.
  Shutdown();
  description_ = description;
  id_ = id;
  error_.clear();
  client_ = std::move(client);
  input_ = PlayerTickInput{};
  repeatable_.clear();
  unsent_.reset();
  predictionArea_ = {};
  input_.connected = true;
  commands_.clear();
  steering_.clear();
  record_.clear();
  checksumError_.reset();
  stepDebt_ = waited_ = 0;
  if (!factory) {
    error_ = "no simulation factory";
    state_ = State::Failed;
    return false;
  }
  // Set ahead of Build, so listeners called from there already find this runner as the current
  // one.
  running = this;
  if (!description_.multiplayer) return Build(description_.seed);
  if (!client_ || !client_->InRoom()) {
    error_ = "a multiplayer match needs a client in a room";
    state_ = State::Failed;
    return false;
  }
  // Without frame data the relay is joined from tick 0, whatever initialFrame says.
  if (!client_->OpRelayJoin(description_.frameData.empty() ? 0 : description_.initialFrame)) {
    error_ = "the room's relay cannot be joined";
    state_ = State::Failed;
    return false;
  }
  state_ = State::WaitingForRelay;
  return true;
}

// The seed goes into a copy; Description() keeps the one the caller gave.
bool SimulationRunner::Build(uint64_t seed) {
  SimStartDescription d = description_;
  d.seed = seed;
  sim_ = factory(d, error_);
  if (!sim_) {
    state_ = State::Failed;
    return false;
  }
  // Read back before a session exists, so bad data fails the start without any listener hearing of
  // it. The frame's number must equal initialFrame, the tick the relay was joined at.
  std::unique_ptr<Frame> restored;
  if (!d.frameData.empty()) {
    restored = std::make_unique<Frame>(&sim_->Context());
    ByteReader reader(d.frameData);
    if (!restored->Deserialize(reader) || restored->Number() != d.initialFrame) {
      error_ = "the start frame does not restore: " + reader.Error();
      state_ = State::Failed;
      return false;
    }
  }
  if (d.multiplayer) {
    networked_ = std::make_unique<NetworkedSession>(*sim_, *client_, lead);
    // The hook is looked up at each call, so one set or replaced after the build still counts, and
    // an empty one is passed over.
    networked_->onVerifiedTick = [this](const Frame& f) {
      if (onVerifiedTick) onVerifiedTick(f);
    };
    networked_->onConfirmedInput = [this](const TickInput& in) {
      if (onConfirmedInput) onConfirmedInput(in);
    };
    // Restarts with the session, because CommandsConfirmed compares it with that session's own
    // count.
    commandsSent_ = 0;
    networked_->StopAt(stopAt);
    if (restored) networked_->Restore(*restored);
  } else {
    local_ = std::make_unique<LocalSession>(*sim_);
    local_->onVerifiedTick = [this](const Frame& f) {
      if (onVerifiedTick) onVerifiedTick(f);
    };
    if (restored) local_->Restore(*restored);
  }
  // State and generation are set before anyone is told, so a listener that asks IsRunning() or
  // Generation() gets the new simulation's answer.
  state_ = State::Running;
  generation_ = ++lastGeneration;
  views.Attach(*this);
  SimulationBuilt().Invoke(*this);
  if (restored) {
    if (onGameResync) onGameResync(*this);
  } else if (onGameStart) {
    onGameStart(*this);
  }
  // A hook may have shut the match down, and then there are no views to start.
  if (state_ == State::Running) views.Started(restored != nullptr);
  return true;
}

bool SimulationRunner::Steer(std::string_view what, Session::Steering edit) {
  const char* refusal = nullptr;
  if (state_ != State::Running) refusal = "no match runs";
  else if (networked_ || description_.multiplayer) refusal = "a multiplayer match's state is every peer's";
  // The other seats of a local match are the device's own bots; two people on one
  // device would each see the other's match change.
  else if (description_.localPlayerCount != 1) refusal = "several players play on this device";
  else if (!local_ || !edit) refusal = "no local session";
  if (refusal != nullptr) {
    EngineLog::Warning(fmt::format("steering '{}' refused: {}", what, refusal));
    return false;
  }
  steering_.push_back(std::move(edit));
  return true;
}

void SimulationRunner::ApplySteering() {
  if (steering_.empty()) return;
  if (onVerifiedLeaving) onVerifiedLeaving();
  // Taken out of the member first: an edit that calls Steer again queues for the next tick
  // boundary instead of growing the list being walked.
  auto edits = std::move(steering_);
  steering_.clear();
  for (const auto& edit : edits) local_->Steer(edit);
}

// An empty command is dropped, since in a tick's input empty stands for no command.
void SimulationRunner::SendCommand(std::vector<uint8_t> command) {
  if (!command.empty()) commands_.push_back(std::move(command));
}

ListenerId SimulationRunner::SubscribeInputPoll(InputPoll poll) {
  poll_ = std::move(poll);
  repeatable_.clear();
  pollId_ = ++lastPollId_;
  return pollId_;
}

void SimulationRunner::UnsubscribeInputPoll(ListenerId id) {
  // Ids are not reused, so a source that was replaced cannot end its successor's subscription with
  // its old id.
  if (id != pollId_ || pollId_ == 0) return;
  poll_ = nullptr;
  pollId_ = 0;
  repeatable_.clear();
}

// Takes the command, the player record and the polled answer out of their members; a caller that
// fails to send must put them back, as Update does.
PlayerTickInput SimulationRunner::NextInput() {
  PlayerTickInput in = input_;
  if (poll_ && unsent_) {
    // The polled record of a tick that could not be sent: its presses were taken already.
    in.inputSize = uint8_t(std::min(unsent_->size(), in.input.size()));
    in.input = {};
    std::copy_n(unsent_->begin(), in.inputSize, in.input.begin());
    unsent_.reset();
  } else if (poll_) {
    // The answer's storage is kept from tick to tick; each poll gets it empty.
    InputAnswer& answer = pollAnswer_;
    answer.answered = answer.repeatable = false;
    answer.input.clear();
    ++polls_;
    poll_(LocalPlayer(), answer);
    // For example, a repeatable answer A followed by an unanswered tick gives A twice; a
    // non-repeatable B then gives B once and forgets A, so an unanswered tick after it has size 0.
    const std::vector<uint8_t>& bytes = answer.answered ? answer.input : repeatable_;
    in.inputSize = uint8_t(std::min(bytes.size(), in.input.size()));
    in.input = {};
    std::copy_n(bytes.begin(), in.inputSize, in.input.begin());
    if (answer.answered) {
      if (answer.repeatable)
        repeatable_ = answer.input;
      else
        repeatable_.clear();
    }
  }
  if (!commands_.empty()) {
    in.command = std::move(commands_.front());
    commands_.pop_front();
  }
  in.playerData = std::move(record_);
  record_.clear();
  return in;
}

void SimulationRunner::Update(double deltaSeconds) {
  if (state_ == State::WaitingForRelay) {
    waited_ += deltaSeconds;
    // Readiness is asked before the time-out, so a relay that becomes ready in the very update
    // that passes the limit still starts the match.
    if (client_ && client_->RelayReady()) {
      Build(client_->RelaySeed());
    } else if (description_.startTimeout > 0 && waited_ > description_.startTimeout) {
      error_ = "the match did not start in time";
      state_ = State::Failed;
    }
    return;
  }
  if (state_ != State::Running) return;
  if (networked_) {
    networked_->Update();
    // checksumError_ doubles as the mark that the report was made; Start clears it.
    if (!checksumError_ && client_ && client_->Desync()) {
      const mp::RelayDesync& d = *client_->Desync();
      checksumError_ = d;
      EngineLog::Error(fmt::format("checksum error at tick {}: seat {} has {:016x}, seat {} has {:016x} (this client "
                                   "is seat {})",
                                   d.tick, d.firstSeat, d.firstChecksum, d.otherSeat, d.otherChecksum, LocalPlayer()));
      ViewCallbacks::CallChecksumError(*this, d);
    }
    while (networked_->InputDue()) {
      PlayerTickInput in = NextInput();
      if (networked_->SendInput(in)) {
        if (!in.command.empty()) ++commandsSent_;
        continue;
      }
      // Not sent: what was taken for this tick goes with the next attempt.
      if (!in.command.empty()) commands_.push_front(std::move(in.command));
      if (record_.empty()) record_ = std::move(in.playerData);
      // Kept so that the next attempt sends these bytes without polling again.
      if (poll_) unsent_ = std::vector<uint8_t>(in.input.begin(), in.input.begin() + in.inputSize);
      break;
    }
    views.Update();
    return;
  }
  // A local match: one verified tick per simulation step of game time.
  const double step = 1.0 / std::max(sim_->Config().tickRate, 1);
  // Time short of a whole step carries over: at 20 ticks a second, a frame of 0.12 s runs two
  // ticks and leaves 0.02 s. Debt beyond the eight-tick budget also stays for later frames.
  stepDebt_ += deltaSeconds;
  int budget = 8;  // a long frame does not stall the loop
  while (stepDebt_ >= step && budget-- > 0 && local_->Verified().Number() < stopAt) {
    stepDebt_ -= step;
    ApplySteering();  // at the tick boundary, before the tick that follows it
    TickInput in;
    // Seat 0 is what LocalPlayer() answers for a local match.
    in.players[0] = NextInput();
    local_->AddConfirmedInput(in);
    local_->Update(local_->Verified().Number() + 1);
  }
  views.Update();
}

void SimulationRunner::Shutdown() {
  views.Detach();
  // The input source belongs to the match that ends (its scene goes with it).
  poll_ = nullptr;
  pollId_ = 0;
  repeatable_.clear();
  unsent_.reset();
  steering_.clear();
  // Called while the session still stands, so the listener can read VerifiedFrame() one last time.
  if ((local_ || networked_) && onVerifiedLeaving) onVerifiedLeaving();
  // The sessions were built on a reference to the simulation, so they go before it.
  local_.reset();
  networked_.reset();
  sim_.reset();
  if (state_ != State::Idle) state_ = State::Idle;
  // Another runner may have become the current one since, and its mark is left alone.
  if (running == this) running = nullptr;
}

bool SimulationRunner::CommandsConfirmed() const {
  if (!commands_.empty()) return false;
  // With three commands sent and two confirmed this is false; a local match needs only an empty
  // queue.
  return !networked_ || networked_->ConfirmedOwnCommands() >= commandsSent_;
}

const Frame* SimulationRunner::VerifiedFrame() const {
  if (networked_) return &networked_->Verified();
  if (local_) return &local_->Verified();
  return nullptr;
}

const Frame* SimulationRunner::PredictedFrame() const {
  if (networked_) return &networked_->Predicted();
  if (local_) return &local_->Predicted();
  return nullptr;
}

// The dispatcher belongs to the session, so the pointer ends with Shutdown.
EventDispatcher* SimulationRunner::Events() {
  if (networked_) return &networked_->Events();
  if (local_) return &local_->Events();
  return nullptr;
}

std::vector<uint8_t> SimulationRunner::VerifiedSnapshot() const {
  const Frame* f = VerifiedFrame();
  return f ? f->Serialize() : std::vector<uint8_t>{};
}

int SimulationRunner::LocalPlayer() const {
  // Goes by the description, not the session, so it also answers while the relay is awaited; -1
  // means there is no client.
  if (description_.multiplayer) return client_ ? client_->LocalPlayerIndex() : -1;
  return 0;
}

}  // namespace ht
