// The method table of the profile operations, the helpers they share, and a profile's
// daily content.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include <fmt/chrono.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "servers/backend/profile_operation.h"

namespace ht {

namespace {
using Json = ProfileJson;
using RewardType = GameInfoData::RewardType;
}  // namespace

// Built on the first call and kept until the program ends, so a handler may hold the reference.
// Each group is added by an explicit call here; a new group of operations stays unknown until its
// call joins these.
const OperationTable& ProfileOperations() {
  static const OperationTable table = [] {
    OperationTable t;
    AddSelectionOperations(t);
    AddClaimOperations(t);
    AddFriendOperations(t);
    return t;
  }();
  return table;
}

// The null it returns is one static object, so the reference outlives the call. As null is not an
// object either, calls can be nested: a missing outer key simply yields null from the inner call
// too.
const Json& Child(const Json& j, const char* key) {
  static const Json none;
  if (!j.is_object()) return none;
  auto it = j.find(key);
  return it != j.end() ? *it : none;
}

std::string JsonTextField(const Json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}
// `out` is written only on success, so a caller's default survives a refusal. A fraction such as
// 3.0 is refused as well, since JSON stores it as a floating-point number.
bool JsonIntField(const Json& j, const char* key, int32_t& out) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number_integer()) return false;
  // Read as 64 bits first, so that 2147483648 fails the range check instead of wrapping to a
  // negative number.
  const auto value = it->get<int64_t>();
  if (value < INT32_MIN || value > INT32_MAX) return false;
  out = static_cast<int32_t>(value);
  return true;
}
// Strict about the type: the number 1 or the text "true" is refused, and `out` stays as it was.
bool JsonBoolField(const Json& j, const char* key, bool& out) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_boolean()) return false;
  out = it->get<bool>();
  return true;
}
// The lenient reader for stored profiles: a missing key, another type or a value that is no object
// counts as 0, which lets new balances and counters start without being created first.
int32_t JsonInt(const Json& j, const char* key) {
  if (!j.is_object()) return 0;
  auto it = j.find(key);
  return it != j.end() && it->is_number_integer() ? it->get<int32_t>() : 0;
}
// The pointer leads into the list itself, so writes through it change the profile; it holds only
// until an entry is added to or removed from that list.
Json* FindEntry(Json& list, const char* idKey, int32_t id) {
  if (!list.is_array()) return nullptr;
  for (auto& entry : list)
    if (JsonInt(entry, idKey) == id) return &entry;
  return nullptr;
}
OperationReply Refusal(const char* method, int code, const std::string& why) {
  std::fprintf(stderr, "backend: %s: %s\n", method, why.c_str());
  Json failure = Json::object();
  failure["error"] = why;
  // With the `replace` handler, invalid UTF-8 in the reason becomes a replacement character; the
  // default handler would throw while the refusal is being written.
  return {code, failure.dump(-1, ' ', false, Json::error_handler_t::replace)};
}

std::string TimeText(int64_t unixSeconds) {
  return fmt::format("{:%Y-%m-%d %H:%M:%S}", std::chrono::sys_seconds{std::chrono::seconds{unixSeconds}});
}

// An item granted twice in one request is listed once, with its latest values. Call it after the
// change, as it copies the entry.
void Grants::NoteItem(const Json& owned) {
  if (Json* listed = FindEntry(items, "idItem", JsonInt(owned, "idItem")))
    *listed = owned;
  else
    items.push_back(owned);
}
// Copies just the three fields the answer needs, not the whole kid record; a later note for the
// same kid replaces the earlier one.
void Grants::NoteKid(const Json& kid) {
  Json entry = {{"idCharacter", JsonInt(kid, "idCharacter")}, {"level", JsonInt(kid, "level")},
                {"points", JsonInt(kid, "points")}};
  if (Json* listed = FindEntry(kids, "idCharacter", JsonInt(kid, "idCharacter")))
    *listed = entry;
  else
    kids.push_back(entry);
}

namespace {

// An item's id is its index in the catalogue's list, so this check must come before any lookup by
// id.
bool KnownItem(const GameInfoData& catalogue, int32_t id) {
  return id >= 0 && static_cast<size_t>(id) < catalogue.listItems.size();
}

// Finds the profile's entry for the item or appends an empty one. Check the id with KnownItem
// first, because this call would store an unknown id in the profile. The reference is good until
// the list next grows.
Json& OwnedItem(Json& profile, int32_t id) {
  Json& items = profile["itemsManager"]["listItems"];
  if (!items.is_array()) items = Json::array();
  if (Json* owned = FindEntry(items, "idItem", id)) return *owned;
  items.push_back({{"idItem", id}, {"frags", 0}, {"full", false}, {"selected", false}});
  return items.back();
}

}  // namespace

