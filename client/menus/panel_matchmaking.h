// PanelMatchmaking: the lobby between the menu's play button and the match. It follows
// the network director's room: the master client prepares the match when a public room is
// full or the catalogue's waitMatchmaking countdown ends (a private room once a second
// player is in), then every member asks for the start after the start countdown and every
// 5 seconds while it waits; the start event hands over to MenuDirector::StartGame. A drop
// is retried up to 4 times unless the client itself ended the connection; after that the
// menu comes back.
#pragma once

#include <cstdint>

#include "client/online/flow/menu_panels.h"
#include "platform/engine/component.h"

namespace ht {

class Text;
enum class DisconnectCause : int32_t;

class PanelMatchmaking final : public Component {
 public:
  enum class MatchmakingPhase : int32_t { Searching = 0, WaitingPrepare = 1, WaitingStart = 2, Started = 3 };
  using MatchmakingType = MenuPanels::MatchmakingType;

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

  void ShowMatchmaking(MatchmakingType matchmakingType);
  void Hide();

 private:
  void OnUpdate();
  void OnPrepareGame();
  void OnStartGame();
  void OnDisconnect(DisconnectCause cause);
  bool subscribed = false;
  float searchCountdown = 0, startCountdown = 0;
  int retries = 0;
};

}  // namespace ht
