// PlayerProfileServices: what the chat connection, the duo party and the match director
// need of the profile
// (client/online/social_services.h), answered from PlayerManager's record. PlayerManager
// installs it while it lives, unless a form was installed before it.
#pragma once

#include "client/online/social_services.h"

namespace ht {

class PlayerManager;

class PlayerProfileServices final : public ProfileServices {
 public:
  explicit PlayerProfileServices(PlayerManager& owner) : player(owner) {}

  std::string Guid() const override;
  std::string SessionTicket() const override;
  std::string NickName() const override;
  int32_t SelectedItemId(GameInfoData::ItemType type) const override;
  FriendsManager& Friends() override;
  // "player_friendgetinfo" with the wait overlay; onReply only for a reply with code 0
  // that reads as a friend record.
  void FriendRequestInfo(const std::string& guid,
                         std::function<void(const FriendsManager::FriendPlayer&)> onReply) override;
  void SetGameModeSelected(GameExtraData::GameMode mode) override;
  GameExtraData::GameMode GameModeSelected() const override;
  void AddKill() override;
  void SendFinishGameData(int32_t expObtained, int32_t soulPoints, int32_t coins, int32_t kills,
                          int32_t rank) override;
  // The mission counter's end of match (ChallengesManager::EndGame), when it exists.
  void ChallengesEndGame(const Frame& frame, EndGameType type, const Team& winner, EntityRef killed) override;

 private:
  PlayerManager& player;
};

}  // namespace ht
