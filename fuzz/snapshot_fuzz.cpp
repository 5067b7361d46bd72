// A peer's snapshot (what a rejoining client restores): the input either is a
// whole snapshot (first byte even) or patches one of the rig's snapshots
// (first byte odd): the second byte picks the base, then each group of five
// bytes writes one byte at a 32-bit offset (so component values go wild
// while the layout stays valid), and the last group may cut the snapshot
// short. A snapshot that restores is advanced three ticks, and after each a
// copy kept from the tick before is brought up to it (as a predicted session
// keeps its ticks): moving only what the tick wrote, it must be the frame.
#include <cstring>
#include <memory>

#include "fuzz/fuzz_target.h"
#include "fuzz/match_rig.h"

namespace {
std::unique_ptr<ht::fuzz::MatchRig> rig;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  rig = std::make_unique<ht::fuzz::MatchRig>();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  std::vector<uint8_t> bytes;
  if ((data[0] & 1) == 0) {
    bytes.assign(data + 1, data + size);
  } else {
    bytes = rig->Snapshots()[data[1] % rig->Snapshots().size()];
    for (size_t i = 2; i + 5 <= size && !bytes.empty(); i += 5) {
      uint32_t offset;
      std::memcpy(&offset, data + i, 4);
      if (data[i + 4] == 0xFF && i + 10 > size) {
        bytes.resize(offset % bytes.size());  // the last group: cut short
        break;
      }
      bytes[offset % bytes.size()] = data[i + 4];
    }
  }
  ht::Frame frame;
  if (!rig->Restore(bytes, frame)) return 0;
  ht::Frame kept = frame;
  const uint64_t misses = ht::FrameStorage::CheckedCopyMisses();
  for (int k = 0; k < 3; ++k) {
    ht::TickInput input = rig->IdleInput(frame.Number() + 1);
    rig->Advance(frame, input);
    ht::FrameStorage::CheckedCopies checked;
    kept = frame;
  }
  if (ht::FrameStorage::CheckedCopyMisses() != misses) __builtin_trap();  // a write was not noted
  (void)frame.Checksum();
  return 0;
}
