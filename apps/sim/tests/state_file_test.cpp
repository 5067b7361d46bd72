// Saved states: a match saved at one tick and restored in a new process
// plays on to the checksum of the uninterrupted run, in every session kind;
// a state file is outside input and a bad one (or one whose match has no
// room to go on) is refused with a reason.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "apps/sim/hollowtide_adapter.h"
#include "apps/sim/sim_run.h"
#include "platform/simengine/engine_components.h"

namespace {

namespace fs = std::filesystem;

struct ProgramRun {
  int exitCode = -1;
  std::string out;  // stdout and stderr
  nlohmann::json summary;  // the last line, with --json
};

class StateFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name)
      if (c == '/') c = '_';
    dir_ = fs::temp_directory_path() / ("ht_state_" + std::to_string(::getpid()) + "_" + name);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  void WriteFile(const std::string& name, const std::string& text) const {
    std::ofstream(Path(name), std::ios::binary) << text;
  }
  std::string ReadFile(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Runs hollowtide-sim as its own process.
  ProgramRun Sim(const std::vector<std::string>& args) const {
    std::string command = std::string("'") + HT_SIM_PROGRAM + "' --data '" HT_SOURCE_DIR "/data'";
    for (const auto& a : args) command += " '" + a + "'";
    command += " > '" + Path("out.txt") + "' 2>&1";
    ProgramRun r;
    const int status = std::system(command.c_str());
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadFile("out.txt");
    const auto end = r.out.find_last_not_of('\n');
    const auto start = end == std::string::npos ? 0 : r.out.rfind('\n', end);
    r.summary = nlohmann::json::parse(
        r.out.substr(start == std::string::npos ? 0 : start + 1), nullptr, false);
    return r;
  }

  fs::path dir_;
};

std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class StateRestoreTest : public StateFileTest,
                         public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(StateRestoreTest, StateSavedAt600PlaysOnInANewProcessToTheUninterruptedChecksum) {
  // Random input in one run; in the other a script whose player 1 is away
  // at the save point, comes back (a new record, then its init command)
  // and walks after it, so the restored clients must stand where they were.
  WriteFile("script.jsonl",
            "{\"tick\": 20, \"player\": 0, \"move\": [1, 1], \"buttons\": [\"ButtonAim\"]}\n"
            "{\"tick\": 500, \"player\": 1, \"connected\": false}\n"
            "{\"tick\": 700, \"player\": 1, \"connected\": true, \"move\": [0, -1]}\n"
            "{\"tick\": 900, \"player\": 0, \"move\": [-1, 0], \"buttons\": [\"ButtonCrouch\"]}\n");
  const std::vector<std::vector<std::string>> matches = {
      {"--players", "4", "--mode", "solo", "--input", "random", "--seed", "11"},
      {"--players", "2", "--mode", "private", "--input", Path("script.jsonl")}};
  for (const auto& match : matches) {
    const auto args = With(With(match, GetParam()), {"--ticks", "2000", "--json"});
    const std::string label = nlohmann::json(args).dump();
    ProgramRun whole = Sim(With(args, {"--save-state-at", "600", Path("at600.state")}));
    ASSERT_EQ(whole.exitCode, 0) << label << "\n" << whole.out;
    ProgramRun restored = Sim(With(args, {"--from-state", Path("at600.state")}));
    ASSERT_EQ(restored.exitCode, 0) << label << "\n" << restored.out;
    EXPECT_EQ(restored.summary["ticks"], 2000) << label;
    EXPECT_EQ(restored.summary["checksum"], whole.summary["checksum"]) << label;
    EXPECT_EQ(restored.summary["started"], true) << label;
  }
}

INSTANTIATE_TEST_SUITE_P(Sessions, StateRestoreTest,
                         ::testing::Values(std::vector<std::string>{"--session", "local"},
                                           std::vector<std::string>{"--session", "predicted",
                                                                    "--delay", "6"},
                                           std::vector<std::string>{"--session", "synctest"}));

