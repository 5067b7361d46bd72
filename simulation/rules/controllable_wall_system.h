// ControllableWallSystem: the tutorial's controllable walls.
// Its rules come with the match rules; for now it holds its place in the
// system list and in the handler lists of the signals it takes.
#pragma once

#include "platform/simengine/system.h"
#include "simulation/model/signals.h"

namespace ht {

class ControllableWallSystem : public SystemBase, public ISignalOnControllableWall {
 public:
  ControllableWallSystem() : SystemBase("ControllableWallSystem") {}
  void Update(Frame& f) override;
  void OnControllableWall(Frame& f, EntityRef wall, QBoolean active) override;
};

}  // namespace ht
