// PlatformAccount: the device's game-services account as a headless device has it. The
// signed-in player (id and display name) is a setting: $HT_PLATFORM_PLAYER as "id:name",
// none by default, so a sign-in without a prompt finds nobody. A forced sign-in signs in
// only when an account is configured.
#pragma once

#include <optional>
#include <string>

namespace ht {

class PlatformAccount {
 public:
  struct Player {
    std::string id, name;
  };
  // The configured account; `configured` overrides the environment when set.
  static inline std::optional<Player> configured;
  static std::optional<Player> Configured();

  // Signs in as the sign-in service of a device does: with `prompt` (or when the user
  // wished to sign in before) the configured account signs in; without, only an account
  // that signed in before on this device does.
  static std::optional<Player> SignIn(bool prompt, bool signedInBefore);
};

}  // namespace ht
