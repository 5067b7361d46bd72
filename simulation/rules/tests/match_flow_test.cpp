// The match from its set-up to its end: players' records become characters
// on spawn points, the start waits for the players or the waiting time,
// free seats become bots, and defeats, the portal and the time-out rank the
// teams and end the match.
#include <gtest/gtest.h>

#include <set>

#include "simulation/model/bot_components.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/commands.h"
#include "simulation/model/events.h"
#include "simulation/model/loot_zone_spawn.h"
#include "simulation/model/singletons.h"
#include "simulation/rules/character_status_system.h"
#include "simulation/rules/connection_system.h"
#include "simulation/rules/teams_system.h"
#include "simulation/rules/tests/match_fixture.h"

namespace ht::testing {
namespace {

// Needs the controller singleton to exist, so the tests call it after at least one tick. They
// fetch the reference anew instead of holding it across ticks.
SingletonGameController& Controller(MatchFixture& m) {
  return *m.F().GetSingleton<SingletonGameController>();
}

// Sets both waiting times, so a test gets the same wait whichever of the two its mode reads.
void SetWaitStart(GameInfoData& info, int32_t seconds) {
  info.gameplay.waitStartSolo = seconds;
  info.gameplay.waitStartMulti = seconds;
}

// Follows both players through each stage: records make characters, the first init command alone
// does not start the match, and the second does.
TEST(MatchFlowTest, TwoPlayersStartEarlyOnceBothAreConnected) {
  MatchOptions o;
  o.totalPlayers = 2;
  MatchFixture m(o);
  m.SetConnected(0, true);
  m.SetConnected(1, true);
  m.SendRecord(0, MatchFixture::Record(0));
  m.SendRecord(1, MatchFixture::Record(1));
  m.Tick();

  const EntityRef a = m.CharacterOf(0);
  const EntityRef b = m.CharacterOf(1);
  ASSERT_TRUE(a && b);
  ASSERT_EQ(m.Events<EventInstanceCharacter>().size(), 2u);
  const auto spawns = m.F().Filter<SpawnComponent>();
  // Each team claims the first free spawn point and stands 0.5 to its left.
  EXPECT_EQ(m.Get<CharacterFields>(a)->spawnPoint, spawns[0]);
  EXPECT_EQ(m.Get<CharacterFields>(b)->spawnPoint, spawns[1]);
  const Transform3D spawnB = *m.Get<Transform3D>(spawns[1]);
  // The offset is turned by the spawn point's own rotation, so a spawn with a yaw of 90 shows
  // whether left is taken in its frame or in the world's.
  const FPVector3 expectedB = spawnB.position + (spawnB.rotation * FPVector3::Left()) * fp::Half;
  EXPECT_EQ(m.Get<Transform3D>(b)->position, expectedB);
  EXPECT_NEAR(double(m.Get<CharacterFields>(b)->fullRotation.X.raw) / 65536.0, 90.0, 0.5);
  EXPECT_FALSE(Controller(m).started);

  InitGameCommand initA;
  initA.character = a;
  m.SendCommand(0, initA);
  m.Tick(2);  // the controller counts in the tick after the command's
  EXPECT_FALSE(Controller(m).started);
  EXPECT_EQ(Controller(m).playersConnected, 1);

  // Drops the first player's events, so the counts below belong to the second init command and the
  // start it causes.
  m.ClearEvents();
  InitGameCommand initB;
  initB.character = b;
  m.SendCommand(1, initB);
  m.Tick();
  // The command has been handled in this tick, but the controller had already run, so the count
  // and the start come one tick later.
  EXPECT_FALSE(Controller(m).started);
  m.Tick();
  EXPECT_TRUE(Controller(m).started);
  ASSERT_EQ(m.Events<EventChangePlayersConnected>().size(), 1u);
  EXPECT_EQ(m.Events<EventChangePlayersConnected>()[0]->currentPlayers, 2);
  EXPECT_EQ(m.Events<EventChangePlayersConnected>()[0]->totalPlayers, 2);
  EXPECT_EQ(m.Events<EventInitGame>().size(), 1u);
  // The start announces both characters again, on top of the two events raised when they were made
  // and cleared since.
  EXPECT_EQ(m.Events<EventInstanceCharacter>().size(), 2u);

  // Running: nothing more per tick.
  m.ClearEvents();
  m.Tick(5);
  EXPECT_TRUE(m.Events<EventInitGame>().empty());
}

// Fixes the edge of the waiting time: the match starts when the timer equals the wait, not one
// tick after. The three ticks of Join and twelve more give 15/16, and the sixteenth gives exactly
// 1.
TEST(MatchFlowTest, StartsWhenTheWaitingTimeIsReachedExactly) {
  MatchOptions o;
  o.tickRate = 16;  // 1/16 s per tick adds up to whole seconds exactly
  o.editCatalogue = [](GameInfoData& info) { SetWaitStart(info, 1); };
  MatchFixture m(o);
  // One of two players joins, so the start cannot come from a full match and must come from the
  // timer.
  m.Join(0);  // ticks 1 to 3
  m.Tick(12);
  EXPECT_FALSE(Controller(m).started);
  EXPECT_EQ(Controller(m).timeToStart, FP::FromRatio(15, 16));
  m.Tick();
  EXPECT_TRUE(Controller(m).started);
  EXPECT_EQ(Controller(m).timeToStart, fp::One);
}

// With one expected player the first init command completes the match. Having a character is not
// enough, as the check before the command shows.
TEST(MatchFlowTest, SinglePlayerMatchStartsInTheTickItsPlayerConnects) {
  MatchOptions o;
  o.totalPlayers = 1;
  MatchFixture m(o);
  m.SetConnected(0, true);
  m.SendRecord(0, MatchFixture::Record(0));
  m.Tick();
  EXPECT_FALSE(Controller(m).started);
  InitGameCommand init;
  init.character = m.CharacterOf(0);
  m.SendCommand(0, init);
  // One tick handles the command and the next lets the controller count the player.
  m.Tick(2);
  EXPECT_TRUE(Controller(m).started);
}

// Three players are expected and two join, so the match is never full. The idle ticks between the
// joins must add no event, which leaves one for the count of 1 and one for 2.
TEST(MatchFlowTest, ChangePlayersConnectedOnlyWhenTheCountChanges) {
  MatchOptions o;
  o.totalPlayers = 3;
  MatchFixture m(o);
  m.Join(0);
  m.Tick(10);
  m.Join(1);
  const auto changes = m.Events<EventChangePlayersConnected>();
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0]->currentPlayers, 1);
  EXPECT_EQ(changes[1]->currentPlayers, 2);
  EXPECT_EQ(changes[1]->totalPlayers, 3);
}

