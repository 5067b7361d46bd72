#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/engine/canvas.h"
#include "platform/engine/canvas_drawing.h"
#include "platform/engine/device.h"
#include "platform/engine/event_system.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/tests/test_engine.h"
#include "platform/engine/ui_controls.h"
#include "platform/engine/ui_graphics.h"
#include "platform/engine/ui_layout.h"

namespace ht::test {
namespace {

class UICanvasTest : public EngineTest {
 protected:
  UICanvasTest() {
    DeviceProfile p;
    p.screenWidth = 800;
    p.screenHeight = 400;
    Device::Current().Apply(p);
    canvas = MakeCanvas("Canvas", 0);
  }
  Canvas* MakeCanvas(const char* name, int32_t order) {
    GameObject* o = GameObject::Create(name);
    o->AddComponent<RectTransform>();
    auto* c = o->AddComponent<Canvas>();
    c->sortingOrder = order;
    return c;
  }
  // A rectangle under a parent: lower-left corner and size in the parent's units, anchored at its lower left.
  static RectTransform* Box(GameObject* parent, const char* name, Rect r) {
    GameObject* o = GameObject::Create(name, &parent->transform());
    auto* rt = o->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->pivot = {0, 0};
    rt->anchoredPosition = {r.x, r.y};
    rt->sizeDelta = {r.width, r.height};
    return rt;
  }
  template <class T = Image>
  static T* Widget(GameObject* parent, const char* name, Rect r, Color color = Color::White()) {
    T* g = Box(parent, name, r)->gameObject()->template AddComponent<T>();
    g->color = color;
    return g;
  }
  static Button* MakeButton(GameObject* parent, const char* name, Rect r, int& clicks) {
    Image* image = Widget(parent, name, r);
    auto* b = image->gameObject()->AddComponent<Button>();
    b->onClick.Add([&clicks] { ++clicks; });
    return b;
  }

