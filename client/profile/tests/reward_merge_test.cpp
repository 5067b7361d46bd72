// Merging reward answers into the profile: balances, season values, items and their
// badges, kid points, lootboxes, offers after a purchase, analytics.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "client/foundation/events_manager.h"
#include "client/profile/tests/profile_fixture.h"

namespace ht {
namespace {

using ItemType = GameInfoData::ItemType;

// Merges reward answers into a profile with known starting values, then checks both the profile
// and what was reported outside it. Answers go in as JSON text through GetRewards or
// LoadAllRewards, while boxes and offers can also be applied directly. Screens and analytics are
// recorded by the shared HeadlessProfileScreens and HeadlessProfileAnalytics instances, and the
// exact counts expected of them need both to be empty when a test begins.
class RewardMergeTest : public test::ProfileTest {
 protected:
  RewardMergeTest() {
    // The expected gains are measured from these values, so changing one shifts results further
    // down: 12 gems sent against 10 held is a gain of 2.
    auto& data = player->data;
    data.gems = 10;
    data.coins = 200;
    data.soulPoints = 0;
    data.charactersManager.listKids = {{0, 1, 5, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0, 0}};
    data.seasonManager.currentSeason.level = 3;
    data.seasonManager.currentSeason.exp = 40;
    // Two items of the catalogue of known kinds.
    for (const auto& item : GameInfoManager::data().listItems) {
      // The first match in catalogue order is kept. The id stays -1 when the catalogue has no such
      // item, hence the checks for >= 0 in tests that build on it.
      if (skin < 0 && item.type == ItemType::Kid) skin = item.idItem;
      if (emote < 0 && item.type == ItemType::Emotes) emote = item.idItem;
    }
  }
  // A key that was never written reads as 0, the same as a badge count of zero.
  static int32_t Pref(const std::string& key) { return PlayerPrefs::GetInt(key, 0); }
  int32_t Needed(int32_t id) const { return GameInfoManager::data().GetFragsForItem(id); }
  int32_t skin = -1, emote = -1;
};

TEST_F(RewardMergeTest, BalancesAreReplacedOnlyWhenTheAnswerCarriesThem) {
  struct Case {
    std::string answer;
    int32_t gems, coins, soulPoints;
  };
  // The rows run in order on one profile, so each expectation builds on the row before: the coins
  // set to 0 in the third row are still 0 in the fourth. A null balance is treated like an absent
  // one.
  const std::vector<Case> cases{
      {R"({"gems":15,"coins":250,"soulPoints":3})", 15, 250, 3},
      {R"({"itemsManager":{"listItems":[]}})", 15, 250, 3},  // no balance: nothing wiped
      {R"({"coins":0})", 15, 0, 3},                           // a balance of 0 that is sent is 0
      {R"({"gems":null,"soulPoints":1})", 15, 0, 1},
  };
  int gemsEvents = 0;
  EventsManager::OnChangeGems.Subscribe({this, 1, [&](int32_t) { ++gemsEvents; }});
  for (const Case& c : cases) {
    ASSERT_TRUE(player->GetRewards(c.answer, false, false).has_value()) << c.answer;
    EXPECT_EQ(player->data.gems, c.gems) << c.answer;
    EXPECT_EQ(player->data.coins, c.coins) << c.answer;
    EXPECT_EQ(player->data.soulPoints, c.soulPoints) << c.answer;
  }
  // The handler is named by its owner and number, without the callback. It has to go before the
  // test returns because it refers to the local gemsEvents.
  EventsManager::OnChangeGems.Unsubscribe({this, 1, nullptr});
  // The event comes once per merged answer, not once per change: only the first of the four
  // answers moves the gems, from 10 to 15.
  EXPECT_EQ(gemsEvents, 4);
  // An answer that does not parse changes nothing.
  EXPECT_FALSE(player->GetRewards("{\"gems\":", false, false).has_value());
  // Valid JSON with a value of the wrong type is refused just like broken text.
  EXPECT_FALSE(player->GetRewards(R"({"gems":"many"})", false, false).has_value());
  EXPECT_EQ(player->data.gems, 15);
}

TEST_F(RewardMergeTest, SeasonValuesOnlyWhenAskedAndCarried) {
  // The second argument decides whether season values are taken; with false the level stays at 3
  // although the answer says 4.
  player->GetRewards(R"({"seasonManager":{"currentSeason":{"level":4,"exp":5,"nextLevelGems":9}}})", false, false);
  EXPECT_EQ(player->data.seasonManager.currentSeason.level, 3);
  player->GetRewards(R"({"seasonManager":{"currentSeason":{"level":4,"exp":5}}})", true, false);
  EXPECT_EQ(player->data.seasonManager.currentSeason.level, 4);
  EXPECT_EQ(player->data.seasonManager.currentSeason.exp, 5);
  // The 9 came only with the answer whose season values were not taken, so it must not show up
  // here.
  EXPECT_EQ(player->data.seasonManager.currentSeason.nextLevelGems, 0);
  // A level-up with less experience in the new level reports a negative gain.
  const auto& events = HeadlessProfileAnalytics::Instance().events;
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().itemCategory, "EXPERIENCE");
  // The 40 was earned in level 3 and the 5 belongs to level 4; the plain difference is reported,
  // -35.
  EXPECT_EQ(events.back().value, 5 - 40);
}

TEST_F(RewardMergeTest, ItemsAreMergedAndMarkedNewOnce) {
  ASSERT_GE(skin, 0);
  ASSERT_GE(emote, 0);
  // Doubled braces are literal braces to fmt; the two single pairs take the item ids.
  const std::string answer = fmt::format(R"({{"itemsManager":{{"listItems":[{{"idItem":{},"frags":3,"full":false}},
      {{"idItem":{},"frags":1,"full":true,"selected":true}}]}}}})", skin, emote);
  player->GetRewards(answer, false, false);
  const auto& skinItem = GameInfoManager::GetItem(skin);
  EXPECT_EQ(player->data.itemsManager.GetItemFrags(skin), 3);
  EXPECT_TRUE(player->data.itemsManager.HasItemFull(emote));
  // This mark is stored as a float, so it is read with GetFloat and not through Pref.
  EXPECT_EQ(PlayerPrefs::GetFloat(fmt::format("IDNEWITEM{}", skin)), 1.0f);
  EXPECT_EQ(Pref(fmt::format("TYPENEWITEM_0_{}", skinItem.idType)), 1);
  EXPECT_EQ(Pref("CHARACTERSKINS"), 1);
  EXPECT_EQ(Pref("ITEMSKINS"), 1);
  // The same item again counts for the badges and analytics but is not new again.
  player->data.itemsManager.GetItem(skin)->selected = true;
  player->GetRewards(fmt::format(R"({{"itemsManager":{{"listItems":[{{"idItem":{},"frags":5}}]}}}})", skin), false,
                     false);
  EXPECT_EQ(Pref("CHARACTERSKINS"), 2);
  EXPECT_EQ(Pref(fmt::format("TYPENEWITEM_0_{}", skinItem.idType)), 1);
  EXPECT_EQ(player->data.itemsManager.GetItemFrags(skin), 5);
  EXPECT_TRUE(player->data.itemsManager.GetItem(skin)->selected);
  int skinEvents = 0;
  // Searching with rfind at position 0 is a test for the beginning of the text. One matching event
  // for each of the two answers makes 2.
  for (const auto& e : HeadlessProfileAnalytics::Instance().events)
    if (e.itemCategory.rfind("SKIN", 0) == 0) ++skinEvents;
  EXPECT_EQ(skinEvents, 2);
}

