#include "apps/hollowtide/screen_controls.h"

#include "client/view/world/match_controls.h"
#include "client/view/world/match_world_view.h"
#include "platform/engine/game_object.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/transform.h"
#include "platform/engine/ui_graphics.h"

namespace ht {

bool Visible(const GameObject* o) {
  if (o == nullptr || !o->activeInHierarchy()) return false;
  // A group above it faded out that lets touches through hides it from eye and finger
  // (the tutorial's lessons hold controls back so).
  for (const Transform* t = &o->transform(); t != nullptr; t = t->parent()) {
    const auto* g = t->gameObject()->GetComponent<CanvasGroup>();
    if (g != nullptr && g->enabled() && g->alpha <= 0 && !g->blocksRaycasts) return false;
  }
  return true;
}

bool CentreOf(const GameObject* o, Vector2& centre, Rect* rect) {
  if (!Visible(o)) return false;
  auto* rt = o->GetComponent<RectTransform>();
  if (rt == nullptr) return false;
  const Rect r = rt->ScreenRect();
  centre = {r.x + r.width / 2, r.y + r.height / 2};
  if (rect != nullptr) *rect = r;
  return true;
}

GameObject* MatchControl(const std::string& name) {
  MatchWorldView* world = MatchWorldView::instance;
  return world != nullptr && world->controls != nullptr ? world->controls->Find(name) : nullptr;
}

}  // namespace ht
