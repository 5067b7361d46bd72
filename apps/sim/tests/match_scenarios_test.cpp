// Whole matches on the game's own content, driven as hollowtide-sim drives
// them: scripted clients send their records and InitGameCommand, walk,
// crouch, aim, go away and come back.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "apps/sim/hollowtide_adapter.h"
#include "apps/sim/sim_run.h"
#include "platform/simengine/engine_components.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/loot_zone_spawn.h"
#include "simulation/model/singletons.h"

using namespace ht;
using namespace ht::sim;

namespace {

// What one run leaves for the checks. Components are copied out of each verified frame, so a test
// can compare ticks after the simulation is gone.
struct Observed {
  SimReport report;
  std::map<int32_t, std::vector<std::pair<CharacterFields, Transform3D>>> characters;  // by tick
  std::vector<FPVector3> spawnPoints;
  // The first tick whose verified state shows the match started; 0 means it was not seen to start.
  int32_t startTick = 0;
};

Observed Play(std::vector<std::string> args, const std::string& script = "") {
  args.insert(args.end(), {"--data", HT_SOURCE_DIR "/data"});
  std::string error;
  auto options = ParseSimOptions(args, error);
  EXPECT_TRUE(options) << error;
  std::optional<InputScript> parsed;
  // An empty script leaves `parsed` without a value, so RunMatch gets a null script and the input
  // comes from the options alone.
  if (!script.empty()) {
    parsed = ParseInputScript(script, error);
    EXPECT_TRUE(parsed) << error;
  }
  GameAdapter game = MakeHollowtideAdapter();
  Observed o;
  std::ostringstream out;
  // Runs after every tick on the verified state, not on a prediction, so what it records can be
  // compared between session kinds.
  o.report = RunMatch(*options, game, parsed ? &*parsed : nullptr, out, [&](const Frame& f) {
    // Spawn points are collected from the first frame that has them and not read again.
    if (o.spawnPoints.empty())
      for (EntityRef e : f.Filter<SpawnComponent, Transform3D>())
        o.spawnPoints.push_back(f.Get<Transform3D>(e)->position);
    // Indexing creates the tick's entry even when no character exists yet; OfPlayer answers null
    // for an empty list just as for a tick that was not run.
    auto& list = o.characters[f.Number()];
    for (EntityRef e : f.Filter<CharacterFields, Transform3D>())
      list.emplace_back(*f.Get<CharacterFields>(e), *f.Get<Transform3D>(e));
    // The singleton may be absent, hence the null check. The test for 0 keeps the first started
    // tick, since later frames also report `started`.
    const auto* gc = f.GetSingleton<SingletonGameController>();
    if (gc && gc->started && o.startTick == 0) o.startTick = f.Number();
  });
  EXPECT_EQ(o.report.error, "");
  return o;
}

// A run that keeps only the report and player 0's position at `tick`.
SimReport PlayFor(std::vector<std::string> args, const std::string& script, int32_t tick,
                  FPVector3* at) {
  args.insert(args.end(), {"--data", HT_SOURCE_DIR "/data"});
  std::string error;
  auto options = ParseSimOptions(args, error);
  EXPECT_TRUE(options) << error;
  auto parsed = ParseInputScript(script, error);
  EXPECT_TRUE(parsed) << error;
  GameAdapter game = MakeHollowtideAdapter();
  std::ostringstream out;
  SimReport r = RunMatch(*options, game, &*parsed, out, [&](const Frame& f) {
    // A null `at` turns the lookup off for callers that want only the checksum. If the tick is not
    // reached, or player 0 has no character in it, `*at` keeps the caller's value.
    if (f.Number() != tick || !at) return;
    for (EntityRef e : f.Filter<CharacterFields, Transform3D>())
      if (f.Get<CharacterFields>(e)->Player == PlayerRef::FromIndex(0))
        *at = f.Get<Transform3D>(e)->position;
  });
  EXPECT_EQ(r.error, "");
  return r;
}

// Finds player p's character as it was at `tick`, or null when that tick was not recorded or held
// no such character. The pointer leads into `o`, so `o` must outlive it.
const std::pair<CharacterFields, Transform3D>* OfPlayer(const Observed& o, int32_t tick, int p) {
  auto it = o.characters.find(tick);
  if (it == o.characters.end()) return nullptr;
  for (const auto& c : it->second)
    if (c.first.Player == PlayerRef::FromIndex(p)) return &c;
  return nullptr;
}

TEST(MatchScenarios, TwoPlayerPrivateMatchStartsOnceBothClientsAreIn) {
  Observed o = Play({"--ticks", "120", "--players", "2", "--map", "3", "--mode", "private"});
  ASSERT_FALSE(o.spawnPoints.empty());
  for (int p = 0; p < 2; ++p) {
    const auto* c = OfPlayer(o, 1, p);  // the records arrive in the first tick
    ASSERT_NE(c, nullptr) << "player " << p;
    // Starting from the largest value lets the first spawn point's distance replace it; the loop
    // then keeps the smallest.
    FP nearest = fp::MaxValue;
    for (FPVector3 s : o.spawnPoints)
      nearest = FPMath::Min(nearest, FPVector3::Distance(s, c->second.position));
    EXPECT_LT(nearest, FP::FromInt(2)) << "player " << p << " starts at a spawn point";
    // A client acts on the previous tick's verified state. It first sees its character in the
    // state of tick 1, so its command can go out with tick 2 at the earliest, and by tick 3 the
    // character must be connected.
    EXPECT_FALSE(c->first.connected) << "not before its InitGameCommand";
    EXPECT_TRUE(OfPlayer(o, 3, p)->first.connected);
  }
  // Everyone is in well before the waiting time runs out, so the match starts at once.
  EXPECT_GT(o.startTick, 0);
  EXPECT_LE(o.startTick, 5);
  EXPECT_EQ(o.report.match["characters"], 2);
  EXPECT_EQ(o.report.match["started"], true);
}

TEST(MatchScenarios, ScriptedWalkingCrouchingAndAiming) {
  const std::string script =
      "{\"tick\": 10, \"player\": 0, \"move\": [0, 1]}\n"
      "{\"tick\": 70, \"player\": 0, \"move\": [0, 0], \"buttons\": [\"ButtonCrouch\"]}\n"
      "{\"tick\": 72, \"player\": 0, \"buttons\": []}\n"
      "{\"tick\": 80, \"player\": 0, \"buttons\": [\"ButtonAim\"]}\n"
      "{\"tick\": 82, \"player\": 0, \"buttons\": []}\n";
  Observed o = Play({"--ticks", "100", "--players", "2", "--map", "3", "--seed", "2", "--input", "script"}, script);
  // Tick 9 is the last before the walk begins at 10, and 69 the last before it stops at 70, so the
  // two positions span the 60 ticks of walking.
  const auto* before = OfPlayer(o, 9, 0);
  const auto* walked = OfPlayer(o, 69, 0);
  ASSERT_TRUE(before && walked);
  EXPECT_GT(FPVector3::Distance(before->second.position, walked->second.position), fp::One);
  const auto* other = OfPlayer(o, 69, 1);
  // Positions are fixed-point, so exact equality is a fair demand: the idle player may not drift
  // by even one raw unit.
  EXPECT_EQ(other->second.position, OfPlayer(o, 9, 1)->second.position) << "idle player stays";
  EXPECT_FALSE(OfPlayer(o, 69, 0)->first.isCrouch);
  // The button is down only for ticks 70 and 71, yet the character must still crouch at 75: one
  // press switches the stance and releasing it does not undo it. Aiming, pressed at 80 and
  // released at 82, is checked the same way at 85.
  EXPECT_TRUE(OfPlayer(o, 75, 0)->first.isCrouch);
  EXPECT_FALSE(OfPlayer(o, 79, 0)->first.isAim);
  EXPECT_TRUE(OfPlayer(o, 85, 0)->first.isAim);
}

TEST(MatchScenarios, GraceTimeDecidesWhetherAnAbsentPlayerKeepsItsCharacter) {
  // The catalogue keeps a seat for playerTTL (20 s) plus 5 s.
  const std::string staysAway = "{\"tick\": 100, \"player\": 1, \"connected\": false}\n";
  Observed gone = Play({"--ticks", "1800", "--players", "2", "--map", "3", "--input", "script", "--json"},
                       staysAway);
  // The run stops at the match's end, short of --ticks.
  EXPECT_EQ(gone.report.match["ended"], true);
  EXPECT_TRUE(gone.report.matchEnded);
  EXPECT_LT(gone.report.ticks, 1800);
  // The run stopped at report.ticks, so that is the last tick recorded. The killed character must
  // still be in the state, marked isKilled, rather than removed.
  const auto* away = OfPlayer(gone, gone.report.ticks, 1);
  ASSERT_NE(away, nullptr);
  EXPECT_TRUE(away->first.isKilled);
  EXPECT_EQ(gone.report.match["endType"], 2);  // KillLast: only one team is left
  // Both runs have the same inputs up to tick 699, so the different outcome comes from the return
  // alone. Player 1 is away for 600 ticks, which must fall within the grace time.
  const std::string comesBack = staysAway + "{\"tick\": 700, \"player\": 1, \"connected\": true}\n";
  Observed back = Play({"--ticks", "1800", "--players", "2", "--map", "3", "--input", "script"},
                       comesBack);
  EXPECT_FALSE(OfPlayer(back, 1800, 1)->first.isKilled);
  EXPECT_TRUE(OfPlayer(back, 1800, 1)->first.connected);
  EXPECT_EQ(back.report.match["ended"], false);
}

TEST(MatchScenarios, EveryScriptedRunGivesOneChecksumInEverySessionKind) {
  const std::string script =
      "{\"tick\": 5, \"player\": 0, \"move\": [1, 1], \"buttons\": [\"ButtonAim\"]}\n"
      "{\"tick\": 40, \"player\": 1, \"connected\": false}\n"
      "{\"tick\": 60, \"player\": 0, \"move\": [-1, 0], \"buttons\": [\"ButtonCrouch\"]}\n"
      "{\"tick\": 90, \"player\": 1, \"connected\": true, \"move\": [0, -1]}\n";
  for (const char* mode : {"private", "solo", "duos"}) {
    std::vector<std::string> base = {"--ticks", "240", "--players", "2", "--map", "3",
                                     "--mode", mode, "--input", "script"};
    // Each call extends its own copy of `base`, so one run's session options do not carry over
    // into the next.
    auto with = [&](std::vector<std::string> extra) {
      auto a = base;
      a.insert(a.end(), extra.begin(), extra.end());
      return a;
    };
    // The run without a --session option is the reference for the other two. The script has player
    // 1 leave at 40 and return at 90, so absence and the second sending of its record are covered
    // as well.
    uint64_t local = Play(base, script).report.checksum;
    EXPECT_EQ(Play(with({"--session", "predicted", "--delay", "8"}), script).report.checksum, local)
        << mode;
    // A mismatch found inside the synctest session also lands in report.error, which Play expects
    // to be empty.
    EXPECT_EQ(Play(with({"--session", "synctest"}), script).report.checksum, local) << mode;
  }
}

// On the Old Schoolyard with seed 1, player 0 starts in the yard at (12, 20.5)
// and the portal stands at (24.5, 18.5): the script steps south out of the
// row of fences, walks east into the portal and waits there.
const char* const kWalkIntoThePortal =
    "{\"tick\": 10, \"player\": 0, \"move\": [0, 1], \"camera\": [180, 0]}\n"
    "{\"tick\": 80, \"player\": 0, \"move\": [0, 1], \"camera\": [90, 0]}\n"
    "{\"tick\": 670, \"player\": 0, \"move\": [0, 0], \"camera\": [90, 0]}\n";

TEST(MatchScenarios, ThePortalEndsTheMatchByEscapeOrByTime) {
  const std::vector<std::string> base = {"--map", "1", "--players", "2", "--seed", "1", "--json",
                                         "--input", "script"};
  // When nobody escapes there is no winner and both players share rank 2, so rank 1 stays
  // unfilled; after an escape the ranks are 1 and 2.
  struct Case {
    const char* name;
    const char* script;
    int endType;
    const char* winner;
    int rank0, rank1;
  } cases[] = {
      {"player 0 escapes", kWalkIntoThePortal, 4, "player00", 1, 2},
      {"nobody escapes", "{\"tick\": 10, \"player\": 0, \"move\": [0, 0]}\n", 8, "", 2, 2},
  };
  for (const Case& c : cases) {
    FPVector3 start{};
    // Tick 5 comes before the first script line at 10, so this is where player 0 was placed. Were
    // no character found, `start` would stay at zero and fail the range checks below.
    const SimReport report = PlayFor(base, c.script, 5, &start);
    // The walk was laid out for these start-of-match draws.
    ASSERT_NEAR(double(start.X.raw) / 65536, 12, 0.6) << c.name;
    // A raw value of 65536 is 1.0, so 20.5 is stored as 1343488; anything from 19.9 to 21.1
    // passes.
    ASSERT_NEAR(double(start.Z.raw) / 65536, 20.5, 0.6) << c.name;
    const nlohmann::json& m = report.match;
    EXPECT_EQ(m["ended"], true) << c.name;
    EXPECT_EQ(m["endType"], c.endType) << c.name;
    EXPECT_EQ(m["winner"], c.winner) << c.name;
    ASSERT_EQ(m["ranks"].size(), 2u) << c.name;
    // Ranks are matched by player, so the order of the list does not matter here.
    for (const auto& r : m["ranks"])
      EXPECT_EQ(r["rank"], r["player"] == 0 ? c.rank0 : c.rank1) << c.name << " " << r.dump();
    auto with = [&](std::vector<std::string> extra) {
      auto a = base;
      a.insert(a.end(), extra.begin(), extra.end());
      return a;
    };
    // Tick 0 and a null position: these runs are wanted only for their checksum.
    EXPECT_EQ(PlayFor(with({"--session", "predicted", "--delay", "8"}), c.script, 0, nullptr).checksum,
              report.checksum) << c.name;
    EXPECT_EQ(PlayFor(with({"--session", "synctest"}), c.script, 0, nullptr).checksum, report.checksum)
        << c.name;
  }
}

}  // namespace

