#include "platform/engine/event_system.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/canvas.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/renderer.h"
#include "platform/engine/ui_graphics.h"
#include "platform/engine/ui_layout.h"

namespace ht {

namespace {
// The object that handles events of kind T for a hit: the hit object or the nearest
// ancestor with an enabled component of that kind.
template <class T>
GameObject* HandlerOf(GameObject* hit) {
  for (GameObject* o = hit; o != nullptr;) {
    for (const auto& c : o->GetComponents())
      if (dynamic_cast<T*>(c.get()) != nullptr && !c->IsDestroyed() && c->enabled()) return o;
    Transform* parent = o->transform().parent();
    o = parent != nullptr ? parent->gameObject() : nullptr;
  }
  return nullptr;
}

template <class T, class Call>
void Send(GameObject* target, Call call) {
  if (target == nullptr || target->IsDestroyed()) return;
  // A copy: a handler may add or remove components.
  auto components = target->GetComponents();
  for (const auto& c : components)
    if (auto* h = dynamic_cast<T*>(c.get()); h != nullptr && !c->IsDestroyed() && c->enabled()) call(*h);
}

struct DrawEntry {
  Graphic* graphic;
  int32_t layer, order;
  size_t index;
};

void Collect(GameObject& o, Canvas* canvas, std::vector<DrawEntry>& out) {
  if (!o.activeInHierarchy()) return;
  if (Canvas* own = o.GetComponent<Canvas>(); own != nullptr && own->enabled()) canvas = own;
  for (const auto& c : o.GetComponents())
    if (auto* g = dynamic_cast<Graphic*>(c.get()); g != nullptr && !g->IsDestroyed() && g->enabled())
      out.push_back({g, canvas->effectiveSortingLayerID(), canvas->effectiveSortingOrder(), out.size()});
  const Transform& t = o.transform();
  for (int i = 0; i < t.childCount(); ++i) Collect(*t.GetChild(i)->gameObject(), canvas, out);
}

struct InputState {
  std::set<KeyCode> pendingDown, pendingUp, down, up, held;
  bool hooked = false;
  bool multiTouch = true;
};

InputState& Keys() {
  Engine& engine = Engine::Current();
  InputState& s = engine.State<InputState>();
  if (!s.hooked) {
    s.hooked = true;
    engine.AddPhaseHook(FramePhase::Input, [&s] {
      s.down = std::move(s.pendingDown);
      s.up = std::move(s.pendingUp);
      s.pendingDown.clear();
      s.pendingUp.clear();
    });
    engine.AddPhaseHook(FramePhase::EndOfFrame, [&s] {
      s.down.clear();
      s.up.clear();
    });
  }
  return s;
}
}  // namespace

EventSystem& EventSystem::Current() { return Engine::Current().State<EventSystem>(); }

std::vector<Graphic*> EventSystem::GraphicsInDrawingOrder() {
  std::vector<DrawEntry> entries;
  for (Canvas* c : GameObject::FindObjectsOfType<Canvas>())
    if (c->enabled() && c->isRootCanvas()) Collect(*c->gameObject(), c, entries);
  std::stable_sort(entries.begin(), entries.end(), [](const DrawEntry& a, const DrawEntry& b) {
    if (a.layer != b.layer) return a.layer < b.layer;
    if (a.order != b.order) return a.order < b.order;
    return a.index < b.index;
  });
  std::vector<Graphic*> out;
  out.reserve(entries.size());
  for (const auto& e : entries) out.push_back(e.graphic);
  return out;
}

Graphic* EventSystem::Raycast(Vector2 p) const {
  UILayout::Rebuild();
  auto graphics = GraphicsInDrawingOrder();
  for (auto it = graphics.rbegin(); it != graphics.rend(); ++it) {
    Graphic* g = *it;
    if (!g->raycastTarget || !GroupsBlockRaycasts(*g)) continue;
    RectTransform* r = g->rectTransform();
    if (r == nullptr || !r->ScreenRect().Contains(p)) continue;
    Rect clip;
    if (UILayout::ClipRect(*g, clip, true) && !clip.Contains(p)) continue;
    return g;
  }
  return nullptr;
}

void EventSystem::PointerDown(Vector2 p) {
  if (down) PointerUp(data.position);
  data = {};
  data.position = data.pressPosition = p;
  down = true;
  Graphic* hit = Raycast(p);
  GameObject* hitObject = hit != nullptr ? hit->gameObject() : nullptr;
  GameObject* downHandler = HandlerOf<IPointerDownHandler>(hitObject);
  Send<IPointerDownHandler>(downHandler, [&](IPointerDownHandler& h) { h.OnPointerDown(data); });
  press = downHandler != nullptr ? downHandler : HandlerOf<IPointerClickHandler>(hitObject);
  dragTarget = HandlerOf<IDragHandler>(hitObject);
  data.pointerPress = press.Get();
  data.pointerDrag = dragTarget.Get();
}

void EventSystem::PointerMove(Vector2 p) {
  data.delta = {p.x - data.position.x, p.y - data.position.y};
  data.position = p;
  if (!down) return;
  GameObject* drag = dragTarget.Get();
  if (drag == nullptr) return;
  if (!data.dragging) {
    float dx = p.x - data.pressPosition.x, dy = p.y - data.pressPosition.y;
    if (std::sqrt(dx * dx + dy * dy) < dragThreshold) return;
    data.dragging = true;
    Send<IDragHandler>(drag, [&](IDragHandler& h) { h.OnBeginDrag(data); });
    // The drag takes the touch over: the press ends without a click.
    if (GameObject* pressed = press.Get(); pressed != nullptr && pressed != drag) {
      Send<IPointerUpHandler>(pressed, [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
      press = nullptr;
      data.pointerPress = nullptr;
    }
  }
  Send<IDragHandler>(drag, [&](IDragHandler& h) { h.OnDrag(data); });
}

void EventSystem::PointerUp(Vector2 p) {
  if (!down) return;
  if (!(p == data.position)) PointerMove(p);
  down = false;
  GameObject* pressed = press.Get();
  Send<IPointerUpHandler>(pressed, [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
  if (pressed != nullptr) {
    Graphic* hit = Raycast(p);
    GameObject* clickHandler = HandlerOf<IPointerClickHandler>(hit != nullptr ? hit->gameObject() : nullptr);
    if (clickHandler == pressed) Send<IPointerClickHandler>(pressed, [&](IPointerClickHandler& h) { h.OnPointerClick(data); });
  }
  if (data.dragging) Send<IDragHandler>(dragTarget.Get(), [&](IDragHandler& h) { h.OnEndDrag(data); });
  press = nullptr;
  dragTarget = nullptr;
  data.dragging = false;
}

void EventSystem::Tap(Vector2 p) {
  PointerDown(p);
  PointerUp(p);
}

void EventSystem::Drag(Vector2 from, Vector2 to, int steps) {
  PointerDown(from);
  if (steps < 1) steps = 1;
  for (int i = 1; i <= steps; ++i) {
    float t = static_cast<float>(i) / static_cast<float>(steps);
    PointerMove({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
  }
  PointerUp(to);
}

void Input::PressKey(KeyCode key) {
  Keys().pendingDown.insert(key);
  Keys().held.insert(key);
}
void Input::ReleaseKey(KeyCode key) {
  Keys().pendingUp.insert(key);
  Keys().held.erase(key);
}
bool Input::GetKeyDown(KeyCode key) { return Keys().down.count(key) != 0; }
bool Input::GetKeyUp(KeyCode key) { return Keys().up.count(key) != 0; }
bool Input::GetKey(KeyCode key) { return Keys().held.count(key) != 0; }
bool Input::multiTouchEnabled() { return Keys().multiTouch; }
void Input::SetMultiTouchEnabled(bool enabled) { Keys().multiTouch = enabled; }

}  // namespace ht
