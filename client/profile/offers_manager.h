// OffersManager: the shop's offers for this player, in eleven groups, as the profile
// JSON carries them, and the repricing of an offer by the fragments already owned.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/foundation/json_record.h"
#include "simulation/model/game_info_data.h"

namespace ht {

class ItemsManager;

// The records below sit outside OffersManager so that lower layers (the
// client event hub) can name them in a declaration without this header.
enum class OfferType : int32_t {
  HeaderOffer = 0, EventOffer = 1, PackSkinOffer = 2, BattlePass = 3, WelcomePackOffer = 4,
  SpecialOffer = 5, SoulPointsOffer = 6, ExclusiveOffer = 7, SpecialSkin = 8, DailyOffer = 9,
  PackGems = 10, PackCoins = 11, Lootboxes = 12
};
enum class OfferCostType : int32_t { Money = 0, Gems = 1, Coins = 2, Videos = 3, Free = 4 };

struct OfferReward {
  GameInfoData::RewardType offerRewardType = GameInfoData::RewardType::Item;
  int32_t idReward = 0;    // item id for an item reward
  int32_t amount = 0;      // for an item: fragments
  int32_t amountCost = 0;  // this content's part of the offer's price
  bool backedOwned = false;  // the player owns the item complete
};
struct OfferPlayer {
  int32_t idOffer = 0;
  OfferType offerType = OfferType::HeaderOffer;
  std::vector<OfferReward> listRewards;
  OfferCostType costType = OfferCostType::Money;
  int32_t amountCost = 0, amountDiscount = 0, amountCostFull = 0, amountCostRemain = 0;
  bool firstTimeDouble = false, purchased = false, hasSeen = false;
};

class OffersManager {
 public:
  using OfferType = ht::OfferType;
  using CostType = OfferCostType;
  using OfferReward = ht::OfferReward;
  using OfferPlayer = ht::OfferPlayer;
  struct GroupOffers {
    std::vector<OfferPlayer> listOffers;
    std::string dateFinish;
    int32_t amountVideoRefresh = 0;
  };

  GroupOffers headerOffer, eventOffer, battlePassOffer, specialOffer, soulPointsOffer, packSkinsOffer,
      exclusiveOffers, dailyOffers, lootboxOffers, packGems, packCoins;

  // The first offer of the coin packs (of the lootbox offers) is free or paid by videos
  // and not taken yet.
  bool CoinsFreeAvailable() const;
  bool LootboxFreeAvailable() const;
  // The first special offer of that kind not taken yet; null when none.
  OfferPlayer* GetOfferByType(OfferType offerType);
  // The second special offer (the group holds at least two); null when it does not.
  OfferPlayer* GetSpecialOfferByUser();
  // Item contents cost only the fragments still missing; the offer's price follows.
  static void UpdateOffersByFrags(GroupOffers& groupOffers, const ItemsManager& itemsManager);
};

HT_JSON_RECORD_DECLARE(OffersManager::OfferReward)
HT_JSON_RECORD_DECLARE(OffersManager::OfferPlayer)
HT_JSON_RECORD_DECLARE(OffersManager::GroupOffers)
HT_JSON_RECORD_DECLARE(OffersManager)

}  // namespace ht
