// TutorialSystem: the tutorial's trigger reports. A character entering a
// numbered tutorial trigger raises EventTutorialTriggerEnter: triggers 6 (the
// heal phase) and 17 (the kill phase) once per match, 20 and above at every
// entry, other numbers never.
//
// The two once-only flags are in the tick's state (GameGlobals), so a
// predicted, re-simulated or restored tick reports exactly as the first
// run of that tick did.
#pragma once

#include "platform/simengine/physics_signals.h"
#include "platform/simengine/system.h"

namespace ht {

class TutorialSystem : public SystemBase, public ISignalOnTriggerEnter3D {
 public:
  TutorialSystem() : SystemBase("TutorialSystem") {}
  void OnInit(Frame& f) override;
  void Update(Frame& f) override;
  void OnTriggerEnter3D(Frame& f, TriggerInfo3D info) override;
};

}  // namespace ht