// The map offers `count` seats; the bot system makes one character per seat
// at its initialisation.
void SeatsOnMap(MatchOptions& o, int count) {
  // The earlier edit is captured and run first, so a test sets its own editCatalogue before
  // calling SeatsOnMap; an assignment afterwards would drop the seats. The map index is copied
  // here too and must already be final.
  auto edit = o.editCatalogue;
  const int32_t map = o.idMap;
  o.editCatalogue = [edit, map, count](GameInfoData& info) {
    if (edit) edit(info);
    info.listMaps[size_t(map)].maxPlayers = count;
  };
}
void ReserveSeats(MatchFixture& m, int count) {
  // This tick runs before any player joins, so the characters counted are the reserved seats
  // alone. The count has to match the one given to SeatsOnMap.
  m.Tick();  // initialisation
  EXPECT_EQ(int(m.Characters().size()), count) << "one character per seat";
}

// Four seats and one player leave three bots once the waiting second has passed.
TEST(MatchFlowTest, FreeSeatsBecomeBotsNumberedInIterationOrder) {
  MatchOptions o;
  o.mode = GameExtraData::GameMode::Solo;
  o.enableIA = true;
  o.totalPlayers = 4;
  o.editCatalogue = [](GameInfoData& info) { SetWaitStart(info, 1); };
  SeatsOnMap(o, 4);
  MatchFixture m(o);
  ReserveSeats(m, 4);
  m.Join(0);
  const EntityRef player = m.CharacterOf(0);
  EXPECT_EQ(player, m.Characters()[0]) << "a player takes the first reserved seat";
  // These sixty ticks come on top of the reserving tick and Join's three. The surplus matters
  // because 1/60 s has no exact fixed-point value: 60 steps of raw 1092 make 65520, short of the
  // 65536 of one second.
  m.TickSeconds(fp::One);
  ASSERT_TRUE(Controller(m).started);

  int32_t expected = 0;
  std::set<int64_t> thinkClocks;
  for (EntityRef e : m.Characters()) {
    if (e == player) continue;
    const IABehaviour* bot = m.Get<IABehaviour>(e);
    const CharacterFields* c = m.Get<CharacterFields>(e);
    EXPECT_TRUE(bot->handleByIA);
    EXPECT_TRUE(c->connected);
    // The set-up staggers the think clocks, so the bots think on different ticks.
    thinkClocks.insert(bot->aiWorkTimer.raw);
    EXPECT_TRUE(m.F().Exists(bot->agent));
    EXPECT_EQ(m.Get<IAAgent>(bot->agent)->iaPlayer, e);
    EXPECT_EQ(c->teamId.Length(), 10);
    EXPECT_TRUE(c->spawnPoint.IsValid());
    EXPECT_EQ(c->skins.idHorror, 1000);
    // Outside duos bots start with part of their health gone.
    EXPECT_LT(c->currentHealthPoints, c->maxHealthPoints);
    ++expected;
  }
  EXPECT_EQ(expected, 3);
  EXPECT_EQ(thinkClocks.size(), 3u);
  EXPECT_EQ(Controller(m).aiInGame, 3);
  // Bots carry the connected flag as well, yet this count holds the one player, and the three bots
  // are counted in aiInGame.
  EXPECT_EQ(Controller(m).playersConnected, 1);
}

