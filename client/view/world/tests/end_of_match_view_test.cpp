// Spectating after a defeat (who is watched first, next and previous skipping the
// defeated and wrapping, the guards that keep the current point) and the end cinematic's
// stage (lengths, the freeze of horror 1001's blow, a replaced cinematic, a scene that
// goes mid-cinematic).
#include <gtest/gtest.h>

#include <vector>

#include "client/foundation/events_manager.h"
#include "client/foundation/hub_scope.h"
#include "client/view/characters/player_view.h"
#include "client/view/world/end_cinematic.h"
#include "client/view/world/spectate_points.h"
#include "platform/engine/game_object.h"
#include "platform/engine/tests/test_engine.h"

namespace ht::test {
namespace {

int cinematicsEnded = 0;
void CountEnd() { ++cinematicsEnded; }

TEST(SpectateStepTest, NextAndPreviousSkipTheDefeatedAndWrapAround) {
  const struct {
    const char* name;
    std::vector<bool> dead;
    int32_t current;
    int32_t next, previous;
  } cases[] = {
      {"neighbours alive", {false, false, false, false}, 1, 2, 0},
      {"the next one defeated is skipped", {false, false, true, false}, 1, 3, 0},
      {"from the last to the first", {false, true, false, false}, 3, 0, 2},
      {"from the first back to the last", {false, false, true, false}, 0, 1, 3},
      {"over several defeated, both ways", {false, true, true, false, true}, 0, 3, 3},
      {"only the current one lives: kept", {true, false, true}, 1, 1, 1},
      {"no current point: from the first", {false, false, false}, -1, 1, 2},
      {"the current one defeated: on to the living", {false, true, false}, 1, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SpectatePoints::Step(c.dead, c.current, true), c.next);
    EXPECT_EQ(SpectatePoints::Step(c.dead, c.current, false), c.previous);
  }
  EXPECT_EQ(SpectatePoints::Step({}, 0, true), -1);  // no point at all
}

class EndOfMatchViewTest : public EngineTest {
 protected:
  EndOfMatchViewTest() {
    points = GameObject::Create("MatchWorld")->AddComponent<SpectatePoints>();
    for (uint32_t i = 0; i < 4; ++i) {
      views.push_back(GameObject::Create("Character")->AddComponent<PlayerView>());
      points->Add(views.back(), EntityRef{int32_t(i + 10), 1});
    }
  }
  EntityRef E(uint32_t i) const { return EntityRef{int32_t(i + 10), 1}; }
  SpectatePoints* points = nullptr;
  std::vector<PlayerView*> views;
};

TEST_F(EndOfMatchViewTest, SpectatingStartsOnTheKillerAndMovesOverTheLivingOnly) {
  points->Add(views[2], E(2));  // a bot's view announced again stays one point
  EXPECT_EQ(points->Points().size(), 4u);
  points->SetInit(E(2));
  EXPECT_EQ(points->CurrentEntity(), E(2));
  points->MarkDead(E(3));
  points->Next();  // 3 is defeated: on to 0
  EXPECT_EQ(points->CurrentEntity(), E(0));
  points->Previous();  // back over 3 to 2
  EXPECT_EQ(points->CurrentEntity(), E(2));
  // A view that went counts as defeated.
  Object::Destroy(views[0]->gameObject());
  Frame();
  points->Next();
  EXPECT_EQ(points->CurrentEntity(), E(1));
  // With one living point left, the buttons keep it.
  points->MarkDead(E(2));
  points->Next();
  EXPECT_EQ(points->CurrentEntity(), E(1));
  points->Previous();
  EXPECT_EQ(points->CurrentEntity(), E(1));
}

TEST_F(EndOfMatchViewTest, AKillerWhoIsNoPointStartsOnTheFirstAndAnEmptyListHasNone) {
  points->SetInit(EntityRef{99, 1});
  EXPECT_EQ(points->CurrentEntity(), E(0));
  auto* empty = GameObject::Create("Other")->AddComponent<SpectatePoints>();
  empty->SetInit(E(1));
  empty->Next();
  empty->Previous();
  empty->ActiveVirtualCam();
  EXPECT_EQ(empty->CurrentEntity(), EntityRef::None());
  EXPECT_FALSE(empty->virtualCamEnabled());
}

TEST_F(EndOfMatchViewTest, TheCinematicShowsForItsSceneLengthAfterItsDelay) {
  EXPECT_FLOAT_EQ(EndCinematicStage::Duration({1, 0, 0, EndCinematicScene::KidWin}), 4.0f);
  EXPECT_FLOAT_EQ(EndCinematicStage::Duration({1, 0, 0, EndCinematicScene::KidEndWorld}), 7.133333f);
  EXPECT_FLOAT_EQ(EndCinematicStage::Duration({1, 0, 0, EndCinematicScene::KidWinPortal}), 13.667f);
  EXPECT_FLOAT_EQ(EndCinematicStage::Duration({1000, 0, 0, EndCinematicScene::HorrorDeath}), 3.5f);
  EXPECT_FLOAT_EQ(EndCinematicStage::Duration({1001, 0, 0, EndCinematicScene::HorrorDeath}), 10.47f);
  // Horror 1001's blow freezes the picture from 1.5 s on, fully after 3 s.
  const EndCinematic blow{1001, 0, 0, EndCinematicScene::HorrorDeath};
  EXPECT_EQ(EndCinematicStage::FreezeAt(blow, 1.0f), 0.0f);
  EXPECT_FLOAT_EQ(EndCinematicStage::FreezeAt(blow, 2.25f), 0.5f);
  EXPECT_FLOAT_EQ(EndCinematicStage::FreezeAt(blow, 6.0f), 1.0f);
  EXPECT_EQ(EndCinematicStage::FreezeAt({1000, 0, 0, EndCinematicScene::HorrorDeath}, 2.0f), 0.0f);

  auto* stage = GameObject::Create("SceneExternalAnim")->AddComponent<EndCinematicStage>();
  int finished = 0;
  cinematicsEnded = 0;
  HubScope hub;
  hub.On(EventsManager::OnEndCinematic, HubHandler<>(&CountEnd));
  const int& ended = cinematicsEnded;
  EndCinematic win{2, 7, 9, EndCinematicScene::KidWin, false, 4.0f};
  stage->Play(win, [&] { ++finished; });
  for (int i = 0; i < 7; ++i) Frame(0.5);  // 3.5 s: still waiting for its delay
  EXPECT_TRUE(stage->Playing());
  EXPECT_FALSE(stage->Shown());
  for (int i = 0; i < 3; ++i) Frame(0.5);
  EXPECT_TRUE(stage->Shown());
  for (int i = 0; i < 9; ++i) Frame(0.5);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(ended, 1);
  EXPECT_FALSE(stage->Playing());
}

TEST_F(EndOfMatchViewTest, AReplacedCinematicNeverCallsBackAndOneCutByItsSceneEndsThere) {
  auto* stage = GameObject::Create("SceneExternalAnim")->AddComponent<EndCinematicStage>();
  int first = 0, second = 0;
  cinematicsEnded = 0;
  HubScope hub;
  hub.On(EventsManager::OnEndCinematic, HubHandler<>(&CountEnd));
  const int& ended = cinematicsEnded;
  stage->Play({1001, 5, 6, EndCinematicScene::HorrorDeath, true, 0.0f}, [&] { ++first; });
  for (int i = 0; i < 6; ++i) Frame(0.5);
  EXPECT_GT(stage->Freeze(), 0.0f);
  stage->Play({2, 7, 9, EndCinematicScene::KidWin, false, 0.0f}, [&] { ++second; });
  EXPECT_EQ(stage->Freeze(), 0.0f);  // the first one's freeze went with it
  for (int i = 0; i < 12; ++i) Frame(0.5);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);

  // The scene goes mid-cinematic: the cinematic ends with it, its callback never runs.
  stage->Play({1001, 5, 6, EndCinematicScene::HorrorDeath, true, 0.0f}, [&] { ++first; });
  for (int i = 0; i < 6; ++i) Frame(0.5);
  const int before = ended;
  Object::Destroy(stage->gameObject());
  for (int i = 0; i < 30; ++i) Frame(0.5);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(ended, before + 1);
  EXPECT_EQ(EndCinematicStage::instance, nullptr);
}

}  // namespace
}  // namespace ht::test
