/*
 * Runs one chat connection over ENet: it opens it, logs in, turns received frames into listener
 * calls and reports how the connection ended. Connect only starts the attempt. Service then drives
 * it: the transport comes up, Hello goes out, and the Welcome reply moves the state to
 * ConnectedToFrontEnd, which the chat requests require. Endings pass through Finish, while a
 * failure outside Service leaves its cause in pendingCause for the next Service to report. State
 * changes are told on the spot, so OnChatStateChange can also run inside Connect and Disconnect.
 */
#include "platform/net/chat_client.h"

#include <enet/enet.h>

#include <charconv>

#include "platform/net/chat_wire.h"

namespace ht {

namespace {

// The static is initialised on the first call only, so a failed ENet start is remembered and not
// retried.
bool EnsureEnet() {
  static const bool ready = enet_initialize() == 0;
  return ready;
}

bool ParseAddress(const std::string& text, ENetAddress* address) {
  const auto colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  unsigned port = 0;
  const char* first = text.data() + colon + 1;
  const char* last = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(first, last, port);
  if (ec != std::errc() || ptr != last || port == 0 || port > 65535) return false;
  const std::string hostName = text.substr(0, colon);
  if (enet_address_set_host(address, hostName.c_str()) != 0) return false;
  address->port = static_cast<enet_uint16>(port);
  return true;
}

}  // namespace

const char* ToString(ChatDisconnectCause cause) {
  switch (cause) {
    case ChatDisconnectCause::None: return "None";
    case ChatDisconnectCause::DisconnectByClientLogic: return "DisconnectByClientLogic";
    case ChatDisconnectCause::DisconnectByServerLogic: return "DisconnectByServerLogic";
    case ChatDisconnectCause::ServerTimeout: return "ServerTimeout";
    case ChatDisconnectCause::ExceptionOnConnect: return "ExceptionOnConnect";
    case ChatDisconnectCause::InvalidAuthentication: return "InvalidAuthentication";
    case ChatDisconnectCause::InvalidAddress: return "InvalidAddress";
  }
  return "Unknown";
}

ChatClient::ChatClient(ChatClientListener& l, ChatClientSettings s) : listener(l), settings(s) {}

ChatClient::~ChatClient() { Close(); }

// Can be called repeatedly. The peer lives in the host's memory, so it is reset before the host is
// destroyed. The state and pendingCause stay as they are: Disconnect relies on the cause surviving
// until Service reports it.
void ChatClient::Close() {
  if (peer) enet_peer_reset(peer);
  peer = nullptr;
  if (host) enet_host_destroy(host);
  host = nullptr;
  transportUp = false;
  refused = false;
  channels.clear();
}

void ChatClient::SetState(ChatState next) {
  // Setting the same state again tells the listener nothing.
  if (state == next) return;
  state = next;
  listener.OnChatStateChange(next);
}

bool ChatClient::Connect(const std::string& address, const std::string& app, const std::string& version,
                         const std::string& user, const std::string& sessionTicket) {
  // An open host, or an ending not yet reported, makes this return false with nothing changed, so
  // one attempt's cause can't be overwritten by the next.
  if (host || pendingCause != ChatDisconnectCause::None) return false;
  userId = user;
  ticket = sessionTicket;
  appId = app;
  appVersion = version;
  lastCause = ChatDisconnectCause::None;
  ENetAddress target{};
  if (!EnsureEnet() || !ParseAddress(address, &target)) {
    // With no host made, the next Service goes straight to Finish with this cause. A failed ENet
    // start is reported the same way.
    pendingCause = ChatDisconnectCause::InvalidAddress;
    return false;
  }
  // No bind address makes this a client-only host, with one peer, one channel and no bandwidth
  // limits.
  host = enet_host_create(nullptr, 1, 1, 0, 0);
  if (host) peer = enet_host_connect(host, &target, 1, 0);
  if (!peer) {
    Close();
    pendingCause = ChatDisconnectCause::ExceptionOnConnect;
    return false;
  }
  enet_peer_timeout(peer, 0, settings.timeoutMinimumMs, settings.timeoutMaximumMs);
  SetState(ChatState::ConnectingToFrontEnd);
  return true;
}

void ChatClient::Disconnect(ChatDisconnectCause cause) {
  // A second call while disconnecting keeps the first cause and doesn't restart the grace period.
  if (!host || state == ChatState::Disconnecting) return;
  pendingCause = cause;
  if (peer && transportUp) {
    enet_peer_disconnect(peer, 0);
    disconnectStartedMs = enet_time_get();
    SetState(ChatState::Disconnecting);
  } else {
    Close();  // nothing to say goodbye to; reported by the next Service
  }
}

// The cause is taken by value, so Finish(pendingCause) survives the reset below. Everything is
// cleared before the callbacks, which lets OnDisconnected call Connect again at once.
void ChatClient::Finish(ChatDisconnectCause cause) {
  Close();
  pendingCause = ChatDisconnectCause::None;
  lastCause = cause;
  SetState(ChatState::Disconnected);
  // The listener may destroy this client from inside the callback: touch nothing after.
  listener.OnDisconnected(cause);
}

void ChatClient::Service() {
  if (!host) {
    if (pendingCause != ChatDisconnectCause::None) Finish(pendingCause);
    return;
  }
  // The unsigned subtraction stays right when the millisecond clock wraps: from 4294967000 to 800
  // gives 1096, which is past the default grace of 1000.
  if (state == ChatState::Disconnecting && enet_time_get() - disconnectStartedMs > settings.disconnectGraceMs) {
    Finish(pendingCause);
    return;
  }
  ENetEvent event;
  while (host && enet_host_service(host, &event, 0) > 0) {
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT: {
        // Must precede Send, which refuses frames until the transport is up. The state stays
        // ConnectingToFrontEnd until Welcome arrives.
        transportUp = true;
        Send(chatwire::Writer(chatwire::Op::Hello).Text(appId).Text(appVersion).Text(userId).Text(ticket).data());
        break;
      }
      case ENET_EVENT_TYPE_RECEIVE: {
        Receive(event.packet->data, event.packet->dataLength);
        enet_packet_destroy(event.packet);
        break;
      }
      case ENET_EVENT_TYPE_DISCONNECT: {
        peer = nullptr;  // ENet has reset it already
        ChatDisconnectCause cause;
        // The order decides: a disconnect already asked for keeps its own cause, and a refusal
        // noted earlier wins over the drop reason the service sent.
        if (state == ChatState::Disconnecting) cause = pendingCause;
        else if (!transportUp) cause = ChatDisconnectCause::ExceptionOnConnect;
        else if (refused) cause = ChatDisconnectCause::InvalidAuthentication;
        else if (event.data == static_cast<enet_uint32>(chatwire::DropReason::TimedOut))
          cause = ChatDisconnectCause::ServerTimeout;
        else cause = ChatDisconnectCause::DisconnectByServerLogic;
        Finish(cause);
        return;
      }
      case ENET_EVENT_TYPE_NONE: break;
    }
  }
  // Sends what the callbacks above queued now, instead of at the next frame's Service.
  if (host) enet_host_flush(host);
}

