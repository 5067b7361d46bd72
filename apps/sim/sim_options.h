// Command-line options of hollowtide-sim.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/simengine/session.h"

namespace ht::sim {

enum class InputKind { Idle, Random, File };

struct SimOptions {
  // The most ticks to run; a run also stops at the match's end. The program's
  // default (no --ticks) is one hour of match time.
  int ticks = 600;
  uint64_t seed = 1;
  int players = 1;
  InputKind input = InputKind::Idle;
  std::string inputFile;
  SessionKind session = SessionKind::Local;
  int delay = 0;
  int tickRate = 60;
  int map = 3;                  // the catalogue's map index
  std::string mode = "private"; // solo | duos | private | tutorial
  // Set from a replay only: the bot band and whether spawns are drawn (an online match's).
  int botBand = 0;
  bool randomSpawns = true;
  std::string dataDir;          // the data folder; empty: HT_DATA_DIR or the checkout's data/
  bool events = false;
  bool state = false;  // print the final verified state, one entity per line
  bool json = false;
  // Writes the verified state of tick saveStateAt to saveStateFile (-1: never).
  int saveStateAt = -1;
  std::string saveStateFile;
  // Starts from the verified state in this file instead of tick 0.
  std::string fromState;
  // Records every tick's confirmed input into this replay file.
  std::string replayFile;
  // Plays the inputs of this replay file back (its match options replace
  // map, mode, players, seed, tick rate and ticks).
  std::string fromReplay;
  bool help = false;
};

// Parses argv; on a bad option returns nothing and sets `error`.
std::optional<SimOptions> ParseSimOptions(const std::vector<std::string>& args, std::string& error);
std::string SimUsage();

}  // namespace ht::sim
