/*
 * Drives a horizontal card row with simulated drags and index jumps, and checks which card ends up
 * centred. The fixture builds the scene and logs each index reported through onItemChanged. The
 * test is one continuous sequence: each drag starts from the card where the previous step settled,
 * so reordering steps changes the expected indices.
 */
#include <gtest/gtest.h>

#include "platform/engine/canvas.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/tests/test_engine.h"
#include "platform/engine/transform.h"
#include "platform/engine/ui_graphics.h"
#include "platform/engine/ui_layout.h"
#include "platform/engine/ui_scroll_snap.h"

namespace ht::test {
namespace {

// A 400-wide viewport over a row of four 400-wide cards.
class ScrollSnapTest : public EngineTest {
 protected:
  ScrollSnapTest() {
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
    GameObject* view = GameObject::Create("Viewport", &canvas->transform());
    auto* vr = view->AddComponent<RectTransform>();
    vr->sizeDelta = {400, 300};
    view->AddComponent<Image>();
    view->AddComponent<RectMask2D>();
    GameObject* row = GameObject::Create("Content", &view->transform());
    auto* cr = row->AddComponent<RectTransform>();
    // Both anchors and the pivot share one corner, so sizeDelta is the row's full size: 4 cards ×
    // 400 = 1600.
    cr->anchorMin = cr->anchorMax = {0, 1};
    cr->pivot = {0, 1};
    cr->sizeDelta = {1600, 300};
    row->AddComponent<HorizontalLayoutGroup>();
    for (int i = 0; i < 4; ++i) {
      GameObject* card = GameObject::Create("Card" + std::to_string(i), &row->transform());
      card->AddComponent<RectTransform>()->sizeDelta = {400, 300};
      card->AddComponent<Image>();
    }
    snap = view->AddComponent<ScrollSnap>();
    snap->content = Ref<RectTransform>(cr);
    snap->onItemChanged.Add([this](int i) { changes.push_back(i); });
    centre = {vr->ScreenRect().x + 200, vr->ScreenRect().y + 150};
  }
  // Signed horizontal distance from the card's centre to the viewport's, in screen units; 0 means
  // centred.
  float CardCentreOffset(int i) const {
    Rect card = snap->content->transform().GetChild(i)->gameObject()->GetComponent<RectTransform>()->ScreenRect();
    return card.x + card.width / 2 - centre.x;
  }
  // Steps 30 frames of 1/30 s, one second in total, so a glide must finish within that time.
  void Settle() {
    for (int i = 0; i < 30; ++i) Frame(1.0 / 30);
  }
  ScrollSnap* snap = nullptr;
  Vector2 centre;
  std::vector<int> changes;
};

TEST_F(ScrollSnapTest, ADragSettlesOnTheNearestCardOrFlicksToTheNext) {
  snap->GoTo(0, false);
  EXPECT_NEAR(CardCentreOffset(0), 0, 0.5f);
  // Most of a card to the left: the next card is nearest.
  EventSystem::Current().Drag(centre, {centre.x - 260, centre.y}, 8);
  Settle();
  // After 260 of 400, card 1's centre is 140 away and card 0's is 260.
  EXPECT_EQ(snap->current(), 1);
  EXPECT_NEAR(CardCentreOffset(1), 0, 0.5f) << "centred after the glide";
  // A short flick (over a fifth of a card) still turns one card on.
  EventSystem::Current().Drag(centre, {centre.x - 100, centre.y}, 4);
  Settle();
  // The 100 drag leaves card 1 nearest (100 against 300), so distance alone would not turn the
  // card.
  EXPECT_EQ(snap->current(), 2);
  // Too short a drag goes back.
  EventSystem::Current().Drag(centre, {centre.x + 40, centre.y}, 4);
  Settle();
  EXPECT_EQ(snap->current(), 2);
  EXPECT_NEAR(CardCentreOffset(2), 0, 0.5f);
  snap->GoTo(9);
  Settle();
  EXPECT_EQ(snap->current(), 3) << "clamped to the last card";
  // Exact equality also proves that neither GoTo(0) at the start nor the return to card 2 reported
  // a change.
  EXPECT_EQ(changes, (std::vector<int>{1, 2, 3}));
}

}  // namespace
}  // namespace ht::test
