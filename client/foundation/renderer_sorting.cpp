/*
 * Pushes stored drawing settings to engine objects at enable or start; later field changes are not
 * followed.
 */
#include "client/foundation/renderer_sorting.h"

#include "platform/engine/camera.h"
#include "platform/engine/game_object.h"
#include "platform/engine/renderer.h"

namespace ht {

// The lookup replaces any renderer assigned beforehand.
void RendererSorting::OnEnable() {
  renderer = gameObject()->GetComponent<Renderer>();
  if (Renderer* r = renderer.Get()) {
    r->sortingLayerID = sortingLayerID;
    r->sortingOrder = sortingOrder;
  }
}

void ReplacementShader::Start() {
  if (Camera* c = cam.Get()) c->SetReplacementShader(shader, "RenderType");
}

}  // namespace ht
