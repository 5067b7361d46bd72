#include "simulation/rules/game_controller_system.h"

namespace ht {

void GameControllerSystem::Update(Frame&) {}
void GameControllerSystem::OnCharacterDefeated(Frame&, EntityRef, EntityRef, QBoolean, QBoolean,
                                               QBoolean) {}
void GameControllerSystem::OnEndGame(Frame&, EndGameType, Team, EntityRef) {}
void GameControllerSystem::OnCharacterConnected(Frame&, EntityRef) {}

}  // namespace ht
