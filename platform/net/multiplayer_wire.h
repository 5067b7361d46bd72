// The multiplayer service's wire format over ENet: every packet is one
// message, a type byte followed by its fields. Numbers are little-endian,
// counts and lengths are variable-length integers (7 bits per byte, lowest
// first), texts are UTF-8 with a length, properties carry a type tag.
//
// The reader is bounds-checked: a read past the end, an unknown tag or an
// oversized count marks it failed and every later read yields zero values,
// so a handler decodes a whole message and then checks Ok() once.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/net/multiplayer_types.h"

namespace ht::mp {

// ENet channels: room traffic and relay traffic are ordered separately so a
// large property update never holds up a tick.
inline constexpr uint8_t kChannelRoom = 0;
inline constexpr uint8_t kChannelRelay = 1;
inline constexpr size_t kChannelCount = 2;

// Client to service.
enum class ClientMsg : uint8_t {
  Authenticate = 1,     // appId, appVersion, region, userId, nickname, session ticket
  JoinRandomOrCreate,   // JoinRandomParams, EnterRoomParams
  JoinRandom,           // JoinRandomParams
  CreateRoom,           // EnterRoomParams
  JoinRoom,             // name, rejoin flag, expected users
  LeaveRoom,            // becomeInactive
  SetRoomProperties,    // properties, flag mask, visible, open, playerTtlMs
  SetPlayerProperties,  // actor, properties
  RaiseEvent,           // code, receivers, payload
  FindFriends,          // user ids
  RelayJoin,            // ticks already held (0: none)
  RelayInput,           // tick, input, command, player record
  RelayChecksum,        // verified tick, its checksum
};

// Service to client.
enum class ServerMsg : uint8_t {
  AuthResult = 101,     // ok, message, response data (key/value texts)
  OperationFailed,      // operation, code, message
  JoinedRoom,           // created flag, RoomState, own actor
  PlayerEntered,        // ActorState
  PlayerLeft,           // actor, becameInactive
  RoomPropertiesChanged,// changed properties, visible, open, playerTtlMs
  PlayerPropertiesChanged,  // actor, changed properties
  MasterChanged,        // actor
  Event,                // code, sender actor, payload
  FriendList,           // FriendInfo list
  LeftRoom,
  RelayStarted,         // seed, slot, player count, tick rate, the member's match proof
  RelayTick,            // one confirmed tick (see EncodeTick)
  RelayDesync,          // tick, first seat, its checksum, other seat, its checksum
};

struct ActorState {
  int32_t actorNumber = 0;
  std::string userId;  // "" unless the room publishes user ids
  std::string nickname;
  bool inactive = false;
  Properties properties;
  friend bool operator==(const ActorState&, const ActorState&) = default;
};

struct RoomState {
  std::string name;
  uint8_t maxPlayers = 0;
  bool isVisible = true, isOpen = true;
  int32_t playerTtlMs = 0, emptyRoomTtlMs = 0;
  int32_t masterActor = 0;
  Properties properties;
  std::vector<std::string> expectedUsers;
  std::vector<ActorState> actors;  // ascending actor number
};

// The bit mask of SetRoomProperties saying which flags the update also sets.
inline constexpr uint8_t kSetVisible = 1, kSetOpen = 2, kSetPlayerTtl = 4;

// One player's part of a confirmed relay tick.
struct RelayPlayerInput {
  bool connected = false;
  uint8_t flags = 0;  // kRelayInputReplaced when the relay stood in
  std::vector<uint8_t> input, command, playerData;
  friend bool operator==(const RelayPlayerInput&, const RelayPlayerInput&) = default;
};
inline constexpr uint8_t kRelayInputReplaced = 4;  // the simulation engine's replaced-input flag
// The sizes the game sends (the relay refuses larger): an input is the 5 bytes of the
// game's wire input, a command a few numbers, a player record its profile's fields.
inline constexpr size_t kMaxRelayInputBytes = 5;
inline constexpr size_t kMaxRelayCommandBytes = 256;
inline constexpr size_t kMaxRelayRecordBytes = 2048;
inline constexpr size_t kMaxRelayPayloadBytes = 4096;  // any one blob of a relay message

class WireWriter {
 public:
  explicit WireWriter(uint8_t type) { bytes_.push_back(type); }
  WireWriter& U8(uint8_t v) { bytes_.push_back(v); return *this; }
  WireWriter& Bool(bool v) { return U8(v ? 1 : 0); }
  WireWriter& I32(int32_t v);
  WireWriter& U64(uint64_t v);
  WireWriter& Var(uint64_t v);
  WireWriter& Text(const std::string& s);
  WireWriter& Blob(std::span<const uint8_t> b);
  WireWriter& Texts(const std::vector<std::string>& list);
  WireWriter& Props(const Properties& p);
  WireWriter& Options(const RoomOptions& o);
  WireWriter& Actor(const ActorState& a);
  WireWriter& Room(const RoomState& r);
  WireWriter& Player(const RelayPlayerInput& p);
  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  std::vector<uint8_t>& MutableBytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

class WireReader {
 public:
  explicit WireReader(std::span<const uint8_t> bytes);
  uint8_t Type() const { return type_; }
  uint8_t U8();
  bool Bool() { return U8() != 0; }
  int32_t I32();
  uint64_t U64();
  uint64_t Var();
  std::string Text();
  std::vector<uint8_t> Blob(size_t maxSize = kMaxRelayPayloadBytes);
  std::vector<std::string> Texts();
  Properties Props();
  RoomOptions Options();
  ActorState Actor();
  RoomState Room();
  RelayPlayerInput Player();
  bool Ok() const { return !failed_; }
  bool AtEnd() const { return pos_ == bytes_.size(); }
  void Fail() { failed_ = true; }

 private:
  bool Need(size_t n);
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
  uint8_t type_ = 0;
  bool failed_ = false;
};

// Limits that keep one message from asking for unbounded memory.
inline constexpr size_t kMaxTextBytes = 64 * 1024;
inline constexpr size_t kMaxListCount = 1024;
// The largest message the service takes or sends whole: far above any real one (a room
// of 255 members with their largest properties is about 1 MB), far below ENet's 32 MB
// default, so one connection cannot make the service put together tens of megabytes.
inline constexpr size_t kMaxMessageBytes = 4 * 1024 * 1024;
// What one connection may have sent and the service not yet read.
inline constexpr size_t kMaxWaitingBytesPerConnection = 2 * kMaxMessageBytes;

}  // namespace ht::mp
