// A state file as hollowtide-sim --from-state reads it: an input that starts
// with the file's tag is a whole state file; any other patches the state file
// of one of the rig's snapshots (the first byte picks it), each group of five
// bytes writing one byte at a 32-bit offset, so the header and the snapshot
// go wild while most of the layout stays valid. A state that is accepted (it
// restores whole and leaves its match room to go on) and is of the rig's map
// is advanced three ticks, as the run from it would be.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "apps/sim/sim_run.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/match_rig.h"
#include "platform/simengine/byte_stream.h"

namespace {
std::unique_ptr<ht::fuzz::MatchRig> rig;
std::vector<std::vector<uint8_t>> stateFiles;  // one of each of the rig's snapshots
constexpr size_t kTagSize = 8;  // a state file's first bytes, as every one of stateFiles begins
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  rig = std::make_unique<ht::fuzz::MatchRig>();
  for (const auto& snapshot : rig->Snapshots()) {
    ht::Frame frame;
    if (!rig->Restore(snapshot, frame)) __builtin_trap();  // the rig's own snapshots restore
    stateFiles.push_back(ht::sim::StateFileBytes(frame));
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes;
  if (size >= kTagSize && std::memcmp(data, stateFiles[0].data(), kTagSize) == 0) {
    bytes.assign(data, data + size);
  } else {
    if (size < 1) return 0;
    bytes = stateFiles[data[0] % stateFiles.size()];
    for (size_t i = 1; i + 5 <= size; i += 5) {
      uint32_t offset;
      std::memcpy(&offset, data + i, 4);
      bytes[offset % bytes.size()] = data[i + 4];
    }
  }
  ht::Frame frame = rig->Sim().CreateInitialFrame();
  std::string error;
  if (!ht::sim::ReadState(bytes, frame, error)) {
    if (error.empty()) __builtin_trap();  // a refusal always says why
    return 0;
  }
  if (frame.Global().map != rig->Sim().Config().map) return 0;  // refused as another map's
  for (int k = 0; k < 3; ++k) {
    ht::TickInput input = rig->IdleInput(frame.Number() + 1);
    rig->Advance(frame, input);
  }
  (void)frame.Checksum();
  return 0;
}
