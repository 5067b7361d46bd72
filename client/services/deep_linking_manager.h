// Invite links that opened the app. For now only what the client event hub passes
// through: the classified action of one link.
#pragma once

#include <cstdint>

namespace ht {

class DeepLinkingManager {
 public:
  struct DeepLinkingAction {
    enum class ActionType : int32_t { None = 0, InviteFriend = 1, InvitePrivateGame = 2 };
    ActionType actionType = ActionType::None;
  };
};

}  // namespace ht
