// What the chat connection, the party and the match director need of the player's
// profile, and what the chat needs of the menus,
// as two narrow interfaces the profile manager and the menu shell fill in when they
// exist (until then the chat director does without: no profile means no user id, no
// menu means no toast). Tests and the headless chat peer install recording forms
// (client/online/headless_social.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "client/online/friends_manager.h"
#include "platform/simengine/entity.h"
#include "simulation/model/end_game_type.h"
#include "simulation/model/team.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/game_info_data.h"

namespace ht {

class Frame;

class ProfileServices {
 public:
  static inline ProfileServices* instance = nullptr;
  virtual ~ProfileServices() = default;

  virtual std::string Guid() const = 0;  // "" until the profile is loaded
  // The backend's session ticket the services take the user from ("" when none).
  virtual std::string SessionTicket() const { return {}; }
  virtual std::string NickName() const = 0;
  // The item id of the selected item of a type (Avatar, Banner); 0 when none.
  virtual int32_t SelectedItemId(GameInfoData::ItemType type) const = 0;
  virtual FriendsManager& Friends() = 0;
  // "player_friendgetinfo": the friend's public data; onReply runs only on code 0.
  virtual void FriendRequestInfo(const std::string& guid,
                                 std::function<void(const FriendsManager::FriendPlayer&)> onReply) = 0;
  virtual void SetGameModeSelected(GameExtraData::GameMode mode) = 0;

  // What the match director needs (a profile that does not take part in matches keeps
  // these defaults: a private match, nothing counted or sent).
  virtual GameExtraData::GameMode GameModeSelected() const { return GameExtraData::GameMode::Private; }
  // One more kill of the local player in a public match.
  virtual void AddKill() {}
  // The match's results ("player_finishgamedata"; sent in solo and duos only).
  virtual void SendFinishGameData(int32_t expObtained, int32_t soulPoints, int32_t coins, int32_t kills,
                                  int32_t rank) {
    (void)expObtained, (void)soulPoints, (void)coins, (void)kills, (void)rank;
  }
  // The finished match for the challenge counters.
  virtual void ChallengesEndGame(const Frame& frame, EndGameType type, const Team& winner, EntityRef killed) {
    (void)frame, (void)type, (void)winner, (void)killed;
  }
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
