// Pinned results of a few scripted matches, one per mode. The session
// kinds are checked against each other elsewhere; these catch a change that
// moves every session kind alike (a rule, the content, the input encoding).
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <sstream>
#include <string>
#include <vector>

#include "apps/sim/hollowtide_adapter.h"
#include "apps/sim/sim_run.h"

using namespace ht;
using namespace ht::sim;

namespace {

// Two players walk, aim, crouch and fire; player 1 goes away and comes back.
const char* const kScript =
    "{\"tick\": 10, \"player\": 0, \"move\": [0, 1], \"camera\": [30, 5]}\n"
    "{\"tick\": 90, \"player\": 0, \"move\": [1, 0], \"buttons\": [\"ButtonAim\"]}\n"
    "{\"tick\": 120, \"player\": 1, \"move\": [-1, 1], \"buttons\": [\"ButtonCrouch\"]}\n"
    "{\"tick\": 200, \"player\": 0, \"buttons\": [\"ButtonAim\", \"ButtonRanged\"]}\n"
    "{\"tick\": 260, \"player\": 1, \"connected\": false}\n"
    "{\"tick\": 420, \"player\": 1, \"connected\": true, \"move\": [0, -1], \"buttons\": []}\n"
    "{\"tick\": 500, \"player\": 0, \"move\": [0, 0], \"buttons\": []}\n";

struct Golden {
  const char* mode;
  std::vector<std::string> args;
  const char* checksum;  // of the verified state at the last tick
};

// A deliberate change of results updates these values, and its commit
// message says why the results changed.
const Golden kGolden[] = {
    {"solo", {"--mode", "solo", "--map", "3", "--players", "2"}, "9b8888a48149ee8d"},
    {"duos", {"--mode", "duos", "--map", "3", "--players", "2"}, "4f6ef5c3556c60a3"},
    {"private", {"--mode", "private", "--map", "3", "--players", "2"}, "abd7788a8239eefc"},
    {"tutorial", {"--mode", "tutorial", "--map", "0", "--players", "1"}, "74f322efd4956740"},
};

TEST(GoldenChecksums, ScriptedRunsOfEveryModeEndOnTheirPinnedChecksums) {
  const GameAdapter game = MakeHollowtideAdapter();
  for (const Golden& g : kGolden) {
    std::vector<std::string> args = g.args;
    args.insert(args.end(), {"--data", HT_SOURCE_DIR "/data", "--ticks", "720", "--seed", "3"});
    std::string error;
    auto options = ParseSimOptions(args, error);
    ASSERT_TRUE(options) << error;
    std::string script = kScript;
    if (options->players == 1) {  // the tutorial has one player: keep player 0's lines
      std::istringstream lines(kScript);
      script.clear();
      for (std::string line; std::getline(lines, line);)
        if (line.find("\"player\": 0") != std::string::npos) script += line + "\n";
    }
    auto parsed = ParseInputScript(script, error);
    ASSERT_TRUE(parsed) << error;
    std::ostringstream out;
    const SimReport r = RunMatch(*options, game, &*parsed, out);
    ASSERT_EQ(r.error, "") << g.mode;
    EXPECT_EQ(fmt::format("{:016x}", r.checksum), g.checksum)
        << "The " << g.mode << " run no longer ends on its pinned checksum: the match's "
        << "results changed. If that is deliberate, put the new value in kGolden ("
        << "apps/sim/tests/golden_checksums_test.cpp" << ") and say in the commit message why the results changed; "
        << "otherwise find what moved them.";
  }
}

}  // namespace
