// Connection: a player that drops out keeps its character for the grace
// time, comes back to it or loses it; a leaving player's character counts as
// killed, and a running match with at most one character left ends at once.
#include <gtest/gtest.h>

#include "simulation/model/character_fields.h"
#include "simulation/model/commands.h"
#include "simulation/model/events.h"
#include "simulation/model/signals.h"
#include "simulation/model/singletons.h"
#include "platform/simengine/system.h"
#include "simulation/rules/tests/match_fixture.h"

namespace ht::testing {
namespace {

// A running private match of `players` on 16 ticks a second with a
// time-to-live of 10 s (15 s of grace).
struct RunningMatch {
  MatchFixture m;
  std::vector<EntityRef> c;
  explicit RunningMatch(int players) : m(Options(players)) {
    // All players join before the first character is looked up. totalPlayers equals their number,
    // so the last join fills the match, and the check below confirms that it has started.
    for (int p = 0; p < players; ++p) m.Join(p);
    for (int p = 0; p < players; ++p) c.push_back(m.CharacterOf(p));
    EXPECT_TRUE(Controller().started);
    // Drops the events of joining and starting, so the tests can count events exactly.
    m.ClearEvents();
  }
  // Static because it supplies the argument that builds m, before the members exist.
  static MatchOptions Options(int players) {
    MatchOptions o;
    o.totalPlayers = players;
    o.tickRate = 16;
    o.editCatalogue = [](GameInfoData& info) { info.gameplay.playerTTL = 10; };
    return o;
  }
  SingletonGameController& Controller() { return *m.F().GetSingleton<SingletonGameController>(); }
  CharacterFields& F(int i) { return *m.Get<CharacterFields>(c[size_t(i)]); }
  // Raises the exit signal directly inside a tick, without a LeaveGameCommand, so a test can also
  // let an already killed character exit.
  void Exit(int i) {
    m.RunInTick([&](Frame& f) { f.Signal(&ISignalOnPlayerExit::OnPlayerExit, c[size_t(i)]); });
  }
};

TEST(ConnectionTest, GraceTimeDecidesWhetherTheCharacterIsKept) {
  struct Case {
    int awayTicks;  // 16 a second, the disconnecting tick included
    bool kept;
  };
  // At 16 ticks a second the grace time is 15 * 16 = 240 ticks. The cases lie well inside it
  // (224), one tick short of it (239) and exactly on it (240), which is already too late.
  for (const Case& k : {Case{14 * 16, true}, Case{15 * 16 - 1, true}, Case{15 * 16, false}}) {
    RunningMatch r(3);
    r.m.SetConnected(1, false);
    r.m.Tick();
    EXPECT_FALSE(r.F(1).connected);
    ASSERT_EQ(r.m.Events<EventCharacterDisconnect>().size(), 1u);
    EXPECT_EQ(r.m.Events<EventCharacterDisconnect>()[0]->character, r.c[1]);
    // One tick has been spent on the disconnect, so one fewer is run here to reach awayTicks in
    // total.
    r.m.Tick(k.awayTicks - 1);
    EXPECT_EQ(bool(r.F(1).isKilled), !k.kept) << k.awayTicks;
    EXPECT_EQ(r.m.Events<EventCharacterExile>().size(), k.kept ? 0u : 1u);
    if (!k.kept) continue;

    // Back in time: reconnected but not connected until its init command.
    r.m.SetConnected(1, true);
    r.m.Tick();
    ASSERT_EQ(r.m.Events<EventCharacterReconnect>().size(), 1u);
    EXPECT_FALSE(r.F(1).connected);
    EXPECT_EQ(r.F(1).reconnectingTimer, fp::Zero);
    // 20 seconds is longer than the whole grace time. The character must survive them although
    // connected is still false, because coming back has stopped the timer.
    r.m.Tick(16 * 20);
    EXPECT_FALSE(r.F(1).isKilled);
    InitGameCommand init;
    init.character = r.c[1];
    r.m.SendCommand(1, init);
    r.m.Tick();
    EXPECT_TRUE(r.F(1).connected);
  }
}

TEST(ConnectionTest, ExpiredGraceTimeEndsATwoPlayerMatch) {
  RunningMatch r(2);
  r.m.SetConnected(1, false);
  r.m.Tick(15 * 16);
  EXPECT_TRUE(r.F(1).isKilled);
  EXPECT_TRUE(r.Controller().ended);
  EXPECT_EQ(r.F(0).stat_Rank, 1);
  const auto ends = r.m.Events<EventEndGame>();
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0]->endGameType, EndGameType::KillLast);
  // The survivor is reported as the killer although it did nothing; the other player merely ran
  // out of grace time.
  EXPECT_EQ(ends[0]->killer, r.c[0]);
  EXPECT_EQ(ends[0]->killed, r.c[1]);
  EXPECT_EQ(ends[0]->winner.teamId, r.F(0).teamId);
  EXPECT_EQ(r.Controller().winner.teamId, r.F(0).teamId);
}

