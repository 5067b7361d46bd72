// EnviromentSoundSystem: ambience zones. A character entering a zone's
// trigger takes that zone as its current one (the client plays its
// ambience); leaving changes nothing, so overlapping zones give the last one
// entered.
#pragma once

#include "platform/simengine/physics_signals.h"
#include "platform/simengine/system.h"

namespace ht {

class EnviromentSoundSystem : public SystemBase, public ISignalOnTriggerEnter3D {
 public:
  EnviromentSoundSystem() : SystemBase("EnviromentSoundSystem") {}
  void Update(Frame& f) override;
  void OnTriggerEnter3D(Frame& f, TriggerInfo3D info) override;
};

}  // namespace ht
