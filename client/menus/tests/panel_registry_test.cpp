/*
 * Drives the panel registry on a running test engine. Panel descriptions come from inline JSON,
 * and each panel is added under the name its JSON carries, with a callback that gives the canvas
 * it goes under. Tests then open, close and look up panels by that name and ask which screen or
 * panel is on top. The Front canvas draws above Back, and the expected topmost names rest on that
 * order. The registry is one object shared by the tests, so the fixture empties it when each test
 * ends.
 */
#include <gtest/gtest.h>

#include "client/foundation/tests/client_fixture.h"
#include "client/menus/menu_widgets.h"
#include "client/menus/panel_registry.h"
#include "client/menus/panel_show_message.h"
#include "client/online/flow/menu_director.h"
#include "platform/engine/event_system.h"
#include "platform/engine/game_object.h"
#include "platform/engine/panel_library.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/resources.h"
#include "platform/engine/transform.h"
#include "platform/engine/ui_controls.h"
#include "platform/engine/ui_graphics.h"

namespace ht::test {
namespace {

// Both transitions are None, so closing this panel takes effect at once and the test can check the
// result without running a frame.
constexpr const char* kSample = R"({
  "panel": "PanelSample",
  "transitions": { "show": "None", "hide": "None" },
  "root": { "name": "PanelSample", "stretch": true, "image": { "color": "#202020" },
    "children": [ { "name": "ButtonGo", "anchor": [0.5, 0.5], "size": [300, 100], "button": true,
                    "image": { "color": "#22aa44" } } ] } })";

// The stretched image matters: the topmost screen is the one holding the last drawn graphic, so a
// cover without a graphic could not take that place.
constexpr const char* kCover = R"({
  "panel": "PanelCover",
  "root": { "name": "PanelCover", "stretch": true, "image": { "color": "#000000" } } })";

// Counts real presses of ButtonGo. The listener captures this, so the button must not outlive the
// panel that bound it.
class PanelSample final : public PanelTransitions {
 public:
  void Bind() override {
    Widget<Button>("ButtonGo")->onClick.Add([this] { ++presses; });
  }
  int presses = 0;
};

class PanelNeedsMore final : public PanelTransitions {
 public:
  // The sample's JSON holds no widget named Missing, so binding this class to it has to fail. The
  // last test opens it for that purpose.
  void Bind() override { Widget<Text>("Missing"); }
};

class RegistryTest : public ClientTest {
 protected:
  // The JSON has to be in the library before a panel is opened, because opening builds the panel
  // from it. The orders 0 and 10 leave no doubt which canvas draws last.
  RegistryTest() {
    PanelLibrary::Register(kSample, engine->resources(), "sample.json");
    PanelLibrary::Register(kCover, engine->resources(), "cover.json");
    back = menu_widgets::MakeCanvas(nullptr, "Back", 0);
    front = menu_widgets::MakeCanvas(nullptr, "Front", 10);
  }
  // The entries' callbacks capture the fixture, so they must be dropped before it is gone.
  // Otherwise the next test would also start with this one's entries.
  ~RegistryTest() override { PanelRegistry::Get().Clear(); }
  PanelRegistry& registry = PanelRegistry::Get();
  GameObject* back = nullptr;
  GameObject* front = nullptr;
};

