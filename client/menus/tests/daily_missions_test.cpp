// The main menu's daily-missions carousel: which missions it offers (not the done ones; a
// finished pass-only mission of a player without the pass still counts), the arrows
// wrapping around with the page dots following, the card (text, progress, bar, pass badge,
// glow), the coming-soon face with no dots or arrows, the reset countdown, and the
// carousel going with the main menu (its subscriptions end when the menu hides).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/foundation/events_manager.h"
#include "client/foundation/tarvosk_utils.h"
#include "client/foundation/tests/client_fixture.h"
#include "client/foundation/update_manager.h"
#include "client/menus/daily_missions.h"
#include "client/menus/headless_menus.h"
#include "client/menus/panel_registry.h"
#include "client/menus/ui_palette.h"
#include "client/online/flow/menu_director.h"
#include "client/online/game_version_manager.h"
#include "client/profile/challenges_manager.h"
#include "client/profile/player_manager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/panel_library.h"
#include "platform/engine/tween.h"
#include "platform/engine/ui_controls.h"
#include "platform/engine/ui_graphics.h"

namespace ht::test {
namespace {

using Mission = PlayerDataBase::Challenge;
using C = EnumsID::Challenges;

// Experience is ten times the id, so the Exp text on the card tells which mission is drawn: id 1
// reads "10". A `pass` mission counts as done only when it is finished and the season pass is
// bought.
Mission MakeMission(int32_t id, C kind, int32_t variable, int32_t progress, bool pass = false) {
  Mission m;
  m.id = id;
  m.idChallenges = static_cast<int32_t>(kind);
  m.variable = variable;
  m.progress = progress;
  m.exp = 10 * id;
  m.withBattlePass = pass;
  return m;
}

// Runs the carousel inside the real menu panels with a headless menu on top. The registry is the
// shared one, so whatever a test opens has to be cleared before the next test starts.
class DailyMissionsTest : public ClientTest {
 protected:
  DailyMissionsTest() {
    PanelLibrary::LoadFolder(std::filesystem::path(HT_SOURCE_DIR) / "data" / "ui", engine->resources());
    GameObject* app = GameObject::Create("App");
    app->AddComponent<UpdateManager>();  // the hub's per-frame event
    player = app->AddComponent<PlayerManager>();
    feed = app->AddComponent<GameVersionManager>();
    GameObject::Create("MenuDirector")->AddComponent<MenuDirector>();
    RegisterMenuPanels(registry);
    MenuPanels::Install(&menus);
  }
  // The body runs before the members are destroyed, so the installed pointer to `menus` is
  // withdrawn while that object still exists. Clearing the registry then keeps this test's panels
  // out of the next one.
  ~DailyMissionsTest() override {
    MenuPanels::Install(nullptr);
    registry.Clear();
  }
  // Opens the main menu as a whole, since the carousel comes up with it, and gives it 20 frames to
  // settle. The result can be null, so callers assert on it before use.
  ChallengeSetter* OpenMenu() {
    menus.MainShow(0);
    for (int i = 0; i < 20; ++i) Frame();
    return registry.Instance<ChallengeSetter>(ChallengeSetter::kPanel, false);
  }
  // Looks at the whole parent chain: a widget that is active itself still counts as hidden when
  // its card face or the menu above it is off.
  bool Shown(ChallengeSetter& c, const std::string& path) { return c.WidgetObject(path)->activeInHierarchy(); }
  std::string CardText(ChallengeSetter& c, const std::string& path) {
    return c.WidgetObject("Card/Challenge/" + path)->GetComponent<Text>()->text;
  }
  // Per dot: '-' hidden, '*' lit (the mission shown), 'o' another open mission.
  std::string Dots(ChallengeSetter& c) {
    // A dot's state is read from its colour, so the lit dot is the one that has exactly the
    // palette's current-mission colour. With three missions open and the first shown, the six dots
    // read "*oo---".
    const UIParameters& palette = ui_palette::Get();
    std::string dots;
    for (Image* dot : c.listCounters) {
      if (!dot->gameObject()->activeSelf()) dots += '-';
      else dots += dot->color == palette.Get("circleCurrentChallenge") ? '*' : 'o';
    }
    return dots;
  }
  bool ArrowsShown(ChallengeSetter& c) {
    // An arrow counts as shown only when it both takes clicks and is fully opaque. The two arrows
    // must agree, which is why one result can stand for the pair.
    const bool prev = c.previousChallengeButton->interactable &&
                      c.previousChallengeButton->gameObject()->GetComponent<CanvasGroup>()->alpha == 1.0f;
    const bool next =
        c.nextChallengeButton->interactable && c.nextChallengeButton->gameObject()->GetComponent<CanvasGroup>()->alpha == 1.0f;
    EXPECT_EQ(prev, next);
    // Not shown has to mean fully transparent: a previous arrow left half faded fails here instead
    // of passing as hidden.
    if (!prev) {
      EXPECT_EQ(c.previousChallengeButton->gameObject()->GetComponent<CanvasGroup>()->alpha, 0.0f);
      EXPECT_FALSE(c.nextChallengeButton->interactable);
    }
    return prev;
  }

