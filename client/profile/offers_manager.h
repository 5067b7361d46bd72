// The player's offers. For now only what the client event hub passes through: the offer
// record and the offer kinds.
#pragma once

#include <cstdint>

namespace ht {

class OffersManager {
 public:
  enum class OfferType : int32_t {
    HeaderOffer = 0, EventOffer = 1, PackSkinOffer = 2, BattlePass = 3, WelcomePackOffer = 4,
    SpecialOffer = 5, SoulPointsOffer = 6, ExclusiveOffer = 7, SpecialSkin = 8, DailyOffer = 9,
    PackGems = 10, PackCoins = 11, Lootboxes = 12
  };

  // One offer of the player.
  struct OfferPlayer {
    int32_t idOffer = 0;
    OfferType offerType = OfferType::HeaderOffer;
  };
};

}  // namespace ht
