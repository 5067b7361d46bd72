// The scripted tutorial's director: the phase table's transitions on the events it waits
// for, a jump after the chest lesson that changes nothing, route steps only on the
// scripted horror's own arrival, the HORROR button not clickable through the hunt and
// the drop area hidden all through, the camera lesson's turn across 0/360 degrees, the
// guide file refused with its reason, and the guide's handles on the goal.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>

#include "client/view/world/tutorial_director.h"
#include "platform/engine/game_object.h"
#include "platform/engine/tests/test_engine.h"
#include "platform/simengine/simulation.h"
#include "simulation/model/events.h"

namespace ht::test {
namespace {

using P = TutorialGameDirector::Phase;

class TutorialDirectorTest : public EngineTest {
 protected:
  TutorialDirectorTest() : sim(GameDefinition{}, SimulationConfig{}), frame(sim.CreateInitialFrame()) {
    TutorialGameDirector::guideFile = std::string(HT_SOURCE_DIR) + "/data/maps/tutorial_house/tutorial_house.tutorial.json";
    director = GameObject::Create("Director")->AddComponent<TutorialGameDirector>();
    director->localCharacter = EntityRef{1, 1};
    director->_listEnemies = {EntityRef{2, 1}, EntityRef{3, 1}};
  }
  ~TutorialDirectorTest() override { TutorialGameDirector::guideFile.clear(); }
  void Hear(const EventBase& e) { director->HandleEvent(frame, e); }

