// Invite links. The platform reports each activated link (DeepLinkService); the manager
// classifies it and hands it to whoever listens on the hub's OnDeepLinkAction (the main
// menu), or, while nobody listens (the game is still starting), keeps it until start-up
// calls ExecuteAction. A newer link replaces a kept one.
//
// A link is an invite only when it is exactly one of
//   https://<linkHost>/invite/privategame/?room=<1 to 32 letters, digits, '-' or '_'>
//   https://<linkHost>/invite/friend/?tag=<a player tag: 11 letters and digits>
// (scheme, host, path and the one parameter checked exactly; no user, port or fragment;
// the tag is taken in capital letters). Anything else is None. The listener asks the
// player before it acts on one.
//
// The classified action is outside the class, so that the client event hub can name it
// in a declaration without this header.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/device/deep_links.h"

namespace ht {

struct DeepLinkingAction {
  enum class ActionType : int32_t { None = 0, InviteFriend = 1, InvitePrivateGame = 2 };
  ActionType actionType = ActionType::None;
  DeepLinkActivation linkActivation = {};
  std::string value = {};  // the checked room id, or the tag in capital letters
};

class DeepLinkingManager {
 public:
  using DeepLinkingAction = ht::DeepLinkingAction;
  static DeepLinkingManager& instance();
  // The invite links' host (a setting; $HT_LINK_HOST when set).
  static inline std::string linkHost = "hollowtide.game";

  static DeepLinkingAction Classify(const DeepLinkActivation& link);
  static const char* TypeName(DeepLinkingAction::ActionType type);

  // Listens to the platform's activated links from now on (idempotent).
  void Listen();
  void Stop();
  // One activated link: classified, then raised at once when someone listens, else kept.
  void OnLinkActivated(const DeepLinkActivation& link);

  void Keep(DeepLinkingAction action) { pending = std::move(action); }
  bool hasDeepLinkingAction() const { return pending.has_value(); }
  bool HasPending() const { return pending.has_value(); }
  // Hands a kept action to its listener and forgets it; whether there was one.
  bool ExecuteAction();

 private:
  std::optional<DeepLinkingAction> pending;
  int subscription = 0;
};

}  // namespace ht
