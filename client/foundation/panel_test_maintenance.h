// PanelTestMaintenance: the operator's screen that announces a coming maintenance to every
// client on the public chat channel: one start button, shown once the chat connection is
// up and only when the signed-in player is an operator; each press runs its own
// three-minute series (a notice "3" at once, a notice "1" 120 s later, the exit 60 s after
// that).
//
// The screen reaches the chat connection through MaintenanceChat, which the chat director
// implements (the director lives in the online layer above this one).
#pragma once

#include <string>

#include "platform/engine/component.h"

namespace ht {

class MaintenanceChat {
 public:
  static inline MaintenanceChat* instance = nullptr;
  virtual ~MaintenanceChat() = default;
  virtual void Connect() = 0;
  virtual bool IsOperator() const = 0;  // the signed-in user may announce maintenance
  virtual void SendMaintenance(const std::string& minutesLeft) = 0;
  virtual void SendMaintenanceExit() = 0;
};

class PanelTestMaintenance final : public Component {
 public:
  GameObject* buttonStart = nullptr;  // the start button's object

  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

  void ChatConnect();
  void OnStartMaintenance();

 private:
  Sequence StartMaintenance();
};

}  // namespace ht
