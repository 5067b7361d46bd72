// ChatService: the chat service for local play and tests, on 127.0.0.1 only, over ENet
// (one reliable ordered channel per connection, ENet's connection time-outs). It holds
// everything in memory in this one process: who is connected under which user id, the
// public channels and their subscribers, each connection's friend list and each user's
// presence status. Nothing is written to disk and channels keep no history.
//
// Trust: a connection proves who it is once, in its hello, with the backend's session
// ticket (session_ticket.h, signed with the key the services share) for this service's
// application id; the user id is the ticket's, never one the hello names, and the service
// stamps it as the sender of everything the connection sends afterwards. Maintenance
// notices (message types 12 and 13, on a channel or in private) pass only from a user
// whose ticket carries the operator right. Several connections may use one user id (the
// same account on two devices): private messages reach all of them, and the user's status
// is the last one any of them set, until the last one leaves (then 0).
//
// Limits: connections per address, a hello within helloTimeoutSeconds, and per
// connection a bounded queue of frames not yet taken by its reader: a subscriber that
// stops reading is dropped, never its channel.
//
// Log: one line for each step of a connection (signed in, joined or left a channel, a
// channel or private message sent, a status set, its friend list changed, left) and for
// each refusal, naming the fault. Connections are named by the number the service gave
// them, never by a user id, a ticket or a message text.
//
// Single-threaded: Poll() does all the work; main.cpp loops on it, tests may too.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct _ENetHost;
struct _ENetPeer;

namespace ht {

struct ChatServiceSettings {
  uint16_t port = 0;  // 0: any free port (read it back with port())
  size_t maxConnections = 4000;
  uint32_t timeoutMinimumMs = 5000;  // ENet time-out of a silent connection (a client
  uint32_t timeoutMaximumMs = 10000; // busy loading a scene answers no pings meanwhile)
  double helloTimeoutSeconds = 5;    // a connection that has not said who it is is dropped
  size_t maxChannelsPerConnection = 32;
  size_t maxFriendsPerConnection = 1024;
  size_t maxConnectionsPerAddress = 1024;
  size_t maxPendingPerAddress = 32;  // without a hello yet; a new one pushes out the oldest
  size_t maxConnectionsPerUser = 8;
  // Frames sent to one connection and not yet acknowledged by it; past this it is dropped.
  size_t maxQueuedFrames = 2048;
  std::string sessionKey;  // checks the session tickets; empty: every hello is refused
  std::string appId = "local";  // the application id hellos must name (the feed's netChat)
  // Where the log lines go; empty: stderr, each line after "hollowtide-chat: ".
  std::function<void(const std::string&)> log;
};

class ChatService {
 public:
  explicit ChatService(ChatServiceSettings settings = {});
  ~ChatService();
  ChatService(const ChatService&) = delete;
  ChatService& operator=(const ChatService&) = delete;

  bool Start();  // binds 127.0.0.1:port; false with lastError() when that fails
  void Stop();   // tells every connection goodbye and closes the port
  // Serves what arrived, waiting at most timeoutMs for the first event.
  void Poll(uint32_t timeoutMs);

  uint16_t port() const { return boundPort; }
  const std::string& lastError() const { return error; }
  size_t connectionCount() const { return sessions.size(); }
  int64_t droppedFrames() const { return dropped; }

 private:
  struct Session {
    _ENetPeer* peer = nullptr;
    int64_t number = 0;  // names the connection in the log
    std::string userId;  // empty until the hello
    bool welcomed = false;
    bool mayAnnounceMaintenance = false;  // the ticket's operator right
    bool refused = false;                 // being dropped: sent nothing more
    uint32_t address = 0;
    double connectedAt = 0;
    std::set<std::string> channels;
    std::set<std::string> friends;
    int droppedFramesLogged = 0;  // up to kLoggedDroppedFrames, so a flood cannot fill the log
  };
  struct User {
    std::set<Session*> sessions;
    int32_t status = 0;
    bool hasMessage = false;
    std::string message;
  };

  void Handle(Session& session, const uint8_t* data, size_t size);
  void Hello(Session& session, const std::string& appId, const std::string& userId, const std::string& ticket);
  void Refuse(Session& session, const std::string& why);
  bool MayCarry(Session& session, const std::string& text, const char* where);
  void DropSlowReaders();
  void MakeRoomForPending(uint32_t from);
  void SubscribeTo(Session& session, const std::string& channel);
  void UnsubscribeFrom(Session& session, const std::string& channel, bool tellSession);
  void SetStatus(Session& session, int32_t status, bool hasMessage, const std::string& message);
  void AddFriend(Session& session, const std::string& user);
  void RemoveFriend(Session& session, const std::string& user);
  void Leave(Session& session);
  void Send(Session& session, const std::vector<uint8_t>& frame);
  void SendStatus(Session& to, const std::string& user);
  bool UserInChannel(const std::string& user, const std::string& channel, const Session* except) const;
  void Drop(Session& session, const char* why);
  void Log(const std::string& line) const;
  void LogStep(const Session& session, const std::string& step) const;
  double Now() const;

  ChatServiceSettings settings;
  _ENetHost* host = nullptr;
  uint16_t boundPort = 0;
  std::string error;
  int64_t dropped = 0;
  int64_t connectionsOpened = 0;
  std::map<_ENetPeer*, std::unique_ptr<Session>> sessions;
  std::map<std::string, User> users;
  std::map<std::string, std::set<Session*>> channelMembers;
  std::map<std::string, std::set<Session*>> watchers;  // user -> sessions with the user as friend
  std::map<uint32_t, size_t> perAddress;  // open connections by peer address
};

}  // namespace ht
