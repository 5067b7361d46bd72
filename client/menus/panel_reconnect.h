// PanelReconnect: the overlay shown while a running match has lost the multiplayer
// service (data/ui/PanelReconnect.json), and the one-at-a-time reconnection message box.
//
// The network director hands it each drop (NetworkDirector::reconnectScreen, installed
// by Install()). The first drop makes one automatic attempt under a "reconnecting" view;
// a drop of that attempt shows the Reconnect and Exit buttons. While shown it follows the
// multiplayer client's state each frame: Joined hides it once the match is visible again
// (the map scene loaded and the local character made, then 5 s more), or after
// kHideWaitLimit seconds of waiting whatever came, so it never waits for ever; a second
// request to hide while one waits joins that wait. A drop once the match is over for
// this player (defeated, finished, spectating) moves the end screens on instead.
//
// ReconnectMessage shows one box at a time: a second message while one is open is
// dropped. The box counts as open until it goes, however it goes (its button, or
// destroyed with its canvas), so a box that vanished never blocks the next message.
// The director's messages (the session expired, no connection) end on the menu: their
// button leaves the match unless its end screens are up.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "client/menus/panel_transitions.h"
#include "platform/net/multiplayer_client.h"

namespace ht {

class GameObject;

class PanelReconnect final : public PanelTransitions {
 public:
  enum class ReconectionPanels : int32_t { None = 0, Reconnect = 1, Reconnecting = 2 };
  enum class States : int32_t { None = 0, Reconnect = 1, Reconnecting = 2 };
  static constexpr const char* kPanel = "PanelReconnect";
  static constexpr float kShownAfterVisible = 5.0f;
  static constexpr float kHideWaitLimit = 30.0f;
  static inline PanelReconnect* instance = nullptr;
  static inline bool reconnectMsg = false;

  // Installs the overlay and the message box as the network director's reconnect screen
  // and message; Uninstall takes them back.
  static void Install();
  static void Uninstall();
  // The director's drop: opens the overlay and runs the loop for a disconnected client.
  static void OnDrop();
  static void ReconnectMessage(const std::string& msg, std::function<void()> action);
  // Leaves the match for the menu (the message boxes' and the Exit button's way out).
  static void ExitToMenu();

  ReconectionPanels currentReconnectionPanel = ReconectionPanels::None;
  States currentStates = States::None;
  int32_t currentAmountOfTries = 0;
  bool playerInstantiated = false, sceneGameLoaded = false;
  // How many drops it has been shown for (each drop shows it once).
  int32_t shownForDrops = 0;

  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;
  void Bind() override;

  void CheckReconnectLoop(mp::ClientState state);
  void ButtonReconnectAction();
  void ButtonExitAction();
  void HideWhenPlayerInstantiated();
  using PanelTransitions::Hide;
  void Hide() override;
  bool hideWaiting() const { return waitingHide; }

 private:
  void OnUpdate();
  void ShowReconnecting();
  void ShowReconnect();
  static bool MatchOverForMe();
  GameObject* panelReconnect = nullptr;
  GameObject* panelReconnecting = nullptr;
  HubScope flags;  // the scene and character flags, for the panel's whole life
  mp::ClientState lastState = mp::ClientState::Disconnected;
  bool waitingHide = false;
  float waitedHide = 0, visibleFor = 0;
  bool shownThisDrop = false;
};

}  // namespace ht
