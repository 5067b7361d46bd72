// The game's match content, loaded from the data folder, and the set-up of
// one match on it.
//
// LoadGameContent(dataRoot) fills an asset database with
//   - the normal and the tutorial catalogue (catalogue/*.json);
//   - the entity prototypes and the three character-controller
//     configurations that setup/match_setup.json names;
//   - every map of the catalogue's listMaps whose file the set-up names and
//     which exists (a map not written yet is skipped with a note);
//   - one GameExtraDataAsset (path "setup/match") built from the set-up file:
//     layer masks, controllers, jump curve, prototypes, the map list indexed
//     like listMaps. Every loaded map names it as its user asset (a map file
//     that names another asset is an error).
// Asset paths are relative to the data folder (a prototype file
// "prototypes/character.json" is the asset "prototypes/character", a map
// file "maps/x/x.map.json" the asset "maps/x/x"), so asset ids do not depend
// on where the data folder lies. Every problem is reported with its file and
// element; loading goes on past a problem so that one run shows them all.
//
// PrepareMatch writes a match's values into the set-up asset the way the
// client does before it starts a simulation (so every client derives the same
// record), and returns the simulation's configuration together with the
// engine services the simulation must have installed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/simengine/asset_database.h"
#include "platform/simengine/engine_services.h"
#include "platform/simengine/map_asset.h"
#include "platform/simengine/simulation.h"
#include "simulation/model/game_extra_data.h"

namespace ht {

inline constexpr const char* kMatchSetupFile = "setup/match_setup.json";
inline constexpr const char* kMatchSetupAssetPath = "setup/match";

struct GameContent {
  AssetDatabase assets;
  // The set-up asset (also in `assets`); PrepareMatch writes into it.
  std::shared_ptr<GameExtraDataAsset> setup;
  std::vector<std::string> errors;  // "<file>: <element>: <what is wrong>"
  std::vector<std::string> notes;   // maps skipped because their file does not exist yet
  bool Ok() const { return errors.empty() && setup != nullptr; }
  // The catalogue a mode plays with (the tutorial one in the tutorial); null when not loaded.
  const GameInfoData* Catalogue(GameExtraData::GameMode mode) const;
};

GameContent LoadGameContent(const std::string& dataRoot);

// Puts a map the caller loaded (a test or tool map) at `mapIndex` of the
// set-up's map list and names the set-up as its user asset. The map's path
// gives its id (it must not be taken). False with `error` when the index is
// outside the catalogue's listMaps or the map cannot be added.
bool AddMap(GameContent& content, int32_t mapIndex, std::shared_ptr<MapAsset> map,
            std::string& error);

struct MatchStartOptions {
  int32_t idIASetup = 0;      // the room's bot band
  bool randomSpawns = true;   // matchmade and private matches; the first local solo match uses false
  uint64_t seed = 1;          // the client draws it from [0, 2147483647)
  int tickRate = 60;
};

// What a Simulation of the prepared match needs. The services point into the
// content, and a simulation keeps pointers to them: keep both alive as long
// as the simulation, and prepare once per simulation.
struct PreparedMatch {
  SimulationConfig config;
  std::unique_ptr<EngineServices> services;
  std::string error;  // empty when prepared
  bool Ok() const { return error.empty(); }
  // Installs the services on a simulation built from `config` and builds its
  // match set-up from the content as it is now (prepare the next match after).
  void Install(Simulation& sim) const;
  // A simulation of the match with the services installed (null when not prepared).
  std::unique_ptr<Simulation> CreateSimulation(GameDefinition game) const;
};

// Fills the set-up record: idMap, gameMode, totalPlayers, playersInTeam (2 in
// duos, else 1), idIASetup, doRandomSpawns, enableIA (solo and duos yes,
// private no). The tutorial always plays map 0 with one player, fixed spawns,
// bots on and bot band 0, whatever is asked. On an error (unknown mode, a map
// outside the catalogue or without a loaded file, a player count outside 1 to
// the map's seats, a bot band the catalogue lacks) nothing is changed.
PreparedMatch PrepareMatch(GameContent& content, int32_t mapIndex, GameExtraData::GameMode mode,
                           int32_t totalPlayers, const MatchStartOptions& options = {});

}  // namespace ht
