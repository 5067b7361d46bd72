/*
 * Reads the authored offers and rewards from a JSON file and answers lookups on the offers. The
 * small readers at the top accept a missing key but throw on a value of the wrong type, and Load()
 * turns the exception into an error text that names the file. Load() fills a separate object and
 * moves it over this one only at the end, so a failed load leaves the earlier content as it was.
 * The lookups return pointers into the offers list, which a later successful load makes invalid.
 */
#include "servers/backend/profile_content.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

namespace ht {

namespace {

using Json = nlohmann::json;

// Load() refuses the whole file when an offer names a group outside this list, so a new group must
// be added here before a file uses it.
const char* const kGroups[] = {"headerOffer",  "eventOffer",      "battlePassOffer", "specialOffer",
                               "soulPointsOffer", "packSkinsOffer", "exclusiveOffers", "dailyOffers",
                               "lootboxOffers", "packGems",        "packCoins"};

// Only an absent key takes the fallback. A key that is present with null, 2.5 or "3" throws.
int32_t IntOf(const Json& j, const char* key, int32_t fallback) {
  auto it = j.find(key);
  if (it == j.end()) return fallback;
  if (!it->is_number_integer()) throw std::runtime_error(std::string("\"") + key + "\" is not an integer");
  return it->get<int32_t>();
}
std::string TextOf(const Json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end()) return {};
  if (!it->is_string()) throw std::runtime_error(std::string("\"") + key + "\" is not a text");
  return it->get<std::string>();
}
// The result is a reference, so a missing key needs an empty list that outlives the call, hence
// the static one.
const Json& ListOf(const Json& j, const char* key) {
  static const Json empty = Json::array();
  auto it = j.find(key);
  if (it == j.end()) return empty;
  if (!it->is_array()) throw std::runtime_error(std::string("\"") + key + "\" is not a list");
  return *it;
}
std::vector<ProfileContent::Reward> RewardsOf(const Json& j, const char* key) {
  std::vector<ProfileContent::Reward> list;
  for (const auto& r : ListOf(j, key)) list.push_back({IntOf(r, "type", 0), IntOf(r, "idType", 0), IntOf(r, "amount", 0)});
  return list;
}

}  // namespace

// Load() refuses duplicate ids, so the first match is the only one. An unknown id gives nullptr.
const ProfileContent::Offer* ProfileContent::FindOffer(int32_t idOffer) const {
  for (const auto& offer : offers)
    if (offer.idOffer == idOffer) return &offer;
  return nullptr;
}

std::vector<const ProfileContent::Offer*> ProfileContent::DailyOffersOf(int64_t dayNumber) const {
  std::vector<const Offer*> pool, shown;
  for (const auto& offer : offers)
    if (offer.group == "dailyOffers") pool.push_back(&offer);
  // DayNumber() gives -1 for an unreadable day, which shows no offers here. Cast to size_t below,
  // it would become a huge index.
  if (pool.empty() || dayNumber < 0) return shown;
  // Capping the count at the pool's size keeps an offer from showing twice on one day, and a
  // negative setting counts as 0.
  const auto count = std::min<size_t>(static_cast<size_t>(std::max(dailyOffersPerDay, 0)), pool.size());
  // With a pool of 5 and 3 offers a day, day 0 shows positions 0, 1, 2, day 1 shows 3, 4, 0 and
  // day 2 shows 1, 2, 3.
  const auto start = static_cast<size_t>(dayNumber) * count;
  for (size_t i = 0; i < count; ++i) shown.push_back(pool[(start + i) % pool.size()]);
  return shown;
}