bool GrantWholeItem(OperationContext& ctx, int32_t idItem, Grants& grants) {
  if (!KnownItem(ctx.catalogue, idItem)) return false;
  Json& owned = OwnedItem(ctx.profile, idItem);
  // Fragments beyond the need are kept: with 10 needed, 3 owned become 10, while 12 owned stay 12.
  owned["frags"] = std::max(JsonInt(owned, "frags"), ctx.catalogue.GetFragsForItem(idItem));
  owned["full"] = true;
  grants.NoteItem(owned);
  return true;
}

// Each case checks its ids before it changes a balance or an entry, so false means that nothing
// was granted. Balances are not noted in `grants`, since RewardAnswer reads them from the profile;
// items, kids and boxes must be noted.
bool GrantReward(OperationContext& ctx, int32_t type, int32_t idType, int32_t amount, Grants& grants) {
  Json& p = ctx.profile;
  // A negative amount would turn a grant into a deduction.
  if (amount < 0) return false;
  switch (static_cast<RewardType>(type)) {
    case RewardType::Item: {
      if (!KnownItem(ctx.catalogue, idType)) return false;
      Json& owned = OwnedItem(p, idType);
      owned["frags"] = JsonInt(owned, "frags") + amount;
      // Recomputed from the new sum: with 10 needed, 4 owned and 3 granted give 7, not full; 4
      // more give 11, full, and the surplus stays.
      owned["full"] = JsonInt(owned, "frags") >= ctx.catalogue.GetFragsForItem(idType);
      grants.NoteItem(owned);
      return true;
    }
    case RewardType::Gems:
      p["gems"] = JsonInt(p, "gems") + amount;
      // Counts all gems granted here; PayPrice lowers `gems` alone, so spending does not reduce
      // this total. Coins work the same way.
      p["totalGems"] = JsonInt(p, "totalGems") + amount;
      return true;
    case RewardType::Coins:
      p["coins"] = JsonInt(p, "coins") + amount;
      p["totalCoins"] = JsonInt(p, "totalCoins") + amount;
      return true;
    case RewardType::GenericSoulPoints: p["soulPoints"] = JsonInt(p, "soulPoints") + amount; return true;
    case RewardType::SoulPoints: {
      // Kid 0 is a valid id, so only a negative idType falls back to the selected kid. A kid
      // absent from the profile's list gets no entry; the reward is refused.
      Json* kid = FindEntry(p["charactersManager"]["listKids"], "idCharacter", idType >= 0 ? idType : JsonInt(p, "kidSelected"));
      if (kid == nullptr) return false;
      (*kid)["points"] = JsonInt(*kid, "points") + amount;
      grants.NoteKid(*kid);
      return true;
    }
    case RewardType::Exp: AddSeasonExp(ctx.catalogue, p["seasonManager"]["currentSeason"], amount); return true;
    case RewardType::SeasonLevel: {
      Json& season = p["seasonManager"]["currentSeason"];
      const int32_t id = JsonInt(season, "idSeasons");
      if (id < 0 || static_cast<size_t>(id) >= ctx.catalogue.listSeasons.size()) return false;
      // One level per reward entry, so the list's length is the highest level. With 50 entries,
      // level 48 plus 5 ends at 50. The season's experience is left alone.
      const auto top = static_cast<int32_t>(ctx.catalogue.listSeasons[static_cast<size_t>(id)].rewards.size());
      season["level"] = std::min(JsonInt(season, "level") + amount, top);
      return true;
    }
    case RewardType::FreeBox:
    case RewardType::SoulsBox:
    case RewardType::SpecialBox:
    case RewardType::MysticBox:
    case RewardType::OmegaBox: {
      // The box number is the distance from FreeBox and indexes listLootboxes, so the box kinds
      // must stay consecutive in the enum and in the catalogue's order.
      const int32_t box = type - static_cast<int32_t>(RewardType::FreeBox);
      if (static_cast<size_t>(box) >= ctx.catalogue.listLootboxes.size()) return false;
      // An amount of 0 still opens one box. OpenLootbox adds what the box changed to the same two
      // lists the other rewards use.
      for (int32_t n = 0; n < std::max(amount, 1); ++n)
        grants.boxes.push_back(ctx.store.OpenLootbox(p, box, grants.items, grants.kids));
      return true;
    }
  }
  return false;
}

