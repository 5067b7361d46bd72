// Teams: how characters are placed into teams as they are set up, the
// team queries, and whether a falling kid lies dying or is defeated at once.
#include <gtest/gtest.h>

#include "simulation/model/character_fields.h"
#include "simulation/model/events.h"
#include "simulation/model/singletons.h"
#include "simulation/rules/teams_system.h"
#include "simulation/rules/tests/match_fixture.h"

namespace ht::testing {
namespace {

// One scenario: records arrive in vector order, and a record's index is also its player index.
struct TeamCase {
  const char* name;
  GameExtraData::GameMode mode;
  int32_t playersInTeam;
  // Per record: team id and whether it came in a party.
  std::vector<std::pair<std::string, bool>> records;
  // Expected teams in creation order: id ("" = the first member's own id),
  // closed, member record indexes in joining order.
  struct Expected {
    std::string id;
    bool closed;
    std::vector<int> members;
  };
  std::vector<Expected> teams;
};

class TeamFormationTest : public ::testing::TestWithParam<TeamCase> {};

// Sends the records one per tick and compares the resulting teams with the expected ones,
// including their order, their members' order and whether they are closed.
TEST_P(TeamFormationTest, TeamsFormAsCharactersArrive) {
  const TeamCase& k = GetParam();
  MatchOptions o;
  o.mode = k.mode;
  o.playersInTeam = k.playersInTeam;
  o.totalPlayers = int32_t(k.records.size());
  MatchFixture m(o);
  for (size_t p = 0; p < k.records.size(); ++p) {
    RuntimePlayer r = MatchFixture::Record(int(p));
    r.teamId = k.records[p].first;
    r.hasTeam = k.records[p].second;
    m.SendRecord(int(p), r);
    // A tick after each record keeps arrival order equal to index order, on which the expected
    // teams depend.
    m.Tick();
  }
  std::vector<EntityRef> chars;
  for (size_t p = 0; p < k.records.size(); ++p) chars.push_back(m.CharacterOf(int(p)));

  auto teams = m.F().ResolveList(m.F().GetSingleton<SingletonTeams>()->teams);
  ASSERT_EQ(teams.Count(), int32_t(k.teams.size()));
  for (size_t t = 0; t < k.teams.size(); ++t) {
    const auto& want = k.teams[t];
    const Team team = teams[int32_t(t)];
    // An empty expected id stands for the record id of the team's first member.
    const std::string id = want.id.empty() ? k.records[size_t(want.members[0])].first : want.id;
    EXPECT_EQ(team.teamId.ToString(), id) << t;
    EXPECT_EQ(bool(team.closed), want.closed) << t;
    auto members = m.F().ResolveList(team.listPlayers);
    ASSERT_EQ(members.Count(), int32_t(want.members.size())) << t;
    for (size_t i = 0; i < want.members.size(); ++i) {
      EXPECT_EQ(members[int32_t(i)], chars[size_t(want.members[i])]) << t << "/" << i;
      const CharacterFields* c = m.Get<CharacterFields>(members[int32_t(i)]);
      // Joining rewrites the member's own id: in DuosWithoutParties, the second kid arrives as p1
      // and ends up with p0.
      EXPECT_EQ(c->teamId.ToString(), id);
      EXPECT_TRUE(c->hasTeam);
    }
  }
}

// A team closes when it reaches playersInTeam: p0 and p1 fill a duo, so p2 opens a new team that
// stays open. Party members wait for each other and are not mixed with strangers: in
// PartyMemberArrivingAfterStrangers, s0 has a free place, yet the party forms its own team. In
// solo, the first member already fills the team.
INSTANTIATE_TEST_SUITE_P(
    Modes, TeamFormationTest,
    ::testing::Values(
        TeamCase{"DuosWithoutParties", GameExtraData::GameMode::Duos, 2,
                 {{"p0", false}, {"p1", false}, {"p2", false}},
                 {{"p0", true, {0, 1}}, {"p2", false, {2}}}},
        TeamCase{"DuosPartyAndStrangers", GameExtraData::GameMode::Duos, 2,
                 {{"party", true}, {"solo1", false}, {"party", true}, {"solo3", false}},
                 {{"party", true, {0, 2}}, {"solo1", true, {1, 3}}}},
        TeamCase{"PartyMemberArrivingAfterStrangers", GameExtraData::GameMode::Duos, 2,
                 {{"s0", false}, {"party", true}, {"party", true}},
                 {{"s0", false, {0}}, {"party", true, {1, 2}}}},
        TeamCase{"SoloEveryoneAlone", GameExtraData::GameMode::Solo, 1,
                 {{"a", false}, {"b", false}, {"c", false}},
                 {{"a", true, {0}}, {"b", true, {1}}, {"c", true, {2}}}}),
    [](const ::testing::TestParamInfo<TeamCase>& i) { return std::string(i.param.name); });

// Two duos teams of records 0+1 and 2+3, all joined.
struct DuosMatch {
  // Options is static because it runs in this initialiser, before the constructor body joins the
  // players.
  MatchFixture m{Options()};
  std::vector<EntityRef> c;
  DuosMatch() {
    for (int p = 0; p < 4; ++p) {
      RuntimePlayer r = MatchFixture::Record(p);
      // So c[0] and c[1] are teammates, and c[2] and c[3] are their opponents in the tests below.
      r.teamId = p < 2 ? "red" : "blue";
      r.hasTeam = true;
      r.Nickname = "N" + std::to_string(p);
      m.Join(p, r);
      c.push_back(m.CharacterOf(p));
    }
    // Drops the events of the joining phase, so that the tests count just what they cause
    // themselves.
    m.ClearEvents();
  }
  static MatchOptions Options() {
    MatchOptions o;
    o.mode = GameExtraData::GameMode::Duos;
    o.playersInTeam = 2;
    o.totalPlayers = 4;
    return o;
  }
  CharacterFields& F(int i) { return *m.Get<CharacterFields>(c[size_t(i)]); }
};

TEST(TeamsTest, DyingKidWithAHealthyTeammateLiesDying) {
  DuosMatch d;
  d.m.RunInTick([&](Frame& f) {
    // The attacker comes first and the falling kid second, as the source and target checks below
    // confirm.
    f.Signal(&ISignalOnCharacterDying::OnCharacterDying, d.c[2], d.c[0]);
  });
  const auto dying = d.m.Events<EventOnDyingState>();
  ASSERT_EQ(dying.size(), 1u);
  EXPECT_EQ(dying[0]->source, d.c[2]);
  EXPECT_EQ(dying[0]->target, d.c[0]);
  EXPECT_TRUE(dying[0]->active);
  EXPECT_TRUE(dying[0]->countKillStat);
  EXPECT_TRUE(d.m.Events<EventEndGame>().empty());
}

TEST(TeamsTest, DyingKidWithoutAnAbleTeammateIsDefeatedAtOnce) {
  // A teammate is no help whether already killed or lying dying, but the number of defeats
  // differs: one for c[0] alone in the first case, two in the second, c[1] and then c[0].
  for (bool teammateKilled : {false, true}) {
    DuosMatch d;
    if (teammateKilled) d.F(1).isKilled = true;
    else d.F(1).isDying = true;
    d.F(0).isKilled = true;  // as the defeat rules would mark it
    d.m.RunInTick([&](Frame& f) {
      f.Signal(&ISignalOnCharacterDying::OnCharacterDying, d.c[2], d.c[0]);
    });
    EXPECT_TRUE(d.m.Events<EventOnDyingState>().empty());
    // The controller heard the defeat; a dying teammate is defeated with it,
    // first.
    ASSERT_EQ(d.m.Events<EventEndGame>().size(), teammateKilled ? 1u : 2u) << teammateKilled;
    EXPECT_EQ(d.m.Events<EventEndGame>().back()->killed, d.c[0]);
    // Holds in both rounds for different reasons: the test set the flag itself, or the defeat of
    // c[0] took the dying teammate along.
    EXPECT_TRUE(d.F(1).isKilled);
  }
}

// With no teammate who could help, the dying state is skipped and a single defeat is reported.
TEST(TeamsTest, SoloKidIsDefeatedAtOnce) {
  MatchOptions o;
  o.mode = GameExtraData::GameMode::Solo;
  o.totalPlayers = 2;
  MatchFixture m(o);
  m.Join(0);
  m.Join(1);
  m.ClearEvents();
  m.RunInTick([&](Frame& f) {
    f.Signal(&ISignalOnCharacterDying::OnCharacterDying, m.CharacterOf(1), m.CharacterOf(0));
  });
  EXPECT_TRUE(m.Events<EventOnDyingState>().empty());
  EXPECT_EQ(m.Events<EventEndGame>().size(), 1u);
}

// Takes c[1] from healthy to dying to killed and asks the same questions at each stage. A dying
// friend still counts as alive for HasFriendsAlive, but not for HasFriendsAliveNoDying or
// FindAFriend.
TEST(TeamsTest, Queries) {
  DuosMatch d;
  Frame& f = d.m.F();
  EXPECT_TRUE(TeamsSystem::HasFriendsAlive(f, d.c[0]));
  EXPECT_EQ(TeamsSystem::FindAFriend(f, d.c[0]), d.c[1]);
  d.F(1).isDying = true;
  EXPECT_TRUE(TeamsSystem::HasFriendsAlive(f, d.c[0]));
  EXPECT_FALSE(TeamsSystem::HasFriendsAliveNoDying(f, d.c[0]));
  EXPECT_FALSE(TeamsSystem::FindAFriend(f, d.c[0]).IsValid());
  EXPECT_EQ(TeamsSystem::GetFriendsDying(f, d.c[0]), std::vector<EntityRef>{d.c[1]});
  // isDying is still set here, so this also checks that killed outweighs dying: GetFriendsDying
  // must no longer list c[1].
  d.F(1).isKilled = true;
  EXPECT_FALSE(TeamsSystem::HasFriendsAlive(f, d.c[0]));
  EXPECT_TRUE(TeamsSystem::GetFriendsDying(f, d.c[0]).empty());

  EXPECT_EQ(TeamsSystem::GetTeamNicks(f, QString24::CutUtf8("red")), "N0 - N1");
  EXPECT_EQ(TeamsSystem::GetTeamNicks(f, QString24::CutUtf8("nobody")), "");
  // An unknown team yields an empty Team with list handle 0, so callers must check the id before
  // they use its list.
  const Team none = TeamsSystem::GetTeam(f, QString24::CutUtf8("nobody"));
  EXPECT_TRUE(none.teamId.IsEmpty());
  EXPECT_EQ(none.listPlayers.handle, 0u);
  EXPECT_FALSE(none.closed);
  EXPECT_TRUE(TeamsSystem::GetTeam(f, EntityRef{}).teamId.IsEmpty());

  // Lists with fewer than two kids count as friends, and an invalid reference is ignored: the last
  // case leaves c[2] and c[3], both blue. One kid from another team is enough for false.
  struct FriendsCase {
    std::vector<EntityRef> list;
    bool friends;
  };
  for (const FriendsCase& k : {FriendsCase{{}, true}, FriendsCase{{d.c[2]}, true},
                               FriendsCase{{d.c[0], d.c[1]}, true},
                               FriendsCase{{d.c[0], d.c[2]}, false},
                               FriendsCase{{EntityRef{}, d.c[2], d.c[3]}, true}})
    EXPECT_EQ(TeamsSystem::CheckPlayersAreFriends(f, k.list), k.friends);

  d.m.RunInTick([&](Frame& fr) { TeamsSystem::UpdateRankFriends(fr, QString24::CutUtf8("blue"), 2); });
  EXPECT_EQ(d.F(2).stat_Rank, 2);
  EXPECT_EQ(d.F(3).stat_Rank, 2);
  // The other team's rank must stay untouched.
  EXPECT_EQ(d.F(0).stat_Rank, 0);
}

}  // namespace
}  // namespace ht::testing
