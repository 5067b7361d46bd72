// EnviromentSoundSystem: ambient sound zones.
// Its rules come with the match rules; for now it holds its place in the
// system list and in the handler lists of the signals it takes.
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
