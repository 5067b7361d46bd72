// The JSON of the backend requests' records (client/online/player_requests.h). They live
// here, beside the profile records some of them carry, because only the profile sends them.
#include "client/foundation/json_helpers.h"
#include "client/online/player_requests.h"

namespace ht {

// Each entry gives a record type and then the fields of it that take part in its JSON, so a member
// added to or renamed in a struct of player_requests.h needs the same change here. The entries
// name a guid field except RequestUpdateChallenge, RequestRanking and ResponseLootboxKills, so
// code that handles these records in general cannot count on one being there. The last two entries
// are answers rather than requests and are listed by the same rule. All of them sit inside
// namespace ht, which lets PR be named without a further qualifier.
HT_JSON_RECORD(PR::RequestLoadPlayer, deviceID, culture, guid, account, nick)
HT_JSON_RECORD(PR::RequestDataPlayer, guid, account, proof)
HT_JSON_RECORD(PR::RequestPlayer, guid)
HT_JSON_RECORD(PR::RequestPlayerDuplicateCoins, guid, coins, adToken)
HT_JSON_RECORD(PR::RequestPlayerAdReward, guid, adToken)
HT_JSON_RECORD(PR::RequestMail, guid, idMail)
HT_JSON_RECORD(PR::RequestFriendRefresh, guid, type)
HT_JSON_RECORD(PR::RequestFriend, guid, guidFriend)
HT_JSON_RECORD(PR::HandleFriendRequest, guid, guidFriend, accept)
HT_JSON_RECORD(PR::RequestFriendSettings, guid, enabledInvite, enabledParty)
HT_JSON_RECORD(PR::RequestBuyPackItem, guid, idItem)
HT_JSON_RECORD(PR::RequestBuyOfferBattle, guid, idOffer, idSeason)
HT_JSON_RECORD(PR::RequestBuyOffer, guid, idOffer, offerType)
HT_JSON_RECORD(PR::RequestOffer, guid, idOffer)
HT_JSON_RECORD(PR::RequestUpdateNickname, guid, nickname)
HT_JSON_RECORD(PR::RequestSelectedCharacter, guid, isKid, idCharacter)
HT_JSON_RECORD(PR::RequestSelectedItem, guid, idOldItem, idNewItem, itemType, indexCategory)
HT_JSON_RECORD(PR::RequestSelectedAvatarBanner, guid, idOldAvatar, idNewAvatar, idOldBanner, idNewBanner)
HT_JSON_RECORD(PR::RequestUpgradeCharacter, guid, idCharacter, useGems)
HT_JSON_RECORD(PR::RequestUpdateChallenge, id, progress, type)
HT_JSON_RECORD(PR::RequestFinishGameData, guid, idMap, totalVictories, totalKills, exp, points, coins, kills,
               rank, gameMode, challenges, roomName, seed, matchProof, matchId)
HT_JSON_RECORD(PR::RequestStartMatch, guid, idMap, gameMode)
HT_JSON_RECORD(PR::RequestClaimSeasonReward, guid, level)
HT_JSON_RECORD(PR::RequestRanking, rankName)
HT_JSON_RECORD(PR::RequestUpdateListChallenge, guid, challenges)
HT_JSON_RECORD(PR::RequestDailyReward, guid, indexReward)
HT_JSON_RECORD(PR::RequestSeasonPlayer, guid, idSeason)
HT_JSON_RECORD(PR::ResponsePlayerAccount, guid, nickName, items, seasonNumber, seasonLevel)
HT_JSON_RECORD(PR::ResponseLootboxKills, refreshTime, kid, maxKills, amountKidRefresh, amountRefresh, lootbox)

}  // namespace ht
