// PlayerRequests: the records sent to the backend as the `data` of a request envelope,
// and two records read from replies. Every record's JSON lists its fields in declaration
// order without spaces (JsonText); replies are read with JsonRead, keys the reply lacks
// keeping their defaults. Enumerations of the game's model travel as their numbers. Senders encipher the JSON with CryptManager before sending.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/foundation/json_record.h"
#include "client/profile/player_data_base.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/game_info_data.h"

namespace ht {

struct PlayerRequests {
  struct RequestLoadPlayer {
    std::string deviceID, culture, guid, account, nick;
  };
  // The account link carries the platform sign-in's proof (a signed token) for the
  // account; the unlink sends it empty.
  struct RequestDataPlayer {
    std::string guid, account, proof;
  };
  struct RequestPlayer {
    std::string guid;
  };
  struct RequestPlayerDuplicateCoins {
    std::string guid;
    int32_t coins = 0;
    std::string adToken;  // the reward token of the ad that pays for it
  };
  // A method an ad pays for: the ad's reward token.
  struct RequestPlayerAdReward {
    std::string guid, adToken;
  };
  struct RequestMail {
    std::string guid;
    int32_t idMail = 0;
  };
  struct RequestFriendRefresh {
    std::string guid;
    int32_t type = 0;  // Structs::PlayerSocialType
  };
  struct RequestFriend {
    std::string guid, guidFriend;
  };
  struct HandleFriendRequest {
    std::string guid, guidFriend;
    bool accept = false;
  };
  struct RequestFriendSettings {
    std::string guid;
    bool enabledInvite = false, enabledParty = false;
  };
  struct RequestBuyPackItem {
    std::string guid;
    int32_t idItem = 0;
  };
  struct RequestBuyOfferBattle {
    std::string guid;
    int32_t idOffer = 0, idSeason = 0;
  };
  struct RequestBuyOffer {
    std::string guid;
    int32_t idOffer = 0, offerType = 0;
  };
  struct RequestOffer {
    std::string guid;
    int32_t idOffer = 0;
  };
  struct RequestUpdateNickname {
    std::string guid, nickname;
  };
  struct RequestSelectedCharacter {
    std::string guid;
    bool isKid = false;
    int32_t idCharacter = 0;
  };
  struct RequestSelectedItem {
    std::string guid;
    int32_t idOldItem = 0, idNewItem = 0;
    GameInfoData::ItemType itemType = GameInfoData::ItemType::Kid;  // Kid or Horror for a character skin
    int32_t indexCategory = 0;
  };
  struct RequestSelectedAvatarBanner {
    std::string guid;
    int32_t idOldAvatar = 0, idNewAvatar = 0, idOldBanner = 0, idNewBanner = 0;
  };
  struct RequestUpgradeCharacter {
    std::string guid;
    int32_t idCharacter = 0;
    bool useGems = false;
  };
  struct RequestUpdateChallenge {
    int32_t id = 0, progress = 0, type = 0;  // type: PlayerDataBase::ChallengeType
  };
  struct RequestFinishGameData {
    std::string guid;
    int32_t idMap = 0, totalVictories = 0, totalKills = 0, exp = 0, points = 0, coins = 0, kills = 0,
            rank = 0;
    GameExtraData::GameMode gameMode = GameExtraData::GameMode::Solo;  // only Solo or Duos is sent
    std::vector<RequestUpdateChallenge> challenges;
    // The match: an online one's room and seed with the multiplayer service's proof that
    // this player was seated in it, or the id the backend gave a local one.
    std::string roomName;
    uint64_t seed = 0;
    std::string matchProof;
    std::string matchId;
  };
  struct RequestStartMatch {
    std::string guid;
    int32_t idMap = 0;
    GameExtraData::GameMode gameMode = GameExtraData::GameMode::Solo;
  };
  struct RequestClaimSeasonReward {
    std::string guid;
    int32_t level = 0;
  };
  struct RequestRanking {
    std::string rankName;
  };
  struct RequestUpdateListChallenge {
    std::string guid;
    std::vector<RequestUpdateChallenge> challenges;
  };
  struct RequestDailyReward {
    std::string guid;
    int32_t indexReward = 0;
  };
  struct RequestSeasonPlayer {
    std::string guid;
    int32_t idSeason = 0;
  };

  struct ResponsePlayerAccount {
    std::string guid, nickName;
    int32_t items = 0;
    std::string seasonNumber, seasonLevel;
  };
  // The kills lootbox after it was opened or refreshed.
  struct ResponseLootboxKills {
    std::string refreshTime;
    int32_t kid = 0, maxKills = 0, amountKidRefresh = 0, amountRefresh = 0;
    PlayerDataRewards::LootboxInfo lootbox;
  };
};

using PR = PlayerRequests;
HT_JSON_RECORD_DECLARE(PR::RequestLoadPlayer)
HT_JSON_RECORD_DECLARE(PR::RequestDataPlayer)
HT_JSON_RECORD_DECLARE(PR::RequestPlayer)
HT_JSON_RECORD_DECLARE(PR::RequestPlayerDuplicateCoins)
HT_JSON_RECORD_DECLARE(PR::RequestPlayerAdReward)
HT_JSON_RECORD_DECLARE(PR::RequestMail)
HT_JSON_RECORD_DECLARE(PR::RequestFriendRefresh)
HT_JSON_RECORD_DECLARE(PR::RequestFriend)
HT_JSON_RECORD_DECLARE(PR::HandleFriendRequest)
HT_JSON_RECORD_DECLARE(PR::RequestFriendSettings)
HT_JSON_RECORD_DECLARE(PR::RequestBuyPackItem)
HT_JSON_RECORD_DECLARE(PR::RequestBuyOfferBattle)
HT_JSON_RECORD_DECLARE(PR::RequestBuyOffer)
HT_JSON_RECORD_DECLARE(PR::RequestOffer)
HT_JSON_RECORD_DECLARE(PR::RequestUpdateNickname)
HT_JSON_RECORD_DECLARE(PR::RequestSelectedCharacter)
HT_JSON_RECORD_DECLARE(PR::RequestSelectedItem)
HT_JSON_RECORD_DECLARE(PR::RequestSelectedAvatarBanner)
HT_JSON_RECORD_DECLARE(PR::RequestUpgradeCharacter)
HT_JSON_RECORD_DECLARE(PR::RequestUpdateChallenge)
HT_JSON_RECORD_DECLARE(PR::RequestFinishGameData)
HT_JSON_RECORD_DECLARE(PR::RequestStartMatch)
HT_JSON_RECORD_DECLARE(PR::RequestClaimSeasonReward)
HT_JSON_RECORD_DECLARE(PR::RequestRanking)
HT_JSON_RECORD_DECLARE(PR::RequestUpdateListChallenge)
HT_JSON_RECORD_DECLARE(PR::RequestDailyReward)
HT_JSON_RECORD_DECLARE(PR::RequestSeasonPlayer)
HT_JSON_RECORD_DECLARE(PR::ResponsePlayerAccount)
HT_JSON_RECORD_DECLARE(PR::ResponseLootboxKills)

}  // namespace ht
