// The mission widgets: the results list (each mission once with its latest progress, least
// left first, three a page with its label, paging clamped at both ends, rows that take no
// clicks, hidden when nothing changed) and the completion toast (in over 1 s, out after
// 3 s more, two finished at once shown one after the other, none in the menu), and a
// row's menu side (the click each kind of mission takes, its colours, pass badge and lock,
// the ready effect; the pass offer's buy and close roads; a kid already selected only
// closes the rewards screen).
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "client/foundation/tests/client_fixture.h"
#include "client/foundation/ui_touch_report.h"
#include "client/menus/challenge_widgets.h"
#include "client/menus/end_of_match.h"
#include "client/menus/ui_palette.h"
#include "client/menus/menu_widgets.h"
#include "client/menus/panel_registry.h"
#include "client/online/game_manager.h"
#include "client/profile/challenges_manager.h"
#include "client/profile/player_manager.h"
#include "platform/engine/log.h"
#include "platform/engine/particle_system.h"
#include "platform/engine/panel_library.h"
#include "platform/engine/ui_controls.h"
#include "platform/engine/ui_graphics.h"

namespace ht::test {
namespace {

using Mission = PlayerDataBase::Challenge;

Mission MakeMission(int32_t id, int32_t variable, int32_t progress) {
  Mission m;
  m.id = id;
  m.idChallenges = static_cast<int32_t>(EnumsID::Challenges::_0_Kill_X_players);
  m.variable = variable;
  m.progress = progress;
  m.exp = 10 * id;
  return m;
}

class ChallengeWidgetsTest : public ClientTest {
 protected:
  ChallengeWidgetsTest() {
    PanelLibrary::LoadFolder(std::filesystem::path(HT_SOURCE_DIR) / "data" / "ui", engine->resources());
    canvas = menu_widgets::MakeCanvas(nullptr, "CanvasEndOfMatch", 46);
    challenge_widgets::Register(PanelRegistry::Get(), [this] { return canvas; }, [this] { return canvas; });
    app = GameObject::Create("App");
    game = app->AddComponent<GameManager>();
    tracker = app->AddComponent<ChallengesManager>();
  }
  ~ChallengeWidgetsTest() override {
    PanelRegistry::Get().Clear();
    challenge_widgets::Unregister();
  }
  void RunSeconds(double seconds) {
    for (int i = 0, n = static_cast<int>(seconds * 60 + 0.5); i < n; ++i) Frame();
  }
  // The ids on the page shown, top row first.
  std::vector<int32_t> PageIds(const QuestManager& list) const {
    std::vector<int32_t> ids;
    for (const auto& row : list.Rows())
      if (row->gameObject()->activeSelf()) ids.push_back(row->challenge.id);
    return ids;
  }
  Button* Press(const std::string& path) {
    Button* b = PanelRegistry::Get().FindButton(path);
    if (b != nullptr) b->onClick.Invoke();
    return b;
  }