TEST_F(RewardMergeTest, LootboxFragmentsAndKidPointsAreCountedOnce) {
  ASSERT_GE(skin, 0);
  player->data.itemsManager.listItems = {{skin, 2, false, false}};
  // The answer carries the absolute values that already include what the box held.
  const std::string answer = fmt::format(
      R"({{"gems":10,"coins":200,"itemsManager":{{"listItems":[{{"idItem":{0},"frags":6}}]}},
         "charactersManager":{{"listKids":[{{"idCharacter":0,"points":9}}]}},
         "lootboxes":[{{"type":1,"listRewards":[{{"rewardType":0,"idType":{0},"amount":4}},
                                               {{"rewardType":3,"idType":0,"amount":4}},
                                               {{"rewardType":2,"idType":-1,"amount":50}}]}}]}})",
      skin);
  player->GetRewards(answer, false, true);
  // The 2 fragments owned plus the box's 4 are the 6 that was sent; adding the box again would
  // give 10. In the same way kid 0 has 5 + 4 = 9 points, not 13.
  EXPECT_EQ(player->data.itemsManager.GetItemFrags(skin), 6);
  EXPECT_EQ(player->data.charactersManager.GetKid(0)->points, 9);
  EXPECT_EQ(player->data.coins, 200);  // the box's coins are in the answer's balance
  auto& screens = HeadlessProfileScreens::Instance();
  ASSERT_EQ(screens.lootboxesOpened.size(), 1u);
  EXPECT_EQ(screens.soulPointsOpened, 0);

  // A box applied on its own adds what it holds; resources only when claimed.
  const PlayerDataRewards::LootboxInfo box{GameInfoData::LootboxType::Free,
                                           {{GameInfoData::RewardType::Item, skin, Needed(skin)},
                                            {GameInfoData::RewardType::Item, -3, 5},
                                            {GameInfoData::RewardType::SoulPoints, 1, 7},
                                            {GameInfoData::RewardType::Gems, -1, 5}}};
  // With false the fragments and kid points are added but the box's 5 gems are not; the call with
  // true below takes the gems from 10 to 15.
  player->GetLootbox(box, false);
  EXPECT_EQ(player->data.itemsManager.GetItemFrags(skin), 6 + Needed(skin));
  // The total of 6 + Needed passes what the catalogue asks for, so full is set although no answer
  // or box said so.
  EXPECT_TRUE(player->data.itemsManager.HasItemFull(skin));
  EXPECT_FALSE(player->data.itemsManager.HasItem(-3));  // a negative id is skipped
  // For soul points the reward's second value is the kid's id: kid 1 goes from 0 to 7.
  EXPECT_EQ(player->data.charactersManager.GetKid(1)->points, 7);
  EXPECT_EQ(player->data.gems, 10);
  player->GetLootbox(box, true);
  EXPECT_EQ(player->data.gems, 15);
}

