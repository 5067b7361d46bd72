// Profile operations: friends. Both sides of a friendship live in the two profiles: a
// request sits in the sender's pending list and the receiver's invites until it is
// accepted (both friend lists), refused or withdrawn; each change writes both profiles
// in the request's one transaction. Cards are built from the other player's profile as
// it is now.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "servers/backend/profile_operation.h"

namespace ht {

namespace {

using Json = ProfileJson;
namespace C = OperationCode;

// These names serve both as keys under friendsManager and as keys of the Refresh answer, so
// changing one changes stored profiles and the client's data alike. Refresh also compares them by
// pointer.
const char* const kFriends = "listFriends";
const char* const kSuggested = "listSuggested";
const char* const kInvites = "listInvites";
const char* const kPending = "listPendingFriend";

OperationReply Ok(const Json& answer) { return {C::kOk, answer.dump()}; }

// Finds the selected item of one type. The profile stores only ids, which are positions in the
// catalogue, so the type is read there; ids outside the catalogue are skipped before indexing. The
// first match wins, and 0 is returned when nothing is selected.
int32_t SelectedOfType(const GameInfoData& catalogue, const Json& profile, GameInfoData::ItemType type) {
  const Json& items = Child(Child(profile, "itemsManager"), "listItems");
  if (!items.is_array()) return 0;
  for (const auto& item : items) {
    const int32_t id = JsonInt(item, "idItem");
    if (item.value("selected", false) && id >= 0 && static_cast<size_t>(id) < catalogue.listItems.size() &&
        catalogue.listItems[static_cast<size_t>(id)].type == type)
      return id;
  }
  return 0;
}

// A player's public card.
Json Card(const GameInfoData& catalogue, const Json& p) {
  using T = GameInfoData::ItemType;
  // Built only by reading, so it works on any profile, including one with missing parts. Trophies
  // are summed over the kids while best is the highest rank: kids with 120 trophies at rank 3 and
  // 80 at rank 5 give 200 and 5.
  int32_t trophies = 0, best = 0, items = 0;
  const Json& kids = Child(Child(p, "charactersManager"), "listKids");
  if (kids.is_array())
    for (const auto& kid : kids) {
      trophies += JsonInt(kid, "totalTrophies");
      best = std::max(best, JsonInt(kid, "maxRank"));
    }
  const Json& owned = Child(Child(p, "itemsManager"), "listItems");
  if (owned.is_array())
    for (const auto& item : owned) items += item.is_object() && item.value("full", false) ? 1 : 0;
  // weaponSkin, linked, ready and master are fixed values, not read from the profile. last is the
  // player's lastSeen; SendInvite replaces it for invites.
  return {{"nick", JsonTextField(p, "nickName")},
          {"guid", JsonTextField(p, "guid")},
          {"last", JsonTextField(Child(p, "serverState"), "lastSeen")},
          {"kid", JsonInt(p, "kidSelected")},
          {"horror", JsonInt(p, "horrorSelected")},
          {"kidSkin", SelectedOfType(catalogue, p, T::Kid)},
          {"horrorSkin", SelectedOfType(catalogue, p, T::Horror)},
          {"idAvatar", SelectedOfType(catalogue, p, T::Avatar)},
          {"idBanner", SelectedOfType(catalogue, p, T::Banner)},
          {"weaponSkin", Json::array()},
          {"bagSkin", SelectedOfType(catalogue, p, T::Bagpack)},
          {"games", JsonInt(p, "totalGames")},
          {"wins", JsonInt(p, "totalVictories")},
          {"kills", JsonInt(p, "totalKills")},
          {"trophies", trophies},
          {"items", items},
          {"level", JsonInt(Child(Child(p, "seasonManager"), "currentSeason"), "level")},
          {"best", best},
          {"linked", false},
          {"ready", false},
          {"master", false}};
}

// Returns one of the lists for reading or changing in place. A missing or malformed list is
// replaced by an empty array, so callers can iterate, count and append without checks.
Json& List(Json& profile, const char* name) {
  Json& list = profile["friendsManager"][name];
  if (!list.is_array()) list = Json::array();
  return list;
}
// Takes a changeable profile because List may have to create the list first.
bool Holds(Json& profile, const char* name, const std::string& guid) {
  for (const auto& entry : List(profile, name))
    if (JsonTextField(entry, "guid") == guid) return true;
  return false;
}
// Drops each entry with that guid; when there is none the list stays as it was, so callers need
// not test first.
void Remove(Json& profile, const char* name, const std::string& guid) {
  Json& list = List(profile, name);
  list.erase(std::remove_if(list.begin(), list.end(), [&](const Json& e) { return JsonTextField(e, "guid") == guid; }),
             list.end());
}
// An existing card is replaced and moves to the end of the list. The card must not be a reference
// into that same list, as the removal would shift it before it is appended.
void Add(Json& profile, const char* name, const Json& card) {
  Remove(profile, name, JsonTextField(card, "guid"));  // one entry per player
  List(profile, name).push_back(card);
}

// The other player of a request: the friend's profile, or the refusal.
Json* Other(OperationContext& ctx, const char* m, std::string& guid, OperationReply& refusal) {
  // Resolves guidFriend for the operations on two players. guid is filled in either way; on null,
  // refusal holds the answer. An empty guid or the player's own is rejected before the store is
  // asked, so nobody can befriend themselves.
  guid = JsonTextField(ctx.request, "guidFriend");
  Json* other = guid.empty() || guid == JsonTextField(ctx.profile, "guid") ? nullptr : ctx.store.OtherPlayer(guid);
  if (other == nullptr) refusal = Refusal(m, C::kFriendNoPlayer, "no other player has that guid");
  return other;
}

// Sends a friend request: the receiver's card goes into the sender's pending list and the sender's
// card into the receiver's invites. All checks come before the first write.
OperationReply SendInvite(OperationContext& ctx) {
  constexpr const char* m = "player_friendsendinvite";
  std::string guid;
  OperationReply refusal;
  Json* other = Other(ctx, m, guid, refusal);
  if (other == nullptr) return refusal;
  const std::string own = JsonTextField(ctx.profile, "guid");
  if (Holds(ctx.profile, kPending, guid) || Holds(ctx.profile, kFriends, guid))
    return Refusal(m, C::kFriendAlreadySent, "already sent or friends");
  // A player who never saved the setting accepts requests.
  if (!other->value("allowInvites", true)) return Refusal(m, C::kFriendBlocked, "the player takes no requests");
  // Limits are inclusive: with maxInvites 50, a list of 49 takes one more and a list of 50
  // refuses.
  if (static_cast<int32_t>(List(*other, kInvites).size()) >= ctx.content.maxInvites)
    return Refusal(m, C::kFriendTheirListFull, "the player's request list is full");
  if (static_cast<int32_t>(List(ctx.profile, kFriends).size()) >= ctx.content.maxFriends)
    return Refusal(m, C::kFriendOwnListFull, "the friend list is full");
  const Json theirs = Card(ctx.catalogue, *other);
  Add(ctx.profile, kPending, theirs);
  Json mine = Card(ctx.catalogue, ctx.profile);
  // In an invite, last means when the request was sent, not when the sender was last seen. Refresh
  // preserves it.
  mine["last"] = TimeText(ctx.now);
  Add(*other, kInvites, mine);
  return Ok(theirs);
}

OperationReply HandleRequest(OperationContext& ctx) {
  constexpr const char* m = "player_friendhandlerequest";
  bool accept = false;
  // A missing accept is refused instead of being read as false, which would silently turn the
  // request down.
  if (!JsonBoolField(ctx.request, "accept", accept)) return Refusal(m, C::kRefused, "the record lacks accept");
  std::string guid;
  OperationReply refusal;
  Json* other = Other(ctx, m, guid, refusal);
  if (other == nullptr) return refusal;
  if (!Holds(ctx.profile, kInvites, guid)) return Refusal(m, C::kFriendNoPlayer, "no request from that player");
  const std::string own = JsonTextField(ctx.profile, "guid");
  // The request leaves both profiles whether it is accepted or refused. For a refusal that is the
  // whole effect.
  Remove(ctx.profile, kInvites, guid);
  Remove(*other, kPending, own);
  const Json theirs = Card(ctx.catalogue, *other);
  if (accept) {
    // Both friend lists are counted again here, since either may have filled up after the request
    // was sent. A refusal at this point relies on a failed request not being kept: the removals
    // above are dropped with it and the invite stays.
    if (static_cast<int32_t>(List(ctx.profile, kFriends).size()) >= ctx.content.maxFriends)
      return Refusal(m, C::kFriendOwnListFull, "the friend list is full");
    if (static_cast<int32_t>(List(*other, kFriends).size()) >= ctx.content.maxFriends)
      return Refusal(m, C::kFriendTheirListFull, "the player's friend list is full");
    Add(ctx.profile, kFriends, theirs);
    // Each side stores the other's card, so the friendship is always written in pairs.
    Add(*other, kFriends, Card(ctx.catalogue, ctx.profile));
    Remove(ctx.profile, kPending, guid);  // a request both had sent ends here too
    Remove(*other, kInvites, own);
  }
  return Ok(theirs);
}

// Withdraws a request the player sent: the mirror of SendInvite, taking the entry out of the
// sender's pending list and the receiver's invites.
OperationReply CancelPending(OperationContext& ctx) {
  constexpr const char* m = "player_friendcancelpending";
  std::string guid;
  OperationReply refusal;
  Json* other = Other(ctx, m, guid, refusal);
  if (other == nullptr) return refusal;
  if (!Holds(ctx.profile, kPending, guid)) return Refusal(m, C::kFriendNoPlayer, "no request to that player");
  Remove(ctx.profile, kPending, guid);
  Remove(*other, kInvites, JsonTextField(ctx.profile, "guid"));
  return Ok(Json::object());
}

// Ends a friendship on both sides, whichever of the two asks.
OperationReply DeleteFriend(OperationContext& ctx) {
  constexpr const char* m = "player_frienddelete";
  std::string guid;
  OperationReply refusal;
  Json* other = Other(ctx, m, guid, refusal);
  if (other == nullptr) return refusal;
  if (!Holds(ctx.profile, kFriends, guid)) return Refusal(m, C::kFriendNoPlayer, "that player is no friend");
  Remove(ctx.profile, kFriends, guid);
  Remove(*other, kFriends, JsonTextField(ctx.profile, "guid"));
  // The gift friend has to be a friend, as GiftSave demands, so the choice is cleared when that
  // friend is removed. Only this player's choice is touched.
  if (JsonTextField(ctx.profile["friendsManager"]["friendGift"], "guid") == guid)
    ctx.profile["friendsManager"]["friendGift"] = {{"guid", ""}, {"nick", ""}};
  return Ok(Json::object());
}

// Reads the other player's current card without changing either profile; no friendship is needed.
OperationReply GetInfo(OperationContext& ctx) {
  std::string guid;
  OperationReply refusal;
  Json* other = Other(ctx, "player_friendgetinfo", guid, refusal);
  if (other == nullptr) return refusal;
  return Ok(Card(ctx.catalogue, *other));
}

// The four lists with every card as its player is now, and players to suggest.
OperationReply Refresh(OperationContext& ctx) {
  constexpr const char* m = "player_friendrefresh";
  int32_t type = 0;
  // type is only checked for its range of 0 to 4. It does not select a list: the answer carries
  // them all.
  if (!JsonIntField(ctx.request, "type", type) || type < 0 || type > 4) return Refusal(m, C::kRefused, "no such list");
  for (const char* name : {kFriends, kInvites, kPending})
    for (auto& entry : List(ctx.profile, name))
      if (const Json* other = ctx.store.OtherPlayer(JsonTextField(entry, "guid"))) {
        // Copied out first, because the next line overwrites the entry it comes from. Entries
        // whose player is not found keep their old card.
        const std::string last = JsonTextField(entry, "last");
        entry = Card(ctx.catalogue, *other);
        // Compares pointers, not text, which holds because the loop runs over the same constants.
        if (name == kInvites && !last.empty()) entry["last"] = last;  // when the request came
      }
  Json suggested = Json::array();
  const std::string own = JsonTextField(ctx.profile, "guid");
  // Asks for three times the number wanted, as friends, open requests and players who take no
  // invites are filtered out below. For 10 suggestions it asks for 30 and stops once 10 are
  // collected.
  for (const auto& guid : ctx.store.RecentPlayers(own, ctx.content.suggestedPlayers * 3)) {
    if (static_cast<int32_t>(suggested.size()) >= ctx.content.suggestedPlayers) break;
    if (Holds(ctx.profile, kFriends, guid) || Holds(ctx.profile, kPending, guid) || Holds(ctx.profile, kInvites, guid))
      continue;
    const Json* other = ctx.store.OtherPlayer(guid);
    if (other != nullptr && other->value("allowInvites", true)) suggested.push_back(Card(ctx.catalogue, *other));
  }
  // Replaces the earlier suggestions as a whole, so players who have since become friends drop
  // out.
  List(ctx.profile, kSuggested) = suggested;
  // Reading a missing key through a const object is not allowed in nlohmann::json. The four lists
  // exist by now, through List in the loop and the line above; friendGift may not, so it is read
  // with Child and a fallback.
  const Json& friends = ctx.profile["friendsManager"];
  return Ok({{"friendGift", Child(friends, "friendGift").is_object() ? Child(friends, "friendGift") : Json::object()},
             {kFriends, friends[kFriends]},
             {kSuggested, friends[kSuggested]},
             {kInvites, friends[kInvites]},
             {kPending, friends[kPending]}});
}

// Chooses the friend who is marked for the gift. Only one is held, so a new choice replaces the
// last, and the stored card is a snapshot that Refresh does not renew.
OperationReply GiftSave(OperationContext& ctx) {
  constexpr const char* m = "player_friendgiftsave";
  std::string guid;
  OperationReply refusal;
  Json* other = Other(ctx, m, guid, refusal);
  if (other == nullptr) return refusal;
  if (!Holds(ctx.profile, kFriends, guid)) return Refusal(m, C::kFriendNoPlayer, "the gift friend must be a friend");
  const Json card = Card(ctx.catalogue, *other);
  ctx.profile["friendsManager"]["friendGift"] = card;
  // The friend-gift item, when the catalogue has it.
  Grants grants;
  // Granted only when the player has no entry for the item, so changing the gift friend does not
  // give it again.
  if (FindEntry(ctx.profile["itemsManager"]["listItems"], "idItem", ctx.content.friendGiftItem) == nullptr)
    GrantWholeItem(ctx, ctx.content.friendGiftItem, grants);
  return Ok(card);
}

// Clears the gift friend if the guid is the one stored. The other profile is not looked up, so
// this works even when that player can no longer be found. The item GiftSave granted stays.
OperationReply GiftDelete(OperationContext& ctx) {
  constexpr const char* m = "player_friendgiftdelete";
  const std::string guid = JsonTextField(ctx.request, "guidFriend");
  if (guid.empty() || JsonTextField(ctx.profile["friendsManager"]["friendGift"], "guid") != guid)
    return Refusal(m, C::kFriendNoPlayer, "that player is not the gift friend");
  ctx.profile["friendsManager"]["friendGift"] = {{"guid", ""}, {"nick", ""}};
  return Ok(Json::object());
}

OperationReply Settings(OperationContext& ctx) {
  bool invites = false, party = false;
  // Both values must be present before either is written, so a partial record changes nothing.
  if (!JsonBoolField(ctx.request, "enabledInvite", invites) || !JsonBoolField(ctx.request, "enabledParty", party))
    return Refusal("player_allowfriendsetting", C::kRefused, "the record lacks enabledInvite or enabledParty");
  // SendInvite refuses requests to a player with this off, and Refresh leaves that player out of
  // suggestions.
  ctx.profile["allowInvites"] = invites;
  ctx.profile["allowParty"] = party;
  return Ok({{"allowInvites", invites}, {"allowParty", party}});
}

}  // namespace

// Binds the friend requests to their handlers. Those that change a friendship resolve the other
// player through Other, test the lists with Holds, then edit both profiles with Add and Remove; a
// new one should do the same so the two sides stay matched.
void AddFriendOperations(OperationTable& table) {
  table["player_friendgiftsave"] = GiftSave;
  table["player_friendgiftdelete"] = GiftDelete;
  table["player_friendsendinvite"] = SendInvite;
  table["player_friendgetinfo"] = GetInfo;
  table["player_friendcancelpending"] = CancelPending;
  table["player_frienddelete"] = DeleteFriend;
  table["player_friendhandlerequest"] = HandleRequest;
  table["player_friendrefresh"] = Refresh;
  table["player_allowfriendsetting"] = Settings;
}

}  // namespace ht
