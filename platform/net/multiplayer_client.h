// MultiplayerClient: this game's client of the real-time multiplayer service
// (hollowtide-multiplayer), over ENet. One instance is one connection; it is
// polled with Service() once per frame from the client's one thread, and
// every callback arrives from inside Service().
//
// Flow: ConnectUsingSettings -> (ENet connect) -> custom authentication with
// the user id -> OnConnectedToMaster; then matchmaking (join random or
// create, create, join by name, rejoin), room and player properties, room
// events, friend lookup and the room's input relay. Operations return false
// when they cannot be sent now (not connected, not in a room, ...); the
// service's refusals come back as the failure callbacks with an ErrorCode.
//
// It is also the InputRelay of the networked simulation session: once
// RelayJoin is answered it gives the player index, the room's seed and the
// confirmed ticks in order.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/multiplayer_types.h"
#include "platform/net/multiplayer_wire.h"
#include "platform/simengine/networked_session.h"

namespace ht::mp {

struct AppSettings {
  std::string appIdRealtime;
  std::string appVersion;
  std::string fixedRegion;
  std::string server = "127.0.0.1";
  uint16_t port = 5055;
  std::string protocol = "udp";  // ENet over UDP, the only transport here
  int32_t playerTtlSeconds = 0;  // kept for the client's own rejoin decisions
  // The settings as text for diagnostics (no user data in it).
  std::string ToString() const;
};

struct Player {
  int32_t actorNumber = 0;
  std::string userId;  // "" when the room does not publish user ids
  std::string nickname;
  bool isLocal = false;
  bool isInactive = false;
  Properties customProperties;
};

struct Room {
  std::string name;
  uint8_t maxPlayers = 0;
  bool isVisible = true, isOpen = true;
  int32_t playerTtlMs = 0, emptyRoomTtlMs = 0;
  int32_t masterClientId = 0;
  Properties customProperties;
  std::vector<std::string> expectedUsers;
  std::map<int32_t, Player> players;  // by actor number, inactive ones included
  // Active members.
  int PlayerCount() const;
};

enum class ClientState {
  Disconnected,
  ConnectingToMaster,
  Authenticating,
  ConnectedToMaster,
  Joining,
  Joined,
  Leaving,
  Disconnecting,
};

// Every callback the client makes; targets override what they need.
class MultiplayerCallbacks {
 public:
  virtual ~MultiplayerCallbacks() = default;
  virtual void OnConnected() {}
  virtual void OnConnectedToMaster() {}
  virtual void OnDisconnected(DisconnectCause) {}
  virtual void OnRegionListReceived(const std::vector<std::string>&) {}
  virtual void OnCustomAuthenticationResponse(const std::map<std::string, std::string>&) {}
  virtual void OnCustomAuthenticationFailed(const std::string&) {}
  virtual void OnFriendListUpdate(const std::vector<FriendInfo>&) {}
  virtual void OnCreatedRoom() {}
  virtual void OnCreateRoomFailed(ErrorCode, const std::string&) {}
  virtual void OnJoinedRoom() {}
  virtual void OnJoinRoomFailed(ErrorCode, const std::string&) {}
  virtual void OnJoinRandomFailed(ErrorCode, const std::string&) {}
  virtual void OnLeftRoom() {}
  virtual void OnPlayerEnteredRoom(const Player&) {}
  virtual void OnPlayerLeftRoom(const Player&) {}
  virtual void OnRoomPropertiesUpdate(const Properties&) {}
  virtual void OnPlayerPropertiesUpdate(const Player&, const Properties&) {}
  virtual void OnMasterClientSwitched(const Player&) {}
  virtual void OnEvent(uint8_t, const std::vector<uint8_t>&, int32_t) {}
};

class MultiplayerClient final : public InputRelay {
 public:
  MultiplayerClient();
  ~MultiplayerClient() override;
  MultiplayerClient(const MultiplayerClient&) = delete;
  MultiplayerClient& operator=(const MultiplayerClient&) = delete;

  std::string UserId;
  std::string NickName;
  // The backend's session ticket, sent with the custom authentication: the service takes
  // the user id from it (UserId only says which one the client expects).
  std::string AuthTicket;

  // Starts connecting; false when refused (no application id, no user id,
  // an address that does not resolve, already connected).
  bool ConnectUsingSettings(const AppSettings& settings);
  // Connects again with the last settings, user id and nickname.
  bool ReconnectToMaster();
  // Connects again and rejoins the last room (its kept seat).
  bool ReconnectAndRejoin();
  // Sends and receives; every callback comes from here.
  void Service();
  void Disconnect(DisconnectCause cause = DisconnectCause::DisconnectByClientLogic);