TEST_F(RewardMergeTest, GenericSoulPointsOpenTheirScreenInsteadOfTheLootbox) {
  player->GetRewards(R"({"soulPoints":30,"lootboxes":[{"type":0,"listRewards":[{"rewardType":2,"amount":9}]}]})",
                     false, true);
  auto& screens = HeadlessProfileScreens::Instance();
  // The answer raises soulPoints from 0 to 30 and also carries a box, yet one screen opens, not
  // two.
  EXPECT_EQ(screens.soulPointsOpened, 1);
  EXPECT_TRUE(screens.lootboxesOpened.empty());
}

TEST_F(RewardMergeTest, AllGainsShownInOneScreenThenTheCallbacks) {
  std::vector<std::string> order;
  player->LoadAllRewards(fmt::format(R"({{"gems":12,"coins":100,"itemsManager":{{"listItems":[{{"idItem":{}}}]}}}})",
                                     emote),
                         [&] { order.push_back("simple"); }, [&] { order.push_back("callback"); });
  auto& shown = HeadlessProfileScreens::Instance().rewardsShown;
  ASSERT_EQ(shown.size(), 1u);
  // Entries hold the gain, not the new balance. Coins fell from 200 to 100 and get no entry. An
  // item sent with only its id counts as 1, and a balance has -1 in place of an id.
  EXPECT_EQ(shown[0], (std::vector<RewardEntry>{{GameInfoData::RewardType::Gems, 2, -1},
                                                {GameInfoData::RewardType::Item, 1, emote}}));
  EXPECT_EQ(order, (std::vector<std::string>{"simple", "callback"}));
  // Nothing gained: only the callback, no screen.
  player->LoadAllRewards(R"({"gems":12,"coins":100})", [&] { order.push_back("simple"); },
                         [&] { order.push_back("callback"); });
  // The same balances again are a gain of 0. The variable is a reference to the live list, so a
  // second screen would be seen here.
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_EQ(order.back(), "callback");
  // Two entries from the first call and one from the second: the simple callback did not run
  // again.
  EXPECT_EQ(order.size(), 3u);
}

