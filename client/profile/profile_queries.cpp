// The query and small update operations of the profile records.
#include <algorithm>
#include <cmath>

#include "client/profile/game_info_manager.h"
#include "client/profile/player_data_base.h"
#include "client/profile/player_manager.h"

namespace ht {

namespace {

using ItemType = GameInfoData::ItemType;

const GameInfoData& Catalogue() { return GameInfoManager::data(); }

// The live profile's emote slots (the client has one profile).
const EmotesManager& LiveEmotes() {
  static const EmotesManager none;
  return PlayerManager::instance != nullptr ? PlayerManager::instance->data.emotesManager : none;
}
const PlayerDataBase* Live() { return PlayerManager::instance != nullptr ? &PlayerManager::instance->data : nullptr; }

// The catalogue's itemTypesEmotes decides which types go into emote slots, so the set can change
// without a change here.
bool IsEmoteType(ItemType type) {
  const auto& types = Catalogue().itemTypesEmotes;
  return std::find(types.begin(), types.end(), type) != types.end();
}

const GameInfoData::Item* CatalogueItem(int32_t id) {
  const auto& items = Catalogue().listItems;
  return id >= 0 && static_cast<size_t>(id) < items.size() ? &items[static_cast<size_t>(id)] : nullptr;
}

}  // namespace

// ---- PlayerDataBase ---------------------------------------------------------------------

int32_t PlayerDataBase::totalTrophies() const {
  // Summed on each call from the kids' own totals, so there is no stored figure to keep in step;
  // listHorrors adds nothing.
  int32_t sum = 0;
  for (const auto& kid : charactersManager.listKids) sum += kid.totalTrophies;
  return sum;
}

// ---- CharactersManager --------------------------------------------------------------------

CharactersManager::PlayerCharacter* CharactersManager::GetCharacter(int32_t id, std::vector<PlayerCharacter>& list) {
  // The pointer leads into the vector itself: writes through it change the record, and adding or
  // removing entries can leave it dangling. An unknown id gives nullptr.
  for (auto& c : list)
    if (c.idCharacter == id) return &c;
  return nullptr;
}

CharactersManager::PlayerCharacter* CharactersManager::GetCharacter(int32_t id, bool isKid) {
  return GetCharacter(id, isKid ? listKids : listHorrors);
}

// Entry i's charTrophies is the total at which rank i ends, not the size of the rank. With 10, 30
// and 60 in the table, 15 trophies pass the first entry and stop at the second: rank 1,
// trophiesLeft 5, trophiesNext 20. The last rank has no end, so its entry is not read and both
// outputs stay 0, as they do for an empty table, which answers rank 0.
int32_t CharactersManager::GetRank(int32_t trophies, int32_t& trophiesLeft, int32_t& trophiesNext) {
  trophiesLeft = 0;
  trophiesNext = 0;
  const auto& ranks = Catalogue().economy.ranks;
  const int32_t n = static_cast<int32_t>(ranks.size());
  int32_t previous = 0;
  for (int32_t i = 0;; ++i) {
    if (i >= n - 1) return std::max(i, 0);
    const int32_t step = ranks[static_cast<size_t>(i)].charTrophies;
    if (trophies < step) {
      trophiesLeft = trophies - previous;
      trophiesNext = step - previous;
      return i;
    }
    previous = step;
  }
}

int32_t CharactersManager::GetRank(int32_t trophies) {
  int32_t left = 0, next = 0;
  return GetRank(trophies, left, next);
}

// On a tie the kid listed first wins, because a later one must have strictly more games. When no
// kid has played, the answer is 0, which is also a possible character id.
int32_t CharactersManager::GetKidMostGames() const {
  const PlayerCharacter* best = nullptr;
  for (const auto& kid : listKids)
    if (kid.totalGames > 0 && (best == nullptr || kid.totalGames > best->totalGames)) best = &kid;
  return best != nullptr ? best->idCharacter : 0;
}

// The change shrinks with a worse finish and with a higher rank, and it is never zero. Finishing
// 1st at rank 2 gives 13 - 1 - 2 = 10; finishing 12th at rank 1 gives 0, which is pushed down to
// -1; 12th at rank 3 gives -2, which becomes -3.
int32_t CharactersManager::CalculateCharacterCups(int32_t totalTrophies, int32_t finalRank) {
  const int32_t x = 13 - finalRank - PlayerManager::GetRank(totalTrophies);
  return x > 0 ? x : x - 1;
}

// Each finished game is counted, but trophies move in Solo alone. The totalTrophies argument sets
// the rank used in the sum, while the result goes to this kid's own total, which stops at 0: a kid
// with 2 trophies who loses 3 ends at 0.
void CharactersManager::CharacterFinishGame(int32_t idCharacter, int32_t finalRank, int32_t totalTrophies,
                                            int32_t gameMode) {
  PlayerCharacter* kid = GetKid(idCharacter);
  if (kid == nullptr) return;
  ++kid->totalGames;
  if (gameMode == static_cast<int32_t>(GameExtraData::GameMode::Solo))
    kid->totalTrophies = std::max(0, kid->totalTrophies + CalculateCharacterCups(totalTrophies, finalRank));
}

void CharactersManager::UpgradeCharacter(int32_t idCharacter) {
  PlayerCharacter* kid = GetKid(idCharacter);
  if (kid == nullptr) return;
  const auto& characters = Catalogue().listCharacters;
  if (idCharacter < 0 || static_cast<size_t>(idCharacter) >= characters.size()) return;
  const auto& progression = characters[static_cast<size_t>(idCharacter)].progression;
  // The level serves as the index of the next one: a level 3 kid reads progression[3], so four
  // entries are needed before it can rise.
  if (kid->level < 0 || static_cast<size_t>(kid->level) >= progression.size()) return;  // no next level
  const auto& levels = Catalogue().economy.economyLevels;
  // The same level - 1 entry that IsUpgradeable tests. A level without an entry costs 0, and the
  // subtraction below stops at 0 points.
  const int32_t costIndex = kid->level - 1;
  const int32_t cost =
      costIndex >= 0 && static_cast<size_t>(costIndex) < levels.size() ? levels[static_cast<size_t>(costIndex)].points : 0;
  // The points are read through the live profile's kid, as the screens show them.
  PlayerCharacter* shown = kid;
  if (const PlayerDataBase* live = Live())
    if (auto* liveKid = const_cast<PlayerDataBase*>(live)->charactersManager.GetKid(idCharacter)) shown = liveKid;
  shown->points = std::max(0, shown->points - cost);
  ++kid->level;
}

// ---- ItemsManager -------------------------------------------------------------------------

ItemsManager::PlayerItem* ItemsManager::GetItem(int32_t id) {
  for (auto& item : listItems)
    if (item.idItem == id) return &item;
  return nullptr;
}
// Shares the search of the non-const overload; the cast is harmless because that search writes
// nothing.
const ItemsManager::PlayerItem* ItemsManager::GetItem(int32_t id) const {
  return const_cast<ItemsManager*>(this)->GetItem(id);
}
bool ItemsManager::HasItemFull(int32_t id) const {
  const PlayerItem* item = GetItem(id);
  return item != nullptr && item->full;
}
int32_t ItemsManager::GetItemFrags(int32_t id) const {
  const PlayerItem* item = GetItem(id);
  return item != nullptr ? item->frags : 0;
}
int32_t ItemsManager::GetTotalItemsFull() const {
  return static_cast<int32_t>(std::count_if(listItems.begin(), listItems.end(), [](const PlayerItem& i) { return i.full; }));
}
ItemsManager::ItemType ItemsManager::GetType(int32_t id) { return GameInfoManager::GetItem(id).type; }
int32_t ItemsManager::GetIdType(int32_t id) { return GameInfoManager::GetItem(id).idType; }

// An item that is not owned answers false for either value of `selected`, so asking for `false`
// means "owned but not equipped".
bool ItemsManager::HasItemSelected(int32_t id, bool selected) const {
  const PlayerItem* item = GetItem(id);
  return item != nullptr && item->selected == selected;
}

bool ItemsManager::HasItemSelected(ItemType itemType, int32_t id, bool selected) const {
  // Emotes are equipped by being placed in a slot, so for their types the slots are asked and the
  // owned item's selected flag is not read.
  if (IsEmoteType(itemType)) return LiveEmotes().HasItemEmoteSelected(itemType, id);
  return HasItemSelected(id, selected);
}

// An index outside the slots counts as empty, so callers may pass one without checking it first.
bool ItemsManager::HasEmoteIndexSelected(int32_t index) {
  const auto& slots = LiveEmotes().listEmotes;
  return index >= 0 && static_cast<size_t>(index) < slots.size() &&
         slots[static_cast<size_t>(index)].itemType != ItemType::None;
}

// Both type and id must match, and at this very slot; HasItemEmoteSelected is the test for any
// slot.
bool ItemsManager::HasEmoteSelected(ItemType itemType, int32_t id, int32_t index) {
  const auto& slots = LiveEmotes().listEmotes;
  if (index < 0 || static_cast<size_t>(index) >= slots.size()) return false;
  const auto& slot = slots[static_cast<size_t>(index)];
  return slot.itemType == itemType && slot.idItems == id;
}

// Walks the owned items in list order and returns the first equipped one of the type. An owned id
// the catalogue lacks is passed over. The pointer leads into the catalogue, not into the player's
// list.
const GameInfoData::Item* ItemsManager::GetItemSelectedByType(ItemType itemType) const {
  for (const auto& owned : listItems) {
    const auto* item = CatalogueItem(owned.idItem);
    if (owned.selected && item != nullptr && item->type == itemType) return item;
  }
  return nullptr;
}

const GameInfoData::Item* ItemsManager::GetItemSkinSelectedByType(ItemType itemType, int32_t idType) const {
  for (const auto& owned : listItems) {
    const auto* item = CatalogueItem(owned.idItem);
    if (owned.selected && item != nullptr && item->type == itemType && item->idType == idType) return item;
  }
  return nullptr;
}

std::vector<const GameInfoData::Item*> ItemsManager::GetAllItemsByType(ItemType itemType) const {
  std::vector<const GameInfoData::Item*> items;
  for (const auto& owned : listItems)
    if (const auto* item = CatalogueItem(owned.idItem); item != nullptr && item->type == itemType) items.push_back(item);
  return items;
}

std::vector<const GameInfoData::Item*> ItemsManager::GetAllItemsByTypeById(ItemType itemType, int32_t idType) const {
  std::vector<const GameInfoData::Item*> items;
  for (const auto& owned : listItems)
    if (const auto* item = CatalogueItem(owned.idItem);
        item != nullptr && item->type == itemType && item->idType == idType)
      items.push_back(item);
  return items;
}

// Goes through the catalogue and asks for each ranged weapon of the kind whether it is owned and
// equipped, so among several the one with the lowest catalogue position wins.
const GameInfoData::Item* ItemsManager::GetItemWeaponSelected(int32_t idType) const {
  for (const auto& item : Catalogue().listItems)
    if (item.type == ItemType::WeaponRanged && item.idType == idType && HasItemSelected(item.idItem, true))
      return &item;
  return nullptr;
}

// Skins carry their character in idType, so each character can have its own equipped skin. The
// result is the player's entry rather than the catalogue's, and it is valid while listItems is
// unchanged.
const ItemsManager::PlayerItem* ItemsManager::GetSkin(bool isKid, int32_t idCharacter) const {
  const ItemType type = isKid ? ItemType::Kid : ItemType::Horror;
  for (const auto& owned : listItems) {
    const auto* item = CatalogueItem(owned.idItem);
    if (owned.selected && item != nullptr && item->type == type && item->idType == idCharacter) return &owned;
  }
  return nullptr;
}

// The skin is sought in this manager's items, but the character comes from the live profile, or is
// 0 without one. On a manager that is not the live one the two can therefore belong to different
// profiles. Item 0 is the answer when no skin is equipped.
int32_t ItemsManager::GetSkinKid() const {
  const PlayerDataBase* live = Live();
  const PlayerItem* skin = GetSkin(true, live != nullptr ? live->kidSelected : 0);
  return skin != nullptr ? skin->idItem : 0;
}

// Works like GetSkinKid with the selected horror; its fallback is item 4.
int32_t ItemsManager::GetSkinHorror() const {
  const PlayerDataBase* live = Live();
  const PlayerItem* skin = GetSkin(false, live != nullptr ? live->horrorSelected : 0);
  return skin != nullptr ? skin->idItem : 4;
}

int32_t ItemsManager::GetSkinBagpack() const {
  const auto* item = GetItemSelectedByType(ItemType::Bagpack);
  return item != nullptr ? item->idItem : 13;
}

// Slot 0 is the melee weapon and slots 1 to 5 are the ranged ones, placed by idType over the
// default ids. An equipped ranged item 40 with idType 2 gives 5, 6, 40, 8, 9, 385. The check for 1
// to 5 keeps other idTypes from writing over the melee slot or past the end.
std::vector<int32_t> ItemsManager::GetSkinWeapons() const {
  std::vector<int32_t> slots{5, 6, 7, 8, 9, 385};
  if (const auto* melee = GetItemSelectedByType(ItemType::WeaponMelee)) slots[0] = melee->idItem;
  for (const auto& owned : listItems) {
    const auto* item = CatalogueItem(owned.idItem);
    if (owned.selected && item != nullptr && item->type == ItemType::WeaponRanged && item->idType >= 1 &&
        item->idType <= 5)
      slots[static_cast<size_t>(item->idType)] = owned.idItem;
  }
  return slots;
}

std::vector<int32_t> ItemsManager::GetWeaponSkins() const {
  // A slot with nothing equipped shows the same default the match would use.
  const std::vector<int32_t> defaults = GetSkinWeapons();
  const PlayerDataBase* live = Live();
  // Equipped items are looked up in the live profile when there is one, while the defaults above
  // come from this manager's own items.
  const ItemsManager& items = live != nullptr ? live->itemsManager : *this;
  std::vector<int32_t> slots;
  const auto* melee = items.GetItemSelectedByType(ItemType::WeaponMelee);
  slots.push_back(melee != nullptr ? melee->idItem : defaults[0]);
  for (int32_t kind = 1; kind <= 5; ++kind) {
    const auto* ranged = items.GetItemWeaponSelected(kind);
    slots.push_back(ranged != nullptr ? ranged->idItem : defaults[static_cast<size_t>(kind)]);
  }
  return slots;
}

// Despite the name, frags and full are overwritten rather than added to, because the answers
// merged through here carry totals: 20 owned and 30 sent ends at 30. The selected flag of an owned
// item is kept. The result is true when the item is new to the list.
bool ItemsManager::AddItemFrags(const PlayerItem& item) {
  if (PlayerItem* owned = GetItem(item.idItem)) {
    owned->frags = item.frags;
    owned->full = item.full;
    return false;
  }
  listItems.push_back(item.Clone());
  return true;
}

// ---- SeasonManager ------------------------------------------------------------------------

const GameInfoData::Season* SeasonManager::CurrentSeasonData() const {
  // A season's id is its position in listSeasons. An id outside the list gives nullptr, and the
  // functions below treat that as no season.
  const auto& seasons = Catalogue().listSeasons;
  const int32_t id = currentSeason.idSeasons;
  return id >= 0 && static_cast<size_t>(id) < seasons.size() ? &seasons[static_cast<size_t>(id)] : nullptr;
}

// Asks for at least two seasons in the catalogue, since with a single one there is no earlier
// season to show.
const GameInfoData::Season* SeasonManager::LastSeasonData() const {
  const auto& seasons = Catalogue().listSeasons;
  const int32_t id = lastSeason.idSeasons;
  if (seasons.size() < 2 || id < 0 || static_cast<size_t>(id) >= seasons.size()) return nullptr;
  return &seasons[static_cast<size_t>(id)];
}

// The level is used as an index into the rewards and held inside them: with 12 rewards, level 40
// reads entry 11 and level -1 reads entry 0. No season or no rewards gives 0.
int32_t SeasonManager::GetExpLevel(int32_t level) const {
  const auto* season = CurrentSeasonData();
  if (season == nullptr || season->rewards.empty()) return 0;
  const size_t index = std::min(static_cast<size_t>(std::max(level, 0)), season->rewards.size() - 1);
  return season->rewards[index].exp;
}

bool SeasonManager::CheckRewardClaimed(int32_t level) const {
  const auto& claimed = currentSeason.listLevelsClaimed;
  return std::find(claimed.begin(), claimed.end(), level) != claimed.end();
}

// Returns an index into the rewards, not a level. The walk stops at the first entry open to the
// player and unclaimed, or at the entry of the current level. At level 4, with level 1 claimed,
// level 2 paid and not purchased, and level 3 free and unclaimed, the answer is index 2. If
// nothing stops it, the last index is returned.
int32_t SeasonManager::GetFirstRewardToClaim() const {
  const auto* season = CurrentSeasonData();
  if (season == nullptr || season->rewards.empty()) return 0;
  const auto& rewards = season->rewards;
  size_t i = 0;
  for (; i < rewards.size(); ++i) {
    const auto& r = rewards[i];
    if (r.level == currentSeason.level) break;
    if ((r.isFree || currentSeason.purchased) && !CheckRewardClaimed(r.level)) break;
  }
  return static_cast<int32_t>(std::min(i, rewards.size() - 1));
}

// Takes an index as GetFirstRewardToClaim returns it, then compares by the entry's own level. The
// reward has to be free or the season purchased, its level reached, and not yet claimed.
bool SeasonManager::CanClaimReward(int32_t index) const {
  const auto* season = CurrentSeasonData();
  if (season == nullptr || index < 0 || static_cast<size_t>(index) >= season->rewards.size()) return false;
  const auto& r = season->rewards[static_cast<size_t>(index)];
  return (r.isFree || currentSeason.purchased) && r.level <= currentSeason.level && !CheckRewardClaimed(r.level);
}

int32_t SeasonManager::GetAvailableRewards() const {
  int32_t count = 0;
  if (const auto* season = CurrentSeasonData()) {
    const auto& rewards = season->rewards;
    for (size_t i = 0; i < rewards.size() && static_cast<int32_t>(i) < currentSeason.level; ++i)
      if ((rewards[i].isFree || currentSeason.purchased) && !CheckRewardClaimed(rewards[i].level)) ++count;
  }
  // Sits outside the season lookup, so this extra one is counted even when the catalogue has no
  // current season.
  if (currentSeason.level >= currentSeason.nextLevelGems) ++count;
  return count;
}

// ---- OffersManager ------------------------------------------------------------------------

namespace {
// Looks at the first offer of the group alone. Videos counts beside Free because RewardsOffer
// turns a taken free offer into a Videos one, which stays available until it is marked purchased.
bool FirstOfferFree(const OffersManager::GroupOffers& group) {
  if (group.listOffers.empty()) return false;
  const auto& offer = group.listOffers.front();
  return (offer.costType == OffersManager::CostType::Free || offer.costType == OffersManager::CostType::Videos) &&
         !offer.purchased;
}
}  // namespace

bool OffersManager::CoinsFreeAvailable() const { return FirstOfferFree(packCoins); }
bool OffersManager::LootboxFreeAvailable() const { return FirstOfferFree(lootboxOffers); }

// Purchased offers are passed over, so nullptr can mean either that the type is absent or that it
// has been bought.
OffersManager::OfferPlayer* OffersManager::GetOfferByType(OfferType offerType) {
  for (auto& offer : specialOffer.listOffers)
    if (offer.offerType == offerType && !offer.purchased) return &offer;
  return nullptr;
}

OffersManager::OfferPlayer* OffersManager::GetSpecialOfferByUser() {
  return specialOffer.listOffers.size() >= 2 ? &specialOffer.listOffers[1] : nullptr;
}

// Prices each item by the frags still missing. With 50 needed, 20 owned and a cost of 200, the
// reward becomes amount 30 and amountCost 200 * 30 / 50 = 120. The product comes before the
// division because integer division first would lose the fraction.
void OffersManager::UpdateOffersByFrags(GroupOffers& groupOffers, const ItemsManager& itemsManager) {
  const GameInfoData& catalogue = Catalogue();
  for (auto& offer : groupOffers.listOffers) {
    int32_t sum = 0;
    bool touched = false;
    for (auto& reward : offer.listRewards) {
      if (reward.offerRewardType == GameInfoData::RewardType::Item && reward.idReward >= 0) {
        touched = true;
        if (!itemsManager.HasItemFull(reward.idReward)) {
          const auto& item = GameInfoManager::GetItem(reward.idReward);
          const int32_t rarity = static_cast<int32_t>(item.rarity);
          const int32_t needed = catalogue.GetFragsForItemRarity(rarity);
          const int32_t owned = itemsManager.GetItemFrags(reward.idReward);
          const int32_t cost = catalogue.GetItemCost(rarity, static_cast<int32_t>(item.type));
          reward.amount = needed - owned;
          reward.amountCost = needed != 0 ? (cost * (needed - owned)) / needed : 0;
        }
      }
      sum += reward.amountCost;
    }
    // Offers without an item reward keep the prices they came with. For the others the discount
    // applies to the sum: 120 at 25 percent off gives 90, and 6 gives 4.5, which rounds to 4.
    if (touched) {
      offer.amountCostFull = sum;
      const float price = (1.0f - static_cast<float>(offer.amountDiscount) / 100.0f) * static_cast<float>(sum);
      offer.amountCost = static_cast<int32_t>(std::nearbyint(price));  // halves to the even neighbour
    }
  }
}

// ---- EmotesManager ------------------------------------------------------------------------

bool EmotesManager::HasItemEmoteSelected(GameInfoData::ItemType itemType, int32_t idItem) const {
  return std::any_of(listEmotes.begin(), listEmotes.end(),
                     [&](const EmotePlayer& slot) { return slot.itemType == itemType && slot.idItems == idItem; });
}

// Lists the emote items the live profile owns, in catalogue order and whether or not they are in a
// slot; without a live profile the list is empty.
std::vector<const GameInfoData::Item*> EmotesManager::GetEmoteItemList() const {
  std::vector<const GameInfoData::Item*> items;
  const PlayerDataBase* live = Live();
  for (const auto& item : Catalogue().listItems)
    if (IsEmoteType(item.type) && live != nullptr && live->itemsManager.HasItem(item.idItem)) items.push_back(&item);
  return items;
}

// Takes slots of type Emotes alone, while GetGestures takes every filled slot. Both drop the
// others, so a position in the result is not a slot index.
std::vector<int32_t> EmotesManager::GetEmotes() const {
  std::vector<int32_t> ids;
  for (const auto& slot : listEmotes)
    if (slot.itemType == GameInfoData::ItemType::Emotes) ids.push_back(slot.idItems);
  return ids;
}

std::vector<int32_t> EmotesManager::GetGestures() const {
  std::vector<int32_t> ids;
  for (const auto& slot : listEmotes)
    if (slot.itemType != GameInfoData::ItemType::None) ids.push_back(slot.idItems);
  return ids;
}

// With no empty slot it answers 0, so the first slot is then the one named.
int32_t EmotesManager::GetFirstFreeIndex() const {
  for (size_t i = 0; i < listEmotes.size(); ++i)
    if (listEmotes[i].itemType == GameInfoData::ItemType::None) return static_cast<int32_t>(i);
  return 0;
}

// ---- small managers -----------------------------------------------------------------------

bool DailyRewardsManager::HasRewards() const {
  return std::any_of(listRewards.begin(), listRewards.end(),
                     [](const DailyReward& r) { return r.claimState == ClaimState::CanClaim; });
}
// An empty list counts as all claimed, because all_of holds when there is nothing to test.
bool DailyRewardsManager::AllClaimed() const {
  return std::all_of(listRewards.begin(), listRewards.end(),
                     [](const DailyReward& r) { return r.claimState == ClaimState::Claimed; });
}
// Here withBattlePass works as the claimed mark: a finished challenge without it still has a
// reward waiting, and AllClaimed asks for it on every challenge.
bool TaskManager::HasRewards() const {
  return std::any_of(listChallenges.begin(), listChallenges.end(),
                     [](const ProfileChallenge& c) { return c.Finished() && !c.withBattlePass; });
}
bool TaskManager::AllClaimed() const {
  return std::all_of(listChallenges.begin(), listChallenges.end(),
                     [](const ProfileChallenge& c) { return c.withBattlePass; });
}
bool MailsManager::HasMailsNotViewed() const {
  return std::any_of(listMails.begin(), listMails.end(), [](const MailPlayer& m) { return !m.viewed; });
}

}  // namespace ht
