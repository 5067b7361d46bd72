// Matches with one idle player and bots in every other seat, on every
// playable map: one checksum per seed on two runs and in the predicted and
// synctest sessions; whole matches run to their end, also from a state
// saved halfway. The full sweep (100 seeds per mode and map, each to its
// end) is scripts/bot_sweep.sh.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "apps/sim/hollowtide_adapter.h"
#include "apps/sim/sim_run.h"

using namespace ht;
using namespace ht::sim;

namespace {

SimReport Play(std::vector<std::string> args) {
  args.insert(args.end(), {"--data", HT_SOURCE_DIR "/data"});
  std::string error;
  auto options = ParseSimOptions(args, error);
  EXPECT_TRUE(options) << error;
  if (!options) return {};
  GameAdapter game = MakeHollowtideAdapter();
  std::ostringstream out;
  SimReport r = RunMatch(*options, game, nullptr, out);
  EXPECT_EQ(r.error, "");
  return r;
}

uint64_t ChecksumOf(std::vector<std::string> args) { return Play(std::move(args)).checksum; }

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

// A whole match, from the first tick to its end: the run stops there, short
// of its bound; the summary ranks every character and gives each its kills
// and rewards; the predicted session and a run restored from a state saved
// halfway end on the same tick and checksum.
class WholeBotMatch : public ::testing::TestWithParam<const char*> {};

TEST_P(WholeBotMatch, RunsToItsEndInEverySessionKindAndFromAStateSavedHalfway) {
  const std::string state = (std::filesystem::temp_directory_path() /
                             ("ht_bot_match_" + std::to_string(::getpid()) + ".state"))
                                .string();
  const std::vector<std::string> base = {"--mode", GetParam(), "--map", "1", "--seed", "4",
                                         "--players", "1", "--ticks", "40000"};
  auto with = [&](std::vector<std::string> extra) {
    auto a = base;
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  };
  const SimReport whole = Play(with({"--save-state-at", "6000", state}));
  ASSERT_TRUE(whole.matchEnded);
  ASSERT_LT(whole.ticks, 40000);
  ASSERT_GT(whole.ticks, 6000);
  const nlohmann::json& m = whole.match;
  EXPECT_EQ(m["ended"], true);
  EXPECT_TRUE(m.contains("endType"));
  const auto& ranks = m["ranks"];
  ASSERT_EQ(ranks.size(), m["characters"].get<size_t>());
  int players = 0, previous = 0;
  for (const auto& r : ranks) {
    EXPECT_GE(r["rank"].get<int>(), previous) << r.dump();  // best first
    previous = r["rank"].get<int>();
    EXPECT_GE(r["kills"].get<int>(), 0);
    if (r["bot"] == true) {
      // Bots have no daily allowances, so they earn nothing.
      for (const char* k : {"rankExp", "matchExp", "soulPoints", "coins"})
        EXPECT_EQ(r["rewards"][k], 0) << r.dump();
    } else {
      ++players;
      EXPECT_EQ(r["player"], 0);
      EXPECT_GT(r["rewards"]["rankExp"].get<int>(), 0) << r.dump();
    }
  }
  EXPECT_EQ(players, 1);

  const SimReport restored = Play(with({"--from-state", state}));
  EXPECT_EQ(restored.ticks, whole.ticks);
  EXPECT_EQ(restored.checksum, whole.checksum);
  EXPECT_EQ(restored.match["ranks"], ranks);
  const SimReport predicted = Play(with({"--session", "predicted", "--delay", "8"}));
  EXPECT_EQ(predicted.ticks, whole.ticks);
  EXPECT_EQ(predicted.checksum, whole.checksum);
  std::remove(state.c_str());
}

INSTANTIATE_TEST_SUITE_P(Modes, WholeBotMatch, ::testing::Values("solo", "duos"));

}  // namespace
