// PanelMatchmaking: the lobby between the menu's play button and the match. It follows
// the network director's room: the master client prepares the match when a public room is
// full or the catalogue's waitMatchmaking countdown ends (a private room once a second
// player is in), then every member asks for the start after the start countdown and every
// 5 seconds while it waits; the start event hands over to MenuDirector::StartGame. A drop
// is retried up to 4 times unless the client itself ended the connection; after that the
// menu comes back. Its widgets come from data/ui/PanelMatchmaking.json.
#pragma once

#include <cstdint>

#include "client/online/flow/menu_panels.h"
#include "client/menus/panel_transitions.h"

namespace ht {

class Text;
enum class DisconnectCause : int32_t;

class PanelMatchmaking final : public PanelTransitions {
 public:
  enum class MatchmakingPhase : int32_t { Searching = 0, WaitingPrepare = 1, WaitingStart = 2, Started = 3 };
  using MatchmakingType = MenuPanels::MatchmakingType;

  static constexpr const char* kPanel = "PanelMatchmaking";
  static inline PanelMatchmaking* instance = nullptr;
  static constexpr float kStartCountdown = 3.0f;
  static constexpr float kStartRepeat = 5.0f;
  static constexpr int kConnectRetries = 4;

  MatchmakingType type = MatchmakingType::Public;
  MatchmakingPhase matchmakingPhase = MatchmakingPhase::Searching;
  Text* status = nullptr;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  void Bind() override;
  void ShowMatchmaking(MatchmakingType matchmakingType);
  using PanelTransitions::Hide;
  // Cleared away before the match started, the room is left.
  void Hide() override;

 private:
  void OnUpdate();
  void OnPrepareGame();
  void OnStartGame();
  void OnDisconnect(DisconnectCause cause);
  float searchCountdown = 0, startCountdown = 0;
  int retries = 0;
};

}  // namespace ht
