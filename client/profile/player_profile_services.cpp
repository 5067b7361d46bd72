#include "client/profile/player_profile_services.h"

#include "client/foundation/crypt_manager.h"
#include "client/online/player_requests.h"
#include "client/profile/player_manager.h"
#include "platform/engine/log.h"

namespace ht {

std::string PlayerProfileServices::Guid() const { return player.isPlayerLoaded ? player.data.guid : std::string(); }
std::string PlayerProfileServices::NickName() const { return player.data.nickName; }

int32_t PlayerProfileServices::SelectedItemId(GameInfoData::ItemType type) const {
  const auto* item = player.data.itemsManager.GetItemSelectedByType(type);
  return item != nullptr ? item->idItem : 0;
}

FriendsManager& PlayerProfileServices::Friends() { return player.data.friendsManager; }

void PlayerProfileServices::FriendRequestInfo(const std::string& guid,
                                              std::function<void(const FriendsManager::FriendPlayer&)> onReply) {
  const PlayerRequests::RequestFriend request{player.data.guid, guid};
  player.CallWebService("player_friendgetinfo", CryptManager::EncryptString(JsonText(request)),
                        [onReply = std::move(onReply)](bool, const WebrequestManager::Response& response) {
                          if (response.code != WebrequestManager::CodeErrors::NoError || !onReply) return;
                          FriendsManager::FriendPlayer friendPlayer;
                          try {
                            friendPlayer = JsonRead<FriendsManager::FriendPlayer>(response.data);
                          } catch (const std::exception&) {
                            EngineLog::Warning("a friend's data could not be read");
                            return;
                          }
                          onReply(friendPlayer);
                        },
                        false, true);
}

void PlayerProfileServices::SetGameModeSelected(GameExtraData::GameMode mode) { player.gameModeSelected(mode); }

GameExtraData::GameMode PlayerProfileServices::GameModeSelected() const { return player.gameModeSelected(); }

void PlayerProfileServices::AddKill() { ++player.data.totalKills; }

void PlayerProfileServices::SendFinishGameData(int32_t expObtained, int32_t soulPoints, int32_t coins, int32_t kills,
                                               int32_t rank) {
  player.SendFinishGameData(expObtained, soulPoints, coins, kills, rank);
}

}  // namespace ht
