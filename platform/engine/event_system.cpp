#include "platform/engine/event_system.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <optional>

#include "platform/engine/canvas.h"
#include "platform/engine/engine.h"
#include "platform/engine/engine_internal.h"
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
      if (ComponentCast<T>(c.get()) != nullptr && !c->IsDestroyed() && c->enabled()) return o;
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
    if (auto* h = ComponentCast<T>(c.get()); h != nullptr && !c->IsDestroyed() && c->enabled()) call(*h);
}

struct DrawEntry {
  Graphic* graphic;
  int32_t layer, order;
  size_t index;
};

// The sorting layer and order graphics draw with.
struct Sorting {
  int32_t layer, order;
};

// What the walk down carries from the canvases above an object: the sorting its
// graphics draw with (the nearest enabled canvas's) and the canvas whose layer and
// order the nearest canvas of any state takes (what a canvas below without sorting of
// its own takes too). Each canvas's effective sorting is then found from its parent's
// without walking up the tree again, as Canvas::effectiveSortingLayerID() finds it.
struct CanvasAbove {
  Sorting drawn;
  const Canvas* source;
};

// Every enabled graphic under an active object, in the order the drawing order numbers
// them, each with the sorting it draws with: take(graphic, sorting, context), where the
// context is what `enter(object, parent's context)` made of the path down to it; an
// empty context leaves out the object and everything under it.
template <class Context, class Enter, class Take>
void WalkGraphics(GameObject& o, CanvasAbove above, Context context, const Enter& enter, const Take& take) {
  if (!o.activeInHierarchy()) return;
  const std::optional<Context> entered = enter(o, context);
  if (!entered) return;
  if (const Canvas* c = o.GetComponent<Canvas>()) {
    above.source = c->overrideSorting || above.source == nullptr ? c : above.source;
    if (c->enabled()) above.drawn = {above.source->sortingLayerID, above.source->sortingOrder};
  }
  for (const auto& c : o.GetComponents())
    if (auto* g = ComponentCast<Graphic>(c.get()); g != nullptr && !g->IsDestroyed() && g->enabled())
      take(*g, above.drawn, *entered);
  const Transform& t = o.transform();
  for (int i = 0; i < t.childCount(); ++i) WalkGraphics(*t.GetChild(i)->gameObject(), above, *entered, enter, take);
}

// WalkGraphics over every active root canvas; start(canvas) is its walk's first context
// (an empty one leaves the canvas out).
template <class Start, class Enter, class Take>
void WalkDrawnGraphics(const Start& start, const Enter& enter, const Take& take) {
  for (Canvas* c : GameObject::ObjectsOfType<Canvas>()) {
    if (!c->enabled()) continue;
    // start first: whether a canvas is a root is a look up its whole path, and a walk of
    // some trees leaves most canvases out.
    const auto context = start(*c);
    if (context && c->isRootCanvas())
      WalkGraphics(*c->gameObject(), CanvasAbove{{c->sortingLayerID, c->sortingOrder}, nullptr}, *context, enter, take);
  }
}

struct InputState {
  std::set<KeyCode> pendingDown, pendingUp, down, up, held;
  bool hooked = false;
  bool multiTouch = true;
  // Touches reported since the last frame, per finger in the order they came; the
  // fingers in the order they first touched; where each finger was last listed.
  std::map<int32_t, std::deque<Touch>> pendingTouches;
  std::vector<int32_t> fingerOrder;
  std::map<int32_t, Vector2> listedAt;
  std::set<int32_t> fingersDown;
  std::vector<Touch> touches;
};

