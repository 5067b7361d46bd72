// GameServicesManager: the platform's game-services sign-in. Start-up asks it once per run
// (Authenticate(false, ...)), but it really signs in only while the stored wish
// "WANTPLAYERSERVICES" holds -- true until the first attempt, so the automatic sign-in is
// tried once per installation; the settings screen's button forces it. The callback runs
// exactly once per call, also when the sign-in fails; callers read IsConnected after it.
//
//   GameServicesManager::instance().Authenticate(true, [] {
//     if (GameServicesManager::instance().IsConnected()) link(PlayerID(), PlayerProof());
//   });
//
// PlayerProof is the platform's signed token of PlayerID, which the backend checks before
// it links the account: the id alone proves nothing.
//
// Preference keys: "WANTPLAYERSERVICES" (int 1/0, default 1) and, deleted by Logout,
// "ACCOUNTPLAYER" (the profile's enciphered linked account).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace ht {

class GameServicesManager {
 public:
  enum class StateConnection : int32_t { None = 0, Connecting = 1, Finished = 2 };

  static GameServicesManager& instance();
  // A new run's manager (state None); the platform's own sign-in is kept.
  void Reset() { stateConnection = StateConnection::None; }

  void Authenticate(bool forceAuth, const std::function<void()>& callback);
  void Logout();

  bool IsConnected() const;
  std::string PlayerID() const;
  std::string PlayerAlias() const;  // the display name's first 15 characters
  std::string PlayerName() const;   // the alias once connected this run, otherwise ""
  std::string PlayerProof() const;
  bool wantLogin() const;
  void wantLogin(bool want);
  StateConnection state() const { return stateConnection; }

 private:
  StateConnection stateConnection = StateConnection::None;
};

}  // namespace ht
