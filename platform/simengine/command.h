// Commands and the per-tick input that drives a simulation.
//
// A command is a small record a client sends once; the session attaches it
// to one of that player's ticks. On the wire it is its 16-bit type number and
// then its fields. The engine's own types are 1 (debug) and 2 (compound);
// the game's follow in registration order from 3.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/simengine/bit_stream.h"
#include "platform/simengine/frame.h"

namespace ht {

class CommandBase {
 public:
  virtual ~CommandBase() = default;
  virtual uint16_t TypeNumber() const = 0;
  // Writes or reads the fields (not the type number), by the stream's direction.
  virtual void Serialize(BitStream& stream) = 0;
};

// Makes commands from their type numbers: the game registers its types.
class CommandFactory {
 public:
  using Maker = std::function<std::unique_ptr<CommandBase>()>;
  static constexpr uint16_t kFirstGameType = 3;

  // Registers the next game type; returns its type number.
  uint16_t Register(Maker maker);
  std::unique_ptr<CommandBase> Make(uint16_t typeNumber) const;
  int Count() const { return int(makers_.size()); }

  std::vector<uint8_t> Encode(CommandBase& command) const;
  // Null with `error` set when the bytes are malformed, truncated or name an
  // unknown type; never reads out of bounds.
  std::unique_ptr<CommandBase> Decode(std::span<const uint8_t> bytes, std::string* error) const;

 private:
  std::vector<Maker> makers_;
};

inline constexpr uint8_t kInputReplacedByServer = 4;

// One player's input for one tick, as the session delivers it.
struct PlayerTickInput {
  static constexpr int kMaxInputBytes = 16;
  std::array<uint8_t, kMaxInputBytes> input{};  // the game's encoded input record
  uint8_t inputSize = 0;
  bool connected = false;
  // Engine input flags; kInputReplacedByServer marks a verified tick whose
  // input the server stood in with because the player's own did not arrive.
  uint8_t flags = 0;
  std::vector<uint8_t> command;     // encoded command attached to this tick, or empty
  std::vector<uint8_t> playerData;  // player record bytes arriving this tick, or empty

  friend bool operator==(const PlayerTickInput&, const PlayerTickInput&) = default;
};

struct TickInput {
  int32_t tick = 0;
  std::array<PlayerTickInput, kMaxPlayers> players{};
  // Filled by the simulation when it runs the tick: the decoded commands and
  // which players' records were valid and stored.
  std::array<std::shared_ptr<CommandBase>, kMaxPlayers> decodedCommands{};
  std::array<bool, kMaxPlayers> playerDataStored{};
};

}  // namespace ht