  Canvas* canvas;
};

TEST_F(UICanvasTest, RectanglesResolveAgainstTheirParents) {
  struct Case {
    Vector2 anchorMin, anchorMax, pivot, position, size;
    Rect expected;  // in the 800 x 400 screen
  };
  const Case cases[] = {
      {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {350, 175, 100, 50}},     // centred
      {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0, 800, 400}},                      // stretched
      {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -40}, {10, 20, 780, 360}},                // stretched with insets
      {{1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 40}, {690, 350, 100, 40}},                  // upper right corner
      {{0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {30, 0}, {60, 60}, {30, 170, 60, 60}},                // left middle
      {{0.25f, 0}, {0.75f, 0}, {0.5f, 0}, {0, 5}, {0, 20}, {200, 5, 400, 20}},                // bottom strip
  };
  for (const Case& c : cases) {
    GameObject* o = GameObject::Create("R", &canvas->transform());
    auto* r = o->AddComponent<RectTransform>();
    r->anchorMin = c.anchorMin;
    r->anchorMax = c.anchorMax;
    r->pivot = c.pivot;
    r->anchoredPosition = c.position;
    r->sizeDelta = c.size;
    EXPECT_EQ(r->ScreenRect(), c.expected);
  }
  // Nested, scaled about the pivot, and on a canvas scaled with the screen.
  RectTransform* panel = Box(canvas->gameObject(), "Panel", {100, 100, 200, 100});
  RectTransform* child = Box(panel->gameObject(), "Child", {10, 10, 50, 20});
  EXPECT_EQ(child->ScreenRect(), (Rect{110, 110, 50, 20}));
  panel->pivot = {0.5f, 0.5f};
  panel->anchoredPosition = {200, 150};
  panel->gameObject()->transform().SetLocalScale({0.5f, 0.5f, 1});
  EXPECT_EQ(panel->ScreenRect(), (Rect{150, 125, 100, 50}));
  EXPECT_EQ(child->ScreenRect(), (Rect{155, 130, 25, 10}));
  panel->gameObject()->transform().SetLocalScale({1, 1, 1});
  auto* scaler = canvas->gameObject()->AddComponent<CanvasScaler>();
  scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {1600, 800};
  EXPECT_EQ(child->WorldRect(), (Rect{110, 110, 50, 20}));
  EXPECT_EQ(child->ScreenRect(), (Rect{55, 55, 25, 10})) << "canvas units are half a pixel here";
}

TEST_F(UICanvasTest, ATouchReachesTheTopMostInteractableWidget) {
  GameObject* root = canvas->gameObject();
  int back = 0, front = 0, popup = 0;
  MakeButton(root, "Back", {0, 0, 400, 400}, back);
  Button* frontButton = MakeButton(root, "Front", {100, 100, 100, 100}, front);
  EventSystem& events = EventSystem::Current();
  events.Tap({150, 150});
  events.Tap({50, 50});
  EXPECT_EQ(front, 1);
  EXPECT_EQ(back, 1);

  // A later canvas with a higher order covers both; a see-through group lets touches through.
  Canvas* over = MakeCanvas("Over", 5);
  GameObject* panel = Box(over->gameObject(), "Panel", {0, 0, 300, 300})->gameObject();
  panel->AddComponent<Image>();
  auto* group = panel->AddComponent<CanvasGroup>();
  MakeButton(panel, "Popup", {120, 120, 20, 20}, popup);
  events.Tap({150, 150});
  EXPECT_EQ(front, 1) << "the panel above takes the touch";
  events.Tap({130, 130});
  EXPECT_EQ(popup, 1);
  group->blocksRaycasts = false;
  events.Tap({130, 130});
  EXPECT_EQ(popup, 1);
  EXPECT_EQ(front, 2) << "nothing under a group that lets touches through takes them";
  over->sortingOrder = -1;
  group->blocksRaycasts = true;
  events.Tap({130, 130});
  EXPECT_EQ(front, 3) << "a lower order draws below";

  // A widget that is not interactable (or under a group that is not) still covers what is below.
  frontButton->interactable = false;
  events.Tap({150, 150});
  EXPECT_EQ(front, 3);
  EXPECT_EQ(back, 1);
  frontButton->interactable = true;
  root->AddComponent<CanvasGroup>()->interactable = false;
  events.Tap({150, 150});
  EXPECT_EQ(front, 3);

  // A release away from the pressed widget is no click.
  root->GetComponent<CanvasGroup>()->interactable = true;
  events.PointerDown({150, 150});
  events.PointerUp({350, 350});
  EXPECT_EQ(front, 3);
  EXPECT_EQ(back, 1);
}

// The drawing order as the canvases define it, found afresh: every enabled graphic of an
// active object under an enabled root canvas, in tree order, stably sorted by the
// effective layer and order of the nearest enabled canvas above it.
std::vector<Graphic*> DrawingOrderFromTheCanvases() {
  struct Drawn {
    Graphic* graphic;
    int32_t layer, order;
  };
  std::vector<Drawn> drawn;
  std::function<void(GameObject&, Canvas&)> walk = [&](GameObject& o, Canvas& above) {
    if (!o.activeInHierarchy()) return;
    Canvas* own = o.GetComponent<Canvas>();
    Canvas& sorting = own != nullptr && own->enabled() ? *own : above;
    for (const auto& c : o.GetComponents())
      if (auto* g = dynamic_cast<Graphic*>(c.get()); g != nullptr && g->enabled())
        drawn.push_back({g, sorting.effectiveSortingLayerID(), sorting.effectiveSortingOrder()});
    for (int i = 0; i < o.transform().childCount(); ++i) walk(*o.transform().GetChild(i)->gameObject(), sorting);
  };
  for (Canvas* c : GameObject::FindObjectsOfType<Canvas>())
    if (c->enabled() && c->isRootCanvas()) walk(*c->gameObject(), *c);
  std::stable_sort(drawn.begin(), drawn.end(), [](const Drawn& a, const Drawn& b) {
    return a.layer != b.layer ? a.layer < b.layer : a.order < b.order;
  });
  std::vector<Graphic*> out;
  for (const Drawn& d : drawn) out.push_back(d.graphic);
  return out;
}

// Nested canvases take their sorting from the canvases above them as Canvas defines it:
// with sorting of their own or not, under a disabled canvas (whose sorting still decides
// what the canvases below it take, though it draws nothing of its own way), two deep.
TEST_F(UICanvasTest, TheDrawingOrderSortsEachGraphicAsItsCanvasesSay) {
  Widget(canvas->gameObject(), "Low", {0, 0, 10, 10});
  Canvas* high = MakeCanvas("High", 2);
  Widget(high->gameObject(), "HighImage", {0, 0, 10, 10});
  Canvas* outer = Box(canvas->gameObject(), "Outer", {0, 0, 10, 10})->gameObject()->AddComponent<Canvas>();
  Widget(outer->gameObject(), "OuterImage", {0, 0, 10, 10});
  Canvas* inner = Box(outer->gameObject(), "Inner", {0, 0, 10, 10})->gameObject()->AddComponent<Canvas>();
  Widget(inner->gameObject(), "InnerImage", {0, 0, 10, 10});
  Canvas* deepest = Box(inner->gameObject(), "Deepest", {0, 0, 10, 10})->gameObject()->AddComponent<Canvas>();
  Widget(deepest->gameObject(), "DeepestImage", {0, 0, 10, 10});
  Widget(canvas->gameObject(), "LowLast", {0, 0, 10, 10});
  auto sort = [](Canvas* c, bool own, int32_t layer, int32_t order) {
    c->overrideSorting = own;
    c->sortingLayerID = layer;
    c->sortingOrder = order;
  };
  const std::vector<std::function<void()>> changes = {
      [] {},
      [&] { sort(outer, true, 0, 5); },     // the outer canvas and all below it draw last
      [&] { sort(inner, true, 0, -1); },    // the inner one first, with the one below it
      [&] { sort(deepest, true, 0, 3); },   // the deepest between the high and the outer
      [&] { outer->SetEnabled(false); },    // its image draws with the root; the inner ones keep theirs
      [&] { sort(inner, false, 0, 7); },    // the inner takes the disabled outer's sorting
      [&] { sort(deepest, false, 1, 0); },  // and so does the deepest, through the inner
      [&] { sort(outer, false, 0, 5); },    // now all take the root's
      [&] { sort(canvas, false, 3, -4); },  // the root's layer puts them above the high canvas
      [&] { inner->gameObject()->SetActive(false); },
  };
  for (size_t step = 0; step < changes.size(); ++step) {
    changes[step]();
    EXPECT_EQ(EventSystem::GraphicsInDrawingOrder(), DrawingOrderFromTheCanvases()) << "after change " << step;
  }
}

// The holder of the last drawn graphic any holder holds, as GraphicsInDrawingOrder
// shows it: looking back from the last graphic, the last listed holder holding it.
int LastDrawnHolderInOrder(const std::vector<GameObject*>& holders) {
  const auto graphics = EventSystem::GraphicsInDrawingOrder();
  for (auto g = graphics.rbegin(); g != graphics.rend(); ++g)
    for (int i = int(holders.size()) - 1; i >= 0; --i)
      if ((*g)->transform().IsChildOf(holders[size_t(i)]->transform())) return i;
  return -1;
}

TEST_F(UICanvasTest, TheLastDrawnHolderAndWhetherAnyDrawsAreFoundAsTheDrawingOrderShowsThem) {
  // Two canvases, one with a nested canvas of its own sorting, panels inside panels, and
  // a holder above a canvas.
  GameObject* low = canvas->gameObject();
  GameObject* a = Widget(low, "A", {0, 0, 10, 10})->gameObject();
  GameObject* aInner = Widget(a, "AInner", {0, 0, 5, 5})->gameObject();
  GameObject* b = Box(low, "B", {0, 0, 10, 10})->gameObject();
  Image* bImage = Widget(b, "BImage", {0, 0, 5, 5});
  GameObject* holderAbove = GameObject::Create("HolderAbove");
  Canvas* high = MakeCanvas("High", 3);
  high->transform().SetParent(&holderAbove->transform());
  GameObject* c = Widget(high->gameObject(), "C", {0, 0, 10, 10})->gameObject();
  Canvas* nested = Box(low, "Nested", {0, 0, 10, 10})->gameObject()->AddComponent<Canvas>();
  nested->overrideSorting = true;
  nested->sortingOrder = 1;
  GameObject* d = Widget(nested->gameObject(), "D", {0, 0, 10, 10})->gameObject();
  GameObject* bare = Box(low, "Bare", {0, 0, 10, 10})->gameObject();  // holds no graphic
  // A graphic under no canvas, and one under a canvas that is itself below a canvas
  // (drawn only while the one above is enabled).
  GameObject* loose = GameObject::Create("Loose");
  loose->AddComponent<Image>();
  GameObject* e = Widget(nested->gameObject(), "E", {0, 0, 5, 5})->gameObject();

  const std::vector<std::vector<GameObject*>> holderLists = {
      {}, {bare}, {a}, {a, aInner}, {aInner, a}, {b, a}, {a, d}, {d, a, b}, {holderAbove, a}, {c, holderAbove, bare},
      {low, a}, {a, low}, {a, a}, {loose}, {loose, e}, {e, loose}, {nested->gameObject()}};
  std::vector<std::function<void()>> changes = {
      [] {},
      [&] { high->sortingOrder = -2; },        // the high canvas now draws first
      [&] { nested->sortingOrder = 9; },       // the nested canvas draws last
      [&] { d->SetActive(false); },            // its graphic goes
      [&] { bImage->SetEnabled(false); },         // a disabled graphic is not drawn
      [&] { nested->overrideSorting = false; },
      [&] { high->sortingOrder = 3; },
      [&] { canvas->SetEnabled(false); },         // a disabled canvas draws nothing
  };
  for (size_t step = 0; step < changes.size(); ++step) {
    changes[step]();
    for (size_t list = 0; list < holderLists.size(); ++list) {
      EXPECT_EQ(EventSystem::LastDrawnHolder(holderLists[list]), LastDrawnHolderInOrder(holderLists[list]))
          << "after change " << step << ", holder list " << list;
      EXPECT_EQ(EventSystem::AnyDrawnUnder(holderLists[list]), LastDrawnHolderInOrder(holderLists[list]) >= 0)
          << "after change " << step << ", holder list " << list;
    }
  }
}

TEST_F(UICanvasTest, MasksClipTouchesAndScrollViewsTakeDrags) {
  GameObject* root = canvas->gameObject();
  RectTransform* view = Box(root, "View", {100, 100, 200, 100});
  view->gameObject()->AddComponent<Image>();
  view->gameObject()->AddComponent<RectMask2D>();
  auto* scroll = view->gameObject()->AddComponent<ScrollRect>();
  scroll->horizontal = false;
  RectTransform* content = Box(view->gameObject(), "Content", {0, -200, 200, 300});
  scroll->content = content;
  int clicks = 0;
  MakeButton(content->gameObject(), "Item", {0, 0, 200, 50}, clicks);  // at y -200..-150 in the view: hidden
  EventSystem& events = EventSystem::Current();
  events.Tap({150, 75});
  EXPECT_EQ(clicks, 0) << "outside the mask";
  EXPECT_EQ(scroll->normalizedPosition().y, 1) << "the content's top end shows";

  events.Drag({150, 150}, {150, 350});  // drag the content up by 200
  EXPECT_FLOAT_EQ(content->anchoredPosition.y, 0);
  EXPECT_EQ(scroll->normalizedPosition().y, 0);
  events.Drag({150, 110}, {150, 160});  // starts on the item: a drag, not a click
  EXPECT_EQ(clicks, 0);
  EXPECT_FLOAT_EQ(content->anchoredPosition.y, 0) << "clamped: the bottom end is already shown";
  events.Tap({150, 110});
  EXPECT_EQ(clicks, 1);
}

TEST_F(UICanvasTest, SlidersInputFieldsLayoutsAndKeys) {
  GameObject* root = canvas->gameObject();
  auto* slider = Widget(root, "Slider", {100, 0, 200, 20})->gameObject()->AddComponent<Slider>();
  std::vector<float> values;
  slider->onValueChanged.Add([&](float v) { values.push_back(v); });
  EventSystem& events = EventSystem::Current();
  events.Tap({150, 10});
  events.Drag({150, 10}, {400, 10});
  EXPECT_FLOAT_EQ(values.front(), 0.25f);
  EXPECT_FLOAT_EQ(slider->value(), 1);
  slider->wholeNumbers = true;
  slider->maxValue = 10;
  slider->SetValue(3.6f);
  EXPECT_FLOAT_EQ(slider->value(), 4);

  Text* label = Widget<Text>(root, "Name", {0, 300, 200, 40});
  auto* field = label->gameObject()->AddComponent<InputField>();
  field->textComponent = label;
  field->characterLimit = 5;
  field->Type("ignored");
  EXPECT_EQ(field->text, "") << "no focus yet";
  events.Tap({50, 320});
  field->Type("Hollowtide");
  EXPECT_EQ(label->text, "Hollo");
  std::string ended;
  field->onEndEdit.Add([&](const std::string& t) { ended = t; });
  field->EndEdit();
  EXPECT_EQ(ended, "Hollo");

  RectTransform* list = Box(root, "List", {500, 0, 300, 400});
  auto* layout = list->gameObject()->AddComponent<VerticalLayoutGroup>();
  layout->padding.top = 10;
  layout->padding.left = 5;
  layout->spacing = 4;
  RectTransform* a = Box(list->gameObject(), "A", {0, 0, 100, 30});
  RectTransform* hidden = Box(list->gameObject(), "Hidden", {0, 0, 100, 30});
  hidden->gameObject()->SetActive(false);
  RectTransform* b = Box(list->gameObject(), "B", {0, 0, 120, 20});
  Canvas::ForceUpdateCanvases();
  EXPECT_EQ(a->ScreenRect(), (Rect{505, 360, 100, 30}));
  EXPECT_EQ(b->ScreenRect(), (Rect{505, 336, 120, 20}));

  Input::ReleaseKey(KeyCode::Escape);
  EXPECT_FALSE(Input::GetKeyUp(KeyCode::Escape)) << "reported from the next frame";
  bool seen = false;
  engine->AddPhaseHook(FramePhase::Update, [&] { seen = seen || Input::GetKeyUp(KeyCode::Escape); });
  Frame();
  EXPECT_TRUE(seen);
  EXPECT_FALSE(Input::GetKeyUp(KeyCode::Escape)) << "only during that frame";
}

TEST_F(UICanvasTest, ACanvasDrawnToAPng) {
  GameObject* root = canvas->gameObject();
  Widget(root, "Background", {0, 0, 600, 400}, {0.1f, 0.1f, 0.1f, 1});
  Image* button = Widget(root, "Play", {300, 150, 200, 100}, {0, 0.8f, 0, 1});
  button->sprite = std::make_shared<Sprite>(Sprite{.name = "ButtonGreen", .texture = nullptr});
  Text* caption = Widget<Text>(button->gameObject(), "Caption", {0, 0, 200, 100}, {1, 1, 1, 1});
  caption->text = "<b>PLAY</b>";
  caption->fontSize = 30;
  RectTransform* window = Box(root, "Window", {600, 0, 200, 200});
  window->gameObject()->AddComponent<Image>()->color = {1, 0, 0, 1};
  window->gameObject()->AddComponent<Mask>()->showMaskGraphic = false;
  Widget(window->gameObject(), "Spill", {-100, 0, 300, 300}, {0, 0, 1, 1});  // mostly outside the window
  Widget(root, "Faded", {0, 300, 100, 100}, {1, 1, 1, 1})->gameObject()->AddComponent<CanvasGroup>()->alpha = 0;
  Widget(root, "Veil", {700, 350, 100, 50}, {1, 1, 1, 0.5f});  // half-seen white over nothing

  auto file = dataDir / "frame.png";
  std::string error;
  ASSERT_TRUE(CanvasDrawing::SavePng(file, &error)) << error;
  cairo_surface_t* png = cairo_image_surface_create_from_png(file.c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(png), 800);
  EXPECT_EQ(cairo_image_surface_get_height(png), 400);
  const unsigned char* data = cairo_image_surface_get_data(png);
  const int stride = cairo_image_surface_get_stride(png);
  // Screen points (origin lower left) to ARGB pixels.
  auto pixel = [&](int x, int y) {
    const auto* p = reinterpret_cast<const uint32_t*>(data + (399 - y) * stride) + x;
    return *p;
  };
  EXPECT_EQ(pixel(310, 240), 0xff00cc00u) << "the button's green, away from its caption";
  EXPECT_EQ(pixel(700, 100), 0xff0000ffu) << "inside the mask: the blue child";
  EXPECT_EQ(pixel(550, 100), 0xff191919u) << "the child is clipped to the mask: background shows";
  EXPECT_EQ(pixel(700, 300), 0x00000000u) << "above the window, outside the mask: left clear";
  EXPECT_EQ(pixel(50, 350), 0xff191919u) << "an invisible group draws nothing";
  // The file holds colours un-premultiplied: read back, half-seen white is premultiplied
  // again to equal colour and alpha parts (kept premultiplied it would read darker).
  const uint32_t veil = pixel(750, 375);
  const uint32_t alpha = veil >> 24;
  EXPECT_GT(alpha, 100u);
  EXPECT_LT(alpha, 155u);
  EXPECT_EQ(veil, alpha * 0x01010101u) << std::hex << veil;
  bool captionDrawn = false;
  for (int x = 340; x < 460 && !captionDrawn; ++x)
    for (int y = 185; y < 215 && !captionDrawn; ++y) captionDrawn = pixel(x, y) == 0xffffffffu;
  EXPECT_TRUE(captionDrawn) << "white caption text over the button";
  cairo_surface_destroy(png);
}

}  // namespace
}  // namespace ht::test
