// ControllableWallSystem: walls a command switches on and off (the tutorial's
// director uses them). A switched-off wall's collider is disabled, so it
// stops neither characters nor shots nor sight. A command for an entity that
// is not a controllable wall changes nothing.
#pragma once

#include "platform/simengine/system.h"
#include "simulation/model/signals.h"

namespace ht {

class ControllableWallSystem : public SystemBase, public ISignalOnControllableWall {
 public:
  ControllableWallSystem() : SystemBase("ControllableWallSystem") {}
  void OnInit(Frame& f) override;
  void Update(Frame& f) override;
  void OnControllableWall(Frame& f, EntityRef wall, QBoolean active) override;
};

}  // namespace ht
