#include "simulation/rules/tutorial_system.h"

#include "simulation/model/character_fields.h"
#include "simulation/model/events.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/tutorial_components.h"

namespace ht {

namespace {
constexpr int32_t kHealPhaseTrigger = 6;
constexpr int32_t kKillPhaseTrigger = 17;
constexpr int32_t kFirstRepeatingTrigger = 20;
}  // namespace

void TutorialSystem::OnInit(Frame&) {
  if (MasterData::gameExtraData().gameMode != GameExtraData::GameMode::Tutorial) return;
  enterHealPhase_ = false;
  enterKillPhase_ = false;
}

void TutorialSystem::Update(Frame&) {}

void TutorialSystem::OnTriggerEnter3D(Frame& f, TriggerInfo3D info) {
  EntityRef trigger = info.other;
  if (info.IsStatic()) {
    const auto& table = MasterData::interactables();
    const auto it = table.find(info.staticIndex);
    trigger = it == table.end() ? EntityRef{} : it->second;
  }
  if (!f.Has<CharacterFields>(info.entity)) return;
  const TutorialTrigger* t = f.Get<TutorialTrigger>(trigger);
  if (!t) return;
  bool* once = t->trigger == kHealPhaseTrigger   ? &enterHealPhase_
               : t->trigger == kKillPhaseTrigger ? &enterKillPhase_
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
