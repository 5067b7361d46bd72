// GameControllerSystem: the start and the end of the match and its ranks.
//
// While the match waits, the start check runs every tick: it counts the
// connected players, and once everyone is connected or the waiting time is
// over it starts the match, hands the seats still unclaimed to bots and
// announces every living character. A defeat ranks the defeated team when
// none of its members is left and ends the match when only the winner's
// team remains; the portal's escape or time-out ends it through OnEndGame.
// A match that has ended never starts afterwards.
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
  void OnInit(Frame& f) override;
  void Update(Frame& f) override;
  void OnCharacterDefeated(Frame& f, EntityRef sourceCharacter, EntityRef defeatedCharacter,
                           QBoolean showDeadAnim, QBoolean countKillStat,
                           QBoolean killedByHorror) override;
  void OnEndGame(Frame& f, EndGameType endGameType, Team winner, EntityRef realWinner) override;
  void OnCharacterConnected(Frame& f, EntityRef character) override;

  // The number of distinct teams of the characters still in the match (not
  // killed, connected, not `excluded`); 1 when there are none or one.
  static int32_t CountCharactersInGameToGetRank(Frame& f, EntityRef excluded);

 private:
  static void CheckStart(Frame& f);
};

}  // namespace ht
