// NetworkDirector: the way back to the menu, the app pause, and the
// simulation's character connection events.
#include "client/online/game_manager.h"
#include "client/online/headless_match.h"
#include "client/online/match_services.h"
#include "client/online/network_director.h"
#include "client/foundation/app_phase.h"
#include "platform/engine/log.h"
#include "platform/engine/recorder.h"
#include "platform/engine/shader.h"

namespace ht {

namespace {
void Log(const std::string& line) { EngineLog::Info("NetworkDirector: " + line); }
}  // namespace

void NetworkDirector::ReturnToMainMenu(bool endOnline) { StartSequence(ReturnToMainMenuSequence(endOnline)); }

Sequence NetworkDirector::ReturnToMainMenuSequence(bool endOnline) {
  if (menuReturn.setMatchPhase) menuReturn.setMatchPhase(MatchPhase::GameOver);
  if (menuReturn.showLoading) menuReturn.showLoading(false);
  co_await WaitSeconds(1.0f);
  if (endOnline) {
    // The online part ends while the loading screen is up and before the game state turns to Menu,
    // with a short wait between the two.
    EndDisconnect();
    co_await WaitSeconds(0.2f);
  }
  if (GameManager::instance != nullptr) GameManager::instance->gameState = GameManager::GameState::Menu;
  Shader::SetGlobalFloat("_Transition", 0.f);
  SoundEngine::PostEvent("MusicMenu", AppPhaseSource::AppObject());
  if (menuReturn.returnToMenu) menuReturn.returnToMenu();
  co_await WaitSeconds(1.0f);
  if (menuReturn.hideLoading) menuReturn.hideLoading();
  if (menuReturn.nextPopUp) menuReturn.nextPopUp();
}

void NetworkDirector::OnApplicationPause(bool paused) {
  if (!paused) return;
  if (GameManager::instance != nullptr && GameManager::instance->isSharingNative) return;
  if (!Client || !Client->IsConnected()) return;
  // Only before the match has really begun: the lobby or the map fly-over.
  const std::optional<MatchPhase> phase = matchPhase ? matchPhase() : std::nullopt;
  // With no phase known, because the hook is empty or reports none, the player counts as still in
  // the lobby and the seat is given up.
  if (phase && *phase != MatchPhase::MapPath) return;
  Log("paused before the match began: leaving");
  ForceDisconnect(false);
}

void NetworkDirector::LocalEntityNotFound() {
  // The choice follows the description of the last start, not the present state of the connection.
  if (!lastStart_.multiplayer) {
    // A local match or the tutorial runs on this device alone: nothing to reconnect.
    Log("the local character's entity is late; the local match goes on");
    return;
  }
  ForceDisconnect(false);
}

// ---- character connection events --------------------------------------------------

void NetworkDirector::SubscribeCharacterEvents(SimulationRunner& r) {
  // Accepts this director's own runner only, and only once it has an event source to subscribe to.
  if (&r != &runner || r.Events() == nullptr) return;
  characterEventIds_.clear();
  // The ids come from this simulation's events, so its generation is kept beside them to tell
  // which simulation they belong to.
  characterEventSerial_ = r.Generation();
  characterEventIds_.push_back(r.Events()->Subscribe(EventCharacterReconnect::kId, [this](const EventBase& e) {
    CharacterReconnectListener(static_cast<const EventCharacterReconnect&>(e));
  }));
  characterEventIds_.push_back(r.Events()->Subscribe(EventCharacterDisconnect::kId, [this](const EventBase& e) {
    CharacterDisconnectListener(static_cast<const EventCharacterDisconnect&>(e));
  }));
}

bool NetworkDirector::IsLocalSlot(PlayerRef player) const {
  // The answer is false while disconnected, so both listeners below ignore events that arrive
  // without a live connection, even those about this player's own slot.
  if (!Client || !Client->IsConnected() || Client->LocalPlayer() == nullptr) return false;
  // Nothing is known of this player's slot before its "playerData" was read.
  const std::optional<PlayerData> data = GetPlayerData(*Client->LocalPlayer());
  return data && data->playerRefIndex == player.value;
}

void NetworkDirector::CharacterReconnectListener(const EventCharacterReconnect& e) {
  // Events about other players' characters end here, so this listener counts just the local
  // player's reconnections.
  if (!IsLocalSlot(e.player)) return;
  Log("Reconnect Listener");
  MatchAnalytics::Get().AddToInt("reconected_times", 1);
}

void NetworkDirector::CharacterDisconnectListener(const EventCharacterDisconnect& e) {
  if (!IsLocalSlot(e.player)) return;
  Log("Disconnect Listener");
}

}  // namespace ht
