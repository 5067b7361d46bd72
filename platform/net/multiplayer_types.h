// The multiplayer service's vocabulary shared by its client and the service:
// property values, room options, disconnect causes and operation error codes.
//
// Properties are typed (bool, byte, int32, text) because the room protocol
// writes some keys as a single byte and others as 32-bit numbers, and the
// lobby filter compares numbers as numbers and texts as texts.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace ht {

// Why a connection to the multiplayer service ended. The values the game
// tells apart are the service's own numbers.
enum class DisconnectCause : int32_t {
  None = 0,
  ExceptionOnConnect = 1,         // the service could not be reached
  ServerTimeout = 5,              // the service stopped hearing from this client
  ClientTimeout = 6,              // this client stopped hearing from the service
  DisconnectByServerReasonUnknown = 8,
  CustomAuthenticationFailed = 9,
  AuthenticationTicketExpired = 11,
  DisconnectByClientLogic = 15,   // asked for by this client
  DisconnectByOperationLimit = 16,
};
const char* ToString(DisconnectCause cause);

namespace mp {

// Operation results the service sends back with a failed request.
enum class ErrorCode : int32_t {
  Ok = 0,
  InvalidOperation = -2,         // malformed request, or not allowed in this state
  NotAuthenticated = -3,
  InvalidFilter = -4,            // a lobby filter that does not parse
  JoinFailedFoundActiveJoiner = 32746,  // the user is already an active member
  JoinFailedWithRejoinerNotFound = 32748,  // no kept seat to rejoin
  GameDoesNotExist = 32758,
  NoRandomMatchFound = 32760,
  GameClosed = 32764,
  GameFull = 32765,
  GameIdAlreadyExists = 32766,
  InvalidAuthentication = 32767,
};

struct PropertyValue {
  std::variant<bool, uint8_t, int32_t, std::string> value;

  PropertyValue() : value(std::string()) {}
  PropertyValue(bool b) : value(b) {}
  PropertyValue(uint8_t b) : value(b) {}
  PropertyValue(int32_t i) : value(i) {}
  PropertyValue(std::string s) : value(std::move(s)) {}
  PropertyValue(const char* s) : value(std::string(s)) {}

  // Numbers (bool, byte, int32) as one integer; false for text.
  bool AsInteger(int64_t& out) const;
  // "True"/"False", decimal numbers, the text itself.
  std::string ToText() const;
  friend bool operator==(const PropertyValue&, const PropertyValue&) = default;
};
using Properties = std::map<std::string, PropertyValue>;

// What a room is created with.
struct RoomOptions {
  uint8_t maxPlayers = 0;  // 0: no limit
  bool isVisible = true;   // listed for random joins
  bool isOpen = true;      // accepts joins
  bool publishUserId = false;
  int32_t playerTtlMs = 0;      // how long a dropped member's seat is kept
  int32_t emptyRoomTtlMs = 0;   // how long an empty room is kept
  Properties customProperties;
  std::vector<std::string> lobbyProperties;  // keys listed in the lobby and filterable
  std::vector<std::string> plugins;
  friend bool operator==(const RoomOptions&, const RoomOptions&) = default;
};

// A lobby and how it lists rooms.
struct Lobby {
  std::string name;
  bool sqlFilters = true;  // filters are SQL-like expressions over lobby properties
};

struct EnterRoomParams {
  std::string roomName;  // empty: the service names the room
  Lobby lobby;
  RoomOptions options;
  std::vector<std::string> expectedUsers;  // seats kept for these user ids
};

enum class MatchmakingMode : uint8_t { FillRoom = 0, SerialMatching = 1, RandomMatching = 2 };

struct JoinRandomParams {
  Lobby lobby;
  std::string sqlFilter;
  MatchmakingMode matching = MatchmakingMode::FillRoom;
  std::vector<std::string> expectedUsers;
};

// Who gets a room event.
enum class ReceiverGroup : uint8_t { Others = 0, All = 1, MasterClient = 2 };

// The relay's report that two members' verified frames differ: the first tick at which a
// member's checksum differed from the one another member reported for it.
struct RelayDesync {
  int32_t tick = 0;
  int firstSeat = 0, otherSeat = 0;
  uint64_t firstChecksum = 0, otherChecksum = 0;
};

struct FriendInfo {
  std::string userId;
  bool isOnline = false;
  std::string room;  // "" when not in a room
};

}  // namespace mp
}  // namespace ht
