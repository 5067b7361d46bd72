/*
 * Shows a waiting screen whose bar follows how many players have connected. The simulation's event
 * only stores the two counts; the per-frame update eases the bar towards them and writes the text.
 * That event subscription is tied to one simulation and not held by the hub, so Listen and
 * StopListening manage it by hand.
 */
#include "client/menus/panel_wait_game.h"

#include <algorithm>

#include <fmt/format.h>

#include "client/foundation/events_manager.h"
#include "client/menus/panel_registry.h"
#include "client/online/game_manager.h"
#include "client/online/simulation_runner.h"
#include "platform/engine/clock.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui_graphics.h"
#include "simulation/model/events.h"

namespace ht {

PanelWaitGame* PanelWaitGame::Open(bool loading) {
  auto* panel = PanelRegistry::Get().Instance<PanelWaitGame>(kPanel);
  if (panel != nullptr) panel->Setup(loading);
  return panel;
}

void PanelWaitGame::Bind() {
  loadingBar = Widget<Image>("Bar/Fill");
  players = Widget<Text>("Bar/Players");
  bar = WidgetObject("Bar");
}

void PanelWaitGame::OnEnable() {
  PanelTransitions::OnEnable();
  hub.On(EventsManager::OnUpdate, {this, &PanelWaitGame::OnUpdate});
  hub.On(SimulationRunner::SimulationBuilt(), [this](SimulationRunner& r) { Listen(r); });
  // A simulation built before the panel was enabled has already sent its signal, so it is picked
  // up here.
  if (SimulationRunner::running != nullptr && SimulationRunner::running->IsRunning())
    Listen(*SimulationRunner::running);
}

void PanelWaitGame::OnDisable() {
  StopListening();
  PanelTransitions::OnDisable();
}

void PanelWaitGame::Listen(SimulationRunner& runner) {
  StopListening();
  if (runner.Events() == nullptr) return;
  listened = &runner;
  // The id is only good for the simulation it came from, so the generation is stored with it to
  // recognise a runner that has since built another.
  listenedGeneration = runner.Generation();
  subscription = runner.Events()->Subscribe<EventChangePlayersConnected>(
      [this](const EventChangePlayersConnected& e) { OnPlayersConnected(e.currentPlayers, e.totalPlayers); });
}

void PanelWaitGame::StopListening() {
  // The subscription went with its simulation when another one was built since.
  if (listened != nullptr && subscription >= 0 && listened->IsRunning() &&
      listened->Generation() == listenedGeneration && listened->Events() != nullptr)
    listened->Events()->Unsubscribe(subscription);
  listened = nullptr;
  subscription = -1;
}

void PanelWaitGame::Setup(bool loading) {
  updateBar = loading;
  loadingBar->fillAmount = 0;
  currentPlayers = totalPlayers = 0;
  bar->SetActive(loading);
  players->text = "";
  Show(0);
}

void PanelWaitGame::Hide() {
  PanelTransitions::Hide(false, 0, nullptr);
  // What the last scene loaded and nothing holds now goes once the screen is off.
  if (GameManager::instance != nullptr) GameManager::instance->ClearUnusedAssets();
}

void PanelWaitGame::OnPlayersConnected(int32_t current, int32_t total) {
  currentPlayers = current;
  totalPlayers = total;
}

float PanelWaitGame::Eased(float fill, int32_t current, int32_t total, float dt) {
  // No total yet means an empty bar, and the division below is never by zero.
  if (total <= 0) return 0;
  const float target = std::clamp(float(current) / float(total), 0.0f, 1.0f);
  // Each frame covers 10 * dt of the gap: from 0 towards 0.5 (3 of 6 players) at dt 0.02 the bar
  // goes to 0.1, then 0.18. From dt 0.1 up it lands on the target, and a negative dt leaves it
  // still.
  return fill + (target - fill) * std::min(1.0f, 10.0f * std::max(0.0f, dt));
}

float PanelWaitGame::fill() const { return loadingBar != nullptr ? loadingBar->fillAmount : 0; }

void PanelWaitGame::OnUpdate() {
  if (!updateBar) return;
  loadingBar->fillAmount = Eased(loadingBar->fillAmount, currentPlayers, totalPlayers, Time::DeltaTime());
  players->text = totalPlayers > 0 ? fmt::format("{} / {}", currentPlayers, totalPlayers) : "";
}

}  // namespace ht
