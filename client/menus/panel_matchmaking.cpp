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
  PanelTransitions::Awake();
  ClaimInstance(instance, this);
}

void PanelMatchmaking::OnDestroy() {
  PanelTransitions::OnDestroy();
  ReleaseInstance(instance, this);
}

void PanelMatchmaking::Bind() { status = Widget<Text>("Seats/Players"); }

void PanelMatchmaking::OnEnable() {
  PanelTransitions::OnEnable();
  NetworkDirector::reconnecting = false;
  hub.On(EventsManager::OnUpdate, {this, &PanelMatchmaking::OnUpdate});
  hub.On(EventsManager::OnPrepareGame, {this, &PanelMatchmaking::OnPrepareGame});
  hub.On(EventsManager::OnStartGame, {this, &PanelMatchmaking::OnStartGame});
  hub.On(EventsManager::OnDisconnect, {this, &PanelMatchmaking::OnDisconnect});
}

void PanelMatchmaking::OnDisable() { PanelTransitions::OnDisable(); }

void PanelMatchmaking::ShowMatchmaking(MatchmakingType matchmakingType) {
  type = matchmakingType;
  matchmakingPhase = MatchmakingPhase::Searching;
  searchCountdown = GameInfoManager::exists() ? float(GameInfoManager::data().gameplay.waitMatchmaking) : 30.0f;
  startCountdown = kStartCountdown;
  retries = 0;
  if (status != nullptr) status->text = "";
  Show(0);
}

void PanelMatchmaking::Hide() {
  // Cleared away before the match started: the room is left.
  if (matchmakingPhase != MatchmakingPhase::Started && NetworkDirector::instance != nullptr &&
      gameObject()->activeSelf())
    NetworkDirector::instance->Disconnect();
  PanelTransitions::Hide(false, 0, nullptr);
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
  PanelTransitions::Hide(true, 0, nullptr);
  if (MenuDirector::instance != nullptr) MenuDirector::instance->ReturnMenu();
}

}  // namespace ht
