#include "client/services/game_services_manager.h"

#include "platform/device/platform_account.h"
#include "platform/engine/preferences.h"

namespace ht {

GameServicesManager& GameServicesManager::instance() {
  static GameServicesManager manager;
  return manager;
}

void GameServicesManager::Authenticate(bool forceAuth, const std::function<void()>& callback) {
  const bool wished = PlayerPrefs::GetInt("GAMESERVICES_WISH", 0) == 1;
  if (auto player = PlatformAccount::SignIn(forceAuth, wished)) {
    connected = true;
    playerId = player->id;
    playerName = player->name.substr(0, 15);
    PlayerPrefs::SetInt("GAMESERVICES_WISH", 1);
  }
  if (callback) callback();
}

void GameServicesManager::SignOut() {
  connected = false;
  playerId.clear();
  playerName.clear();
  PlayerPrefs::SetInt("GAMESERVICES_WISH", 0);
}

}  // namespace ht