// True means queued, not delivered.
bool ChatClient::Send(const std::vector<uint8_t>& frame) {
  if (!peer || !transportUp || state == ChatState::Disconnecting) return false;
  ENetPacket* packet = enet_packet_create(frame.data(), frame.size(), ENET_PACKET_FLAG_RELIABLE);
  if (!packet) return false;
  if (enet_peer_send(peer, 0, packet) != 0) {
    // ENet takes ownership of the packet only when the send succeeds; on failure it must be freed
    // here.
    enet_packet_destroy(packet);
    return false;
  }
  return true;
}

// Fields are read in wire order. A case that handled its frame returns; one that breaks, like an
// unknown op, reaches the DebugReturn at the end. Apart from Refused, cases check Done() before
// acting, so a malformed frame changes nothing.
void ChatClient::Receive(const uint8_t* data, size_t size) {
  using chatwire::Op;
  chatwire::Reader in(data, size);
  const Op op = in.ReadOp();
  switch (op) {
    case Op::Welcome: {
      const std::string taken = in.Text(chatwire::kMaxIdBytes);
      if (!in.Done() || state != ChatState::ConnectingToFrontEnd) break;
      // The id the service answers with replaces the one given to Connect. The state is set before
      // OnConnected so that the listener can subscribe from inside it.
      userId = taken;
      SetState(ChatState::ConnectedToFrontEnd);
      listener.OnConnected();
      return;
    }
    case Op::Refused: {
      in.Int();
      // Only noted here; the DISCONNECT event that follows turns it into InvalidAuthentication.
      refused = true;
      return;
    }
    case Op::Subscribed: {
      std::string channel = in.Text(chatwire::kMaxIdBytes);
      std::vector<std::string> users = in.List();
      if (!in.Done()) break;
      ChatChannel& entry = channels[channel];
      entry.name = channel;
      // Replaces the whole set, so a repeated Subscribed refreshes the list instead of adding to
      // it.
      entry.subscribers = std::set<std::string>(users.begin(), users.end());
      listener.OnSubscribed({channel}, {true});
      return;
    }
    case Op::Unsubscribed: {
      std::string channel = in.Text(chatwire::kMaxIdBytes);
      if (!in.Done()) break;
      // Erased first, so PublicChannel already gives null inside the callback.
      channels.erase(channel);
      listener.OnUnsubscribed({channel});
      return;
    }
    case Op::UserSubscribed:
    case Op::UserUnsubscribed: {
      std::string channel = in.Text(chatwire::kMaxIdBytes);
      std::string user = in.Text(chatwire::kMaxIdBytes);
      if (!in.Done()) break;
      auto found = channels.find(channel);
      if (op == Op::UserSubscribed) {
        // For a channel not in the map nothing is stored, yet the listener is still told.
        if (found != channels.end()) found->second.subscribers.insert(user);
        listener.OnUserSubscribed(channel, user);
      } else {
        if (found != channels.end()) found->second.subscribers.erase(user);
        listener.OnUserUnsubscribed(channel, user);
      }
      return;
    }
    case Op::ChannelMessage: {
      std::string channel = in.Text(chatwire::kMaxIdBytes);
      std::string sender = in.Text(chatwire::kMaxIdBytes);
      std::string text = in.Text();
      if (!in.Done()) break;
      listener.OnGetMessages(channel, {sender}, {text});
      return;
    }
    case Op::PrivateMessage: {
      std::string sender = in.Text(chatwire::kMaxIdBytes);
      std::string target = in.Text(chatwire::kMaxIdBytes);
      std::string text = in.Text();
      if (!in.Done()) break;
      listener.OnPrivateMessage(sender, text, target);
      return;
    }
    case Op::StatusUpdate: {
      std::string user = in.Text(chatwire::kMaxIdBytes);
      const int32_t status = in.Int();
      const bool gotMessage = in.Int() != 0;
      std::string message = in.Text();
      if (!in.Done()) break;
      listener.OnStatusUpdate(user, status, gotMessage, message);
      return;
    }
    case Op::Error: {
      const int32_t failedOp = in.Int();
      std::string reason = in.Text(chatwire::kMaxIdBytes);
      if (!in.Done()) break;
      listener.DebugReturn("chat service refused operation " + std::to_string(failedOp) + ": " + reason);
      return;
    }
    default: break;
  }
  listener.DebugReturn("chat: unreadable frame from the service dropped");
}

