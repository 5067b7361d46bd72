// AITargetSystem: bot targets.
// Its rules come with the match rules; for now it holds its place in the
// system list and in the handler lists of the signals it takes.
#pragma once

#include "platform/simengine/system.h"
#include "simulation/model/signals.h"

namespace ht {

class AITargetSystem : public SystemBase,
                       public ISignalOnInteract,
                       public ISignalOnFriendDying,
                       public ISignalOnFriendFinishHeal,
                       public ISignalOnPortalPreparing,
                       public ISignalOnPortalAppear {
 public:
  AITargetSystem() : SystemBase("AITargetSystem") {}
  void Update(Frame& f) override;
  void OnInteract(Frame& f, EntityRef character, EntityRef interactable, QBoolean isLoot,
                  QBoolean auto_) override;
  void OnFriendDying(Frame& f, EntityRef character) override;
  void OnFriendFinishHeal(Frame& f, EntityRef character) override;
  void OnPortalPreparing(Frame& f) override;
  void OnPortalAppear(Frame& f, EntityRef portal) override;
};

}  // namespace ht
