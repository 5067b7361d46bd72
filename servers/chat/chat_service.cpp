/*
 * Runs a chat server over ENet on the loopback address, with channels, private messages, status
 * and friend lists. Poll drives it all on the caller's thread: it turns ENet's events into
 * sessions, gives each received frame to Handle, then drops connections that are late with their
 * hello or slow to read. A hello with a valid ticket has to come before any other operation.
 * users, channelMembers and watchers hold bare pointers to the sessions, so while the service runs
 * Leave must come before a session is erased.
 */
#include "servers/chat/chat_service.h"

#include <enet/enet.h>

#include <chrono>
#include <cstdio>

#include "platform/crypto/session_ticket.h"
#include "platform/net/chat_wire.h"

namespace ht {

using chatwire::Op;
using chatwire::Writer;

namespace {

// The rule for user ids and channel names alike. Bytes are compared as unsigned so that those from
// 0x80 up, as in UTF-8 text, pass; as signed values they would be negative and fall below 0x21.
bool ValidId(const std::string& id) {
  if (id.empty() || id.size() > chatwire::kMaxIdBytes) return false;
  for (unsigned char c : id)
    if (c < 0x21 || c == 0x7f || c == '|') return false;  // printable, no separator, no blanks
  return true;
}

// The message type as the game's clients read it: the first piece before a "|" (empty
// pieces dropped), as a decimal number.
int32_t MessageType(const std::string& text) {
  // "||12|text" skips two bars, takes "12" and gives 12. A text without a later bar is read to its
  // end. "12a", a lone "-" and an empty text all give 0.
  size_t start = 0;
  while (start < text.size() && text[start] == '|') ++start;
  const size_t end = text.find('|', start);
  const std::string first = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
  int32_t value = 0;
  size_t i = 0;
  bool negative = false;
  if (i < first.size() && (first[i] == '-' || first[i] == '+')) negative = first[i++] == '-';
  if (i == first.size()) return 0;
  for (; i < first.size(); ++i) {
    if (first[i] < '0' || first[i] > '9') return 0;
    // Checked before the next digit is added, so the value cannot overflow: 100000 may still grow
    // to 1000009 at most, and any digit after that gives 0.
    if (value > 100000) return 0;  // far past every type
    value = value * 10 + (first[i] - '0');
  }
  return negative ? -value : value;
}

// The two message types that MayCarry lets through only from an operator.
constexpr int32_t kMaintenanceInfo = 12, kMaintenanceExit = 13;
// Dropped frames logged per connection: enough to see what a client got wrong, never a
// log a flooding client can fill (the count goes on in droppedFrames()).
constexpr int kLoggedDroppedFrames = 20;

}  // namespace

ChatService::ChatService(ChatServiceSettings s) : settings(s) {}

// Stop() sets host to null, so a host already stopped is not destroyed twice. Without a Stop() the
// clients get no notice here.
ChatService::~ChatService() {
  if (host) enet_host_destroy(host);
}

// Seconds on a steady clock. Only differences mean anything, and a change of the system time
// cannot expire a waiting connection.
double ChatService::Now() const {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool ChatService::Start() {
  // Starting a running service changes nothing and counts as success.
  if (host) return true;
  if (enet_initialize() != 0) {
    error = "ENet could not start";
    return false;
  }
  ENetAddress address{};
  // Only programs on the same machine can reach the service at this address.
  enet_address_set_host_ip(&address, "127.0.0.1");
  address.port = settings.port;
  // One channel, so ENet delivers a connection's reliable frames in the order they were sent. The
  // two zeros set no bandwidth limit.
  host = enet_host_create(&address, settings.maxConnections, 1, 0, 0);
  if (!host) {
    error = "cannot listen on 127.0.0.1:" + std::to_string(settings.port);
    return false;
  }
  // Holds in both directions: ENet also refuses to send a packet above this size, and Send then
  // frees it.
  host->maximumPacketSize = chatwire::kMaxFrameBytes;
  host->maximumWaitingData = chatwire::kMaxWaitingBytesPerConnection;
  ENetAddress bound{};
  // With port 0 in the settings the system picks a free port, so the real one is asked of the
  // socket.
  boundPort = enet_socket_get_address(host->socket, &bound) == 0 ? bound.port : settings.port;
  return true;
}

void ChatService::Stop() {
  // A second call, or one without a Start(), does nothing.
  if (!host) return;
  for (auto& [peer, session] : sessions)
    enet_peer_disconnect(peer, static_cast<enet_uint32>(chatwire::DropReason::ServerShutdown));
  // The disconnect notices are only queued so far; destroying the host without this flush would
  // lose them.
  enet_host_flush(host);
  enet_host_destroy(host);
  host = nullptr;
  sessions.clear();
  users.clear();
  channelMembers.clear();
  watchers.clear();
}

void ChatService::Log(const std::string& line) const {
  if (settings.log) settings.log(line);
  else std::fprintf(stderr, "hollowtide-chat: %s\n", line.c_str());
}

void ChatService::LogStep(const Session& session, const std::string& step) const {
  Log("connection " + std::to_string(session.number) + ": " + step);
}

// Gives up the frame, not the connection. The 20th dropped frame of a connection is logged with a
// note that it is the last; from the 21st on only the counter moves.
void ChatService::Drop(Session& session, const char* why) {
  ++dropped;
  if (session.droppedFramesLogged >= kLoggedDroppedFrames) return;
  ++session.droppedFramesLogged;
  LogStep(session, std::string("frame dropped (") + why + ")" +
                       (session.droppedFramesLogged == kLoggedDroppedFrames
                            ? " (this connection's further dropped frames are not logged)"
                            : ""));
}

// Waits up to timeoutMs for the first event and then takes whatever else is ready without waiting.
// Timeouts and slow readers are looked at only here, so the service needs regular calls even when
// nothing arrives.
void ChatService::Poll(uint32_t timeoutMs) {
  if (!host) return;
  ENetEvent event;
  uint32_t wait = timeoutMs;
  while (enet_host_service(host, &event, wait) > 0) {
    wait = 0;
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT: {
        const uint32_t from = event.peer->address.host;
        // With a limit of 8, the ninth connection from an address is turned away. It gets no
        // session and is not counted, and enet_peer_disconnect_now raises no later event that
        // would count it down.
        if (perAddress[from] >= settings.maxConnectionsPerAddress) {
          Log("connection refused: " + std::to_string(perAddress[from]) + " connections from its address already");
          enet_peer_disconnect_now(event.peer, static_cast<enet_uint32>(chatwire::DropReason::Refused));
          break;
        }
        // Comes before the newcomer has a session, so it is neither counted as waiting nor picked
        // as the oldest.
        MakeRoomForPending(from);
        ++perAddress[from];
        auto session = std::make_unique<Session>();
        session->peer = event.peer;
        session->number = ++connectionsOpened;
        session->address = from;
        session->connectedAt = Now();
        // The 0 keeps ENet's own default for that limit; the settings replace only the shortest
        // and longest time without an acknowledgement.
        enet_peer_timeout(event.peer, 0, settings.timeoutMinimumMs, settings.timeoutMaximumMs);
        sessions[event.peer] = std::move(session);
        break;
      }
      case ENET_EVENT_TYPE_RECEIVE: {
        auto found = sessions.find(event.peer);
        if (found != sessions.end()) Handle(*found->second, event.packet->data, event.packet->dataLength);
        // ENet leaves a received packet to the receiver, so it is freed even when no session took
        // it.
        enet_packet_destroy(event.packet);
        break;
      }
      case ENET_EVENT_TYPE_DISCONNECT: {
        auto found = sessions.find(event.peer);
        if (found != sessions.end()) {
          // The order matters: Leave takes the session out of every set that points to it, then
          // its address is read for the count, and only then is it destroyed.
          Leave(*found->second);
          if (--perAddress[found->second->address] == 0) perAddress.erase(found->second->address);
          sessions.erase(found);
        }
        break;
      }
      case ENET_EVENT_TYPE_NONE: break;
    }
  }
  // Connections that never said who they are do not hold a slot for long.
  const double now = Now();
  for (auto& [peer, session] : sessions)
    if (!session->welcomed && !session->refused && now - session->connectedAt > settings.helloTimeoutSeconds) {
      // Makes this fire once per connection. The session stays until ENet reports the disconnect,
      // where Leave and the address count are dealt with; erasing it here would break the running
      // loop.
      session->refused = true;
      char seconds[32];
      std::snprintf(seconds, sizeof seconds, "%.1f", settings.helloTimeoutSeconds);
      Log(std::string("connection dropped: no hello within ") + seconds + " s");
      enet_peer_disconnect(peer, static_cast<enet_uint32>(chatwire::DropReason::Refused));
    }
  DropSlowReaders();
  enet_host_flush(host);
}

// Connections that have not said hello from one address are few: a new one pushes out
// the oldest, so a flood of them cannot keep a newcomer of that address out.
void ChatService::MakeRoomForPending(uint32_t from) {
  Session* oldest = nullptr;
  size_t pending = 0;
  // Connections already refused are on their way out and do not count.
  for (auto& [peer, session] : sessions)
    if (session->address == from && !session->welcomed && !session->refused) {
      ++pending;
      if (oldest == nullptr || session->connectedAt < oldest->connectedAt) oldest = session.get();
    }
  // With a limit of 4, a newcomer that finds 4 waiting pushes out the oldest; one that finds 3
  // displaces nobody.
  if (pending < settings.maxPendingPerAddress || oldest == nullptr) return;
  Log("connection dropped: " + std::to_string(pending) + " connections without a hello from its address");
  oldest->refused = true;
  enet_peer_disconnect(oldest->peer, static_cast<enet_uint32>(chatwire::DropReason::Refused));
}

// A reader that stopped taking its frames would make the service hold all it is sent:
// past the bound it is dropped (its channels and friends go on without it).
void ChatService::DropSlowReaders() {
  // Collected first, because erasing from sessions inside the loop over it would invalidate the
  // iterator.
  std::vector<ENetPeer*> slow;
  for (auto& [peer, session] : sessions) {
    if (session->refused) continue;
    // Frames not yet sent plus frames sent but not acknowledged; both pile up when the other side
    // stops answering.
    const size_t queued = enet_list_size(&peer->outgoingCommands) + enet_list_size(&peer->sentReliableCommands);
    if (queued > settings.maxQueuedFrames) slow.push_back(peer);
  }
  for (ENetPeer* peer : slow) {
    Log("connection dropped: more than " + std::to_string(settings.maxQueuedFrames) + " frames it does not read");
    auto found = sessions.find(peer);
    Leave(*found->second);
    if (--perAddress[found->second->address] == 0) perAddress.erase(found->second->address);
    sessions.erase(found);
    // A reset raises no disconnect event, so the clean-up that Poll does for one had to be done
    // just above. The client is not told either.
    enet_peer_reset(peer);
  }
}

// Queues one reliable frame and leaves out sessions already refused. A failure is not reported to
// the caller.
void ChatService::Send(Session& session, const std::vector<uint8_t>& frame) {
  if (session.refused) return;
  ENetPacket* packet = enet_packet_create(frame.data(), frame.size(), ENET_PACKET_FLAG_RELIABLE);
  // ENet takes over the packet only when the send succeeds; otherwise it has to be freed here.
  if (packet && enet_peer_send(session.peer, 0, packet) != 0) enet_packet_destroy(packet);
}

void ChatService::Handle(Session& session, const uint8_t* data, size_t size) {
  // Each case reads all its fields and asks Done() before it acts, so a frame that is cut short or
  // malformed changes nothing.
  chatwire::Reader in(data, size);
  const Op op = in.ReadOp();
  if (!in.ok()) return Drop(session, "unknown operation");
  // The cases below rely on this: past it a session has a userId and an entry in users.
  if (!session.welcomed && op != Op::Hello) return Drop(session, "operation before hello");
  switch (op) {
    case Op::Hello: {
      std::string appId = in.Text(chatwire::kMaxIdBytes);
      in.Text(chatwire::kMaxIdBytes);  // the app version: not checked here
      std::string userId = in.Text(chatwire::kMaxIdBytes);
      std::string ticket = in.Text(kMaxSessionTicketBytes);
      if (!in.Done()) return Drop(session, "unreadable hello");
      if (session.welcomed) return Drop(session, "second hello");
      return Hello(session, appId, userId, ticket);
    }
    case Op::Subscribe: {
      in.Int();  // history length: no history is kept
      std::vector<std::string> names = in.List();
      if (!in.Done()) return Drop(session, "unreadable subscribe");
      // Names are handled one by one: a bad one gets its own error and the rest still go through.
      for (const auto& name : names) SubscribeTo(session, name);
      return;
    }
    case Op::Unsubscribe: {
      std::vector<std::string> names = in.List();
      if (!in.Done()) return Drop(session, "unreadable unsubscribe");
      for (const auto& name : names) UnsubscribeFrom(session, name, true);
      return;
    }
    case Op::Publish: {
      std::string channel = in.Text(chatwire::kMaxIdBytes);
      std::string text = in.Text();
      if (!in.Done()) return Drop(session, "unreadable publish");
      // Only members may publish. This also means the channel has an entry in channelMembers when
      // it is looked up below.
      if (!session.channels.count(channel)) {
        Send(session, Writer(Op::Error).Int(static_cast<int32_t>(Op::Publish)).Text("not subscribed").data());
        return;
      }
      if (!MayCarry(session, text, "channel message")) return;
      // The sender's name comes from the session and not from the frame, so a client cannot write
      // under another's name. The frame is built once for all members, the sender among them.
      const auto frame = Writer(Op::ChannelMessage).Text(channel).Text(session.userId).Text(text).data();
      const auto& members = channelMembers[channel];
      for (Session* member : members) Send(*member, frame);
      LogStep(session, "message on channel " + channel + " to " + std::to_string(members.size()) + " members");
      return;
    }
    case Op::SendPrivate: {
      std::string target = in.Text(chatwire::kMaxIdBytes);
      std::string text = in.Text();
      if (!in.Done()) return Drop(session, "unreadable private message");
      if (!MayCarry(session, text, "private message")) return;
      const auto frame = Writer(Op::PrivateMessage).Text(session.userId).Text(target).Text(text).data();
      // A set, so a user who writes to itself gets the message once per connection. If the target
      // is not online, only the sender's own connections receive it.
      std::set<Session*> receivers;
      if (auto found = users.find(target); found != users.end()) receivers = found->second.sessions;
      LogStep(session, "private message to a user on " + std::to_string(receivers.size()) + " connections");
      // The sender's own connections get the service's copy of what was sent.
      for (Session* own : users[session.userId].sessions) receivers.insert(own);
      for (Session* receiver : receivers) Send(*receiver, frame);
      return;
    }
    case Op::SetStatus: {
      const int32_t status = in.Int();
      const bool hasMessage = in.Int() != 0;
      std::string message = in.Text();
      if (!in.Done()) return Drop(session, "unreadable status");
      return SetStatus(session, status, hasMessage, message);
    }
    case Op::AddFriends:
    case Op::RemoveFriends: {
      std::vector<std::string> list = in.List();
      if (!in.Done()) return Drop(session, "unreadable friend list");
      for (const auto& user : list) {
        if (op == Op::AddFriends) AddFriend(session, user);
        else RemoveFriend(session, user);
      }
      LogStep(session, "follows " + std::to_string(session.friends.size()) + " friends");
      return;
    }
    // Operations that only the service sends, such as Welcome, end up here too.
    default: return Drop(session, "operation the service does not take");
  }
}

void ChatService::Refuse(Session& session, const std::string& why) {
  Log("hello refused: " + why);
  // Must come before refused is set, since Send skips refused sessions.
  Send(session, Writer(Op::Refused).Int(0).data());
  session.refused = true;
  // The "later" form lets the queued Refused frame go out first; a plain disconnect would throw it
  // away.
  enet_peer_disconnect_later(session.peer, static_cast<enet_uint32>(chatwire::DropReason::Refused));
}

// All checks come before the first change to the session, so a refused hello leaves no trace in
// users.
void ChatService::Hello(Session& session, const std::string& appId, const std::string& userId,
                        const std::string& ticket) {
  if (appId != settings.appId) return Refuse(session, "another application id");
  if (settings.sessionKey.empty()) return Refuse(session, "the service has no key to check tickets with");
  const SessionCheck check = CheckSessionTicket(settings.sessionKey, ticket, UnixNow());
  if (!check.ok) return Refuse(session, check.error);
  // The id becomes a key in the maps and goes out in frames to other clients, so a good signature
  // alone is not enough.
  if (!ValidId(check.guid)) return Refuse(session, "the ticket's user id is not a valid chat id");
  // The hello may leave the user id empty; if it names one, it has to be the ticket's.
  if (!userId.empty() && userId != check.guid) return Refuse(session, "the hello names another user than its ticket");
  if (auto found = users.find(check.guid);
      found != users.end() && found->second.sessions.size() >= settings.maxConnectionsPerUser)
    return Refuse(session, "the user has too many connections");
  session.userId = check.guid;
  session.mayAnnounceMaintenance = check.HasRight(kOperatorRight);
  session.welcomed = true;
  // The first connection makes the user's entry and later ones share it, with its status. The
  // pointer stays good because sessions owns each Session through a unique_ptr, which does not
  // move it.
  users[session.userId].sessions.insert(&session);
  Send(session, Writer(Op::Welcome).Text(session.userId).data());
  LogStep(session, "signed in (" + std::to_string(users.size()) + " users online)");
}

// Asked for channel and private messages alike. From a user without the operator right "12|text"
// is refused with an error, while "5|text" passes.
bool ChatService::MayCarry(Session& session, const std::string& text, const char* where) {
  const int32_t type = MessageType(text);
  if ((type != kMaintenanceInfo && type != kMaintenanceExit) || session.mayAnnounceMaintenance) return true;
  Log(std::string(where) + " refused: a maintenance notice from a user without the operator right");
  Send(session, Writer(Op::Error).Int(static_cast<int32_t>(Op::Publish)).Text("not an operator").data());
  return false;
}

// Joins and leaves are announced per user, not per connection, so this asks whether any connection
// of the user other than except is in the channel.
bool ChatService::UserInChannel(const std::string& user, const std::string& channel, const Session* except) const {
  auto members = channelMembers.find(channel);
  if (members == channelMembers.end()) return false;
  for (const Session* member : members->second)
    if (member != except && member->userId == user) return true;
  return false;
}

void ChatService::SubscribeTo(Session& session, const std::string& channel) {
  if (!ValidId(channel)) {
    Send(session, Writer(Op::Error).Int(static_cast<int32_t>(Op::Subscribe)).Text("bad channel name").data());
    return;
  }
  if (!session.channels.count(channel)) {
    if (session.channels.size() >= settings.maxChannelsPerConnection) {
      Send(session, Writer(Op::Error).Int(static_cast<int32_t>(Op::Subscribe)).Text("too many channels").data());
      return;
    }
    // If a user's phone is in the channel and its tablet joins, the other members hear nothing
    // new.
    const bool userWasThere = UserInChannel(session.userId, channel, &session);
    session.channels.insert(channel);
    auto& members = channelMembers[channel];
    if (!userWasThere) {
      const auto joined = Writer(Op::UserSubscribed).Text(channel).Text(session.userId).data();
      for (Session* member : members) Send(*member, joined);
    }
    // Added after the notices, so the joining connection does not get word of itself; it gets the
    // Subscribed answer instead.
    members.insert(&session);
    LogStep(session, "joined channel " + channel + " (" + std::to_string(members.size()) + " members)");
  }
  // Reached by a repeated subscribe as well, which simply gets the list again. The set names a
  // user once, however many connections it has there.
  std::set<std::string> names;
  for (const Session* member : channelMembers[channel]) names.insert(member->userId);
  Send(session, Writer(Op::Subscribed).Text(channel).List({names.begin(), names.end()}).data());
}

void ChatService::UnsubscribeFrom(Session& session, const std::string& channel, bool tellSession) {
  // A channel the session is not in is passed over without an answer.
  if (!session.channels.erase(channel)) return;
  auto& members = channelMembers[channel];
  members.erase(&session);
  LogStep(session, "left channel " + channel + " (" + std::to_string(members.size()) + " members)");
  // The session is already out of the members, so nobody needs to be excepted. Others are told
  // only when the user's last connection there has gone.
  if (!UserInChannel(session.userId, channel, nullptr)) {
    const auto left = Writer(Op::UserUnsubscribed).Text(channel).Text(session.userId).data();
    for (Session* member : members) Send(*member, left);
  }
  // The entry goes with its last member. The members reference is invalid from here on.
  if (members.empty()) channelMembers.erase(channel);
  if (tellSession) Send(session, Writer(Op::Unsubscribed).Text(channel).data());
}

void ChatService::SendStatus(Session& to, const std::string& user) {
  auto found = users.find(user);
  // A user without an entry has no connection; it is reported as status 0 without a message.
  if (found == users.end()) {
    Send(to, Writer(Op::StatusUpdate).Text(user).Int(0).Int(0).Text("").data());
    return;
  }
  const User& state = found->second;
  Send(to, Writer(Op::StatusUpdate).Text(user).Int(state.status).Int(state.hasMessage ? 1 : 0).Text(state.message).data());
}

void ChatService::SetStatus(Session& session, int32_t status, bool hasMessage, const std::string& message) {
  // One status for all of a user's connections: the latest setting replaces the earlier one,
  // whichever connection sent it.
  User& user = users[session.userId];
  user.status = status;
  user.hasMessage = hasMessage;
  // A text sent without the flag is thrown away, and it also clears an older message.
  user.message = hasMessage ? message : std::string();
  LogStep(session, "status " + std::to_string(status) + (hasMessage ? " with a message" : ""));
  if (auto found = watchers.find(session.userId); found != watchers.end())
    for (Session* watcher : found->second) SendStatus(*watcher, session.userId);
}

void ChatService::AddFriend(Session& session, const std::string& user) {
  // A bad id or a friend already followed is passed over without an answer. A user who is not
  // online can be followed too.
  if (!ValidId(user) || session.friends.count(user)) return;
  if (session.friends.size() >= settings.maxFriendsPerConnection) {
    Send(session, Writer(Op::Error).Int(static_cast<int32_t>(Op::AddFriends)).Text("too many friends").data());
    return;
  }
  session.friends.insert(user);
  // watchers mirrors the friends lists the other way round, so a status change finds its followers
  // without a search through all sessions. The two must change together, here and in RemoveFriend.
  watchers[user].insert(&session);
  // The current status goes out at once, so the follower need not wait for the next change.
  SendStatus(session, user);
}

void ChatService::RemoveFriend(Session& session, const std::string& user) {
  if (!session.friends.erase(user)) return;
  auto found = watchers.find(user);
  if (found == watchers.end()) return;
  found->second.erase(&session);
  // Empty entries are removed, so the map does not keep every id that was ever followed.
  if (found->second.empty()) watchers.erase(found);
}

void ChatService::Leave(Session& session) {
  // Loops over copies, because both calls erase from the session's own sets. They also go on using
  // the name after the erase, so it must not be a reference into those sets.
  for (const auto& channel : std::set<std::string>(session.channels)) UnsubscribeFrom(session, channel, false);
  for (const auto& user : std::set<std::string>(session.friends)) RemoveFriend(session, user);
  // Without an accepted hello there is no entry in users to take back.
  if (!session.welcomed) return;
  auto found = users.find(session.userId);
  if (found == users.end()) return;
  found->second.sessions.erase(&session);
  const bool lastConnection = found->second.sessions.empty();
  // Erased before the watchers are told, so SendStatus finds no entry and reports the user as
  // offline. The session's own follows are already gone, so it is not among the receivers.
  if (lastConnection) users.erase(found);
  LogStep(session, "left (" + std::to_string(users.size()) + " users online)");
  if (!lastConnection) return;
  // The last connection of this user is gone: everyone following it sees it offline.
  if (auto watching = watchers.find(session.userId); watching != watchers.end())
    for (Session* watcher : watching->second) SendStatus(*watcher, session.userId);
}

}  // namespace ht
