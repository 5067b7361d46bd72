// GameServicesManager: sign-in to the platform's game services. Authenticate may prompt
// when forced or when the user wished to sign in before; its callback always runs (at
// once when no sign-in is attempted). Afterwards IsConnected, PlayerID and PlayerName
// (the display name cut to 15 characters) describe the signed-in user.
//
// Preference key: "GAMESERVICES_WISH" (1 once the user signed in on this device).
#pragma once

#include <functional>
#include <string>

namespace ht {

class GameServicesManager {
 public:
  static GameServicesManager& instance();

  void Authenticate(bool forceAuth, const std::function<void()>& callback);
  bool IsConnected() const { return connected; }
  const std::string& PlayerID() const { return playerId; }
  const std::string& PlayerName() const { return playerName; }
  void SignOut();

 private:
  bool connected = false;
  std::string playerId, playerName;
};

}  // namespace ht