// This frame's list: each finger's first pending report (successive moves merged), or
// Stationary for a finger held without one; a finger leaves the list after its end.
void ListTouches(InputState& s) {
  s.touches.clear();
  std::vector<int32_t> keep;
  for (int32_t finger : s.fingerOrder) {
    auto& queue = s.pendingTouches[finger];
    Touch t;
    bool listed = false;
    if (!queue.empty()) {
      t = queue.front();
      queue.pop_front();
      while (t.phase == TouchPhase::Moved && !queue.empty() && queue.front().phase == TouchPhase::Moved) {
        t.position = queue.front().position;
        queue.pop_front();
      }
      listed = true;
    } else if (s.fingersDown.count(finger) != 0) {
      t.fingerId = finger;
      t.position = s.listedAt[finger];
      t.phase = TouchPhase::Stationary;
      listed = true;
    }
    if (listed) {
      const Vector2 last = s.listedAt.count(finger) != 0 ? s.listedAt[finger] : t.position;
      t.deltaPosition = t.phase == TouchPhase::Began ? Vector2{} : Vector2{t.position.x - last.x, t.position.y - last.y};
      s.listedAt[finger] = t.position;
      s.touches.push_back(t);
    }
    const bool ended = listed && (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled);
    if (!queue.empty() || (!ended && s.fingersDown.count(finger) != 0)) {
      keep.push_back(finger);
    } else {
      s.pendingTouches.erase(finger);
      s.listedAt.erase(finger);
    }
  }
  s.fingerOrder = std::move(keep);
}

