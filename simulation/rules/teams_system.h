// TeamsSystem: the match's teams and every question about who plays with
// whom. Teams form as characters are set up: a party keeps together under
// its own id, a solo character gets a team of its own, and in team modes
// characters without a party fill the open teams in order. When a kid
// falls it decides whether a teammate can still come to help or the kid is
// defeated at once.
//
// The queries are static operations on the tick, called by the other match
// systems and, on the verified tick, by the client. A team is known by its
// id alone; a query by id takes the first team in creation order.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/simengine/system.h"
#include "simulation/model/signals.h"
#include "simulation/model/team.h"

namespace ht {

class TeamsSystem : public SystemBase, public ISignalOnCharacterDying {
 public:
  TeamsSystem() : SystemBase("TeamsSystem") {}
  void OnInit(Frame& f) override;
  void Update(Frame& f) override;
  void OnCharacterDying(Frame& f, EntityRef sourceCharacter, EntityRef dyingCharacter) override;

  // Puts a freshly set-up character into a team, by its teamId and hasTeam
  // (a party member) and the set-up's playersInTeam.
  static void MakeTeam(Frame& f, EntityRef character);
  // The first team with that id, by value; the all-zero Team when none.
  static Team GetTeam(Frame& f, const QString24& teamId);
  // The character's team; the all-zero Team when the entity does not exist.
  static Team GetTeam(Frame& f, EntityRef character);
  // Another member of the character's team is not killed.
  static bool HasFriendsAlive(Frame& f, EntityRef character);
  // Another member of the character's team is neither killed nor dying.
  static bool HasFriendsAliveNoDying(Frame& f, EntityRef character);
  // The last other member (join order) neither killed nor dying; none if none.
  static EntityRef FindAFriend(Frame& f, EntityRef character);
  // Every other character with the same teamId that is dying and not
  // killed, in the engine's iteration order.
  static std::vector<EntityRef> GetFriendsDying(Frame& f, EntityRef deadCharacter);
  // The listed characters share one team id; characters with an empty id
  // before the first non-empty one are accepted, as are empty lists.
  static bool CheckPlayersAreFriends(Frame& f, std::span<const EntityRef> listPlayers);
  // The members' nicknames (UTF-8) joined by " - "; empty without such a team.
  static std::string GetTeamNicks(Frame& f, const QString24& teamId);
  // Gives every member the rank and computes its end-of-match rewards.
  static void UpdateRankFriends(Frame& f, const QString24& teamId, int32_t rank);
};

}  // namespace ht
