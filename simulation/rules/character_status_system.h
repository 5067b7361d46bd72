// CharacterStatusSystem: character set-up, status per tick, damage, dying, defeat, the horror
// transformation and shock. Its rules come with the match rules; for now it holds its place in the
// system list and in the handler lists of the signals it takes.
#pragma once

#include "platform/simengine/system.h"
#include "simulation/model/signals.h"

namespace ht {

class CharacterStatusSystem : public SystemBase,
                              public ISignalOnCharacterDamage,
                              public ISignalOnCharacterHeal,
                              public ISignalOnCharacterDefeated,
                              public ISignalOnCollectPieceOfCostume,
                              public ISignalOnSetupCharacter,
                              public ISignalOnCharacterSetInvulnerable,
                              public ISignalOnSprayRay,
                              public ISignalOnCharacterTurnIntoKid,
                              public ISignalOnInputPressHealFriend,
                              public ISignalOnInputPressHorrorSummon,
                              public ISignalOnInputPressHorrorAbility {
 public:
  CharacterStatusSystem() : SystemBase("CharacterStatusSystem") {}
  void Update(Frame& f) override;
  void OnCharacterDamage(Frame& f, EntityRef sourceCharacter, EntityRef targetCharacter, FP amount,
                         FPVector3 hitPoint) override;
  void OnCharacterHeal(Frame& f, EntityRef character, FP amount, int32_t healId) override;
  void OnCharacterDefeated(Frame& f, EntityRef sourceCharacter, EntityRef defeatedCharacter,
                           QBoolean showDeadAnim, QBoolean countKillStat,
                           QBoolean killedByHorror) override;
  void OnCollectPieceOfCostume(Frame& f, EntityRef character) override;
  void OnSetupCharacter(Frame& f, PlayerRef player) override;
  void OnCharacterSetInvulnerable(Frame& f, EntityRef character, QBoolean invulnerable) override;
  void OnSprayRay(Frame& f, EntityRef character, int32_t sprayIndex, int32_t youtubeIndex) override;
  void OnCharacterTurnIntoKid(Frame& f, EntityRef character) override;
  void OnInputPressHealFriend(Frame& f, EntityRef character) override;
  void OnInputPressHorrorSummon(Frame& f, EntityRef character) override;
  void OnInputPressHorrorAbility(Frame& f, EntityRef character) override;
};

}  // namespace ht
