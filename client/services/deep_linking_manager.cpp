#include "client/services/deep_linking_manager.h"

#include "client/foundation/events_manager.h"

namespace ht {

DeepLinkingManager& DeepLinkingManager::instance() {
  static DeepLinkingManager manager;
  return manager;
}

bool DeepLinkingManager::ExecuteAction() {
  if (!pending) return false;
  DeepLinkingAction action = std::move(*pending);
  pending.reset();
  EventsManager::CastDeepLinkAction(action);
  return true;
}

}  // namespace ht
