// MyCustomCallbacks: the simulation runner's game-start and resync hooks.
// They tell the simulation who the local player is: the player record
// (RuntimePlayer), filled from the profile and the user settings and sent
// once per match: at game start, or (a rejoin, or a start that waits to be
// brought in line) from the resync hook. StartSimGame / StartSimTutorial
// clear the sent mark, so a rejoined client sends its record again.
//
// The profile is read through `profileValues` (installed by the profile
// layer: InstallProfilePlayerRecord in client/profile/); the four assist
// settings come from GameSettings. `horrorPass` is never filled here and
// stays false, the default of the record.
//
// MySimTools: lookups of the local player's things in a frame.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/simengine/entity.h"
#include "simulation/model/runtime_player.h"

namespace ht {

class Frame;
class SimulationRunner;
struct CharacterFields;
struct PortalHunter;
struct SingletonPortal;
struct AbilityLookingForSacrifices;

// What the record takes from the profile, the party and the selections.
struct PlayerRecordValues {
  std::string teamId;   // the party's team id: the own guid without a party
  bool hasTeam = false;  // the duo partner is linked
  std::string nickName;
  int32_t levelKid = 0, idKid = 0, idHorror = 0;
  int32_t idSkinKid = 0, idSkinHorror = 0, idSkinBackpack = 0;
  int32_t coinsRemainDay = 0, pointsRemainDay = 0, expRemainDay = 0, matchsRemainExp = 0;
  std::vector<int32_t> idSkinWeapons;
  int32_t idAvatar = 0, idBanner = 0;
  int32_t totalGames = 0, totalTrophies = 0;
};

class MyCustomCallbacks final : public Component {
 public:
  static inline MyCustomCallbacks* instance = nullptr;  // the last one created
  // The profile's values; nothing while no profile is loaded (nothing is sent then).
  static inline std::function<std::optional<PlayerRecordValues>()> profileValues;
  // The match's challenge tracking (the profile layer's); may be empty.
  static inline std::function<void()> startChallengeTracking;

  RuntimePlayer rp;  // filled and sent; one object for every send
  bool dataPlayerSended = false;
  int32_t recordsSent = 0;  // records handed to a runner in this run (diagnostics)

  void Awake() override;
  void OnDestroy() override;

  // The runner's hooks.
  void OnGameStart(SimulationRunner& game);
  void OnGameResync(SimulationRunner& game);
  // Fills and sends the record once for the current match.
  void SendPlayerData(SimulationRunner& game);

  // Writes the values and the four assist settings into rp and returns it.
  static RuntimePlayer& SetData(RuntimePlayer& rp, const std::string& teamId, bool hasTeam, int32_t idKid,
                                int32_t idHorror, int32_t levelKid, int32_t skinKid, int32_t skinHorror,
                                const std::vector<int32_t>& idSkinWeapons, int32_t idSkinBackpack, int32_t idAvatar,
                                int32_t idBanner, const std::string& nickName, int32_t coinsRemain,
                                int32_t pointsRemain, int32_t expRemain, bool expX2, int32_t totalGames,
                                int32_t totalTrophies);
};

// The first `units` UTF-16 units of a UTF-8 text, as UTF-8; a character whose
// second half would be cut off goes whole.
std::string CutToUtf16Units(const std::string& utf8, size_t units);

class MySimTools {
 public:
  // The entity of the first character whose player is local; empty when none.
  static EntityRef GetLocalEntityRef(const SimulationRunner& game, const Frame& frame);
  static const CharacterFields* GetLocalCharacterFields(const SimulationRunner& game, const Frame& frame);
  static const PortalHunter* GetLocalPortalHunter(const SimulationRunner& game);
  static const SingletonPortal* GetSingletonPortal(const Frame* frame);
  // The first horror's ability component of the frame when `player` is local.
  static const AbilityLookingForSacrifices* GetLocalCowlenAbility(const SimulationRunner& game, const Frame& frame,
                                                                 PlayerRef player);
};

}  // namespace ht
