/*
 * Builds objects from prefab factories registered by path, and forwards the static calls to the
 * current engine's registry.
 */
#include "platform/engine/resources.h"

#include "platform/engine/engine_internal.h"
#include "platform/engine/kept_name.h"
#include "platform/engine/log.h"

namespace ht {

bool ResourceRegistry::Exists(std::string_view path) const {
  return prefabs.find(path) != prefabs.end() || data.find(path) != data.end();
}

GameObject* ResourceRegistry::Instantiate(std::string_view path, Transform* parent) {
  auto it = prefabs.find(path);
  if (it == prefabs.end()) {
    EngineLog::Error("Resources: nothing to instantiate at '" + std::string(path) + "'");
    return nullptr;
  }
  // The root is named after the last segment: "UI/Panels/Shop" gives "Shop", and a path without a
  // slash is used whole.
  auto slash = path.rfind('/');
  // In a gone object's kept storage: many prefabs' names do not fit a string's own room.
  std::string name = KeptName(slash == std::string_view::npos ? path : path.substr(slash + 1));
  auto& lifecycle = Engine::Current().lifecycle();
  // The batch holds back Awake and OnEnable until the factory has filled the object. Both ways out
  // must end it, so an exception is caught, the batch closed and the exception passed on.
  lifecycle.BeginBatch();
  GameObject* root = nullptr;
  try {
    root = GameObject::Create(std::move(name), parent);
    it->second(*root);
  } catch (...) {
    lifecycle.EndBatch();
    throw;
  }
  lifecycle.EndBatch();
  return root;
}

GameObject* Resources::Instantiate(std::string_view path, Transform* parent) {
  return Engine::Current().resources().Instantiate(path, parent);
}
void Resources::UnloadUnusedAssets() { Engine::Current().resources().UnloadUnusedAssets(); }

}  // namespace ht
