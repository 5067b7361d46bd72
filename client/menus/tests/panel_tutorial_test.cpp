// The menu's tips carousel: its buttons and dots on the first, a middle and the last
// page, the page reports, a quick sideways swipe turning the page where a slow or a
// mostly vertical one does nothing, and the close of a player with a nickname, which
// reports and opens nothing else.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/foundation/tests/client_fixture.h"
#include "client/foundation/ui_touch_report.h"
#include "client/menus/menu_widgets.h"
#include "client/menus/panel_registry.h"
#include "client/menus/panel_tutorial.h"
#include "client/profile/player_manager.h"
#include "platform/engine/event_system.h"
#include "platform/engine/game_object.h"
#include "platform/engine/panel_library.h"
#include "platform/engine/ui_controls.h"
#include "platform/engine/ui_graphics.h"

namespace ht::test {
namespace {

// Opens the carousel as a registered screen and collects its reports in a list, so a test can
// check both what the panel shows and what it reported, in order.
class TipsCarouselTest : public ClientTest {
 protected:
  TipsCarouselTest() {
    PanelLibrary::LoadFolder(std::filesystem::path(HT_SOURCE_DIR) / "data" / "ui", engine->resources());
    canvas = menu_widgets::MakeCanvas(nullptr, "Menu", 10);
    registry.Add<PanelTutorial>(PanelTutorial::kPanel, [this] { return canvas; }, PanelRegistry::Options::Screen("tips"));
    // The sink is set before the panel is opened so that a report made while opening would be
    // caught too. The first test's exact list shows that opening adds none.
    UiTouchReport::sink = [this](const std::string& e) { reports.push_back(e); };
    registry.Open(PanelTutorial::kPanel);
    tips = registry.Instance<PanelTutorial>(PanelTutorial::kPanel, false);
    Settle();
  }
  // Past the panel's fade in.
  void Settle() {
    // Thirty frames are half a second.
    for (int i = 0; i < 30; ++i) Frame();
  }
  ~TipsCarouselTest() override {
    // The sink is static and captures this fixture, so it must be reset before the list it writes
    // to is gone.
    UiTouchReport::sink = nullptr;
    registry.Clear();
  }
  GameObject* Widget(const std::string& path) { return tips->WidgetObject(path); }
  // Also false when a parent is inactive, so it means shown on the panel and not merely switched
  // on.
  bool Shown(const std::string& path) { return Widget(path)->activeInHierarchy(); }
  Color Dot(int i) { return Widget("Steps/Step" + std::to_string(i))->GetComponent<Image>()->color; }
  void Click(const std::string& path) {
    // Invokes the listeners directly, without a touch, so it does not depend on where the button
    // lies. The frame after it lets the panel catch up.
    Widget(path)->GetComponent<Button>()->onClick.Invoke();
    Frame();
  }
  // A finger across the panel by (dx, dy) pixels over `seconds` of frames.
  void Swipe(float dx, float dy, double seconds) {
    PointerEventData down;
    // Both positions start at the same point, so the distance of the swipe is measured from there.
    down.position = down.pressPosition = {900, 500};
    tips->OnPointerDown(down);
    // The time passes between down and up with the finger held, because how long that takes
    // decides whether the movement is a swipe. At 0.2 seconds this is 12 frames.
    for (int i = 0; i < int(seconds * 60); ++i) {
      Frame();
      tips->DoUpdate();
    }
    // Copied from the down event so that pressPosition still holds the start, while position moves
    // by (dx, dy).
    PointerEventData up = down;
    up.position = {down.position.x + dx, down.position.y + dy};
    tips->OnPointerUp(up);
  }

