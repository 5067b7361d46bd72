// InteractCommandSystem: the players' discrete actions enter the match here.
//
// Each tick, per character in entity order, the command its player attached
// to the tick becomes a field change or a signal for the system owning the
// action; the horror's hit-check window runs down for every character. A
// command naming an entity that does not exist or lacks what the rule
// reads, or a slot outside the character's inventory, is ignored: commands
// come from other clients.
//
// From the trigger contacts between characters and interactables it keeps
// each character's currentInteractables (at most 6, every value true) and
// each interactable's CanInteract, which the interaction conditions, the
// client's interact button and the bots read.
#pragma once

#include "platform/simengine/physics_signals.h"
#include "platform/simengine/system.h"
#include "simulation/model/interactables.h"
#include "simulation/model/loot_zone_spawn.h"
#include "simulation/model/signals.h"

namespace ht {

class InteractCommandSystem : public SystemBase,
                              public ISignalOnCreateInteractable,
                              public ISignalOnTriggerEnter3D,
                              public ISignalOnTriggerStay3D,
                              public ISignalOnTriggerExit3D,
                              public ISignalOnComponentRemoved<InteractableFields>,
                              public ISignalOnComponentRemoved<LootAreaGenerator> {
 public:
  static constexpr int32_t kMaxCurrentInteractables = 6;

  InteractCommandSystem() : SystemBase("InteractCommandSystem") {}
  void Update(Frame& f) override;
  void OnCreateInteractable(Frame& f, EntityRef interactable) override;
  void OnTriggerEnter3D(Frame& f, TriggerInfo3D info) override;
  void OnTriggerStay3D(Frame& f, TriggerInfo3D info) override;
  void OnTriggerExit3D(Frame& f, TriggerInfo3D info) override;
  // An interactable stops being one: no character lists it any more.
  void OnRemoved(Frame& f, EntityRef interactable, InteractableFields* removed) override;
  // A loot generator's area goes with it.
  void OnRemoved(Frame& f, EntityRef generator, LootAreaGenerator* removed) override;

  // Points `current` at `next` and tells the client how many characters now
  // watch `old` and `next` (event SpectatingChange).
  static void UpdateSpectators(Frame& f, EntityRef current, EntityRef old, EntityRef next);
  // Some character lists the interactable as usable.
  static bool CheckCanInteract(Frame& f, EntityRef interactable);
  // Clean-up when an interactable stops being one: nobody lists it any more.
  static void ForgetInteractable(Frame& f, EntityRef interactable);
};

}  // namespace ht