  void AddCallbackTarget(MultiplayerCallbacks* target);
  void RemoveCallbackTarget(MultiplayerCallbacks* target);

  bool OpJoinRandomOrCreateRoom(const JoinRandomParams& join, const EnterRoomParams& create);
  bool OpJoinRandomRoom(const JoinRandomParams& join);
  bool OpCreateRoom(const EnterRoomParams& params);
  bool OpJoinRoom(const EnterRoomParams& params);  // by params.roomName
  bool OpRejoinRoom(const std::string& roomName);
  bool OpLeaveRoom(bool becomeInactive);
  // Room properties, and with `flags` (kSetVisible, ...) the room's flags.
  bool OpSetRoomProperties(const Properties& props, uint8_t flags = 0, bool visible = true,
                           bool open = true, int32_t playerTtlMs = 0);
  // Only the local player's own properties can be written.
  bool OpSetPlayerProperties(const Properties& props);
  bool OpRaiseEvent(uint8_t code, const std::vector<uint8_t>& payload, ReceiverGroup receivers);
  bool OpFindFriends(const std::vector<std::string>& userIds);
  // Joins the room's input relay; `heldTick` is the last confirmed tick this
  // client already has (a rejoin from a snapshot), 0 for none.
  bool OpRelayJoin(int32_t heldTick);

  ClientState State() const { return state_; }
  bool IsConnected() const { return state_ != ClientState::Disconnected; }
  bool IsConnectedAndReady() const {
    return state_ == ClientState::ConnectedToMaster || state_ == ClientState::Joined;
  }
  bool InRoom() const { return state_ == ClientState::Joined && room_ != nullptr; }
  const Room* CurrentRoom() const { return room_.get(); }
  const Player* LocalPlayer() const;
  bool IsMasterClient() const;
  const AppSettings& Settings() const { return settings_; }
  const std::string& CurrentRegion() const { return settings_.fixedRegion; }
  const std::string& LastRoomName() const { return lastRoom_; }
  int RoundTripTime() const;
  DisconnectCause LastDisconnectCause() const { return lastCause_; }

  // The relay, once OpRelayJoin was answered.
  bool RelayReady() const { return relay_.ready; }
  uint64_t RelaySeed() const { return relay_.seed; }
  // The service's signed proof that this user is seated in this room's match (the
  // backend takes the match's result by it); empty from a service that sends none.
  const std::string& RelayMatchProof() const { return relay_.matchProof; }
  int RelayPlayerCount() const { return relay_.playerCount; }
  int RelayTickRate() const { return relay_.tickRate; }
  int32_t RelayLastTick() const { return relay_.lastTick; }
  int LocalPlayerIndex() const override { return relay_.ready ? relay_.slot : -1; }
  bool SendInput(int32_t tick, const PlayerTickInput& input) override;
  bool NextConfirmed(TickInput& out) override;
  void SendChecksum(int32_t tick, uint64_t checksum) override;
  // The relay's report that the members' matches went apart (the first one since this
  // client joined the relay for a match), or none.
  const std::optional<RelayDesync>& Desync() const { return desync_; }

 private:
  struct Impl;
  bool Send(const WireWriter& w, uint8_t channel = kChannelRoom);
  bool BeginConnect();
  void Handle(const uint8_t* data, size_t size);
  void Closed(DisconnectCause cause);
  template <class F>
  void Each(F f);

  std::unique_ptr<Impl> impl_;
  AppSettings settings_;
  ClientState state_ = ClientState::Disconnected;
  std::unique_ptr<Room> room_;
  int32_t ownActor_ = 0;
  std::string lastRoom_;
  bool rejoinOnConnect_ = false;
  bool disconnectAsked_ = false;
  DisconnectCause askedCause_ = DisconnectCause::None;
  DisconnectCause lastCause_ = DisconnectCause::None;
  std::vector<MultiplayerCallbacks*> targets_;
  std::optional<RelayDesync> desync_;

  struct Relay {
    bool ready = false;
    uint64_t seed = 0;
    int slot = -1;
    int playerCount = 0;
    int tickRate = 60;
    int32_t lastTick = 0;
    std::string matchProof;
    std::deque<TickInput> confirmed;
  } relay_;
};

}  // namespace ht::mp