  Simulation sim;
  ht::Frame frame;
  TutorialGameDirector* director = nullptr;
  const EntityRef you{1, 1}, bot0{2, 1}, bot1{3, 1};
};

TEST_F(TutorialDirectorTest, EachPhaseIsEnteredOnlyOnWhatItWaitsFor) {
  ASSERT_TRUE(director->refusal.empty()) << director->refusal;
  // From the fly-over's end to the chest: camera turned, obstacle at hand, the jump's end.
  director->gameState = GameDirector::GameState::Game;
  director->DoUpdate(0.016f, nullptr);
  EXPECT_EQ(director->phase, P::Camera);
  const Quaternion start = Quaternion::Euler(0, 10, 0), turned = Quaternion::Euler(0, 90, 0);
  director->_lastPlayerRotation = start;
  director->DoUpdate(0.016f, &turned);
  EXPECT_EQ(director->phase, P::Movement);
  Hear(EventCharacterEndJump(you));
  EXPECT_EQ(director->phase, P::Movement) << "a jump before the jump lesson changes nothing";
  director->EnterPhase(P::Jump);
  Hear(EventCharacterEndJump(bot0));
  EXPECT_EQ(director->phase, P::Jump) << "another character's jump";
  Hear(EventCharacterEndJump(you));
  EXPECT_EQ(director->phase, P::Chest);
  // The table's entries on their events, in order; an event of another phase is ignored.
  struct Step {
    std::function<void()> hear;
    P expected;
  };
  const Step steps[] = {
      {[&] { Hear(EventCharacterPickItem(you, {}, PickItemType::Weapon, 1, 0, 0)); }, P::Chest},
      {[&] { Hear(EventCharacterOpenChestAction(bot0, {})); }, P::Chest},
      {[&] { Hear(EventCharacterOpenChestAction(you, {})); }, P::Loot},
      {[&] { Hear(EventCharacterPickItem(you, {}, PickItemType::HealKit, 0, 0, 0)); }, P::Loot},
      {[&] { Hear(EventCharacterPickItem(you, {}, PickItemType::Weapon, 1, 0, 0)); }, P::Crouch},
      {[&] { Hear(EventCharacterDoDamage(bot0, you, FP(5), {}, false)); }, P::Crouch},
      {[&] { Hear(EventCharacterDoDamage(bot0, you, FP(5), {}, false)); }, P::Heal},
      {[&] { Hear(EventCharacterDoHeal(you, FP(0), false, true, 1, 0)); }, P::Heal},
      {[&] { Hear(EventCharacterDoHeal(you, FP(20), false, true, 1, 0)); }, P::Shot},
      {[&] { Hear(EventPlayerDefeated(bot1, bot0, true, false)); }, P::Shot},
      {[&] { Hear(EventPlayerDefeated(you, bot0, true, false)); }, P::DefeatLoot},
      {[&] { Hear(EventCharacterPickItem(you, {}, PickItemType::Weapon, 1, 0, 0)); }, P::DefeatLoot},
      {[&] { Hear(EventCharacterPickItem(you, {}, PickItemType::Ammo, 0, 0, 0)); }, P::DefeatLoot},
      {[&] { for (int i = 0; i < 2; ++i) Hear(EventCharacterPickItem(you, {}, PickItemType::POC, 0, 0, 0)); },
       P::DefeatLoot},
      {[&] { Hear(EventCharacterPickItem(you, {}, PickItemType::POC, 0, 0, 0)); }, P::DefendEnemy},
      {[&] { Hear(EventCharacterHideInClosetAction(you, {})); }, P::DefendEnemy},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    steps[i].hear();
    EXPECT_EQ(director->phase, steps[i].expected) << "step " << i;
  }
  // A jump after the chest lesson sends nothing back.
  Hear(EventCharacterEndJump(you));
  EXPECT_EQ(director->phase, P::DefendEnemy);
  director->EnterPhase(P::AppearVesperine);  // bot 1's health is the frame's (read from the match)
  director->EnterPhase(P::Hide);
  Hear(EventCharacterHideInClosetAction(bot1, {}));
  EXPECT_EQ(director->phase, P::HoldHide) << "any character hiding ends the hide lesson";
  // The scripted horror's route moves on only at bot 1's own arrivals.
  const int32_t at = director->_currentIdPosition;
  Hear(EventOnIATargetReached(bot0));
  EXPECT_EQ(director->_currentIdPosition, at);
  Hear(EventOnIATargetReached(bot1));
  EXPECT_EQ(director->_currentIdPosition, at + 1);
  director->_currentIdPosition = 5;
  Hear(EventOnIATargetReached(bot1));
  EXPECT_EQ(director->phase, P::ExitHide);
  Hear(EventPlayerDefeated(you, bot1, true, false));
  EXPECT_EQ(director->phase, P::LootLast);
  Hear(EventCharacterPickItem(you, {}, PickItemType::POC, 0, 0, 0));
  EXPECT_EQ(director->phase, P::SummonHorror);
  Hear(EventCharacterTurnIntoBoss(you, true, 0, 0));
  EXPECT_EQ(director->phase, P::FindKid);
  Hear(EventTutorialTriggerEnter(you, 6));
  EXPECT_EQ(director->phase, P::FindKid) << "trigger 6 belongs to the crouch lesson";
  Hear(EventTutorialTriggerEnter(you, 17));
  EXPECT_EQ(director->phase, P::KillKid);
  Hear(EventPlayerDefeated(you, EntityRef{4, 1}, true, true));
  EXPECT_EQ(director->phase, P::CancelSummon);
  Hear(EventCharacterTurnIntoBoss(you, false, 0, 0));
  EXPECT_EQ(director->phase, P::GoPortal);
  EXPECT_EQ(director->_arrowIndex, 8) << "the arrow reached its last target";
  EXPECT_EQ(director->_waypointIndex, 5);
}

TEST_F(TutorialDirectorTest, TheHuntCannotBeCancelledAndNothingIsDroppedInTheTutorial) {
  // The lessons' last word on each on-screen object, as the app's hook hears it.
  struct Word {
    bool shown = true, touchable = true;
  };
  std::map<std::string, Word> words;
  TutorialGameDirector::showControl = [&](const std::string& c, bool shown, bool touchable) {
    words[c] = {shown, touchable};
  };
  struct Unhook {
    ~Unhook() { TutorialGameDirector::showControl = nullptr; }
  } unhook;
  const std::string horror = "ButtonHorrorSummon", drop = "PanelHud/Hud/WeaponDropArea";
  struct Row {
    P phase;
    bool touchable;  // the HORROR button (shown in each)
  };
  for (const Row& row : {Row{P::SummonHorror, true}, Row{P::FindKid, false}, Row{P::KillKid, false},
                         Row{P::CancelSummon, true}, Row{P::GoPortal, true}}) {
    director->EnterPhase(row.phase);
    ASSERT_TRUE(words.count(horror) && words.count(drop));
    EXPECT_TRUE(words[horror].shown) << static_cast<int>(row.phase);
    EXPECT_EQ(words[horror].touchable, row.touchable) << static_cast<int>(row.phase);
    EXPECT_FALSE(words[drop].shown) << "no slot is dragged in the tutorial, so nothing is dropped";
  }
  // The HUD outlives the tutorial: its drop area is let go for the matches after it.
  Object::Destroy(director->gameObject());
  director = nullptr;
  EXPECT_TRUE(words[drop].shown);
}

TEST_F(TutorialDirectorTest, TheCameraLessonCountsATurnAcrossZeroAsTheFewDegreesItIs) {
  director->EnterPhase(P::Camera);
  const Quaternion a = Quaternion::Euler(0, 355, 0), b = Quaternion::Euler(0, 5, 0);
  director->_lastPlayerRotation = a;
  director->DoUpdate(0.016f, &b);
  EXPECT_NEAR(director->_amountCameraChange, 10.0f, 0.1f);
  EXPECT_EQ(director->phase, P::Camera);
}

TEST(TutorialGuideTest, AGuideFileWithTooFewEntriesIsRefusedWithItsReason) {
  struct Case {
    const char* text;
    const char* reason;
  };
  const Case cases[] = {
      {"[]", "not a JSON object"},
      {R"({"targetWaypoints": []})", "'arrowTargets' is missing"},
      {R"({"arrowTargets": [[0,0,0]]})", "'arrowTargets' lists 1 points, the script reaches 9"},
  };
  for (const Case& c : cases) {
    TutorialGuideData guide;
    std::string error;
    EXPECT_FALSE(guide.Parse(c.text, error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

TEST(TutorialGuideTest, OnTheGoalTheHandlesCollapseAndAFacingAwayWithWallsAroundKeepsThePath) {
  GuidePath path;
  path.simpleShown = true;
  path.complexShown = false;
  path.Aim({2, 0, 2}, {1, 0, 1});
  path.Anchor({2, 0, 2});
  path.Reshape({0, 0, 1}, {1, 0, 0}, {1, 0, 0});
  for (const Vector3& p : path.pathSimple) {
    EXPECT_FALSE(std::isnan(p.x) || std::isnan(p.z));
    EXPECT_NEAR(p.x, 2, 1e-5);
  }
  const Vector3 b = GuidePath::PlayerWeight({0, 0, 1}, {0, 0, 1}, {1, 0, 0}, true, true, true);
  EXPECT_EQ(b, (Vector3{0, 0, 1}));
}

}  // namespace
}  // namespace ht::test
