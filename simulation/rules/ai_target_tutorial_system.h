// AITargetTutorialSystem: bot targets in the tutorial.
// Its rules come with the match rules; for now it holds its place in the
// system list and in the handler lists of the signals it takes.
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
