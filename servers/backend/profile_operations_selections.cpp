// Profile operations: the nickname's neighbours — selections, character upgrades, the
// season pass and the shop's offers.
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "servers/backend/profile_operation.h"

namespace ht {

namespace {

using Json = ProfileJson;
using ItemType = GameInfoData::ItemType;
namespace C = OperationCode;

// Handles the client's requests that change what a player has selected, upgraded, claimed in the
// season or bought from an offer. A handler reads its fields from ctx.request, checks them against
// the catalogue and the JSON profile, then edits ctx.profile in place and answers with Ok or a
// Refusal. Upgrades, level purchases and offer purchases share one worker per kind, which gets the
// method's name for its refusals. Prices are worked out from the profile as it stands before the
// grants, so payment has to come first. AddSelectionOperations at the end puts the handlers into
// the table under their method names.
const GameInfoData::Item* CatalogueItem(const GameInfoData& catalogue, int32_t id) {
  return id >= 0 && static_cast<size_t>(id) < catalogue.listItems.size() ? &catalogue.listItems[static_cast<size_t>(id)]
                                                                          : nullptr;
}
// An entry that exists but is not "full" holds fragments only and gives null here, as a missing
// one does. The pointer leads into the profile's own array, so use it before anything is added to
// that array; callers look the item up again rather than keep it.
Json* OwnedFull(Json& profile, int32_t id) {
  Json* owned = FindEntry(profile["itemsManager"]["listItems"], "idItem", id);
  return owned != nullptr && owned->value("full", false) ? owned : nullptr;
}
Json& Season(Json& profile) { return profile["seasonManager"]["currentSeason"]; }
// The season's id in the profile doubles as its index in listSeasons. An id outside the list gives
// null, which callers must take as no current season.
const GameInfoData::Season* SeasonData(const OperationContext& ctx) {
  const int32_t id = JsonInt(ctx.profile["seasonManager"]["currentSeason"], "idSeasons");
  return id >= 0 && static_cast<size_t>(id) < ctx.catalogue.listSeasons.size() ? &ctx.catalogue.listSeasons[static_cast<size_t>(id)]
                                                                                : nullptr;
}
// Rounds up for a non-negative a and a positive b: 30 by 20 gives 49 / 20 = 2, and 0 by 20 gives
// 19 / 20 = 0, so nothing short costs nothing.
int32_t CeilDiv(int32_t a, int32_t b) { return (a + b - 1) / b; }

OperationReply Ok(const Json& answer) { return {C::kOk, answer.dump()}; }

// ---- selections -----------------------------------------------------------------------------

OperationReply SelectCharacter(OperationContext& ctx) {
  constexpr const char* m = "player_selectedcharacter";
  bool isKid = false;
  int32_t id = 0;
  if (!JsonBoolField(ctx.request, "isKid", isKid) || !JsonIntField(ctx.request, "idCharacter", id))
    return Refusal(m, C::kRefused, "the record lacks isKid or idCharacter");
  // Kids and horrors are separate lists, so the same id can name one of each; isKid decides both
  // the list searched here and the profile field written below.
  Json& list = ctx.profile["charactersManager"][isKid ? "listKids" : "listHorrors"];
  if (FindEntry(list, "idCharacter", id) == nullptr) return Refusal(m, C::kUnknownId, "the profile has no such character");
  const char* key = isKid ? "kidSelected" : "horrorSelected";
  ctx.profile[key] = id;
  return Ok({{key, id}});
}

OperationReply SelectItem(OperationContext& ctx) {
  constexpr const char* m = "player_selecteditem";
  int32_t oldId = 0, newId = 0, type = 0, slot = 0;
  if (!JsonIntField(ctx.request, "idOldItem", oldId) || !JsonIntField(ctx.request, "idNewItem", newId) ||
      !JsonIntField(ctx.request, "itemType", type) || !JsonIntField(ctx.request, "indexCategory", slot))
    return Refusal(m, C::kRefused, "the record lacks a number field");
  const auto* item = CatalogueItem(ctx.catalogue, newId);
  // The client's type must agree with the catalogue's, because for an emote that number is stored
  // in the slot below.
  if (item == nullptr || static_cast<int32_t>(item->type) != type) return Refusal(m, C::kUnknownId, "no such item of that type");
  if (OwnedFull(ctx.profile, newId) == nullptr) return Refusal(m, C::kRefused, "the item is not owned complete");
  // Emotes are kept by position in listEmotes, while items of other types carry a "selected" flag
  // of their own. An emote therefore returns early, and neither idOldItem nor the flags are
  // touched.
  const auto& emotes = ctx.catalogue.itemTypesEmotes;
  if (std::find(emotes.begin(), emotes.end(), item->type) != emotes.end()) {
    Json& slots = ctx.profile["emotesManager"]["listEmotes"];
    // The slot comes from the client and is used as an index: with 4 slots, 0 to 3 pass and 4 or
    // -1 is refused. The list never grows here.
    if (!slots.is_array() || slot < 0 || static_cast<size_t>(slot) >= slots.size())
      return Refusal(m, C::kUnknownId, "no such emote slot");
    slots[static_cast<size_t>(slot)] = {{"itemType", type}, {"idItems", newId}};
    return Ok(Json::object());
  }
  // An old item the profile does not hold is skipped without a refusal, so a first selection with
  // nothing to replace still works.
  if (Json* old = FindEntry(ctx.profile["itemsManager"]["listItems"], "idItem", oldId); old != nullptr && oldId != newId)
    (*old)["selected"] = false;
  (*OwnedFull(ctx.profile, newId))["selected"] = true;
  return Ok(Json::object());
}

OperationReply SelectAvatarBanner(OperationContext& ctx) {
  constexpr const char* m = "player_selectedavatarbanner";
  // Old and new ids alternate, so for kind k the old one is ids[2 * k] and the new one ids[2 * k +
  // 1]: the banner, k = 1, has ids[2] and ids[3].
  int32_t ids[4] = {};
  const char* keys[4] = {"idOldAvatar", "idNewAvatar", "idOldBanner", "idNewBanner"};
  for (int i = 0; i < 4; ++i)
    if (!JsonIntField(ctx.request, keys[i], ids[i])) return Refusal(m, C::kRefused, "the record lacks a number field");
  const ItemType kinds[2] = {ItemType::Avatar, ItemType::Banner};
  // Both new items are checked before either is changed; with one loop for both steps, a bad
  // banner would be refused after the avatar had been swapped.
  for (int k = 0; k < 2; ++k) {
    const auto* item = CatalogueItem(ctx.catalogue, ids[2 * k + 1]);
    if (item == nullptr || item->type != kinds[k]) return Refusal(m, C::kUnknownId, "no such avatar or banner");
    if (OwnedFull(ctx.profile, ids[2 * k + 1]) == nullptr) return Refusal(m, C::kRefused, "not owned complete");
  }
  for (int k = 0; k < 2; ++k) {
    // The old flag is cleared before the new one is set, so when both ids are the same the item
    // ends up selected.
    if (Json* old = FindEntry(ctx.profile["itemsManager"]["listItems"], "idItem", ids[2 * k])) (*old)["selected"] = false;
    (*OwnedFull(ctx.profile, ids[2 * k + 1]))["selected"] = true;
  }
  return Ok(Json::object());
}

// ---- character upgrades -----------------------------------------------------------------------

// The next level of a kid for its soul points and coins; with gems, what is short of
// either is paid at the shop's conversion rates (so many points, or coins, a gem).
OperationReply Upgrade(OperationContext& ctx, const char* m, int32_t id, bool useGems) {
  // The id must be found twice: as an entry among the profile's kids and as an index into the
  // catalogue's characters, which is used unchecked further down.
  Json* kid = FindEntry(ctx.profile["charactersManager"]["listKids"], "idCharacter", id);
  if (kid == nullptr || id < 0 || static_cast<size_t>(id) >= ctx.catalogue.listCharacters.size())
    return Refusal(m, C::kUnknownId, "no such kid");
  const auto* season = SeasonData(ctx);
  const int32_t level = JsonInt(*kid, "level");
  const auto& progression = ctx.catalogue.listCharacters[static_cast<size_t>(id)].progression;
  const auto& levels = ctx.catalogue.economy.economyLevels;
  // The level must lie below the season's cap and below the size of the kid's progression, and
  // have a price. Prices are indexed by the level being left: going from 1 to 2 costs levels[0]
  // and needs at least two progression entries. The test for level < 1 keeps level - 1 from going
  // below zero.
  if (season == nullptr || level >= season->characterLevels || level < 1 ||
      static_cast<size_t>(level) >= progression.size() || static_cast<size_t>(level - 1) >= levels.size())
    return Refusal(m, C::kRefused, "the kid is at its level cap");
  const auto& price = levels[static_cast<size_t>(level - 1)];
  const int32_t points = JsonInt(*kid, "points"), coins = JsonInt(ctx.profile, "coins");
  // What is missing of each, never below zero: at a price of 100 points and 500 coins, a kid with
  // 70 points and a player with 620 coins are short of 30 points and 0 coins.
  const int32_t shortPoints = std::max(price.points - points, 0), shortCoins = std::max(price.coins - coins, 0);
  int32_t gems = 0;
  if (shortPoints > 0 || shortCoins > 0) {
    const auto& eco = ctx.catalogue.economy;
    // Both rates must be positive even if only one is needed, since both are divisors in the sum
    // below.
    if (!useGems || eco.shopConvGemsPoints <= 0 || eco.shopConvGemsCoins <= 0)
      return Refusal(m, C::kNotEnough, "not enough soul points or coins");
    // The two shortages are rounded up apart: 30 points at 20 a gem and 50 coins at 100 a gem cost
    // 2 + 1 = 3 gems. What the rounding overpays is not credited.
    gems = CeilDiv(shortPoints, eco.shopConvGemsPoints) + CeilDiv(shortCoins, eco.shopConvGemsCoins);
    if (JsonInt(ctx.profile, "gems") < gems) return Refusal(m, C::kNotEnough, "not enough gems");
  }
  (*kid)["points"] = points + shortPoints - price.points;
  (*kid)["level"] = level + 1;
  // Adding the shortage before taking the price leaves zero where gems filled the gap (300 + 200 -
  // 500) and the plain rest where they did not (620 + 0 - 500 = 120).
  ctx.profile["coins"] = coins + shortCoins - price.coins;
  ctx.profile["gems"] = JsonInt(ctx.profile, "gems") - gems;
  Grants grants;
  grants.NoteKid(*kid);
  return Ok(RewardAnswer(ctx.profile, grants));
}

OperationReply UpgradeCharacter(OperationContext& ctx) {
  int32_t id = 0;
  bool useGems = false;
  if (!JsonIntField(ctx.request, "idCharacter", id) || !JsonBoolField(ctx.request, "useGems", useGems))
    return Refusal("player_upgradecharacter", C::kRefused, "the record lacks idCharacter or useGems");
  return Upgrade(ctx, "player_upgradecharacter", id, useGems);
}

OperationReply OfferUpgradeCharacter(OperationContext& ctx) {
  // Unlike the request above, this one reads nothing from the record: the kid is the one selected
  // in the profile, and gems may always fill the gap.
  return Upgrade(ctx, "player_offerupgradecharacter", JsonInt(ctx.profile, "kidSelected"), true);
}

// ---- the season pass ------------------------------------------------------------------------

bool Claimed(const Json& season, int32_t level) {
  // A list that is not an array counts as nothing claimed yet.
  const Json& list = Child(season, "listLevelsClaimed");
  return list.is_array() && std::find(list.begin(), list.end(), Json(level)) != list.end();
}

bool GrantSeasonReward(OperationContext& ctx, const GameInfoData::SeasonReward& reward, Grants& grants) {
  using T = GameInfoData::SeasonTypeReward;
  using R = GameInfoData::RewardType;
  switch (reward.type) {
    case T::Gems: return GrantReward(ctx, static_cast<int32_t>(R::Gems), 0, reward.amount, grants);
    case T::Coins: return GrantReward(ctx, static_cast<int32_t>(R::Coins), 0, reward.amount, grants);
    case T::GenericSoulPoints: return GrantReward(ctx, static_cast<int32_t>(R::GenericSoulPoints), 0, reward.amount, grants);
    // The season's box kinds are offsets from FreeBox, so idType 2 grants the reward type FreeBox
    // + 2. One box is given whatever the reward's amount says.
    case T::Lootbox: return GrantReward(ctx, static_cast<int32_t>(R::FreeBox) + reward.idType, 0, 1, grants);
    // A level without a reward reports failure, so its claim is refused and the level is not
    // marked as claimed.
    case T::None: return false;
    // The remaining types are items: idType is then the catalogue id, and the item is given whole,
    // with no regard to the amount.
    default: return GrantWholeItem(ctx, reward.idType, grants);
  }
}

// Whether level (1-based) can be claimed now; the reason when not.
const char* SeasonLevelRefusal(OperationContext& ctx, const GameInfoData::Season& data, int32_t level) {
  const Json& season = Season(ctx.profile);
  // The range test must come first, as the reward is indexed by level - 1 below. The returned text
  // goes to the client's refusal as it is.
  if (level < 1 || static_cast<size_t>(level) > data.rewards.size()) return "no such season level";
  if (level > JsonInt(season, "level")) return "the level is not reached";
  if (Claimed(season, level)) return "the level is claimed already";
  if (!data.rewards[static_cast<size_t>(level - 1)].isFree && !season.value("purchased", false))
    return "the level's reward needs the season pass";
  return nullptr;
}

OperationReply ClaimRewardSeason(OperationContext& ctx) {
  constexpr const char* m = "player_claimrewardseason";
  int32_t level = 0;
  if (!JsonIntField(ctx.request, "level", level)) return Refusal(m, C::kRefused, "the record lacks level");
  const auto* data = SeasonData(ctx);
  if (data == nullptr) return Refusal(m, C::kUnknownId, "no current season");
  // Claimed is asked a second time only to choose the code: a repeated claim answers kAlreadyDone,
  // the other reasons kRefused.
  if (const char* why = SeasonLevelRefusal(ctx, *data, level))
    return Refusal(m, Claimed(Season(ctx.profile), level) ? C::kAlreadyDone : C::kRefused, why);
  Grants grants;
  if (!GrantSeasonReward(ctx, data->rewards[static_cast<size_t>(level - 1)], grants))
    return Refusal(m, C::kUnknownId, "the level's reward names what the catalogue lacks");
  // Written only after the grant succeeded, so a failed claim can be tried again. This list is
  // what stops a second claim of the same level.
  Season(ctx.profile)["listLevelsClaimed"].push_back(level);
  return Ok(RewardAnswer(ctx.profile, grants));
}

// Every level that can be claimed, but those that give generic soul points or a lootbox:
// those wait for their own screens (a kid to choose, a box to open).
OperationReply ClaimAllRewardSeason(OperationContext& ctx) {
  constexpr const char* m = "player_claimallrewardseason";
  const auto* data = SeasonData(ctx);
  if (data == nullptr) return Refusal(m, C::kUnknownId, "no current season");
  Grants grants;
  int claimed = 0;
  for (int32_t level = 1; static_cast<size_t>(level) <= data->rewards.size(); ++level) {
    const auto& reward = data->rewards[static_cast<size_t>(level - 1)];
    using T = GameInfoData::SeasonTypeReward;
    if (reward.type == T::GenericSoulPoints || reward.type == T::Lootbox) continue;
    // A level that cannot be claimed is passed over and does not end the loop: without the season
    // pass, a free level 3 is still claimed after a paid level 2.
    if (SeasonLevelRefusal(ctx, *data, level) != nullptr) continue;
    // A reward that cannot be granted leaves its level unclaimed, and the later levels still get
    // their turn.
    if (!GrantSeasonReward(ctx, reward, grants)) continue;
    Season(ctx.profile)["listLevelsClaimed"].push_back(level);
    ++claimed;
  }
  // This also answers a player whose only open levels are the soul points and lootboxes skipped
  // above.
  if (claimed == 0) return Refusal(m, C::kAlreadyDone, "no level to claim");
  return Ok(RewardAnswer(ctx.profile, grants));
}

// Shared by the purchase of one level and of all that remain. It only raises the level; the
// rewards of the bought levels are still to be claimed by the requests above.
OperationReply BuyLevels(OperationContext& ctx, const char* m, bool all) {
  const auto* data = SeasonData(ctx);
  if (data == nullptr) return Refusal(m, C::kUnknownId, "no current season");
  Json& season = Season(ctx.profile);
  const auto top = static_cast<int32_t>(data->rewards.size());
  // With 50 rewards and the player at level 47, buying all means 3 levels, and the price below is
  // three times the cost of one.
  const int32_t levels = all ? top - JsonInt(season, "level") : 1;
  if (JsonInt(season, "level") >= top || levels <= 0) return Refusal(m, C::kAlreadyDone, "the season's last level is reached");
  const int32_t price = ctx.catalogue.economy.costLevelSeason * levels;
  // Payment comes before the level is touched, so a player who cannot pay keeps both level and
  // experience.
  if (const int code = PayPrice(ctx, 1, price); code != C::kOk) return Refusal(m, code, "not enough gems");
  season["level"] = JsonInt(season, "level") + levels;
  // Experience gathered towards the next level is dropped, also when a single level is bought.
  season["exp"] = 0;
  return Ok(RewardAnswer(ctx.profile, Grants{}));
}
OperationReply BuyLevelSeason(OperationContext& ctx) { return BuyLevels(ctx, "player_buylevelseason", false); }
OperationReply BuyAllLevelSeason(OperationContext& ctx) { return BuyLevels(ctx, "player_buyalllevelseason", true); }

// ---- offers ---------------------------------------------------------------------------------

// The price of an offer from the backend's record: item contents cost only the fragments
// still missing (nothing when owned complete), then the discount; an offer without item
// contents costs its listed price.
int32_t OfferPrice(OperationContext& ctx, const ProfileContent::Offer& offer) {
  // Adds up the contents at the price of the moment. It must run before the contents are granted,
  // since an item owned complete adds nothing.
  int32_t sum = 0;
  bool items = false;
  for (const auto& r : offer.listRewards) {
    if (r.offerRewardType != static_cast<int32_t>(GameInfoData::RewardType::Item)) {
      sum += r.amountCost;
      continue;
    }
    // Set even for an item that then adds nothing, so an offer whose items are all owned comes to
    // a price of 0 and not to its listed price.
    items = true;
    const auto* item = CatalogueItem(ctx.catalogue, r.idReward);
    if (item == nullptr || OwnedFull(ctx.profile, r.idReward) != nullptr) continue;
    const Json* owned = FindEntry(ctx.profile["itemsManager"]["listItems"], "idItem", r.idReward);
    const int32_t rarity = static_cast<int32_t>(item->rarity);
    const int32_t needed = ctx.catalogue.GetFragsForItemRarity(rarity);
    // Capped at the number needed, so surplus fragments cannot make the cost negative.
    const int32_t have = owned != nullptr ? std::min(JsonInt(*owned, "frags"), needed) : 0;
    const int32_t cost = ctx.catalogue.GetItemCost(rarity, static_cast<int32_t>(item->type));
    // Multiplies before dividing to keep precision: a cost of 300 with 10 of 40 fragments owned
    // gives 300 * 30 / 40 = 225, where dividing first would give 210. A rarity that needs no
    // fragments adds 0, which also avoids dividing by zero.
    sum += needed != 0 ? cost * (needed - have) / needed : 0;
  }
  if (!items) return offer.amountCost;
  // A discount of 25 on 225 gives 168.75, rounded to 169. In the default rounding mode halves go
  // to the even number, so a discount of 50 gives 112.5 and a price of 112.
  return static_cast<int32_t>(std::nearbyint((1.0f - static_cast<float>(offer.amountDiscount) / 100.0f) * static_cast<float>(sum)));
}

// The player's record of an offer in its group; null when the profile shows no such offer.
Json* ProfileOffer(Json& profile, const ProfileContent::Offer& offer) {
  // Only the offer's own group is searched, so an equal id in another group's list does not count.
  Json& group = profile["offersManager"][offer.group]["listOffers"];
  return FindEntry(group, "idOffer", offer.idOffer);
}

OperationReply GrantOffer(OperationContext& ctx, const char* m, const ProfileContent::Offer& offer) {
  // The record serves only the checks before payment. After the grants it is looked up again,
  // because a pointer into the profile holds only as long as the arrays it leads through stay in
  // place.
  Json* record = ProfileOffer(ctx.profile, offer);
  if (record == nullptr) return Refusal(m, C::kUnknownId, "the profile shows no such offer");
  if (record->value("purchased", false)) return Refusal(m, C::kAlreadyDone, "the offer is bought already");
  // OfferPrice is worked out here, ahead of the grants: afterwards the items would count as owned
  // and cost nothing.
  if (const int code = PayPrice(ctx, offer.costType, OfferPrice(ctx, offer)); code != C::kOk)
    return Refusal(m, code, code == C::kStoreClosed ? "offers paid with money are sold by the store" : "the price cannot be paid");
  Grants grants;
  for (const auto& r : offer.listRewards) {
    // Items are given whole, matching a price that covers all their missing fragments; r.amount
    // matters only for the other reward types.
    const bool granted = r.offerRewardType == static_cast<int32_t>(GameInfoData::RewardType::Item)
                             ? GrantWholeItem(ctx, r.idReward, grants)
                             : GrantReward(ctx, r.offerRewardType, r.idReward, r.amount, grants);
    // The price is already paid at this point and earlier rewards may be granted, so this relies
    // on a refused operation's changes to the profile being dropped.
    if (!granted) return Refusal(m, C::kUnknownId, "the offer names what the catalogue lacks");
  }
  (*ProfileOffer(ctx.profile, offer))["purchased"] = true;
  return Ok(RewardAnswer(ctx.profile, grants));
}

OperationReply BuyOfferBattlePass(OperationContext& ctx) {
  constexpr const char* m = "player_buyOfferBattlePass";
  int32_t idOffer = 0, idSeason = 0;
  if (!JsonIntField(ctx.request, "idOffer", idOffer) || !JsonIntField(ctx.request, "idSeason", idSeason))
    return Refusal(m, C::kRefused, "the record lacks idOffer or idSeason");
  const auto* offer = ctx.content.FindOffer(idOffer);
  Json& season = Season(ctx.profile);
  // The request must name the season the profile is in, so a client still showing an earlier
  // season cannot buy the current one's pass by mistake.
  if (offer == nullptr || offer->group != "battlePassOffer" || idSeason != JsonInt(season, "idSeasons") ||
      SeasonData(ctx) == nullptr)
    return Refusal(m, C::kUnknownId, "no such season pass offer");
  // This flag belongs to the season and is what SeasonLevelRefusal reads; the offer's own
  // "purchased" mark is separate and is checked in GrantOffer.
  if (season.value("purchased", false)) return Refusal(m, C::kAlreadyDone, "the season pass is bought already");
  // Marked first so the answer carries it; a refusal below keeps nothing.
  season["purchased"] = true;
  return GrantOffer(ctx, m, *offer);
}

OperationReply BuyOffer(OperationContext& ctx) {
  constexpr const char* m = "player_buyOffer";
  int32_t idOffer = 0, offerType = 0;
  if (!JsonIntField(ctx.request, "idOffer", idOffer) || !JsonIntField(ctx.request, "offerType", offerType))
    return Refusal(m, C::kRefused, "the record lacks idOffer or offerType");
  const auto* offer = ctx.content.FindOffer(idOffer);
  // Season pass offers are turned away here because only BuyOfferBattlePass sets the season's
  // flag; bought this way, the pass would be paid for without opening its levels.
  if (offer == nullptr || offer->offerType != offerType || offer->group == "battlePassOffer")
    return Refusal(m, C::kUnknownId, "no such offer");
  return GrantOffer(ctx, m, *offer);
}

// One item of a skin pack, bought alone at the price of its missing fragments.
OperationReply BuyOfferPackItem(OperationContext& ctx) {
  constexpr const char* m = "player_buyOfferPackItem";
  int32_t idItem = 0;
  if (!JsonIntField(ctx.request, "idItem", idItem)) return Refusal(m, C::kRefused, "the record lacks idItem");
  // Only packs the profile shows are considered. The search does not stop at a match, so if
  // several hold the item, the last one in the content's order decides the cost type.
  const ProfileContent::Offer* pack = nullptr;
  for (const auto& offer : ctx.content.offers)
    if (offer.group == "packSkinsOffer" && ProfileOffer(ctx.profile, offer) != nullptr)
      for (const auto& r : offer.listRewards)
        if (r.offerRewardType == static_cast<int32_t>(GameInfoData::RewardType::Item) && r.idReward == idItem) pack = &offer;
  if (pack == nullptr || CatalogueItem(ctx.catalogue, idItem) == nullptr)
    return Refusal(m, C::kUnknownId, "no skin pack holds that item");
  if (OwnedFull(ctx.profile, idItem) != nullptr) return Refusal(m, C::kAlreadyDone, "the item is owned complete");
  // A copy of the pack cut down to this one item lets OfferPrice do the sum. The pack's discount
  // is set to 0, so the item costs its missing fragments in full: 225 in the example there,
  // whatever the pack takes off.
  ProfileContent::Offer single = *pack;
  single.amountDiscount = 0;
  // The two zeros do not affect the price, as OfferPrice reads only the type and the id of an item
  // reward.
  single.listRewards = {{static_cast<int32_t>(GameInfoData::RewardType::Item), idItem, 0, 0}};
  if (const int code = PayPrice(ctx, pack->costType, OfferPrice(ctx, single)); code != C::kOk)
    return Refusal(m, code, "the price cannot be paid");
  Grants grants;
  // The pack itself is not marked as bought. Its later price leaves out items owned complete, so
  // what was bought alone is not charged again.
  GrantWholeItem(ctx, idItem, grants);
  return Ok(RewardAnswer(ctx.profile, grants));
}

// The daily offers again: free when their day ended (the day's rotation is already in
// place), otherwise one of the day's video refreshes shows the next offers of the pool.
OperationReply RefreshDailyOffer(OperationContext& ctx) {
  constexpr const char* m = "player_refreshDailyOffer";
  Json& daily = ctx.profile["offersManager"]["dailyOffers"];
  // When the day has just begun, this whole block is skipped: no refresh is used up, no video is
  // asked for, and the offers are answered as they stand.
  if (!ctx.dayBegan) {
    const int32_t left = JsonInt(daily, "amountVideoRefresh");
    // Tested before the video, so a player with no refresh left is refused without VideoWatched
    // being called.
    if (left <= 0) return Refusal(m, C::kAlreadyDone, "no refresh left today");
    if (!VideoWatched(ctx)) return Refusal(m, C::kRefused, "the video was not watched");
    Json& server = ctx.profile["serverState"];
    // The count is kept in the profile and a missing one reads as 0, so the first refresh shows
    // rotation 1. It has to be stored, or each refresh would show the same offers again.
    const int64_t rotation = server.value("dailyOfferRotation", int64_t{0}) + 1;
    server["dailyOfferRotation"] = rotation;
    Json shown = Json::array();
    for (const auto* offer : ctx.content.DailyOffersOf(rotation)) shown.push_back(OfferRecord(*offer));
    // The whole list is replaced, so the earlier offers' records go, along with their "purchased"
    // marks.
    daily["listOffers"] = shown;
    daily["amountVideoRefresh"] = left - 1;
  }
  return Ok(daily);
}

OperationReply SeeExclusiveOffer(OperationContext& ctx) {
  constexpr const char* m = "player_seeExclusiveOffer";
  int32_t idOffer = 0;
  if (!JsonIntField(ctx.request, "idOffer", idOffer)) return Refusal(m, C::kRefused, "the record lacks idOffer");
  // Looks only among the exclusive offers. Seeing the same offer twice just sets the same flag
  // again, so a repeated request changes nothing more.
  Json* record = FindEntry(ctx.profile["offersManager"]["exclusiveOffers"]["listOffers"], "idOffer", idOffer);
  if (record == nullptr) return Refusal(m, C::kUnknownId, "no such exclusive offer");
  (*record)["hasSeen"] = true;
  return Ok(Json::object());
}

}  // namespace

// Each key is the same text its handler passes to Refusal, mixed case included, so a renamed
// method has to be changed in both places.
void AddSelectionOperations(OperationTable& table) {
  table["player_selectedcharacter"] = SelectCharacter;
  table["player_selecteditem"] = SelectItem;
  table["player_selectedavatarbanner"] = SelectAvatarBanner;
  table["player_upgradecharacter"] = UpgradeCharacter;
  table["player_offerupgradecharacter"] = OfferUpgradeCharacter;
  table["player_claimrewardseason"] = ClaimRewardSeason;
  table["player_claimallrewardseason"] = ClaimAllRewardSeason;
  table["player_buylevelseason"] = BuyLevelSeason;
  table["player_buyalllevelseason"] = BuyAllLevelSeason;
  table["player_buyOfferBattlePass"] = BuyOfferBattlePass;
  table["player_buyOffer"] = BuyOffer;
  table["player_buyOfferPackItem"] = BuyOfferPackItem;
  table["player_refreshDailyOffer"] = RefreshDailyOffer;
  table["player_seeExclusiveOffer"] = SeeExclusiveOffer;
}

}  // namespace ht
