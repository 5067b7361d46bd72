#include "simulation/rules/ai_system.h"

#include "platform/simengine/navigation_system.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/rules/ai_aim_system.h"
#include "simulation/rules/ai_attack_system.h"
#include "simulation/rules/ai_movement_system.h"
#include "simulation/rules/ai_target_system.h"
#include "simulation/rules/ai_target_tutorial_system.h"
#include "simulation/rules/character_status_system.h"

namespace ht {

// Switches the systems the match does not use off and, in matches with
// bots, makes one character per seat of the map: each is a seat that a
// player's record takes over or, at the start of the match, a bot. The
// bots' behaviour (update, defeat handling) comes with the bot rules.
void AISystem::OnInit(Frame& f) {
  const GameExtraData& setup = MasterData::gameExtraData();
  ApplyMatchSwitching(f, setup.enableIA, setup.gameMode);
  if (!setup.enableIA || !MasterData::gameInfoData()) return;
  const int32_t seats = MasterData::CurrentMap().maxPlayers;
  for (int32_t i = 0; i < seats; ++i) CharacterStatusSystem::CreateProtoCharacter(f);
}

void AISystem::Update(Frame&) {}
void AISystem::OnCharacterDefeated(Frame&, EntityRef, EntityRef, QBoolean, QBoolean, QBoolean) {}

void ApplyMatchSwitching(Frame& f, bool enableIA, GameExtraData::GameMode gameMode) {
  const bool tutorial = gameMode == GameExtraData::GameMode::Tutorial;
  if (!enableIA) {
    if (!tutorial) f.SystemDisable<AITargetTutorialSystem>();
    f.SystemDisable<AIMovementSystem>();
    f.SystemDisable<AITargetSystem>();
    f.SystemDisable<AIAimSystem>();
    f.SystemDisable<AIAttackSystem>();
    f.SystemDisable<NavigationSystem>();
  } else if (tutorial) {
    f.SystemDisable<AITargetSystem>();
    f.SystemDisable<AIAttackSystem>();
  } else {
    f.SystemDisable<AITargetTutorialSystem>();
  }
}

}  // namespace ht