bool ProfileContent::Load(const std::filesystem::path& file, std::string& error) {
  std::ifstream in(file);
  if (!in) {
    error = "cannot read " + file.string();
    return false;
  }
  // With exceptions turned off, broken JSON gives a discarded value, which is no object either, so
  // both faults end in the message below.
  const Json root = Json::parse(in, nullptr, false);
  if (!root.is_object()) {
    error = file.string() + " is not a JSON object";
    return false;
  }
  try {
    // A fresh object holds the header's defaults, so a key dropped from the file returns to its
    // default instead of keeping the value of an earlier load.
    ProfileContent read;
    std::set<int32_t> ids;
    for (const auto& o : ListOf(root, "offers")) {
      Offer offer;
      offer.idOffer = IntOf(o, "idOffer", -1);
      offer.group = TextOf(o, "group");
      offer.offerType = IntOf(o, "offerType", 0);
      offer.costType = IntOf(o, "costType", 0);
      offer.amountCost = IntOf(o, "amountCost", 0);
      offer.amountDiscount = IntOf(o, "amountDiscount", 0);
      for (const auto& r : ListOf(o, "listRewards"))
        offer.listRewards.push_back({IntOf(r, "offerRewardType", 0), IntOf(r, "idReward", 0), IntOf(r, "amount", 0),
                                     IntOf(r, "amountCost", 0)});
      if (!ids.insert(offer.idOffer).second) throw std::runtime_error("offer " + std::to_string(offer.idOffer) + " is listed twice");
      // DailyOffersOf() picks offers by the exact group name, so a misspelt "dailyOffers" would
      // otherwise drop out of the rotation unnoticed.
      if (std::find(std::begin(kGroups), std::end(kGroups), offer.group) == std::end(kGroups))
        throw std::runtime_error("offer " + std::to_string(offer.idOffer) + " names no known group");
      // The limits are inclusive: a costType of 4 and a discount of 100 pass, while 5 and 101 fail
      // the load.
      if (offer.costType < 0 || offer.costType > 4 || offer.amountCost < 0 || offer.amountDiscount < 0 ||
          offer.amountDiscount > 100)
        throw std::runtime_error("offer " + std::to_string(offer.idOffer) + " has a price out of range");
      read.offers.push_back(std::move(offer));
    }
    read.dailyOffersPerDay = IntOf(root, "dailyOffersPerDay", read.dailyOffersPerDay);
    read.dailyOfferVideoRefreshes = IntOf(root, "dailyOfferVideoRefreshes", read.dailyOfferVideoRefreshes);
    read.dailyRewards = RewardsOf(root, "dailyRewards");
    read.barAds = RewardsOf(root, "barAds");
    // The variable falls back to 1, unlike the other fields, because mission progress is capped at
    // it and a target of 0 would allow none.
    for (const auto& t : ListOf(root, "tasks"))
      read.tasks.push_back({IntOf(t, "id", 0), IntOf(t, "idChallenges", 0), IntOf(t, "variable", 1),
                            IntOf(t, "dificulty", 0), IntOf(t, "exp", 0)});
    for (const auto& t : ListOf(root, "dailyMissions"))
      read.dailyMissions.push_back({IntOf(t, "id", 0), IntOf(t, "idChallenges", 0), IntOf(t, "variable", 1),
                                    IntOf(t, "dificulty", 0), IntOf(t, "exp", 0)});
    for (const auto& m : ListOf(root, "mails"))
      read.mails.push_back({IntOf(m, "idMail", 0), IntOf(m, "idMailEvents", 0), TextOf(m, "title"), TextOf(m, "info"),
                            RewardsOf(m, "listRewards")});
    // value() throws when "selected" is present but not a boolean, and the handler below reports
    // that like the other faults.
    for (const auto& s : ListOf(root, "starterItems"))
      read.starterItems.push_back({IntOf(s, "idItem", 0), s.value("selected", false)});
    read.emoteSlots = IntOf(root, "emoteSlots", read.emoteSlots);
    read.rateUsGems = IntOf(root, "rateUsGems", read.rateUsGems);
    read.adsForGiftBox = IntOf(root, "adsForGiftBox", read.adsForGiftBox);
    read.adsPerDay = IntOf(root, "adsPerDay", read.adsPerDay);
    read.killsLootboxType = IntOf(root, "killsLootboxType", read.killsLootboxType);
    read.killsLootboxWaitHours = IntOf(root, "killsLootboxWaitHours", read.killsLootboxWaitHours);
    read.killsKidRefreshesPerDay = IntOf(root, "killsKidRefreshesPerDay", read.killsKidRefreshesPerDay);
    read.friendGiftItem = IntOf(root, "friendGiftItem", read.friendGiftItem);
    read.maxFriends = IntOf(root, "maxFriends", read.maxFriends);
    read.maxInvites = IntOf(root, "maxInvites", read.maxInvites);
    read.suggestedPlayers = IntOf(root, "suggestedPlayers", read.suggestedPlayers);
    *this = std::move(read);
  } catch (const std::exception& e) {
    // The JSON library's own exceptions derive from std::exception too, so they also end here.
    error = file.string() + ": " + e.what();
    return false;
  }
  return true;
}

int64_t DayNumber(const std::string& day) {
  int y = 0;
  unsigned m = 0, d = 0;
  // Text after the date is ignored, so a full timestamp reads as its day, but "2024-3-5" is too
  // short and gives -1.
  if (day.size() < 10 || std::sscanf(day.c_str(), "%4d-%2u-%2u", &y, &m, &d) != 3) return -1;
  const std::chrono::year_month_day date{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
  // The pattern accepts days that do not exist, such as 2023-02-29, and the calendar check turns
  // those away.
  if (!date.ok()) return -1;
  // 1970-01-01 gives 0 and 1970-02-01 gives 31.
  return std::chrono::sys_days{date}.time_since_epoch().count();
}

}  // namespace ht
