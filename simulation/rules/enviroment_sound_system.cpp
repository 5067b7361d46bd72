/*
 * Turns a trigger contact into a zone change on the character and an event that names both.
 */
#include "simulation/rules/enviroment_sound_system.h"

#include <utility>

#include "platform/simengine/frame.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/events.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/loot_zone_spawn.h"

namespace ht {

void EnviromentSoundSystem::Update(Frame&) {}

void EnviromentSoundSystem::OnTriggerEnter3D(Frame& f, TriggerInfo3D info) {
  const EntityRef zone = MasterData::TouchedEntity(info);
  if (!zone) return;
  const EnviromentZone* z = std::as_const(f).Get<EnviromentZone>(zone);
  CharacterFields* c = f.Get<CharacterFields>(info.entity);
  // Contacts of other kinds arrive here too, so a touched entity that is no zone or an entering
  // one that is no character is dropped.
  if (!z || !c) return;
  c->currentZone = z->idZone;
  f.Events().Raise<EventCharacterEnterEnviroment>(zone, info.entity);
}

}  // namespace ht
