/*
 * Keeps the match's teams in one list on the SingletonTeams record and answers who is with whom. A
 * character is tied to its team twice: by its teamId, which GetTeam searches for, and by its place
 * in the team's listPlayers, which the member walks follow. MakeTeam sets up both, so the friend
 * checks, nicknames and ranks depend on it having run first. OnCharacterDying uses those checks to
 * choose between a dying state and a defeat.
 */
#include "simulation/rules/teams_system.h"

#include <utility>

#include "simulation/model/character_fields.h"
#include "simulation/model/events.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/singletons.h"
#include "simulation/model/tarvosk_tools.h"

namespace ht {

namespace {

constexpr uint32_t kTeamCapacity = 8;

// Creates the singleton and its list on demand, so MakeTeam has a list to add to even before
// OnInit.
SingletonTeams& Teams(Frame& f) {
  SingletonTeams& teams = f.GetOrAddSingleton<SingletonTeams>();
  if (!f.ResolveList(teams.teams).IsValid()) {
    const ListHandle<Team> list = f.AllocateList<Team>(kTeamCapacity);
    f.GetSingleton<SingletonTeams>()->teams = list;
  }
  return *f.GetSingleton<SingletonTeams>();
}

// A new team holding only `character`. The member list is allocated before
// the team list is touched: allocating may move the heap's collections.
void AppendTeam(Frame& f, const QString24& teamId, EntityRef character, bool closed) {
  const ListHandle<EntityRef> members = f.AllocateList<EntityRef>(kTeamCapacity);
  f.ResolveList(members).Add(character);
  Team team;
  team.teamId = teamId;
  team.listPlayers = members;
  team.closed = closed;
  f.ResolveList(Teams(f).teams).Add(team);
}

bool Holds(Frame& f, const Team& team, EntityRef character) {
  return f.ResolveList(team.listPlayers).Contains(character);
}

// Walks the other members of the character's team.
template <class Fn>
void ForEachOtherMember(Frame& f, EntityRef character, Fn&& fn) {
  const Team team = TeamsSystem::GetTeam(f, character);
  auto members = f.ResolveList(team.listPlayers);
  for (int32_t i = 0; i < members.Count(); ++i) {
    const EntityRef member = members[i];
    if (member == character) continue;
    if (const CharacterFields* c = std::as_const(f).Get<CharacterFields>(member)) fn(member, *c);
  }
}

}  // namespace

void TeamsSystem::OnInit(Frame& f) {
  f.GetOrAddSingleton<SingletonTeams>();
  const ListHandle<Team> list = f.AllocateList<Team>(kTeamCapacity);
  f.GetSingleton<SingletonTeams>()->teams = list;
}

void TeamsSystem::Update(Frame&) {}

// Seats a character by its teamId when hasTeam is set or teams hold one player, and otherwise in
// the first open team. With playersInTeam 2, a first character opens a team under its own id, a
// second joins, takes that id and closes it, and a third opens the next.
void TeamsSystem::MakeTeam(Frame& f, EntityRef character) {
  CharacterFields* c = f.Get<CharacterFields>(character);
  if (!c) return;
  const ListHandle<Team> teamsHandle = Teams(f).teams;
  const int32_t playersInTeam = MasterData::gameExtraData().playersInTeam;

  if (c->hasTeam) {
    bool matched = false;
    {
      auto teams = f.ResolveList(teamsHandle);
      for (int32_t i = 0; i < teams.Count(); ++i) {
        if (teams[i].teamId == c->teamId) {
          f.ResolveList(teams[i].listPlayers).Add(character);
          matched = true;
          break;
        }
        // Reached only when this team's id differs from the character's: a team already holding
        // it, if met before the one with its id, keeps it and gives it its own id.
        if (Holds(f, teams[i], character)) {
          c->teamId = teams[i].teamId;
          matched = true;
          break;
        }
      }
    }
    if (!matched) {
      // Created closed, so the filling loop further down passes it over; later party members still
      // get in, because the match by id ignores closed.
      AppendTeam(f, c->teamId, character, true);
      return;
    }
    // A member that moved to its party's id leaves the team it sat in.
    auto teams = f.ResolveList(teamsHandle);
    for (int32_t i = 0; i < teams.Count(); ++i) {
      if (teams[i].teamId != c->teamId && Holds(f, teams[i], character)) {
        f.ResolveList(teams[i].listPlayers).Remove(character);
        break;
      }
    }
    return;
  }

  if (playersInTeam == 1) {
    c->hasTeam = true;
    bool found = false;
    auto teams = f.ResolveList(teamsHandle);
    for (int32_t i = 0; i < teams.Count(); ++i) {
      if (teams[i].teamId != c->teamId) continue;
      found = true;
      auto members = f.ResolveList(teams[i].listPlayers);
      if (!members.Contains(character)) members.Add(character);
    }
    if (!found) AppendTeam(f, c->teamId, character, true);
    return;
  }

  {
    bool placed = false;
    auto teams = f.ResolveList(teamsHandle);
    for (int32_t i = 0; i < teams.Count(); ++i) {
      if (Holds(f, teams[i], character)) {
        c->teamId = teams[i].teamId;
        placed = true;
      }
    }
    // Without this return, a character that already has a seat would take a second one in an open
    // team.
    if (placed) return;
    for (int32_t i = 0; i < teams.Count(); ++i) {
      if (teams[i].closed) continue;
      auto members = f.ResolveList(teams[i].listPlayers);
      members.Add(character);
      c->teamId = teams[i].teamId;
      c->hasTeam = true;
      // The count includes the character just added: with playersInTeam 3, the team stays open at
      // 2 members and closes at 3.
      teams[i].closed = members.Count() >= playersInTeam;
      return;
    }
  }
  c->hasTeam = true;
  AppendTeam(f, c->teamId, character, false);
}

// Returns a copy of the first team with this id, or a default Team when there is none. Changing
// teamId or closed on the copy leaves the stored team as it was.
Team TeamsSystem::GetTeam(Frame& f, const QString24& teamId) {
  const SingletonTeams* singleton = std::as_const(f).GetSingleton<SingletonTeams>();
  if (!singleton) return Team{};
  for (const Team& team : f.ResolveList(singleton->teams))
    if (team.teamId == teamId) return team;
  return Team{};
}

// Goes by the character's teamId, not by the member lists, so the two must agree.
Team TeamsSystem::GetTeam(Frame& f, EntityRef character) {
  const CharacterFields* c = std::as_const(f).Get<CharacterFields>(character);
  if (!c) return Team{};
  return GetTeam(f, c->teamId);
}

bool TeamsSystem::HasFriendsAlive(Frame& f, EntityRef character) {
  bool any = false;
  ForEachOtherMember(f, character, [&](EntityRef, const CharacterFields& m) {
    if (!m.isKilled) any = true;
  });
  return any;
}

// Stricter than HasFriendsAlive: a teammate that is dying but not yet killed counts there and not
// here.
bool TeamsSystem::HasFriendsAliveNoDying(Frame& f, EntityRef character) {
  bool any = false;
  ForEachOtherMember(f, character, [&](EntityRef, const CharacterFields& m) {
    if (!m.isKilled && !m.isDying) any = true;
  });
  return any;
}

// The walk does not stop at a match, so the last fit teammate in list order is returned, or an
// empty reference if there is none.
EntityRef TeamsSystem::FindAFriend(Frame& f, EntityRef character) {
  EntityRef found;
  ForEachOtherMember(f, character, [&](EntityRef member, const CharacterFields& m) {
    if (!m.isKilled && !m.isDying) found = member;
  });
  return found;
}

std::vector<EntityRef> TeamsSystem::GetFriendsDying(Frame& f, EntityRef deadCharacter) {
  std::vector<EntityRef> dying;
  const CharacterFields* dead = std::as_const(f).Get<CharacterFields>(deadCharacter);
  if (!dead) return dying;
  const QString24 teamId = dead->teamId;
  f.ForEach<CharacterFields>([&](EntityRef e, CharacterFields& c) {
    if (e != deadCharacter && c.teamId == teamId && c.isDying && !c.isKilled) dying.push_back(e);
  });
  return dying;
}

// Comparing each id with the one before it is enough, as equality carries along the list; an empty
// list gives true.
bool TeamsSystem::CheckPlayersAreFriends(Frame& f, std::span<const EntityRef> listPlayers) {
  QString24 previous;
  for (EntityRef e : listPlayers) {
    const CharacterFields* c = std::as_const(f).Get<CharacterFields>(e);
    const QString24 id = c ? c->teamId : QString24{};
    if (!previous.IsEmpty() && previous != id) return false;
    previous = id;
  }
  return true;
}

std::string TeamsSystem::GetTeamNicks(Frame& f, const QString24& teamId) {
  const Team team = GetTeam(f, teamId);
  auto members = f.ResolveList(team.listPlayers);
  std::string nicks;
  for (int32_t i = 0; i < members.Count(); ++i) {
    if (const CharacterFields* c = std::as_const(f).Get<CharacterFields>(members[i])) nicks += c->nickName.ToString();
    nicks += " - ";
  }
  // Cuts the separator left after the last member: "A - B - " becomes "A - B". An empty team
  // leaves the string empty, which the size check lets through.
  if (nicks.size() >= 3) nicks.resize(nicks.size() - 3);
  return nicks;
}

void TeamsSystem::UpdateRankFriends(Frame& f, const QString24& teamId, int32_t rank) {
  const Team team = GetTeam(f, teamId);
  auto members = f.ResolveList(team.listPlayers);
  for (int32_t i = 0; i < members.Count(); ++i) {
    CharacterFields* c = f.Get<CharacterFields>(members[i]);
    if (!c) continue;
    // Set before the experience calculation, so that call receives the new rank.
    c->stat_Rank = rank;
    TarvoskTools::CalculateExpEndMatch(*c);
  }
}

void TeamsSystem::OnCharacterDying(Frame& f, EntityRef sourceCharacter, EntityRef dyingCharacter) {
  // Only a teammate still on its feet allows the dying state. In a team of two, the first to fall
  // is dying; if the second falls while the first is still dying, the second is defeated at once.
  if (HasFriendsAliveNoDying(f, dyingCharacter)) {
    f.Events().Raise<EventOnDyingState>(sourceCharacter, dyingCharacter, QBoolean(true),
                                        QBoolean(true));
    f.Signal(&ISignalOnFriendDying::OnFriendDying, dyingCharacter);
    return;
  }
  f.Signal(&ISignalOnCharacterDefeated::OnCharacterDefeated, sourceCharacter, dyingCharacter,
           QBoolean(true), QBoolean(true), QBoolean(false));
}

}  // namespace ht
