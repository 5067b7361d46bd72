#include "simulation/rules/ai_system.h"

#include "platform/simengine/navigation_system.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/rules/ai_aim_system.h"
#include "simulation/rules/ai_attack_system.h"
#include "simulation/rules/ai_movement_system.h"
#include "simulation/rules/ai_target_system.h"
#include "simulation/rules/ai_target_tutorial_system.h"
#include "simulation/model/bot_components.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/kept_selection.h"
#include "simulation/model/singletons.h"
#include "simulation/rules/character_status_system.h"

namespace ht {

// Switches the systems the match does not use off and, in matches with
// bots, makes one character per seat of the map: each is a seat that a
// player's record takes over or, at the start of the match, a bot.
void AISystem::OnInit(Frame& f) {
  const GameExtraData& setup = MasterData::gameExtraData();
  ApplyMatchSwitching(f, setup.enableIA, setup.gameMode);
  if (!setup.enableIA || !MasterData::gameInfoData()) return;
  const int32_t seats = MasterData::CurrentMap().maxPlayers;
  for (int32_t i = 0; i < seats; ++i) CharacterStatusSystem::CreateProtoCharacter(f);
}

const GameInfoData::AISetup* AISystem::Profile() {
  const GameInfoData* info = MasterData::gameInfoData().get();
  const int32_t id = MasterData::gameExtraData().idIASetup;
  if (!info || id < 0 || size_t(id) >= info->gameplay.aiSetup.size()) return nullptr;
  return &info->gameplay.aiSetup[size_t(id)];
}

namespace {

void CountDown(FP& timer, FP dt) {
  if (timer > fp::Zero) timer = FPMath::Max(fp::Zero, timer - dt);
}

}  // namespace

// Runs from the first tick on, before the match starts, so the start delays
// run down while the players load.
void AISystem::Update(Frame& f) {
  const GameInfoData::AISetup* profile = Profile();
  const FP dt = f.DeltaTime();
  // The bots' records are written every tick, the players' never: only a
  // bot's is taken for writing (each written stripe is copied into every
  // kept frame of a predicted session). The walk is the target pass's and
  // the movement's, which follow (a layout's selection is taken once for
  // all three).
  ForEachKept<Noting<IABehaviour>>(f, [&](EntityRef, Noting<IABehaviour> bot) __attribute__((always_inline)) {
    if (!bot->handleByIA) return;
    IABehaviour* b = &bot.Write();
    if (b->aiWorkTimer > fp::Zero) {
      b->aiWorkTimer -= dt;
    } else {
      b->aiWorkTimer = profile ? profile->thoughtDelay : fp::Zero;
      b->aiCanWorkAttack = true;
      b->aiCanWorkTarget = true;
    }
    CountDown(b->waitingTimer, dt);
    CountDown(b->chestWaitingTimer, dt);
    CountDown(b->jumpWaitingTimer, dt);
    CountDown(b->obstacleWaitingTimer, dt);
    b->waitingLookingAround -= dt;
    if (b->waitingLookingAround <= fp::Zero) {
      b->waitingLookingAround = f.RNG().Next(FP::FromInt(10), FP::FromInt(30));
      b->lookingAround = !b->lookingAround;
    }
  });
}

void AISystem::OnCharacterDefeated(Frame& f, EntityRef, EntityRef defeated, QBoolean, QBoolean,
                                   QBoolean) {
  if (IABehaviour* bot = f.Get<IABehaviour>(defeated); bot && bot->handleByIA) {
    bot->hasToMove = false;
    if (f.Has<NavMeshPathfinder>(bot->agent)) AITargetSystem::StopAgent(f, bot->agent);
    if (auto* gc = f.GetSingleton<SingletonGameController>()) gc->aiDefeateds += 1;
  }
  for (EntityRef e : f.Filter<IABehaviour>()) {
    IABehaviour* b = f.Get<IABehaviour>(e);
    if (b->hasTargetPlayer) {
      if (b->playerTarget == defeated) {
        b->hasTargetPlayer = false;
        b->playerTarget = {};
        b->hasTarget = false;
        b->currentTarget = {};
      }
    } else if (b->hasTarget && b->currentTarget == defeated) {
      b->hasFriendDying = false;
      b->friendDying = {};
      b->hasTargetPlayer = false;
      b->playerTarget = {};
      b->hasTarget = false;
      b->currentTarget = {};
    }
  }
}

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
