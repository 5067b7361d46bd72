// Replay files: a recorded run plays back to its checksum in every session
// kind, and a file that is not whole or valid is refused with the reason.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "apps/sim/hollowtide_adapter.h"
#include "apps/sim/replay_file.h"
#include "apps/sim/sim_run.h"

using namespace ht;
using namespace ht::sim;

namespace {

std::string TempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() /
          ("ht_replay_" + std::to_string(::getpid()) + "_" + name))
      .string();
}

SimReport RunSim(std::vector<std::string> args) {
  args.insert(args.end(), {"--data", HT_SOURCE_DIR "/data"});
  std::string error;
  auto options = ParseSimOptions(args, error);
  EXPECT_TRUE(options) << error;
  if (!options) return {};
  const GameAdapter game = MakeHollowtideAdapter();
  std::ostringstream out;
  return RunMatch(*options, game, nullptr, out);
}

std::vector<uint8_t> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST(ReplayFile, ARecordedRunPlaysBackToItsChecksumInEverySessionKind) {
  // Random input gives every tick different controls, buttons and slots; the
  // second player's record and InitGameCommand ride on their ticks.
  const std::string path = TempPath("random.replay");
  const SimReport recorded = RunSim({"--mode", "solo", "--map", "1", "--players", "2", "--input",
                                  "random", "--seed", "9", "--ticks", "700", "--replay", path});
  ASSERT_EQ(recorded.error, "");
  ASSERT_EQ(recorded.ticks, 700);
  EXPECT_FALSE(std::filesystem::exists(path + ".part"));

  ReplayFile file;
  std::string error;
  ASSERT_TRUE(ReadReplayFile(path, file, error)) << error;
  EXPECT_EQ(file.match.mode, "solo");
  EXPECT_EQ(file.match.map, 1);
  EXPECT_EQ(file.match.players, 2);
  EXPECT_EQ(file.match.seed, 9u);
  EXPECT_EQ(file.lastTick, 700);
  EXPECT_EQ(file.checksum, recorded.checksum);
  int withRecord = 0, withCommand = 0;
  for (const auto& tick : file.ticks)
    for (const auto& p : tick) {
      withRecord += !p.playerData.empty();
      withCommand += !p.command.empty();
    }
  EXPECT_EQ(withRecord, 2);   // each player's record, once
  EXPECT_EQ(withCommand, 2);  // each player's InitGameCommand, once

  for (const char* session : {"local", "predicted", "synctest"}) {
    const SimReport played = RunSim({"--from-replay", path, "--session", session, "--delay", "8"});
    EXPECT_EQ(played.error, "") << session;
    EXPECT_EQ(played.ticks, 700) << session;
    EXPECT_EQ(played.checksum, recorded.checksum) << session;
  }

  // A playback that ends elsewhere is a failure that names both checksums.
  std::vector<uint8_t> bytes = Bytes(path);
  bytes[bytes.size() - 1] ^= 0x5A;  // the recorded checksum's top byte
  Write(path, bytes);
  const SimReport tampered = RunSim({"--from-replay", path});
  EXPECT_NE(tampered.error.find("replay: tick 700 ends on checksum"), std::string::npos)
      << tampered.error;
  std::remove(path.c_str());
}

TEST(ReplayFile, FilesThatAreNotWholeOrValidAreRefusedWithTheReason) {
  const std::string path = TempPath("short.replay");
  ASSERT_EQ(RunSim({"--mode", "duos", "--map", "1", "--players", "2", "--ticks", "40", "--replay",
                 path})
                .error,
            "");
  const std::vector<uint8_t> good = Bytes(path);
  ReplayFile file;
  std::string error;
  ASSERT_TRUE(ParseReplay(good, file, error)) << error;
  ASSERT_EQ(file.ticks.size(), 40u);

  // Every cut of the file short of its end is refused.
  for (size_t size = 0; size < good.size(); ++size) {
    error.clear();
    EXPECT_FALSE(ParseReplay(std::span(good.data(), size), file, error)) << size;
    EXPECT_NE(error, "") << size;
  }

  auto with = [&](size_t at, std::vector<uint8_t> replaced) {
    std::vector<uint8_t> b = good;
    std::copy(replaced.begin(), replaced.end(), b.begin() + std::ptrdiff_t(at));
    return b;
  };
  // Offsets: magic 0-7, version 8-11, map 12-15, mode 16, players 17,
  // seed 18-25, tick rate 26-29, bot band 30-33, spawn flag 34, then tick
  // 1's record: tag 35, number 36-39, player 0: connected 40, flags 41,
  // input size 42.
  std::vector<uint8_t> trailing = good;
  trailing.push_back(0);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* error;
  };
  const Case cases[] = {
      {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'r', 'e', 'p', 'l', 'a', 'y'},
       "not a hollowtide-sim replay file"},
      {"version", with(8, {9, 0, 0, 0}), "replay file version 9 (this program reads 1 to 2)"},
      {"no version", with(8, {0, 0, 0, 0}), "replay file version 0 (this program reads 1 to 2)"},
      {"mode", with(16, {7}), "replay: unknown mode number 7"},
      {"players", with(17, {17}), "replay: 17 players (1 to 16)"},
      {"tick rate", with(26, {0, 0, 0, 0}), "replay: map 1 at 0 ticks a second is not a match"},
      {"bot band", with(30, {0xff, 0xff, 0xff, 0xff}), "replay: bot band -1 with spawn flag 1 is not a match"},
      {"spawn flag", with(34, {2}), "replay: bot band 0 with spawn flag 2 is not a match"},
      {"record tag", with(35, {9}), "replay: unknown record 9 after tick 0"},
      {"tick order", with(36, {2, 0, 0, 0}), "replay: tick 2 follows tick 0"},
      {"connection", with(40, {3}), "replay: tick 1: connection flag 3"},
      {"input size", with(42, {17}), "replay: tick 1: input record of 17 bytes (at most 16)"},
      {"end tick", with(good.size() - 12, {41, 0, 0, 0}),
       "replay: the end record names tick 41 but the file holds 40 ticks"},
      {"trailing bytes", trailing, "replay: 1 bytes after the end record"},
  };
  for (const Case& c : cases) {
    error.clear();
    EXPECT_FALSE(ParseReplay(c.bytes, file, error)) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
  }

  // A file of the first version (no bot band, no spawn flag) reads as band 0 with drawn
  // spawns, the match hollowtide-sim plays, and plays back to its checksum.
  std::vector<uint8_t> first = with(8, {1, 0, 0, 0});
  first.erase(first.begin() + 30, first.begin() + 35);
  ASSERT_TRUE(ParseReplay(first, file, error)) << error;
  EXPECT_EQ(file.match.botBand, 0);
  EXPECT_TRUE(file.match.randomSpawns);
  EXPECT_EQ(file.ticks.size(), 40u);
  Write(path, first);
  EXPECT_EQ(RunSim({"--from-replay", path}).error, "");

  // The program names the file and refuses to start.
  Write(path, std::vector<uint8_t>(good.begin(), good.begin() + 100));
  const SimReport cut = RunSim({"--from-replay", path});
  EXPECT_EQ(cut.error.rfind(path + ": the replay file is cut short", 0), 0u) << cut.error;
  std::remove(path.c_str());
  EXPECT_EQ(RunSim({"--from-replay", path}).error, "cannot read the replay file " + path);
}

}  // namespace
