/*
 * Finds the player from `configured` or, failing that, the environment, which is read again at
 * each call; SignIn only decides whether to look.
 */
#include "platform/device/platform_account.h"

#include <cstdlib>

namespace ht {

std::optional<PlatformAccount::Player> PlatformAccount::Configured() {
  if (configured) return configured;
  const char* text = std::getenv("HT_PLATFORM_PLAYER");
  if (text == nullptr) return std::nullopt;
  const std::string value = text;
  const auto colon = value.find(':');
  // The first colon splits: "7:Ann:B" gives id "7" and name "Ann:B".
  if (colon == std::string::npos || colon == 0) return std::nullopt;
  return Player{value.substr(0, colon), value.substr(colon + 1)};
}

std::optional<PlatformAccount::Player> PlatformAccount::SignIn(bool prompt, bool signedInBefore) {
  if (!prompt && !signedInBefore) return std::nullopt;
  return Configured();
}

}  // namespace ht