bool ChatClient::Subscribe(const std::vector<std::string>& names, int32_t messagesFromHistory) {
  // Stricter than Send's own check: between the transport coming up and Welcome, Send would accept
  // a frame but CanChat is still false.
  if (!CanChat()) return false;
  return Send(chatwire::Writer(chatwire::Op::Subscribe).Int(messagesFromHistory).List(names).data());
}

bool ChatClient::Unsubscribe(const std::vector<std::string>& names) {
  if (!CanChat()) return false;
  return Send(chatwire::Writer(chatwire::Op::Unsubscribe).List(names).data());
}

bool ChatClient::PublishMessage(const std::string& channel, const std::string& message) {
  if (!CanChat()) return false;
  return Send(chatwire::Writer(chatwire::Op::Publish).Text(channel).Text(message).data());
}

bool ChatClient::SendPrivateMessage(const std::string& target, const std::string& message) {
  if (!CanChat()) return false;
  return Send(chatwire::Writer(chatwire::Op::SendPrivate).Text(target).Text(message).data());
}

bool ChatClient::SetOnlineStatus(int32_t status, const std::string& message) {
  if (!CanChat()) return false;
  return Send(chatwire::Writer(chatwire::Op::SetStatus).Int(status).Int(1).Text(message).data());
}

bool ChatClient::SetOnlineStatus(int32_t status) {
  if (!CanChat()) return false;
  // The 0 marks that no message is given, where the other overload sends 1. The text field is
  // written anyway, so both frames have the same layout.
  return Send(chatwire::Writer(chatwire::Op::SetStatus).Int(status).Int(0).Text("").data());
}

bool ChatClient::AddFriends(const std::vector<std::string>& users) {
  if (!CanChat()) return false;
  return Send(chatwire::Writer(chatwire::Op::AddFriends).List(users).data());
}

bool ChatClient::RemoveFriends(const std::vector<std::string>& users) {
  if (!CanChat()) return false;
  return Send(chatwire::Writer(chatwire::Op::RemoveFriends).List(users).data());
}

// The pointer stays valid while other channels come and go, but not after this one is unsubscribed
// or the connection closes.
const ChatChannel* ChatClient::PublicChannel(const std::string& name) const {
  auto found = channels.find(name);
  return found == channels.end() ? nullptr : &found->second;
}

}  // namespace ht
