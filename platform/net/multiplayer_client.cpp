/*
 * Runs one ENet connection as a state machine. Op calls check state_, serialise a request and send
 * it; the answer arrives later through Service, which passes received packets to Handle. Handle
 * updates room_, relay_ and state_ and notifies the targets through Each, so room data changes
 * when the service's message arrives, not when a request is sent. Confirmed relay ticks take
 * another path: Handle queues them and the simulation pulls them with NextConfirmed.
 */
#include "platform/net/multiplayer_client.h"

#include <enet/enet.h>

#include <algorithm>

namespace ht::mp {

namespace {
// ENet is initialised once per process and never torn down while a host may exist.
bool EnsureEnet() {
  // The static keeps the first result for the whole process, so a failed initialisation is not
  // retried and later connects are refused.
  static const bool ok = enet_initialize() == 0;
  return ok;
}
}  // namespace

std::string AppSettings::ToString() const {
  return "appId=" + std::string(appIdRealtime.empty() ? "(none)" : "(set)") + " appVersion=" + appVersion +
         " region=" + fixedRegion + " server=" + server + ":" + std::to_string(port) + " protocol=" + protocol;
}

int Room::PlayerCount() const {
  int n = 0;
  for (const auto& [nr, p] : players)
    if (!p.isInactive) ++n;
  return n;
}

struct MultiplayerClient::Impl {
  ENetHost* host = nullptr;
  ENetPeer* peer = nullptr;
  ~Impl() { Reset(); }
  // The peer lives in the host's memory, so it is reset before the host is destroyed.
  // enet_peer_reset drops the link without telling the other side.
  void Reset() {
    if (peer != nullptr) enet_peer_reset(peer);
    peer = nullptr;
    if (host != nullptr) enet_host_destroy(host);
    host = nullptr;
  }
};

MultiplayerClient::MultiplayerClient() : impl_(std::make_unique<Impl>()) {}
MultiplayerClient::~MultiplayerClient() = default;

// Calls f for the targets registered when the round began, checking each against the live list
// first. If A removes B, B is skipped and C is still called; a target added meanwhile waits for
// the next round.
template <class F>
void MultiplayerClient::Each(F f) {
  // A target may remove itself (or others) from inside its callback.
  const auto snapshot = targets_;
  for (auto* t : snapshot)
    if (std::find(targets_.begin(), targets_.end(), t) != targets_.end()) f(*t);
}

// Ignores null and duplicates. The client does not own targets, so one must be removed before it
// is destroyed.
void MultiplayerClient::AddCallbackTarget(MultiplayerCallbacks* target) {
  if (target != nullptr && std::find(targets_.begin(), targets_.end(), target) == targets_.end())
    targets_.push_back(target);
}
void MultiplayerClient::RemoveCallbackTarget(MultiplayerCallbacks* target) {
  targets_.erase(std::remove(targets_.begin(), targets_.end(), target), targets_.end());
}

bool MultiplayerClient::ConnectUsingSettings(const AppSettings& settings) {
  if (state_ != ClientState::Disconnected) return false;
  settings_ = settings;
  rejoinOnConnect_ = false;
  return BeginConnect();
}

bool MultiplayerClient::ReconnectToMaster() {
  if (state_ != ClientState::Disconnected || settings_.appIdRealtime.empty()) return false;
  rejoinOnConnect_ = false;
  return BeginConnect();
}

// Sets a flag that the authentication answer consumes: Handle then sends the rejoin itself.
// lastRoom_ survives both leaving and disconnecting, so the name is still there.
bool MultiplayerClient::ReconnectAndRejoin() {
  if (state_ != ClientState::Disconnected || settings_.appIdRealtime.empty() || lastRoom_.empty())
    return false;
  rejoinOnConnect_ = true;
  return BeginConnect();
}

bool MultiplayerClient::BeginConnect() {
  if (settings_.appIdRealtime.empty() || UserId.empty() || !EnsureEnet()) return false;
  impl_->Reset();
  ENetAddress address{};
  if (enet_address_set_host(&address, settings_.server.c_str()) != 0) return false;
  address.port = settings_.port;
  impl_->host = enet_host_create(nullptr, 1, kChannelCount, 0, 0);
  if (impl_->host == nullptr) return false;
  impl_->peer = enet_host_connect(impl_->host, &address, kChannelCount, 0);
  if (impl_->peer == nullptr) {
    impl_->Reset();
    return false;
  }
  // A limit of 0 selects ENet's default; unacknowledged reliable data then ends the connection
  // after between 5000 and 15000 ms.
  enet_peer_timeout(impl_->peer, 0, 5000, 15000);
  // Closed leaves relay_.confirmed alone, so ticks already queued can still be drained after a
  // disconnect; they are discarded here.
  room_.reset();
  relay_ = Relay{};
  disconnectAsked_ = false;
  lastCause_ = DisconnectCause::None;
  state_ = ClientState::ConnectingToMaster;
  return true;
}

// An established peer gets a disconnect request, and OnDisconnected follows from Service once ENet
// reports the end. An attempt still in progress is closed here, so OnDisconnected runs before this
// returns. A repeated call while Disconnecting keeps the first cause.
void MultiplayerClient::Disconnect(DisconnectCause cause) {
  if (state_ == ClientState::Disconnected || impl_->peer == nullptr) return;
  if (state_ == ClientState::Disconnecting) return;
  if (impl_->peer->state != ENET_PEER_STATE_CONNECTED) {
    // Not connected yet: ENet drops the attempt without an event of its own.
    Closed(cause);
    return;
  }
  disconnectAsked_ = true;
  askedCause_ = cause;
  state_ = ClientState::Disconnecting;
  enet_peer_disconnect(impl_->peer, uint32_t(cause));
  enet_host_flush(impl_->host);
}

// State is settled before the callbacks run, so a target may call ReconnectToMaster or
// ReconnectAndRejoin from OnDisconnected: state_ is already Disconnected and the old host is gone.
void MultiplayerClient::Closed(DisconnectCause cause) {
  impl_->Reset();
  state_ = ClientState::Disconnected;
  room_.reset();
  relay_.ready = false;
  lastCause_ = cause;
  Each([&](MultiplayerCallbacks& t) { t.OnDisconnected(cause); });
}

void MultiplayerClient::Service() {
  if (impl_->host == nullptr) return;
  ENetEvent ev;
  // Several events may be waiting; each callback may change what the client holds.
  while (impl_->host != nullptr && enet_host_service(impl_->host, &ev, 0) > 0) {
    switch (ev.type) {
      case ENET_EVENT_TYPE_CONNECT: {
        state_ = ClientState::Authenticating;
        Each([](MultiplayerCallbacks& t) { t.OnConnected(); });
        WireWriter w{uint8_t(ClientMsg::Authenticate)};
        w.Text(settings_.appIdRealtime).Text(settings_.appVersion).Text(settings_.fixedRegion);
        w.Text(UserId).Text(NickName).Text(AuthTicket);
        Send(w);
        break;
      }
      case ENET_EVENT_TYPE_RECEIVE:
        Handle(ev.packet->data, ev.packet->dataLength);
        // A received packet belongs to the receiver, so it is freed here once Handle has parsed
        // it.
        enet_packet_destroy(ev.packet);
        break;
      case ENET_EVENT_TYPE_DISCONNECT: {
        DisconnectCause cause;
        // The order decides the cause: a local request wins, then a failed attempt, then the
        // service's code, then a time-out. Data 0 while Joined gives ClientTimeout, but while
        // ConnectingToMaster it gives ExceptionOnConnect.
        if (disconnectAsked_) cause = askedCause_;
        else if (state_ == ClientState::ConnectingToMaster) cause = DisconnectCause::ExceptionOnConnect;
        else if (ev.data != 0) cause = DisconnectCause(int32_t(ev.data));
        else cause = DisconnectCause::ClientTimeout;
        impl_->peer = nullptr;  // ENet has already reset it
        Closed(cause);
        return;
      }
      case ENET_EVENT_TYPE_NONE: break;
    }
  }
}

// True means ENet queued the packet, not that it arrived. Sends are refused while Disconnecting,
// so nothing is queued behind the disconnect request.
bool MultiplayerClient::Send(const WireWriter& w, uint8_t channel) {
  if (impl_->peer == nullptr || state_ == ClientState::Disconnecting) return false;
  ENetPacket* p = enet_packet_create(w.Bytes().data(), w.Bytes().size(), ENET_PACKET_FLAG_RELIABLE);
  if (p == nullptr) return false;
  if (enet_peer_send(impl_->peer, channel, p) != 0) {
    // enet_peer_send takes over the packet only on success, so after a failure it must be freed
    // here.
    enet_packet_destroy(p);
    return false;
  }
  return true;
}

// The pointer goes into room_->players, so do not keep it across a Service call: the player may be
// erased or the room replaced. Null without a room or when the own actor is not listed.
const Player* MultiplayerClient::LocalPlayer() const {
  if (!room_) return nullptr;
  auto it = room_->players.find(ownActor_);
  return it == room_->players.end() ? nullptr : &it->second;
}

bool MultiplayerClient::IsMasterClient() const {
  return InRoom() && room_->masterClientId == ownActor_ && ownActor_ != 0;
}

int MultiplayerClient::RoundTripTime() const {
  return impl_->peer != nullptr ? int(impl_->peer->roundTripTime) : 0;
}

// ---- operations ------------------------------------------------------------------

namespace {
void WriteJoin(WireWriter& w, const JoinRandomParams& j) {
  w.Text(j.lobby.name).Bool(j.lobby.sqlFilters).Text(j.sqlFilter).U8(uint8_t(j.matching)).Texts(j.expectedUsers);
}
void WriteEnter(WireWriter& w, const EnterRoomParams& e) {
  w.Text(e.roomName).Text(e.lobby.name).Bool(e.lobby.sqlFilters).Options(e.options).Texts(e.expectedUsers);
}
}  // namespace

// Like the other matchmaking operations, this moves to Joining only after the send succeeded. That
// blocks a second request until the service answers, while a failed send leaves the client free to
// try again.
bool MultiplayerClient::OpJoinRandomOrCreateRoom(const JoinRandomParams& join, const EnterRoomParams& create) {
  if (state_ != ClientState::ConnectedToMaster) return false;
  WireWriter w{uint8_t(ClientMsg::JoinRandomOrCreate)};
  WriteJoin(w, join);
  WriteEnter(w, create);
  if (!Send(w)) return false;
  state_ = ClientState::Joining;
  return true;
}

bool MultiplayerClient::OpJoinRandomRoom(const JoinRandomParams& join) {
  if (state_ != ClientState::ConnectedToMaster) return false;
  WireWriter w{uint8_t(ClientMsg::JoinRandom)};
  WriteJoin(w, join);
  if (!Send(w)) return false;
  state_ = ClientState::Joining;
  return true;
}

bool MultiplayerClient::OpCreateRoom(const EnterRoomParams& params) {
  if (state_ != ClientState::ConnectedToMaster) return false;
  WireWriter w{uint8_t(ClientMsg::CreateRoom)};
  WriteEnter(w, params);
  if (!Send(w)) return false;
  state_ = ClientState::Joining;
  return true;
}

bool MultiplayerClient::OpJoinRoom(const EnterRoomParams& params) {
  if (state_ != ClientState::ConnectedToMaster || params.roomName.empty()) return false;
  WireWriter w{uint8_t(ClientMsg::JoinRoom)};
  // Joining by name and rejoining share one message; this flag is false here and true in
  // OpRejoinRoom. A refusal of either therefore arrives as OnJoinRoomFailed.
  w.Text(params.roomName).Bool(false).Texts(params.expectedUsers);
  if (!Send(w)) return false;
  state_ = ClientState::Joining;
  return true;
}

bool MultiplayerClient::OpRejoinRoom(const std::string& roomName) {
  if (state_ != ClientState::ConnectedToMaster || roomName.empty()) return false;
  WireWriter w{uint8_t(ClientMsg::JoinRoom)};
  w.Text(roomName).Bool(true).Texts({});
  if (!Send(w)) return false;
  state_ = ClientState::Joining;
  return true;
}

// Leaving makes InRoom false at once, so room operations are refused, but CurrentRoom still
// returns the room until LeftRoom arrives.
bool MultiplayerClient::OpLeaveRoom(bool becomeInactive) {
  if (!InRoom()) return false;
  WireWriter w{uint8_t(ClientMsg::LeaveRoom)};
  w.Bool(becomeInactive);
  if (!Send(w)) return false;
  state_ = ClientState::Leaving;
  return true;
}

// Changes nothing locally: room_ is updated when RoomPropertiesChanged arrives, so a read right
// after a true result still shows the old values.
bool MultiplayerClient::OpSetRoomProperties(const Properties& props, uint8_t flags, bool visible, bool open,
                                            int32_t playerTtlMs) {
  if (!InRoom()) return false;
  WireWriter w{uint8_t(ClientMsg::SetRoomProperties)};
  w.Props(props).U8(flags).Bool(visible).Bool(open).I32(playerTtlMs);
  return Send(w);
}

bool MultiplayerClient::OpSetPlayerProperties(const Properties& props) {
  if (!InRoom()) return false;
  WireWriter w{uint8_t(ClientMsg::SetPlayerProperties)};
  w.Props(props);
  return Send(w);
}

bool MultiplayerClient::OpRaiseEvent(uint8_t code, const std::vector<uint8_t>& payload, ReceiverGroup receivers) {
  if (!InRoom() || payload.size() > kMaxRelayPayloadBytes) return false;
  WireWriter w{uint8_t(ClientMsg::RaiseEvent)};
  w.U8(code).U8(uint8_t(receivers)).Blob(payload);
  return Send(w);
}

bool MultiplayerClient::OpFindFriends(const std::vector<std::string>& userIds) {
  if (!IsConnectedAndReady() || userIds.empty() || userIds.size() > kMaxListCount) return false;
  WireWriter w{uint8_t(ClientMsg::FindFriends)};
  w.Texts(userIds);
  return Send(w);
}

// Starts the relay state afresh, which drops unread confirmed ticks and clears ready until
// RelayStarted arrives, even if the send fails. heldTick becomes lastTick, so with 120 held the
// first tick accepted is 121.
bool MultiplayerClient::OpRelayJoin(int32_t heldTick) {
  if (!InRoom()) return false;
  WireWriter w{uint8_t(ClientMsg::RelayJoin)};
  w.I32(heldTick);
  relay_ = Relay{};
  relay_.lastTick = heldTick;
  if (heldTick == 0) desync_.reset();  // a new match; a rejoin keeps its match's report
  return Send(w, kChannelRelay);
}

bool MultiplayerClient::SendInput(int32_t tick, const PlayerTickInput& input) {
  if (!InRoom() || !relay_.ready) return false;
  WireWriter w{uint8_t(ClientMsg::RelayInput)};
  w.I32(tick);
  w.Blob(std::span<const uint8_t>(input.input.data(), std::min<size_t>(input.inputSize, input.input.size())));
  w.Blob(input.command).Blob(input.playerData);
  return Send(w, kChannelRelay);
}

void MultiplayerClient::SendChecksum(int32_t tick, uint64_t checksum) {
  if (!InRoom() || !relay_.ready) return;
  WireWriter w{uint8_t(ClientMsg::RelayChecksum)};
  w.I32(tick).U64(checksum);
  Send(w, kChannelRelay);
}

// Hands over one tick per call, oldest first, so callers loop until false, which leaves out
// untouched. The queue has no gaps because Handle admits consecutive ticks only.
bool MultiplayerClient::NextConfirmed(TickInput& out) {
  if (relay_.confirmed.empty()) return false;
  out = std::move(relay_.confirmed.front());
  relay_.confirmed.pop_front();
  return true;
}

// ---- messages from the service ---------------------------------------------------

void MultiplayerClient::Handle(const uint8_t* data, size_t size) {
  // The room cases read their fields into locals and test r.Ok() before applying them, so a
  // truncated message is never half applied to the room.
  WireReader r(std::span<const uint8_t>(data, size));
  if (!r.Ok()) return;
  switch (ServerMsg(r.Type())) {
    case ServerMsg::AuthResult: {
      const bool ok = r.Bool();
      std::string message = r.Text();
      std::map<std::string, std::string> response;
      const uint64_t n = r.Var();
      // The cap bounds the loop whatever count the message claims, and r.Ok() ends it when the
      // data runs out.
      for (uint64_t i = 0; i < n && i < kMaxListCount && r.Ok(); ++i) {
        std::string k = r.Text();
        response[k] = r.Text();
      }
      if (!r.Ok()) return;
      if (!ok) {
        Each([&](MultiplayerCallbacks& t) { t.OnCustomAuthenticationFailed(message); });
        Disconnect(DisconnectCause::CustomAuthenticationFailed);
        return;
      }
      state_ = ClientState::ConnectedToMaster;
      Each([&](MultiplayerCallbacks& t) { t.OnCustomAuthenticationResponse(response); });
      // Cleared before the attempt so it serves one connection. If the rejoin cannot be sent,
      // OnConnectedToMaster is called below; if the service refuses it, OnJoinRoomFailed arrives
      // with state_ back at ConnectedToMaster.
      if (rejoinOnConnect_) {
        rejoinOnConnect_ = false;
        if (OpRejoinRoom(lastRoom_)) return;  // the room callbacks follow
      }
      Each([](MultiplayerCallbacks& t) { t.OnConnectedToMaster(); });
      return;
    }
    case ServerMsg::OperationFailed: {
      const auto op = ClientMsg(r.U8());
      const auto code = ErrorCode(r.I32());
      const std::string message = r.Text();
      if (!r.Ok()) return;
      const bool matchmaking = op == ClientMsg::JoinRandomOrCreate || op == ClientMsg::JoinRandom ||
                               op == ClientMsg::CreateRoom || op == ClientMsg::JoinRoom;
      // Restored before the failure callback, so a target can create or join another room from
      // inside it.
      if (matchmaking && state_ == ClientState::Joining) state_ = ClientState::ConnectedToMaster;
      switch (op) {
        case ClientMsg::CreateRoom:
          Each([&](MultiplayerCallbacks& t) { t.OnCreateRoomFailed(code, message); });
          break;
        case ClientMsg::JoinRoom:
          Each([&](MultiplayerCallbacks& t) { t.OnJoinRoomFailed(code, message); });
          break;
        case ClientMsg::JoinRandom:
        case ClientMsg::JoinRandomOrCreate:
          Each([&](MultiplayerCallbacks& t) { t.OnJoinRandomFailed(code, message); });
          break;
        default: break;
      }
      return;
    }
    case ServerMsg::JoinedRoom: {
      const bool created = r.Bool();
      RoomState s = r.Room();
      const int32_t own = r.I32();
      if (!r.Ok()) return;
      auto room = std::make_unique<Room>();
      room->name = s.name;
      room->maxPlayers = s.maxPlayers;
      room->isVisible = s.isVisible;
      room->isOpen = s.isOpen;
      room->playerTtlMs = s.playerTtlMs;
      room->emptyRoomTtlMs = s.emptyRoomTtlMs;
      room->masterClientId = s.masterActor;
      room->customProperties = std::move(s.properties);
      room->expectedUsers = std::move(s.expectedUsers);
      for (auto& a : s.actors) {
        Player p;
        p.actorNumber = a.actorNumber;
        p.userId = a.userId;
        p.nickname = a.nickname;
        p.isInactive = a.inactive;
        p.isLocal = a.actorNumber == own;
        p.customProperties = std::move(a.properties);
        room->players[p.actorNumber] = std::move(p);
      }
      // The room is built aside and put in place complete. Own actor, room name and state follow
      // before the callbacks, so targets can use the room from OnCreatedRoom on.
      room_ = std::move(room);
      ownActor_ = own;
      lastRoom_ = room_->name;
      state_ = ClientState::Joined;
      if (created) Each([](MultiplayerCallbacks& t) { t.OnCreatedRoom(); });
      Each([](MultiplayerCallbacks& t) { t.OnJoinedRoom(); });
      return;
    }
    case ServerMsg::PlayerEntered: {
      ActorState a = r.Actor();
      if (!r.Ok() || !room_) return;
      // Creates the entry or overwrites the one kept for an inactive member with the same actor
      // number, so a returning player is not listed twice.
      Player& p = room_->players[a.actorNumber];
      p.actorNumber = a.actorNumber;
      p.userId = a.userId;
      p.nickname = a.nickname;
      p.isInactive = false;
      p.isLocal = a.actorNumber == ownActor_;
      p.customProperties = std::move(a.properties);
      // Callbacks get a copy because one of them may close the connection, which destroys room_
      // and would leave a reference dangling.
      const Player copy = p;
      Each([&](MultiplayerCallbacks& t) { t.OnPlayerEnteredRoom(copy); });
      return;
    }
    case ServerMsg::PlayerLeft: {
      const int32_t actor = r.I32();
      const bool inactive = r.Bool();
      if (!r.Ok() || !room_) return;
      auto it = room_->players.find(actor);
      if (it == room_->players.end()) return;
      // Copied before the erase, so targets still get the full record of a player who is gone. An
      // inactive player stays in the map with its properties, but PlayerCount no longer counts it.
      Player copy = it->second;
      copy.isInactive = inactive;
      if (inactive) it->second.isInactive = true;
      else room_->players.erase(it);
      Each([&](MultiplayerCallbacks& t) { t.OnPlayerLeftRoom(copy); });
      return;
    }
    case ServerMsg::RoomPropertiesChanged: {
      Properties changed = r.Props();
      const bool visible = r.Bool(), open = r.Bool();
      const int32_t ttl = r.I32();
      if (!r.Ok() || !room_) return;
      // Merges by key: {a:1, b:2} with a change of {b:3} becomes {a:1, b:3}. Targets get just the
      // changed keys.
      for (auto& [k, v] : changed) room_->customProperties[k] = v;
      room_->isVisible = visible;
      room_->isOpen = open;
      room_->playerTtlMs = ttl;
      Each([&](MultiplayerCallbacks& t) { t.OnRoomPropertiesUpdate(changed); });
      return;
    }
    case ServerMsg::PlayerPropertiesChanged: {
      const int32_t actor = r.I32();
      Properties changed = r.Props();
      if (!r.Ok() || !room_) return;
      auto it = room_->players.find(actor);
      if (it == room_->players.end()) return;
      for (auto& [k, v] : changed) it->second.customProperties[k] = v;
      const Player copy = it->second;
      Each([&](MultiplayerCallbacks& t) { t.OnPlayerPropertiesUpdate(copy, changed); });
      return;
    }
    case ServerMsg::MasterChanged: {
      const int32_t actor = r.I32();
      if (!r.Ok() || !room_) return;
      room_->masterClientId = actor;
      auto it = room_->players.find(actor);
      if (it == room_->players.end()) return;
      const Player copy = it->second;
      Each([&](MultiplayerCallbacks& t) { t.OnMasterClientSwitched(copy); });
      return;
    }
    case ServerMsg::Event: {
      const uint8_t code = r.U8();
      const int32_t sender = r.I32();
      std::vector<uint8_t> payload = r.Blob();
      if (!r.Ok() || !room_) return;
      Each([&](MultiplayerCallbacks& t) { t.OnEvent(code, payload, sender); });
      return;
    }
    case ServerMsg::FriendList: {
      const uint64_t n = r.Var();
      std::vector<FriendInfo> list;
      for (uint64_t i = 0; i < n && i < kMaxListCount && r.Ok(); ++i) {
        FriendInfo f;
        f.userId = r.Text();
        f.isOnline = r.Bool();
        f.room = r.Text();
        list.push_back(std::move(f));
      }
      if (!r.Ok()) return;
      Each([&](MultiplayerCallbacks& t) { t.OnFriendListUpdate(list); });
      return;
    }
    case ServerMsg::LeftRoom: {
      room_.reset();
      relay_.ready = false;
      ownActor_ = 0;
      // Other states are left alone, so a late LeftRoom does not take the client out of
      // Disconnecting.
      if (state_ == ClientState::Leaving || state_ == ClientState::Joined) state_ = ClientState::ConnectedToMaster;
      Each([](MultiplayerCallbacks& t) { t.OnLeftRoom(); });
      return;
    }
    case ServerMsg::RelayStarted: {
      const uint64_t seed = r.U64();
      const int slot = r.U8();
      const int count = r.U8();
      const int rate = r.I32();
      if (!r.Ok() || slot >= kMaxPlayers || count > kMaxPlayers) return;
      // Read only if bytes remain, so a message that ends after the rate is still accepted, with
      // an empty proof.
      relay_.matchProof = r.AtEnd() ? std::string() : r.Text();  // an added field
      if (!r.Ok()) return;
      // lastTick and confirmed stay as they are, so ticks continue from the held one. From here
      // LocalPlayerIndex returns the slot and SendInput may send.
      relay_.ready = true;
      relay_.seed = seed;
      relay_.slot = slot;
      relay_.playerCount = count;
      relay_.tickRate = rate;
      return;
    }
    case ServerMsg::RelayTick: {
      TickInput in;
      in.tick = r.I32();
      const int count = r.U8();
      // Checked before the loop because p indexes in.players; seats from count upward keep their
      // default values.
      if (count > kMaxPlayers) return;
      for (int p = 0; p < count && r.Ok(); ++p) {
        RelayPlayerInput pi = r.Player();
        auto& dst = in.players[size_t(p)];
        dst.connected = pi.connected;
        dst.flags = pi.flags;
        dst.inputSize = uint8_t(pi.input.size());
        std::copy(pi.input.begin(), pi.input.end(), dst.input.begin());
        dst.command = std::move(pi.command);
        dst.playerData = std::move(pi.playerData);
      }
      // Ticks come in order on their reliable channel; anything else is dropped.
      // Compared wide: a join may have named any held tick, the largest included.
      if (!r.Ok() || int64_t{in.tick} != int64_t{relay_.lastTick} + 1) return;
      // With lastTick at 120 only 121 gets here; a repeated 120 or a jump to 122 was dropped above
      // and left lastTick unchanged.
      relay_.lastTick = in.tick;
      relay_.confirmed.push_back(std::move(in));
      return;
    }
    case ServerMsg::RelayDesync: {
      RelayDesync d;
      d.tick = r.I32();
      d.firstSeat = r.U8();
      d.firstChecksum = r.U64();
      d.otherSeat = r.U8();
      d.otherChecksum = r.U64();
      // The first report stays until OpRelayJoin(0) clears it; later ones are ignored.
      if (r.Ok() && !desync_) desync_ = d;
      return;
    }
  }
}

}  // namespace ht::mp