  GameObject* canvas = nullptr;
  GameObject* app = nullptr;
  GameManager* game = nullptr;
  ChallengesManager* tracker = nullptr;
};

TEST_F(ChallengeWidgetsTest, TheResultsListPagesTheChangedMissionsLeastLeftFirstAndTakesNoRowClicks) {
  // Seven missions (ids by what is left: 7 left 7 ... 1 left 1), one reported twice.
  for (int32_t id = 7; id >= 1; --id) QuestManager::AddChallenge(MakeMission(id, 10, 10 - id));
  QuestManager::AddChallenge(MakeMission(7, 10, 10));  // mission 7 again, now finished
  auto* list = dynamic_cast<QuestManager*>(PanelRegistry::Get().Open(QuestManager::kPanel));
  ASSERT_NE(list, nullptr);
  list->Setup();
  EXPECT_EQ(list->PageCount(), 3);
  EXPECT_EQ(list->PageLabel(), "1/3");
  EXPECT_EQ(PageIds(*list), (std::vector<int32_t>{7, 1, 2})) << "the finished one first, then least left";
  EXPECT_EQ(list->Rows()[0]->expBarText->text, "10/10");
  EXPECT_TRUE(list->Rows()[0]->checkIcon->activeSelf());
  EXPECT_FALSE(list->Rows()[1]->checkIcon->activeSelf());
  for (const char* row : {"Row0", "Row1", "Row2"})
    EXPECT_EQ(PanelRegistry::Get().FindButton(std::string("PanelQuestResults/QuestPages/") + row), nullptr) << row;

  struct Step {
    const char* button;
    int32_t page;
    const char* label;
    std::vector<int32_t> ids;
  } steps[] = {
      {"ButtonPrevious", 0, "1/3", {7, 1, 2}},  // before the first page: stays
      {"ButtonNext", 1, "2/3", {3, 4, 5}},
      {"ButtonNext", 2, "3/3", {6}},  // the last page: one row, two hidden
      {"ButtonNext", 2, "3/3", {6}},  // past the last page: stays
      {"ButtonPrevious", 1, "2/3", {3, 4, 5}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.button) + " to " + s.label);
    ASSERT_NE(Press(std::string("PanelQuestResults/QuestPages/") + s.button), nullptr);
    EXPECT_EQ(list->currentPage(), s.page);
    EXPECT_EQ(list->PageLabel(), s.label);
    EXPECT_EQ(PageIds(*list), s.ids);
  }

