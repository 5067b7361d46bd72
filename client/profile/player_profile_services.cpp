/*
 * Answers the online code's questions about the profile from the PlayerManager it refers to, so it
 * holds no state of its own and each call sees the current record. Until the player is loaded the
 * guid and session ticket read as empty strings, while the other calls go through without that
 * test. Requests and match results are passed straight on to PlayerManager or, for missions, to
 * ChallengesManager.
 */
#include "client/profile/player_profile_services.h"

#include "client/profile/challenges_manager.h"
#include "client/profile/player_manager.h"

namespace ht {

std::string PlayerProfileServices::Guid() const { return player.isPlayerLoaded ? player.data.guid : std::string(); }
std::string PlayerProfileServices::SessionTicket() const {
  return player.isPlayerLoaded ? player.sessionTicket : std::string();
}
std::string PlayerProfileServices::NickName() const { return player.data.nickName; }

int32_t PlayerProfileServices::SelectedItemId(GameInfoData::ItemType type) const {
  const auto* item = player.data.itemsManager.GetItemSelectedByType(type);
  // Zero is the answer when no item of that type is selected.
  return item != nullptr ? item->idItem : 0;
}

FriendsManager& PlayerProfileServices::Friends() { return player.data.friendsManager; }

void PlayerProfileServices::FriendRequestInfo(const std::string& guid,
                                              std::function<void(const FriendsManager::FriendPlayer&)> onReply) {
  player.FriendRequestInfo(guid, std::move(onReply));
}

void PlayerProfileServices::SetGameModeSelected(GameExtraData::GameMode mode) { player.gameModeSelected(mode); }

GameExtraData::GameMode PlayerProfileServices::GameModeSelected() const { return player.gameModeSelected(); }

// Raises the running total in memory and sends nothing; SendFinishGameData takes a match's kills
// as an argument of its own.
void PlayerProfileServices::AddKill() { ++player.data.totalKills; }

void PlayerProfileServices::SendFinishGameData(int32_t expObtained, int32_t soulPoints, int32_t coins, int32_t kills,
                                               int32_t rank) {
  player.SendFinishGameData(expObtained, soulPoints, coins, kills, rank);
}

void PlayerProfileServices::ChallengesEndGame(const Frame& frame, EndGameType type, const Team& winner,
                                              EntityRef killed) {
  if (ChallengesManager::instance != nullptr) ChallengesManager::instance->EndGame(frame, type, winner, killed);
}

}  // namespace ht
