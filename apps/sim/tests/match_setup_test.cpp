// Matches in one process keep their own set-up: each simulation installs
// its record and catalogue at the start of its ticks, so interleaved
// matches end as they do alone. What a match keeps from tick to tick beside
// its frames (the bots' last turns, the kept moves, casts and walks) is its
// own and serves only the same inputs again, so two bot matches stepped tick
// by tick, whose bots take the same entity slots, end as alone, and a match
// stepped by one thread and then another keeps what it kept.
#include <gtest/gtest.h>

#include <sstream>
#include <thread>
#include <vector>

#include "apps/sim/hollowtide_adapter.h"
#include "apps/sim/sim_run.h"
#include "simulation/model/game_extra_data.h"

using namespace ht;
using namespace ht::sim;

namespace {

SimOptions Options(std::vector<std::string> args) {
  args.insert(args.end(), {"--data", HT_SOURCE_DIR "/data", "--ticks", "900"});
  std::string error;
  auto o = ParseSimOptions(args, error);
  EXPECT_TRUE(o) << error;
  return *o;
}

// Steps two matches tick by tick in turn until both end.
void StepSideBySide(MatchRunner& a, MatchRunner& b) {
  bool moreA = true, moreB = true;
  while (moreA || moreB) {
    if (moreA) moreA = a.Step();
    if (moreB) moreB = b.Step();
  }
}

TEST(MatchSetupTest, InterleavedMatchesEachEndOnTheirOwnChecksum) {
  // A 2-player match starts once both are in; a 16-player one waits for
  // more. Sharing one set-up, the small one would wait for 16 as well.
  const GameAdapter game = MakeHollowtideAdapter();
  const SimOptions small = Options({"--players", "2", "--mode", "solo", "--input", "random"});
  const SimOptions large =
      Options({"--players", "16", "--mode", "duos", "--input", "random", "--seed", "5"});
  std::ostringstream out;
  const SimReport smallAlone = RunMatch(small, game, nullptr, out);
  const SimReport largeAlone = RunMatch(large, game, nullptr, out);
  ASSERT_EQ(smallAlone.error, "");
  ASSERT_EQ(largeAlone.error, "");
  EXPECT_EQ(smallAlone.match["started"], true);
  EXPECT_NE(smallAlone.checksum, largeAlone.checksum);

  MatchRunner a(small, game, nullptr, out);
  MatchRunner b(large, game, nullptr, out);
  StepSideBySide(a, b);
  const SimReport smallBeside = a.Finish();
  const SimReport largeBeside = b.Finish();
  EXPECT_EQ(smallBeside.error, "");
  EXPECT_EQ(smallBeside.checksum, smallAlone.checksum);
  EXPECT_EQ(smallBeside.match["started"], true);
  EXPECT_EQ(largeBeside.checksum, largeAlone.checksum);

  // Between matches the holder keeps the last match's set-up for the menus.
  EXPECT_EQ(MasterData::gameExtraData().totalPlayers, 16);
  EXPECT_NE(MasterData::gameInfoData(), nullptr);
}

TEST(MatchSetupTest, InterleavedBotMatchesEachEndOnTheirOwnChecksum) {
  // Past the first fights (the bots turn to enemies and walk their paths).
  const GameAdapter game = MakeHollowtideAdapter();
  SimOptions first = Options({"--mode", "solo", "--seed", "5"});
  SimOptions second = Options({"--mode", "solo", "--seed", "6"});
  first.ticks = second.ticks = 2400;
  std::ostringstream out;
  const SimReport firstAlone = RunMatch(first, game, nullptr, out);
  const SimReport secondAlone = RunMatch(second, game, nullptr, out);
  ASSERT_EQ(firstAlone.error, "");
  ASSERT_EQ(secondAlone.error, "");
  ASSERT_NE(firstAlone.checksum, secondAlone.checksum);

  MatchRunner a(first, game, nullptr, out);
  MatchRunner b(second, game, nullptr, out);
  StepSideBySide(a, b);
  EXPECT_EQ(a.Finish().checksum, firstAlone.checksum);
  EXPECT_EQ(b.Finish().checksum, secondAlone.checksum);
}

TEST(MatchSetupTest, ABotMatchSteppedByAnotherThreadKeepsItsOwnMemos) {
  const GameAdapter game = MakeHollowtideAdapter();
  SimOptions options = Options({"--mode", "solo", "--seed", "5"});
  options.ticks = 2400;
  std::ostringstream out;
  const SimReport alone = RunMatch(options, game, nullptr, out);
  ASSERT_EQ(alone.error, "");

  const MatchMemos* memos = nullptr;
  size_t kinds = 0;
  MatchRunner runner(options, game, nullptr, out, [&](const Frame& f) {
    memos = &f.Context()->memos;
    kinds = memos->Count();
  });
  for (int i = 0; i < 1200; ++i) ASSERT_TRUE(runner.Step());
  ASSERT_NE(memos, nullptr);
  const MatchMemos* const first = memos;
  const size_t kindsFirst = kinds;
  EXPECT_GE(kindsFirst, 3u);  // at least the casts', the moves' and the triggers'
  std::thread([&] {
    while (runner.Step()) {
    }
  }).join();
  EXPECT_EQ(memos, first);
  EXPECT_EQ(kinds, kindsFirst);
  EXPECT_EQ(runner.Finish().checksum, alone.checksum);
}

}  // namespace
