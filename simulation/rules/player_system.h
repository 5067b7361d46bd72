// PlayerSystem: turns each arriving player record into a character set-up.
#pragma once

#include "platform/simengine/engine_signals.h"
#include "platform/simengine/system.h"

namespace ht {

class PlayerSystem : public SystemBase, public ISignalOnPlayerDataSet {
 public:
  PlayerSystem() : SystemBase("PlayerSystem") {}
  void Update(Frame& f) override;
  void OnPlayerDataSet(Frame& f, PlayerRef player) override;
};

}  // namespace ht