TEST(ConnectionTest, LeavingHorrorTurnsBackIntoAKidBeforeItIsKilled) {
  RunningMatch r(3);
  r.F(1).isBoss = true;
  r.F(1).currentBossTime = FP::FromInt(30);
  LeaveGameCommand leave;
  leave.exit = true;
  // Takes the whole path from the player's command through the exit signal to the death, unlike
  // Exit, which begins at the signal.
  r.m.SendCommand(1, leave);
  r.m.Tick();
  EXPECT_FALSE(r.F(1).isBoss);
  EXPECT_EQ(r.F(1).currentBossTime, fp::Zero);
  EXPECT_TRUE(r.F(1).isKilled);
  // A forced death goes straight to killed, without passing through the dying state.
  EXPECT_FALSE(r.F(1).isDying);
  EXPECT_EQ(r.m.Events<EventCharacterDead>().size(), 1u);
  EXPECT_TRUE(r.m.Events<EventCharacterDead>()[0]->forceDead);
  EXPECT_EQ(r.m.Events<EventCharacterExile>().size(), 1u);
  EXPECT_FALSE(r.Controller().ended) << "two characters are left";
}

TEST(ConnectionTest, ExitingAKilledCharacterAnnouncesItsDeathOnly) {
  RunningMatch r(3);
  r.F(2).isKilled = true;
  r.Exit(2);
  EXPECT_EQ(r.m.Events<EventCharacterDead>().size(), 1u);
  EXPECT_TRUE(r.m.Events<EventCharacterExile>().empty());
  EXPECT_FALSE(r.Controller().ended);
}

TEST(ConnectionTest, LastExitLeavingNobodyEndsWithNoWinner) {
  RunningMatch r(2);
  // Writing the field directly does not end the match, though one living character is left. The
  // exit of the other then leaves nobody, so there is neither a killer nor a winning team to
  // report.
  r.F(0).isKilled = true;
  r.Exit(1);
  EXPECT_TRUE(r.Controller().ended);
  const auto ends = r.m.Events<EventEndGame>();
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_FALSE(ends[0]->killer.IsValid());
  EXPECT_TRUE(ends[0]->winner.teamId.IsEmpty());
  // Once ended, later exits change nothing.
  r.m.ClearEvents();
  r.Exit(0);
  EXPECT_TRUE(r.m.Events<EventEndGame>().empty());
}

TEST(ConnectionTest, ExitOfAnEntityThatIsGoneDoesNothing) {
  RunningMatch r(2);
  r.m.RunInTick([&](Frame& f) {
    f.Signal(&ISignalOnPlayerExit::OnPlayerExit, EntityRef{});
    // A reference with an index and a version that belongs to no entity in the match, next to the
    // empty one above. Both must pass without an event or an end of the match.
    f.Signal(&ISignalOnPlayerExit::OnPlayerExit, EntityRef{999, 3});
  });
  EXPECT_TRUE(r.m.AllEvents().empty());
  EXPECT_FALSE(r.Controller().ended);
}

}  // namespace
}  // namespace ht::testing
