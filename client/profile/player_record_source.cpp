/*
 * Copies a profile into one flat PlayerRecordValues and hooks that copy into MyCustomCallbacks.
 * The installed lambda captures nothing and looks PlayerManager::instance up again on every call,
 * so the values are those of the moment of the call. While no manager exists it yields nullopt.
 */
#include "client/profile/player_record_source.h"

#include "client/profile/player_data_base.h"
#include "client/profile/player_manager.h"

namespace ht {

PlayerRecordValues PlayerRecordValuesFrom(const PlayerDataBase& p) {
  using ItemType = GameInfoData::ItemType;
  PlayerRecordValues v;
  const FriendsManager& party = p.friendsManager;
  v.teamId = party.TeamId.empty() ? p.guid : party.TeamId;
  v.hasTeam = party.friendDuo.linked;
  v.nickName = p.nickName;
  v.idKid = p.kidSelected;
  v.idHorror = p.horrorSelected;
  // A selected id with no kid record leaves levelKid and pointsRemainDay at their
  // PlayerRecordValues defaults; idAvatar and idBanner below do the same when nothing is equipped.
  if (const auto* kid = p.charactersManager.GetKid(p.kidSelected)) {
    v.levelKid = kid->level;
    v.pointsRemainDay = kid->pointsRemainDay;
  }
  v.idSkinKid = p.itemsManager.GetSkinKid();
  v.idSkinHorror = p.itemsManager.GetSkinHorror();
  v.idSkinBackpack = p.itemsManager.GetSkinBagpack();
  v.idSkinWeapons = p.itemsManager.GetSkinWeapons();
  if (const auto* avatar = p.itemsManager.GetItemSelectedByType(ItemType::Avatar)) v.idAvatar = avatar->idItem;
  if (const auto* banner = p.itemsManager.GetItemSelectedByType(ItemType::Banner)) v.idBanner = banner->idItem;
  v.coinsRemainDay = p.coinsRemainDay;
  v.expRemainDay = p.expRemainDay;
  v.matchsRemainExp = p.matchsRemainExp;
  v.totalGames = p.totalGames;
  v.totalTrophies = p.totalTrophies();
  return v;
}

void InstallProfilePlayerRecord() {
  MyCustomCallbacks::profileValues = []() -> std::optional<PlayerRecordValues> {
    if (PlayerManager::instance == nullptr) return std::nullopt;
    return PlayerRecordValuesFrom(PlayerManager::instance->data);
  };
}

}  // namespace ht
