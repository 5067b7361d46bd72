// DeepLinkActions: the main menu's answer to an invite link (the hub's OnDeepLinkAction),
// while the menu scene is up. In the menu phase it asks the player first: a private-room
// link offers to join that room, a friend link to send that player a friend request;
// only the confirm button acts. Any other link, or a link outside the menu phase, does
// nothing (the link is forgotten all the same).
#pragma once

#include "client/foundation/hub_scope.h"
#include "platform/engine/component.h"

namespace ht {

struct DeepLinkingAction;

class DeepLinkActions final : public Component {
 public:
  void OnEnable() override;
  void OnDisable() override;

  void OnDeepLink(const DeepLinkingAction& action);

 private:
  HubScope hub;
};

}  // namespace ht
