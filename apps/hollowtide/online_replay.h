// OnlineReplay: the client's --replay FILE. It records the first online match the client
// plays from its first tick: the match as the client's factory built it (map, mode,
// players, the room's seed, the bot band, drawn spawns) and every confirmed tick's input
// the relay handed over, in hollowtide-sim's replay form, so `hollowtide-sim
// --from-replay FILE` plays the same match and ends on its tick and checksum: the first
// verified tick at which the match has ended (the one every member shares), or for a
// match left before its end the last verified tick. The end record is written and the
// file put in place at the match's end, at the next match, or at the client's end
// (Finish). A rejoin whose snapshot skips ticks the file lacks abandons it (a replay
// holds every tick from the first).
#pragma once

#include <cstdint>
#include <string>

#include "apps/sim/replay_file.h"

namespace ht {

struct GameExtraData;
struct SimStartDescription;
struct TickInput;
class Frame;

class OnlineReplay {
 public:
  explicit OnlineReplay(std::string path) : path_(std::move(path)) {}

  // A simulation was built from `start` with the match set-up `setUp`.
  void Built(const SimStartDescription& start, const GameExtraData& setUp);
  void Confirmed(const TickInput& input);
  void Verified(const Frame& frame);
  // Ends the recording; false with `error` when the file could not be written or no
  // online match was recorded.
  bool Finish(std::string& error);

 private:
  enum class State { Waiting, Recording, Done, Failed };
  void Abandon(const std::string& why);
  bool End(std::string& error);

  std::string path_;
  State state_ = State::Waiting;
  std::string failure_;
  sim::ReplayWriter writer_;
  uint64_t seed_ = 0;
  int32_t nextTick_ = 1;  // the tick the file needs next
  int32_t lastTick_ = 0;  // the last verified tick among the recorded ones, and its checksum
  uint64_t checksum_ = 0;
};

}  // namespace ht
