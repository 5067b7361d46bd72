// What the chat connection and the party need of the player's profile and of the menus,
// as two narrow interfaces the profile manager and the menu shell fill in when they
// exist (until then the chat director does without: no profile means no user id, no
// menu means no toast). Tests and the headless chat peer install recording forms
// (client/online/headless_social.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "client/online/friends_manager.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/game_info_data.h"

namespace ht {

class ProfileServices {
 public:
  static inline ProfileServices* instance = nullptr;
  virtual ~ProfileServices() = default;

  virtual std::string Guid() const = 0;  // "" until the profile is loaded
  virtual std::string NickName() const = 0;
  // The item id of the selected item of a type (Avatar, Banner); 0 when none.
  virtual int32_t SelectedItemId(GameInfoData::ItemType type) const = 0;
  virtual FriendsManager& Friends() = 0;
  // "player_friendgetinfo": the friend's public data; onReply runs only on code 0.
  virtual void FriendRequestInfo(const std::string& guid,
                                 std::function<void(const FriendsManager::FriendPlayer&)> onReply) = 0;
  virtual void SetGameModeSelected(GameExtraData::GameMode mode) = 0;
};

class MenuServices {
 public:
  static inline MenuServices* instance = nullptr;
  virtual ~MenuServices() = default;

  virtual bool MenuExists() const = 0;
  virtual void ShowToast(const std::string& text) = 0;
  // A party was formed: the character screen shows the partner's models, the main
  // screen refreshes its play button, mode icon and map button, the party panel shows
  // the partner's card.
  virtual void ShowPartyPartner(const FriendsManager::FriendPlayer& partner) = 0;
};

}  // namespace ht
