/*
 * Runs a timed maintenance announcement over the chat from a button that stays hidden until the
 * chat connects and reports operator rights. OnEnable subscribes before Start connects, so the
 * connect event is not missed.
 */
#include "client/foundation/panel_test_maintenance.h"

#include "client/foundation/events_manager.h"
#include "platform/engine/game_object.h"

namespace ht {

void PanelTestMaintenance::OnEnable() {
  EventsManager::OnChatConnect.Subscribe({this, &PanelTestMaintenance::ChatConnect});
}

void PanelTestMaintenance::OnDisable() {
  // Names the same object and method pair as the subscription in OnEnable.
  EventsManager::OnChatConnect.Unsubscribe({this, &PanelTestMaintenance::ChatConnect});
}

void PanelTestMaintenance::Start() {
  if (buttonStart) buttonStart->SetActive(false);
  if (MaintenanceChat::instance) MaintenanceChat::instance->Connect();
}

void PanelTestMaintenance::ChatConnect() {
  // Maintenance stops every client's play: only an operator gets the button.
  const bool allowed = MaintenanceChat::instance && MaintenanceChat::instance->IsOperator();
  if (buttonStart) buttonStart->SetActive(allowed);
}

void PanelTestMaintenance::OnStartMaintenance() { StartSequence(StartMaintenance()); }

// Sends "3", then "1" after 120 seconds and the exit 60 seconds later. The instance is checked
// again after each wait because it may have gone meanwhile.
Sequence PanelTestMaintenance::StartMaintenance() {
  co_await WaitFrame();
  if (MaintenanceChat::instance) MaintenanceChat::instance->SendMaintenance("3");
  co_await WaitSeconds(120.0f);
  if (MaintenanceChat::instance) MaintenanceChat::instance->SendMaintenance("1");
  co_await WaitSeconds(60.0f);
  if (MaintenanceChat::instance) MaintenanceChat::instance->SendMaintenanceExit();
}

}  // namespace ht
