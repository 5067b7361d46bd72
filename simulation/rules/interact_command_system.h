// InteractCommandSystem: dispatch of the players' commands.
// Its rules come with the match rules; for now it holds its place in the
// system list and in the handler lists of the signals it takes.
#pragma once

#include "platform/simengine/physics_signals.h"
#include "platform/simengine/system.h"
#include "simulation/model/signals.h"

namespace ht {

class InteractCommandSystem : public SystemBase,
                              public ISignalOnCreateInteractable,
                              public ISignalOnTriggerEnter3D,
                              public ISignalOnTriggerStay3D,
                              public ISignalOnTriggerExit3D {
 public:
  InteractCommandSystem() : SystemBase("InteractCommandSystem") {}
  void Update(Frame& f) override;
  void OnCreateInteractable(Frame& f, EntityRef interactable) override;
  void OnTriggerEnter3D(Frame& f, TriggerInfo3D info) override;
  void OnTriggerStay3D(Frame& f, TriggerInfo3D info) override;
  void OnTriggerExit3D(Frame& f, TriggerInfo3D info) override;
};

}  // namespace ht
