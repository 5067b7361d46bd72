// Runs one headless match for hollowtide-sim: builds the simulation, feeds
// each tick's input (idle, random or scripted) through the chosen session,
// and reports the state and the delivered events.
//
// A run stops at --ticks or at the match's end, whichever comes first. With
// --replay it records every tick's confirmed input; --from-replay feeds a
// recorded run's inputs instead and fails unless the run ends on the tick
// and checksum the file recorded.
//
// Every tick's input is a function of the options, the seed and the tick
// number alone (random draws are keyed by seed, tick and player; a script
// line applies from its tick on), so a run started from a saved state
// (--from-state) gets the inputs the uninterrupted run had. Saved states are
// the verified frame's snapshot behind a short header; a state file is
// outside input and is validated whole before it is used.
//
// Each scripted player acts as a client does: it sends its record in the
// first tick (and again when it comes back after being away) and, once its
// character exists, InitGameCommand naming it. A client decides from the
// verified state of the previous tick, which every session kind reaches
// before the client's next input is needed (the predicted session runs its
// prediction `delay` ticks further ahead), so every session kind sees the
// same inputs and reaches the same checksum.
#pragma once

#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "apps/sim/input_script.h"
#include "apps/sim/sim_options.h"
#include "platform/simengine/simulation.h"

namespace ht::sim {

// The game-specific pieces the driver needs.
struct GameAdapter {
  GameDefinition definition;
  // The 5-byte wire form of one player's controls, into `out` (its room is
  // reused: the driver encodes every few ticks for each player); false with
  // `error` on controls that have none.
  std::function<bool(const Controls&, std::vector<uint8_t>& out, std::string& error)> encodeInput;
  // The player record a scripted client sends for player index p.
  std::function<std::vector<uint8_t>(int p)> playerRecord;
  // Encodes a scripted command ({"type": "...", fields...}); empty + error on failure.
  std::function<std::vector<uint8_t>(const nlohmann::json&, std::string& error)> encodeCommand;
  // Event id -> name and fields, for --events.
  std::function<nlohmann::json(const EventBase&)> describeEvent;
  // The names of all buttons, for random input.
  std::vector<std::string> buttonNames;

  // Builds the match's simulation (map, mode, content); null + error when
  // the match cannot be set up. Without it the driver builds a bare one.
  std::function<std::unique_ptr<Simulation>(const SimOptions&, std::string& error)> createSimulation;
  // The character a player's record claimed in a frame, or none.
  std::function<EntityRef(const Frame&, int p)> characterOf;
  // The command a client sends once its character's view exists.
  std::function<std::vector<uint8_t>(EntityRef character)> initGameCommand;
  // Sees every delivered event (to note the match's outcome in `match`).
  std::function<void(const EventBase&, nlohmann::json& match)> observeEvent;
  // Whether player p's client has already named its character in its
  // InitGameCommand, as seen in a frame (for a run started from a state).
  std::function<bool(const Frame&, int p)> clientReady;
  // The whole state as text, for --state.
  std::function<std::string(const Frame&)> printState;
  // Adds the match's outcome to the final JSON object.
  std::function<void(const Frame&, nlohmann::json&)> describeMatch;
  // Whether the match of a verified frame has ended: the run stops there.
  std::function<bool(const Frame&)> matchEnded;
};

struct SimReport {
  int32_t ticks = 0;
  uint64_t checksum = 0;
  int entities = 0;
  int eventsDelivered = 0;
  nlohmann::json match = nlohmann::json::object();  // from GameAdapter::describeMatch
  std::string error;  // a failed session (for example a sync-test mismatch)
  bool matchEnded = false;  // the run stopped at the match's end
};

// One match, tick by tick (RunMatch runs one to its end; tests interleave
// several in one process).
class MatchRunner {
 public:
  // Builds the simulation and the session (and restores the state file);
  // a failure shows in Failed() and in Finish()'s error.
  MatchRunner(const SimOptions& options, const GameAdapter& game, const InputScript* script,
              std::ostream& out, std::function<void(const Frame&)> onVerified = {});
  ~MatchRunner();
  MatchRunner(const MatchRunner&) = delete;
  MatchRunner& operator=(const MatchRunner&) = delete;

  // Runs the next tick; false once the last tick has run or the run failed.
  bool Step();
  bool Failed() const;
  // Flushes the session and reports (call once, after the last Step).
  SimReport Finish();

 private:
  struct State;
  std::unique_ptr<State> s_;
};

// A state file's bytes: a tag, a version and the frame's snapshot.
std::vector<uint8_t> StateFileBytes(const Frame& frame);
// Writes a state file of `frame`; false with `error` when it cannot be written.
bool WriteStateFile(const std::string& path, const Frame& frame, std::string& error);
// Reads a state file into `frame` (whose context is the simulation's);
// false with `error`, leaving `frame` unchanged, when the file does not
// hold a whole valid state, or holds one whose pools or storage are full.
bool ReadStateFile(const std::string& path, Frame& frame, std::string& error);
// The same from a state file's bytes (the reason in `error` names no file).
bool ReadState(std::span<const uint8_t> bytes, Frame& frame, std::string& error);

// Runs the match; event lines (with --events) go to `out` as they arrive.
// `onVerified` (tests) sees the verified state after every tick.
SimReport RunMatch(const SimOptions& options, const GameAdapter& game, const InputScript* script,
                   std::ostream& out,
                   const std::function<void(const Frame&)>& onVerified = {});

}  // namespace ht::sim
