// Invite links that opened the app. The classified action of one link is outside the
// class, so that the client event hub can name it in a declaration without this header.
// A link that arrives before the menu listens is kept; ExecuteAction hands it to the
// menu through the hub's OnDeepLinkAction and forgets it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ht {

struct DeepLinkingAction {
  enum class ActionType : int32_t { None = 0, InviteFriend = 1, InvitePrivateGame = 2 };
  ActionType actionType = ActionType::None;
  std::string activationLink = {};
};

class DeepLinkingManager {
 public:
  using DeepLinkingAction = ht::DeepLinkingAction;
  static DeepLinkingManager& instance();

  void Keep(DeepLinkingAction action) { pending = std::move(action); }
  bool HasPending() const { return pending.has_value(); }
  // Hands a kept action to its listener and forgets it; whether there was one.
  bool ExecuteAction();

 private:
  std::optional<DeepLinkingAction> pending;
};

}  // namespace ht