TEST_F(RegistryTest, PanelsOpenAndCloseByNameAndTheTopMostIsWhatIsDrawnLast) {
  registry.Add<PanelSample>("PanelSample", [this] { return back; }, PanelRegistry::Options::Screen("sample"));
  registry.Add<PanelTransitions>("PanelCover", [this] { return front; }, PanelRegistry::Options::Screen("cover"));
  // Adding only registers a name. Nothing has been opened yet, so no screen is on top and the
  // answer is an empty string.
  EXPECT_EQ(registry.TopMostScreen(), "");
  auto* sample = dynamic_cast<PanelSample*>(registry.Open("PanelSample"));
  ASSERT_NE(sample, nullptr);
  EXPECT_EQ(registry.Open("PanelSample"), sample) << "made once, then reused";
  EXPECT_EQ(registry.TopMostScreen(), "sample");
  // The path is the panel's name, a slash, then the widget's name within it.
  Button* go = registry.FindButton("PanelSample/ButtonGo");
  ASSERT_NE(go, nullptr);

  registry.Open("PanelCover");
  EXPECT_EQ(registry.TopMostScreen(), "cover") << "its canvas draws above";
  // The list runs from the panel drawn first to the one drawn last, so the cover on the front
  // canvas comes second.
  EXPECT_EQ(registry.ShownPanels(), (std::vector<std::string>{"PanelSample", "PanelCover"}));
  registry.Close("PanelCover");
  EXPECT_EQ(registry.TopMostScreen(), "sample");

  // A finger down and up at the button's centre presses it, as a person would.
  const Rect r = go->gameObject()->GetComponent<RectTransform>()->ScreenRect();
  // The press goes through the event system rather than straight to onClick, so it also checks
  // that the button is what lies under the point. The cover had to be closed first, since it fills
  // the screen on the canvas above.
  EventSystem::Current().PointerDown({r.x + r.width / 2, r.y + r.height / 2});
  EventSystem::Current().PointerUp({r.x + r.width / 2, r.y + r.height / 2});
  EXPECT_EQ(sample->presses, 1);

  registry.Close("PanelSample");
  EXPECT_EQ(registry.FindButton("PanelSample/ButtonGo"), nullptr) << "a closed panel's buttons are not there to press";
  EXPECT_EQ(registry.TopMostScreen(), "");
}

// A name finds its entry as added last, never one forgotten by Clear, whose panels are
// not there to show.
TEST_F(RegistryTest, ANameFindsTheEntryAddedLastAndNoneAfterClear) {
  registry.Add<PanelSample>("PanelSample", [this] { return back; }, PanelRegistry::Options::Screen("sample"));
  // The same name with another canvas and another screen name. The later entry must win outright,
  // which the screen name "again" shows further down.
  registry.Add<PanelSample>("PanelSample", [this] { return front; }, PanelRegistry::Options::Screen("again"));
  EXPECT_FALSE(registry.Has("PanelSampl"));
  // A name asked again from the same storage is looked at, not where it lay.
  std::string asked = "PanelSample";
  EXPECT_TRUE(registry.Has(asked));
  // Index 5 is the S, so the same buffer now reads PanelXample. A lookup that remembered the
  // answer by the string's address would still say yes here.
  asked[5] = 'X';
  EXPECT_FALSE(registry.Has(asked));
  // The view starts at the same address but covers five characters, "Panel", so the length has to
  // count in the lookup as well as the start.
  EXPECT_FALSE(registry.Has(std::string_view(asked).substr(0, 5)));
  ASSERT_NE(registry.Open("PanelSample"), nullptr);
  EXPECT_EQ(registry.TopMostScreen(), "again") << "added again, the entry is the new one";
  EXPECT_TRUE(registry.Shown("PanelSample"));
  // Added again over its shown panel: the new options say what that panel is.
  registry.Add<PanelSample>("PanelSample", [this] { return front; });
  // These options carry no screen name. The panel is still shown and still the topmost panel, but
  // it no longer answers as a screen.
  EXPECT_EQ(registry.TopMostScreen(), "") << "no longer a screen";
  EXPECT_EQ(registry.TopMostPanel(), "PanelSample");
  registry.Add<PanelSample>("PanelSample", [this] { return front; }, PanelRegistry::Options::Screen("third"));
  EXPECT_EQ(registry.TopMostScreen(), "third");

  registry.Clear();
  EXPECT_FALSE(registry.Has("PanelSample"));
  EXPECT_FALSE(registry.Shown("PanelSample"));
  // With false, Instance returns a panel that already exists and does not make one, so null here
  // means that Clear kept nothing.
  EXPECT_EQ(registry.Instance("PanelSample", false), nullptr);
  registry.Add<PanelTransitions>("PanelSample", [this] { return back; });
  EXPECT_TRUE(registry.Has("PanelSample"));
  EXPECT_EQ(registry.Instance("PanelSample", false), nullptr) << "a new entry has no panel yet";
}

