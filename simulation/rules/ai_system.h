// AISystem: bot set-up and behaviour. At initialisation it switches the systems a match does
// not use off and makes one character per seat; every tick it runs the bots' clocks (the think
// cycle, the pauses, the look-around switch); a defeat stops the defeated bot's agent, counts it
// and makes every other bot forget it as a goal.
#pragma once

#include "platform/simengine/system.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/game_info_data.h"
#include "simulation/model/signals.h"

namespace ht {

class AISystem : public SystemBase, public ISignalOnCharacterDefeated {
 public:
  AISystem() : SystemBase("AISystem") {}
  // Switches off, once per match, the systems the mode does not use.
  void OnInit(Frame& f) override;
  void Update(Frame& f) override;
  void OnCharacterDefeated(Frame& f, EntityRef sourceCharacter, EntityRef defeatedCharacter,
                           QBoolean showDeadAnim, QBoolean countKillStat,
                           QBoolean killedByHorror) override;

  // The match's difficulty profile (the set-up's idIASetup in the catalogue), or null when the
  // catalogue has none at that index.
  static const GameInfoData::AISetup* Profile();
};

// Switches off, once per match, what the mode does not use. With bots off:
// navigation and the bot movement, target, aim and attack systems (and the
// tutorial target system outside the tutorial). With bots on: the normal
// target and attack systems in the tutorial, the tutorial target system
// elsewhere. AISystem and the bot query injection always stay on; nothing
// is switched back on.
void ApplyMatchSwitching(Frame& f, bool enableIA, GameExtraData::GameMode gameMode);

}  // namespace ht
