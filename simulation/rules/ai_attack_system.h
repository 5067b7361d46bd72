// AIAttackSystem: bot attacks.
// Its rules come with the match rules; for now it holds its place in the
// system list and in the handler lists of the signals it takes.
#pragma once

#include "platform/simengine/system.h"
#include "simulation/model/signals.h"

namespace ht {

class AIAttackSystem : public SystemBase, public ISignalOnCharacterDamage {
 public:
  AIAttackSystem() : SystemBase("AIAttackSystem") {}
  void Update(Frame& f) override;
  void OnCharacterDamage(Frame& f, EntityRef sourceCharacter, EntityRef targetCharacter, FP amount,
                         FPVector3 hitPoint) override;
};

}  // namespace ht
