// AbiltySystem: the kids' abilities.
// Its rules come with the match rules; for now it holds its place in the
// system list and in the handler lists of the signals it takes.
#pragma once

#include "platform/simengine/system.h"
#include "simulation/model/signals.h"

namespace ht {

class AbiltySystem : public SystemBase,
                     public ISignalOnCharacterDamage,
                     public ISignalOnCharacterDefeated,
                     public ISignalOnPassObstacle,
                     public ISignalOnEnterBossMode,
                     public ISignalOnExitBossMode,
                     public ISignalOnCheckInitSkills {
 public:
  AbiltySystem() : SystemBase("AbiltySystem") {}
  void Update(Frame& f) override;
  void OnCharacterDamage(Frame& f, EntityRef sourceCharacter, EntityRef targetCharacter, FP amount,
                         FPVector3 hitPoint) override;
  void OnCharacterDefeated(Frame& f, EntityRef sourceCharacter, EntityRef defeatedCharacter,
                           QBoolean showDeadAnim, QBoolean countKillStat,
                           QBoolean killedByHorror) override;
  void OnPassObstacle(Frame& f, EntityRef character) override;
  void OnEnterBossMode(Frame& f, EntityRef character) override;
  void OnExitBossMode(Frame& f, EntityRef character) override;
  void OnCheckInitSkills(Frame& f, EntityRef character) override;
};

}  // namespace ht
