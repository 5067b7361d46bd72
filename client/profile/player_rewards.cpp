// PlayerManager: merging granted rewards into the profile.
#include <fmt/format.h>

#include "client/foundation/events_manager.h"
#include "client/foundation/json_helpers.h"
#include "client/profile/game_info_manager.h"
#include "client/profile/player_manager.h"
#include "platform/engine/log.h"
#include "platform/engine/preferences.h"

namespace ht {

namespace {

using RewardType = GameInfoData::RewardType;
using ItemType = GameInfoData::ItemType;

// An item's id is its position in listItems, so the lookup is a bounds check and an index. The
// negative test comes first because a negative id cast to size_t turns into a huge number. An id
// the catalogue lacks gives nullptr, which callers must test.
const GameInfoData::Item* CatalogueItem(int32_t id) {
  const auto& items = GameInfoManager::data().listItems;
  return id >= 0 && static_cast<size_t>(id) < items.size() ? &items[static_cast<size_t>(id)] : nullptr;
}

bool IsCharacterSkin(const GameInfoData::Item& item) {
  return item.type == ItemType::Kid || item.type == ItemType::Horror;
}

// Tells a key the answer carried from a field that merely kept its default in the struct. It
// follows the path one object at a time; a missing key, an explicit null or a parent that is not
// an object counts as absent. A sent 0 counts as present, so a balance can fall to zero.
bool Has(const OrderedJson& tree, std::initializer_list<const char*> path) {
  const OrderedJson* node = &tree;
  for (const char* key : path) {
    if (!node->is_object()) return false;
    auto it = node->find(key);
    if (it == node->end() || it->is_null()) return false;
    node = &*it;
  }
  return true;
}

// The price of the next level sits at level - 1 in economyLevels: a level 3 kid needs points >=
// economyLevels[2].points. No current season, a kid already at the season's characterLevels, or a
// level without an entry answers false. UpgradeCharacter charges from the same index, so the two
// must change together.
bool IsUpgradeable(const CharactersManager::PlayerCharacter& kid, const SeasonManager& season) {
  const auto* seasonData = season.CurrentSeasonData();
  if (seasonData == nullptr || kid.level >= seasonData->characterLevels) return false;
  const auto& levels = GameInfoManager::data().economy.economyLevels;
  const int32_t index = kid.level - 1;
  if (index < 0 || static_cast<size_t>(index) >= levels.size()) return false;
  return kid.points >= levels[static_cast<size_t>(index)].points;
}

void AddPref(std::string_view key, int32_t amount) { PlayerPrefs::SetInt(key, PlayerPrefs::GetInt(key, 0) + amount); }

// Reads the counts back from the preferences instead of taking arguments, so a caller has to store
// all three first.
void RaiseBadges() {
  EventsManager::CastCharactersUpgradeable(PlayerPrefs::GetInt("CHARACTERSUPGRADEABLE", 0));
  EventsManager::CastNewCharacterSkins(PlayerPrefs::GetInt("CHARACTERSKINS", 0));
  EventsManager::CastNewItemSkins(PlayerPrefs::GetInt("ITEMSKINS", 0));
}

std::string OfferTypeName(OffersManager::OfferType type) {
  static const char* const names[] = {"HeaderOffer", "EventOffer",      "PackSkinOffer", "BattlePass",
                                      "WelcomePackOffer", "SpecialOffer", "SoulPointsOffer", "ExclusiveOffer",
                                      "SpecialSkin", "DailyOffer",       "PackGems",      "PackCoins",
                                      "Lootboxes"};
  // The enum's number indexes the table, so the names must stay in the order of OfferType. A
  // negative value becomes huge as size_t and, like one past the end, comes back as its number in
  // text.
  const auto index = static_cast<size_t>(type);
  return index < std::size(names) ? names[index] : std::to_string(static_cast<int32_t>(type));
}

// The analytics category of an item; Avatar, Banner and unknown types set none, so the
// previous category stays (it is the analytics' own parameter).
const char* ItemCategory(const GameInfoData::Item& item) {
  switch (item.type) {
    case ItemType::Kid:
      switch (item.idType) {
        case 0: return "SKINDOVIK";
        case 1: return "SKINBRANNOCK";
        case 2: return "SKINTESSALY";
        default: return "SKINOSTLEY";
      }
    case ItemType::Horror: return "SKINCOWLEN";
    case ItemType::Bagpack: return "BAGPACK";
    case ItemType::WeaponMelee: return "WEAPONMELE";
    case ItemType::WeaponRanged: return "WEAPONRANGED";
    case ItemType::Dances: return "DANCE";
    case ItemType::Emotes: return "EMOTE";
    case ItemType::Graffitis: return "GRAFFITIS";
    default: return nullptr;
  }
}

// Lives at file level, so the category also carries over from one answer to the next.
std::string lastItemCategory;

}  // namespace

int32_t PlayerManager::CountUpgradeableKids() const {
  int32_t count = 0;
  for (const auto& kid : data.charactersManager.listKids)
    if (IsUpgradeable(kid, data.seasonManager)) ++count;
  return count;
}

// Merges a backend answer in a fixed order: parse, report the gains, overwrite balances and
// season, merge items and kids, open a panel, then store and raise the badges. A parse failure
// returns nullopt before the profile is touched.
std::optional<PlayerDataRewards> PlayerManager::GetRewards(const std::string& playerJson, bool setSeasonInfo,
                                                           bool openPanelSoulPoints) {
  OrderedJson tree;
  PlayerDataRewards answer;
  try {
    tree = ParseJson(playerJson);
    JsonApply(tree, answer);
  } catch (const std::exception&) {
    EngineLog::Warning("a reward answer could not be read; the profile is left as it was");
    return std::nullopt;
  }
  // Must run before the balances are overwritten, since it reports the difference from the
  // profile: 150 coins against 100 held is a gain of 50, and after the merge it would be 0.
  CheckRewardsAnalytics(answer);

  // Balances are absolute; one the answer does not carry did not change.
  if (Has(tree, {"gems"})) data.gems = answer.gems;
  EventsManager::CastChangeGems(data.gems);
  if (Has(tree, {"coins"})) data.coins = answer.coins;
  EventsManager::CastChangeCoins(data.coins);
  if (Has(tree, {"soulPoints"})) data.soulPoints = answer.soulPoints;

  if (setSeasonInfo) {
    auto& season = data.seasonManager.currentSeason;
    const auto& given = answer.seasonManager.currentSeason;
    // Each field is guarded by its own key, so an answer with part of a season leaves the rest of
    // it alone.
    if (Has(tree, {"seasonManager", "currentSeason", "exp"})) season.exp = given.exp;
    if (Has(tree, {"seasonManager", "currentSeason", "level"})) season.level = given.level;
    if (Has(tree, {"seasonManager", "currentSeason", "nextLevelGems"})) season.nextLevelGems = given.nextLevelGems;
    EventsManager::CastChangeSeason();
  }

  int32_t itemSkins = 0, characterSkins = 0;
  for (const auto& item : answer.itemsManager.listItems) {
    if (const auto* info = CatalogueItem(item.idItem)) {
      (IsCharacterSkin(*info) ? characterSkins : itemSkins) += 1;
    } else {
      EngineLog::Warning(fmt::format("a reward answer names item {}, which the catalogue lacks", item.idItem));
      continue;
    }
    // AddItemFrags returns true for an item not owned before, which then gets its new-item marks;
    // an owned one just has its shop entry refreshed.
    if (data.itemsManager.AddItemFrags(item))
      UpdateItemsNotifications(item.idItem);
    else
      EventsManager::CastUpdateShopItem(item.idItem);
  }
  for (const auto& kid : answer.charactersManager.listKids)
    if (auto* mine = data.charactersManager.GetKid(kid.idCharacter)) mine->points = kid.points;

  if (data.soulPoints > 0 && openPanelSoulPoints) {
    ProfileScreens::Get().OpenSoulPoints({});
  } else if (!answer.lootboxes.empty()) {
    // The balances were already set from the answer, hence claimResources is false, and passing
    // the answer makes GetLootbox skip the items and kids merged above. Otherwise they would be
    // counted twice.
    GetLootbox(answer.lootboxes[0], false, &answer);
    ProfileScreens::Get().OpenLootbox(answer.lootboxes[0]);
  }
  AddPref("ITEMSKINS", itemSkins);
  AddPref("CHARACTERSKINS", characterSkins);
  // Recounted after the lootbox too, so its soul points are seen.
  PlayerPrefs::SetInt("CHARACTERSUPGRADEABLE", CountUpgradeableKids());
  RaiseBadges();
  return answer;
}

// The gains are worked out against the profile as it stands, and then GetRewards merges the same
// JSON; the other order would leave no difference to show. Gems of 80 against 50 held give a gain
// of 30, while a fall gives none. Items are listed with amount 1, whatever their frags.
void PlayerManager::LoadAllRewards(const std::string& rewardData, Callback simpleAction, Callback callback) {
  std::vector<RewardEntry> gains;
  try {
    const OrderedJson tree = ParseJson(rewardData);
    const auto answer = JsonRead<PlayerDataRewards>(rewardData);
    if (Has(tree, {"gems"}) && answer.gems > data.gems) gains.push_back({RewardType::Gems, answer.gems - data.gems, -1});
    if (Has(tree, {"coins"}) && answer.coins > data.coins)
      gains.push_back({RewardType::Coins, answer.coins - data.coins, -1});
    if (Has(tree, {"soulPoints"}) && answer.soulPoints > data.soulPoints)
      gains.push_back({RewardType::GenericSoulPoints, answer.soulPoints - data.soulPoints, -1});
    for (const auto& item : answer.itemsManager.listItems) gains.push_back({RewardType::Item, 1, item.idItem});
  } catch (const std::exception&) {
    EngineLog::Warning("a reward answer could not be read; the profile is left as it was");
    return;
  }
  GetRewards(rewardData, true, true);
  // With nothing to show, callback runs at once and simpleAction is not called; otherwise both
  // wait, in that order, in the function handed to ShowRewards.
  if (gains.empty()) {
    if (callback) callback();
    return;
  }
  ProfileScreens::Get().ShowRewards(gains, [simpleAction = std::move(simpleAction), callback = std::move(callback)] {
    if (simpleAction) simpleAction();
    if (callback) callback();
  });
}

// Adds a box's rewards as increments, whereas GetRewards writes absolute values. A reward that
// alreadyCounted covers is therefore skipped: an item the answer set to 30 frags would end at 40
// if its reward of 10 were added again. claimResources decides whether gems and coins are added.
void PlayerManager::GetLootbox(const PlayerDataRewards::LootboxInfo& lootbox, bool claimResources,
                               const PlayerDataRewards* alreadyCounted) {
  const GameInfoData& catalogue = GameInfoManager::data();
  int32_t itemSkins = 0, characterSkins = 0;
  for (const auto& reward : lootbox.listRewards) {
    switch (reward.rewardType) {
      case RewardType::Item: {
        if (reward.idType < 0) break;
        if (alreadyCounted != nullptr && alreadyCounted->itemsManager.HasItem(reward.idType)) break;
        const int32_t needed = catalogue.GetFragsForItem(reward.idType);
        if (auto* owned = data.itemsManager.GetItem(reward.idType)) {
          owned->frags += reward.amount;
          owned->full = owned->frags >= needed;
          EventsManager::CastUpdateShopItem(reward.idType);
        } else {
          // A first find counts as a new skin when this one reward covers the whole need; a
          // partial one is stored with its frags and just refreshes the shop entry.
          const bool full = reward.amount >= needed;
          data.itemsManager.listItems.push_back({reward.idType, reward.amount, full, false});
          if (full) {
            UpdateItemsNotifications(reward.idType);
            const auto* info = CatalogueItem(reward.idType);
            (info != nullptr && IsCharacterSkin(*info) ? characterSkins : itemSkins) += 1;
          } else {
            EventsManager::CastUpdateShopItem(reward.idType);
          }
        }
        break;
      }
      case RewardType::Gems:
        if (claimResources) {
          data.gems += reward.amount;
          EventsManager::CastChangeGems(data.gems);
        }
        break;
      case RewardType::Coins:
        if (claimResources) {
          data.coins += reward.amount;
          EventsManager::CastChangeCoins(data.coins);
        }
        break;
      case RewardType::SoulPoints:
        // Kid points in the answer are totals, so a kid it lists already has its new value. A kid
        // the profile lacks gains nothing.
        if (alreadyCounted != nullptr && alreadyCounted->charactersManager.GetKid(reward.idType) != nullptr) break;
        if (auto* kid = data.charactersManager.GetKid(reward.idType)) kid->points += reward.amount;
        break;
      default:
        break;
    }
  }
  AddPref("ITEMSKINS", itemSkins);
  AddPref("CHARACTERSKINS", characterSkins);
  // The number of kids that can be upgraded, recounted as the merge counts it.
  PlayerPrefs::SetInt("CHARACTERSUPGRADEABLE", CountUpgradeableKids());
  RaiseBadges();
}

// Marks the item itself and also counts it under its type and idType: type 3 with idType 2 adds
// one to TYPENEWITEM_3_2.
void PlayerManager::UpdateItemsNotifications(int32_t idItem) {
  const auto* item = CatalogueItem(idItem);
  if (item == nullptr) return;
  PlayerPrefs::SetFloat(fmt::format("IDNEWITEM{}", idItem), 1.0f);
  AddPref(fmt::format("TYPENEWITEM_{}_{}", static_cast<int32_t>(item->type), item->idType), 1);
  EventsManager::CastUpdateShopItem(idItem);
}

void PlayerManager::CheckRewardsAnalytics(const PlayerDataRewards& playerTemp) {
  ProfileAnalytics& analytics = ProfileAnalytics::Get();
  if (playerTemp.gems > data.gems) analytics.RewardObtained("GEMS", playerTemp.gems - data.gems);
  if (playerTemp.coins > data.coins) analytics.RewardObtained("COINS", playerTemp.coins - data.coins);
  if (playerTemp.soulPoints > data.soulPoints)
    analytics.RewardObtained("SOULPOINTS", playerTemp.soulPoints - data.soulPoints);
  const auto& mine = data.seasonManager.currentSeason;
  const auto& theirs = playerTemp.seasonManager.currentSeason;
  if (theirs.level > mine.level || theirs.exp > mine.exp) analytics.RewardObtained("EXPERIENCE", theirs.exp - mine.exp);
  for (const auto& kid : playerTemp.charactersManager.listKids)
    if (const auto* own = data.charactersManager.GetKid(kid.idCharacter); own != nullptr && kid.points > own->points)
      analytics.RewardObtained("SOULPOINTS", kid.points - own->points);
  for (const auto& item : playerTemp.itemsManager.listItems) {
    if (const auto* info = CatalogueItem(item.idItem))
      if (const char* category = ItemCategory(*info)) lastItemCategory = category;
    analytics.RewardObtained(lastItemCategory, 1);
  }
}

// The order of the steps matters: a free PackCoins or Lootboxes offer first turns into a Videos
// one, and the Videos branch then takes one off its remaining count in the same call. An
// amountCostRemain of 3 becomes 2; a 1 becomes 0 and marks the offer purchased.
void PlayerManager::RewardsOffer(OffersManager::OfferPlayer& offerPlayer, ScreenPoint posInitResources) {
  using OfferType = OffersManager::OfferType;
  using CostType = OffersManager::CostType;
  if (!offerPlayer.listRewards.empty()) {
    const RewardType first = offerPlayer.listRewards.front().offerRewardType;
    // The test leans on the enum's order: a first reward of GenericSoulPoints, or one numbered
    // from FreeBox up, shows no offer screen. The screen gets the offer before the fields below
    // change.
    if (first != RewardType::GenericSoulPoints && static_cast<int32_t>(first) < static_cast<int32_t>(RewardType::FreeBox))
      ProfileScreens::Get().ShowOffer(offerPlayer, posInitResources);
  }
  const OfferType type = offerPlayer.offerType;
  if (type != OfferType::PackGems && type != OfferType::PackCoins && type != OfferType::Lootboxes)
    offerPlayer.purchased = true;
  if ((type == OfferType::PackCoins || type == OfferType::Lootboxes) && offerPlayer.costType == CostType::Free)
    offerPlayer.costType = CostType::Videos;
  offerPlayer.firstTimeDouble = false;
  if (offerPlayer.costType == CostType::Videos) {
    --offerPlayer.amountCostRemain;
    if (offerPlayer.amountCostRemain <= 0) offerPlayer.purchased = true;
  }
  ProfileAnalytics::Get().SetSource(fmt::format("{}{:02}", OfferTypeName(type), offerPlayer.idOffer));
}

// Full items alone are marked, not ones with some frags, and a flag once set is not cleared here.
void PlayerManager::BakedRewards(OffersManager::GroupOffers& groupOffer) {
  for (auto& offer : groupOffer.listOffers)
    for (auto& reward : offer.listRewards)
      if (reward.offerRewardType == RewardType::Item && data.itemsManager.HasItemFull(reward.idReward))
        reward.backedOwned = true;
}

// The item's id is ignored: the three groups are priced again as a whole, so an offer holding the
// item is covered without a search for it.
void PlayerManager::OnUpdateShopItem(int32_t) {
  auto& offers = data.offersManager;
  OffersManager::UpdateOffersByFrags(offers.packSkinsOffer, data.itemsManager);
  OffersManager::UpdateOffersByFrags(offers.exclusiveOffers, data.itemsManager);
  OffersManager::UpdateOffersByFrags(offers.dailyOffers, data.itemsManager);
}

}  // namespace ht
