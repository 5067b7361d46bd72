// The JSON of the profile's records (player_data_base.h, offers_manager.h): each
// record's fields in declaration order, read key by key onto what is there.
#include "client/foundation/json_helpers.h"
#include "client/profile/offers_manager.h"
#include "client/profile/player_data_base.h"

namespace ht {

// Records are listed from the inside out: OfferReward comes before OfferPlayer, whose listRewards
// uses it, then GroupOffers, then OffersManager, and ProfileChallenge precedes the season, daily
// and task records that have a listChallenges. A new nested record belongs above its container.
// The arguments are the members' exact names, so odd spellings such as dificulty or backedOwned
// must stay in step with the headers. PlayerDataBase and PlayerDataRewards both expand
// HT_PLAYER_DATA_BASE_FIELDS, so a field added to that list reaches both at once, and only
// PlayerDataRewards adds lootboxes after it. A member left out of its list here takes no part in
// the record's JSON.
HT_JSON_RECORD(OffersManager::OfferReward, offerRewardType, idReward, amount, amountCost, backedOwned)
HT_JSON_RECORD(OffersManager::OfferPlayer, idOffer, offerType, listRewards, costType, amountCost, amountDiscount,
               amountCostFull, amountCostRemain, firstTimeDouble, purchased, hasSeen)
HT_JSON_RECORD(OffersManager::GroupOffers, listOffers, dateFinish, amountVideoRefresh)
HT_JSON_RECORD(OffersManager, headerOffer, eventOffer, battlePassOffer, specialOffer, soulPointsOffer,
               packSkinsOffer, exclusiveOffers, dailyOffers, lootboxOffers, packGems, packCoins)

HT_JSON_RECORD(ProfileChallenge, id, idChallenges, variable, progress, param1, param1Type, param2, param2Type, exp,
               dificulty, withBattlePass)
HT_JSON_RECORD(CharactersManager::PlayerCharacter, idCharacter, level, points, pointsRemainDay, totalGames,
               totalTrophies, maxRank)
HT_JSON_RECORD(CharactersManager, listKids, listHorrors)
HT_JSON_RECORD(ItemsManager::PlayerItem, idItem, frags, full, selected)
HT_JSON_RECORD(ItemsManager, listItems)
HT_JSON_RECORD(SeasonManager::LastSeasonInfo, idSeasons, level, exp, purchased)
HT_JSON_RECORD(SeasonManager::SeasonInfo, idSeasons, section, level, exp, purchased, nextLevelGems, nextSectionDate,
               listChallenges, listLevelsClaimed)
HT_JSON_RECORD(SeasonManager, lastSeason, currentSeason)
HT_JSON_RECORD(DailyChallenges, dateDaily, listChallenges)
HT_JSON_RECORD(BarAdsRewards::PlayerBarAdReward, type, idType, amount, claimed)
HT_JSON_RECORD(BarAdsRewards, dateBarAds, listRewards)
HT_JSON_RECORD(EmotesManager::EmotePlayer, itemType, idItems)
HT_JSON_RECORD(EmotesManager, listEmotes)
HT_JSON_RECORD(MailsManager::MailReward, type, idType, amount)
HT_JSON_RECORD(MailsManager::MailPlayer, idMail, idMailEvents, title, info, dateMail, viewed, claimed, removed,
               listRewards)
HT_JSON_RECORD(MailsManager, listMails)
HT_JSON_RECORD(DailyRewardsManager::DailyReward, type, idType, amount, claimState)
HT_JSON_RECORD(DailyRewardsManager, dateDailyReward, listRewards)
HT_JSON_RECORD(TaskManager, listChallenges)
HT_JSON_RECORD(LootboxKillsManager, state, kid, currentKills, maxKills, amountRefresh, amountKidRefresh, timeRefresh)
HT_JSON_RECORD(PlayerDataBase, HT_PLAYER_DATA_BASE_FIELDS)
HT_JSON_RECORD(PlayerDataRewards::LootboxReward, rewardType, idType, amount)
HT_JSON_RECORD(PlayerDataRewards::LootboxInfo, type, listRewards)
HT_JSON_RECORD(PlayerDataRewards, HT_PLAYER_DATA_BASE_FIELDS, lootboxes)

}  // namespace ht