// The loop covers the player as well as the bots. A total of one player lets the match start
// within Join, without an edited waiting time.
TEST(MatchFlowTest, DuosBotsStartAtFullHealth) {
  MatchOptions o;
  o.mode = GameExtraData::GameMode::Duos;
  o.playersInTeam = 2;
  o.enableIA = true;
  o.totalPlayers = 1;
  SeatsOnMap(o, 3);
  MatchFixture m(o);
  ReserveSeats(m, 3);
  m.Join(0);
  ASSERT_TRUE(Controller(m).started);
  for (EntityRef e : m.Characters()) {
    const CharacterFields* c = m.Get<CharacterFields>(e);
    EXPECT_EQ(c->currentHealthPoints, c->maxHealthPoints);
  }
}

// Runs the same match in two modes with the same seed and the same number of ticks, then compares
// the random generators. A tutorial that skipped a draw because its looks are fixed would leave
// its generator in another state.
TEST(MatchFlowTest, TutorialBotsTakeTheirFixedLooksAfterTheSameDraws) {
  auto run = [](GameExtraData::GameMode mode, RNGSession& rngAfter) {
    MatchOptions o;
    o.mode = mode;
    o.enableIA = true;
    o.totalPlayers = 1;
    SeatsOnMap(o, 3);
    MatchFixture m(o);
    ReserveSeats(m, 3);
    m.Join(0);
    // A fatal assertion returns without a value, which a lambda returning a vector does not allow,
    // so this one is not fatal.
    EXPECT_TRUE(Controller(m).started);
    rngAfter = m.F().RNG();
    // The fields are copied because the frame they live in goes away with the fixture when the
    // lambda returns.
    std::vector<CharacterFields> bots;
    for (EntityRef e : m.Characters())
      if (m.Get<IABehaviour>(e)->handleByIA) bots.push_back(*m.Get<CharacterFields>(e));
    return bots;
  };
  RNGSession solo;
  RNGSession tutorial;
  // The solo bots are dropped; this run serves for the generator state it leaves behind.
  run(GameExtraData::GameMode::Solo, solo);
  const auto bots = run(GameExtraData::GameMode::Tutorial, tutorial);
  EXPECT_EQ(solo, tutorial) << "the tutorial makes every draw the other modes make";
  // Three seats less the one the player took.
  ASSERT_EQ(bots.size(), 2u);
  EXPECT_EQ(bots[0].skins.idKid, 3);
  EXPECT_EQ(bots[0].skins.skinKid, 3);
  EXPECT_EQ(bots[0].nickName.ToString(), "Ostley");
  EXPECT_EQ(bots[0].skins.skinBackpack, 13);
  EXPECT_EQ(bots[1].skins.idKid, 2);
  EXPECT_EQ(bots[1].nickName.ToString(), "Tessaly");
}

