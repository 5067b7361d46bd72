// TutorialSystem: the tutorial's trigger reports. A character entering a
// numbered tutorial trigger raises EventTutorialTriggerEnter: triggers 6 (the
// heal phase) and 17 (the kill phase) once per match, 20 and above at every
// entry, other numbers never.
//
// The two once-only flags are members, outside the tick's state: the
// tutorial runs locally and is never rolled back across them.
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

 private:
  bool enterHealPhase_ = false;
  bool enterKillPhase_ = false;
};

}  // namespace ht