InputState& Keys() {
  Engine& engine = Engine::Current();
  InputState& s = engine.State<InputState>();
  if (!s.hooked) {
    s.hooked = true;
    engine.AddPhaseHook(FramePhase::Input, [&s] {
      ListTouches(s);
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

void EventSystem::RecordTouch(int32_t finger, TouchPhase phase, Vector2 p) {
  InputState& s = Keys();
  if (std::find(s.fingerOrder.begin(), s.fingerOrder.end(), finger) == s.fingerOrder.end()) s.fingerOrder.push_back(finger);
  Touch t;
  t.fingerId = finger;
  t.position = p;
  t.phase = phase;
  s.pendingTouches[finger].push_back(t);
  if (phase == TouchPhase::Began) s.fingersDown.insert(finger);
  if (phase == TouchPhase::Ended || phase == TouchPhase::Canceled) s.fingersDown.erase(finger);
}

EventSystem& EventSystem::Current() { return Engine::Current().State<EventSystem>(); }

std::vector<Graphic*> EventSystem::GraphicsInDrawingOrder() {
  // Asked a few times a frame over every canvas: the entries' storage is kept.
  thread_local std::vector<DrawEntry> entries;
  entries.clear();
  WalkDrawnGraphics([](Canvas&) { return std::optional<int>(0); }, [](GameObject&, int) { return std::optional<int>(0); },
                    [](Graphic& g, const Sorting& s, int) { entries.push_back({&g, s.layer, s.order, entries.size()}); });
  // Each entry's index is its own, so the order is total: std::sort gives what a stable
  // sort gives, without the stable sort's buffer.
  std::sort(entries.begin(), entries.end(), [](const DrawEntry& a, const DrawEntry& b) {
    if (a.layer != b.layer) return a.layer < b.layer;
    if (a.order != b.order) return a.order < b.order;
    return a.index < b.index;
  });
  std::vector<Graphic*> out;
  out.reserve(entries.size());
  for (const auto& e : entries) out.push_back(e.graphic);
  return out;
}

namespace {

// WalkDrawnGraphics over the holders' trees and the paths down to them, in drawing order:
// take(graphic, sorting, holder) for each drawn graphic with the index of the last listed
// holder on its path up (-1 for one on a path above every holder). A graphic under no
// holder is never reached, and leaving it out keeps the order of those that are. While
// done() is true nothing more is entered.
template <class Take, class Done>
void WalkHeldGraphics(const std::vector<GameObject*>& holders, const Take& take, const Done& done) {
  thread_local std::vector<const Transform*> onPaths;  // the holders and everything above them
  onPaths.clear();
  for (const GameObject* h : holders)
    for (const Transform* t = &h->transform(); t != nullptr; t = t->parent()) onPaths.push_back(t);
  auto onAPath = [](const Transform& t) { return std::find(onPaths.begin(), onPaths.end(), &t) != onPaths.end(); };
  auto lastHolding = [&](const Transform& t, int from) {
    for (int i = int(holders.size()) - 1; i > from; --i)
      if (t.IsChildOf(holders[size_t(i)]->transform())) return i;
    return from;
  };
  WalkDrawnGraphics(
      [&](Canvas& c) {
        if (done()) return std::optional<int>();
        const int holder = lastHolding(c.transform(), -1);
        return holder >= 0 || onAPath(c.transform()) ? std::optional<int>(holder) : std::nullopt;
      },
      [&](GameObject& o, int holder) -> std::optional<int> {
        if (done()) return std::nullopt;
        for (int i = int(holders.size()) - 1; i > holder; --i)
          if (holders[size_t(i)] == &o) return i;
        if (holder < 0 && !onAPath(o.transform())) return std::nullopt;
        return holder;
      },
      take);
}

}  // namespace

int EventSystem::LastDrawnHolder(const std::vector<GameObject*>& holders) {
  // The graphic drawn last is the greatest (layer, order, index).
  struct Best {
    int32_t layer = 0, order = 0;
    int holder = -1;
  } best;
  WalkHeldGraphics(
      holders,
      [&](Graphic&, const Sorting& s, int holder) {
        if (holder < 0) return;
        if (best.holder < 0 || s.layer > best.layer || (s.layer == best.layer && s.order >= best.order))
          best = {s.layer, s.order, holder};
      },
      [] { return false; });
  return best.holder;
}

namespace {

// Whether the object holds an enabled root canvas: the walks of the drawn graphics start
// at each one (WalkDrawnGraphics), and everything active below it is drawn.
bool HoldsDrawnRootCanvas(const GameObject& o) {
  for (const auto& c : o.GetComponents())
    if (auto* canvas = ComponentCast<Canvas>(c.get());
        canvas != nullptr && !c->IsDestroyed() && canvas->enabled() && canvas->isRootCanvas())
      return true;
  return false;
}

// Whether an enabled graphic is drawn at or below o, whose path from above is under an
// enabled root canvas when `drawnAbove`.
bool AnyDrawnAtOrBelow(const GameObject& o, bool drawnAbove) {
  if (!o.activeInHierarchy()) return false;
  const bool drawn = drawnAbove || HoldsDrawnRootCanvas(o);
  if (drawn)
    for (const auto& c : o.GetComponents())
      if (auto* g = ComponentCast<Graphic>(c.get()); g != nullptr && !g->IsDestroyed() && g->enabled()) return true;
  const Transform& t = o.transform();
  for (int i = 0; i < t.childCount(); ++i)
    if (AnyDrawnAtOrBelow(*t.GetChild(i)->gameObject(), drawn)) return true;
  return false;
}

// Whether the object's tree is in a loaded scene (the drawing walks only those).
bool InALoadedScene(const GameObject& o) {
  const Transform* root = &o.transform();
  while (root->parent() != nullptr) root = root->parent();
  const Scene* scene = root->gameObject()->scene();
  const SceneSystem& scenes = Engine::Current().scenes();
  if (scene == scenes.persistent.get()) return true;
  return std::any_of(scenes.loaded.begin(), scenes.loaded.end(), [&](const auto& s) { return s.get() == scene; });
}

}  // namespace

bool EventSystem::AnyDrawnUnder(const std::vector<GameObject*>& holders) {
  // A graphic is drawn when it is enabled, its object active, and an enabled root canvas
  // is on its path from the top: each holder's tree is walked down from what lies above
  // it, without the walk of every canvas the drawing order makes (asked every frame).
  for (const GameObject* h : holders) {
    if (!h->activeInHierarchy() || !InALoadedScene(*h)) continue;
    bool drawnAbove = false;
    for (const Transform* t = h->transform().parent(); t != nullptr && !drawnAbove; t = t->parent())
      drawnAbove = HoldsDrawnRootCanvas(*t->gameObject());
    if (AnyDrawnAtOrBelow(*h, drawnAbove)) return true;
  }
  return false;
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

EventSystem::Finger& EventSystem::FingerOf(int32_t finger) {
  Finger& f = fingers[finger];
  f.data.pointerId = finger;
  return f;
}

bool EventSystem::IsTouching(int32_t finger) const {
  auto it = fingers.find(finger);
  return it != fingers.end() && it->second.down;
}

int32_t EventSystem::touchingCount() const {
  int32_t n = 0;
  for (const auto& [id, f] : fingers) n += f.down ? 1 : 0;
  return n;
}

void EventSystem::TouchDown(int32_t finger, Vector2 p) {
  if (IsTouching(finger)) TouchUp(finger, FingerOf(finger).data.position);
  // With multi-touch off only one finger is followed: another finger's touch is not seen.
  if (!Input::multiTouchEnabled() && touchingCount() > 0) return;
  Finger& f = FingerOf(finger);
  f.data = {};
  f.data.pointerId = finger;
  f.data.position = f.data.pressPosition = p;
  f.down = true;
  RecordTouch(finger, TouchPhase::Began, p);
  Graphic* hit = Raycast(p);
  GameObject* hitObject = hit != nullptr ? hit->gameObject() : nullptr;
  GameObject* downHandler = HandlerOf<IPointerDownHandler>(hitObject);
  Send<IPointerDownHandler>(downHandler, [&](IPointerDownHandler& h) { h.OnPointerDown(f.data); });
  f.press = downHandler != nullptr ? downHandler : HandlerOf<IPointerClickHandler>(hitObject);
  f.dragTarget = HandlerOf<IDragHandler>(hitObject);
  f.data.pointerPress = f.press.Get();
  f.data.pointerDrag = f.dragTarget.Get();
}

void EventSystem::TouchMove(int32_t finger, Vector2 p) {
  Finger& f = FingerOf(finger);
  f.data.delta = {p.x - f.data.position.x, p.y - f.data.position.y};
  f.data.position = p;
  if (!f.down) return;
  RecordTouch(finger, TouchPhase::Moved, p);
  GameObject* drag = f.dragTarget.Get();
  if (drag == nullptr) return;
  if (!f.data.dragging) {
    float dx = p.x - f.data.pressPosition.x, dy = p.y - f.data.pressPosition.y;
    if (std::sqrt(dx * dx + dy * dy) < dragThreshold) return;
    f.data.dragging = true;
    Send<IDragHandler>(drag, [&](IDragHandler& h) { h.OnBeginDrag(f.data); });
    // The drag takes the touch over: the press ends without a click.
    if (GameObject* pressed = f.press.Get(); pressed != nullptr && pressed != drag) {
      Send<IPointerUpHandler>(pressed, [&](IPointerUpHandler& h) { h.OnPointerUp(f.data); });
      f.press = nullptr;
      f.data.pointerPress = nullptr;
    }
  }
  Send<IDragHandler>(drag, [&](IDragHandler& h) { h.OnDrag(f.data); });
}

void EventSystem::Release(Finger& f, bool click) {
  f.down = false;
  GameObject* pressed = f.press.Get();
  Send<IPointerUpHandler>(pressed, [&](IPointerUpHandler& h) { h.OnPointerUp(f.data); });
  if (pressed != nullptr && click) {
    Graphic* hit = Raycast(f.data.position);
    GameObject* clickHandler = HandlerOf<IPointerClickHandler>(hit != nullptr ? hit->gameObject() : nullptr);
    if (clickHandler == pressed) Send<IPointerClickHandler>(pressed, [&](IPointerClickHandler& h) { h.OnPointerClick(f.data); });
  }
  if (f.data.dragging) Send<IDragHandler>(f.dragTarget.Get(), [&](IDragHandler& h) { h.OnEndDrag(f.data); });
  f.press = nullptr;
  f.dragTarget = nullptr;
  f.data.dragging = false;
}

void EventSystem::TouchUp(int32_t finger, Vector2 p) {
  if (!IsTouching(finger)) return;
  Finger& f = FingerOf(finger);
  if (!(p == f.data.position)) TouchMove(finger, p);
  RecordTouch(finger, TouchPhase::Ended, p);
  Release(f, true);
}

void EventSystem::TouchCancel(int32_t finger) {
  if (!IsTouching(finger)) return;
  Finger& f = FingerOf(finger);
  RecordTouch(finger, TouchPhase::Canceled, f.data.position);
  Release(f, false);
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
const std::vector<Touch>& Input::touches() { return Keys().touches; }
void Input::SetMultiTouchEnabled(bool enabled) { Keys().multiTouch = enabled; }

}  // namespace ht
