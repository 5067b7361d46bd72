/*
 * Holds back a forced state update until the character's animation view is ready, then raises it
 * on a static signal. Events for other entities or of other types are dropped on arrival. Several
 * accepted updates may wait at once, each in its own sequence, and disabling the component drops
 * them.
 */
#include "client/view/characters/character_force_update_listener.h"

#include "client/view/characters/character_components.h"
#include "client/view/characters/character_models_manager.h"
#include "client/view/characters/model_rig.h"

namespace ht {

void CharacterForceUpdateListener::OnEventListener(EntityRef eventEntity, const EventBase& event) {
  if (eventEntity != entity) return;
  const auto* update = dynamic_cast<const EventCharacterForceUpdateState*>(&event);
  if (update == nullptr) return;
  StartSequence(WaitThenPublish(this, *update));
}

// Takes the event by value, since the caller's reference need not outlive the frames spent
// waiting.
Sequence CharacterForceUpdateListener::WaitThenPublish(CharacterForceUpdateListener* self,
                                                       EventCharacterForceUpdateState event) {
  // The view found first is kept even when the kid model is rebuilt meanwhile.
  Ref<MyCharacterAnimationView> view;
  while (true) {
    if (!view && self->characterModelManager != nullptr && self->characterModelManager->CommonModel != nullptr)
      view = self->characterModelManager->CommonModel->animationView;
    if (view && view->ready) {
      OnForceUpdate.Invoke(event);
      co_return;
    }
    co_await WaitEndOfFrame();
  }
}

}  // namespace ht
