// ConnectionSystem: players dropping out, coming back and leaving.
//
// A player whose client drops out keeps its character for the catalogue's
// player time-to-live plus 5 seconds and can come back to it; a player who
// leaves for good, or whose time runs out, loses its character, which then
// counts as killed. When such a loss leaves at most one character standing
// in a running match, the match ends at once. A match that has not started
// yet is not ended by a player leaving: the others still get their match.
#pragma once

#include "platform/simengine/engine_signals.h"
#include "platform/simengine/system.h"
#include "simulation/model/signals.h"

namespace ht {

class ConnectionSystem : public SystemBase,
                         public ISignalOnUpdateElements,
                         public ISignalOnPlayerExit,
                         public ISignalOnPlayerConnected,
                         public ISignalOnPlayerDisconnected {
 public:
  static constexpr int32_t kExtraGraceSeconds = 5;

  ConnectionSystem() : SystemBase("ConnectionSystem") {}
  void Update(Frame& f) override;
  void OnUpdateElements(Frame& f) override;
  void OnPlayerExit(Frame& f, EntityRef character) override;
  void OnPlayerConnected(Frame& f, PlayerRef player) override;
  void OnPlayerDisconnected(Frame& f, PlayerRef player) override;

  // Ends a running match when at most one character is left unkilled.
  static void CheckEndGameByDisconnection(Frame& f, EntityRef disconnectedCharacter);
  static void UpdateDoors(Frame& f);
  static void UpdateElements(Frame& f);
};

}  // namespace ht