TEST(MatchFlowTest, KilledCharacterIsNotAnnouncedAtTheStart) {
  MatchOptions o;
  o.totalPlayers = 2;
  o.tickRate = 16;
  o.editCatalogue = [](GameInfoData& info) { SetWaitStart(info, 1); };
  MatchFixture m(o);
  m.Join(0);
  m.Join(1);
  ASSERT_TRUE(Controller(m).started);
  // Written straight to the frame, so no defeat rule runs and the match goes on with one character
  // marked as killed.
  m.Get<CharacterFields>(m.CharacterOf(1))->isKilled = true;
  // A late start check (a reconnecting player's init command) announces the living only.
  m.ClearEvents();
  InitGameCommand init;
  init.character = m.CharacterOf(0);
  m.SendCommand(0, init);
  // One tick is enough, unlike at a first join: the announcements come in the command's own tick
  // and do not wait for the controller's count.
  m.Tick();
  const auto announced = m.Events<EventInstanceCharacter>();
  ASSERT_EQ(announced.size(), 1u);
  EXPECT_EQ(announced[0]->character, m.CharacterOf(0));
  EXPECT_EQ(m.Events<EventInitGame>().size(), 1u);
}

TEST(MatchFlowTest, AnEndedMatchNeverStarts) {
  MatchOptions o;
  o.totalPlayers = 1;
  MatchFixture m(o);
  // The first tick creates the controller, whose flag can then be set before anyone joins. Without
  // that flag the Join below would start this one-player match.
  m.Tick();
  Controller(m).ended = true;
  m.Join(0);
  m.Tick(3);
  EXPECT_FALSE(Controller(m).started);
  EXPECT_TRUE(m.Events<EventInitGame>().empty());
}

// Leaving marks the second character as killed and leaves one team standing. Before the start that
// must not count as a victory, and the waiting time still brings the start for the player who
// stayed.
TEST(MatchFlowTest, APlayerLeavingBeforeTheStartDoesNotEndTheMatch) {
  MatchOptions o;
  o.totalPlayers = 2;
  o.tickRate = 16;
  o.editCatalogue = [](GameInfoData& info) { SetWaitStart(info, 1); };
  MatchFixture m(o);
  m.Join(0);
  m.SetConnected(1, true);
  m.SendRecord(1, MatchFixture::Record(1));
  m.Tick();
  // The reference is taken before the leave command, so the check below looks at the same
  // character whatever happens to its player.
  const EntityRef leaving = m.CharacterOf(1);
  LeaveGameCommand leave;
  leave.exit = true;
  m.SendCommand(1, leave);
  m.Tick();
  EXPECT_TRUE(m.Get<CharacterFields>(leaving)->isKilled);
  EXPECT_FALSE(Controller(m).ended);
  EXPECT_TRUE(m.Events<EventEndGame>().empty());
  m.TickSeconds(fp::One);
  EXPECT_TRUE(Controller(m).started);
}

