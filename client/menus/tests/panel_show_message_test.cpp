/*
 * Runs the small shared panels from the project's own UI data: message boxes, the preload curtain,
 * the toast and the wait overlay. The fixture loads the data folder, then registers the four
 * panels on one canvas, and tests reach them through their static calls or the registry. Time
 * passes only when a test runs frames, so each wait is chosen to fall before or after a known
 * moment of a transition. Callbacks count into local variables, which shows both that they ran and
 * how often.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "client/foundation/tests/client_fixture.h"
#include "client/menus/menu_widgets.h"
#include "client/menus/panel_registry.h"
#include "client/menus/panel_show_message.h"
#include "client/menus/panel_wait.h"
#include "client/profile/profile_screens.h"
#include "client/services/ads_controller.h"
#include "platform/engine/event_system.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/game_object.h"
#include "platform/engine/panel_library.h"
#include "platform/engine/transform.h"
#include "platform/engine/ui_controls.h"
#include "platform/engine/ui_graphics.h"

namespace ht::test {
namespace {

using Type = PanelShowMessage::PanelMessageType;

class SmallPanelsTest : public ClientTest {
 protected:
  // The folder is loaded before the panels are added so that their descriptions are there when a
  // test first asks for one. PerUse makes the message box a new panel on each call; the other
  // three are added without it.
  SmallPanelsTest() {
    PanelLibrary::LoadFolder(std::filesystem::path(HT_SOURCE_DIR) / "data" / "ui", engine->resources());
    canvas = menu_widgets::MakeCanvas(nullptr, "Front", 10);
    auto on = [this] { return canvas; };
    registry.Add<PanelShowMessage>(PanelShowMessage::kPanel, on, PanelRegistry::Options::Screen("message").PerUse());
    registry.Add<PanelPreloadPanel>(PanelPreloadPanel::kPanel, on);
    registry.Add<PanelShowToast>(PanelShowToast::kPanel, on);
    registry.Add<PanelWait>(PanelWait::kPanel, on);
  }
  // This runs after each test, also those that never installed the overlay, so Uninstall has to
  // cope with nothing being installed. It comes before Clear, while the registry still holds the
  // overlay's panel.
  ~SmallPanelsTest() override {
    PanelWait::Uninstall();
    registry.Clear();
  }
  void Seconds(double s) {
    // Adding 0.5 rounds to the nearest whole frame instead of cutting off: 0.1 seconds is 6
    // frames, even if the product falls a hair short of 6.
    for (int i = 0; i < static_cast<int>(s * 60 + 0.5); ++i) Frame();
  }
  static bool Active(PanelShowMessage* box, const char* path) {
    // Reads the object's own flag, not its parents', so it tells what the box chose for this part.
    return box->transform().Find(path)->gameObject()->activeSelf();
  }
  PanelRegistry& registry = PanelRegistry::Get();
  GameObject* canvas = nullptr;
};

TEST_F(SmallPanelsTest, BoxesShowTheirButtonsAndBackgroundsAndEachCountsWhileOpen) {
  int ok = 0, cancel = 0;
  // The last argument is hideOnClick. It is true here, so pressing OK later both runs the action
  // and closes this box.
  PanelShowMessage* one = PanelShowMessage::ShowMessage1Button("Title", "Text", Type::Neutral, ButtonColorType::Ok,
                                                               "OK", [&] { ++ok; }, true);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->Buttons().size(), 1u) << "a one-button box never shows its cancel button";
  EXPECT_TRUE(Active(one, "Window/Backs/Back0"));
  // A neutral box shows the first background alone, while the alert box below shows both.
  EXPECT_FALSE(Active(one, "Window/Backs/Back1"));
  PanelShowMessage* two = PanelShowMessage::ShowMessage2Buttons(
      "Alert", "Text", Type::Alert, ButtonColorType::Ok, "Yes", [&] { ++ok; }, ButtonColorType::Cancel, "No",
      [&] { ++cancel; }, false);
  ASSERT_NE(two, nullptr);
  EXPECT_NE(one, two) << "a new box for every message";
  EXPECT_EQ(two->Buttons().size(), 2u);
  EXPECT_TRUE(Active(two, "Window/Backs/Back0"));
  EXPECT_TRUE(Active(two, "Window/Backs/Back1"));
  // The two buttons were given different colour types, Ok and Cancel, and the type has to reach
  // the image's tint.
  EXPECT_NE(two->transform().Find("Window/Buttons/ButtonOk")->gameObject()->GetComponent<Image>()->color,
            two->transform().Find("Window/Buttons/ButtonCancel")->gameObject()->GetComponent<Image>()->color);
  EXPECT_TRUE(PanelShowMessage::InShow());

  // Without hideOnClick a press runs the action and the box stays.
  two->ButtonActionCancel();
  EXPECT_EQ(cancel, 1);
  EXPECT_TRUE(two->isShowing);
  // Hiding one box leaves the other counted open.
  one->ButtonActionOk();
  EXPECT_EQ(ok, 1);
  EXPECT_TRUE(PanelShowMessage::InShow()) << "the two-button box is still open";
  two->Hide();
  // No frame has run since the hide, so the count of open boxes falls when Hide is called and not
  // when the transition ends. The registry is asked only after a second, when both boxes have
  // gone.
  EXPECT_FALSE(PanelShowMessage::InShow());
  Seconds(1);
  EXPECT_FALSE(registry.Shown(PanelShowMessage::kPanel));
}

TEST_F(SmallPanelsTest, PreloadCallbacksRunOnceEachAndAHideWithoutACurtainOnlyCallsBack) {
  auto* curtain = registry.Instance<PanelPreloadPanel>(PanelPreloadPanel::kPanel);
  ASSERT_NE(curtain, nullptr);
  int hiddenAlone = 0;
  // The curtain was never shown, so there is nothing to wait for. The callback must still run, at
  // once, or a caller waiting on it would be stuck.
  curtain->HidePreload([&] { ++hiddenAlone; });
  EXPECT_EQ(hiddenAlone, 1);
  EXPECT_FALSE(curtain->isShowing) << "nothing hides that never showed";

  int first = 0, second = 0, third = 0, lifted = 0;
  curtain->ShowPreload([&] { ++first; });
  // A second request during the closing must neither replace the first callback nor restart it.
  // Both wait until the curtain is opaque and then run once each.
  curtain->ShowPreload([&] { ++second; });  // while it closes in
  EXPECT_EQ(first + second, 0);
  Seconds(1);
  EXPECT_TRUE(curtain->Opaque());
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1) << "the second request's screen opens too";
  curtain->ShowPreload([&] { ++third; });  // while it is opaque: at once
  EXPECT_EQ(third, 1);
  curtain->HidePreload([&] { ++lifted; });
  // Six frames, half of the 200 ms wait, so the curtain must still be up. The further second
  // covers the rest of the wait and the lifting.
  Seconds(0.1);
  EXPECT_TRUE(curtain->isShowingPreload) << "it waits 200 ms before lifting";
  Seconds(1);
  EXPECT_FALSE(curtain->isShowingPreload);
  EXPECT_EQ(lifted, 1);
  EXPECT_EQ(first + second + third, 3) << "each once";
}

TEST_F(SmallPanelsTest, ANewToastCutsThePreviousOff) {
  auto* toast = registry.Instance<PanelShowToast>(PanelShowToast::kPanel);
  ASSERT_NE(toast, nullptr);
  toast->ShowToast("first");
  // Short enough that the first toast is still rising when the second arrives.
  Seconds(0.2);
  toast->ShowToast("second");
  EXPECT_EQ(toast->ToastText(), "second");
  // One second into the second toast it is still shown. If the first one's ending were not
  // cancelled, it could take the new text away early.
  Seconds(1);
  EXPECT_TRUE(toast->ToastShown());
  Seconds(3);
  EXPECT_FALSE(toast->ToastShown()) << "gone once its rise ends";
}

TEST_F(SmallPanelsTest, TheWaitOverlayCoversTheScreenWhileARequestOrAnAdIsOpenAndTakesEveryTouch) {
  // Has to come before the cases, since this is what ties the overlay to the waits they raise and
  // drop.
  PanelWait::Install();
  int pressed = 0;
  // With hideOnClick false the box stays after a press, so one box serves both cases.
  PanelShowMessage* box = PanelShowMessage::ShowMessage1Button("Title", "Text", Type::Neutral, ButtonColorType::Ok,
                                                               "OK", [&] { ++pressed; }, false);
  ASSERT_NE(box, nullptr);
  Seconds(0.5);
  // Goes through the event system at the button's centre. Calling the button directly would bypass
  // the overlay, which is what the test is about.
  auto press = [&] {
    const Rect r = box->Buttons().front()->gameObject()->GetComponent<RectTransform>()->ScreenRect();
    EventSystem::Current().PointerDown({r.x + r.width / 2, r.y + r.height / 2});
    EventSystem::Current().PointerUp({r.x + r.width / 2, r.y + r.height / 2});
  };
  struct Case {
    const char* who;
    // True raises the wait and false drops it. Each case must drop its own, or the overlay would
    // still be up when the next one starts.
    std::function<void(bool)> hold;
  };
  const Case cases[] = {
      {"a profile request", [](bool up) { up ? ProfileScreens::Get().ShowWait() : ProfileScreens::Get().HideWait(); }},
      {"an ad", [](bool up) { AdsBridge::waitOverlay(up); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.who);
    c.hold(true);
    Seconds(0.5);
    EXPECT_TRUE(PanelWait::Up());
    // The count carries over from case to case, so each compares with its own start: 0 for the
    // first, 1 for the second.
    const int before = pressed;
    press();
    EXPECT_EQ(pressed, before) << "the overlay takes the touch";
    c.hold(false);
    Seconds(0.5);
    EXPECT_FALSE(PanelWait::Up());
    press();
    EXPECT_EQ(pressed, before + 1) << "the screen under it answers again";
  }
}

}  // namespace
}  // namespace ht::test
