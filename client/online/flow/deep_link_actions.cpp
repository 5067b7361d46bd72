/*
 * Asks the player about an incoming deep link and acts on it only after the accept button is
 * pressed. While enabled, the component listens for link actions through `hub`; OnDeepLink shows
 * an alert whose accept callback either joins a private room or sends a friend request. Links that
 * arrive outside the menu are dropped, not kept for later.
 */
#include "client/online/flow/deep_link_actions.h"

#include "client/foundation/events_manager.h"
#include "client/online/flow/menu_panels.h"
#include "client/online/game_manager.h"
#include "client/online/network_director.h"
#include "client/online/private_room_id.h"
#include "platform/engine/log.h"
#include "client/online/online_alerts.h"
#include "client/profile/player_manager.h"
#include "client/services/deep_linking_manager.h"
#include "platform/engine/localisation.h"

namespace ht {

namespace {

using Type = DeepLinkingAction::ActionType;

// Runs from the alert's button, some time after the link arrived, so the managers and the menu
// state are checked again here rather than taken from OnDeepLink.
void JoinPrivateRoom(const std::string& room) {
  PlayerManager* player = PlayerManager::instance;
  NetworkDirector* network = NetworkDirector::instance;
  if (player == nullptr || network == nullptr) return;
  if (GameManager::instance == nullptr || GameManager::instance->gameState != GameManager::GameState::Menu) return;
  // A link names a room as a person would type it: only an id of the room form.
  const auto id = ReadTypedPrivateRoomId(room);
  if (!id) {
    EngineLog::Warning("invite link: '" + room + "' is no private room id; not joined");
    return;
  }
  // The mode, the room id and the non-master role are all set before MainStartGame is called, so
  // the start finds them in place.
  player->gameModeSelected(GameExtraData::GameMode::Private);
  network->privateGameID = *id;
  network->isMasterPrivateGame = false;
  MenuPanels::Get().MainHideAnim();
  MenuPanels::Get().MainStartGame(false, false);
}

void SendFriendRequest(const std::string& tag) {
  if (PlayerManager* player = PlayerManager::instance) player->FriendSendInvite(tag, nullptr);
}

}  // namespace

void DeepLinkActions::OnEnable() {
  // The check keeps a repeated enable from subscribing a second time while the hub is still
  // active.
  if (!hub.Active()) hub.On(EventsManager::OnDeepLinkAction, {this, &DeepLinkActions::OnDeepLink});
}

void DeepLinkActions::OnDisable() { hub.End(); }

void DeepLinkActions::OnDeepLink(const DeepLinkingAction& action) {
  if (action.actionType == Type::None || action.value.empty()) return;
  if (GameManager::instance == nullptr || GameManager::instance->gameState != GameManager::GameState::Menu) return;
  // The link came from outside the game: nothing happens until the player says so.
  const bool room = action.actionType == Type::InvitePrivateGame;
  OnlineAlert alert;
  alert.title = "DeepLinkTitle";
  alert.text = Localisation::Current().GetTerm(room ? "DeepLinkJoinRoom" : "DeepLinkAddFriend") + " " + action.value;
  alert.textIsKey = false;
  alert.type = OnlineAlert::Type::Neutral;
  alert.closesOnPress = true;
  // The callback outlives this call and `action` is only a reference, so the lambda captures its
  // own copy of the value.
  const std::string value = action.value;
  alert.buttons.push_back({"ButtonAccept", OnlineAlert::ButtonColour::Ok, [room, value] {
                             if (room) JoinPrivateRoom(value);
                             else SendFriendRequest(value);
                           }});
  // Declining has no callback, so the link is simply forgotten.
  alert.buttons.push_back({"ButtonCancelLink", OnlineAlert::ButtonColour::Neutral, nullptr});
  OnlineAlerts::Show(std::move(alert));
}

}  // namespace ht