// The scenario takes in a start by waiting time, with a third player who never sends the init
// command, and a player lost through disconnection. The assertions on the way make sure that both
// really happened before checksums are compared.
TEST(MatchFlowTest, SameChecksumInEverySessionKind) {
  MatchOptions o;
  o.mode = GameExtraData::GameMode::Duos;
  o.playersInTeam = 2;
  o.totalPlayers = 3;
  o.tickRate = 16;
  o.editCatalogue = [](GameInfoData& info) {
    SetWaitStart(info, 1);
    info.gameplay.playerTTL = 1;
  };
  MatchFixture m(o);
  m.Join(0);
  m.Join(1);
  m.SetConnected(2, true);
  m.SendRecord(2, MatchFixture::Record(2));
  m.TickSeconds(fp::One);
  ASSERT_TRUE(m.F().GetSingleton<SingletonGameController>()->started);
  m.SetConnected(1, false);
  // Seven seconds at rate 16 are 112 ticks, well past the one second set as playerTTL.
  m.TickSeconds(FP::FromInt(7));
  ASSERT_TRUE(m.Get<CharacterFields>(m.CharacterOf(1))->isKilled);
  // Everything up to here went through Tick. A change by RunInTick or a direct write to the frame
  // would be in this checksum but not in the replays.
  const uint64_t direct = m.F().Checksum();
  EXPECT_EQ(m.ReplayChecksum(SessionKind::Local), direct);
  EXPECT_EQ(m.ReplayChecksum(SessionKind::Predicted), direct);
  EXPECT_EQ(m.ReplayChecksum(SessionKind::SyncTest), direct);
}

// ---- ranks --------------------------------------------------------------------------

struct RankedMatch {
  MatchFixture m;
  std::vector<EntityRef> characters;

  // One character per record: team ids by the given list (party members share one).
  RankedMatch(GameExtraData::GameMode mode, int32_t playersInTeam,
              const std::vector<std::string>& teams)
      : m(Options(mode, playersInTeam, int32_t(teams.size()))) {
    for (size_t p = 0; p < teams.size(); ++p) {
      RuntimePlayer r = MatchFixture::Record(int(p));
      r.teamId = teams[p];
      r.hasTeam = playersInTeam > 1;
      m.Join(int(p), r);
      characters.push_back(m.CharacterOf(int(p)));
    }
    EXPECT_TRUE(Controller(m).started);
    m.ClearEvents();
  }
  static MatchOptions Options(GameExtraData::GameMode mode, int32_t playersInTeam, int32_t n) {
    MatchOptions o;
    o.mode = mode;
    o.playersInTeam = playersInTeam;
    o.totalPlayers = n;
    return o;
  }
  CharacterFields& C(size_t i) { return *m.Get<CharacterFields>(characters[i]); }
  // As the defeat rules do before the controller hears of it.
  void Defeat(size_t source, size_t defeated) {
    // The flag goes first because the ranks depend on who is still standing when the signal
    // arrives.
    C(defeated).isKilled = true;
    m.RunInTick([&](Frame& f) {
      f.Signal(&ISignalOnCharacterDefeated::OnCharacterDefeated, characters[source],
               characters[defeated], QBoolean(true), QBoolean(true), QBoolean(false));
    });
  }
};

// The rank is the number of teams standing just before the fall: 3 for the first defeated, 2 for
// the next, and 1 for the survivor. A defeat that leaves several teams raises KillMe, the deciding
// one KillLast.
TEST(MatchRanksTest, SoloDefeatsRankUpToTheLastOne) {
  RankedMatch r(GameExtraData::GameMode::Solo, 1, {"a", "b", "c"});
  r.Defeat(0, 2);
  EXPECT_EQ(r.C(2).stat_Rank, 3);
  EXPECT_FALSE(Controller(r.m).ended);
  ASSERT_EQ(r.m.Events<EventEndGame>().size(), 1u);
  EXPECT_EQ(r.m.Events<EventEndGame>()[0]->endGameType, EndGameType::KillMe);

  r.m.ClearEvents();
  r.Defeat(0, 1);
  EXPECT_EQ(r.C(1).stat_Rank, 2);
  EXPECT_EQ(r.C(0).stat_Rank, 1);
  EXPECT_TRUE(Controller(r.m).ended);
  EXPECT_EQ(Controller(r.m).winner.teamId.ToString(), "a");
  const auto ends = r.m.Events<EventEndGame>();
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0]->endGameType, EndGameType::KillLast);
  EXPECT_EQ(ends[0]->killer, r.characters[0]);
  EXPECT_EQ(ends[0]->killed, r.characters[1]);
}

