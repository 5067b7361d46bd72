/*
 * Collects the enabled mesh renderers below the object and hands them to static batching, either
 * as one set or sorted into per-material groups. In the grouped path, renderers are listed first,
 * then moved, and batching comes last.
 */
#include "client/foundation/batch_this.h"

#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/renderer.h"
#include "platform/engine/static_batching.h"

namespace ht {

namespace {
std::vector<GameObject*> ActiveMeshObjects(GameObject& root) {
  std::vector<GameObject*> objects;
  for (MeshRenderer* r : root.GetComponentsInChildren<MeshRenderer>(false))
    if (r->enabled()) objects.push_back(r->gameObject());
  return objects;
}
}  // namespace

void BatchThis::Start() {
  GameObject& self = *gameObject();
  if (!reorderHierarchy) {
    StaticBatching::Combine(ActiveMeshObjects(self), &self);
    return;
  }
  // Listed before any move, because SetParent below changes the hierarchy being searched.
  std::vector<MeshRenderer*> renderers;
  for (MeshRenderer* r : self.GetComponentsInChildren<MeshRenderer>(false))
    if (r->enabled()) renderers.push_back(r);
  std::vector<GameObject*> newGroups;
  for (MeshRenderer* r : renderers) {
    auto material = r->sharedMaterial();
    if (!material) continue;  // nothing to group it by
    GameObject* group = GameObject::Find(material->name);
    // An object found under a different name of its own is not accepted. A group created here can
    // be found by the next renderer with that material.
    if (group == nullptr || group->name != material->name) {
      group = GameObject::Create(material->name, &self.transform());
      newGroups.push_back(group);
    }
    GameObject* object = r->gameObject();
    // The batch root itself stays where it is; SetParent refuses a move under a descendant.
    if (object != &self) object->transform().SetParent(&group->transform());
  }
  // Batched after the loop, so a group has received its renderers by then.
  for (GameObject* group : newGroups) StaticBatching::Combine(ActiveMeshObjects(*group), group);
}

}  // namespace ht
