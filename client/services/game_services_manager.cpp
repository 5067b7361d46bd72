/*
 * Wraps the platform's sign-in with a stored wish and a per-run connection state. Authenticate
 * either answers at once or moves the state to Connecting and then Finished, and the identity
 * getters read the platform afterwards.
 */
#include "client/services/game_services_manager.h"

#include "platform/device/game_services.h"
#include "platform/engine/log.h"
#include "platform/engine/preferences.h"

namespace ht {

namespace {

GameServicesPlatform& Platform() { return GameServicesPlatform::Shared(); }

// The first `count` characters (code points), never cutting one in two.
std::string FirstCharacters(const std::string& text, size_t count) {
  size_t at = 0, seen = 0;
  while (at < text.size() && seen < count) {
    // Steps over one lead byte, then over its UTF-8 continuation bytes (binary 10xxxxxx). For
    // "né", three bytes long, a count of 1 stops after 1 byte and a count of 2 after all 3.
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    ++seen;
  }
  return text.substr(0, at);
}

}  // namespace

GameServicesManager& GameServicesManager::instance() {
  static GameServicesManager manager;
  return manager;
}

bool GameServicesManager::wantLogin() const { return PlayerPrefs::GetInt("WANTPLAYERSERVICES", 1) != 0; }
void GameServicesManager::wantLogin(bool want) { PlayerPrefs::SetInt("WANTPLAYERSERVICES", want ? 1 : 0); }

void GameServicesManager::Authenticate(bool forceAuth, const std::function<void()>& callback) {
  // Skipping the sign-in leaves the state as it was, so after a fresh start IsConnected stays
  // false.
  if (!wantLogin() && !forceAuth) {
    if (callback) callback();
    return;
  }
  stateConnection = StateConnection::Connecting;
  wantLogin(false);  // asked once: the automatic sign-in is never tried again
  // The callback is captured by copy because the caller's reference may be gone when the answer
  // comes. The state becomes Finished before it runs, so IsConnected is meaningful inside it.
  Platform().SignIn([this, callback](GameServicesPlatform::Status status) {
    stateConnection = StateConnection::Finished;
    EngineLog::Info("Received auth status change event");
    EngineLog::Info(std::string("Auth status: ") + GameServicesPlatform::StatusName(status));
    if (status == GameServicesPlatform::Status::Success) EngineLog::Info("Player ID: " + PlayerID());
    if (callback) callback();
  });
}

void GameServicesManager::Logout() {
  PlayerPrefs::DeleteKey("ACCOUNTPLAYER");
  Platform().SignOut();
}

bool GameServicesManager::IsConnected() const {
  // Both halves are needed: the platform may still be signed in after Reset, but that does not
  // count until this run's attempt has finished.
  return stateConnection == StateConnection::Finished && Platform().IsAuthenticated();
}
std::string GameServicesManager::PlayerID() const { return Platform().UserId(); }
std::string GameServicesManager::PlayerAlias() const { return FirstCharacters(Platform().DisplayName(), 15); }
std::string GameServicesManager::PlayerName() const { return IsConnected() ? PlayerAlias() : std::string(); }
std::string GameServicesManager::PlayerProof() const { return IsConnected() ? Platform().Proof() : std::string(); }

}  // namespace ht