// Characters 0 and 1 are team a. The first defeat leaves the rank at 0, and the second gives both
// members 3, since three teams stood until then. Teams b and c remain, so the match goes on.
TEST(MatchRanksTest, DuosTeamIsRankedWhenItsLastMemberFalls) {
  RankedMatch r(GameExtraData::GameMode::Duos, 2, {"a", "a", "b", "b", "c", "c"});
  r.Defeat(2, 0);
  EXPECT_EQ(r.C(0).stat_Rank, 0) << "a team-mate is still standing";
  r.Defeat(2, 1);
  EXPECT_EQ(r.C(0).stat_Rank, 3);
  EXPECT_EQ(r.C(1).stat_Rank, 3);
  EXPECT_FALSE(Controller(r.m).ended);
}

TEST(MatchRanksTest, PortalEscapeAndTimeOutRankEveryoneUnranked) {
  // winnerRank is read only when the first team escapes; a time-out has no winner, so its 0 is
  // never compared.
  struct Case {
    EndGameType type;
    bool escapeByFirstTeam;
    int32_t winnerRank;
    int32_t othersRank;
  };
  for (const Case& k : {Case{EndGameType::EnterPortal, true, 1, 3},
                        Case{EndGameType::FinishTime, false, 0, 3}}) {
    // Each case needs a new match, because the signal ends the one it is sent to.
    RankedMatch r(GameExtraData::GameMode::Duos, 2, {"a", "a", "b", "b", "c", "c"});
    const Team winner =
        k.escapeByFirstTeam ? TeamsSystem::GetTeam(r.m.F(), r.characters[0]) : Team{};
    r.m.RunInTick([&](Frame& f) {
      f.Signal(&ISignalOnEndGame::OnEndGame, k.type, winner, r.characters[0]);
    });
    EXPECT_TRUE(Controller(r.m).ended);
    if (k.escapeByFirstTeam) {
      EXPECT_EQ(r.C(0).stat_Rank, k.winnerRank);
      EXPECT_EQ(r.C(1).stat_Rank, k.winnerRank);
    } else {
      EXPECT_EQ(r.C(0).stat_Rank, k.othersRank);
    }
    // Teams b and c share rank 3, the number of teams still unranked; the escape of team a does
    // not move them up to 2.
    for (size_t i = 2; i < 6; ++i) EXPECT_EQ(r.C(i).stat_Rank, k.othersRank) << i;
    const auto ends = r.m.Events<EventEndGame>();
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0]->endGameType, k.type);
    EXPECT_EQ(ends[0]->killer, r.characters[0]);
  }
}

// The shared rank follows the number of teams: two are left here, so both get 2 where three teams
// got 3. Nobody gets 1 and the winner stays empty.
TEST(MatchRanksTest, TimeOutWithTwoTeamsAliveRanksEveryoneSecond) {
  RankedMatch r(GameExtraData::GameMode::Solo, 1, {"a", "b"});
  r.m.RunInTick([&](Frame& f) {
    f.Signal(&ISignalOnEndGame::OnEndGame, EndGameType::FinishTime, Team{}, EntityRef{});
  });
  EXPECT_EQ(r.C(0).stat_Rank, 2);
  EXPECT_EQ(r.C(1).stat_Rank, 2);
  EXPECT_TRUE(Controller(r.m).winner.teamId.IsEmpty());
}

// Sends the signal by hand because Defeat takes the index of a source. An empty source must change
// neither the ranks nor the end of the match.
TEST(MatchRanksTest, DefeatWithoutASourceStillRanksAndEnds) {
  RankedMatch r(GameExtraData::GameMode::Solo, 1, {"a", "b"});
  r.C(1).isKilled = true;
  r.m.RunInTick([&](Frame& f) {
    f.Signal(&ISignalOnCharacterDefeated::OnCharacterDefeated, EntityRef{}, r.characters[1],
             QBoolean(true), QBoolean(true), QBoolean(false));
  });
  EXPECT_EQ(r.C(1).stat_Rank, 2);
  EXPECT_EQ(r.C(0).stat_Rank, 1);
  EXPECT_TRUE(Controller(r.m).ended);
  ASSERT_EQ(r.m.Events<EventEndGame>().size(), 1u);
  EXPECT_EQ(r.m.Events<EventEndGame>()[0]->endGameType, EndGameType::KillLast);
}

}  // namespace
}  // namespace ht::testing
