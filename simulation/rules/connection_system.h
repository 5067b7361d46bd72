// ConnectionSystem: players leaving, disconnecting and reconnecting.
// Its rules come with the match rules; for now it holds its place in the
// system list and in the handler lists of the signals it takes.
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
  ConnectionSystem() : SystemBase("ConnectionSystem") {}
  void Update(Frame& f) override;
  void OnUpdateElements(Frame& f) override;
  void OnPlayerExit(Frame& f, EntityRef character) override;
  void OnPlayerConnected(Frame& f, PlayerRef player) override;
  void OnPlayerDisconnected(Frame& f, PlayerRef player) override;
};

}  // namespace ht
