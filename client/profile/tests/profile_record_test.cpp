// The profile record's JSON layout and the way a whole profile is read onto it.
#include <gtest/gtest.h>

#include "client/foundation/json_helpers.h"
#include "client/online/player_requests.h"
#include "client/profile/player_data_base.h"

namespace ht {
namespace {

// Checks the profile record by itself: default records are written with JsonText and parsed back
// into ordered JSON, so key names and key order can both be compared. Partial profile texts are
// then laid over one record with JsonOverwrite to show what a later text replaces and what it
// keeps. The remaining tests fill the lists by hand and ask the record's own queries, or read a
// reply in one go with JsonRead.
std::vector<std::string> Keys(const OrderedJson& j) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : j.items()) keys.push_back(key);
  return keys;
}

TEST(ProfileRecord, KeysAreTheFieldNamesInDeclarationOrder) {
  const OrderedJson profile = ParseJson(JsonText(PlayerDataBase{}));
  // Compared by position: a field that is added, removed, renamed or moved in the record fails
  // here, so this list has to change together with the record.
  const std::vector<std::string> expected{
      "culture", "deviceID", "guid", "account", "nickName", "coins", "gems", "soulPoints", "amountAds", "seeBoxAds",
      "totalGems", "totalCoins", "totalHPLevels", "payer", "allowInvites", "allowParty", "claimRateus",
      "kidSelected", "horrorSelected", "tutorialGame", "coinsRemainDay", "expRemainDay", "matchsRemainExp",
      "lastRankClaim", "lastRankShow", "totalGames", "totalVictories", "totalKills", "charactersManager",
      "itemsManager", "seasonManager", "dailyChallenges", "barAdsRewards", "offersManager", "emotesManager",
      "mailsManager", "dailyRewardsManager", "friendsManager", "taskManager", "lootboxKillsManager"};
  EXPECT_EQ(Keys(profile), expected);
  // The spellings the backend uses, letter for letter.
  EXPECT_TRUE(ParseJson(JsonText(ProfileChallenge{})).contains("dificulty"));
  EXPECT_TRUE(ParseJson(JsonText(OffersManager::OfferReward{})).contains("backedOwned"));
  EXPECT_TRUE(profile["friendsManager"].contains("TeamId"));
  EXPECT_EQ(profile["friendsManager"].size(), 7u);  // the pending invitation stays out
  EXPECT_EQ(Keys(profile["offersManager"]),
            (std::vector<std::string>{"headerOffer", "eventOffer", "battlePassOffer", "specialOffer",
                                      "soulPointsOffer", "packSkinsOffer", "exclusiveOffers", "dailyOffers",
                                      "lootboxOffers", "packGems", "packCoins"}));
  const OrderedJson rewards = ParseJson(JsonText(PlayerDataRewards{}));
  // One more than the 40 profile keys listed above.
  EXPECT_EQ(rewards.size(), 41u);
  EXPECT_EQ(Keys(rewards).back(), "lootboxes");
}

TEST(ProfileRecord, AWholeProfileIsReadOntoTheRecordKeyByKey) {
  PlayerDataBase data;
  // Sets the ground for the second text, which moves coins from 5 to 9 and exp from 10 to 3 but
  // names neither guid nor level.
  JsonOverwrite(R"({"guid":"ABC","coins":5,"mailsManager":{"listMails":[{"idMail":1},{"idMail":2}]},
                    "seasonManager":{"currentSeason":{"level":4,"exp":10}}})",
                data);
  // A later profile without mails keeps them; nested records keep what is absent.
  JsonOverwrite(R"({"coins":9,"seasonManager":{"currentSeason":{"exp":3}},
                    "lootboxKillsManager":{"state":1,"kid":7}})", data);
  EXPECT_EQ(data.guid, "ABC");
  EXPECT_EQ(data.coins, 9);
  EXPECT_EQ(data.mailsManager.listMails.size(), 2u);
  EXPECT_EQ(data.seasonManager.currentSeason.level, 4);
  EXPECT_EQ(data.seasonManager.currentSeason.exp, 3);
  EXPECT_EQ(data.lootboxKillsManager.state, LootboxKillsManager::LootboxKillsState::Open);
  EXPECT_EQ(static_cast<int32_t>(data.lootboxKillsManager.kid), 7);  // kept as it came
  // A list that is present replaces the whole list.
  JsonOverwrite(R"({"mailsManager":{"listMails":[]}})", data);
  // An absent key and an empty list differ: the text without mails kept both of them, this one
  // removes them.
  EXPECT_TRUE(data.mailsManager.listMails.empty());
}

