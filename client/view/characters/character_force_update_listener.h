// CharacterForceUpdateListener: hands a character's forced state update on to its static
// OnForceUpdate event once the character's animation view is ready. The relay that would
// deliver these updates is not subscribed to the simulation and nothing listens to
// OnForceUpdate (the animation view reads its state from the frames), so in the running
// client this component stays inert; it is kept so that wiring the relay later needs no
// new code here.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/signal.h"
#include "platform/simengine/entity.h"
#include "simulation/model/events.h"

namespace ht {

class CharacterModelsManager;

class CharacterForceUpdateListener final : public Component {
 public:
  // Single-threaded client: the signal's copy-on-write list already tolerates changes
  // made while it is being raised.
  static inline Signal<const EventCharacterForceUpdateState&> OnForceUpdate;

  EntityRef entity;  // the character this listener belongs to
  CharacterModelsManager* characterModelManager = nullptr;

  // The relay's hand-over of one of this entity's events.
  void OnEventListener(EntityRef eventEntity, const EventBase& event);
  void OnDisable() override { StopAllSequences(); }

 private:
  static Sequence WaitThenPublish(CharacterForceUpdateListener* self, EventCharacterForceUpdateState event);
};

}  // namespace ht