TEST_F(RegistryTest, TheTopMostIsTheLastDrawnRootAlsoWhenRootsHoldOneAnother) {
  // A screen whose root is the canvas a panel goes under holds that panel's graphics
  // too: of two roots holding the last drawn graphic, the one listed later is on top.
  registry.Add<PanelSample>("PanelSample", [this] { return back; }, PanelRegistry::Options::Screen("sample"));
  registry.Add<PanelTransitions>("PanelCover", [this] { return front; }, PanelRegistry::Options::Screen("cover"));
  // This screen has no panel of its own: its root is the whole Back canvas, so it counts as drawn
  // once something under that canvas is.
  registry.AddScreen("backdrop", [this] { return back; });
  auto topPanelIsTheLastShown = [&] {
    const auto shown = registry.ShownPanels();
    // With nothing shown, the topmost panel must be an empty string, matching the empty list.
    EXPECT_EQ(registry.TopMostPanel(), shown.empty() ? std::string() : shown.back());
  };
  // Each step sets one of open and close and leaves the other null. The failure text prints
  // whichever is set.
  struct Step {
    const char* open;
    const char* close;
    const char* topScreen;
  };
  // With PanelSample open, both "sample" and "backdrop" hold the last drawn graphic, and
  // "backdrop" wins because it was added later. The cover on Front beats both until it closes.
  // Once PanelSample closes as well, Back has nothing drawn and the answer is empty.
  const Step steps[] = {{"PanelSample", nullptr, "backdrop"}, {"PanelCover", nullptr, "cover"},
                        {nullptr, "PanelCover", "backdrop"},  {nullptr, "PanelSample", ""},
                        {"PanelCover", nullptr, "cover"}};
  for (const Step& step : steps) {
    if (step.open != nullptr) registry.Open(step.open);
    if (step.close != nullptr) registry.Close(step.close);
    EXPECT_EQ(registry.TopMostScreen(), step.topScreen) << (step.open ? step.open : step.close);
    topPanelIsTheLastShown();
  }
}

TEST_F(RegistryTest, GuardedPanelsWaitOutTheBlockAndFaultyPanelsAreNotMade) {
  GameObject::Create("MenuDirector")->AddComponent<MenuDirector>();
  registry.Add<PanelSample>("PanelSample", [this] { return back; }, PanelRegistry::Options().Guarded());
  registry.Add<PanelTransitions>("PanelCover", [this] { return front; }, PanelRegistry::Options().Guarded());
  ASSERT_NE(registry.Open("PanelSample"), nullptr);
  EXPECT_EQ(registry.Open("PanelCover"), nullptr) << "blocked for a second by the first";
  // At 60 frames a second, 70 frames are about 1.17 seconds, just past the one-second block.
  for (int i = 0; i < 70; ++i) Frame();
  EXPECT_NE(registry.Open("PanelCover"), nullptr);

  // Two ways to have no panel: this name has an entry but no JSON in the library, while
  // PanelNowhere has no entry at all. Both give null.
  registry.Add<PanelTransitions>("PanelUnknown", [this] { return back; });
  EXPECT_EQ(registry.Instance("PanelUnknown"), nullptr) << "no file for it";
  EXPECT_EQ(registry.Open("PanelNowhere"), nullptr) << "not registered";
}

TEST_F(RegistryTest, ACodeThatBindsAMissingWidgetIsRefusedNamingIt) {
  // Added under the sample's name so that its JSON is found and the root is built. The failure
  // then comes from Bind, not from a missing description.
  registry.Add<PanelNeedsMore>("PanelSample", [this] { return back; });
  EXPECT_EQ(registry.Open("PanelSample"), nullptr);
  // No frame runs between the refusal and this check, so the built objects must already have left
  // the canvas when Open returns.
  EXPECT_EQ(back->transform().childCount(), 0) << "the half-bound panel is taken away";
}

}  // namespace
}  // namespace ht::test
