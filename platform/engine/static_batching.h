// Static batching: meshes that never move combined into batches under a root object, so
// the renderer draws them in few calls. Each Combine makes one group; its renderers are
// marked as part of a static batch and are never combined again.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/object.h"

namespace ht {

class GameObject;
class MeshRenderer;

struct StaticBatchGroup {
  Ref<GameObject> root;
  std::string rootName;
  std::vector<Ref<MeshRenderer>> renderers;
};

class StaticBatching {
 public:
  static StaticBatching& Current();
  // Combines the active mesh renderers on the given objects (not their children) that
  // are not batched yet. A group with nothing to combine is not made.
  static void Combine(const std::vector<GameObject*>& objects, GameObject* root);

  std::vector<StaticBatchGroup> groups;
};

}  // namespace ht
