// ChatDirector: the client's one connection to the chat service for the whole run: the
// presence and message bus of the social features. It subscribes to the public channel
// "GlobalGame", publishes the player's presence status (with this connection's id as the
// status message), follows every friend's status, notices the same account online on
// another device, and builds, sends and evaluates the game's chat messages.
//
// Presence codes: 0 offline, 2 in the menu, 3 and 4 away/busy (never set by the game),
// 5 in a duo party or matchmaking, 6 in a match.
//
// Who may send what (the service names every sender):
//   12, 13 (maintenance)   as the service passes them: only from an operator's ticket
//   5 (party invitation)   anyone
//   6 (accepted)           only the friend this player invited
//   7, 8, 11               only the invited friend or the party partner
//   9, 10                  only the party partner
//   1 to 4                 addressed by their guid field (2: only from a pending request)
// A message whose field count or number fields do not read is dropped with one log line
// naming its type and sender. No log line carries a message text.
//
// An unrequested drop reconnects by itself after a back-off (first reconnectDelayFirst
// real seconds, doubling up to reconnectDelayMax, reset once connected).
//
// Settings: the service address (HT_CHAT_ADDRESS, default "127.0.0.1:5058"). Operators
// are the accounts whose session ticket carries the "operator" right.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/foundation/panel_test_maintenance.h"
#include "client/online/chat_message.h"
#include "platform/engine/component.h"
#include "platform/net/chat_client.h"

namespace ht {

class ChatDirector final : public Component, public ChatClientListener, public MaintenanceChat {
 public:
  enum class FriendState : int32_t { Disconnected = 0, NotAvailable = 1, Online = 2 };
  using MessageType = ChatMessageType;

  static inline ChatDirector* instance = nullptr;
  static inline const std::string CHAR_DELIMITER = "|";
  static inline const std::string GlobalChannel = "GlobalGame";

  // Settings (empty: from the environment, see above).
  static inline std::string serviceAddress;
  static inline double reconnectDelayFirst = 1.0;
  static inline double reconnectDelayMax = 30.0;
  static inline ChatClientSettings clientSettings;
  static std::string ServiceAddress();

  std::string guidMessage;
  bool forceDisconect = false;
  bool isConnected = false;
  std::map<std::string, int32_t> listFriends;  // user id -> last status (friends and the own id)

  void Awake() override;
  void OnDestroy() override;

  void Connect() override;
  void Disconnect();
  void ChangeStatus(int32_t status);
  void AddFriends(const std::string& guid);
  void ChangeFriends();
  void RemoveFriend(const std::string& guid);
  void RefreshFriendsStatus();
  FriendState GetFriendState(const std::string& guid) const;
  int32_t GetFriendsConnected() const;
  int32_t GetFriendsInState(FriendState state) const;
  int32_t GetOnlineUsers(const std::string& channel) const;
  bool GetStateOnlineUser(const std::string& channel, const std::string& id) const;
  const ChatClient* chatClient() const { return client.get(); }
  // The wait before the next automatic reconnect (grows with every failed one), and how
  // many reconnects were scheduled so far with the wait of the last one.
  double nextReconnectDelay() const { return reconnectDelay; }
  int32_t reconnectsScheduled() const { return scheduledReconnects; }
  double lastReconnectWait() const { return lastWait; }

  // Messages.
  void EvaluateMessage(const std::string& sender, const std::string& text);
  void SendInviteFriend(const std::string& guid);
  void SendAcceptInviteFriend(const std::string& guid);
  void SendCancelInviteFriend(const std::string& guid);
  void SendDeleteFriend(const std::string& guid);
  void SendMaintenance(const std::string& text) override;
  void SendMaintenanceExit() override;
  void SendDuoInvite(const std::string& guid, const std::string& teamId);
  void SendDuoAcceptInvite(const std::string& guid);
  void SendDuoCancelInvite(const std::string& guid);
  void SendDuoCancelGroup(const std::string& guid);
  void SendDuoReady(const std::string& guid);
  void SendDuoPlay(const std::string& guid);
  void SendDuoUpdateFriend(const std::string& guid, int32_t map, int32_t kidSkin, int32_t horrorSkin);
  void SendPrivateMessage(const std::string& id, const std::string& text);
  // The signed-in account's ticket carries the operator right (the service checks it).
  bool IsOperator() const override;

  // ChatClientListener
  void DebugReturn(const std::string& message) override;
  void OnConnected() override;
  void OnDisconnected(ChatDisconnectCause cause) override;
  void OnGetMessages(const std::string& channel, const std::vector<std::string>& senders,
                     const std::vector<std::string>& messages) override;
  void OnPrivateMessage(const std::string& sender, const std::string& message,
                        const std::string& channelName) override;
  void OnSubscribed(const std::vector<std::string>& channels, const std::vector<bool>& results) override;
  void OnStatusUpdate(const std::string& user, int32_t status, bool gotMessage, const std::string& message) override;
  void OnUserSubscribed(const std::string& channel, const std::string& user) override;
  void OnUserUnsubscribed(const std::string& channel, const std::string& user) override;

 private:
  void OnUpdate();
  void ListenToTick(bool listen);
  void Publish(const std::string& text);
  void SendTo(const std::string& guid, const std::string& text);
  std::string OwnGuid() const;
  bool FromInvitedOrPartner(const std::string& sender) const;
  bool FromPartner(const std::string& sender) const;
  void Drop(int32_t type, const std::string& sender, const std::string& why) const;
  void StopPlay();
  void ShowToastTerm(const std::string& key, const std::string& value);
  Sequence ReconnectAfter(double seconds);
  void ShowSameAccountWarning();

  bool duplicate = false;
  bool listening = false;
  std::unique_ptr<ChatClient> client;
  std::vector<std::unique_ptr<ChatClient>> retired;  // freed on the next tick, not inside their callbacks
  double reconnectDelay = 0;
  double lastWait = 0;
  int32_t scheduledReconnects = 0;
  SequenceHandle reconnect;
};

}  // namespace ht
