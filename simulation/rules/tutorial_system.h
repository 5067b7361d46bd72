// TutorialSystem: the tutorial's phase flags and triggers.
// Its rules come with the match rules; for now it holds its place in the
// system list and in the handler lists of the signals it takes.
#pragma once

#include "platform/simengine/physics_signals.h"
#include "platform/simengine/system.h"

namespace ht {

class TutorialSystem : public SystemBase, public ISignalOnTriggerEnter3D {
 public:
  TutorialSystem() : SystemBase("TutorialSystem") {}
  void Update(Frame& f) override;
  void OnTriggerEnter3D(Frame& f, TriggerInfo3D info) override;
};

}  // namespace ht
