/*
 * Builds the object that panels are placed under: its canvas takes the caller's drawing order, and
 * its scaler lets panel layouts use one fixed set of coordinates on screens of differing sizes.
 */
#include "client/menus/menu_widgets.h"

#include "platform/engine/canvas.h"
#include "platform/engine/game_object.h"
#include "platform/engine/rect_transform.h"

namespace ht::menu_widgets {

GameObject* MakeCanvas(GameObject* parent, const std::string& name, int order) {
  GameObject* o = GameObject::Create(name, parent != nullptr ? &parent->transform() : nullptr);
  o->AddComponent<RectTransform>();
  o->AddComponent<Canvas>()->sortingOrder = order;
  auto* scaler = o->AddComponent<CanvasScaler>();
  scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {1920, 1080};
  return o;
}

}  // namespace ht::menu_widgets
