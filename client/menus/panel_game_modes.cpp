/*
 * Lets the player pick the mode or the map group of the next match. Mode buttons go through
 * OnClickButton; Solo, Private and the tutorial first pass PlayerManager::CheckDuoLink, which
 * receives one callback for each way the party question can end, while Duos is applied at once.
 * Chosen stores the mode and redraws the main menu. The map selector animates its window with
 * tweens kept in one list, and Show and Hide each clear that list before starting their own, so
 * the two animations never run against each other.
 */
#include "client/menus/panel_game_modes.h"

#include "client/foundation/events_manager.h"
#include "client/foundation/ui_touch_report.h"
#include "client/menus/menu_screens.h"
#include "client/menus/panel_private_game.h"
#include "client/menus/panel_registry.h"
#include "client/menus/panel_wait_game.h"
#include "client/online/flow/menu_director.h"
#include "client/online/flow/menu_panels.h"
#include "client/online/game_manager.h"
#include "client/online/network_director.h"
#include "client/profile/player_manager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/preferences.h"
#include "platform/engine/transform.h"
#include "platform/engine/tween.h"
#include "platform/engine/ui_controls.h"
#include "platform/engine/ui_graphics.h"

namespace ht {

// ---- modes ----

void PanelGameModes::Bind() {
  Widget<Button>("Window/ButtonSolo")->onClick.Add([this] { OnClickButton(GameMode::Solo); });
  Widget<Button>("Window/ButtonDuos")->onClick.Add([this] { OnClickButton(GameMode::Duos); });
  Widget<Button>("Window/ButtonPrivate")->onClick.Add([this] { OnClickButton(GameMode::Private); });
  // OnClickButton only reports the tutorial tap; OnClickTutorial does the actual start.
  Widget<Button>("Window/ButtonTutorial")->onClick.Add([this] {
    OnClickButton(GameMode::Tutorial);
    OnClickTutorial();
  });
  Widget<Button>("Window/ButtonInfo")->onClick.Add([this] { OnBubbleInfo(); });
  Widget<Button>("Window/ButtonClose")->onClick.Add([this] { Hide(); });
  bubbleInfo = &WidgetObject("Window/BubbleInfo")->transform();
}

void PanelGameModes::Setup() {
  // The bubble starts folded at each opening, with the flag reset to match, so the first tap on
  // the info button unfolds it.
  bubbleInfo->SetLocalScale(Vector3{0, 0, 0});
  bubbleInfoShowing = false;
  Show(0);
}

void PanelGameModes::OnBubbleInfo() {
  bubbleInfoShowing = !bubbleInfoShowing;
  // A quick second tap would otherwise leave two tweens pulling the scale in opposite directions;
  // the new one continues from the current size.
  Tweens::Kill("BubbleInfo");
  const float s = bubbleInfoShowing ? 1.0f : 0.0f;
  Tweens::Scale(*bubbleInfo, Vector3{s, s, s}, 0.3f)
      ->SetEase(bubbleInfoShowing ? Ease::OutBack : Ease::InBack)
      ->SetId("BubbleInfo");
}

void PanelGameModes::Chosen(GameMode mode) {
  PlayerManager* player = PlayerManager::instance;
  if (player == nullptr) return;
  player->gameModeSelected(mode);
  // A solo player's team id is their own guid, which makes them a team of one and drops any id
  // left from a duo.
  if (mode == GameMode::Solo) player->data.friendsManager.TeamId = player->data.guid;
  MenuPanels::Get().MainRefresh();
}

void PanelGameModes::OnClickButton(GameMode gameMode) {
  PlayerManager* player = PlayerManager::instance;
  switch (gameMode) {
    case GameMode::Solo:
      UiTouchReport::Report("gameMode_alone");
      if (player == nullptr) return;
      // Leaving the party already makes the mode Solo.
      player->CheckDuoLink([this] { Hide(); }, [this] {
        Chosen(GameMode::Solo);
        Hide();
      });
      return;
    case GameMode::Duos:
      UiTouchReport::Report("gameMode_duo");
      Chosen(GameMode::Duos);
      Hide();
      return;
    case GameMode::Private: {
      UiTouchReport::Report("gameMode_private");
      if (player == nullptr) return;
      // Copied into both callbacks below, since they may run after this function has returned.
      auto open = [this] {
        PanelRegistry::Get().Open(PanelPrivateGame::kPanel);
        Hide();
      };
      // Both answers set Private explicitly: leaving a party switches the mode to Solo, so the
      // choice has to be stored after that.
      player->CheckDuoLink([this, open] {
        Chosen(GameMode::Private);
        open();
      }, [this, open] {
        Chosen(GameMode::Private);
        open();
      });
      return;
    }
    case GameMode::Tutorial:
      UiTouchReport::Report("gameMode_tutorial");
      return;
  }
}

void PanelGameModes::OnClickTutorial() {
  PlayerManager* player = PlayerManager::instance;
  if (player == nullptr) return;
  // Captures nothing and looks the singletons up again when it runs, because the player may take
  // time to answer the party question.
  auto start = [] {
    if (PlayerManager::instance != nullptr) PlayerManager::instance->gameModeSelected(GameMode::Tutorial);
    // The wait screen opens before the scene and the simulation are started, so it is already up
    // while they begin.
    PanelWaitGame::Open(true);
    if (MenuDirector::instance != nullptr)
      MenuDirector::instance->StartManualScene(GameManager::GameState::Tutorial, "Tutorial");
    if (NetworkDirector::instance != nullptr) NetworkDirector::instance->StartSimTutorial();
  };
  player->CheckDuoLink(start, [this, start] {
    start();
    Hide();
  });
}

// ---- map groups ----

void PanelMapSelector::Bind() {
  eagleSchoolButton = Widget<Button>("Window/ButtonGroup1");
  neighborhoodButton = Widget<Button>("Window/ButtonGroup2");
  closingButton = Widget<Button>("Window/ButtonClose");
  eagleSchoolButton->onClick.Add([this] { ChangeMapSelection(1); });
  neighborhoodButton->onClick.Add([this] { ChangeMapSelection(2); });
  closingButton->onClick.Add([this] { Hide(); });
  GameObject* window = WidgetObject("Window");
  selectorContainer = window->GetComponent<CanvasGroup>();
  // Show and Hide fade the window through this group, so one is added when the panel file has
  // none.
  if (selectorContainer == nullptr) selectorContainer = window->AddComponent<CanvasGroup>();
}

void PanelMapSelector::KillTweens() {
  // Killing a tween before its end also keeps its completion step from running: an interrupted
  // unfold must not switch the buttons on, nor an interrupted fold hide a panel that was reopened.
  for (auto& tween : tweenlist)
    if (tween) tween->Kill(false);
  tweenlist.clear();
}

void PanelMapSelector::SetButtons(bool groups, bool closing) {
  eagleSchoolButton->interactable = neighborhoodButton->interactable = groups;
  closingButton->interactable = closing;
}

bool PanelMapSelector::ButtonsOpen() const {
  return eagleSchoolButton->interactable && neighborhoodButton->interactable;
}

namespace {

// A tween of one axis of the pop-up's scale.
TweenHandle ScaleAxis(Transform* t, int axis, float to, float seconds) {
  return Tweens::To([t, axis] { return axis == 0 ? t->localScale().x : t->localScale().y; },
                    [t, axis](float v) {
                      // Reads the current scale at each step and changes one axis only, so the
                      // width and height tweens can overlap without undoing each other.
                      Vector3 s = t->localScale();
                      (axis == 0 ? s.x : s.y) = v;
                      t->SetLocalScale(s);
                    }, to, seconds);
}

}  // namespace

void PanelMapSelector::Show(float delay) {
  PanelTransitions::Show(delay);
  KillTweens();
  CanvasGroup* group = selectorContainer;
  Transform* t = &group->gameObject()->transform();
  GameObject* target = group->gameObject();
  group->alpha = 0;
  t->SetLocalScale(Vector3{0.2f, 0, 1});
  // Only the close button works during the unfold, so the player can back out early but cannot
  // pick a group by a tap on a moving window.
  SetButtons(false, true);
  tweenlist.push_back(Tweens::To([group] { return group->alpha; }, [group](float a) { group->alpha = a; }, 1, 0.1f)
                          ->SetEase(Ease::InOutSine)->SetTarget(target)->shared_from_this());
  tweenlist.push_back(ScaleAxis(t, 1, 1, 0.3f)->SetEase(Ease::OutBack)->SetTarget(target)->shared_from_this());
  // The width starts 0.1 s late and takes 0.2 s, so it ends at 0.3 s together with the height; its
  // completion is the point where the group buttons open.
  tweenlist.push_back(ScaleAxis(t, 0, 1, 0.2f)
                          ->SetDelay(0.1f)
                          ->SetEase(Ease::InOutSine)
                          ->SetTarget(target)
                          ->OnComplete([this] { SetButtons(true, true); })
                          ->shared_from_this());
}

void PanelMapSelector::Hide() {
  KillTweens();
  // An inactive panel has nothing to animate, so the base hide runs at once.
  if (!gameObject()->activeSelf()) {
    PanelTransitions::Hide(false, 0, nullptr);
    return;
  }
  CanvasGroup* group = selectorContainer;
  Transform* t = &group->gameObject()->transform();
  GameObject* target = group->gameObject();
  // Folding starts from the fully open state even if the unfold was cut short, so it looks the
  // same each time.
  group->alpha = 1;
  t->SetLocalScale(Vector3{1, 1, 1});
  // With every button off, a second tap cannot choose another group or restart the fold.
  SetButtons(false, false);
  tweenlist.push_back(Tweens::To([group] { return group->alpha; }, [group](float a) { group->alpha = a; }, 0, 0.2f)
                          ->SetDelay(0.2f)->SetTarget(target)->shared_from_this());
  tweenlist.push_back(ScaleAxis(t, 0, 0.2f, 0.2f)->SetTarget(target)->shared_from_this());
  // The height finishes last, at 0.1 + 0.3 = 0.4 s, the same moment as the fade (0.2 + 0.2). Only
  // then does the base hide run; calling it earlier would cut the animation off.
  tweenlist.push_back(ScaleAxis(t, 1, 0, 0.3f)
                          ->SetDelay(0.1f)
                          ->SetTarget(target)
                          ->OnComplete([this] { PanelTransitions::Hide(false, 0, nullptr); })
                          ->shared_from_this());
}

void PanelMapSelector::ChangeMapSelection(int32_t mapIndex) {
  UiTouchReport::Report(mapIndex == 1 ? "MAP_GROUP_1" : "MAP_GROUP_2");
  // The choice is applied before the event is cast, so listeners that read the stored group find
  // the new one.
  PanelMain::UpdateMapInfo(mapIndex);
  EventsManager::CastChangeMapSelected(mapIndex);
  Hide();
}

}  // namespace ht