TEST_F(RewardMergeTest, OfferRecordAfterAPurchase) {
  using OfferType = OffersManager::OfferType;
  using CostType = OffersManager::CostType;
  struct Case {
    OfferType type;
    CostType cost;
    int32_t remain;
    CostType costAfter;
    int32_t remainAfter;
    bool purchased;
  };
  // A remaining count goes down by one and stops at 0. Using up the last one marks the offer
  // purchased, as in the second row. Two rows start at 0 and end differently: the daily offer
  // becomes purchased, the gem pack does not.
  const std::vector<Case> cases{
      {OfferType::PackCoins, CostType::Free, 3, CostType::Videos, 2, false},  // free becomes a video offer
      {OfferType::Lootboxes, CostType::Videos, 1, CostType::Videos, 0, true},
      {OfferType::PackGems, CostType::Money, 0, CostType::Money, 0, false},
      {OfferType::DailyOffer, CostType::Coins, 0, CostType::Coins, 0, true},
  };
  for (const Case& c : cases) {
    OffersManager::OfferPlayer offer;
    offer.idOffer = 7;
    offer.offerType = c.type;
    offer.costType = c.cost;
    offer.amountCostRemain = c.remain;
    offer.firstTimeDouble = true;
    offer.listRewards = {{GameInfoData::RewardType::Coins, -1, 100, 0, false}};
    // The offer is changed in place, so the checks below read the same object that was passed in.
    player->RewardsOffer(offer, {});
    EXPECT_EQ(offer.costType, c.costAfter) << static_cast<int>(c.type);
    EXPECT_EQ(offer.amountCostRemain, c.remainAfter) << static_cast<int>(c.type);
    EXPECT_EQ(offer.purchased, c.purchased) << static_cast<int>(c.type);
    // The first-time bonus is used up by every purchase here, also where the offer itself stays
    // open.
    EXPECT_FALSE(offer.firstTimeDouble);
  }
  // The source joins the offer type and the id padded to two digits, 7 becoming 07. It holds the
  // last case because each purchase overwrites it.
  EXPECT_EQ(HeadlessProfileAnalytics::Instance().source, "DailyOffer07");
  EXPECT_EQ(HeadlessProfileScreens::Instance().offersShown.size(), 4u);

  // Contents the player owns complete are marked, and the mark stays.
  player->data.itemsManager.listItems = {{skin, 99, true, false}};
  OffersManager::GroupOffers group;
  // One default offer, so that index 0 exists before its rewards are set.
  group.listOffers = {{}};
  group.listOffers[0].listRewards = {{GameInfoData::RewardType::Item, skin, 1, 0, false},
                                     {GameInfoData::RewardType::Item, emote, 1, 0, false}};
  player->BakedRewards(group);
  EXPECT_TRUE(group.listOffers[0].listRewards[0].backedOwned);
  // The emote is not in the owned list, so only the complete skin gets the mark.
  EXPECT_FALSE(group.listOffers[0].listRewards[1].backedOwned);
  player->data.itemsManager.listItems.clear();
  player->BakedRewards(group);
  EXPECT_TRUE(group.listOffers[0].listRewards[0].backedOwned);
}

}  // namespace
}  // namespace ht
