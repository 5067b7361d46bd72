#include "simulation/rules/character_status_system.h"

namespace ht {

void CharacterStatusSystem::Update(Frame&) {}
void CharacterStatusSystem::OnCharacterDamage(Frame&, EntityRef, EntityRef, FP, FPVector3) {}
void CharacterStatusSystem::OnCharacterHeal(Frame&, EntityRef, FP, int32_t) {}
void CharacterStatusSystem::OnCharacterDefeated(Frame&, EntityRef, EntityRef, QBoolean, QBoolean,
                                                QBoolean) {}
void CharacterStatusSystem::OnCollectPieceOfCostume(Frame&, EntityRef) {}
void CharacterStatusSystem::OnSetupCharacter(Frame&, PlayerRef) {}
void CharacterStatusSystem::OnCharacterSetInvulnerable(Frame&, EntityRef, QBoolean) {}
void CharacterStatusSystem::OnSprayRay(Frame&, EntityRef, int32_t, int32_t) {}
void CharacterStatusSystem::OnCharacterTurnIntoKid(Frame&, EntityRef) {}
void CharacterStatusSystem::OnInputPressHealFriend(Frame&, EntityRef) {}
void CharacterStatusSystem::OnInputPressHorrorSummon(Frame&, EntityRef) {}
void CharacterStatusSystem::OnInputPressHorrorAbility(Frame&, EntityRef) {}

}  // namespace ht
