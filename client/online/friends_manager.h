// FriendsManager: the social part of the player's profile: the player's team id, the four
// friend lists, the friend chosen for gifts, the duo partner and the party invitation
// this player has sent. A plain record inside the profile, filled from the profile JSON
// (the keys are the field names), with the lookups and party steps the social screens,
// the chat messages and matchmaking use.
//
// Every list stays sorted by `games`, ascending and stable, after each change.
//
// Party state: none (friendDuo.linked false, no pending invitation, TeamId = own guid);
// invitation sent (SendPartyRequest: pending set); linked (AcceptPartyRequest once the
// partner's public data came back); ClearFriendDuo ends it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "client/foundation/json_record.h"
#include "client/foundation/structs.h"

namespace ht {

class FriendsManager {
 public:
  struct FriendPlayer {
    std::string nick;
    std::string guid;
    std::string last;  // last seen, or when the request arrived ("yyyy-MM-dd HH:mm:ss")
    int32_t kid = 0, horror = 0, kidSkin = 0, horrorSkin = 0, idAvatar = 0, idBanner = 0;
    std::vector<int32_t> weaponSkin;
    int32_t bagSkin = 0;
    int32_t games = 0, wins = 0, kills = 0, trophies = 0, items = 0, level = 0, best = 0;
    // Party state, meaningful on friendDuo only.
    bool linked = false;  // a party with this partner is formed
    bool ready = false;   // leader's side: the partner said it is ready; partner's side: we did
    bool master = false;  // the partner leads (we accepted its invitation)

    // Every data field, party flags cleared: the copy kept when a request is accepted or
    // an invitation recorded.
    FriendPlayer CopyData() const;
  };
  // The friend this player invited to a party; guid "" when none is pending.
  using FriendPendingParty = FriendPlayer;

  std::string TeamId;
  FriendPlayer friendGift;
  FriendPlayer friendDuo;
  std::vector<FriendPlayer> listFriends, listSuggested, listInvites, listPendingFriend;

  const FriendPendingParty& pendingParty() const { return pending; }

  bool CanInviteToParty() const;
  bool PlayerInvitedToParty(const std::string& guid) const { return pending.guid == guid; }
  void CancelInvitedToParty() { pending.guid.clear(); }
  void ClearPartyRequest() { pending.guid.clear(); }
  // Records the invitation of a friend and makes the own guid the team id; false (nothing
  // changed) when a party is formed, another invitation still stands or `guid` is no friend.
  bool SendPartyRequest(const std::string& guid, const std::string& ownGuid);
  // Forms the party once the partner's public data arrived (see PartyLink); isMaster: the
  // partner leads.
  void AcceptPartyRequest(const std::string& guid, bool isMaster);
  // Dissolves the party; `ready` is left as it was (a new party starts from a new record).
  void ClearFriendDuo(const std::string& ownGuid);

  void AddToList(Structs::PlayerSocialType type, const FriendPlayer& record);
  void RemoveFromList(Structs::PlayerSocialType type, const std::string& guid);
  void RemoveFromList(Structs::PlayerSocialType type, const FriendPlayer& record);
  // The first record with that guid, or null; for a type that selects no list a fresh
  // empty record (so ExistFriend is true for such a type).
  const FriendPlayer* GetFromList(Structs::PlayerSocialType type, const std::string& guid) const;
  bool ExistFriend(Structs::PlayerSocialType type, const std::string& guid) const {
    return GetFromList(type, guid) != nullptr;
  }
  void OrderByTotalGames(Structs::PlayerSocialType type);

  // Who acts when a party forms; the chat director fills it in. `fetch` asks the backend
  // for the partner's public data and calls back only on a reply with code 0; `linked`
  // runs once the party is formed (the mode becomes Duos, screens refresh, status 5).
  struct PartyLink {
    std::function<FriendsManager*()> current;  // the profile's record now
    std::function<void()> clearMainMenu;
    std::function<void(const std::string& guid, std::function<void(const FriendPlayer&)> onFetched)> fetch;
    std::function<void(const FriendPlayer& partner)> linked;
  };
  static inline PartyLink partyLink;

 private:
  std::vector<FriendPlayer>* List(Structs::PlayerSocialType type);
  const std::vector<FriendPlayer>* List(Structs::PlayerSocialType type) const;
  FriendPendingParty pending;
};

HT_JSON_RECORD_DECLARE(FriendsManager::FriendPlayer)
HT_JSON_RECORD_DECLARE(FriendsManager)

}  // namespace ht
