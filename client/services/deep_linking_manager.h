// Invite links that opened the app. For now only what the client event hub passes
// through: the classified action of one link (outside the class, so that the hub can
// name it in a declaration without this header).
#pragma once

#include <cstdint>

namespace ht {

struct DeepLinkingAction {
  enum class ActionType : int32_t { None = 0, InviteFriend = 1, InvitePrivateGame = 2 };
  ActionType actionType = ActionType::None;
};

class DeepLinkingManager {
 public:
  using DeepLinkingAction = ht::DeepLinkingAction;
};

}  // namespace ht
