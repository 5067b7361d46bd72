#include "simulation/rules/interact_system.h"

#include "platform/simengine/frame.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/interactables.h"

namespace ht {

void InteractSystem::OnInit(Frame& f) { MasterData::interactables() = BuildInteractables(f); }

std::map<int32_t, EntityRef> InteractSystem::BuildInteractables(const Frame& f) {
  std::map<int32_t, EntityRef> table;
  for (EntityRef e : f.Filter<InteractableFields>())
    table.try_emplace(f.Get<InteractableFields>(e)->colliderIndex, e);
  for (EntityRef e : f.Filter<InteractableAutoOpenDoor>())
    table.try_emplace(f.Get<InteractableAutoOpenDoor>(e)->colliderIndex, e);
  return table;
}

void InteractSystem::Update(Frame&) {}
void InteractSystem::OnInteract(Frame&, EntityRef, EntityRef, QBoolean, QBoolean) {}
void InteractSystem::OnCharacterEndPositionToCloset(Frame&, EntityRef, EntityRef) {}
void InteractSystem::OnTriggerEnter3D(Frame&, TriggerInfo3D) {}

}  // namespace ht
