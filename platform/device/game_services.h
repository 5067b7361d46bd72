// GameServicesPlatform: the phone platform's game-services sign-in as a headless device
// has it. A sign-in answers with a status from a script of outcomes (signed in as a user,
// cancelled by the user, failed); with no outcome scripted, the configured account signs
// in ($HT_PLATFORM_PLAYER as "id:name"), or, with none, the user cancels. The signed-in
// user stays signed in for the device's run until signed out, as a platform keeps it.
//
// Proof: the platform vouches for its user to our backend with a signed token of the
// user id, SignToken(key, "platform-signin", id, expiry), under the services' shared key
// file ($HT_SERVICES_KEY_FILE); the backend checks it before it links an account.
//
//   GameServicesPlatform::Shared().script.push_back({Outcome::Cancelled});
//   GameServicesPlatform::Shared().SignIn([](Status s) { ... });
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

namespace ht {

class GameServicesPlatform {
 public:
  enum class Status : int32_t { Success = 0, Canceled = 1, InternalError = 2 };
  struct Outcome {
    Status status = Status::Success;
    std::string id, name;  // the user, for Success
  };

  static GameServicesPlatform& Shared();
  // Back to a device nobody signed in on, with nothing scripted.
  void Reset();

  std::deque<Outcome> script;  // answered in order, one per sign-in
  // The key file of the proofs; empty: $HT_SERVICES_KEY_FILE (no proof without either).
  std::string keyFile;
  int64_t proofLifetimeSeconds = 15 * 60;
  std::function<int64_t()> nowUnix;  // the clock of the proofs' expiry; empty: the system's

  // Signs in (the platform may show its prompt) and answers with the status.
  void SignIn(const std::function<void(Status)>& answer);
  void SignOut();
  bool IsAuthenticated() const { return authenticated; }
  const std::string& UserId() const { return userId; }
  const std::string& DisplayName() const { return displayName; }
  // The signed proof of UserId(); empty when nobody is signed in or there is no key.
  std::string Proof() const;
  int signInCount = 0;

  static const char* StatusName(Status status);

 private:
  std::optional<Outcome> NextOutcome();
  bool authenticated = false;
  std::string userId, displayName;
};

}  // namespace ht
