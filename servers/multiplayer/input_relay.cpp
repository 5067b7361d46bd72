/*
 * Seats the players of one room and merges their inputs into a single sequence of confirmed ticks.
 * Join gives an actor a seat, SubmitInput files its inputs by tick, and ConfirmNext moves
 * lastTick_ on by one, encodes one input per seat and keeps the bytes for Encoded to return later.
 * lastTick_ ties these together: it decides whether an input is late or too early and which
 * checksums SubmitChecksum still compares.
 */
#include "servers/multiplayer/input_relay.h"

#include <algorithm>

namespace ht::mp {

RelayRoom::RelayRoom(int playerCount, uint64_t seed)
    : playerCount_(std::clamp(playerCount, 1, kMaxSeats)), seed_(seed) {}

// Actor 0 marks a free seat, so real actors need other numbers.
int RelayRoom::SeatOf(int32_t actor) const {
  for (int s = 0; s < playerCount_; ++s)
    if (seats_[size_t(s)].actor == actor) return s;
  return -1;
}

// An actor that already has a seat gets it back, even after SetActive(false), which leaves
// seat.actor alone. A newcomer takes the lowest free seat, or gets -1 when there is none.
int RelayRoom::Join(int32_t actor) {
  int s = SeatOf(actor);
  if (s < 0) {
    for (int i = 0; i < playerCount_ && s < 0; ++i)
      if (seats_[size_t(i)].actor == 0) s = i;
    if (s < 0) return -1;
    seats_[size_t(s)].actor = actor;
  }
  seats_[size_t(s)].active = true;
  return s;
}

void RelayRoom::SetActive(int32_t actor, bool active) {
  const int s = SeatOf(actor);
  if (s < 0) return;
  Seat& seat = seats_[size_t(s)];
  seat.active = active;
  if (!active) {
    seat.pending.clear();
    seat.carriedCommands.clear();
    seat.carriedRecord.clear();
  }
}

bool RelayRoom::AnyActive() const {
  return std::any_of(seats_.begin(), seats_.begin() + playerCount_, [](const Seat& s) { return s.active; });
}

bool RelayRoom::AllJoined(const std::vector<int32_t>& activeActors) const {
  return std::all_of(activeActors.begin(), activeActors.end(), [&](int32_t a) {
    const int s = SeatOf(a);
    return s >= 0 && seats_[size_t(s)].active;
  });
}

RelayRoom::Submit RelayRoom::SubmitInput(int32_t actor, int32_t tick, RelayPlayerInput input) {
  const int s = SeatOf(actor);
  if (s < 0 || !seats_[size_t(s)].active) return Submit::NotSeated;
  Seat& seat = seats_[size_t(s)];
  // This tick is already confirmed, so the input itself is lost, but its command and player data
  // are carried over to a coming ConfirmNext.
  if (tick <= lastTick_) {
    ++late_;
    const size_t payload = input.command.size() + input.playerData.size();
    if (payload > 0 && seat.payloadKept + payload > kSeatPayloadBudget) return Submit::OverBudget;
    seat.payloadKept += payload;
    if (!input.command.empty() && seat.carriedCommands.size() < kMaxCarriedCommands)
      seat.carriedCommands.push_back(std::move(input.command));
    if (!input.playerData.empty()) seat.carriedRecord = std::move(input.playerData);
    return Submit::Late;
  }
  if (tick > lastTick_ + kMaxTicksAhead) return Submit::TooEarly;
  auto& pending = seat.pending;
  // The first input for a tick stands. Checking this before the budget means a repeat costs the
  // seat nothing.
  if (pending.count(tick) != 0) return Submit::Duplicate;
  const size_t payload = input.command.size() + input.playerData.size();
  if (payload > 0) {
    if (seat.payloadKept + payload > kSeatPayloadBudget) return Submit::OverBudget;
    seat.payloadKept += payload;
  }
  // These two are the room's to decide, so whatever the sender put there is overwritten.
  input.connected = true;
  input.flags = 0;
  pending.emplace(tick, std::move(input));
  return Submit::Accepted;
}

std::optional<RelayDesync> RelayRoom::SubmitChecksum(int32_t actor, int32_t tick, uint64_t checksum) {
  const int s = SeatOf(actor);
  if (s < 0 || desynced_ || tick < 1 || tick > lastTick_ || tick < lastTick_ - kChecksumWindow) return std::nullopt;
  const auto [it, added] = checksums_.try_emplace(tick, Reported{s, checksum});
  // A seat's second report of a tick (nothing sends one) contradicts no other member.
  if (added || it->second.checksum == checksum || it->second.seat == s) return std::nullopt;
  desynced_ = true;
  // Read the first report before the kept ones go (clearing frees the entry `it` names).
  const RelayDesync desync{tick, it->second.seat, s, it->second.checksum, checksum};
  checksums_.clear();
  return desync;
}

// Ticks count from 1, so tick 1 is history_[0], and t must lie between 1 and lastTick_.
std::span<const uint8_t> RelayRoom::Encoded(int32_t t) const {
  const Kept& k = history_[size_t(t - 1)];
  return std::span<const uint8_t>(blocks_[k.block].data() + k.offset, k.size);
}

size_t RelayRoom::MemoryBytes() const {
  size_t bytes = history_.capacity() * sizeof(Kept);
  for (const auto& b : blocks_) bytes += b.capacity();
  return bytes;
}

std::span<const uint8_t> RelayRoom::ConfirmNext() {
  const int32_t tick = ++lastTick_;
  WireWriter w{uint8_t(ServerMsg::RelayTick)};
  w.I32(tick).U8(uint8_t(playerCount_));
  for (int i = 0; i < playerCount_; ++i) {
    Seat& seat = seats_[size_t(i)];
    auto it = seat.pending.find(tick);
    RelayPlayerInput confirmed;
    if (it != seat.pending.end()) {
      confirmed = std::move(it->second);
    } else {
      // Only the input is repeated, never a command or player data: a seat that sent tick 5 but
      // not 6 gets tick 5's input again, marked as replaced.
      confirmed.input = seat.last.input;
      confirmed.connected = seat.active;
      confirmed.flags = kRelayInputReplaced;
      if (seat.active) ++replaced_;
    }
    // At most one carried command goes out per tick, and only if the tick has none of its own, so
    // two late commands take two such ticks and keep their order.
    if (seat.active && confirmed.command.empty() && !seat.carriedCommands.empty()) {
      confirmed.command = std::move(seat.carriedCommands.front());
      seat.carriedCommands.pop_front();
    }
    if (seat.active && confirmed.playerData.empty() && !seat.carriedRecord.empty())
      confirmed.playerData = std::move(seat.carriedRecord);
    // Player data that came with this tick is newer, so a carried record left over is discarded.
    seat.carriedRecord.clear();
    w.Player(confirmed);
    seat.last.input = std::move(confirmed.input);
    // Anything at or before the confirmed tick can no longer be used.
    while (!seat.pending.empty() && seat.pending.begin()->first <= tick) seat.pending.erase(seat.pending.begin());
  }
  while (!checksums_.empty() && checksums_.begin()->first < lastTick_ - kChecksumWindow)
    checksums_.erase(checksums_.begin());
  const std::vector<uint8_t>& bytes = w.Bytes();
  // A block never grows past its reserved capacity, so its bytes never move and spans returned
  // earlier stay valid. A tick larger than kBlockBytes gets a block of its own size.
  if (blocks_.empty() || blocks_.back().size() + bytes.size() > blocks_.back().capacity()) {
    blocks_.emplace_back();
    blocks_.back().reserve(std::max(kBlockBytes, bytes.size()));
  }
  std::vector<uint8_t>& block = blocks_.back();
  history_.push_back(Kept{uint32_t(blocks_.size() - 1), uint32_t(block.size()), uint32_t(bytes.size())});
  block.insert(block.end(), bytes.begin(), bytes.end());
  return Encoded(tick);
}

}  // namespace ht::mp
