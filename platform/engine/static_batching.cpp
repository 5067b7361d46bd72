/*
 * Picks the mesh renderers that qualify and lists them under a root in the current engine's state;
 * this step only sets flags and keeps references, merging no mesh data.
 */
#include "platform/engine/static_batching.h"

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/renderer.h"

namespace ht {

StaticBatching& StaticBatching::Current() { return Engine::Current().State<StaticBatching>(); }

void StaticBatching::Combine(const std::vector<GameObject*>& objects, GameObject* root) {
  StaticBatchGroup group;
  group.root = root;
  // Copied, so it stays readable without the root; empty for a null root.
  group.rootName = root != nullptr ? root->name : std::string();
  for (GameObject* object : objects) {
    if (object == nullptr || object->IsDestroyed() || !object->activeInHierarchy()) continue;
    for (const auto& c : object->GetComponents()) {
      auto* renderer = dynamic_cast<MeshRenderer*>(c.get());
      if (renderer == nullptr || renderer->IsDestroyed() || !renderer->enabled() || renderer->isPartOfStaticBatch)
        continue;
      // Set during the walk, so an object listed twice adds its renderers once.
      renderer->isPartOfStaticBatch = true;
      group.renderers.emplace_back(renderer);
    }
  }
  if (!group.renderers.empty()) Current().groups.push_back(std::move(group));
}

}  // namespace ht
