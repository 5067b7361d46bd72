// PlayerManager: friends. Backend operations change the lists on both sides; the other
// player learns of a change by the chat message this client sends once the backend
// answered 0, and applies it through the chat events below.
#include <algorithm>

#include "client/foundation/events_manager.h"
#include "client/foundation/json_helpers.h"
#include "client/online/chat_director.h"
#include "client/online/game_version_manager.h"
#include "client/profile/game_info_manager.h"
#include "client/profile/player_manager.h"
#include "platform/engine/localisation.h"
#include "platform/engine/log.h"

namespace ht {

namespace {

using SocialType = Structs::PlayerSocialType;
using CodeErrors = WebrequestManager::CodeErrors;
// The number is both an item id and a position in the catalogue's listItems. Positions run from 0,
// so FriendGiftSave grants the item when the list has at least 164 entries.
constexpr int32_t kFriendGiftItem = 163;

std::string Term(const char* key) { return Localisation::Current().GetTerm(key); }
// Fills in the first "{1}" of a localised text; the 3 is the length of that marker. "Gift from
// {1}!" with the name Ann becomes "Gift from Ann!", and a text without the marker comes back
// unchanged.
std::string WithName(const char* key, const std::string& name) {
  std::string text = Term(key);
  if (auto at = text.find("{1}"); at != std::string::npos) text.replace(at, 3, name);
  return text;
}
void Toast(const std::string& text) { ProfileScreens::Get().ShowToast(text); }

// The record is assigned once the whole text has parsed, so after a false result out still holds
// what the caller put there. Callers return on false, which keeps unread players out of the lists.
bool ReadFriend(const std::string& json, FriendsManager::FriendPlayer& out) {
  try {
    out = JsonRead<FriendsManager::FriendPlayer>(json);
    return true;
  } catch (const std::exception&) {
    EngineLog::Warning("a friend's data could not be read");
    return false;
  }
}

// Null while no chat director exists. Callers test the pointer, so the lists still change without
// chat and just the message is left out.
ChatDirector* Chat() { return ChatDirector::instance; }

}  // namespace

void PlayerManager::FriendGiftSave(const std::string& guidFriend, Callback callback) {
  const PlayerRequests::RequestFriend request{data.guid, guidFriend};
  Send("player_friendgiftsave", JsonText(request),
       [this, callback = std::move(callback)](const Response& response) {
         // Tested before Succeeded so that this code gets its own toast. The stored gift stays as
         // it was and the callback does not run.
         if (response.code == CodeErrors::FriendInviteNoExist) {
           Toast(Term("FriendGiftToast"));
           return;
         }
         FriendPlayer gift;
         if (!Succeeded(response, "player_friendgiftsave") || !ReadFriend(response.data, gift)) return;
         data.friendsManager.friendGift = gift;
         auto done = [gift, callback] {
           Toast(WithName("FriendGiftSuccessful", gift.nick));
           if (callback) callback();
         };
         // The friend-gift item, when this catalogue has one.
         const auto& items = GameInfoManager::data().listItems;
         const bool known = static_cast<size_t>(kFriendGiftItem) < items.size();
         if (known && !data.itemsManager.HasItem(kFriendGiftItem)) {
           data.itemsManager.listItems.push_back({kFriendGiftItem, 0, false, false});
           ProfileScreens::Get().ShowRewards({{GameInfoData::RewardType::Item, 1, kFriendGiftItem}}, done);
         } else {
           done();
         }
       },
       false, true);
}

void PlayerManager::FriendGiftDelete(const std::string& guidFriend, Callback callback) {
  const PlayerRequests::RequestFriend request{data.guid, guidFriend};
  Send("player_friendgiftdelete", JsonText(request),
       [this, callback = std::move(callback)](const Response& response) {
         if (!Succeeded(response, "player_friendgiftdelete")) return;
         data.friendsManager.friendGift = FriendPlayer{};
         if (callback) callback();
       },
       false, true);
}

void PlayerManager::FriendSendInvite(const std::string& guidFriend, Callback callback) {
  const PlayerRequests::RequestFriend request{data.guid, guidFriend};
  Send("player_friendsendinvite", JsonText(request),
       [this, callback = std::move(callback)](const Response& response) {
         // Code 0 alone leaves the switch. The five known refusals show their own text; any other
         // code goes to Succeeded, whose result is not needed since the handler returns either
         // way.
         switch (static_cast<int>(response.code)) {
           case 0: break;
           case 1: Toast(Term("FriendsAlreadySent")); return;
           case 100: Toast(Term("FriendsListUserDontExist")); return;
           case 101: Toast(Term("FriendsListInviteFull")); return;
           case 102: Toast(Term("FriendsListFull")); return;
           case 103: Toast(Term("FriendsInviteBlocked")); return;
           default: Succeeded(response, "player_friendsendinvite"); return;
         }
         FriendPlayer other;
         // From here on the record in the answer is used, not the guid asked for. If it cannot be
         // read, the list, the chat and the callback are left alone.
         if (!ReadFriend(response.data, other)) return;
         data.friendsManager.AddToList(SocialType::PendingFriend, other);
         Toast(WithName("FriendsInviteSuccessful", other.nick));
         if (auto* chat = Chat()) chat->SendInviteFriend(other.guid);
         if (callback) callback();
       },
       false, true);
}

void PlayerManager::FriendRequestInfo(const std::string& guidFriend, std::function<void(const FriendPlayer&)> callback) {
  const PlayerRequests::RequestFriend request{data.guid, guidFriend};
  Send("player_friendgetinfo", JsonText(request),
       [callback = std::move(callback)](const Response& response) {
         FriendPlayer info;
         if (!Succeeded(response, "player_friendgetinfo") || !ReadFriend(response.data, info)) return;
         // CheckDuoLink takes linked as the sign of a formed duo, so a looked-up player is handed
         // over with both marks cleared, whatever the answer contained.
         info.linked = false;
         info.ready = false;
         if (callback) callback(info);
       },
       false, true);
}

void PlayerManager::FriendCancelPending(const std::string& guidFriend, Callback callback) {
  const PlayerRequests::RequestFriend request{data.guid, guidFriend};
  Send("player_friendcancelpending", JsonText(request),
       [this, guidFriend, callback = std::move(callback)](const Response& response) {
         if (!Succeeded(response, "player_friendcancelpending")) return;
         data.friendsManager.RemoveFromList(SocialType::PendingFriend, guidFriend);
         if (auto* chat = Chat()) chat->SendCancelInviteFriend(guidFriend);
         if (callback) callback();
       },
       false, true);
}

void PlayerManager::FriendDelete(const std::string& guidFriend, Callback callback) {
  const PlayerRequests::RequestFriend request{data.guid, guidFriend};
  Send("player_frienddelete", JsonText(request),
       [this, guidFriend, callback = std::move(callback)](const Response& response) {
         if (!Succeeded(response, "player_frienddelete")) return;
         data.friendsManager.RemoveFromList(SocialType::Friend, guidFriend);
         if (auto* chat = Chat()) {
           // The friend is removed from the chat as well as from the profile's list.
           // OnDeleteFriend does the same on the other side and sends no message back, so the
           // exchange ends there.
           chat->RemoveFriend(guidFriend);
           chat->SendDeleteFriend(guidFriend);
         }
         if (callback) callback();
       },
       false, true);
}

void PlayerManager::FriendHandleRequest(const std::string& guidFriend, bool accept, Callback callback) {
  const PlayerRequests::HandleFriendRequest request{data.guid, guidFriend, accept};
  Send("player_friendhandlerequest", JsonText(request),
       [this, guidFriend, accept, callback = std::move(callback)](const Response& response) {
         if (response.code == CodeErrors::FriendInviteLimit) {
           Toast(Term("FriendsListInviteFull"));
           return;
         }
         if (!Succeeded(response, "player_friendhandlerequest")) return;
         if (accept) {
           FriendPlayer other;
           // Returning here skips the removal further down, so an accepted invitation whose answer
           // cannot be read stays listed under Invites.
           if (!ReadFriend(response.data, other)) return;
           data.friendsManager.AddToList(SocialType::Friend, other);
           if (auto* chat = Chat()) {
             chat->AddFriends(other.guid);
             chat->SendAcceptInviteFriend(other.guid);
           }
         } else if (auto* chat = Chat()) {
           // A refusal travels as the same message as a withdrawn request. The sender's
           // OnCancelInviteFriend then takes the entry out of the pending list.
           chat->SendCancelInviteFriend(guidFriend);
         }
         data.friendsManager.RemoveFromList(SocialType::Invites, guidFriend);
         ProfileScreens::Get().RefreshSocial(SocialType::Invites);
         if (callback) callback();
       },
       false, true);
}

void PlayerManager::FriendRefresh(SocialType type, Callback callback) {
  const PlayerRequests::RequestFriendRefresh request{data.guid, static_cast<int32_t>(type)};
  Send("player_friendrefresh", JsonText(request),
       [this, type, callback = std::move(callback)](const Response& response) {
         if (!Succeeded(response, "player_friendrefresh")) return;
         try {
           // The answer is written over a copy, and the copy is moved in once everything has been
           // read. An exception part way through therefore leaves the live lists whole.
           FriendsManager trial = data.friendsManager;
           JsonOverwrite(response.data, trial);
           data.friendsManager = std::move(trial);
         } catch (const std::exception&) {
           EngineLog::Warning("the friend lists could not be read");
           return;
         }
         // Sorting comes after the move because the answer brings its own order. Of the lists,
         // just the friends are then passed on to the chat.
         data.friendsManager.OrderByTotalGames(type);
         if (type == SocialType::Friend)
           if (auto* chat = Chat())
             for (const auto& f : data.friendsManager.listFriends) chat->AddFriends(f.guid);
         if (callback) callback();
       },
       false, true);
}

void PlayerManager::AllowInviteSetting(bool enabledInvite, bool enabledParty, Callback callback) {
  const PlayerRequests::RequestFriendSettings request{data.guid, enabledInvite, enabledParty};
  Send("player_allowfriendsetting", JsonText(request),
       [this, enabledInvite, enabledParty, callback = std::move(callback)](const Response& response) {
         if (!Succeeded(response, "player_allowfriendsetting")) return;
         // Both settings travel and are stored together, so a caller that changes one must pass
         // the present value of the other.
         data.allowInvites = enabledInvite;
         data.allowParty = enabledParty;
         if (callback) callback();
       },
       false, true);
}

void PlayerManager::CheckDuoLink(Callback callbackExit, Callback callbackSimple) {
  // At most one callback runs. A linked duo in Duos mode gets the warning, with callbackExit
  // behind it; otherwise callbackSimple runs, or callbackExit when callbackSimple is empty.
  if (gameModeSelected() == GameMode::Duos && data.friendsManager.friendDuo.linked) {
    ProfileScreens::Get().ShowAlert(Term("GameMessageWarningTitle"), Term("DuoBreakParty"),
                                    [callbackExit] {
                                      if (forceExitModeGroup) forceExitModeGroup();
                                      if (callbackExit) callbackExit();
                                    },
                                    {});
    return;
  }
  if (callbackSimple)
    callbackSimple();
  else if (callbackExit)
    callbackExit();
}

// ---- chat events -----------------------------------------------------------------------------

void PlayerManager::OnInviteFriend(const std::string& guid, const std::string& nick, int32_t idAvatar, int32_t idBanner) {
  FriendPlayer record;
  record.guid = guid;
  record.nick = nick;
  record.idAvatar = idAvatar;
  record.idBanner = idBanner;
  // The event carries no time, so the entry is stamped with the current time string on arrival, or
  // left empty when no version manager exists.
  record.last = GameVersionManager::instance != nullptr ? GameVersionManager::instance->currentTimeString : "";
  // One entry per player: a repeated message replaces the earlier one.
  data.friendsManager.RemoveFromList(SocialType::Invites, guid);
  data.friendsManager.AddToList(SocialType::Invites, record);
  ProfileScreens::Get().RefreshSocial(SocialType::Invites);
}

void PlayerManager::OnAcceptInviteFriend(const std::string& guid) {
  // Only a request this player sent becomes a friend; a message without one is ignored.
  const auto* pending = data.friendsManager.GetFromList(SocialType::PendingFriend, guid);
  if (pending == nullptr) return;
  // The pointer refers to an entry of the list that the next line removes from, so the record is
  // copied first. Reading through pending after the removal would read a dead element.
  const FriendPlayer copy = pending->CopyData();
  data.friendsManager.RemoveFromList(SocialType::PendingFriend, guid);
  // The friend may already be listed, for instance after a FriendRefresh that came before the chat
  // message. Removing first keeps one entry per player.
  data.friendsManager.RemoveFromList(SocialType::Friend, guid);
  data.friendsManager.AddToList(SocialType::Friend, copy);
  if (auto* chat = Chat()) chat->AddFriends(guid);
  ProfileScreens::Get().RefreshSocial(SocialType::Friend);
}

void PlayerManager::OnCancelInviteFriend(const std::string& guid) {
  // The message has two meanings: the inviter withdrew, or the invited player refused. The guid is
  // in Invites in the first case and in PendingFriend in the second, so both lists are cleared of
  // it.
  data.friendsManager.RemoveFromList(SocialType::PendingFriend, guid);
  data.friendsManager.RemoveFromList(SocialType::Invites, guid);
  ProfileScreens::Get().RefreshSocial(SocialType::Invites);
}

void PlayerManager::OnDeleteFriend(const std::string& guid) {
  data.friendsManager.RemoveFromList(SocialType::Friend, guid);
  if (auto* chat = Chat()) chat->RemoveFriend(guid);
  ProfileScreens::Get().RefreshSocial(SocialType::Friend);
}

void PlayerManager::OnDuoSendCancelInvite(const std::string&) { data.friendsManager.CancelInvitedToParty(); }

}  // namespace ht
