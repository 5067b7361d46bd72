/*
 * Turns a character's entry into a tutorial trigger into an event that carries the trigger's
 * number. OnInit clears two flags in the frame's globals, in tutorial mode only, and
 * OnTriggerEnter3D uses them to report the heal and kill phases once each.
 */
#include "simulation/rules/tutorial_system.h"

#include <utility>

#include "simulation/model/character_fields.h"
#include "simulation/model/events.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/game_globals.h"
#include "simulation/model/tutorial_components.h"

namespace ht {

namespace {
constexpr int32_t kHealPhaseTrigger = 6;
constexpr int32_t kKillPhaseTrigger = 17;
constexpr int32_t kFirstRepeatingTrigger = 20;
}  // namespace

void TutorialSystem::OnInit(Frame& f) {
  if (MasterData::gameExtraData().gameMode != GameExtraData::GameMode::Tutorial) return;
  GameGlobals& g = f.GameGlobals<GameGlobals>();
  g.tutorialHealPhaseReported = false;
  g.tutorialKillPhaseReported = false;
}

void TutorialSystem::Update(Frame&) {}

void TutorialSystem::OnTriggerEnter3D(Frame& f, TriggerInfo3D info) {
  const EntityRef trigger = MasterData::TouchedEntity(info);
  if (!f.Has<CharacterFields>(info.entity)) return;
  const TutorialTrigger* t = std::as_const(f).Get<TutorialTrigger>(trigger);
  if (!t) return;
  GameGlobals& g = f.GameGlobals<GameGlobals>();
  // Triggers 6 and 17 each have a flag and report on first entry. Of the rest, those below 20 stay
  // silent, and those from 20 up report on every entry.
  QBoolean* once = t->trigger == kHealPhaseTrigger   ? &g.tutorialHealPhaseReported
                   : t->trigger == kKillPhaseTrigger ? &g.tutorialKillPhaseReported
                                                     : nullptr;
  if (once) {
    if (*once) return;
    *once = true;
  } else if (t->trigger < kFirstRepeatingTrigger) {
    return;
  }
  f.Events().Raise<EventTutorialTriggerEnter>(info.entity, t->trigger);
}

}  // namespace ht