// `exp` in the season is the progress within the current level, not a lifetime sum. An id outside
// the catalogue's seasons gains experience but no levels.
void AddSeasonExp(const GameInfoData& catalogue, Json& season, int32_t exp) {
  const int32_t id = JsonInt(season, "idSeasons");
  int32_t level = JsonInt(season, "level");
  int32_t total = JsonInt(season, "exp") + exp;
  if (id >= 0 && static_cast<size_t>(id) < catalogue.listSeasons.size()) {
    const auto& rewards = catalogue.listSeasons[static_cast<size_t>(id)].rewards;
    // One grant may pass several levels. If the levels need 100 and 150, a season at level 0 with
    // 30 that gains 250 has 280: 180 remain at level 1, then 30 at level 2. At the last level the
    // rest piles up in `exp`.
    while (!rewards.empty() && static_cast<size_t>(level) < rewards.size()) {
      const int32_t need = rewards[static_cast<size_t>(std::max(level, 0))].exp;
      // A need of 0 or less ends the climb, so such an entry cannot hand out a free level.
      if (need <= 0 || total < need) break;
      total -= need;
      ++level;
    }
  }
  season["level"] = level;
  season["exp"] = total;
}

// Balances and season values are absolute and read from the profile, so build the answer after the
// last grant or payment.
Json RewardAnswer(const Json& profile, const Grants& grants) {
  Json answer = Json::object();
  answer["gems"] = JsonInt(profile, "gems");
  answer["coins"] = JsonInt(profile, "coins");
  answer["soulPoints"] = JsonInt(profile, "soulPoints");
  answer["itemsManager"] = {{"listItems", grants.items}};
  answer["charactersManager"] = {{"listKids", grants.kids}};
  answer["lootboxes"] = grants.boxes;
  // Read through Child because the profile is const and may lack a season; the numbers then come
  // out as 0, `purchased` as false and the claimed levels as an empty array.
  const Json& season = Child(Child(profile, "seasonManager"), "currentSeason");
  answer["seasonManager"] = {{"currentSeason",
                              {{"level", JsonInt(season, "level")},
                               {"exp", JsonInt(season, "exp")},
                               {"nextLevelGems", JsonInt(season, "nextLevelGems")},
                               {"purchased", season.is_object() && season.value("purchased", false)},
                               {"listLevelsClaimed", Child(season, "listLevelsClaimed").is_array()
                                                         ? Child(season, "listLevelsClaimed")
                                                         : Json::array()}}}};
  return answer;
}

bool VideoWatched(OperationContext&) { return true; }

int PayPrice(OperationContext& ctx, int32_t costType, int32_t price) {
  Json& p = ctx.profile;
  // Subtracting a negative price would add to the balance.
  if (price < 0) return OperationCode::kRefused;
  switch (costType) {
    case 0: return OperationCode::kStoreClosed;
    case 1:
    case 2: {
      const char* key = costType == 1 ? "gems" : "coins";
      // Checked before the subtraction, so a payment cannot push the balance below zero: 30 gems
      // against a price of 50 give kNotEnough and stay 30. A missing balance counts as 0.
      if (JsonInt(p, key) < price) return OperationCode::kNotEnough;
      p[key] = JsonInt(p, key) - price;
      return OperationCode::kOk;
    }
    // The price is not used for videos; one request pays with one video.
    case 3: return VideoWatched(ctx) ? OperationCode::kOk : OperationCode::kRefused;
    case 4: return OperationCode::kOk;
    default: return OperationCode::kRefused;
  }
}

// ---- a profile's content -----------------------------------------------------------------------

namespace {

// Calculated on day numbers, so the ends of months and years and leap days roll over by the
// calendar. A negative day number gives an empty text.
std::string NextDayStart(const std::string& today) {
  const int64_t day = DayNumber(today);
  if (day < 0) return {};
  const std::chrono::year_month_day next{std::chrono::sys_days{std::chrono::days{day + 1}}};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u 00:00:00", static_cast<int>(next.year()),
                static_cast<unsigned>(next.month()), static_cast<unsigned>(next.day()));
  return text;
}

}  // namespace

