/*
 * Plays the platform's sign-in from a script or the environment and keeps the signed-in user.
 * SignIn takes one outcome from NextOutcome and answers before it returns; Proof then signs the id
 * that SignIn stored.
 */
#include "platform/device/game_services.h"

#include <chrono>
#include <cstdlib>
#include <exception>

#include "platform/crypto/signed_token.h"

namespace ht {

GameServicesPlatform& GameServicesPlatform::Shared() {
  static GameServicesPlatform platform;
  return platform;
}

void GameServicesPlatform::Reset() { *this = GameServicesPlatform{}; }

const char* GameServicesPlatform::StatusName(Status status) {
  switch (status) {
    case Status::Success: return "Success";
    case Status::Canceled: return "Canceled";
    case Status::InternalError: return "InternalError";
  }
  return "Unknown";
}

// Each path returns an outcome, which SignIn relies on when it dereferences the result.
std::optional<GameServicesPlatform::Outcome> GameServicesPlatform::NextOutcome() {
  if (!script.empty()) {
    Outcome next = std::move(script.front());
    script.pop_front();
    return next;
  }
  const char* text = std::getenv("HT_PLATFORM_PLAYER");
  if (text == nullptr) return Outcome{Status::Canceled, {}, {}};
  const std::string value = text;
  // The first colon splits, so "p1:Red:Fox" is id "p1" with name "Red:Fox"; an empty id is an
  // internal error.
  const auto colon = value.find(':');
  if (colon == std::string::npos || colon == 0) return Outcome{Status::InternalError, {}, {}};
  return Outcome{Status::Success, value.substr(0, colon), value.substr(colon + 1)};
}

void GameServicesPlatform::SignIn(const std::function<void(Status)>& answer) {
  ++signInCount;
  Outcome outcome = *NextOutcome();
  // Keeps the rule that an authenticated user has a non-empty id, for scripted outcomes too.
  if (outcome.status == Status::Success && outcome.id.empty()) outcome.status = Status::InternalError;
  if (outcome.status == Status::Success) {
    authenticated = true;
    userId = outcome.id;
    displayName = outcome.name;
  }
  // A cancelled or failed prompt leaves whoever was signed in before.
  if (answer) answer(outcome.status);
}

void GameServicesPlatform::SignOut() {
  authenticated = false;
  userId.clear();
  displayName.clear();
}

std::string GameServicesPlatform::Proof() const {
  if (!authenticated) return {};
  std::string path = keyFile;
  if (path.empty())
    if (const char* env = std::getenv("HT_SERVICES_KEY_FILE")) path = env;
  if (path.empty()) return {};
  try {
    const std::string key = LoadOrCreateKeyFile(path);
    const int64_t now = nowUnix ? nowUnix()
                                : std::chrono::duration_cast<std::chrono::seconds>(
                                      std::chrono::system_clock::now().time_since_epoch())
                                      .count();
    // The token carries its expiry: at the default 900 seconds, a proof made at 1000 runs out at
    // 1900.
    return SignToken(key, "platform-signin", userId, now + proofLifetimeSeconds);
  } catch (const std::exception&) {
    return {};  // no key to sign with: no proof, and the backend links nothing
  }
}

}  // namespace ht
