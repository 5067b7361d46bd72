// SimulationRunner: runs one match's simulation for the client. It is given
// a start description (map, seed, local or multiplayer, the frame to start
// from, player counts, start time-out) and, for a multiplayer match, the
// multiplayer client whose room relay confirms every tick.
//
// A local match advances one verified tick per simulation step of game time
// on this client's own input. A multiplayer match first joins the room's
// relay, then builds the simulation with the room's seed (every member must
// simulate the same match, so a seed drawn by this client is not used) and
// runs the networked session: this client's input goes to the relay, the
// verified frame advances on the relay's confirmed ticks. A start from a
// snapshot's frame continues that frame with the relay's ticks after it.
//
// Hooks: `onGameStart` once the simulation runs from its first tick,
// `onGameResync` instead when it was started from a frame (a rejoin).
// `SimulationBuilt()` tells every listener (event relays, views) of each new
// simulation before those hooks run, so they can subscribe to its events
// before its first tick; `Generation()` tells one simulation from any other of the
// process (of this runner or another).
// Polled from the client's per-frame tick; no threads.
//
// Input: once a source subscribes to the per-tick input poll, the runner asks it for the
// local player's input before each tick it sends (several times in one frame, or not at
// all). The source answers with the input record's wire bytes and whether the record is
// repeatable, or leaves the tick unanswered; an unanswered tick takes the last repeatable
// answer again (the engine reuses it for a tick whose input did not come), and carries no
// input (no stick, no camera, every button up) when there is none. Without a source the
// tick carries what Input() holds.
//
// The prediction area (a centre and a radius) is where this client predicts; the camera
// hands it over each frame. Headless, the culling step predicts every entity, so the
// area is kept and read back, not applied.
//
// `views` is the match's entity-view binding (entity_view.h): it is attached when the
// session is built, its views follow the frames after every Update, and it is detached
// (its views destroyed) when the simulation shuts down.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/online/entity_view.h"
#include "platform/engine/signal.h"
#include "platform/simengine/fixed_point.h"
#include "platform/net/multiplayer_client.h"
#include "platform/simengine/networked_session.h"
#include "platform/simengine/session.h"

namespace ht {

struct SimStartDescription {
  int32_t idMap = 0;    // the map asset: listMapAssets[idMap]
  uint64_t seed = 0;    // a local match's seed; a multiplayer match uses the room's
  bool multiplayer = false;
  int32_t initialFrame = 0;
  std::vector<uint8_t> frameData;  // a verified frame to start from (rejoin), or empty
  int32_t playerCount = 1;
  int32_t localPlayerCount = 1;
  bool recording = false;
  float startTimeout = 0;  // seconds the start may take
};

class SimulationRunner {
 public:
  // Builds the match's simulation from the description (the game's content).
  using Factory = std::function<std::unique_ptr<Simulation>(const SimStartDescription&, std::string& error)>;

  static inline SimulationRunner* running = nullptr;  // the runner of the current match, if any
  static Signal<SimulationRunner&>& SimulationBuilt();

  Factory factory;
  std::function<void(SimulationRunner&)> onGameStart, onGameResync;
  // After each verified tick, with its frame (read only): the state every member of the
  // match computes alike, so its checksum is what they compare.
  std::function<void(const Frame&)> onVerifiedTick;
  // Before the verified frame changes other than by its next verified tick (steering) or
  // goes with its session: a listener that keeps reading the last one reads it now.
  std::function<void()> onVerifiedLeaving;
  // A multiplayer match: each confirmed tick's input as the relay hands it over, in tick
  // order (after a rejoin, from the tick after its snapshot's).
  std::function<void(const TickInput&)> onConfirmedInput;
  int lead = 4;  // ticks of prediction and input ahead of the relay
  EntityViewBinding views;
  // The last tick to simulate (tools and tests stop a match at a tick).
  int32_t stopAt = INT32_MAX;

  ~SimulationRunner();
  // False (with Error()) when the description cannot start: no factory, no
  // client for a multiplayer match, frame data that does not restore.
  bool Start(const SimStartDescription& description, const std::string& id,
             std::shared_ptr<mp::MultiplayerClient> client);
  // Advances by `deltaSeconds` of game time.
  void Update(double deltaSeconds);
  void Shutdown();