Json OfferRecord(const ProfileContent::Offer& offer) {
  Json rewards = Json::array();
  int32_t sum = 0;
  for (const auto& r : offer.listRewards) {
    rewards.push_back({{"offerRewardType", r.offerRewardType}, {"idReward", r.idReward}, {"amount", r.amount},
                       {"amountCost", r.amountCost}, {"backedOwned", false}});
    // The full cost is the sum of the rewards' own costs, separate from the offer's price: rewards
    // of 100 and 50 give 150 whatever amountCost says.
    sum += r.amountCost;
  }
  return {{"idOffer", offer.idOffer},       {"offerType", offer.offerType},
          {"listRewards", rewards},         {"costType", offer.costType},
          {"amountCost", offer.amountCost}, {"amountDiscount", offer.amountDiscount},
          {"amountCostFull", sum},          {"amountCostRemain", 0},
          {"firstTimeDouble", false},       {"purchased", false},
          {"hasSeen", false}};
}

namespace {

Json RewardList(const std::vector<ProfileContent::Reward>& list, const char* stateKey, int32_t state) {
  Json out = Json::array();
  for (const auto& r : list) {
    Json entry = {{"type", r.type}, {"idType", r.idType}, {"amount", r.amount}};
    // The key picks the type of the mark: "claimed" is written as a boolean and ignores `state`,
    // while another key gets the number.
    if (std::string(stateKey) == "claimed")
      entry["claimed"] = false;
    else
      entry[stateKey] = state;
    out.push_back(entry);
  }
  return out;
}

// The login calendar: days before the streak's next are claimed, the next can be claimed
// when it was not claimed today, the one after is the next reward.
void SetCalendarStates(Json& calendar, int32_t next, bool claimedToday) {
  Json& list = calendar["listRewards"];
  for (size_t i = 0; i < list.size(); ++i) {
    const auto day = static_cast<int32_t>(i);
    // 0 remains for days further ahead. With `next` 2 and five days, the states are 3, 3, 2, 1, 0
    // before today's claim; with claimedToday set they are 3, 3, 1, 0, 0.
    int32_t state = 0;
    if (day < next) state = 3;
    else if (day == next) state = claimedToday ? 1 : 2;
    else if (day == next + 1 && !claimedToday) state = 1;
    list[i]["claimState"] = state;
  }
}

}  // namespace

// Days are compared for difference, not order, so an earlier `today` also refreshes. On the same
// day nothing is touched, which keeps purchases, claims and counters; a repeated call is harmless.
bool RefreshProfileDay(Json& profile, const GameInfoData&, const ProfileContent& content, const std::string& today) {
  // Worked on a copy of the backend's own record and written back last.
  Json server = Child(profile, "serverState").is_object() ? Child(profile, "serverState") : Json::object();
  if (JsonTextField(server, "day") == today) return false;
  server["day"] = today;
  const int64_t dayNumber = DayNumber(today);

  Json list = Json::array();
  for (const auto* offer : content.DailyOffersOf(dayNumber)) list.push_back(OfferRecord(*offer));
  // Replaces the whole group, so yesterday's purchased marks go with the old offers.
  profile["offersManager"]["dailyOffers"] = {
      {"listOffers", list}, {"dateFinish", NextDayStart(today)}, {"amountVideoRefresh", content.dailyOfferVideoRefreshes}};
  server["dailyOfferRotation"] = dayNumber;

  // The calendar goes on a day after the last claim; a full week starts again.
  int32_t next = JsonInt(server, "calendarNext");
  // With seven rewards, a stored 7 becomes 0. Skipped days do not reset the position here, and an
  // empty reward list also gives 0.
  if (next >= static_cast<int32_t>(content.dailyRewards.size())) next = 0;
  server["calendarNext"] = next;
  Json calendar = {{"dateDailyReward", today}, {"listRewards", RewardList(content.dailyRewards, "claimState", 0)}};
  SetCalendarStates(calendar, next, false);
  profile["dailyRewardsManager"] = calendar;

  profile["barAdsRewards"] = {{"dateBarAds", today}, {"listRewards", RewardList(content.barAds, "claimed", 0)}};
  profile["amountAds"] = 0;
  profile["seeBoxAds"] = false;
  server["adsToday"] = 0;
  server["kidRefreshesToday"] = 0;
  // The assignments above may insert keys into the profile and so move its members; a reference to
  // serverState held across them could dangle, the copy cannot.
  profile["serverState"] = server;
  return true;
}

