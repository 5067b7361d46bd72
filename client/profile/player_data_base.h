// The local copy of the player's profile. For now only what the client event hub passes
// through: one mission record and the mission kinds.
#pragma once

#include <cstdint>

namespace ht {

class PlayerDataBase {
 public:
  enum class ChallengeType : int32_t { Season = 0, Daily = 1, Task = 2 };

  // One mission of the player.
  struct Challenge {
    int32_t id = 0;
    int32_t progress = 0;
  };
};

}  // namespace ht
