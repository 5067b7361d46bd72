// Matches with one idle player and bots in every other seat, on every
// playable map: one checksum per seed on two runs and in the predicted and
// synctest sessions. The full sweep (100 seeds per mode and map) is
// scripts/bot_sweep.sh.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "apps/sim/hollowtide_adapter.h"
#include "apps/sim/sim_run.h"

using namespace ht;
using namespace ht::sim;

namespace {

uint64_t ChecksumOf(std::vector<std::string> args) {
  args.insert(args.end(), {"--data", HT_SOURCE_DIR "/data"});
  std::string error;
  auto options = ParseSimOptions(args, error);
  EXPECT_TRUE(options) << error;
  if (!options) return 0;
  GameAdapter game = MakeHollowtideAdapter();
  std::ostringstream out;
  const SimReport r = RunMatch(*options, game, nullptr, out);
  EXPECT_EQ(r.error, "");
  return r.checksum;
}

TEST(BotMatches, EverySeedGivesOneChecksumOnTwoRunsAndInEverySessionKind) {
  struct Case {
    const char* mode;
    const char* map;
    const char* seed;
  };
  const Case cases[] = {{"solo", "1", "11"}, {"solo", "2", "12"}, {"solo", "3", "13"},
                        {"duos", "1", "21"}, {"duos", "2", "22"}, {"duos", "3", "23"}};
  for (const Case& c : cases) {
    const std::vector<std::string> base = {"--mode", c.mode, "--map", c.map, "--seed", c.seed,
                                           "--players", "1", "--ticks", "900"};
    auto with = [&](std::vector<std::string> extra) {
      auto a = base;
      a.insert(a.end(), extra.begin(), extra.end());
      return a;
    };
    const uint64_t local = ChecksumOf(base);
    const std::string what = std::string(c.mode) + " map " + c.map + " seed " + c.seed;
    EXPECT_NE(local, 0u) << what;
    EXPECT_EQ(ChecksumOf(base), local) << what;
    EXPECT_EQ(ChecksumOf(with({"--session", "predicted", "--delay", "8"})), local) << what;
    EXPECT_EQ(ChecksumOf(with({"--session", "synctest"})), local) << what;
  }
}

}  // namespace
