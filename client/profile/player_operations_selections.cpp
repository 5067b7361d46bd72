// PlayerManager: the nickname, selections, character upgrades, the season pass and the
// shop's offers.
#include <algorithm>

#include <fmt/format.h>

#include "client/foundation/events_manager.h"
#include "client/foundation/json_helpers.h"
#include "client/profile/game_info_manager.h"
#include "client/profile/player_manager.h"
#include "platform/crypto/crypt_manager.h"
#include "platform/engine/log.h"
#include "platform/engine/preferences.h"

namespace ht {

namespace {

using ItemType = GameInfoData::ItemType;
using Challenges = EnumsID::Challenges;

// Catalogue entries read by position, checked: null for an id the list lacks.
const GameInfoData::EconomyLevels* LevelPrice(int32_t level) {
  const auto& levels = GameInfoManager::data().economy.economyLevels;
  // Levels count from 1 and the list from 0, so level 1 reads entry 0 and, in a list of 10, level
  // 11 gives index 10 and null. The sign is tested before the cast because a negative index would
  // turn into a huge size_t.
  const int32_t index = level - 1;
  return index >= 0 && static_cast<size_t>(index) < levels.size() ? &levels[static_cast<size_t>(index)] : nullptr;
}
const GameInfoData::Character* CatalogueCharacter(int32_t id) {
  const auto& list = GameInfoManager::data().listCharacters;
  return id >= 0 && static_cast<size_t>(id) < list.size() ? &list[static_cast<size_t>(id)] : nullptr;
}

// Returns a pointer into the live lists so that the caller can change the offer in place; it holds
// good until those lists are changed. The groups are searched in the order written, and the first
// match wins if an id occurs in two of them.
OffersManager::OfferPlayer* FindOffer(OffersManager& offers, int32_t idOffer) {
  for (auto* group : {&offers.headerOffer, &offers.eventOffer, &offers.battlePassOffer, &offers.specialOffer,
                      &offers.soulPointsOffer, &offers.packSkinsOffer, &offers.exclusiveOffers, &offers.dailyOffers,
                      &offers.lootboxOffers, &offers.packGems, &offers.packCoins})
    for (auto& offer : group->listOffers)
      if (offer.idOffer == idOffer) return &offer;
  return nullptr;
}

}  // namespace

void PlayerManager::Send(const char* method, const std::string& requestJson, std::function<void(const Response&)> handler,
                         bool box, bool wait) {
  // The request is encrypted here, so callers pass plain JSON text. The web service's bool is
  // dropped and the handler gets just the response, so each handler has to check the code or call
  // Succeeded before it changes the profile.
  CallWebService(method, CryptManager::EncryptString(requestJson),
                 [handler = std::move(handler)](bool, const Response& response) {
                   if (handler) handler(response);
                 },
                 box, wait);
}

// ---- the nickname --------------------------------------------------------------------------

void PlayerManager::UpdateNickName(const std::string& nick, Callback callback) {
  const PlayerRequests::RequestUpdateNickname request{data.guid, nick};
  Send("player_updatenickname", JsonText(request),
       [this, callback = std::move(callback)](const Response& response) {
         // The name is the one the backend kept, never the one typed.
         const bool kept = Succeeded(response, "player_updatenickname");
         if (kept) {
           try {
             const auto answer = ParseJson(response.data);
             if (auto it = answer.find("nickName"); it != answer.end() && it->is_string()) {
               data.nickName = it->get<std::string>();
               EventsManager::CastChangeName(data.nickName);
             }
           } catch (const std::exception&) {
             EngineLog::Warning("the nickname answer could not be read");
           }
         }
         // This step stands outside the test of kept, so it does not depend on the name being
         // accepted. The flag is set before the rest, so later name changes skip the mode, the
         // challenge and the daily rewards.
         if (!data.tutorialGame) {
           data.tutorialGame = true;
           gameModeSelected(GameMode::Solo);
           ProgressChallenge(Challenges::_49_Complete_tutorial, 1, 0, false);
           ProfileScreens::Get().ShowDailyRewards();
         }
         if (kept && callback) callback();
       },
       true, false);
}

// ---- selections ----------------------------------------------------------------------------

void PlayerManager::ChangeSelectedCharacter(bool isKid, int32_t idCharacter, Callback callback) {
  const PlayerRequests::RequestSelectedCharacter request{data.guid, isKid, idCharacter};
  Send("player_selectedcharacter", JsonText(request),
       [this, isKid, idCharacter, callback = std::move(callback)](const Response& response) {
         if (!Succeeded(response, "player_selectedcharacter")) return;
         if (isKid) {
           data.kidSelected = idCharacter;
           // The kid is stored before the offer is made, because BuyOfferUpgradeCharacter later
           // upgrades whatever kidSelected holds. A horror selection leads to no offer.
           OfferUpgradeAfterSelection(idCharacter);
         } else {
           data.horrorSelected = idCharacter;
         }
         EventsManager::CastChangeCharacterSelected(isKid, idCharacter);
         if (callback) callback();
       },
       true, true);
}

// The limited upgrade offer when one resource alone keeps the selected kid from its next
// level, and the shortfall is worth at least two gems.
void PlayerManager::OfferUpgradeAfterSelection(int32_t idCharacter) {
  if (!ProfileScreens::Get().CharacterPreviewOpen()) return;
  const auto* kid = data.charactersManager.GetKid(idCharacter);
  const auto* season = data.seasonManager.CurrentSeasonData();
  const auto* character = CatalogueCharacter(idCharacter);
  if (kid == nullptr || season == nullptr || character == nullptr) return;
  const int32_t level = kid->level;
  const auto* price = LevelPrice(level);
  // The entry for the current level holds the price of the next one. No entry, or a level at the
  // season's cap, means there is no upgrade to offer.
  if (price == nullptr || level >= season->characterLevels) return;
  // The threshold is stored per character: for id 7 the key is CHAR_7_LEVEL. While nothing is
  // stored under it the limit is 5, so a kid at level 4 gets no offer.
  if (level < PlayerPrefs::GetInt(fmt::format("CHAR_{}_LEVEL", idCharacter), 5)) return;
  const auto& eco = GameInfoManager::data().economy;
  // Each branch needs one resource short and the other sufficient, so a kid short of both, or of
  // neither, falls through without an offer.
  if (kid->points < price->points && data.coins >= price->coins) {
    const int32_t missing = price->points - kid->points;
    // The economy value is the number of points one gem is worth. With 20 points to a gem the
    // limit is 40: a kid with 150 of 200 points lacks 50 and gets the offer, one with 170 lacks 30
    // and does not. The first argument is false for missing points and true for missing coins.
    if (missing >= 2 * eco.shopConvGemsPoints) ProfileScreens::Get().OfferUpgradeCharacter(false, missing, level, character->name);
  } else if (kid->points >= price->points && data.coins < price->coins) {
    const int32_t missing = price->coins - data.coins;
    if (missing >= 2 * eco.shopConvGemsCoins) ProfileScreens::Get().OfferUpgradeCharacter(true, missing, level, character->name);
  }
}

void PlayerManager::ChangeSelectedItem(int32_t oldItemId, int32_t newItemId, ItemType itemType, int32_t indexCategory,
                                       Callback callback) {
  const PlayerRequests::RequestSelectedItem request{data.guid, oldItemId, newItemId, itemType, indexCategory};
  Send("player_selecteditem", JsonText(request),
       [this, oldItemId, newItemId, itemType, indexCategory, callback = std::move(callback)](const Response& response) {
         if (!Succeeded(response, "player_selecteditem")) return;
         if (itemType == ItemType::Kid || itemType == ItemType::Horror) ProgressChallenge(Challenges::_53_Equip_skin, 1, 0, false);
         const auto& emotes = GameInfoManager::data().itemTypesEmotes;
         // Emotes live in numbered slots and are overwritten by position; a slot outside the list
         // changes nothing here. Other kinds carry a selected flag on the item itself, handled in
         // the branches that follow.
         if (std::find(emotes.begin(), emotes.end(), itemType) != emotes.end()) {
           auto& slots = data.emotesManager.listEmotes;
           if (indexCategory >= 0 && static_cast<size_t>(indexCategory) < slots.size())
             slots[static_cast<size_t>(indexCategory)] = {itemType, newItemId};
         } else if (auto* old = data.itemsManager.GetItem(oldItemId)) {
           // Cleared before the new one is set, so that when both ids are the same the item ends
           // up selected.
           old->selected = false;
           if (auto* chosen = data.itemsManager.GetItem(newItemId)) chosen->selected = true;
         } else if (auto* chosen = data.itemsManager.GetItem(newItemId)) {
           chosen->selected = true;  // nothing of that kind was selected before
         }
         if (callback) callback();
       },
       true, true);
}

void PlayerManager::ChangeSelectedAvatarBanner(int32_t oldIdAvatar, int32_t newIdAvatar, int32_t oldIdBanner,
                                               int32_t newIdBanner, Callback callback) {
  const PlayerRequests::RequestSelectedAvatarBanner request{data.guid, oldIdAvatar, newIdAvatar, oldIdBanner, newIdBanner};
  Send("player_selectedavatarbanner", JsonText(request),
       [this, oldIdAvatar, newIdAvatar, oldIdBanner, newIdBanner, callback = std::move(callback)](const Response& response) {
         if (!Succeeded(response, "player_selectedavatarbanner")) return;
         // The avatar pair goes first, then the banner pair. A caller that changes just one of
         // them can pass the same id twice for the other: the flag is cleared and then set again,
         // so that item stays selected.
         for (auto [oldId, newId] : {std::pair{oldIdAvatar, newIdAvatar}, std::pair{oldIdBanner, newIdBanner}}) {
           auto* old = data.itemsManager.GetItem(oldId);
           auto* chosen = data.itemsManager.GetItem(newId);
           if (old == nullptr || chosen == nullptr) break;
           old->selected = false;
           chosen->selected = true;
         }
         EventsManager::CastAvatarChanged();
         if (callback) callback();
       },
       true, true);
}

// ---- character upgrades --------------------------------------------------------------------

void PlayerManager::UpgradeCharacterLevel(int32_t idCharacter, bool useGems, Callback callback) {
  ProfileAnalytics::Get().SetSource("upgradeCharacter");
  const PlayerRequests::RequestUpgradeCharacter request{data.guid, idCharacter, useGems};
  Send("player_upgradecharacter", JsonText(request),
       [this, idCharacter, callback = std::move(callback)](const Response& response) {
         if (Succeeded(response, "player_upgradecharacter")) InternalUpgrade(idCharacter, response.data, callback);
       },
       true, true);
}

void PlayerManager::BuyOfferUpgradeCharacter(Callback callback) {
  const PlayerRequests::RequestPlayer request{data.guid};
  Send("player_offerupgradecharacter", JsonText(request),
       [this, callback = std::move(callback)](const Response& response) {
         // The request names no character, so the answer is applied to the kid selected at the
         // moment it arrives. ChangeSelectedCharacter stores that kid before the offer is shown.
         if (Succeeded(response, "player_offerupgradecharacter")) InternalUpgrade(data.kidSelected, response.data, callback);
       },
       true, true);
}

void PlayerManager::InternalUpgrade(int32_t idCharacter, const std::string& answer, const Callback& callback) {
  // The steps build on each other: the local upgrade comes first, the count below is judged from
  // its result, and the answer then overwrites the local figures. Both ways of paying for an
  // upgrade end here.
  data.charactersManager.UpgradeCharacter(idCharacter);
  if (const auto* kid = data.charactersManager.GetKid(idCharacter)) {
    const auto* season = data.seasonManager.CurrentSeasonData();
    const auto* price = LevelPrice(kid->level);
    if (season != nullptr && price != nullptr && kid->level < season->characterLevels && kid->points < price->points) {
      // One kid fewer can be upgraded when the next level's price is out of reach in points. The
      // count stops at 0: 3 becomes 2, and 0 stays 0.
      const int32_t count = std::max(PlayerPrefs::GetInt("CHARACTERSUPGRADEABLE", 0) - 1, 0);
      PlayerPrefs::SetInt("CHARACTERSUPGRADEABLE", count);
      EventsManager::CastCharactersUpgradeable(count);
    }
  }
  // The answer's absolute values (the kid's points and level, the balances) are the truth.
  GetRewards(answer, false, false);
  // Levels are taken from the answer separately, after the merge. Kids the profile lacks and
  // entries without a level are passed over; an answer without the kids' section throws, and the
  // level held by then stands.
  try {
    const auto tree = ParseJson(answer);
    for (const auto& kid : tree.at("charactersManager").at("listKids"))
      if (auto* mine = data.charactersManager.GetKid(kid.at("idCharacter").get<int32_t>()); mine && kid.contains("level"))
        mine->level = kid.at("level").get<int32_t>();
  } catch (const std::exception&) {
  }
  ProgressChallenge(Challenges::_51_Levelup_character, 1, 0, false);
  EventsManager::CastChangeCharacterLevel(idCharacter);
  if (callback) callback();
}

// ---- the season pass -----------------------------------------------------------------------

void PlayerManager::ClaimRewardSeason(int32_t level, Callback callback) {
  const PlayerRequests::RequestClaimSeasonReward request{data.guid, level};
  Send("player_claimrewardseason", JsonText(request),
       [this, level, callback = std::move(callback)](const Response& response) {
         if (!Succeeded(response, "player_claimrewardseason")) return;
         ProfileAnalytics::Get().SetSource("horrorPass");
         GetRewards(response.data, true, true);
         auto& claimed = data.seasonManager.currentSeason.listLevelsClaimed;
         // The merge before this may already have brought the level in with the answer, so it is
         // added just when absent and the list keeps one entry per level.
         if (std::find(claimed.begin(), claimed.end(), level) == claimed.end()) claimed.push_back(level);
         EventsManager::CastChangeSeason();
         if (callback) callback();
       },
       true, false);
}

void PlayerManager::ClaimAllRewardSeason(Callback callback) {
  const PlayerRequests::RequestPlayer request{data.guid};
  Send("player_claimallrewardseason", JsonText(request),
       [this, callback = std::move(callback)](const Response& response) {
         if (!Succeeded(response, "player_claimallrewardseason")) return;
         // The levels the backend marked are its answer's; the screen closing shows them.
         std::vector<int32_t> marked;
         try {
           // Read before any reward is shown, so an unreadable answer ends the claim here with
           // neither screen nor callback.
           marked = JsonRead<PlayerDataRewards>(response.data).seasonManager.currentSeason.listLevelsClaimed;
         } catch (const std::exception&) {
           return;
         }
         LoadAllRewards(response.data,
                        [this, marked] {
                          ProfileAnalytics::Get().SetSource("horrorPass");
                          // This runs when the rewards screen closes, after the handler has
                          // returned, which is why it holds its own copy. It replaces the whole
                          // list rather than adding to it.
                          data.seasonManager.currentSeason.listLevelsClaimed = marked;
                          EventsManager::CastChangeSeason();
                        },
                        callback);
       },
       true, true);
}

void PlayerManager::BuyLevelSeason(Callback callback) {
  const PlayerRequests::RequestPlayer request{data.guid};
  Send("player_buylevelseason", JsonText(request),
       [this, callback = std::move(callback)](const Response& response) {
         if (!Succeeded(response, "player_buylevelseason")) return;
         // The gems and the level are the answer's, not a local subtraction.
         GetRewards(response.data, true, false);
         if (callback) callback();
       },
       true, true);
}

void PlayerManager::BuyAllLevelSeason(Callback callback) {
  const PlayerRequests::RequestPlayer request{data.guid};
  Send("player_buyalllevelseason", JsonText(request),
       [this, callback = std::move(callback)](const Response& response) {
         if (!Succeeded(response, "player_buyalllevelseason")) return;
         ProfileAnalytics::Get().SetSource("horrorPass");
         GetRewards(response.data, true, true);
         if (callback) callback();
       },
       true, true);
}

void PlayerManager::BuyBattlePass(int32_t idSeason, int32_t idOffer, std::function<void(int32_t, int32_t)> callback) {
  // Read before the request is sent, because the merge overwrites the season's level and the
  // callback needs the gain. Level 12 before and 22 in the answer give the callback 10, together
  // with the old exp.
  const int32_t levelBefore = data.seasonManager.currentSeason.level, expBefore = data.seasonManager.currentSeason.exp;
  const PlayerRequests::RequestBuyOfferBattle request{data.guid, idOffer, idSeason};
  Send("player_buyOfferBattlePass", JsonText(request),
       [this, idSeason, levelBefore, expBefore, callback = std::move(callback)](const Response& response) {
         // A refused purchase changes nothing: no merge, no purchased mark.
         if (!Succeeded(response, "player_buyOfferBattlePass")) return;
         ProfileAnalytics::Get().SetSource("horrorPass");
         if (data.seasonManager.currentSeason.idSeasons == idSeason) data.seasonManager.currentSeason.purchased = true;
         const auto answer = GetRewards(response.data, true, true);
         // Without a readable answer the level counts as unchanged and the callback gets a gain of
         // 0.
         const int32_t levelNow = answer ? answer->seasonManager.currentSeason.level : levelBefore;
         if (callback) callback(levelNow - levelBefore, expBefore);
       },
       true, true);
}

// ---- offers --------------------------------------------------------------------------------

void PlayerManager::BuyOffer(const OffersManager::OfferPlayer& offer, ScreenPoint posInitResources, Callback callback) {
  const PlayerRequests::RequestBuyOffer request{data.guid, offer.idOffer, static_cast<int32_t>(offer.offerType)};
  Send("player_buyOffer", JsonText(request),
       [this, shown = offer, posInitResources, callback = std::move(callback)](const Response& response) mutable {
         if (!Succeeded(response, "player_buyOffer")) return;
         GetRewards(response.data, true, true);
         // Looked up after the merge, since the merge may rebuild the offer lists and leave an
         // earlier pointer dangling. When the offer is no longer listed, the copy captured with
         // the request supplies the rewards to show.
         OffersManager::OfferPlayer* record = FindOffer(data.offersManager, shown.idOffer);
         if (record != nullptr) record->purchased = true;
         RewardsOffer(record != nullptr ? *record : shown, posInitResources);
         BakedRewards(data.offersManager.headerOffer);
         BakedRewards(data.offersManager.eventOffer);
         BakedRewards(data.offersManager.packSkinsOffer);
         if (callback) callback();
       },
       true, true);
}

void PlayerManager::BuyOfferPackItem(int32_t idItem, ScreenPoint, Callback callback) {
  const PlayerRequests::RequestBuyPackItem request{data.guid, idItem};
  Send("player_buyOfferPackItem", JsonText(request),
       [this, idItem, callback = std::move(callback)](const Response& response) {
         if (!Succeeded(response, "player_buyOfferPackItem")) return;
         GetRewards(response.data, false, true);
         // The reward is made up from the id that was bought, one piece, rather than read from the
         // answer. No single offer is marked as purchased here, so FindOffer is not needed.
         ProfileScreens::Get().ShowRewards({{GameInfoData::RewardType::Item, 1, idItem}}, {});
         BakedRewards(data.offersManager.headerOffer);
         BakedRewards(data.offersManager.eventOffer);
         BakedRewards(data.offersManager.packSkinsOffer);
         if (callback) callback();
       },
       true, true);
}

void PlayerManager::RefreshDailyOffer(Callback callback) {
  const PlayerRequests::RequestPlayer request{data.guid};
  Send("player_refreshDailyOffer", JsonText(request),
       [this, callback = std::move(callback)](const Response& response) {
         if (!Succeeded(response, "player_refreshDailyOffer")) return;
         try {
           // The new group is read in full before it is assigned, so an unreadable answer keeps
           // the old offers. The group is replaced, not merged, which ends the life of pointers
           // into its old entries.
           data.offersManager.dailyOffers = JsonRead<OffersManager::GroupOffers>(response.data);
         } catch (const std::exception&) {
           EngineLog::Warning("the daily offers answer could not be read");
           return;
         }
         if (callback) callback();
       },
       true, false);
}

void PlayerManager::SeeExclusiveOffer(int32_t idOffer, Callback callback) {
  // Marked at once, without waiting for the backend, and the mark stays whatever the answer. The
  // loop has no early exit, so repeated entries with this id are all marked.
  for (auto& offer : data.offersManager.exclusiveOffers.listOffers)
    if (offer.idOffer == idOffer) offer.hasSeen = true;
  const PlayerRequests::RequestOffer request{data.guid, idOffer};
  Send("player_seeExclusiveOffer", JsonText(request),
       [callback = std::move(callback)](const Response& response) {
         if (Succeeded(response, "player_seeExclusiveOffer") && callback) callback();
       },
       false, false);
}

}  // namespace ht
