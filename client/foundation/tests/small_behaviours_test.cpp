/*
 * Runs small scene components frame by frame and checks their visible effect: fading list items,
 * recognising swipes, spinning a preview, keeping a single copy, leaving a parent and choosing a
 * sorting layer, plus colour lookup in a palette. The fixture adds an UpdateManager before the
 * test body, and Frame then advances time. Input arrives through the static TouchSignals events
 * and results come back through the static EventsManager events, so handlers that capture locals
 * have to be removed before a test ends.
 */
#include "client/foundation/small_behaviours.h"

#include <gtest/gtest.h>

#include <cmath>

#include "client/foundation/touch_signals.h"
#include "client/foundation/tests/client_fixture.h"
#include "client/foundation/update_manager.h"
#include "platform/engine/canvas.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/renderer.h"
#include "platform/engine/ui_graphics.h"

namespace ht::test {
namespace {

class SmallBehavioursTest : public ClientTest {
 protected:
  SmallBehavioursTest() { GameObject::Create("Tick")->AddComponent<UpdateManager>(); }
  // With anchors and pivot at the lower left corner, the anchored position and size are the
  // rectangle itself, so the test can write plain coordinates.
  static RectTransform* Box(GameObject* parent, const char* name, Rect r) {
    GameObject* o = GameObject::Create(name, parent != nullptr ? &parent->transform() : nullptr);
    auto* rt = o->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
    rt->anchoredPosition = {r.x, r.y};
    rt->sizeDelta = {r.width, r.height};
    return rt;
  }
};

TEST_F(SmallBehavioursTest, ListItemsOutsideTheVisibleAreaFade) {
  RectTransform* view = Box(nullptr, "View", {0, 0, 100, 100});
  std::vector<Ref<CanvasGroup>> items;
  // Against a view from 0 to 100, the second item starts at x = 100 and shares only an edge, the
  // third overlaps by 5 on both axes, and the fourth ends at x = -30.
  for (Rect r : {Rect{10, 10, 20, 20}, Rect{100, 0, 20, 20}, Rect{95, 95, 20, 20}, Rect{-50, 0, 20, 20}})
    items.emplace_back(Box(nullptr, "Item", r)->gameObject()->AddComponent<CanvasGroup>());
  GameObject* o = GameObject::Create("Culling");
  o->SetActive(false);
  auto* culling = o->AddComponent<ScrollVisibility>();
  culling->canvasGroups = items;
  culling->visibilityRect = view;
  o->SetActive(true);
  Frame();
  EXPECT_EQ(items[0]->alpha, 1);
  EXPECT_EQ(items[1]->alpha, 0) << "touching the edge only";
  EXPECT_EQ(items[2]->alpha, 1);
  EXPECT_EQ(items[3]->alpha, 0);
}

TEST_F(SmallBehavioursTest, SwipesAndDragRotation) {
  int up = 0, down = 0;
  // The same event objects are kept for Unsubscribe at the end of the swipe part.
  const EventsManager::ActionEvent onUp{this, 1, [&] { ++up; }}, onDown{this, 2, [&] { ++down; }};
  EventsManager::OnSwipeUp.Subscribe(onUp);
  EventsManager::OnSwipeDown.Subscribe(onDown);
  auto* swipe = GameObject::Create("Swipe")->AddComponent<SwipeListener>();
  swipe->swipeDuration = 0.5f;
  swipe->swipeThreshold = 50;
  struct Case {
    Vector2 from, to;
    double seconds;
    int up, down;
  };
  // A finger moving towards larger y counts as a swipe down: from 100 to 300 raises down, and from
  // 300 to 100 raises up.
  for (Case c : {Case{{100, 100}, {100, 300}, 0.2, 0, 1}, {{100, 300}, {110, 100}, 0.2, 1, 0},
                 {{100, 100}, {100, 140}, 0.2, 0, 0},    // too short
                 {{100, 100}, {100, 300}, 0.8, 0, 0},    // too slow
                 {{100, 100}, {300, 250}, 0.2, 0, 0}}) {  // more sideways than up
    up = down = 0;
    TouchSignals::OnTouchBegan.Invoke(0, c.from);
    // The frame length serves as the swipe's duration, so 0.2 is within the limit of 0.5 and 0.8
    // is past it.
    Frame(c.seconds);
    // If both releases counted, a valid swipe would bring its counter to 2 instead of 1.
    TouchSignals::OnTouchEnded.Invoke(1, c.to);  // another finger: not this swipe
    TouchSignals::OnTouchEnded.Invoke(0, c.to);
    EXPECT_EQ(up, c.up);
    EXPECT_EQ(down, c.down);
  }
  // The handlers write to the locals up and down, which vanish with this test while the events
  // live on.
  EventsManager::OnSwipeUp.Unsubscribe(onUp);
  EventsManager::OnSwipeDown.Unsubscribe(onDown);

  GameObject* preview = GameObject::Create("Preview");
  auto* rotation = GameObject::Create("Drag")->AddComponent<UIDragRotation>();
  rotation->geoRotation = preview;
  rotation->accelerateRotation = 30;
  rotation->slowRotation = 3;
  PointerEventData drag;
  drag.delta = {40, 0};
  // This frame fixes the time step OnDrag works with: 40 * 30 / 60 gives the 20 expected below.
  Frame(1.0 / 60);
  rotation->OnDrag(drag);
  EXPECT_NEAR(rotation->lastDeltaX, 20, 1e-3);
  float previous = rotation->lastDeltaX;
  int frames = 0;
  // The frame limit ends the loop if the spin never dies out; the check for 0 after it then fails
  // instead of the test hanging.
  while (rotation->lastDeltaX != 0 && frames < 10000) {
    Frame(1.0 / 60);
    ++frames;
    EXPECT_LT(std::fabs(rotation->lastDeltaX), std::fabs(previous) + 1e-6);
    previous = rotation->lastDeltaX;
  }
  EXPECT_EQ(rotation->lastDeltaX, 0) << "stops once below 0.1";
  EXPECT_GT(frames, 10);
  EXPECT_NE(preview->transform().localRotation(), Quaternion::Identity());
  rotation->ResetRotation();
  EXPECT_EQ(preview->transform().localRotation(), Quaternion::Identity());
}

TEST_F(SmallBehavioursTest, SingleCopiesUnparentingLayersAndThePalette) {
  // A Ref tests false once its object is destroyed, which is how the removal of the second copy is
  // seen.
  Ref<DestroyMeIfExist> first = GameObject::Create("Music")->AddComponent<DestroyMeIfExist>();
  Ref<DestroyMeIfExist> second = GameObject::Create("Music")->AddComponent<DestroyMeIfExist>();
  EXPECT_TRUE(first);
  EXPECT_FALSE(second) << "a second copy removes itself while the first lives";
  // Once the first copy is gone its place is free, so the third survives and becomes the instance.
  Object::Destroy(first->gameObject());
  Ref<DestroyMeIfExist> third = GameObject::Create("Music")->AddComponent<DestroyMeIfExist>();
  EXPECT_TRUE(third);
  EXPECT_EQ(DestroyMeIfExist::instance, third);
  // The instance is static, so the last copy is destroyed rather than left for a later test.
  Object::Destroy(third->gameObject());

  GameObject* props = GameObject::Create("Props");
  GameObject* lamp = GameObject::Create("Lamp", &props->transform());
  lamp->AddComponent<Unparent>();
  EventsManager::CastLoadSceneProps();
  EXPECT_EQ(lamp->transform().parent(), nullptr);

  // Add returns the layer's ID; the component is given only the name and has to arrive at the same
  // ID.
  const int32_t popup = SortingLayers::Current().Add("Popup");
  GameObject* o = GameObject::Create("Dropdown");
  auto* canvas = o->AddComponent<Canvas>();
  auto* setter = o->AddComponent<DropdownFuck>();
  setter->canvas = canvas;
  setter->layer = "Popup";
  Frame();
  EXPECT_EQ(canvas->sortingLayerID, popup);

  UIParameters palette;
  EXPECT_EQ(UIParameters::Names().front(), std::string("kidColor"));
  EXPECT_EQ(UIParameters::Names().back(), std::string("rewardRanktrophiesNoClaimed"));
  palette.Set("fragmentMitic", {1, 0, 1, 1});
  palette.Set("fragmentEpic", {0, 1, 0, 1});
  // Common and Omega both read fragmentMitic here, while Epic has its own entry.
  EXPECT_EQ(palette.GetFragmentColor(GameInfoData::Rarity::Common), (Color{1, 0, 1, 1}));
  EXPECT_EQ(palette.GetFragmentColor(GameInfoData::Rarity::Omega), (Color{1, 0, 1, 1}));
  EXPECT_EQ(palette.GetFragmentColor(GameInfoData::Rarity::Epic), (Color{0, 1, 0, 1}));
  Color c;
  EXPECT_FALSE(palette.TryGet("noSuchColor", c));
}

}  // namespace
}  // namespace ht::test
