// Trophies, league ranks, the trophy road and the catalogue-backed profile queries.
#include <gtest/gtest.h>

#include "client/profile/tests/profile_fixture.h"

namespace ht {
namespace {

using RewardType = PlayerDataBase::RewardType;
using Rank = GameInfoData::EconomyRank;

class RanksTest : public test::ProfileTest {
 protected:
  // A road of league entries (playerTrophies, charTrophies, rewards, lastLootbox).
  static void Road(std::vector<std::array<int32_t, 4>> entries) {
    auto& ranks = GameInfoManager::data().economy.ranks;
    ranks.clear();
    for (const auto& e : entries) {
      Rank r;
      r.playerTrophies = e[0];
      r.charTrophies = e[1];
      r.rewards = e[2];
      r.lastLootbox = e[3];
      ranks.push_back(r);
    }
  }
};

TEST_F(RanksTest, CharacterRankOnTheRoad) {
  Road({{0, 10, 1, 0}, {100, 30, 1, 0}, {200, 60, 1, 0}});
  struct Case {
    int32_t trophies, rank, left, next;
  };
  for (const Case& c : std::vector<Case>{{0, 0, 0, 10},
                                         {9, 0, 9, 10},
                                         {10, 1, 0, 20},  // exactly on a step is past it
                                         {29, 1, 19, 20},
                                         {30, 2, 0, 0},   // the last step is the cap
                                         {500, 2, 0, 0}}) {
    int32_t left = -1, next = -1;
    EXPECT_EQ(CharactersManager::GetRank(c.trophies, left, next), c.rank) << c.trophies;
    EXPECT_EQ(left, c.left) << c.trophies;
    EXPECT_EQ(next, c.next) << c.trophies;
  }
  Road({});
  EXPECT_EQ(CharactersManager::GetRank(50), 0);
  Road({{0, 10, 1, 0}});
  EXPECT_EQ(CharactersManager::GetRank(50), 0);
}

TEST_F(RanksTest, LeagueRankAndMatchTrophies) {
  Road({{0, 0, 1, 0}, {100, 0, 1, 0}, {300, 0, 1, 0}});
  struct Case {
    int32_t trophies, league, rest;
  };
  for (const Case& c : std::vector<Case>{{0, 1, 0}, {99, 1, 99}, {100, 2, 0}, {350, 3, 50}}) {
    int32_t rest = -1;
    EXPECT_EQ(PlayerManager::GetRank(c.trophies, rest), c.league) << c.trophies;
    EXPECT_EQ(rest, c.rest) << c.trophies;
  }
  Road({{10, 0, 1, 0}});
  int32_t rest = -1;
  EXPECT_EQ(PlayerManager::GetRank(5, rest), 0);
  EXPECT_EQ(rest, 5);  // no league reached: all trophies are the rest

  // x = 13 - place - league; x when positive, x - 1 otherwise.
  Road({{50, 0, 1, 0}, {100, 0, 1, 0}});  // league 0 below 50 trophies, 2 from 100
  struct Cup {
    int32_t trophies, place, cups;
  };
  for (const Cup& c : std::vector<Cup>{{0, 1, 12}, {0, 12, 1}, {0, 13, -1}, {120, 12, -2}, {120, 11, -1},
                                       {120, 13, -3}, {120, 1, 10}})
    EXPECT_EQ(CharactersManager::CalculateCharacterCups(c.trophies, c.place), c.cups)
        << c.trophies << " trophies, place " << c.place;
}

TEST_F(RanksTest, FinishedMatchCountsGamesAndSoloTrophiesNeverBelowZero) {
  Road({{50, 0, 1, 0}});
  CharactersManager characters;
  characters.listKids = {{0, 1, 0, 0, 0, 1, 0}, {1, 1, 0, 0, 0, 0, 0}};
  characters.CharacterFinishGame(0, 13, 1, 0);  // solo, 13th: -1 trophy
  EXPECT_EQ(characters.GetKid(0)->totalTrophies, 0);
  characters.CharacterFinishGame(0, 13, 0, 0);  // would go to -1
  EXPECT_EQ(characters.GetKid(0)->totalTrophies, 0);
  characters.CharacterFinishGame(1, 1, 0, 1);  // duos: only the game
  EXPECT_EQ(characters.GetKid(1)->totalTrophies, 0);
  EXPECT_EQ(characters.GetKid(0)->totalGames, 2);
  EXPECT_EQ(characters.GetKid(1)->totalGames, 1);
}

TEST_F(RanksTest, TrophyRoadStepsKindsAndProgress) {
  // 4 steps of 25 up to 100, an entry without steps, then 2 steps of 50 up to 200 ending in a special box.
  Road({{100, 0, 4, 0}, {150, 0, 0, 0}, {200, 0, 2, 2}});
  struct Case {
    int32_t claim, trophies;
    RewardType kind;
    int32_t current, max;
  };
  const std::vector<Case> cases{
      {0, 10, RewardType::Coins, 10, 25},
      {1, 10, RewardType::GenericSoulPoints, -15, 25},  // still short of the step's start
      {2, 60, RewardType::FreeBox, 10, 25},
      {3, 100, RewardType::FreeBox, 25, 25},  // the entry's last step: its box (lastLootbox 0)
      {4, 120, RewardType::Coins, 20, 50},    // the rotation starts again with the next entry
      {5, 400, RewardType::SpecialBox, 50, 50},
  };
  for (const Case& c : cases) {
    player->data.lastRankClaim = c.claim;
    player->data.charactersManager.listKids = {{0, 1, 0, 0, 0, c.trophies, 0}};
    RewardType kind = RewardType::Item;
    int32_t current = -99, max = -99;
    player->GetNextRankReward(kind, current, max);
    EXPECT_EQ(kind, c.kind) << "step " << c.claim;
    EXPECT_EQ(current, c.current) << "step " << c.claim;
    EXPECT_EQ(max, c.max) << "step " << c.claim;
  }
  // Past the road's end only the kind is written.
  player->data.lastRankClaim = 6;
  RewardType kind = RewardType::Item;
  int32_t current = -99, max = -99;
  player->GetNextRankReward(kind, current, max);
  EXPECT_EQ(current, -99);
  EXPECT_EQ(max, -99);
  EXPECT_EQ(kind, RewardType::GenericSoulPoints);

  EXPECT_EQ(PlayerManager::GetNextRotateRankReward(RewardType::Gems), RewardType::Coins);
  EXPECT_EQ(PlayerManager::GetNextRotateRankReward(RewardType::SpecialBox), RewardType::SpecialBox);
}

TEST_F(RanksTest, OfferPriceFollowsTheFragmentsOwned) {
  auto& info = GameInfoManager::data();
  const auto& item = info.listItems.at(20);
  const int32_t needed = info.GetFragsForItemRarity(static_cast<int32_t>(item.rarity));
  const int32_t cost = info.GetItemCost(static_cast<int32_t>(item.rarity), static_cast<int32_t>(item.type));
  ASSERT_GT(needed, 3);
  ItemsManager items;
  items.listItems = {{20, 3, false, false}, {21, 999, true, false}};
  OffersManager::GroupOffers group;
  OffersManager::OfferPlayer offer;
  offer.amountDiscount = 25;
  offer.listRewards = {{GameInfoData::RewardType::Item, 20, 0, 0, false},
                       {GameInfoData::RewardType::Item, 21, 5, 11, false},  // owned complete: kept
                       {GameInfoData::RewardType::Coins, -1, 100, 7, false}};
  OffersManager::OfferPlayer coinsOnly;
  coinsOnly.amountCost = 33;
  coinsOnly.listRewards = {{GameInfoData::RewardType::Coins, -1, 100, 7, false}};
  group.listOffers = {offer, coinsOnly};
  OffersManager::UpdateOffersByFrags(group, items);
  const auto& priced = group.listOffers[0];
  EXPECT_EQ(priced.listRewards[0].amount, needed - 3);
  EXPECT_EQ(priced.listRewards[0].amountCost, cost * (needed - 3) / needed);
  EXPECT_EQ(priced.listRewards[1].amountCost, 11);
  const int32_t sum = cost * (needed - 3) / needed + 11 + 7;
  EXPECT_EQ(priced.amountCostFull, sum);
  EXPECT_EQ(priced.amountCost, static_cast<int32_t>(std::nearbyint(0.75f * static_cast<float>(sum))));
  EXPECT_EQ(group.listOffers[1].amountCost, 33);  // no item: the price stays

  // The worked example: 10 fragments at 100, 3 owned: 70 for 7; 25 % off 70 is 52 (52.5 to even).
  auto& rarity = info.economy.rarityCost.at(static_cast<size_t>(item.rarity));
  rarity.frags = 10;
  rarity.skin = 100;  // the price of a kid skin of that rarity
  info.listItems[20].type = GameInfoData::ItemType::Kid;
  group.listOffers = {offer};
  group.listOffers[0].listRewards.resize(1);
  OffersManager::UpdateOffersByFrags(group, items);
  EXPECT_EQ(group.listOffers[0].listRewards[0].amount, 7);
  EXPECT_EQ(group.listOffers[0].listRewards[0].amountCost, 70);
  EXPECT_EQ(group.listOffers[0].amountCost, 52);
}

TEST_F(RanksTest, SeasonAndSkinQueries) {
  auto& season = player->data.seasonManager;
  season.currentSeason.idSeasons = 0;
  const auto& rewards = GameInfoManager::data().listSeasons.at(0).rewards;
  ASSERT_GE(rewards.size(), 3u);
  EXPECT_EQ(season.GetExpLevel(1000), rewards.back().exp);  // beyond the last: the last reward's exp
  // Nothing claimed, level 2: the free rewards below index 2 are waiting, plus the gems
  // reward once the level reaches nextLevelGems.
  season.currentSeason.level = 2;
  season.currentSeason.nextLevelGems = 5;
  int32_t freeBelow = 0;
  for (size_t i = 0; i < 2; ++i) freeBelow += rewards[i].isFree ? 1 : 0;
  EXPECT_EQ(season.GetAvailableRewards(), freeBelow);
  season.currentSeason.nextLevelGems = 2;
  EXPECT_EQ(season.GetAvailableRewards(), freeBelow + 1);
  season.currentSeason.listLevelsClaimed = {rewards[0].level};
  EXPECT_FALSE(season.CanClaimReward(0));

  // Nothing equipped: the default skins and weapons.
  player->data.itemsManager.listItems.clear();
  EXPECT_EQ(player->data.itemsManager.GetSkinKid(), 0);
  EXPECT_EQ(player->data.itemsManager.GetSkinHorror(), 4);
  EXPECT_EQ(player->data.itemsManager.GetSkinBagpack(), 13);
  EXPECT_EQ(player->data.itemsManager.GetSkinWeapons(), (std::vector<int32_t>{5, 6, 7, 8, 9, 385}));
  EXPECT_EQ(player->data.itemsManager.GetWeaponSkins(), (std::vector<int32_t>{5, 6, 7, 8, 9, 385}));
  // Two equipped ranged items of one kind: the later one in the owned list wins.
  std::vector<int32_t> rangedOfKind;
  for (const auto& item : GameInfoManager::data().listItems)
    if (item.type == GameInfoData::ItemType::WeaponRanged && item.idType == 2) rangedOfKind.push_back(item.idItem);
  if (rangedOfKind.size() >= 2) {
    player->data.itemsManager.listItems = {{rangedOfKind[1], 1, true, true}, {rangedOfKind[0], 1, true, true}};
    EXPECT_EQ(player->data.itemsManager.GetSkinWeapons()[2], rangedOfKind[0]);
    EXPECT_EQ(player->data.itemsManager.GetWeaponSkins()[2], rangedOfKind[0]);  // first in catalogue order
  }
}

}  // namespace
}  // namespace ht
