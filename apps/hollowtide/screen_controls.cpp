#include "apps/hollowtide/screen_controls.h"

#include "client/view/world/match_controls.h"
#include "client/view/world/match_world_view.h"
#include "platform/engine/game_object.h"
#include "platform/engine/rect_transform.h"

namespace ht {

bool Visible(const GameObject* o) { return o != nullptr && o->activeInHierarchy(); }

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
