#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "apps/sim/hollowtide_adapter.h"
#include "apps/sim/sim_run.h"

using namespace ht;
using namespace ht::sim;

namespace {

SimOptions Options(std::vector<std::string> args) {
  std::string error;
  auto o = ParseSimOptions(args, error);
  EXPECT_TRUE(o.has_value()) << error;
  return o.value_or(SimOptions{});
}

TEST(SimOptions, BadOptionsAreRefusedWithTheReason) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{"--ticks"}, "missing value for --ticks"},
      {{"--ticks", "ten"}, "bad value for --ticks: ten"},
      {{"--players", "17"}, "bad value for --players: 17"},
      {{"--players", "0"}, "bad value for --players: 0"},
      {{"--session", "remote"}, "bad value for --session: remote (local, predicted or synctest)"},
      {{"--seed", "-1"}, "bad value for --seed: -1"},
      {{"--frobnicate"}, "unknown option: --frobnicate"},
      {{"--save-state-at", "600"}, "missing value for --save-state-at"},
      {{"--save-state-at", "-2", "f"}, "bad value for --save-state-at: -2"},
      {{"--replay"}, "missing value for --replay"},
      {{"--from-replay", "r", "--input", "random"},
       "--from-replay plays the file's inputs: --input cannot be given with it"},
      {{"--from-replay", "r", "--from-state", "s"},
       "--from-replay plays a match from its first tick: --from-state cannot be given with it"},
      {{"--replay", "r", "--from-state", "s"},
       "--replay records a match from its first tick: --from-state cannot be given with it"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseSimOptions(c.args, error).has_value()) << c.args[0];
    EXPECT_EQ(error, c.error);
  }
}

TEST(InputScriptTest, ErrorsNameTheLine) {
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"{\"tick\": 1}\nnot json", "line 2: not a JSON object"},
      {"{\"player\": 0}", "line 1: \"tick\" must be a whole number from 1"},
      {"{\"tick\": 0}", "line 1: \"tick\" must be a whole number from 1"},
      {"{\"tick\": 1, \"player\": 16}", "line 1: \"player\" must be 0 to 15"},
      {"{\"tick\": 1, \"move\": [1]}", "line 1: \"move\" must be [x, y]"},
      {"{\"tick\": 1, \"jump\": true}", "line 1: unknown key \"jump\""},
      {"# comment\n\n{\"tick\": 1, \"command\": {}}",
       "line 3: \"command\" must be an object with a \"type\""},
      // Numbers that do not fit fixed point are refused, never wrapped.
      {"{\"tick\": 1, \"move\": [140737488355328, 0]}", "line 1: \"move\" must be [x, y]"},
      {"{\"tick\": 1, \"move\": [18446744073709551615, 0]}", "line 1: \"move\" must be [x, y]"},
      {"{\"tick\": 1, \"camera\": [1e300, 0]}", "line 1: \"camera\" must be [x, y]"},
      {"{\"tick\": 1e99999}", "line 1: not a JSON object"},
      {"{\"tick\": 1, \"command\": {\"type\": \"X\", \"a\": " + std::string(100, '[') + std::string(100, ']') +
           "}}",
       "line 1: nested too deeply"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseInputScript(c.text, error).has_value()) << c.text;
    EXPECT_EQ(error, c.error);
  }
}

TEST(InputScriptTest, DecimalsBecomeFixedPointExactly) {
  std::string error;
  auto s = ParseInputScript("{\"tick\": 3, \"move\": [0.5, -1], \"camera\": [\"12.25\", 0]}", error);
  ASSERT_TRUE(s) << error;
  EXPECT_EQ(s->lines[0].move->X.raw, 32768);
  EXPECT_EQ(s->lines[0].move->Y, FP::FromInt(-1));
  EXPECT_EQ(s->lines[0].camera->X.raw, 12 * 65536 + 16384);
}

SimReport RunSim(const std::vector<std::string>& args, const InputScript* script = nullptr,
              std::string* events = nullptr) {
  GameAdapter game = MakeHollowtideAdapter();
  std::ostringstream out;
  SimReport r = RunMatch(Options(args), game, script, out);
  if (events) *events = out.str();
  return r;
}

