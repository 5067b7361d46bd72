#include "apps/hollowtide/match_canvas.h"

#include <fmt/format.h>

#include "client/foundation/events_manager.h"
#include "client/menus/menu_widgets.h"
#include "client/online/game_director.h"
#include "client/online/game_manager.h"
#include "client/online/headless_match.h"
#include "client/online/network_director.h"
#include "platform/engine/game_object.h"
#include "platform/engine/localisation.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/ui_controls.h"
#include "platform/engine/ui_graphics.h"
#include "platform/simengine/frame.h"

namespace ht {

using namespace menu_widgets;

namespace {

const char* PhaseName(GameDirector::GameState phase) {
  switch (phase) {
    case GameDirector::GameState::MapPath: return "Map";
    case GameDirector::GameState::RoundPlayer: return "Fly-over";
    case GameDirector::GameState::Game: return "Play";
    case GameDirector::GameState::Finish: return "Finish";
    case GameDirector::GameState::Spectate: return "Spectate";
    case GameDirector::GameState::GameOver: return "Game over";
  }
  return "?";
}

const char* EndName(EndGameType type) {
  switch (type) {
    case EndGameType::EnterPortal: return "escaped through the portal";
    case EndGameType::FinishTime: return "the portal closed";
    default: return "the match is over";
  }
}

}  // namespace

void MatchCanvas::Awake() {
  GameObject* canvas = MakeCanvas(gameObject(), "CanvasMatch", 40);
  // The world itself is not drawn here: a plain backdrop stands for the map view.
  hud = Panel(canvas, "HUD", {0.16f, 0.2f, 0.16f, 1});
  GameObject* top = Box(hud, "HudTop", {0, 1}, {1, 1}, {0, 110});
  top->GetComponent<RectTransform>()->pivot = {0.5f, 1};
  top->AddComponent<Image>()->color = {0, 0, 0, 0.6f};
  hudText = Label(top, "Status", {0.5f, 0.5f}, {1800, 80}, "", 40);
  GameObject* joystick = Box(hud, "Joystick", {0.12f, 0.2f}, {0.12f, 0.2f}, {260, 260});
  joystick->AddComponent<Image>()->color = {1, 1, 1, 0.25f};
  GameObject* attack = Box(hud, "ButtonAttack", {0.88f, 0.2f}, {0.88f, 0.2f}, {200, 200});
  attack->AddComponent<Image>()->color = {0.8f, 0.2f, 0.2f, 0.7f};
  feedText = Label(hud, "KillFeed", {0.8f, 0.75f}, {700, 300}, "", 28);
  hud->SetActive(false);

  end = Panel(canvas, "PanelGameOver", {0.05f, 0.05f, 0.1f, 0.95f});
  endTitle = Label(end, "Title", {0.5f, 0.75f}, {1600, 110}, "", 72);
  endText = Label(end, "Result", {0.5f, 0.5f}, {1600, 200}, "", 40);
  exit = MakeButton(end, "ButtonExit", {0.5f, 0.2f}, {480, 120}, Localisation::Current().GetTerm("ButtonAccept"),
                    {0.1f, 0.6f, 0.2f, 1}, [] { HeadlessMatchScreens::Instance().Exit(); });
  end->SetActive(false);

  loading = Panel(canvas, "PanelWaitGame", {0.06f, 0.04f, 0.1f, 1});
  Label(loading, "Caption", {0.5f, 0.4f}, {1200, 80}, Localisation::Current().GetTerm("LoadingMap"), 48);
  loading->SetActive(false);
}

void MatchCanvas::OnEnable() {
  if (subscribed) return;
  EventsManager::OnLateUpdate.Subscribe(EventsManager::ActionEvent(this, &MatchCanvas::Refresh));
  subscribed = true;
}

void MatchCanvas::OnDisable() {
  if (!subscribed) return;
  EventsManager::OnLateUpdate.Unsubscribe(EventsManager::ActionEvent(this, &MatchCanvas::Refresh));
  subscribed = false;
}

bool MatchCanvas::HudShown() const { return hud != nullptr && hud->activeInHierarchy(); }
bool MatchCanvas::LoadingShown() const { return loading != nullptr && loading->activeInHierarchy(); }
bool MatchCanvas::EndScreenShown() const { return end != nullptr && end->activeInHierarchy(); }
Button* MatchCanvas::ExitButton() const { return EndScreenShown() ? exit : nullptr; }

void MatchCanvas::Refresh() {
  GameDirector* director = GameDirector::instance;
  HeadlessMatchScreens& screens = HeadlessMatchScreens::Instance();
  const bool ended = director != nullptr && screens.stage != MatchScreens::GameOverStage::None;
  // Between the menu's hand-over and the map's director: the match is loading.
  const auto phase = GameManager::instance != nullptr ? GameManager::instance->gameState : GameManager::GameState::Menu;
  loading->SetActive(director == nullptr && (phase == GameManager::GameState::Game || phase == GameManager::GameState::Tutorial));
  hud->SetActive(director != nullptr && !ended);
  end->SetActive(ended);
  if (director == nullptr) return;
  const SimulationRunner* runner = director->runner != nullptr ? director->runner : SimulationRunner::running;
  const Frame* frame = runner != nullptr ? runner->VerifiedFrame() : nullptr;
  hudText->text = fmt::format("{}   tick {}", PhaseName(director->gameState), frame != nullptr ? frame->Number() : 0);
  std::string feed;
  const auto& lines = screens.killFeed;
  for (size_t i = lines.size() > 5 ? lines.size() - 5 : 0; i < lines.size(); ++i) feed += lines[i] + "\n";
  feedText->text = feed;
  if (ended && !screens.gameOvers.empty()) {
    const auto& last = screens.gameOvers.back();
    endTitle->text = last.hasWinner && last.winnerNick == last.localNick ? "VICTORY" : "GAME OVER";
    endText->text = fmt::format("{}  -  {}", EndName(last.type),
                                last.hasWinner ? "Winner: " + last.winnerNick : std::string("No winner"));
  }
}

}  // namespace ht
