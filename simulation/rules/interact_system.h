// InteractSystem: interaction with map objects, chests, pickups, floor and wall search.
// Its rules come with the match rules; for now it holds its place in the
// system list and in the handler lists of the signals it takes.
#pragma once

#include <cstdint>
#include <map>

#include "platform/simengine/physics_signals.h"
#include "platform/simengine/system.h"
#include "simulation/model/signals.h"

namespace ht {

class InteractSystem : public SystemBase,
                       public ISignalOnInteract,
                       public ISignalOnCharacterEndPositionToCloset,
                       public ISignalOnTriggerEnter3D {
 public:
  InteractSystem() : SystemBase("InteractSystem") {}
  // Replaces MasterData's interactables table with the frame's (below).
  void OnInit(Frame& f) override;
  void Update(Frame& f) override;
  void OnInteract(Frame& f, EntityRef character, EntityRef interactable, QBoolean isLoot,
                  QBoolean auto_) override;
  void OnCharacterEndPositionToCloset(Frame& f, EntityRef character, EntityRef closet) override;
  void OnTriggerEnter3D(Frame& f, TriggerInfo3D info) override;

  // Static collider index -> the interactable entity that owns it: every
  // entity with InteractableFields by its colliderIndex, then every one with
  // InteractableAutoOpenDoor; the first entity met keeps an index. Built at
  // the match's initialisation, and again from a restored frame's entities
  // when a match starts from one.
  static std::map<int32_t, EntityRef> BuildInteractables(const Frame& f);
};

}  // namespace ht
