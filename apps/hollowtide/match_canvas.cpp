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
#include "client/view/world/combat_hud.h"
#include "client/view/world/hud_controller.h"
#include "client/view/world/match_controls.h"
#include "client/view/world/match_notifications.h"
#include "client/view/world/match_world_view.h"
#include "client/view/world/tracker.h"
#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/engine/ui_controls.h"
#include "platform/engine/ui_graphics.h"
#include "platform/simengine/frame.h"

namespace ht {

namespace {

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

// ---- the match HUD ----

void PanelHud::Bind() {
  GameObject* hudObject = WidgetObject("Hud");
  MatchWorldView* world = MatchWorldView::instance;
  world_ = world;
  GameObject* controls = world != nullptr && world->controls != nullptr ? world->controls->Canvas() : nullptr;
  hud = hudObject->AddComponent<UIManager>();
  hud->Bind(hudObject, controls);
  hudObject->AddComponent<TrackerManager>();
  // Until play begins (the fly-over) the HUD waits hidden, as the director asked.
  if (world != nullptr) hudObject->SetActive(world->hudShown);
  notices = WidgetObject("Notifications")->AddComponent<PanelNotifications>();
  notices->Bind(WidgetObject("Notifications"), hud->timerLabel);
  HeadlessMatchScreens::defeatNotice = [](const std::string& killer, const std::string& victim, bool you) {
    if (PanelNotifications* n = PanelNotifications::instance; n != nullptr) {
      if (you) n->ShowYouDefeatedPlayer(killer, victim);
      else n->ShowPlayerDefeated(killer, victim);
    }
  };
  HeadlessMatchScreens::takeItemNotice = [](const std::string& text, PickItemType type, int32_t rarity, EntityRef c) {
    if (PanelNotifications* n = PanelNotifications::instance; n != nullptr) n->ShowTakeItem(text, type, rarity, c);
  };
  // The duo card is the combat panel's: the HUD says whom it shows.
  UIManager::setupFriendInfo = [](EntityRef teammate) {
    auto* combat = PanelRegistry::Get().Instance<PanelCombatFeedback>(PanelCombatFeedback::kPanel, false);
    if (combat != nullptr && combat->duo != nullptr) combat->duo->Setup(teammate);
  };
  UIManager::pingMilliseconds = [] {
    const auto& client = NetworkDirector::Client;
    return client != nullptr && client->IsConnected() ? client->RoundTripTime() : -1;
  };
}

void PanelHud::Join(PanelCombatFeedback& combat) {
  if (hud == nullptr || joined_ || combat.aim == nullptr || combat.duo == nullptr) return;
  joined_ = true;
  hud->aimTarget = combat.aim;
  hud->duosFriendInfo = combat.duo->gameObject();
  // The HUD may have set its duo card up before the card was its own: set it up again.
  if (const Frame* verified = UIManager::Verified(); verified != nullptr && UIManager::Watched().IsValid())
    hud->SetupFriendInfo(*verified, UIManager::Watched());
  else hud->duosFriendInfo->SetActive(false);
}

void PanelHud::OnDestroy() {
  HeadlessMatchScreens::defeatNotice = nullptr;
  HeadlessMatchScreens::takeItemNotice = nullptr;
  UIManager::pingMilliseconds = nullptr;
  UIManager::setupFriendInfo = nullptr;
  PanelTransitions::OnDestroy();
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
  // From the menu's hand-over until the map's director shows the match (its fly-over
  // begins, or a rejoin's view is back in play): the match is loading. The loading
  // screen's bar follows the players joining the simulation; the way back to the menu
  // shows the screen without it.
  if (director == nullptr) PanelWaitGame::matchInView = false;
  const bool inView = director != nullptr && (PanelWaitGame::matchInView || director->gameState >= GameDirector::GameState::Game);
  const bool loading = inMatch && !ended && !inView;
  if ((loading || returningToMenu) && !registry.Shown(PanelWaitGame::kPanel)) PanelWaitGame::Open(loading);
  else if (!loading && !returningToMenu) SetOpen(registry, PanelWaitGame::kPanel, false);
  // The HUD is bound to one map scene's controls: a rejoin that loads the scene again
  // gets a HUD of its own (the old one's weapon cells and buttons went with the old scene).
  if (auto* hud = registry.Instance<PanelHud>(PanelHud::kPanel, false);
      hud != nullptr && hud->isShowing && hud->BoundWorld() != MatchWorldView::instance)
    registry.Close(PanelHud::kPanel);
  SetOpen(registry, PanelHud::kPanel, inMatch && !ended && director != nullptr);
  // The combat feedback over the HUD, while the HUD is up (not during the map's fly-over,
  // which hides the HUD); the emote wheel never outlives it.
  const bool hudShown = MatchWorldView::instance == nullptr || MatchWorldView::instance->hudShown;
  SetOpen(registry, PanelCombatFeedback::kPanel, inMatch && !ended && director != nullptr && hudShown);
  if (!registry.Shown(PanelCombatFeedback::kPanel)) SetOpen(registry, PanelEmotesInGame::kPanel, false);
  if (auto* combat = registry.Instance<PanelCombatFeedback>(PanelCombatFeedback::kPanel, false); combat != nullptr && combat->isShowing) {
    // With the HUD up, the HUD's refresh sets the crosshair's shape and the duo card;
    // without it the card follows the local player's teammate itself.
    auto* hud = registry.Instance<PanelHud>(PanelHud::kPanel, false);
    if (hud != nullptr && hud->isShowing && hud->hud != nullptr) hud->Join(*combat);
    else combat->Refresh();
  }
  // The HUD is made with the map's director: it waits under the loading screen until the
  // match is shown.
  if (auto* wait = registry.Instance<PanelWaitGame>(PanelWaitGame::kPanel, false); wait != nullptr && wait->isShowing) {
    Transform& t = wait->transform();
    if (t.parent() != nullptr && t.GetSiblingIndex() != t.parent()->childCount() - 1)
      t.SetSiblingIndex(t.parent()->childCount() - 1);
  }
}

}  // namespace ht
