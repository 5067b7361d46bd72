/*
 * Copies sorting layer, order and object layer from an enclosing canvas to a nested canvas or a
 * particle renderer. The copy is made on enable, so a later change to the outer canvas shows after
 * the next enable.
 */
#include "client/foundation/canvas_layering.h"

#include "platform/engine/canvas.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/renderer.h"

namespace ht {

void CanvasLayerChanger::OnEnable() {
  if (!myCanvas) myCanvas = gameObject()->GetComponent<Canvas>();
  Transform* parent = transform().parent();
  // The search starts at the parent; from this object it could find its own canvas.
  Canvas* outer = parent != nullptr ? parent->gameObject()->GetComponentInParent<Canvas>() : nullptr;
  Canvas* own = myCanvas.Get();
  if (outer == nullptr || own == nullptr) {
    EngineLog::Error("CanvasLayerChanger on '" + gameObject()->name + "' needs its own canvas inside another canvas");
    return;
  }
  own->overrideSorting = true;
  own->sortingLayerID = outer->effectiveSortingLayerID();
  // An outer order of 10 with an override of 1 gives 11.
  own->sortingOrder = outer->effectiveSortingOrder() + overrideSortingOrder;
  own->gameObject()->layer = outer->gameObject()->layer;
}

void VFXLayerCanvas::OnEnable() {
  // Here a canvas on the same object counts too.
  Canvas* canvas = gameObject()->GetComponentInParent<Canvas>();
  ParticleSystemRenderer* renderer = vfxRenderer.Get();
  if (canvas == nullptr || renderer == nullptr) return;
  renderer->sortingLayerID = canvas->effectiveSortingLayerID();
  renderer->sortingOrder = canvas->effectiveSortingOrder() + overrideSortingOrder;
  renderer->gameObject()->layer = canvas->gameObject()->layer;
}

}  // namespace ht
