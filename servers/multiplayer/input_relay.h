// InputRelay room logic of the multiplayer service, kept apart from sockets:
// each tick it confirms every player's input. A player whose input for the
// tick has arrived gets it; a player whose input is late or missing gets its
// last input again, flagged as replaced (without its command or record, which
// must not run twice); a seat without an active member is confirmed as not
// connected. A command or player record that came with a late input is not
// lost: it goes with that seat's next confirmed tick that has none of its own
// (a record that never arrived would leave the player without a character). The confirmed tick is encoded once and sent as is to every
// member; every encoded tick is kept so a rejoining player can catch up.
//
// What is kept stays small whatever members send: inputs, commands and records
// of the sizes the game sends (the service refuses larger ones), each seat's
// commands and records together within kSeatPayloadBudget over the relay's
// life, and the encoded ticks packed one after another in large blocks. A
// 10-minute 16-player room keeps under 8 MB (MemoryBytes()).
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "platform/net/multiplayer_wire.h"

namespace ht::mp {

class RelayRoom {
 public:
  static constexpr int kMaxSeats = 16;
  // Inputs more than this many ticks ahead of the last confirmed one are
  // refused, so a client cannot make the relay hold unbounded input.
  static constexpr int32_t kMaxTicksAhead = 600;
  // Commands of late inputs waiting for a confirmed tick; beyond this many a
  // seat's further late commands are dropped, so the queue stays bounded.
  static constexpr size_t kMaxCarriedCommands = 64;
  // The bytes of commands and player records one seat may have kept over the
  // relay's life; past it that seat's further ones are refused.
  static constexpr size_t kSeatPayloadBudget = 64 * 1024;

  RelayRoom(int playerCount, uint64_t seed);

  // The seat of `actor` (kept for it on rejoin), or -1 when all are taken.
  int Join(int32_t actor);
  int SeatOf(int32_t actor) const;
  // An active seat is confirmed as connected.
  void SetActive(int32_t actor, bool active);
  bool AnyActive() const;
  bool AllJoined(const std::vector<int32_t>& activeActors) const;

  enum class Submit { Accepted, Late, TooEarly, NotSeated, Duplicate, OverBudget };
  Submit SubmitInput(int32_t actor, int32_t tick, RelayPlayerInput input);

  // Members report the checksums of their verified frames; the first report of a tick is
  // kept (for kChecksumWindow ticks), and a later one that differs is the room's desync,
  // reported once: every member reports its ticks in order, so it is the first tick the
  // members' matches differ at. Reports of ticks not confirmed yet, or older than the
  // window, and from a seat not taken are ignored.
  static constexpr int32_t kChecksumWindow = 1200;
  std::optional<RelayDesync> SubmitChecksum(int32_t actor, int32_t tick, uint64_t checksum);
  bool Desynced() const { return desynced_; }

  // Confirms the next tick and returns its encoded message.
  std::span<const uint8_t> ConfirmNext();

  int32_t LastTick() const { return lastTick_; }
  // The encoded message of confirmed tick t (1 ≤ t ≤ LastTick()).
  std::span<const uint8_t> Encoded(int32_t t) const;
  // The bytes the kept ticks take (blocks and their index).
  size_t MemoryBytes() const;
  uint64_t Seed() const { return seed_; }
  int PlayerCount() const { return playerCount_; }
  int64_t Replaced() const { return replaced_; }
  int64_t LateDropped() const { return late_; }

 private:
  struct Seat {
    int32_t actor = 0;  // 0: free
    bool active = false;
    RelayPlayerInput last;
    std::map<int32_t, RelayPlayerInput> pending;  // by tick
    std::deque<std::vector<uint8_t>> carriedCommands;  // from late inputs, oldest first
    std::vector<uint8_t> carriedRecord;                // the newest record of a late input
    size_t payloadKept = 0;                            // command and record bytes taken so far
  };
  struct Kept {
    uint32_t block, offset, size;
  };
  static constexpr size_t kBlockBytes = 256 * 1024;
  int playerCount_;
  uint64_t seed_;
  std::array<Seat, kMaxSeats> seats_{};
  int32_t lastTick_ = 0;
  std::vector<std::vector<uint8_t>> blocks_;  // each reserved whole once, never moved
  std::vector<Kept> history_;
  std::vector<uint8_t> scratch_;
  int64_t replaced_ = 0, late_ = 0;
  struct Reported {
    int seat;
    uint64_t checksum;
  };
  std::map<int32_t, Reported> checksums_;  // by tick, the window's first reports
  bool desynced_ = false;
};

}  // namespace ht::mp
