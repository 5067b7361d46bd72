/*
 * Passes the engine's frame callbacks on to EventsManager while holding the single instance.
 */
#include "client/foundation/update_manager.h"

#include "client/foundation/hub_scope.h"

#include "client/foundation/events_manager.h"
#include "platform/engine/game_object.h"

namespace ht {

void UpdateManager::Awake() {
  if (instance != nullptr && instance != this) {
    Object::Destroy(gameObject());
    return;
  }
  instance = this;
}

void UpdateManager::OnDestroy() {
  // A rejected copy passes through here too, and the instance that was there first must stay
  // registered.
  ReleaseInstance(instance, this);
}

void UpdateManager::Update() { EventsManager::CastUpdate(); }
void UpdateManager::FixedUpdate() { EventsManager::CastFixedUpdate(); }
void UpdateManager::LateUpdate() { EventsManager::CastLateUpdate(); }

}  // namespace ht