TEST(SimRun, SameOptionsSameChecksumInEverySessionKind) {
  const std::vector<std::string> base = {"--ticks", "300", "--players", "4", "--input", "random",
                                         "--seed", "99"};
  auto with = [&](std::vector<std::string> extra) {
    auto a = base;
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  };
  SimReport local = RunSim(base);
  SimReport again = RunSim(base);
  SimReport predicted = RunSim(with({"--session", "predicted", "--delay", "8"}));
  SimReport synctest = RunSim(with({"--session", "synctest"}));
  EXPECT_EQ(local.ticks, 300);
  EXPECT_EQ(local.checksum, again.checksum);
  EXPECT_EQ(local.checksum, predicted.checksum);
  EXPECT_EQ(local.checksum, synctest.checksum);
  EXPECT_EQ(synctest.error, "");
  // Different random input gives a different match.
  SimReport other = RunSim({"--ticks", "300", "--players", "4", "--input", "random", "--seed", "98"});
  EXPECT_NE(other.checksum, local.checksum);
}

TEST(SimRun, ScriptedCommandsAndButtonsAreChecked) {
  std::string error;
  auto bad = ParseInputScript("{\"tick\": 2, \"buttons\": [\"ButtonJump\"]}", error);
  ASSERT_TRUE(bad);
  SimReport r = RunSim({"--ticks", "5", "--input", "script"}, &*bad);
  EXPECT_EQ(r.error, "tick 2: player 0: unknown button \"ButtonJump\"");

  auto unknown = ParseInputScript("{\"tick\": 1, \"command\": {\"type\": \"FlyCommand\"}}", error);
  ASSERT_TRUE(unknown);
  r = RunSim({"--ticks", "5", "--input", "script"}, &*unknown);
  EXPECT_EQ(r.error, "tick 1: bad command: unknown command type \"FlyCommand\"");

  auto absent = ParseInputScript("{\"tick\": 1, \"player\": 3}", error);
  ASSERT_TRUE(absent);
  r = RunSim({"--ticks", "5", "--input", "script", "--players", "2"}, &*absent);
  EXPECT_EQ(r.error, "script names player 3 but only 2 play");
}

// Random input is drawn and encoded a few ticks ahead of the ticks that send
// it. That gives each tick the input drawing it in its turn gives (a script
// beside random input, even an empty one, has the driver draw tick by tick),
// and controls that cannot be encoded fail the run at their own tick, not at
// the earlier tick that drew them: a run that stops before them ends well.
TEST(SimRun, RandomInputDrawnAheadIsEachTicksInputInItsTurn) {
  const InputScript none{};
  GameAdapter game = MakeHollowtideAdapter();
  std::ostringstream out;
  const std::vector<std::string> sixteen = {"--ticks", "150", "--players", "16", "--input", "random",
                                            "--seed", "4"};
  const SimReport ahead = RunMatch(Options(sixteen), game, nullptr, out);
  const SimReport inTurn = RunMatch(Options(sixteen), game, &none, out);
  EXPECT_EQ(ahead.error, "");
  EXPECT_EQ(ahead.ticks, 150);
  EXPECT_EQ(ahead.checksum, inTurn.checksum);

  game.buttonNames.push_back("ButtonJump");
  const std::vector<std::string> one = {"--ticks", "150", "--input", "random", "--seed", "4"};
  const SimReport failed = RunMatch(Options(one), game, nullptr, out);
  const SimReport failedInTurn = RunMatch(Options(one), game, &none, out);
  int tick = 0;
  ASSERT_EQ(std::sscanf(failed.error.c_str(), "tick %d: player 0: unknown button \"ButtonJump\"", &tick), 1)
      << failed.error;
  EXPECT_EQ(failed.error, failedInTurn.error);
  EXPECT_EQ(failed.ticks, tick - 1);
  EXPECT_EQ(failed.checksum, failedInTurn.checksum);
  ASSERT_GT(tick, 2);
  std::vector<std::string> shorter = one;
  shorter[1] = std::to_string(tick - 1);
  const SimReport before = RunMatch(Options(shorter), game, nullptr, out);
  EXPECT_EQ(before.error, "");
  EXPECT_EQ(before.ticks, tick - 1);
}

}  // namespace