TEST(ProfileRecord, RecordQueriesThatNeedNoCatalogue) {
  PlayerDataBase data;
  // The braces fill a kid by position: the id comes first, the games fifth, the trophies sixth.
  // Trophies add up to 10 + 7 + 0 = 17, and kids 1 and 2 tie at 5 games.
  data.charactersManager.listKids = {{0, 1, 0, 0, 3, 10, 0}, {1, 1, 0, 0, 5, 7, 0}, {2, 1, 0, 0, 5, 0, 0}};
  EXPECT_EQ(data.totalTrophies(), 17);
  EXPECT_EQ(data.charactersManager.GetKidMostGames(), 1);  // a tie goes to the first
  data.charactersManager.listKids = {{0, 1, 0, 0, 0, 0, 0}};
  EXPECT_EQ(data.charactersManager.GetKidMostGames(), 0);

  ProfileChallenge passOnly{.variable = 3, .progress = 3, .withBattlePass = true};
  // Progress 3 has reached variable 3. Whether the challenge also counts as claimed depends on the
  // argument while withBattlePass is set.
  EXPECT_TRUE(passOnly.Finished());
  EXPECT_FALSE(passOnly.Claimed(false));
  EXPECT_TRUE(passOnly.Claimed(true));

  // An empty list counts as all claimed, so true does not prove that anything was ever collected.
  EXPECT_TRUE(TaskManager{}.AllClaimed());
  EXPECT_TRUE(DailyRewardsManager{}.AllClaimed());
  TaskManager tasks;
  tasks.listChallenges = {{.variable = 1, .progress = 1, .withBattlePass = true}};  // claimed, not pass-only
  // Progress 1 of 1 would be ready to collect, but the claimed mark takes it out of the waiting
  // rewards.
  EXPECT_FALSE(tasks.HasRewards());
  EXPECT_TRUE(tasks.AllClaimed());

  EmotesManager emotes;
  // Slot 1 is free because its type is None, even though it still carries the id 21.
  emotes.listEmotes = {{GameInfoData::ItemType::Emotes, 20}, {GameInfoData::ItemType::None, 21},
                       {GameInfoData::ItemType::Dances, 22}};
  EXPECT_EQ(emotes.GetFirstFreeIndex(), 1);
  EXPECT_EQ(emotes.GetEmotes(), std::vector<int32_t>{20});
  EXPECT_EQ(emotes.GetGestures(), (std::vector<int32_t>{20, 22}));  // the empty slot counts for nothing
  emotes.listEmotes[1].itemType = GameInfoData::ItemType::Graffitis;
  // A caller cannot take 0 as proof that slot 0 is empty.
  EXPECT_EQ(emotes.GetFirstFreeIndex(), 0);  // all filled: the first slot, never -1

  ItemsManager items;
  items.listItems = {{7, 3, true, true}};
  EXPECT_FALSE(items.HasItemSelected(8, false));  // not owned
  // False means the id was already owned and was merged; true, as for item 8 below, means a new
  // entry. The fragments are replaced, not added: 3 becomes 9, not 12.
  EXPECT_FALSE(items.AddItemFrags({7, 9, true, false}));
  EXPECT_TRUE(items.GetItem(7)->selected);  // a merge keeps what is equipped
  EXPECT_EQ(items.GetItemFrags(7), 9);
  EXPECT_TRUE(items.AddItemFrags({8, 1, false, false}));
}

TEST(ProfileRecord, LootboxKillsReplyReadsItsLootbox) {
  const auto reply = JsonRead<PlayerRequests::ResponseLootboxKills>(
      R"({"refreshTime":"2025-01-02 00:00:00","kid":2,"maxKills":10,
          "lootbox":{"type":3,"listRewards":[{"rewardType":0,"idType":12,"amount":5}]}})");
  EXPECT_EQ(reply.kid, 2);
  // The reply has no amountRefresh, and the missing key reads as 0 without failing the read.
  EXPECT_EQ(reply.amountRefresh, 0);
  EXPECT_EQ(reply.lootbox.type, GameInfoData::LootboxType::Mystic);
  ASSERT_EQ(reply.lootbox.listRewards.size(), 1u);
  EXPECT_EQ(reply.lootbox.listRewards[0].idType, 12);
}

}  // namespace
}  // namespace ht