  // A match that changed no mission: the list is not there at all.
  QuestManager::ResetChallenges();
  list->Setup();
  EXPECT_FALSE(list->gameObject()->activeSelf());
  EXPECT_EQ(PanelRegistry::Get().FindButton("PanelQuestResults/QuestPages/ButtonNext"), nullptr);
  // And the next one that did shows it again.
  QuestManager::AddChallenge(MakeMission(1, 5, 1));
  list->Setup();
  EXPECT_TRUE(list->gameObject()->activeSelf());
  EXPECT_EQ(list->PageLabel(), "1/1");
  EXPECT_EQ(PageIds(*list), (std::vector<int32_t>{1}));
}

TEST_F(ChallengeWidgetsTest, MissionsFinishedTogetherToastOneAfterTheOtherFourSecondsEach) {
  // Finished in the menu: it waits (and the next match's start drops it).
  game->gameState = GameManager::GameState::Menu;
  tracker->OnUpdateChallenge(MakeMission(9, 1, 1));
  EXPECT_FALSE(tracker->isShowingChallenge);
  EXPECT_EQ(ChallengeCompleteUI::instance, nullptr);
  tracker->Init();
  tracker->OnBeginGame();  // play begins: the results' list starts empty
  EXPECT_TRUE(QuestManager::updatedChallenges().empty());

  game->gameState = GameManager::GameState::Game;
  const Mission first = MakeMission(1, 3, 3), open = MakeMission(3, 5, 1);
  Mission second = MakeMission(2, 5, 6);
  second.idChallenges = static_cast<int32_t>(EnumsID::Challenges::_5_Open_X_chests);
  tracker->OnUpdateChallenge(first);
  tracker->OnUpdateChallenge(second);
  tracker->OnUpdateChallenge(open);  // progressed, not finished: listed, no toast
  EXPECT_EQ(QuestManager::updatedChallenges().size(), 3u);
  ChallengeCompleteUI* toast = ChallengeCompleteUI::instance;
  ASSERT_NE(toast, nullptr);
  EXPECT_TRUE(toast->isShowing);
  EXPECT_EQ(toast->InfoText(), ChallengesManager::GetChallengeTranslate(first));
  EXPECT_FLOAT_EQ(toast->ToastX(), ChallengeCompleteUI::kRestX);

  struct Moment {
    double at;  // seconds since the two were finished
    const Mission* shown;  // null: no toast
    bool in;               // at x = 0
  } moments[] = {
      {1.5, &first, true}, {2.9, &first, true}, {3.6, &first, false},
      {5.5, &second, true}, {6.9, &second, true}, {8.5, nullptr, false},
  };
  double now = 0;
  for (const Moment& m : moments) {
    RunSeconds(m.at - now);
    now = m.at;
    SCOPED_TRACE(m.at);
    if (m.shown == nullptr) {
      EXPECT_FALSE(toast->isShowing);
      EXPECT_FALSE(tracker->isShowingChallenge);
      EXPECT_TRUE(tracker->listChallenges.empty());
      EXPECT_FLOAT_EQ(toast->ToastX(), ChallengeCompleteUI::kRestX);
      continue;
    }
    EXPECT_TRUE(toast->isShowing);
    EXPECT_TRUE(tracker->isShowingChallenge);
    EXPECT_EQ(toast->InfoText(), ChallengesManager::GetChallengeTranslate(*m.shown));
    if (m.in) EXPECT_FLOAT_EQ(toast->ToastX(), 0.0f);
    else EXPECT_NE(toast->ToastX(), 0.0f);
  }
}

TEST_F(ChallengeWidgetsTest, InTheMenuARowTakesTheClickItsMissionCallsForAndNoneOnTheResultsScreen) {
  using ParamType = Mission::ParamType;
  auto* player = app->AddComponent<PlayerManager>();
  player->data.kidSelected = 2;
  player->data.horrorSelected = 1000;
  player->data.seasonManager.currentSeason.purchased = false;
  QuestManager::AddChallenge(MakeMission(1, 5, 1));
  auto* list = dynamic_cast<QuestManager*>(PanelRegistry::Get().Open(QuestManager::kPanel));
  ASSERT_NE(list, nullptr);
  list->Setup();
  ChallengeItemUI* row = list->Rows()[0];
  MissionRowScreens& screens = MissionRowScreens::Current();
  std::vector<std::string> seen;
  screens.hideRewards = [&] { seen.push_back("hide rewards"); };
  screens.rewardsQuestTab = [&] { seen.push_back("missions tab"); };
  screens.rewardsPassTab = [&] { seen.push_back("pass tab"); };
  std::function<void(bool, int32_t, int32_t)> buy;
  std::function<void()> close;
  screens.openSeasonPassPopUp = [&](auto onBuy, auto onClose) {
    seen.push_back("pass pop-up");
    buy = onBuy;
    close = onClose;
  };
  screens.buySeasonPass = [&](bool bundle, int32_t level, int32_t exp) {
    seen.push_back("buy " + std::to_string(bundle) + " " + std::to_string(level) + " " + std::to_string(exp));
  };
  std::vector<std::string> touches;
  UiTouchReport::sink = [&](const std::string& e) { touches.push_back(e); };
  const UIParameters& palette = ui_palette::Get();

  struct Case {
    const char* what;
    GameManager::GameState state;
    bool pass;
    int32_t progress;  // of 5
    ParamType param1Type;
    int32_t param1;
    const char* action;
  };
  const Case cases[] = {
      {"a finished pass-only mission", GameManager::GameState::Menu, true, 5, ParamType::Kid, 3, "pass"},
      {"an open pass-only kid mission", GameManager::GameState::Menu, true, 2, ParamType::Kid, 3, "kid"},
      {"a horror's mission", GameManager::GameState::Menu, false, 2, ParamType::Horror, 1001, "horror"},
      {"a kid's finished mission", GameManager::GameState::Menu, false, 7, ParamType::Kid, 3, "kid"},
      {"a mission of no character", GameManager::GameState::Menu, false, 2, ParamType::None, 0, ""},
      {"the results screen", GameManager::GameState::GameOver, true, 5, ParamType::Kid, 3, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    game->gameState = c.state;
    Mission m = MakeMission(4, 5, c.progress);
    m.withBattlePass = c.pass;
    m.param1Type = c.param1Type;
    m.param1 = c.param1;
    row->Setup(m);
    EXPECT_EQ(row->ClickAction(), c.action);
    EXPECT_EQ(row->challengeButton->interactable, *c.action != 0);
    const bool finished = c.progress >= 5;
    EXPECT_EQ(row->seasonPass->activeSelf(), c.pass);
    EXPECT_TRUE(row->seasonPassLock->activeSelf()) << "the pass is not bought";
    EXPECT_EQ(row->barImage->gameObject()->activeSelf(), !c.pass) << "pass-only rows have no bar";
    EXPECT_EQ(row->checkIcon->activeSelf(), finished);
    EXPECT_EQ(row->backImage->sprite->name, finished ? "BgSeasonPassCompleted" : "BgSeasonPass");
    EXPECT_EQ(row->readyVFX->isPlaying(), finished);
    EXPECT_EQ(row->expBarFill->color, palette.Get(finished ? "completedFillColor" : "progressFillColor"));
    EXPECT_EQ(row->bottomContainer->color,
              palette.Get(finished ? "completedBottomContainerColor" : "progressBottomContainerColor"));
    EXPECT_EQ(row->descriptionText->color, palette.Get(finished ? "completedTextColor" : "progressTextColor"));
  }
  EXPECT_TRUE(seen.empty());

  // The finished pass-only mission offers the pass; buying goes to the pass tab, closing
  // back to the missions tab.
  game->gameState = GameManager::GameState::Menu;
  Mission vip = MakeMission(5, 5, 5);
  vip.withBattlePass = true;
  row->Setup(vip);
  row->challengeButton->onClick.Invoke();
  ASSERT_TRUE(buy && close);
  close();
  buy(true, 3, 40);
  EXPECT_EQ(seen, (std::vector<std::string>{"pass pop-up", "missions tab", "pass tab", "buy 1 3 40"}));
  EXPECT_EQ(touches, (std::vector<std::string>{"missiones_VIPcompleted", "missiones_VIPcompleted_buyHPB"}));

  // A kid's mission for the kid already selected only closes the rewards screen; another
  // kid's asks the backend for the change (no backend here) and waits for its answer.
  seen.clear();
  const auto asked = [] {
    int n = 0;
    for (const auto& line : EngineLog::recent()) n += line.find("player_selectedcharacter") != std::string::npos;
    return n;
  };
  for (const int32_t kid : {2, 3}) {
    Mission m = MakeMission(6, 5, 1);
    m.param1Type = ParamType::Kid;
    m.param1 = kid;
    row->Setup(m);
    row->challengeButton->onClick.Invoke();
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"hide rewards"}));
  EXPECT_EQ(asked(), 1);
  EXPECT_EQ(player->data.kidSelected, 2);