// Sixteen players on random input (melee, the ranged button and weapon-slot
// changes reach the combat rules) in every mode keep running to the tick
// bound, with one checksum in every session kind.
TEST(SimRun, SixteenRandomPlayersRunToTheBoundInEveryModeAndSessionKind) {
  for (const char* mode : {"solo", "duos", "private"}) {
    SCOPED_TRACE(mode);
    const std::vector<std::string> base = {"--ticks", "400", "--players", "16", "--input", "random",
                                           "--seed", "5", "--map", "3", "--mode", mode};
    auto with = [&](std::vector<std::string> extra) {
      auto a = base;
      a.insert(a.end(), extra.begin(), extra.end());
      return a;
    };
    SimReport local = RunSim(base);
    SimReport predicted = RunSim(with({"--session", "predicted", "--delay", "8"}));
    SimReport synctest = RunSim(with({"--session", "synctest"}));
    EXPECT_EQ(local.error, "");
    EXPECT_EQ(local.ticks, 400);
    EXPECT_EQ(predicted.ticks, 400);
    EXPECT_EQ(synctest.ticks, 400);
    EXPECT_EQ(local.checksum, predicted.checksum);
    EXPECT_EQ(local.checksum, synctest.checksum);
    EXPECT_EQ(synctest.error, "");
  }
}

// A predicted session keeps a copy of each predicted tick; one made into
// storage that holds an older copy moves only the stripes written since.
// Sixteen players who keep their controls for a while (so the guesses hold
// and the copies are kept) walking, aiming, firing and striking: every such
// copy, checked word for word against its source, is exact, and the match
// ends as the local session's does.
TEST(SimRun, KeptCopiesOfPredictedTicksAreExact) {
  std::string script;
  const char* const buttons[] = {"[\"ButtonAim\", \"ButtonRanged\"]", "[\"ButtonMelee\"]",
                                 "[\"ButtonCrouch\"]", "[]"};
  for (int tick : {10, 140, 300, 460}) {
    for (int p = 0; p < 16; ++p) {
      const int k = (tick / 10 + p) % 4;
      script += "{\"tick\": " + std::to_string(tick) + ", \"player\": " + std::to_string(p) +
                ", \"move\": [" + std::to_string(k % 3 - 1) + ", " + std::to_string((k + 1) % 3 - 1) +
                "], \"camera\": [" + std::to_string(p * 20 + tick % 90) + ", 5], \"buttons\": " +
                buttons[k] + "}\n";
    }
  }
  std::string error;
  auto parsed = ParseInputScript(script, error);
  ASSERT_TRUE(parsed) << error;
  for (const char* mode : {"solo", "private"}) {
    SCOPED_TRACE(mode);
    const std::vector<std::string> base = {"--ticks", "600", "--players", "16", "--input", "script",
                                           "--map", "3", "--mode", mode};
    std::vector<std::string> predictedArgs = base;
    predictedArgs.insert(predictedArgs.end(), {"--session", "predicted", "--delay", "8"});
    const SimReport local = RunSim(base, &*parsed);
    const uint64_t misses = FrameStorage::CheckedCopyMisses();
    const uint64_t striped = FrameStorage::StripedCopies();
    SimReport predicted;
    {
      FrameStorage::CheckedCopies checked;
      predicted = RunSim(predictedArgs, &*parsed);
    }
    EXPECT_EQ(local.error, "");
    EXPECT_EQ(predicted.error, "");
    EXPECT_EQ(predicted.checksum, local.checksum);
    EXPECT_EQ(FrameStorage::CheckedCopyMisses(), misses) << "a write into the frame was not noted";
    EXPECT_GT(FrameStorage::StripedCopies() - striped, 400u);
  }
}
