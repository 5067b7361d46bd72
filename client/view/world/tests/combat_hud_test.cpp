// The HUD's combat feedback and teammate views: the crosshair's lock colour (once per
// change), its shapes and hit indicator, the damage marks (direction, fade by elapsed
// time, the oldest reused, a clear that empties the used list), the duo card and the
// teammates' name tags.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "client/online/entity_view.h"
#include "client/view/characters/damage_character.h"
#include "client/view/characters/friend_info_game.h"
#include "client/view/characters/tests/scripted_match.h"
#include "client/view/world/combat_hud.h"
#include "platform/engine/game_object.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/transform.h"
#include "platform/engine/ui_graphics.h"
#include "simulation/model/events.h"

namespace ht::test {
namespace {

using Frame_ = ht::Frame;

// A scripted match with a crosshair, a damage panel and three characters on hand. Each test
// registers its scripted changes with At before it starts the match, then runs to a frame and
// looks at the views.
class CombatHudTest : public ScriptedMatchTest {
 protected:
  static Image* MakeImage(const char* name) { return GameObject::Create(name)->AddComponent<Image>(); }
  AimTarget* MakeAim() {
    GameObject* root = GameObject::Create("Crosshair");
    // Kept inactive while it is built, so that the crosshair wakes only when its shapes, cross
    // images and hit indicator are all in place.
    root->SetActive(false);
    auto* aim = root->AddComponent<AimTarget>();
    aim->transformAim = root->AddComponent<RectTransform>();
    aim->transformAim->sizeDelta = {128, 128};
    for (int i = 0; i < 3; ++i) aim->targetAims.push_back(GameObject::Create("Shape", &root->transform()));
    aim->cross = {MakeImage("Cross0"), MakeImage("Cross1")};
    GameObject* hit = GameObject::Create("Hit");
    aim->hitIndicator = hit->AddComponent<CanvasGroup>();
    aim->hitIndicatorRectTransform = hit->AddComponent<RectTransform>();
    aim->hitIndicators = {MakeImage("HitPart")};
    root->SetActive(true);
    return aim;
  }
  void MakeShooters() {
    // The three entities exist only once frame 2 has run. Until then me, foe and mate are empty,
    // which is why later steps capture this and read them when they run.
    At(2, [this](Frame_& f) {
      me = MakeCharacter(f, 1);
      foe = MakeCharacter(f, 0);
      mate = MakeCharacter(f, 0);
      f.Get<CharacterFields>(me)->teamId = QString24("blue");
      f.Get<CharacterFields>(mate)->teamId = QString24("blue");
      f.Get<CharacterFields>(foe)->teamId = QString24("red");
      f.Get<CharacterFields>(mate)->nickName = QString32("Mate");
    });
  }
  // Starts the match and watches our character once it exists.
  void StartWatchingMe() {
    Start();
    RunTo(2);
    // Has to follow RunTo(2): before it, me would be copied while still empty.
    watched = me;
  }
  // A damage panel with `count` marks, made inactive and woken as a scene's would be.
  PanelDamage* MakeDamagePanel(int count) {
    GameObject* panelObject = GameObject::Create("DamagePanel");
    panelObject->SetActive(false);
    auto* panel = panelObject->AddComponent<PanelDamage>();
    for (int i = 0; i < count; ++i) {
      GameObject* m = GameObject::Create("Mark", &panelObject->transform());
      auto* marker = m->AddComponent<DamageMarker>();
      marker->damageMark = m->AddComponent<Image>();
      panel->damageMarks.push_back(marker);
    }
    panelObject->SetActive(true);
    return panel;
  }
  EntityRef me, foe, mate;
};

TEST_F(CombatHudTest, TheCrosshairTurnsRedOncePerLockChangeAndShowsOneShapeAtATime) {
  MakeShooters();
  // The lock is set at frame 5 and cleared at 20, so the checks at 6, 12 and 21 fall after the
  // lock, in the middle of it and after its end.
  At(5, [this](Frame_& f) { f.Get<CharacterFields>(me)->autoFireEntity = foe; });
  At(20, [this](Frame_& f) { f.Get<CharacterFields>(me)->autoFireEntity = EntityRef{}; });
  AimTarget* aim = MakeAim();
  StartWatchingMe();
  RunTo(6);
  EXPECT_EQ(aim->cross[0]->color, aim->red);
  // Painted over: a view that recoloured every frame would paint it red again.
  aim->cross[0]->color = {0, 0, 1, 1};
  RunTo(12);
  // The lock still holds at frame 12, so the blue survives only if nothing was painted since the
  // change.
  EXPECT_EQ(aim->cross[0]->color, (Color{0, 0, 1, 1}));
  RunTo(21);
  EXPECT_EQ(aim->cross[1]->color, Color::White());

  aim->SetAimType(2);
  EXPECT_FALSE(aim->targetAims[0]->activeSelf());
  EXPECT_TRUE(aim->targetAims[2]->activeSelf());
  // Shapes are numbered 0 to 2; 7 and -1 try both sides of that range.
  aim->SetAimType(7);  // no such shape: nothing changes
  aim->SetAimType(-1);
  EXPECT_EQ(aim->aimSelected, 2);
  EXPECT_TRUE(aim->targetAims[2]->activeSelf());
}

TEST_F(CombatHudTest, AHitByTheWatchedCharacterShowsTheIndicatorYellowForAHeadShot) {
  MakeShooters();
  At(4, [this](Frame_& f) { f.Events().Raise<EventCharacterDoDamage>(me, foe, FP::FromInt(10), FPVector3{}, QBoolean(true)); });
  // The reverse hit carries false for the head shot. If the crosshair took it as its own, the
  // yellow checked at frame 7 would be gone.
  At(6, [this](Frame_& f) { f.Events().Raise<EventCharacterDoDamage>(foe, me, FP::FromInt(10), FPVector3{}, QBoolean(false)); });
  AimTarget* aim = MakeAim();
  StartWatchingMe();
  RunTo(4);
  EXPECT_EQ(aim->hitIndicators[0]->color, aim->yellow);
  EXPECT_GT(aim->hitIndicator->alpha, 0.9f);
  RunTo(7);  // a hit on the watched character is no hit of its own
  EXPECT_EQ(aim->hitIndicators[0]->color, aim->yellow);
  // Frames are counted from the hit at 4: the indicator has its full width of 180 after 25 of them
  // and has faded out after 100.
  RunTo(4 + 25);
  EXPECT_NEAR(aim->hitIndicatorRectTransform->sizeDelta.x, 180, 0.5f);
  RunTo(4 + 100);
  EXPECT_NEAR(aim->hitIndicator->alpha, 0, 1e-3f);
}

TEST_F(CombatHudTest, DamageMarksPointAtTheAttackerFadeByTimeAndTheOldestIsReused) {
  // Hides the fixture's entity of the same name. This test needs only a transform to measure
  // angles from, and no match is started.
  GameObject* me = GameObject::Create("Me");
  // Facing +z: an attacker to the east is 90 degrees one way, to the west the other.
  const float east = DamageMarker::GetAngle(me->transform(), {5, 0, 0});
  const float west = DamageMarker::GetAngle(me->transform(), {-5, 0, 0});
  // The sign is left open and only required to be opposite for the two sides, since it depends on
  // which way the mark is turned on the screen.
  EXPECT_NEAR(std::fabs(east), 90, 1e-3f);
  EXPECT_NEAR(east, -west, 1e-3f);
  EXPECT_NEAR(DamageMarker::GetAngle(me->transform(), {0, 0, 5}), 0, 1e-3f);
  EXPECT_EQ(DamageMarker::GetAngle(me->transform(), {0, 0, 0}), 0);  // one point: no direction

  PanelDamage* panel = MakeDamagePanel(2);
  // Marks fade over the same second at any frame rate.
  panel->damageMarks[0]->ShowDamage({1, 0, 0});
  // 27 frames of 1/30 s are 0.9 s, just short of the one-second fade.
  for (int i = 0; i < 27; ++i) engine->RunFrame(1.0 / 30.0);
  EXPECT_TRUE(panel->damageMarks[0]->Fading());
  // Showing the mark again restarts its fade, so the second run is measured from zero as well.
  panel->damageMarks[0]->ShowDamage({1, 0, 0});
  // 108 frames of 1/120 s are again 0.9 s; the 20 frames after them bring it to about 1.07 s, past
  // the end. A fade counted in frames would not pass at both rates.
  for (int i = 0; i < 108; ++i) engine->RunFrame(1.0 / 120.0);
  EXPECT_TRUE(panel->damageMarks[0]->Fading());
  for (int i = 0; i < 20; ++i) engine->RunFrame(1.0 / 120.0);
  EXPECT_FALSE(panel->damageMarks[0]->Fading());

  panel->DisableDamageMarks();
  EXPECT_TRUE(panel->usedMarks.empty());
}

TEST_F(CombatHudTest, HitsTakeTheFreeMarksThenTheOldestAndUnseenAttackersShowNone) {
  MakeShooters();
  At(4, [this](Frame_& f) {
    // All three hits arrive in one frame, so the marks must be handed out in the order of the
    // events and not by their age in time.
    for (int i = 0; i < 3; ++i) f.Events().Raise<EventCharacterDoDamage>(foe, me, FP::FromInt(i + 1), FPVector3{}, QBoolean(false));
    // An attacker with no view (none in the match) shows nothing.
    f.Events().Raise<EventCharacterDoDamage>(EntityRef{999, 1}, me, FP::FromInt(9), FPVector3{}, QBoolean(false));
  });
  PanelDamage* panel = MakeDamagePanel(2);
  StartWatchingMe();
  RunTo(4);
  // Three hits, two marks: the third took the first (oldest) mark.
  ASSERT_EQ(panel->usedMarks.size(), 2u);
  // The used list runs from oldest to newest. Two hits make it {0, 1}; the third takes mark 0 from
  // the front and puts it at the back, giving {1, 0}. Had the attacker without a view taken a mark
  // too, the order would be {0, 1} again.
  EXPECT_EQ(panel->usedMarks[0], panel->damageMarks[1]);
  EXPECT_EQ(panel->usedMarks[1], panel->damageMarks[0]);
  panel->DisableDamageMarks();
  EXPECT_TRUE(panel->usedMarks.empty());
  // Clearing also switches the mark's object off, so nothing stays on the screen.
  EXPECT_FALSE(panel->damageMarks[0]->gameObject()->activeSelf());
}

TEST_F(CombatHudTest, TheDuoCardReadsTheTeammateWithoutDividingByZero) {
  // The fraction of a second is not shown, and the seconds are padded to two digits.
  EXPECT_EQ(FriendInfoUI::DyingText(7.4f), "0:07");
  EXPECT_EQ(FriendInfoUI::DyingText(23.2f), "0:23");
  MakeShooters();
  At(3, [this](Frame_& f) {
    auto* c = f.Get<CharacterFields>(mate);
    c->currentHealthPoints = FP::FromInt(50);
    // Health is 50 here, so a plain division by the maximum would give infinity instead of the 0
    // expected below.
    c->maxHealthPoints = FP{};  // a zero maximum: an empty bar
  });
  At(6, [this](Frame_& f) {
    auto* c = f.Get<CharacterFields>(mate);
    c->isDying = QBoolean(true);
    // 74 / 10 is the 7.4 seconds tried above, so the card has to read 0:07.
    c->timeDying = FP::FromRatio(74, 10);
  });
  GameObject* card = GameObject::Create("DuoCard");
  auto* duo = card->AddComponent<FriendInfoUI>();
  duo->nameFriend = GameObject::Create("Name", &card->transform())->AddComponent<Text>();
  duo->lifeBar = GameObject::Create("Life", &card->transform())->AddComponent<Image>();
  duo->timerDying = GameObject::Create("Timer", &card->transform())->AddComponent<Text>();
  duo->arrows = GameObject::Create("Arrows", &card->transform());
  Start();
  RunTo(2);
  // The teammate exists from frame 2, and the card is set up before the changes at 3 and 6, so it
  // has to pick them up by itself.
  duo->Setup(mate);
  RunTo(4);
  EXPECT_EQ(duo->nameFriend->text, "Mate");
  EXPECT_EQ(duo->lifeBar->fillAmount, 0);
  RunTo(7);
  EXPECT_EQ(duo->timerDying->text, "0:07");
  EXPECT_TRUE(duo->arrows->activeSelf()) << "nobody heals it: the arrows ask for help";
}

TEST_F(CombatHudTest, NameTagsShowOnlyOverTheWatchedCharactersLivingTeammates) {
  MakeShooters();
  // Set well after the check at frame 3, so the tag is seen shown first and then gone.
  At(10, [this](Frame_& f) { f.Get<CharacterFields>(mate)->isKilled = QBoolean(true); });
  Start();
  RunTo(3);
  watched = me;
  // The tag is a component on each character's own view, so it can be asked for only after that
  // view has been made.
  auto tag = [this](EntityRef e) { return runner.views.ViewOf(e)->gameObject()->GetComponent<FriendInfoGame>(); };
  for (EntityRef e : {me, foe, mate}) tag(e)->Setup(e);  // as each character view does once announced
  EXPECT_FALSE(tag(me)->Shown()) << "never over the watched character";
  EXPECT_FALSE(tag(foe)->Shown()) << "never over another team";
  EXPECT_TRUE(tag(mate)->Shown());
  EXPECT_EQ(tag(mate)->textName, "Mate");
  RunTo(12);
  EXPECT_FALSE(tag(mate)->Shown()) << "a defeated teammate loses its tag";
}

TEST_F(CombatHudTest, DamageNumbersComeOutOneAFrameInOrderAndReachFartherForMoreDamage) {
  MakeShooters();
  At(4, [this](Frame_& f) {
    for (int i = 1; i <= 3; ++i) f.Events().Raise<EventCharacterDoDamage>(me, foe, FP::FromInt(i * 10), FPVector3{}, QBoolean(false));
  });
  // The target is killed one frame before the last hit, so that hit finds it already defeated.
  At(8, [this](Frame_& f) { f.Get<CharacterFields>(foe)->isKilled = QBoolean(true); });
  At(9, [this](Frame_& f) { f.Events().Raise<EventCharacterDoDamage>(me, foe, FP::FromInt(99), FPVector3{}, QBoolean(false)); });
  StartWatchingMe();
  // The numbers belong to the view of the character that is hit, not to the attacker's.
  auto* numbers = runner.views.ViewOf(foe)->gameObject()->GetComponentInChildren<DamageCharacter>();
  ASSERT_NE(numbers, nullptr);
  // 0.4 of damage reaches 0.06 farther than none, and anything of 1 or more 0.15.
  const float none = numbers->NumberPosition(0, 0, 0.5f, 0, false).y;
  // Both differences fit 0.15 times the damage, with the damage held to at most 1: 0.4 * 0.15 =
  // 0.06, while 30 counts as 1 and gives 0.15.
  EXPECT_NEAR(numbers->NumberPosition(0, 0, 0.5f, 0.4f, false).y - none, 0.06f, 1e-4f);
  EXPECT_NEAR(numbers->NumberPosition(0, 0, 0.5f, 30, false).y - none, 0.15f, 1e-4f);
  std::vector<std::string> shown;
  // Notes each text the first time an active number carries it, so shown ends in order of
  // appearance. Matching by text works because the three amounts differ. Six frames leave some to
  // spare for three numbers.
  for (int frame = 0; frame < 6; ++frame) {
    engine->RunFrame(1.0 / 60.0);
    for (DamageNumber* n : numbers->listDamageTexts)
      if (n->gameObject()->activeSelf() && std::find(shown.begin(), shown.end(), n->text) == shown.end())
        shown.push_back(n->text);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"10", "20", "30"}));
  RunTo(60);
  // Goes through the inactive numbers too, not just those on the screen at frame 60.
  for (DamageNumber* n : numbers->listDamageTexts) EXPECT_NE(n->text, "99") << "a killed target shows nothing";
}

}  // namespace
}  // namespace ht::test