namespace {

TEST(MatchScenarios, TheFinalStatePrintsAsOneJsonObjectPerEntity) {
  std::string error;
  auto options = ParseSimOptions(
      {"--ticks", "30", "--players", "2", "--map", "3", "--state", "--data", HT_SOURCE_DIR "/data"},
      error);
  ASSERT_TRUE(options) << error;
  GameAdapter game = MakeHollowtideAdapter();
  std::ostringstream out;
  SimReport r = RunMatch(*options, game, nullptr, out);
  ASSERT_EQ(r.error, "");
  // The run asks for --state but neither --events nor --json, and every line of its output is
  // expected to be an entity.
  std::istringstream lines(out.str());
  std::string line;
  int entities = 0;
  std::vector<std::string> nicknames;
  while (std::getline(lines, line)) {
    auto j = nlohmann::json::parse(line);  // throws on a malformed line
    ++entities;
    const auto& components = j.at("components");
    // Not every entity is a character. The check must come first, because operator[] on a const
    // json object requires the key to exist.
    if (components.contains("CharacterFields")) {
      nicknames.push_back(components["CharacterFields"].at("nickName"));
      EXPECT_EQ(components.at("Transform3D").at("position").size(), 3u);
    }
  }
  EXPECT_EQ(entities, r.entities);
  // The vectors compare in order, so player 0's character must print before player 1's, and an
  // additional character would fail the test too.
  EXPECT_EQ(nicknames, (std::vector<std::string>{"Player 1", "Player 2"}));
}

}  // namespace