  PanelRegistry& registry = PanelRegistry::Get();
  HeadlessMenus menus;
  PlayerManager* player = nullptr;
  GameVersionManager* feed = nullptr;
};

TEST_F(DailyMissionsTest, TheCarouselOffersTheOpenMissionsAndItsArrowsWrapAroundWithTheDots) {
  // Has to be false before the menu opens, because it is what keeps the finished mission 3 among
  // the open ones.
  player->data.seasonManager.currentSeason.purchased = false;
  player->data.dailyChallenges.listChallenges = {
      MakeMission(1, C::_0_Kill_X_players, 5, 2),
      MakeMission(2, C::_5_Open_X_chests, 3, 3),        // done: not offered
      MakeMission(3, C::_1_Play_X_games, 2, 4, true),   // pass-only, finished, no pass: still open
      MakeMission(4, C::_35_Do_X_damage, 100, 0)};
  ChallengeSetter* carousel = OpenMenu();
  ASSERT_NE(carousel, nullptr);
  ASSERT_TRUE(carousel->gameObject()->activeInHierarchy()) << "shown with the main menu";
  // Missions 1, 3 and 4 of the four; mission 2 is finished and needs no pass.
  EXPECT_EQ(carousel->OpenCount(), 3);
  EXPECT_TRUE(ArrowsShown(*carousel));
  EXPECT_EQ(CardText(*carousel, "Name"), ChallengesManager::GetChallengeTranslate(player->data.dailyChallenges.listChallenges[0]));
  EXPECT_EQ(CardText(*carousel, "Amount"), "2/5");
  EXPECT_EQ(CardText(*carousel, "Exp"), "10");
  EXPECT_FLOAT_EQ(carousel->challengeItem->fillAmount->fillAmount, 0.4f);
  EXPECT_EQ(carousel->challengeItem->fillAmount->color, ui_palette::Get().Get("pinkColor"));
  EXPECT_FALSE(Shown(*carousel, "Card/Challenge/SeasonPass"));
  EXPECT_EQ(Dots(*carousel), "*oo---");

  struct Step {
    const char* press;
    int32_t id;
    const char* dots;
  };
  // Previous from the first shows the last; next from the last shows the first.
  const Step steps[] = {{"ButtonPrevious", 4, "oo*---"}, {"ButtonNext", 1, "*oo---"},
                        {"ButtonNext", 3, "o*o---"}, {"ButtonNext", 4, "oo*---"}, {"ButtonNext", 1, "*oo---"}};
  // Dots follow the place among the open missions, not the id: mission 3 lights the second dot
  // because mission 2 is skipped. The presses walk 4, 1, 3, 4, 1, so the loop ends back on mission
  // 1.
  for (const Step& s : steps) {
    registry.FindButton(std::string(ChallengeSetter::kPanel) + "/" + s.press)->onClick.Invoke();
    SCOPED_TRACE(std::string(s.press) + " to " + std::to_string(s.id));
    EXPECT_EQ(carousel->challengeItem->challenge.id, s.id);
    EXPECT_EQ(Dots(*carousel), s.dots);
    EXPECT_TRUE(Tweens::IsTweening(ChallengeSetter::kPunchId)) << "each press punches the carousel";
  }
  // Long enough for the last press's punch to run out; the scale can only be checked after that.
  for (int i = 0; i < 20; ++i) Frame();
  EXPECT_FALSE(Tweens::IsTweening(ChallengeSetter::kPunchId));
  EXPECT_FLOAT_EQ(carousel->transform().localScale().x, 1.0f) << "the punch ends where it started";

  // The pass-only mission: its badge, its glow once finished, the bar full past the target.
  registry.FindButton(std::string(ChallengeSetter::kPanel) + "/ButtonNext")->onClick.Invoke();
  EXPECT_EQ(carousel->challengeItem->challenge.id, 3);
  EXPECT_TRUE(Shown(*carousel, "Card/Challenge/SeasonPass"));
  EXPECT_TRUE(Shown(*carousel, "Card/Challenge/Glow"));
  // The text keeps the real count while the bar stops at full: 4 of 2 would be a fill of 2, and 1
  // is expected.
  EXPECT_EQ(CardText(*carousel, "Amount"), "4/2");
  EXPECT_FLOAT_EQ(carousel->challengeItem->fillAmount->fillAmount, 1.0f);
  EXPECT_EQ(carousel->challengeItem->fillAmount->color, ui_palette::Get().Get("completedFillColor"));

  // With the pass bought that mission is done: a season change redraws the carousel.
  player->data.seasonManager.currentSeason.purchased = true;
  // No frame runs between the event and the checks, so the redraw has to happen while the event is
  // being cast.
  EventsManager::CastChangeSeason();
  EXPECT_EQ(carousel->OpenCount(), 2);
  // Mission 3 was second in the list. Once it drops out, missions 1 and 4 remain, and the second
  // place now belongs to mission 4.
  EXPECT_EQ(Dots(*carousel), "o*----");
  EXPECT_EQ(carousel->challengeItem->challenge.id, 4);
}

TEST_F(DailyMissionsTest, WithoutAnOpenMissionTheCardShowsItsComingSoonFaceWithoutDotsOrArrows) {
  // The only mission is at 5 of 5 and is not pass-only, so nothing is left to offer.
  player->data.dailyChallenges.listChallenges = {MakeMission(1, C::_0_Kill_X_players, 5, 5)};
  ChallengeSetter* carousel = OpenMenu();
  ASSERT_NE(carousel, nullptr);
  EXPECT_TRUE(Shown(*carousel, "Card/ComingSoon"));
  EXPECT_FALSE(Shown(*carousel, "Card/Challenge"));
  EXPECT_EQ(Dots(*carousel), "------");
  EXPECT_FALSE(ArrowsShown(*carousel));
  // A faded arrow must also be out of reach: the registry lookup that the other tests press
  // through finds no button here.
  EXPECT_EQ(registry.FindButton(std::string(ChallengeSetter::kPanel) + "/ButtonNext"), nullptr);

  // A mission that progresses in the menu redraws it: one open mission, one dot, no arrows.
  player->data.dailyChallenges.listChallenges.push_back(MakeMission(2, C::_1_Play_X_games, 3, 1));
  // The mission is added to the player's list before the event goes out, since the carousel
  // redraws at once and must already find it there.
  EventsManager::CastUpdateChallenge(player->data.dailyChallenges.listChallenges.back());
  EXPECT_TRUE(Shown(*carousel, "Card/Challenge"));
  EXPECT_FALSE(Shown(*carousel, "Card/ComingSoon"));
  EXPECT_EQ(Dots(*carousel), "*-----");
  // With a single open mission the arrows would only lead back to the same card, so they stay
  // hidden.
  EXPECT_FALSE(ArrowsShown(*carousel));
}

TEST_F(DailyMissionsTest, TheResetCountsDownEachFrameAndTheCarouselStopsListeningWhenTheMenuHides) {
  // The test sets the feed's clock by hand, which makes the countdown exact: from 10:00 to the
  // 12:30 reset is 2h 30m.
  ASSERT_TRUE(TarvoskUtils::TryParseDateString("2026-05-01 10:00:00", feed->currentTime));
  player->data.dailyChallenges.dateDaily = "2026-05-01 12:30:00";
  player->data.dailyChallenges.listChallenges = {MakeMission(1, C::_0_Kill_X_players, 5, 0)};
  ChallengeSetter* carousel = OpenMenu();
  ASSERT_NE(carousel, nullptr);
  Text* timer = carousel->challengesTimer;
  EXPECT_EQ(timer->text, "<color=#989898>2h 30m</color>");
  // 45 seconds before the reset. The text changes only through the per-frame update, hence the
  // single frame, and under a minute it shows seconds alone.
  ASSERT_TRUE(TarvoskUtils::TryParseDateString("2026-05-01 12:29:15", feed->currentTime));
  Frame();
  EXPECT_EQ(timer->text, "<color=#989898>45s</color>");

  // The menu hides with an animation, so frames must pass before the carousel is inactive.
  menus.MainHideAnim();
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_FALSE(carousel->gameObject()->activeInHierarchy()) << "it goes with the main menu";
  // A carousel still listening would now write "1h 30m"; the old "45s" staying in place shows that
  // its per-frame subscription has ended.
  ASSERT_TRUE(TarvoskUtils::TryParseDateString("2026-05-01 11:00:00", feed->currentTime));
  Frame();
  EXPECT_EQ(timer->text, "<color=#989898>45s</color>") << "no countdown while hidden";
  // Shown again it redraws and counts down again.
  ChallengeSetter* again = OpenMenu();
  // Reopening reuses the same panel, so the `timer` pointer taken earlier still points at the live
  // text.
  EXPECT_EQ(again, carousel);
  EXPECT_EQ(timer->text, "<color=#989898>1h 30m</color>");
}

}  // namespace
}  // namespace ht::test
