/*
 * Copies lightmap placement between an object's stored fields and its MeshRenderer, and keeps a
 * single manager reachable through a static pointer.
 */
#include "client/foundation/prefab_lightmap.h"

#include "client/foundation/hub_scope.h"

#include "platform/engine/game_object.h"
#include "platform/engine/renderer.h"

namespace ht {

// Found on first use, then cached; null when the object has no MeshRenderer, and the callers then
// do nothing.
MeshRenderer* PrefabLightmapHelper::Renderer() {
  if (!meshRenderer) meshRenderer = gameObject()->GetComponent<MeshRenderer>();
  return meshRenderer.Get();
}

void PrefabLightmapHelper::SetLightmapUV() {
  if (MeshRenderer* r = Renderer()) {
    r->lightmapIndex = 0;
    r->lightmapScaleOffset = lightmapScaleOffset;
  }
}

void PrefabLightmapHelper::GetLightmapUV() {
  if (MeshRenderer* r = Renderer()) lightmapScaleOffset = r->lightmapScaleOffset;
}

// The stored scale and offset stay, so SetLightmapUV can restore the placement.
void PrefabLightmapHelper::ClearLightmapData() {
  if (MeshRenderer* r = Renderer()) r->lightmapIndex = -1;
}

void PrefabLightmapManager::Awake() {
  if (instance != nullptr && instance != this) {
    materialsDictionary.clear();
    Object::Destroy(this);
    return;
  }
  instance = this;
  materialsDictionary.clear();
}

void PrefabLightmapManager::OnDestroy() {
  ReleaseInstance(instance, this);
}

}  // namespace ht
