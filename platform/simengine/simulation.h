// A simulation: the game (its systems and hooks) plus its fixed match
// settings. It advances one frame by one tick; the sessions (session.h)
// decide which frames to advance with which inputs (save, load, advance).
//
// One tick, in order:
//   1. The tick number grows by one; the delta time is 1 / tickRate.
//   2. Each player's input is stored into the frame (the game's hook turns
//      button states into press and release edges), commands are decoded
//      (a malformed command is dropped) and valid player records are stored.
//   3. On the first tick, every system's OnInit runs, in list order.
// Before any of that, the simulation's own match set-up is installed for
// the game's readers (see GameDefinition::matchSetup).
//   4. Every enabled system's Update runs, in list order. The engine's
//      player-connection system raises the player-data signal for records
//      that arrived in this tick and, on verified ticks, the player-connected
//      and player-disconnected signals.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/simengine/command.h"
#include "platform/simengine/event.h"
#include "platform/simengine/frame.h"
#include "platform/simengine/system.h"

namespace ht {

// What a game plugs into the engine.
struct GameDefinition {
  std::function<std::vector<std::unique_ptr<SystemBase>>()> createSystems;
  // Size of the game's global block and its initialiser (zero-filled first).
  uint32_t gameGlobalsSize = 0;
  // Stores one player's wire input into the frame at the start of a tick.
  std::function<void(Frame&, int playerIndex, std::span<const uint8_t> wire)> storeInput;
  // True when player record bytes decode; invalid records are not stored.
  std::function<bool(std::span<const uint8_t>)> validatePlayerData;
  const CommandFactory* commands = nullptr;

  // The match's static set-up that the game keeps beside the frames
  // (records, catalogue, tables the rules read through a process-wide
  // holder). Each simulation owns its own: built from the content and the
  // map before its first tick and installed at the start of each of its
  // ticks, so matches sharing a process stay apart and a restored frame
  // plays on exactly as the match it came from. All three are optional.
  struct MatchSetupHooks {
    // From the installed services and the map; null with `error` when the
    // content does not make one.
    std::function<std::shared_ptr<void>(const SimulationContext&, AssetRef map,
                                        std::string& error)>
        build;
    // For a match that starts from a restored frame (its first tick already
    // run): fills what the first tick's initialisation would have filled,
    // from the frame's entities.
    std::function<void(void* setup, const Frame& restored)> restore;
    // Makes the set-up the one the game's readers see (a pointer swap).
    std::function<void(const std::shared_ptr<void>& setup)> install;
  };
  MatchSetupHooks matchSetup;
};

struct SimulationConfig {
  int tickRate = 60;
  int playerCount = kMaxPlayers;
  uint64_t seed = 1;
  AssetRef map;
  const void* gameConfig = nullptr;
};

class Simulation {
 public:
  Simulation(GameDefinition game, SimulationConfig config);
  // Programs derive from it to keep what the match is built on alive.
  virtual ~Simulation() = default;

  // The state before the first tick: tick 0, every system enabled, the
  // random generator seeded.
  Frame CreateInitialFrame() const;
  // Advances `frame` by one tick with `input` (whose decoded commands are
  // filled here). Events raised go to `events`.
  void Advance(Frame& frame, TickInput& input, bool verified, EventCollector& events) const;
  // Runs `edit` on `frame` between ticks, as the rules would see it: this simulation's
  // match set-up installed, no tick input, events raised going nowhere (no tick takes
  // them). Signals raised by `edit` run the systems' handlers at once.
  void Steer(Frame& frame, const std::function<void(Frame&)>& edit) const;

  // Builds the match set-up from the installed services (once; later calls
  // change nothing). Advance calls it when nobody has; whoever installs the
  // services calls it right after, so the set-up is taken from the content
  // as it was when the match was made. False when it could not be built
  // (the game's readers then keep whatever is installed); see MatchSetupError.
  bool SetUpMatch() const;
  const std::string& MatchSetupError() const { return matchSetupError_; }
  // The set-up built for this match, or null.
  const std::shared_ptr<void>& MatchSetupData() const { return matchSetup_; }

  const SimulationContext& Context() const { return context_; }
  SimulationContext& MutableContext() { return context_; }
  const SystemList& Systems() const { return *systems_; }
  const SimulationConfig& Config() const { return config_; }
  const GameDefinition& Game() const { return game_; }
  // Commands dropped because they did not decode (for diagnostics).
  int DroppedCommands() const { return droppedCommands_; }
  const std::string& LastCommandError() const { return lastCommandError_; }

 private:
  GameDefinition game_;
  SimulationConfig config_;
  std::unique_ptr<SystemList> systems_;
  SimulationContext context_;
  mutable std::shared_ptr<void> matchSetup_;
  mutable bool matchSetupTried_ = false;
  mutable bool advancedOnce_ = false;
  mutable std::string matchSetupError_;
  mutable int droppedCommands_ = 0;
  mutable std::string lastCommandError_;
};

}  // namespace ht
