// AIAttackSystem: a bot's weapon choice. At each think of a started match it
// picks, through the slot button's signal, the first loaded ranged weapon
// when in melee, or goes back to melee when the held weapon is empty; the
// shot itself is the weapon rules' automatic fire. A hit ends a bot's start
// delay at once.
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
