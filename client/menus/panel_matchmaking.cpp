#include "client/menus/panel_matchmaking.h"

#include <fmt/format.h>

#include "client/foundation/events_manager.h"
#include "client/online/flow/menu_director.h"
#include "client/online/network_director.h"
#include "client/profile/game_info_manager.h"
#include "platform/engine/clock.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/ui_graphics.h"
#include "platform/net/multiplayer_client.h"

namespace ht {

void PanelMatchmaking::Awake() {
  if (instance == nullptr) instance = this;
}

void PanelMatchmaking::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void PanelMatchmaking::OnEnable() {
  NetworkDirector::reconnecting = false;
  if (subscribed) return;
  EventsManager::OnUpdate.Subscribe(EventsManager::ActionEvent(this, &PanelMatchmaking::OnUpdate));
  EventsManager::OnPrepareGame.Subscribe(EventsManager::ActionEvent(this, &PanelMatchmaking::OnPrepareGame));
  EventsManager::OnStartGame.Subscribe(EventsManager::ActionEvent(this, &PanelMatchmaking::OnStartGame));
  EventsManager::OnDisconnect.Subscribe(EventsManager::ActionEventDisconnect(this, &PanelMatchmaking::OnDisconnect));
  subscribed = true;
}

void PanelMatchmaking::OnDisable() {
  if (!subscribed) return;
  EventsManager::OnUpdate.Unsubscribe(EventsManager::ActionEvent(this, &PanelMatchmaking::OnUpdate));
  EventsManager::OnPrepareGame.Unsubscribe(EventsManager::ActionEvent(this, &PanelMatchmaking::OnPrepareGame));
  EventsManager::OnStartGame.Unsubscribe(EventsManager::ActionEvent(this, &PanelMatchmaking::OnStartGame));
  EventsManager::OnDisconnect.Unsubscribe(
      EventsManager::ActionEventDisconnect(this, &PanelMatchmaking::OnDisconnect));
  subscribed = false;
}

void PanelMatchmaking::ShowMatchmaking(MatchmakingType matchmakingType) {
  type = matchmakingType;
  matchmakingPhase = MatchmakingPhase::Searching;
  searchCountdown = GameInfoManager::exists() ? float(GameInfoManager::data().gameplay.waitMatchmaking) : 30.0f;
  startCountdown = kStartCountdown;
  retries = 0;
  gameObject()->SetActive(true);
}

void PanelMatchmaking::Hide() {
  // Cleared away before the match started: the room is left.
  if (matchmakingPhase != MatchmakingPhase::Started && NetworkDirector::instance != nullptr &&
      gameObject()->activeSelf())
    NetworkDirector::instance->Disconnect();
  gameObject()->SetActive(false);
}

void PanelMatchmaking::OnUpdate() {
  NetworkDirector* director = NetworkDirector::instance;
  auto client = NetworkDirector::Client;
  if (director == nullptr || !client || !client->InRoom()) return;
  const int32_t players = director->currentPlayers();
  const int32_t seats = client->CurrentRoom()->maxPlayers;
  const float dt = Time::DeltaTime();
  switch (matchmakingPhase) {
    case MatchmakingPhase::Searching: {
      searchCountdown -= dt;
      const bool full = type == MatchmakingType::Public ? players >= seats : players >= 2;
      if (status != nullptr) status->text = fmt::format("{} / {}", players, seats);
      if (full || (type == MatchmakingType::Public && searchCountdown <= 0)) {
        matchmakingPhase = MatchmakingPhase::WaitingPrepare;
        director->PrepareGame();
      }
      break;
    }
    case MatchmakingPhase::WaitingPrepare:
      // The master's prepare may still be on its way; a master keeps asking.
      searchCountdown -= dt;
      if (client->IsMasterClient() && searchCountdown <= -kStartRepeat) {
        searchCountdown = 0;
        director->PrepareGame();
      }
      break;
    case MatchmakingPhase::WaitingStart:
      startCountdown -= dt;
      if (startCountdown <= 0) {
        startCountdown = kStartRepeat;
        director->StartGame();
      }
      break;
    case MatchmakingPhase::Started: break;
  }
}

void PanelMatchmaking::OnPrepareGame() {
  if (matchmakingPhase == MatchmakingPhase::Started) return;
  matchmakingPhase = MatchmakingPhase::WaitingStart;
  startCountdown = kStartCountdown;
}

void PanelMatchmaking::OnStartGame() {
  matchmakingPhase = MatchmakingPhase::Started;
  if (MenuDirector::instance != nullptr) MenuDirector::instance->StartGame();
}

void PanelMatchmaking::OnDisconnect(DisconnectCause cause) {
  if (!gameObject()->activeSelf() || matchmakingPhase == MatchmakingPhase::Started) return;
  if (cause != DisconnectCause::DisconnectByClientLogic && retries < kConnectRetries &&
      NetworkDirector::instance != nullptr) {
    ++retries;
    NetworkDirector::instance->Connect();
    return;
  }
  EngineLog::Warning("the lobby lost the multiplayer service; back to the menu");
  gameObject()->SetActive(false);
  if (MenuDirector::instance != nullptr) MenuDirector::instance->ReturnMenu();
}

}  // namespace ht
