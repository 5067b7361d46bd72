/*
 * Checks the timing rules of the base panel class: showing, hiding, delays, callbacks,
 * deactivation and destruction. Make builds a bare panel in code with the settings under test, and
 * each test then steps the engine by frames and looks at the panel between the steps. The hard
 * cases are a show and a hide that overlap, where the later call must cancel what the earlier one
 * still had pending. Two tests also check that a panel leaves shared places, the director's last
 * shown panel and the clear event, when it goes.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "client/foundation/events_manager.h"
#include "client/foundation/tests/client_fixture.h"
#include "client/menus/panel_registry.h"
#include "client/menus/panel_show_message.h"
#include "client/menus/panel_transitions.h"
#include "client/online/flow/menu_director.h"
#include "platform/engine/game_object.h"
#include "platform/engine/panel_library.h"
#include "platform/engine/resources.h"
#include "platform/engine/transform.h"
#include "platform/engine/ui_graphics.h"

namespace ht::test {
namespace {

// A panel of the base class with the settings a test gives it.
class PanelTest : public ClientTest {
 protected:
  // The CanvasGroup and the Content child are made before ApplySettings, because the fades work on
  // the group's alpha and the punch setting names the child to scale.
  PanelTransitions* Make(PanelTransitionSettings::Style show, PanelTransitionSettings::Style hide, float fadeTime,
                         bool destroyWhenHide = false) {
    GameObject* o = GameObject::Create("Panel");
    o->AddComponent<CanvasGroup>();
    GameObject::Create("Content", &o->transform());
    auto* panel = o->AddComponent<PanelTransitions>();
    PanelTransitionSettings s;
    s.show = show;
    s.hide = hide;
    s.fadeTime = fadeTime;
    s.destroyWhenHide = destroyWhenHide;
    s.punch = "Content";
    panel->ApplySettings(s);
    return panel;
  }
  static float Alpha(PanelTransitions* p) { return p->gameObject()->GetComponent<CanvasGroup>()->alpha; }
  void Seconds(double s) {
    for (int i = 0; i < static_cast<int>(s * 60 + 0.5); ++i) Frame();
  }
  using Style = PanelTransitionSettings::Style;
};

TEST_F(PanelTest, APanelShownDuringItsHidesFadeStaysShown) {
  for (bool destroy : {false, true}) {
    PanelTransitions* panel = Make(Style::Fade, Style::Fade, 0.5f, destroy);
    // The Ref turns false when the panel is destroyed. The raw pointer cannot tell, so it may be
    // used only after the Ref has been checked.
    Ref<PanelTransitions> alive(panel);
    panel->Show(0);
    Seconds(1);
    EXPECT_FLOAT_EQ(Alpha(panel), 1);
    int hidden = 0;
    panel->Hide(false, 0, [&] { ++hidden; });
    Seconds(0.3);  // half way through the fade out
    panel->Show(0);
    Seconds(2);  // well past the hide's deactivation (0.6 s) and destruction (0.7 s)
    ASSERT_TRUE(alive) << "destroy " << destroy << ": the show cancels the hide's destruction";
    EXPECT_TRUE(panel->gameObject()->activeSelf()) << "destroy " << destroy;
    EXPECT_TRUE(panel->isShowing);
    EXPECT_FLOAT_EQ(Alpha(panel), 1);
    // The hide was cut off before its end, so its callback is dropped rather than run late, when
    // the panel is showing again.
    EXPECT_EQ(hidden, 0) << "the cancelled hide never reports";
    Object::Destroy(panel->gameObject());
  }
}

TEST_F(PanelTest, APanelHiddenBeforeItsDelayedShowStaysHidden) {
  PanelTransitions* panel = Make(Style::None, Style::None, 0);
  panel->gameObject()->SetActive(false);
  // The show is split in two: isShowing is set by the call itself, while the object becomes active
  // only after the delay.
  panel->Show(0.5f);
  EXPECT_TRUE(panel->isShowing) << "showing from the call on";
  EXPECT_FALSE(panel->gameObject()->activeSelf());
  panel->Hide();
  // Twice the show's delay. A hide that left the pending show in place would find the panel active
  // again by now.
  Seconds(1);
  EXPECT_FALSE(panel->gameObject()->activeSelf());
}

TEST_F(PanelTest, EveryHideStyleCallsBackOnceAndADestroyingPanelGoesOnce) {
  // The first three fields are what goes in: the style, destroyWhenHide and the first argument of
  // Hide. The last two are the state expected two seconds later.
  struct Case {
    Style hide;
    bool destroy;
    bool obligue;
    bool active;   // after the hide has played
    bool alive;
  } cases[] = {
      {Style::Scale, false, false, true, true},   // nothing moves; it calls back at once
      {Style::None, false, false, false, true},
      {Style::None, true, false, false, false},
      {Style::Fade, false, false, false, true},
      {Style::Fade, true, false, false, false},
      {Style::Fade, true, true, false, false},
      {Style::Punch, true, false, false, true},  // a punch only deactivates
  };
  for (const Case& c : cases) {
    // Hidden twice: a hide that ends at once reports at once; a timed one is replaced by
    // the second hide's. No callback ever runs twice.
    PanelTransitions* panel = Make(Style::None, c.hide, 0.4f, c.destroy);
    Ref<PanelTransitions> alive(panel);
    panel->Show(0);
    Frame();
    // Separate counters show which of the two hides reported, not just that one did.
    int first = 0, second = 0;
    panel->Hide(c.obligue, 0, [&] { ++first; });
    panel->Hide(c.obligue, 0, [&] { ++second; });
    Seconds(2);
    const std::string what = "hide " + std::to_string(static_cast<int>(c.hide)) + " destroy " + std::to_string(c.destroy);
    // These hides finish within the call, so the first callback has already run when the second
    // hide comes. For the others, such as a 0.4 second fade, the second hide replaces the first,
    // whose count stays 0.
    const bool atOnce = c.hide == Style::Scale || (c.hide == Style::None && !c.destroy) || c.obligue;
    EXPECT_EQ(first, atOnce ? 1 : 0) << what;
    EXPECT_LE(second, 1) << what;
    // Whichever hide wins, someone must be told: the two counts together are never 0.
    EXPECT_GE(first + second, 1) << what;
    // The panel survives some of the cases, such as a fade without destruction, and is then
    // inactive or still active. The forced hide has to work from either state.
    if (alive) {
      panel->HideForceDestroy();
      Seconds(2);
      EXPECT_FALSE(alive) << what << ": HideForceDestroy destroys whatever the style left";
    }
  }
  // The callback of a hide that nothing follows runs, once, for each style.
  for (const Case& c : cases) {
    PanelTransitions* panel = Make(Style::None, c.hide, 0.4f, c.destroy);
    Ref<PanelTransitions> alive(panel);
    panel->Show(0);
    Frame();
    int called = 0;
    panel->Hide(c.obligue, 0, [&] { ++called; });
    Seconds(2);
    const std::string what = "hide " + std::to_string(static_cast<int>(c.hide)) + " destroy " + std::to_string(c.destroy);
    EXPECT_EQ(called, 1) << what;
    EXPECT_EQ(static_cast<bool>(alive), c.alive) << what;
    // The panel may be read only while it is alive; in the destroying cases the pointer no longer
    // leads to an object.
    if (alive) EXPECT_EQ(panel->gameObject()->activeSelf(), c.active) << what;
    if (alive) Object::Destroy(panel->gameObject());
  }
}

TEST_F(PanelTest, ThePunchesAndTheFadeFollowTheirTimes) {
  PanelTransitions* panel = Make(Style::Punch, Style::Punch, 0.4f);
  panel->Show(0);
  Seconds(0.05);
  EXPECT_GT(panel->panelPunch->transform().localScale().x, 1) << "it punches";
  // About 0.45 seconds after the show in all, past the 0.4 second punch, so the scale must be back
  // at exactly 1.
  Seconds(0.4);
  EXPECT_FLOAT_EQ(panel->panelPunch->transform().localScale().x, 1) << "and settles";
  panel->Hide();
  // Rounds to 10 frames, about 0.167 seconds, just short of fadeTime / 2 = 0.2. Six more frames
  // take it past that point.
  Seconds(0.17);
  EXPECT_LT(panel->panelPunch->transform().localScale().x, 1) << "it shrinks";
  Seconds(0.1);
  EXPECT_FALSE(panel->gameObject()->activeSelf()) << "gone after fadeTime / 2";

  PanelTransitions* fade = Make(Style::Fade, Style::Fade, 0.5f);
  // The two delays add up: the object becomes active 0.5 seconds after the call and its fade
  // begins at 0.7. The checks fall at 0.45, 0.55 and 1.05 seconds, one in each stage.
  fade->delayShow = 0.2f;
  fade->gameObject()->SetActive(false);
  fade->Show(0.5f);
  Seconds(0.45);
  EXPECT_FALSE(fade->gameObject()->activeSelf());
  Seconds(0.1);
  EXPECT_TRUE(fade->gameObject()->activeSelf());
  EXPECT_FLOAT_EQ(Alpha(fade), 0) << "the fade waits for delay + delayShow";
  Seconds(0.5);
  EXPECT_GT(Alpha(fade), 0);
}

TEST_F(PanelTest, ADestroyedPanelIsNeverTheLastShown) {
  GameObject* menu = GameObject::Create("MenuDirector");
  auto* director = menu->AddComponent<MenuDirector>();
  PanelTransitions* panel = Make(Style::None, Style::None, 0, true);
  panel->Show(0);
  EXPECT_EQ(director->lastPanelShow, panel);
  Object::Destroy(panel->gameObject());
  // Checked with no frame in between, so the director must not go on offering a destroyed panel
  // even until the next frame.
  EXPECT_EQ(director->lastPanelShow, nullptr);
}

TEST_F(PanelTest, APanelLeavesTheClearEventWhenItStops) {
  PanelTransitions* panel = Make(Style::None, Style::None, 0);
  // Set before Show, since the panel joins the event as it is shown.
  panel->HideOnClear = true;
  panel->Show(0);
  EXPECT_EQ(EventsManager::OnClearMainMenu.Count(), 1u);
  // The panel hides at once and leaves the event while the event is still being cast, so the cast
  // has to allow its listeners to go during the call.
  EventsManager::CastClearMainMenu();
  EXPECT_FALSE(panel->gameObject()->activeSelf());
  EXPECT_EQ(EventsManager::OnClearMainMenu.Count(), 0u) << "inactive panels do not listen";
  // Showing makes the panel active and listening again, so this time it leaves by being destroyed
  // instead of hidden.
  panel->Show(0);
  Object::Destroy(panel->gameObject());
  EXPECT_EQ(EventsManager::OnClearMainMenu.Count(), 0u);
}

}  // namespace
}  // namespace ht::test