  bool IsRunning() const { return state_ == State::Running; }
  bool IsStarting() const { return state_ == State::WaitingForRelay; }
  const std::string& Id() const { return id_; }
  const std::string& Error() const { return error_; }
  const SimStartDescription& Description() const { return description_; }
  // The verified frame, or null before the simulation runs.
  const Frame* VerifiedFrame() const;
  const Frame* PredictedFrame() const;
  EventDispatcher* Events();
  // The verified frame in the engine's raw form (a rejoin snapshot).
  std::vector<uint8_t> VerifiedSnapshot() const;
  int LocalPlayer() const;
  // The relay's report that this match's members went apart, once a match; it is logged
  // with the tick and both checksums and handed to every view's OnChecksumError.
  const std::optional<mp::RelayDesync>& ChecksumError() const { return checksumError_; }
  // Counts the sessions built: listeners of Events() resubscribe when it changes (a
  // rejoin's session has a dispatcher of its own).
  int Generation() const { return generation_; }

  struct InputAnswer {
    bool answered = false;
    std::vector<uint8_t> input;  // the wire bytes of the local player's record
    bool repeatable = false;
  };
  using InputPoll = std::function<void(int localPlayer, InputAnswer& answer)>;
  // One source at a time: a second subscription replaces the first. A subscription lasts
  // one match: Shutdown (and so every Start) ends it, and the source subscribes again.
  ListenerId SubscribeInputPoll(InputPoll poll);
  void UnsubscribeInputPoll(ListenerId id);
  bool HasInputPoll(ListenerId id) const { return id != 0 && id == pollId_; }
  int64_t InputPolls() const { return polls_; }

  struct PredictionArea {
    FPVector3 centre;
    FP radius;
    bool set = false;
  };
  void SetPredictionArea(FPVector3 centre, FP radius) { predictionArea_ = {centre, radius, true}; }
  const PredictionArea& GetPredictionArea() const { return predictionArea_; }

  // This client's input from now on, and what goes with its next tick once.
  PlayerTickInput& Input() { return input_; }
  // A tick's input carries one command, so commands wait in the order sent and go out one
  // per tick: two sent in one frame (a hiding change and the shrink's hide command) reach
  // the simulation one tick apart instead of the second replacing the first.
  void SendCommand(std::vector<uint8_t> command);
  size_t PendingCommands() const { return commands_.size(); }
  // Every command sent so far is in a confirmed tick of the match (a leave can then
  // close the connection without losing its command); a local match confirms at once.
  bool CommandsConfirmed() const;
  void SendPlayerData(std::vector<uint8_t> record) { record_ = std::move(record); }

  // Steering (the scripted tutorial's director): `edit` changes the verified state at the
  // next tick boundary, through the session, before that tick runs. Taken only in a local
  // match of one player on this device (its other seats, if any, are bots); anywhere else
  // (a multiplayer match, several players on this device, no match) it is refused with a
  // log line naming `what`: false.
  bool Steer(std::string_view what, Session::Steering edit);
  size_t PendingSteering() const { return steering_.size(); }

 private:
  enum class State { Idle, WaitingForRelay, Running, Failed };
  bool Build(uint64_t seed);
  PlayerTickInput NextInput();

  State state_ = State::Idle;
  SimStartDescription description_;
  std::string id_, error_;
  std::shared_ptr<mp::MultiplayerClient> client_;
  std::unique_ptr<Simulation> sim_;
  std::unique_ptr<LocalSession> local_;
  std::unique_ptr<NetworkedSession> networked_;
  PlayerTickInput input_;
  std::deque<std::vector<uint8_t>> commands_;
  std::vector<Session::Steering> steering_;
  void ApplySteering();
  std::vector<uint8_t> record_;
  InputPoll poll_;
  ListenerId pollId_ = 0, lastPollId_ = 0;
  int64_t polls_ = 0;
  std::vector<uint8_t> repeatable_;
  InputAnswer pollAnswer_;
  std::optional<std::vector<uint8_t>> unsent_;
  PredictionArea predictionArea_;
  double stepDebt_ = 0;
  double waited_ = 0;
  int generation_ = 0;
  int64_t commandsSent_ = 0;  // to the relay, by the current session
  std::optional<mp::RelayDesync> checksumError_;
};

}  // namespace ht