// For a new profile only: offers, tasks, mails, emotes and friends are overwritten, and starter
// items are appended without looking for an existing entry. The guid must already be set.
void AddNewProfileContent(Json& profile, const GameInfoData& catalogue, const ProfileContent& content,
                          const std::string& today) {
  Json& offers = profile["offersManager"];
  // Every group is created even when it has no offers. An offer whose group is not named here
  // would get a group holding only listOffers, without the date and refresh count.
  for (const char* group : {"headerOffer", "eventOffer", "battlePassOffer", "specialOffer", "soulPointsOffer",
                            "packSkinsOffer", "exclusiveOffers", "dailyOffers", "lootboxOffers", "packGems",
                            "packCoins"})
    offers[group] = {{"listOffers", Json::array()}, {"dateFinish", ""}, {"amountVideoRefresh", 0}};
  for (const auto& offer : content.offers)
    if (offer.group != "dailyOffers") offers[offer.group]["listOffers"].push_back(OfferRecord(offer));

  Json tasks = Json::array();
  for (const auto& t : content.tasks)
    tasks.push_back({{"id", t.id}, {"idChallenges", t.idChallenges}, {"variable", t.variable}, {"progress", 0},
                     {"param1", 0}, {"param1Type", -1}, {"param2", 0}, {"param2Type", -1}, {"exp", t.exp},
                     {"dificulty", t.dificulty}, {"withBattlePass", false}});
  profile["taskManager"] = {{"listChallenges", tasks}};
  Json daily = Json::array();
  for (const auto& t : content.dailyMissions)
    daily.push_back({{"id", t.id}, {"idChallenges", t.idChallenges}, {"variable", t.variable}, {"progress", 0},
                     {"param1", 0}, {"param1Type", -1}, {"param2", 0}, {"param2Type", -1}, {"exp", t.exp},
                     {"dificulty", t.dificulty}, {"withBattlePass", false}});
  Json& dailyChallenges = profile["dailyChallenges"];
  if (!dailyChallenges.is_object()) dailyChallenges = Json::object();
  // A date already in the profile is kept; the mission list below is replaced either way.
  if (!dailyChallenges.contains("dateDaily")) dailyChallenges["dateDaily"] = today + " 23:59:59";
  dailyChallenges["listChallenges"] = daily;

  Json mails = Json::array();
  for (const auto& m : content.mails) {
    Json rewards = Json::array();
    for (const auto& r : m.listRewards) rewards.push_back({{"type", r.type}, {"idType", r.idType}, {"amount", r.amount}});
    mails.push_back({{"idMail", m.idMail}, {"idMailEvents", m.idMailEvents}, {"title", m.title}, {"info", m.info},
                     {"dateMail", today + " 00:00:00"}, {"viewed", false}, {"claimed", false}, {"removed", false},
                     {"listRewards", rewards}});
  }
  profile["mailsManager"] = {{"listMails", mails}};

  Json slots = Json::array();
  for (int32_t i = 0; i < content.emoteSlots; ++i) slots.push_back({{"itemType", -1}, {"idItems", 0}});
  profile["emotesManager"] = {{"listEmotes", slots}};

  Json& items = profile["itemsManager"]["listItems"];
  if (!items.is_array()) items = Json::array();
  for (const auto& starter : content.starterItems) {
    // An unknown starter id is skipped, so a mistake in the content does not stop the profile from
    // being made.
    if (!KnownItem(catalogue, starter.idItem)) continue;
    items.push_back({{"idItem", starter.idItem}, {"frags", catalogue.GetFragsForItem(starter.idItem)}, {"full", true},
                     {"selected", starter.selected}});
  }
  profile["claimRateus"] = false;
  profile["friendsManager"] = {{"TeamId", JsonTextField(profile, "guid")},
                               {"friendGift", {{"guid", ""}, {"nick", ""}}},
                               {"listFriends", Json::array()},
                               {"listSuggested", Json::array()},
                               {"listInvites", Json::array()},
                               {"listPendingFriend", Json::array()}};
  // Must follow the group loop, which empties dailyOffers. It fills them only if serverState does
  // not already hold today's day.
  RefreshProfileDay(profile, catalogue, content, today);
}

}  // namespace ht
