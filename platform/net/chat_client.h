// ChatClient: the client side of the chat service (servers/chat/), over ENet on one
// reliable ordered channel. It is serviced from the caller's thread (Service(), once per
// frame) and starts no threads; every listener callback runs inside Service().
//
//   ChatClient client(listener);
//   client.Connect("127.0.0.1:5058", appId, appVersion, userId, sessionTicket);
//   ... each frame: client.Service();
//   once connected: client.Subscribe({"GlobalGame"}, 0); client.SetOnlineStatus(2, "id");
//
// The service, not the client, names the sender of every message: it is the user id this
// connection connected with. Public channels keep no history. Friends are one-way: adding
// a user to the friend list asks the service for that user's status now and on every
// change (0 while the user has no connection).
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

struct _ENetHost;
struct _ENetPeer;

namespace ht {

// Why a connection ended (or never came up).
enum class ChatDisconnectCause : int32_t {
  None = 0,
  DisconnectByClientLogic = 1,  // this client asked for it
  DisconnectByServerLogic = 2,  // the service closed the connection
  ServerTimeout = 3,            // the service stopped answering
  ExceptionOnConnect = 4,       // the service could not be reached
  InvalidAuthentication = 5,    // the service refused the user id
  InvalidAddress = 6,           // the service address does not read as host:port
};
const char* ToString(ChatDisconnectCause cause);

// Presence codes the service passes on unchanged (the game gives them their meaning).
struct ChatUserStatus {
  static constexpr int32_t Offline = 0;
  static constexpr int32_t Invisible = 1;
  static constexpr int32_t Online = 2;
  static constexpr int32_t Away = 3;
  static constexpr int32_t DoNotDisturb = 4;
  static constexpr int32_t LookingForGroup = 5;
  static constexpr int32_t Playing = 6;
};

enum class ChatState { Uninitialized, ConnectingToFrontEnd, ConnectedToFrontEnd, Disconnecting, Disconnected };

// A public channel this client is subscribed to, with the user ids subscribed to it.
struct ChatChannel {
  std::string name;
  std::set<std::string> subscribers;
};

class ChatClientListener {
 public:
  virtual ~ChatClientListener() = default;
  virtual void DebugReturn(const std::string& message) { (void)message; }
  virtual void OnChatStateChange(ChatState state) { (void)state; }
  virtual void OnConnected() = 0;
  virtual void OnDisconnected(ChatDisconnectCause cause) = 0;
  // One call per delivery; senders[i] sent messages[i].
  virtual void OnGetMessages(const std::string& channel, const std::vector<std::string>& senders,
                             const std::vector<std::string>& messages) = 0;
  // channelName is the addressee: the own user id, or the target of a message this
  // client sent (the service's copy back to the sender).
  virtual void OnPrivateMessage(const std::string& sender, const std::string& message,
                                const std::string& channelName) = 0;
  virtual void OnSubscribed(const std::vector<std::string>& channels, const std::vector<bool>& results) = 0;
  virtual void OnUnsubscribed(const std::vector<std::string>& channels) { (void)channels; }
  virtual void OnStatusUpdate(const std::string& user, int32_t status, bool gotMessage,
                              const std::string& message) = 0;
  virtual void OnUserSubscribed(const std::string& channel, const std::string& user) = 0;
  virtual void OnUserUnsubscribed(const std::string& channel, const std::string& user) = 0;
};

struct ChatClientSettings {
  // ENet's time-out: a connection (or a connection attempt) is given up when
  // acknowledgements stay away this long. Generous, because nothing answers the service's
  // pings while the client's one thread is busy (a scene load): a stall shorter than
  // this keeps the connection.
  uint32_t timeoutMinimumMs = 5000;
  uint32_t timeoutMaximumMs = 10000;
  // A disconnect this client asked for completes after this long even without an answer.
  uint32_t disconnectGraceMs = 1000;
};

class ChatClient {
 public:
  explicit ChatClient(ChatClientListener& listener, ChatClientSettings settings = {});
  ~ChatClient();  // drops the connection at once, without callbacks
  ChatClient(const ChatClient&) = delete;
  ChatClient& operator=(const ChatClient&) = delete;

  // Starts connecting to "host:port"; false (and OnDisconnected on the next Service)
  // when the address does not read or a connection is already open.
  // `ticket` is the backend's session ticket: the service takes the user id from it.
  bool Connect(const std::string& address, const std::string& appId, const std::string& appVersion,
               const std::string& userId, const std::string& ticket = {});
  // Sends what is queued and delivers what arrived; never blocks.
  void Service();
  void Disconnect(ChatDisconnectCause cause = ChatDisconnectCause::DisconnectByClientLogic);

  // Each returns false when the client is not connected to the service (nothing sent).
  bool Subscribe(const std::vector<std::string>& channels, int32_t messagesFromHistory = 0);
  bool Unsubscribe(const std::vector<std::string>& channels);
  bool PublishMessage(const std::string& channel, const std::string& message);
  bool SendPrivateMessage(const std::string& target, const std::string& message);
  bool SetOnlineStatus(int32_t status, const std::string& message);
  bool SetOnlineStatus(int32_t status);  // keeps no status message
  bool AddFriends(const std::vector<std::string>& users);
  bool RemoveFriends(const std::vector<std::string>& users);

  bool CanChat() const { return state == ChatState::ConnectedToFrontEnd; }
  ChatState State() const { return state; }
  const std::string& UserId() const { return userId; }
  ChatDisconnectCause DisconnectedCause() const { return lastCause; }
  // A subscribed public channel, or null.
  const ChatChannel* PublicChannel(const std::string& name) const;

 private:
  void SetState(ChatState next);
  bool Send(const std::vector<uint8_t>& frame);
  void Receive(const uint8_t* data, size_t size);
  void Finish(ChatDisconnectCause cause);
  void Close();

  ChatClientListener& listener;
  ChatClientSettings settings;
  _ENetHost* host = nullptr;
  _ENetPeer* peer = nullptr;
  ChatState state = ChatState::Uninitialized;
  ChatDisconnectCause lastCause = ChatDisconnectCause::None;
  ChatDisconnectCause pendingCause = ChatDisconnectCause::None;  // reported by the next Service
  bool transportUp = false;     // ENet connected; the service has not yet welcomed us
  bool refused = false;         // the service answered Refused before dropping us
  uint32_t disconnectStartedMs = 0;
  std::string userId, appId, appVersion, ticket;
  std::map<std::string, ChatChannel> channels;
};

}  // namespace ht
