#include "servers/multiplayer/input_relay.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace ht::mp {
namespace {

RelayPlayerInput In(uint8_t value, std::vector<uint8_t> command = {}) {
  RelayPlayerInput p;
  p.input = {value, value};
  p.command = std::move(command);
  return p;
}

std::vector<RelayPlayerInput> Decode(std::span<const uint8_t> bytes, int32_t& tick) {
  WireReader r(bytes);
  tick = r.I32();
  const int n = r.U8();
  std::vector<RelayPlayerInput> out;
  for (int i = 0; i < n; ++i) out.push_back(r.Player());
  EXPECT_TRUE(r.Ok());
  return out;
}

TEST(RelayRoom, ConfirmsEachTickReplacingLateAndMissingInputWithTheLastOne) {
  RelayRoom relay(3, 42);
  EXPECT_EQ(relay.Join(10), 0);
  EXPECT_EQ(relay.Join(20), 1);
  // Seat 2 has no member: confirmed as not connected.
  EXPECT_EQ(relay.SubmitInput(10, 1, In(1, {9})), RelayRoom::Submit::Accepted);
  EXPECT_EQ(relay.SubmitInput(20, 1, In(5)), RelayRoom::Submit::Accepted);
  EXPECT_EQ(relay.SubmitInput(10, 2, In(2)), RelayRoom::Submit::Accepted);
  int32_t tick = 0;
  auto t1 = Decode(relay.ConfirmNext(), tick);
  EXPECT_EQ(tick, 1);
  EXPECT_EQ(t1[0].input, (std::vector<uint8_t>{1, 1}));
  EXPECT_EQ(t1[0].command, (std::vector<uint8_t>{9}));
  EXPECT_TRUE(t1[0].connected);
  EXPECT_EQ(t1[0].flags, 0);
  EXPECT_FALSE(t1[2].connected);
  // Tick 2: seat 1 sent nothing -> its tick-1 input, flagged; no command repeated.
  auto t2 = Decode(relay.ConfirmNext(), tick);
  EXPECT_EQ(tick, 2);
  EXPECT_EQ(t2[0].input, (std::vector<uint8_t>{2, 2}));
  EXPECT_TRUE(t2[0].command.empty());
  EXPECT_EQ(t2[1].input, (std::vector<uint8_t>{5, 5}));
  EXPECT_EQ(t2[1].flags, kRelayInputReplaced);
  EXPECT_TRUE(t2[1].connected);
  // Its input for tick 2 arriving now is too late and changes nothing.
  EXPECT_EQ(relay.SubmitInput(20, 2, In(6)), RelayRoom::Submit::Late);
  EXPECT_EQ(relay.LateDropped(), 1);
  // Seat 0's lost command is not repeated on a replaced tick either.
  auto t3 = Decode(relay.ConfirmNext(), tick);
  EXPECT_EQ(t3[0].input, (std::vector<uint8_t>{2, 2}));
  EXPECT_EQ(t3[0].flags, kRelayInputReplaced);
  EXPECT_TRUE(t3[0].command.empty());
  EXPECT_EQ(relay.Replaced(), 3);  // seat 1 at ticks 2 and 3, seat 0 at tick 3
  // Every confirmed tick is kept as sent.
  Decode(relay.Encoded(2), tick);
  EXPECT_EQ(tick, 2);
}

TEST(RelayRoom, SeatsBelongToActorsAndOnlySeatedActiveActorsSubmit) {
  RelayRoom relay(2, 7);
  EXPECT_EQ(relay.Join(1), 0);
  EXPECT_EQ(relay.Join(2), 1);
  EXPECT_EQ(relay.Join(3), -1);  // full
  EXPECT_EQ(relay.SubmitInput(3, 1, In(1)), RelayRoom::Submit::NotSeated);
  relay.SetActive(1, false);
  EXPECT_EQ(relay.SubmitInput(1, 1, In(1)), RelayRoom::Submit::NotSeated);
  int32_t tick = 0;
  auto t1 = Decode(relay.ConfirmNext(), tick);
  EXPECT_FALSE(t1[0].connected);
  // A returning actor gets its own seat back.
  EXPECT_EQ(relay.Join(1), 0);
  EXPECT_EQ(relay.SubmitInput(1, 2, In(3)), RelayRoom::Submit::Accepted);
  EXPECT_EQ(relay.SubmitInput(1, 2, In(4)), RelayRoom::Submit::Duplicate);
  EXPECT_EQ(relay.SubmitInput(1, 2 + RelayRoom::kMaxTicksAhead, In(4)), RelayRoom::Submit::TooEarly);
  auto t2 = Decode(relay.ConfirmNext(), tick);
  EXPECT_EQ(t2[0].input, (std::vector<uint8_t>{3, 3}));
  EXPECT_TRUE(t2[0].connected);
}

// A late input's command and player record are not lost with its input: they go with the
// seat's next confirmed tick that has none of its own, once, in the order they came.
TEST(RelayRoom, ALateInputsCommandAndRecordGoWithTheSeatsNextConfirmedTick) {
  RelayRoom relay(2, 3);
  relay.Join(1);
  relay.Join(2);
  int32_t tick = 0;
  Decode(relay.ConfirmNext(), tick);  // tick 1 passes without seat 0
  RelayPlayerInput late = In(1, {7});
  late.playerData = {42, 43};
  EXPECT_EQ(relay.SubmitInput(1, 1, late), RelayRoom::Submit::Late);
  EXPECT_EQ(relay.SubmitInput(1, 1, In(1, {8})), RelayRoom::Submit::Late);
  // Tick 2 has an on-time input with a command of its own: the record goes with it, the
  // carried commands wait.
  EXPECT_EQ(relay.SubmitInput(1, 2, In(2, {9})), RelayRoom::Submit::Accepted);
  auto t2 = Decode(relay.ConfirmNext(), tick);
  EXPECT_EQ(t2[0].command, (std::vector<uint8_t>{9}));
  EXPECT_EQ(t2[0].playerData, (std::vector<uint8_t>{42, 43}));
  EXPECT_EQ(t2[0].flags, 0);
  EXPECT_TRUE(t2[1].command.empty()) << "nothing moves to another seat";
  // Ticks 3 and 4 are stood in for: each carries one of the late commands, oldest first.
  auto t3 = Decode(relay.ConfirmNext(), tick);
  EXPECT_EQ(t3[0].flags, kRelayInputReplaced);
  EXPECT_EQ(t3[0].command, (std::vector<uint8_t>{7}));
  EXPECT_TRUE(t3[0].playerData.empty()) << "the record went once";
  auto t4 = Decode(relay.ConfirmNext(), tick);
  EXPECT_EQ(t4[0].command, (std::vector<uint8_t>{8}));
  auto t5 = Decode(relay.ConfirmNext(), tick);
  EXPECT_TRUE(t5[0].command.empty());
  EXPECT_EQ(t5[0].input, (std::vector<uint8_t>{2, 2}));
  EXPECT_EQ(relay.LateDropped(), 2);
}

TEST(RelayRoom, CarriedCommandsAreBoundedAndDroppedWhenTheSeatGoesInactive) {
  RelayRoom relay(1, 3);
  relay.Join(1);
  int32_t tick = 0;
  Decode(relay.ConfirmNext(), tick);
  for (size_t i = 0; i < RelayRoom::kMaxCarriedCommands + 10; ++i)
    relay.SubmitInput(1, 1, In(1, {uint8_t(i)}));
  size_t carried = 0;
  for (size_t i = 0; i < RelayRoom::kMaxCarriedCommands + 10; ++i)
    if (!Decode(relay.ConfirmNext(), tick)[0].command.empty()) ++carried;
  EXPECT_EQ(carried, RelayRoom::kMaxCarriedCommands);
  // A member that leaves takes its late command and record with it.
  RelayPlayerInput late = In(1, {5});
  late.playerData = {1};
  relay.SubmitInput(1, 1, late);
  relay.SetActive(1, false);
  relay.Join(1);
  auto next = Decode(relay.ConfirmNext(), tick);
  EXPECT_TRUE(next[0].command.empty());
  EXPECT_TRUE(next[0].playerData.empty());
}

// A 10-minute 16-player room whose members all send the largest input, command and
// record every tick: what the relay keeps stays under 8 MB, and every tick is still
// kept for a rejoin.
// Members' checksums of one tick are compared as they come: agreeing reports say nothing,
// the first one that contradicts names the tick, both seats and both values, once; reports
// of ticks not confirmed yet, of ticks past the window, and from a seat not taken count for
// nothing.
TEST(RelayRoom, TheFirstContradictedChecksumIsTheRoomsDesyncReportedOnce) {
  RelayRoom relay(3, 42);
  relay.Join(10);
  relay.Join(20);
  relay.Join(30);
  const int32_t ticks = RelayRoom::kChecksumWindow + 20;
  for (int32_t t = 1; t <= ticks; ++t) relay.ConfirmNext();
  EXPECT_FALSE(relay.SubmitChecksum(10, ticks + 1, 7)) << "not confirmed yet";
  EXPECT_FALSE(relay.SubmitChecksum(20, ticks + 1, 8));
  EXPECT_FALSE(relay.SubmitChecksum(10, 5, 1)) << "older than the window";
  EXPECT_FALSE(relay.SubmitChecksum(20, 5, 2));
  EXPECT_FALSE(relay.SubmitChecksum(99, ticks, 1)) << "no seat";
  EXPECT_FALSE(relay.SubmitChecksum(10, ticks, 3));
  EXPECT_FALSE(relay.SubmitChecksum(99, ticks, 4));
  EXPECT_FALSE(relay.SubmitChecksum(10, ticks, 5)) << "a seat's own second report";
  for (int32_t t = ticks - 10; t < ticks - 5; ++t) {
    EXPECT_FALSE(relay.SubmitChecksum(10, t, uint64_t(t)));
    EXPECT_FALSE(relay.SubmitChecksum(20, t, uint64_t(t)));
    EXPECT_FALSE(relay.SubmitChecksum(30, t, uint64_t(t)));
  }
  EXPECT_FALSE(relay.Desynced());
  EXPECT_FALSE(relay.SubmitChecksum(20, ticks - 5, 111));
  const auto desync = relay.SubmitChecksum(30, ticks - 5, 222);
  ASSERT_TRUE(desync);
  EXPECT_EQ(desync->tick, ticks - 5);
  EXPECT_EQ(desync->firstSeat, 1);
  EXPECT_EQ(desync->firstChecksum, 111u);
  EXPECT_EQ(desync->otherSeat, 2);
  EXPECT_EQ(desync->otherChecksum, 222u);
  EXPECT_TRUE(relay.Desynced());
  EXPECT_FALSE(relay.SubmitChecksum(10, ticks - 4, 1));
  EXPECT_FALSE(relay.SubmitChecksum(20, ticks - 4, 2)) << "reported once a room";
}

TEST(RelayRoom, TheKeptTicksOfATenMinuteFloodedRoomStayUnderEightMegabytes) {
  constexpr int kSeats = 16;
  constexpr int32_t kTicks = 10 * 60 * 60;
  RelayRoom relay(kSeats, 7);
  for (int s = 0; s < kSeats; ++s) relay.Join(s + 1);
  size_t refused = 0;
  for (int32_t t = 1; t <= kTicks; ++t) {
    for (int s = 0; s < kSeats; ++s) {
      RelayPlayerInput in;
      in.input.assign(kMaxRelayInputBytes, uint8_t(t + s));
      in.command.assign(kMaxRelayCommandBytes, uint8_t(s));
      in.playerData.assign(kMaxRelayRecordBytes, uint8_t(s));
      if (relay.SubmitInput(s + 1, t, std::move(in)) == RelayRoom::Submit::OverBudget) ++refused;
    }
    relay.ConfirmNext();
  }
  ASSERT_EQ(relay.LastTick(), kTicks);
  std::printf("relay memory of a flooded 10-minute 16-player room: %.2f MB (%zu inputs over budget)\n",
              double(relay.MemoryBytes()) / (1024.0 * 1024.0), refused);
  EXPECT_LT(relay.MemoryBytes(), size_t(8) << 20);
  EXPECT_GT(refused, 0u);
  int32_t tick = 0;
  EXPECT_EQ(Decode(relay.Encoded(kTicks), tick).size(), size_t(kSeats));
  EXPECT_EQ(tick, kTicks);
}

}  // namespace
}  // namespace ht::mp
