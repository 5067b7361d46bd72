/*
 * Keeps the player's friend lists and carries a party from invitation to linked duo. List maps a
 * social type to its vector, and the list operations go through it, so a type without a list makes
 * changes do nothing. The party steps work on two records: `pending` for the invitation sent and
 * `friendDuo` for the partner. Linking finishes asynchronously, through the callbacks in
 * partyLink.
 */
#include "client/online/friends_manager.h"

#include <algorithm>

#include "client/foundation/json_helpers.h"
#include "client/foundation/tarvosk_utils.h"
#include "fmt/format.h"

namespace ht {

FriendsManager::FriendPlayer FriendsManager::FriendPlayer::CopyData() const {
  FriendPlayer copy = *this;
  copy.linked = copy.ready = copy.master = false;
  return copy;
}

std::vector<FriendsManager::FriendPlayer>* FriendsManager::List(Structs::PlayerSocialType type) {
  // Reuses the const overload's mapping, so the types are listed in one place. Casting const away
  // is valid because this overload runs on a non-const object.
  return const_cast<std::vector<FriendPlayer>*>(std::as_const(*this).List(type));
}

const std::vector<FriendsManager::FriendPlayer>* FriendsManager::List(Structs::PlayerSocialType type) const {
  switch (type) {
    case Structs::PlayerSocialType::Friend: return &listFriends;
    case Structs::PlayerSocialType::Suggested: return &listSuggested;
    case Structs::PlayerSocialType::Invites: return &listInvites;
    case Structs::PlayerSocialType::PendingFriend: return &listPendingFriend;
    default: return nullptr;
  }
}

// An invitation to someone who has since left the friend list no longer blocks a new one. With no
// invitation the friend lookup matters for the log line alone.
bool FriendsManager::CanInviteToParty() const {
  if (friendDuo.linked) return false;
  const bool none = pending.guid.empty();
  const bool stillFriend = ExistFriend(Structs::PlayerSocialType::Friend, pending.guid);
  TarvoskUtils::Log(fmt::format("guid: {0}, {1}, Exist in friends: {2}", pending.guid, none, stillFriend));
  if (none) return true;
  return !stillFriend;
}

bool FriendsManager::SendPartyRequest(const std::string& guid, const std::string& ownGuid) {
  if (!CanInviteToParty()) return false;
  const FriendPlayer* friendRecord = GetFromList(Structs::PlayerSocialType::Friend, guid);
  if (!friendRecord) return false;
  // The record is copied out of listFriends, so later sorting or removal there does not touch the
  // invitation.
  pending = friendRecord->CopyData();
  TeamId = ownGuid;
  return true;
}

// The guid is put into a fresh, unlinked friendDuo before the fetch starts, because the reply is
// matched against exactly that. Without a fetch callback the record stays in this waiting state.
void FriendsManager::AcceptPartyRequest(const std::string& guid, bool isMaster) {
  if (partyLink.clearMainMenu) partyLink.clearMainMenu();
  pending.guid.clear();
  friendDuo = FriendPlayer{};
  friendDuo.guid = guid;
  if (!partyLink.fetch) return;
  // The answer may come after the profile was reloaded or another party began: it is
  // applied to the profile's record of that moment, and only while that record still
  // waits for this partner.
  partyLink.fetch(guid, [guid, isMaster](const FriendPlayer& fetched) {
    FriendsManager* now = partyLink.current ? partyLink.current() : nullptr;
    if (!now || now->friendDuo.guid != guid || now->friendDuo.linked) return;
    // CopyData clears the party flags, so linked and master have to be set after it. The guid is
    // written again to keep the one that was asked for, whatever the reply carries.
    now->friendDuo = fetched.CopyData();
    now->friendDuo.guid = guid;
    now->friendDuo.linked = true;
    now->friendDuo.master = isMaster;
    if (partyLink.linked) partyLink.linked(now->friendDuo);
  });
}

void FriendsManager::ClearFriendDuo(const std::string& ownGuid) {
  TeamId = ownGuid;
  friendDuo.linked = false;
  friendDuo.guid.clear();
  friendDuo.master = false;
}

void FriendsManager::AddToList(Structs::PlayerSocialType type, const FriendPlayer& record) {
  auto* list = List(type);
  if (!list) return;
  list->push_back(record);
  OrderByTotalGames(type);
}

void FriendsManager::RemoveFromList(Structs::PlayerSocialType type, const std::string& guid) {
  auto* list = List(type);
  if (!list) return;
  auto found = std::find_if(list->begin(), list->end(), [&](const FriendPlayer& f) { return f.guid == guid; });
  if (found != list->end()) list->erase(found);
  OrderByTotalGames(type);
}

// `record` may be an element of the list itself. It must not be read after the erase, which moves
// later entries into its place.
void FriendsManager::RemoveFromList(Structs::PlayerSocialType type, const FriendPlayer& record) {
  auto* list = List(type);
  if (!list) return;
  // "That record": the entry that is the given object, else the first one equal in guid.
  auto found = std::find_if(list->begin(), list->end(), [&](const FriendPlayer& f) { return &f == &record; });
  if (found == list->end())
    found = std::find_if(list->begin(), list->end(), [&](const FriendPlayer& f) { return f.guid == record.guid; });
  if (found != list->end()) list->erase(found);
  OrderByTotalGames(type);
}

// The pointer leads into the vector, so an add, a removal or a sort of that list may leave it
// invalid or on another friend.
const FriendsManager::FriendPlayer* FriendsManager::GetFromList(Structs::PlayerSocialType type,
                                                                const std::string& guid) const {
  const auto* list = List(type);
  if (!list) {
    static const FriendPlayer empty{};
    return &empty;
  }
  auto found = std::find_if(list->begin(), list->end(), [&](const FriendPlayer& f) { return f.guid == guid; });
  return found == list->end() ? nullptr : &*found;
}

void FriendsManager::OrderByTotalGames(Structs::PlayerSocialType type) {
  auto* list = List(type);
  if (!list) return;
  // Equal counts keep their order: adding a record with 5 games to 2, 5, 9 puts it after the 5
  // already there.
  std::stable_sort(list->begin(), list->end(),
                   [](const FriendPlayer& a, const FriendPlayer& b) { return a.games < b.games; });
}

HT_JSON_RECORD(FriendsManager::FriendPlayer, nick, guid, last, kid, horror, kidSkin, horrorSkin, idAvatar, idBanner,
               weaponSkin, bagSkin, games, wins, kills, trophies, items, level, best, linked, ready, master)
HT_JSON_RECORD(FriendsManager, TeamId, friendGift, friendDuo, listFriends, listSuggested, listInvites,
               listPendingFriend)

}  // namespace ht
