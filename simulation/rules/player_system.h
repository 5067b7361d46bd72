// PlayerSystem: player records arriving in the match.
// Its rules come with the match rules; for now it holds its place in the
// system list and in the handler lists of the signals it takes.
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
