// GameControllerSystem: the start and end of the match and its results.
// Its rules come with the match rules; for now it holds its place in the
// system list and in the handler lists of the signals it takes.
#pragma once

#include "platform/simengine/system.h"
#include "simulation/model/signals.h"

namespace ht {

class GameControllerSystem : public SystemBase,
                             public ISignalOnCharacterDefeated,
                             public ISignalOnEndGame,
                             public ISignalOnCharacterConnected {
 public:
  GameControllerSystem() : SystemBase("GameControllerSystem") {}
  void Update(Frame& f) override;
  void OnCharacterDefeated(Frame& f, EntityRef sourceCharacter, EntityRef defeatedCharacter,
                           QBoolean showDeadAnim, QBoolean countKillStat,
                           QBoolean killedByHorror) override;
  void OnEndGame(Frame& f, EndGameType endGameType, Team winner, EntityRef realWinner) override;
  void OnCharacterConnected(Frame& f, EntityRef character) override;
};

}  // namespace ht