  // A bought pass takes the lock off when the row shows again.
  player->data.seasonManager.currentSeason.purchased = true;
  row->gameObject()->SetActive(false);
  row->gameObject()->SetActive(true);
  EXPECT_FALSE(row->seasonPassLock->activeSelf());
  UiTouchReport::sink = nullptr;
  screens = {};
}

TEST_F(ChallengeWidgetsTest, PlayAgainOnTheResultsCountsItsMissionAfterAPublicMatchOnly) {
  auto* player = app->AddComponent<PlayerManager>();
  auto* screens = GameObject::Create("EndOfMatch")->AddComponent<EndOfMatchScreens>();
  for (const auto mode : {GameExtraData::GameMode::Solo, GameExtraData::GameMode::Private}) {
    SCOPED_TRACE(static_cast<int>(mode));
    game->gameState = GameManager::GameState::GameOver;
    player->gameModeSelected(mode);
    Mission again = MakeMission(1, 5, 0);
    again.idChallenges = static_cast<int32_t>(EnumsID::Challenges::_40_Use_button_play_again);
    player->data.dailyChallenges.listChallenges = {again};
    screens->PlayAgainActionButton();
    EXPECT_EQ(player->data.dailyChallenges.listChallenges[0].progress, mode == GameExtraData::GameMode::Solo ? 1 : 0);
    EXPECT_EQ(game->gameState, GameManager::GameState::Menu);
  }
}

}  // namespace
}  // namespace ht::test
