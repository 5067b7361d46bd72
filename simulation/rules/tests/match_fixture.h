// A match on the test map, driven tick by tick from a test: the game's
// simulation on the game's own content (catalogues, the match set-up,
// prototypes, loaded from data/ for each fixture) with the test map and its
// spawn points standing at the set-up's map index, player records, inputs,
// commands and connection flags queued for the next tick, and the events
// every tick raised. Every tick is verified, as in a local match.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/simengine/asset_database.h"
#include "platform/simengine/command.h"
#include "platform/simengine/engine_services.h"
#include "platform/simengine/event.h"
#include "platform/simengine/session.h"
#include "platform/simengine/simulation.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/input.h"
#include "simulation/model/json/game_content.h"
#include "simulation/model/runtime_player.h"

namespace ht::testing {

struct MatchOptions {
  GameExtraData::GameMode mode = GameExtraData::GameMode::Private;
  int32_t totalPlayers = 2;
  int32_t playersInTeam = 1;
  bool enableIA = false;
  int32_t idIASetup = 0;
  bool doRandomSpawns = false;
  int32_t idMap = 0;
  int tickRate = 60;
  uint64_t seed = 7;
  // Spawn points on the test map's floor (position, yaw in degrees).
  struct Spawn {
    FPVector3 position;
    FP yaw;
  };
  std::vector<Spawn> spawns = {{{FP::FromInt(2), fp::Zero, FP::FromInt(2)}, fp::Zero},
                               {{FP::FromInt(2), fp::Zero, FP::FromInt(7)}, FP::FromInt(90)},
                               {{FP::FromInt(10), fp::Zero, FP::FromInt(7)}, FP::FromInt(180)},
                               {{FP::FromInt(20), fp::Zero, FP::FromInt(2)}, FP::FromInt(270)}};
  // Further map entities, as the map file's "entities" array holds them.
  std::string extraEntitiesJson = "[]";
  // Changes to the loaded catalogues before the match starts.
  std::function<void(GameInfoData&)> editCatalogue;
  // Runs at the end of every tick, after the game's systems, as a system of
  // the match would: part of the simulation, so replays in any session kind
  // run it too. It must decide from the frame alone (its tick number, say).
  std::function<void(Frame&)> script;
};

class MatchFixture {
 public:
  explicit MatchFixture(MatchOptions options = {});
  ~MatchFixture();
  MatchFixture(const MatchFixture&) = delete;
  MatchFixture& operator=(const MatchFixture&) = delete;

  // A plausible record for player index p (team "team<p>", no party).
  static RuntimePlayer Record(int p);

  // Queued for the next tick of player index p.
  void SendRecord(int p, const RuntimePlayer& record);
  void SendRecordBytes(int p, std::vector<uint8_t> bytes);
  void SendCommand(int p, CommandBase& command);
  // Held from the next tick on, until changed.
  void SetInput(int p, const WireInput& input);
  void SetConnected(int p, bool connected);

  // Advances `count` ticks.
  void Tick(int count = 1);
  // Runs fn on the current frame as a tick's code would (signals and events
  // work; the events join the fixture's list). For calling one rule directly.
  void RunInTick(const std::function<void(Frame&)>& fn);
  // Advances whole ticks for at least `seconds`.
  void TickSeconds(FP seconds);
  // Client start of player p: connected, its record, then (next tick) the
  // init command naming the character its record got, then one more tick so
  // that the match controller (which runs before the command dispatch) has
  // counted the player.
  void Join(int p, std::optional<RuntimePlayer> record = std::nullopt);

  // Replays every tick given so far (not RunInTick's changes) through a
  // fresh session of that kind; the verified checksum at the end, or 0 when
  // the session failed.
  uint64_t ReplayChecksum(SessionKind kind, int inputDelay = 3);

  Frame& F() { return frame_; }
  const Simulation& Sim() const { return *sim_; }
  const MatchOptions& Options() const { return options_; }
  const AssetDatabase& Assets() const { return content_.assets; }
  // The character whose Player is player index p; none when there is none.
  EntityRef CharacterOf(int p);
  std::vector<EntityRef> Characters();
  template <class T>
  T* Get(EntityRef e) {
    return frame_.Get<T>(e);
  }

  // Events raised since the last ClearEvents, oldest first.
  template <class T>
  std::vector<const T*> Events() const {
    std::vector<const T*> out;
    for (const auto& e : events_)
      if (e->Id() == T::kId) out.push_back(static_cast<const T*>(e.get()));
    return out;
  }
  const std::vector<std::unique_ptr<EventBase>>& AllEvents() const { return events_; }
  void ClearEvents() { events_.clear(); }

 private:
  MatchOptions options_;
  GameContent content_;  // the game's content from data/, with the test map
  EngineServices services_;
  std::unique_ptr<Simulation> sim_;
  Frame frame_;
  TickInput next_;
  std::array<WireInput, kMaxPlayers> inputs_{};
  std::array<bool, kMaxPlayers> connected_{};
  std::vector<std::unique_ptr<EventBase>> events_;
  std::vector<TickInput> history_;
};

}  // namespace ht::testing
