// Input, command and player-record bytes as peers send them, fed into a
// running match. The first byte picks the rig's snapshot; then, for each of
// two ticks and each of the two players: a flags byte (bit 0 connected,
// bit 1 a command follows, bit 2 a record follows, bit 3 input replaced by
// the server), the input length (0 to 16) and bytes, then the command and
// the record, each as a length byte and that many bytes. After each tick a
// copy kept from the tick before is brought up to it, moving only what the
// tick wrote: it must be the frame.
#include <memory>

#include "fuzz/fuzz_target.h"
#include "fuzz/match_rig.h"
#include "simulation/model/input.h"
#include "simulation/model/runtime_player.h"

namespace {
std::unique_ptr<ht::fuzz::MatchRig> rig;

struct Cursor {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  std::vector<uint8_t> Bytes(size_t n) {
    n = std::min(n, size - at);
    std::vector<uint8_t> out(data + at, data + at + n);
    at += n;
    return out;
  }
};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  rig = std::make_unique<ht::fuzz::MatchRig>();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Cursor in{data, size};
  ht::Frame frame;
  if (!rig->Restore(rig->Snapshots()[in.Byte() % rig->Snapshots().size()], frame)) __builtin_trap();
  ht::Frame kept = frame;
  const uint64_t misses = ht::FrameStorage::CheckedCopyMisses();
  for (int tick = 0; tick < 2; ++tick) {
    ht::TickInput input;
    input.tick = frame.Number() + 1;
    for (size_t p = 0; p < 2; ++p) {
      auto& player = input.players[p];
      const uint8_t flags = in.Byte();
      player.connected = flags & 1;
      if (flags & 8) player.flags = ht::kInputReplacedByServer;
      const auto wire = in.Bytes(in.Byte() % (ht::PlayerTickInput::kMaxInputBytes + 1));
      std::copy(wire.begin(), wire.end(), player.input.begin());
      player.inputSize = uint8_t(wire.size());
      if (flags & 2) player.command = in.Bytes(in.Byte());
      if (flags & 4) player.playerData = in.Bytes(size_t(in.Byte()) * 4);
      // The decoders on their own, as a client's view of a peer would use them.
      ht::WireInput decoded;
      (void)ht::DecodeWireInput(wire, decoded, nullptr);
      (void)ht::RuntimePlayer::FromByteArray(player.playerData);
    }
    rig->Advance(frame, input);
    ht::FrameStorage::CheckedCopies checked;
    kept = frame;
  }
  if (ht::FrameStorage::CheckedCopyMisses() != misses) __builtin_trap();  // a write was not noted
  (void)frame.Checksum();
  return 0;
}