  PanelRegistry& registry = PanelRegistry::Get();
  GameObject* canvas = nullptr;
  PanelTutorial* tips = nullptr;
  std::vector<std::string> reports;
};

TEST_F(TipsCarouselTest, TheButtonsAndDotsFollowThePageAndEachTurnIsReported) {
  ASSERT_NE(tips, nullptr);
  // The table below has one row for each page, so a different number of pages must stop the test
  // here.
  ASSERT_EQ(tips->pages(), 3);
  struct Page {
    bool previous, next, close;
  };
  // The previous button is dimmed and cannot be pressed on the first page, but stays in its place.
  // Next and close take turns instead: close appears only on the last page.
  const Page expected[] = {{false, true, false}, {true, true, false}, {true, false, true}};
  for (int page = 0; page < 3; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    EXPECT_EQ(tips->currentPhase(), page);
    auto* previous = Widget("ButtonPrevious")->GetComponent<Button>();
    EXPECT_EQ(previous->interactable, expected[page].previous);
    EXPECT_FLOAT_EQ(Widget("ButtonPrevious")->GetComponent<CanvasGroup>()->alpha, expected[page].previous ? 1.0f : 0.5f);
    EXPECT_EQ(Shown("ButtonNext"), expected[page].next);
    EXPECT_EQ(Shown("ButtonClose"), expected[page].close) << "the close button takes the next one's place";
    for (int dot = 0; dot < 3; ++dot) EXPECT_EQ(Dot(dot), dot == page ? tips->stepOn : tips->stepOff) << "dot " << dot;
    // Two clicks lead from page 0 to page 2. The last page has no next button to click.
    if (page < 2) Click("ButtonNext");
  }
  // Called directly, since the button is hidden. The page stays at 2, and the list checked below
  // shows that no report is made for a turn that did not happen.
  tips->NextTip();
  EXPECT_EQ(tips->currentPhase(), 2) << "nothing after the last page";
  Click("ButtonPrevious");
  EXPECT_EQ(tips->currentPhase(), 1);
  // The number is the index of the page arrived at: 1 and 2 going forward, then 1 again on the way
  // back.
  EXPECT_EQ(reports, (std::vector<std::string>{"TUTORIALPHASE_1", "TUTORIALPHASE_2", "TUTORIALPHASE_1"}));
  // A page outside the carousel is its nearest end.
  tips->currentPhase(-4);
  // -4 is clamped to 0 and 9 to 2, the last index of three pages.
  EXPECT_EQ(tips->currentPhase(), 0);
  tips->currentPhase(9);
  EXPECT_EQ(tips->currentPhase(), 2);
  // Shown again, it starts on the first page.
  registry.Close(PanelTutorial::kPanel);
  registry.Open(PanelTutorial::kPanel);
  Settle();
  // It was closed on page 2, so this shows that opening resets the page and does not resume where
  // the player left off.
  EXPECT_EQ(tips->currentPhase(), 0);
  EXPECT_FALSE(Shown("ButtonClose"));
}

TEST_F(TipsCarouselTest, OnlyAQuickSidewaysSwipeTurnsThePage) {
  struct Case {
    const char* what;
    float dx, dy;
    double seconds;
    // The page expected after the swipe. A null report means that none may be made.
    int page;
    const char* report;
  };
  // Moving left by 300 goes forward and moving right goes back. The slow case adds 0.3 seconds to
  // the panel's own limit, so it stays too slow if that limit changes. The last case moves 300 up
  // but only 100 sideways, so it does not count as sideways.
  const Case cases[] = {
      {"quick to the left", -300, 40, 0.2, 2, "TUTORIALPHASE_2"},
      {"quick to the right", 300, -40, 0.2, 0, "TUTORIALPHASE_0"},
      {"slow to the left", -300, 0, tips->swipeMaxTime + 0.3, 1, nullptr},
      {"mostly up", -100, 300, 0.2, 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting from the middle page leaves room to turn either way, so a page that stays put was
    // not merely stopped at an end.
    tips->currentPhase(1);
    // Drops the previous case's report, since the list keeps growing through the test.
    reports.clear();
    Swipe(c.dx, c.dy, c.seconds);
    EXPECT_EQ(tips->currentPhase(), c.page);
    EXPECT_EQ(reports, c.report != nullptr ? std::vector<std::string>{c.report} : std::vector<std::string>{});
  }
}

TEST_F(TipsCarouselTest, ClosingAsAPlayerWithANicknameReportsItAndOpensNothingElse) {
  PlayerManager* player = GameObject::Create("Player")->AddComponent<PlayerManager>();
  player->data.tutorialGame = true;
  // The close button is shown on the last page only. Setting the page directly makes no report,
  // which is why the list below holds the close alone.
  tips->currentPhase(2);
  Click("ButtonClose");
  EXPECT_FALSE(registry.Shown(PanelTutorial::kPanel));
  EXPECT_EQ(reports, std::vector<std::string>{"CLOSE_TUTORIAL"});
  EXPECT_FALSE(registry.Shown(PanelTutorial::kNicknamePanel));
}

}  // namespace
}  // namespace ht::test
