// Replay files of hollowtide-sim and of the game client's online matches:
// every tick's confirmed input (each player's input record, connection,
// flags, command and player record) of one run from its first tick, with
// what makes the match (map, mode, players, seed, tick rate, the bot band
// and whether spawns are drawn) and the tick and checksum the run ended on.
// Playing a file back feeds those inputs to a new simulation and must end
// on the recorded checksum, so a desync report can be reproduced anywhere.
//
// The file is binary, little-endian: an 8-byte magic and a version, the
// match block (version 1's has no bot band and spawn flag: band 0, drawn
// spawns, what hollowtide-sim plays), one record per tick (tag 1, the tick number, then each
// player's input), and one end record (tag 2, the last tick, the
// checksum). Ticks run from 1 without gaps. A file is outside input: the
// reader checks every length and value and refuses a file that is not
// whole (no end record, bytes after it) with the reason.
#pragma once

#include <cstdint>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "platform/simengine/command.h"

namespace ht::sim {

struct ReplayMatch {
  int32_t map = 0;
  std::string mode;  // solo | duos | private | tutorial
  int32_t players = 1;
  uint64_t seed = 1;
  int32_t tickRate = 60;
  int32_t botBand = 0;       // the catalogue's bot set-up the match's bots play by
  bool randomSpawns = true;  // the spawn points are drawn (a first local match's are not)
};

struct ReplayFile {
  ReplayMatch match;
  // Element t - 1 holds tick t's inputs of players 0 .. match.players - 1.
  std::vector<std::vector<PlayerTickInput>> ticks;
  // The tick the run's verified state reached and that state's checksum;
  // short of ticks.size() only when the recorded session failed early.
  int32_t lastTick = 0;
  uint64_t checksum = 0;
};

// Writes a replay as the run goes, into `path`.part, renamed to `path` by
// Finish, so an interrupted run never leaves a torn file under the name.
class ReplayWriter {
 public:
  // False with `error` when the file cannot be created.
  bool Open(const std::string& path, const ReplayMatch& match, std::string& error);
  // Tick t's confirmed input (ticks in order from 1).
  void AddTick(const TickInput& input);
  // Writes the end record and renames the file into place.
  bool Finish(int32_t lastTick, uint64_t checksum, std::string& error);
  bool IsOpen() const { return out_.is_open(); }

 private:
  std::string path_;
  std::ofstream out_;
  int32_t players_ = 0;
  int32_t ticks_ = 0;
};

// Parses a whole replay; false with `error` (and `out` unspecified) when the
// bytes are not one.
bool ParseReplay(std::span<const uint8_t> bytes, ReplayFile& out, std::string& error);
bool ReadReplayFile(const std::string& path, ReplayFile& out, std::string& error);

}  // namespace ht::sim
