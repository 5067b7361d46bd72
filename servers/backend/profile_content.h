// ProfileContent: the backend's authored offers and rewards (catalogue/offers_rewards.json
// of the data folder): every shop offer with its price and contents and the group it is
// shown in, the daily offers' rotation, the daily login calendar, the video-gift bar,
// the beginner tasks, the welcome mail, what a new profile owns, and the small amounts
// and limits of the claims and friend lists.
//
// The offers are the backend's own price records: what a player pays is priced from
// here and the catalogue, never from what a client sends. Daily offers rotate by the
// server's day: day n shows `dailyOffersPerDay` offers of the daily pool starting at
// n × dailyOffersPerDay (wrapping).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ht {

struct ProfileContent {
  struct Reward {
    int32_t type = 0, idType = 0, amount = 0;  // GameInfoData::RewardType
  };
  struct OfferReward {
    int32_t offerRewardType = 0, idReward = 0, amount = 0, amountCost = 0;
  };
  struct Offer {
    int32_t idOffer = 0;
    std::string group;  // the OffersManager group name ("headerOffer", "dailyOffers", ...)
    int32_t offerType = 0, costType = 0, amountCost = 0, amountDiscount = 0;
    std::vector<OfferReward> listRewards;
  };
  struct Task {
    int32_t id = 0, idChallenges = 0, variable = 0, dificulty = 0, exp = 0;
  };
  struct Mail {
    int32_t idMail = 0, idMailEvents = 0;
    std::string title, info;
    std::vector<Reward> listRewards;
  };
  struct StarterItem {
    int32_t idItem = 0;
    bool selected = false;
  };

  std::vector<Offer> offers;
  int32_t dailyOffersPerDay = 3, dailyOfferVideoRefreshes = 2;
  std::vector<Reward> dailyRewards, barAds;
  std::vector<Task> tasks;
  // The daily missions a new profile starts with (parameters none).
  std::vector<Task> dailyMissions;
  std::vector<Mail> mails;
  std::vector<StarterItem> starterItems;
  int32_t emoteSlots = 4, rateUsGems = 20, adsForGiftBox = 5, adsPerDay = 30;
  int32_t killsLootboxType = 1, killsLootboxWaitHours = 4, killsKidRefreshesPerDay = 3;
  int32_t friendGiftItem = 163, maxFriends = 100, maxInvites = 50, suggestedPlayers = 10;

  const Offer* FindOffer(int32_t idOffer) const;
  // The daily pool's offers shown on a day (days counted from 1970-01-01).
  std::vector<const Offer*> DailyOffersOf(int64_t dayNumber) const;

  // Reads the file; false with the reason (the file's name and what is wrong).
  bool Load(const std::filesystem::path& file, std::string& error);
  static constexpr const char* kFile = "catalogue/offers_rewards.json";
};

// Days since 1970-01-01 of a "yyyy-MM-dd" text; -1 when it does not read.
int64_t DayNumber(const std::string& day);

}  // namespace ht