TEST_F(StateFileTest, BadStateFilesAreRefusedWithTheReason) {
  const std::vector<std::string> base = {"--players", "2", "--ticks", "100", "--json"};
  ASSERT_EQ(Sim(With(base, {"--save-state-at", "50", Path("good.state")})).exitCode, 0);
  const std::string good = ReadFile("good.state");
  ASSERT_GT(good.size(), 64u);

  struct Case {
    const char* name;
    std::string bytes;
    const char* says;
  };
  std::string flipped = good;
  flipped[12] = char(flipped[12] ^ 0x55);  // inside the snapshot's own header
  const std::vector<Case> cases = {
      {"empty", "", "not a hollowtide-sim state file"},
      {"text", "hello, this is not a state\n", "not a hollowtide-sim state file"},
      {"other version", good.substr(0, 8) + std::string("\x02\0\0\0", 4) + good.substr(12),
       "version 2"},
      {"truncated", good.substr(0, good.size() / 2), "does not restore"},
      {"trailing bytes", good + "xyz", "bytes after the state"},
      {"corrupted", flipped, "does not restore"},
  };
  for (const Case& c : cases) {
    WriteFile("bad.state", c.bytes);
    ProgramRun r = Sim(With(base, {"--from-state", Path("bad.state")}));
    EXPECT_NE(r.exitCode, 0) << c.name;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.name << ":\n" << r.out;
  }

  // A valid state of another match does not run on these options.
  ProgramRun otherMap = Sim(With(base, {"--map", "1", "--from-state", Path("good.state")}));
  EXPECT_NE(otherMap.exitCode, 0);
  EXPECT_NE(otherMap.out.find("another map"), std::string::npos) << otherMap.out;
  ProgramRun past = Sim({"--players", "2", "--ticks", "40", "--from-state", Path("good.state")});
  EXPECT_NE(past.exitCode, 0);
  EXPECT_NE(past.out.find("past --ticks"), std::string::npos) << past.out;
  ProgramRun missing = Sim(With(base, {"--from-state", Path("nothing.state")}));
  EXPECT_NE(missing.exitCode, 0);
  EXPECT_NE(missing.out.find("cannot read"), std::string::npos) << missing.out;
  ProgramRun never = Sim(With(base, {"--save-state-at", "500", Path("late.state")}));
  EXPECT_NE(never.exitCode, 0);
  EXPECT_NE(never.out.find("never reached"), std::string::npos) << never.out;
  EXPECT_FALSE(fs::exists(Path("late.state")));
}

// A state whose pool of a component type is full restores whole, but its match would go
// on with every add of that type refused (a pickup dropped, a projectile, a character
// put back), which the rules met with a null component: hollowtide-sim refuses it with
// the reason. The state file fuzz target keeps one made as this test makes it
// (fuzz/regressions/state_file/transform-pool-full); it is refused the same way.
TEST_F(StateFileTest, AStateWhosePoolIsFullIsRefusedWithTheReason) {
  const std::vector<std::string> base = {"--players", "2", "--ticks", "400", "--json"};
  ASSERT_EQ(Sim(With(base, {"--save-state-at", "300", Path("good.state")})).exitCode, 0);
  ht::sim::SimOptions options;
  options.players = 2;
  options.ticks = 400;
  options.dataDir = HT_SOURCE_DIR "/data";
  const ht::sim::GameAdapter game = ht::sim::MakeHollowtideAdapter();
  std::string error;
  const auto simulation = game.createSimulation(options, error);
  ASSERT_TRUE(simulation) << error;
  ht::Frame frame(&simulation->Context());
  ASSERT_TRUE(ht::sim::ReadStateFile(Path("good.state"), frame, error)) << error;
  for (int made = 0;; ++made) {
    ASSERT_LT(made, 1'000'000) << "the pool never filled";
    const ht::EntityRef e = frame.Create();
    if (frame.Add<ht::Transform3D>(e) != ht::AddResult::Added) {
      frame.Destroy(e);
      break;
    }
  }
  ASSERT_TRUE(ht::sim::WriteStateFile(Path("full.state"), frame, error)) << error;
  for (const std::string& state :
       {Path("full.state"), std::string(HT_SOURCE_DIR "/fuzz/regressions/state_file/transform-pool-full")}) {
    const ProgramRun r = Sim(With(base, {"--from-state", state}));
    EXPECT_NE(r.exitCode, 0) << state;
    EXPECT_NE(r.out.find("the state leaves its match no room to go on: no room for another Transform3D component"),
              std::string::npos)
        << state << ":\n" << r.out;
  }
}

}  // namespace
