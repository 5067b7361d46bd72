#include "apps/hollowtide/match_canvas.h"

#include <fmt/format.h>

#include "client/foundation/events_manager.h"
#include "client/menus/menu_widgets.h"
#include "client/menus/panel_combat_feedback.h"
#include "client/menus/panel_registry.h"
#include "client/menus/panel_tracker.h"
#include "client/online/game_director.h"
#include "client/online/game_manager.h"
#include "client/online/headless_match.h"
#include "client/online/network_director.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui_controls.h"
#include "platform/engine/ui_graphics.h"
#include "platform/simengine/frame.h"

namespace ht {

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

GameObject* MatchScreensCanvas() { return MatchCanvas::instance != nullptr ? MatchCanvas::instance->canvas() : nullptr; }

void SetOpen(PanelRegistry& registry, const char* panel, bool open) {
  if (open == registry.Shown(panel)) return;
  if (open) registry.Open(panel);
  else registry.Close(panel);
}

}  // namespace

void MatchCanvas::Register(PanelRegistry& r) {
  using O = PanelRegistry::Options;
  r.Add<PanelWaitGame>(PanelWaitGame::kPanel, MatchScreensCanvas, O::Screen("loading"));
  r.Add<PanelHud>(PanelHud::kPanel, MatchScreensCanvas, O::Screen("match"));
  r.Add<PanelCombatFeedback>(PanelCombatFeedback::kPanel, MatchScreensCanvas);
  r.Add<PanelEmotesInGame>(PanelEmotesInGame::kPanel, MatchScreensCanvas);
  // The horror's tracker, for the HUD to draw while the local player is the horror.
  r.Add<PanelTracker>(PanelTracker::kPanel, MatchScreensCanvas);
}

// ---- the match stand-in ----

void PanelHud::Bind() {
  status = Widget<Text>("HudTop/Status");
  feed = Widget<Text>("KillFeed");
}

void PanelHud::Refresh() {
  GameDirector* director = GameDirector::instance;
  if (director == nullptr) return;
  const SimulationRunner* runner = director->runner != nullptr ? director->runner : SimulationRunner::running;
  const Frame* frame = runner != nullptr ? runner->VerifiedFrame() : nullptr;
  status->text = fmt::format("<b>{}</b>   tick {}", PhaseName(director->gameState), frame != nullptr ? frame->Number() : 0);
  std::string lines;
  const auto& kills = HeadlessMatchScreens::Instance().killFeed;
  for (size_t i = kills.size() > 5 ? kills.size() - 5 : 0; i < kills.size(); ++i) lines += kills[i] + "\n";
  feed->text = lines;
}

// ---- the screens' switch ----

void MatchCanvas::Awake() {
  ClaimInstance(instance, this);
  canvas_ = menu_widgets::MakeCanvas(gameObject(), "CanvasMatch", 40);
}

void MatchCanvas::OnDestroy() { ReleaseInstance(instance, this); }

void MatchCanvas::OnEnable() { hub.On(EventsManager::OnLateUpdate, {this, &MatchCanvas::Refresh}); }

void MatchCanvas::OnDisable() { hub.End(); }

void MatchCanvas::Refresh() {
  PanelRegistry& registry = PanelRegistry::Get();
  if (!registry.Has(PanelHud::kPanel)) return;
  GameDirector* director = GameDirector::instance;
  const auto phase = GameManager::instance != nullptr ? GameManager::instance->gameState : GameManager::GameState::Menu;
  const bool inMatch = phase == GameManager::GameState::Game || phase == GameManager::GameState::Tutorial ||
                       phase == GameManager::GameState::GameOver;
  // From the finish view on, the end screens are on.
  const bool ended = inMatch && ((director != nullptr && director->gameState >= GameDirector::GameState::Finish) ||
                                 phase == GameManager::GameState::GameOver);
  // Between the menu's hand-over and the map's director: the match is loading.
  // The loading screen's bar follows the players joining the simulation; the way back
  // to the menu shows the screen without it.
  const bool loading = inMatch && !ended && director == nullptr;
  if ((loading || returningToMenu) && !registry.Shown(PanelWaitGame::kPanel)) PanelWaitGame::Open(loading);
  else if (!loading && !returningToMenu) SetOpen(registry, PanelWaitGame::kPanel, false);
  SetOpen(registry, PanelHud::kPanel, inMatch && !ended && director != nullptr);
  // The combat feedback over the HUD, while the HUD is up; the emote wheel never outlives it.
  SetOpen(registry, PanelCombatFeedback::kPanel, inMatch && !ended && director != nullptr);
  if (!registry.Shown(PanelCombatFeedback::kPanel)) SetOpen(registry, PanelEmotesInGame::kPanel, false);
  if (auto* combat = registry.Instance<PanelCombatFeedback>(PanelCombatFeedback::kPanel, false); combat != nullptr && combat->isShowing)
    combat->Refresh();
  if (auto* hud = registry.Instance<PanelHud>(PanelHud::kPanel, false); hud != nullptr && hud->isShowing) hud->Refresh();
}

}  // namespace ht
