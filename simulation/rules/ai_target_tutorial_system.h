// AITargetTutorialSystem: bot goals in the tutorial. Every tick of a started
// match each walking bot takes the nearest player within 30 units as its
// enemy (an earlier pick stays when none is near); the tutorial director
// names a goal (currentTarget) and raises OnTutorialSetTarget, which sends
// the bot's agent there (a horror bot turns to face it at once). Picking up
// a weapon that was the goal ends it.
#pragma once

#include "platform/simengine/system.h"
#include "simulation/model/signals.h"

namespace ht {

class AITargetTutorialSystem : public SystemBase,
                               public ISignalOnInteract,
                               public ISignalOnTutorialSetTarget {
 public:
  AITargetTutorialSystem() : SystemBase("AITargetTutorialSystem") {}
  void Update(Frame& f) override;
  void OnInteract(Frame& f, EntityRef character, EntityRef interactable, QBoolean isLoot,
                  QBoolean auto_) override;
  void OnTutorialSetTarget(Frame& f, EntityRef character) override;
};

}  // namespace ht
