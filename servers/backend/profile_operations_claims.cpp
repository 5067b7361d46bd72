// Profile operations: claims of gifts and rewards, the mailbox, the platform account
// link, the kills lootbox and the video gift box.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/crypto/signed_token.h"
#include "servers/backend/profile_operation.h"

namespace ht {

namespace {

using Json = ProfileJson;
namespace C = OperationCode;

// Shared success reply: the answer object is serialized to text and sent with kOk. Refusals go
// through Refusal instead, except the card in SecureAccount.
OperationReply Ok(const Json& answer) { return {C::kOk, answer.dump()}; }

// Applies the rewards in order and stops at the first one GrantReward rejects. Rewards before it
// are already in the profile by then, so a caller that gets false must answer with a refusal code,
// since only a request that succeeds is kept. An empty or null list grants nothing and returns
// true.
bool GrantAll(OperationContext& ctx, const Json& rewards, Grants& grants) {
  for (const auto& r : rewards)
    if (!GrantReward(ctx, JsonInt(r, "type"), JsonInt(r, "idType"), JsonInt(r, "amount"), grants)) return false;
  return true;
}

// The rate-us gift: once per profile, whatever the session.
OperationReply ClaimRateUs(OperationContext& ctx) {
  // A profile without the flag counts as unclaimed.
  if (ctx.profile.value("claimRateus", false))
    return Refusal("player_claimrateus", C::kAlreadyDone, "the rate-us gift is claimed already");
  ctx.profile["claimRateus"] = true;
  // Adds to the balance rather than setting it: 120 gems with a rateUsGems of 50 become 170.
  ctx.profile["gems"] = JsonInt(ctx.profile, "gems") + ctx.content.rateUsGems;
  return Ok({{"gems", JsonInt(ctx.profile, "gems")}, {"claimRateus", true}});
}

// The video-gift bar: its first entry not claimed, for a watched video.
OperationReply ClaimBarAd(OperationContext& ctx) {
  constexpr const char* m = "player_claimbarad";
  // Looking up a missing key with [] creates it as null, so a profile without a bar fails the
  // is_array test below and ends in the same refusal as a bar fully claimed.
  Json& list = ctx.profile["barAdsRewards"]["listRewards"];
  Json* next = nullptr;
  if (list.is_array())
    for (auto& entry : list)
      if (!entry.value("claimed", false)) {
        // The pointer goes into the profile itself, so the claimed mark set through it later is
        // stored. With entries claimed, claimed, open, open it stops at the third.
        next = &entry;
        break;
      }
  if (next == nullptr) return Refusal(m, C::kAlreadyDone, "every entry of the bar is claimed");
  // Asked only after an open entry was found, so a finished bar is refused without looking at the
  // video.
  if (!VideoWatched(ctx)) return Refusal(m, C::kRefused, "the video was not watched");
  Grants grants;
  // The entry is marked only after the grant succeeded; a reward the catalogue lacks leaves it
  // open.
  if (!GrantReward(ctx, JsonInt(*next, "type"), JsonInt(*next, "idType"), JsonInt(*next, "amount"), grants))
    return Refusal(m, C::kUnknownId, "the bar names what the catalogue lacks");
  (*next)["claimed"] = true;
  return Ok(RewardAnswer(ctx.profile, grants));
}

// Claims one calendar day by its position in the list. Only a day in claimState 2 can be claimed;
// it moves to 3, and the following day is set to 1.
OperationReply ClaimDailyReward(OperationContext& ctx) {
  constexpr const char* m = "player_claimdailyreward";
  int32_t index = 0;
  if (!JsonIntField(ctx.request, "indexReward", index)) return Refusal(m, C::kRefused, "the record lacks indexReward");
  Json& list = ctx.profile["dailyRewardsManager"]["listRewards"];
  // The sign is tested before the cast, because -1 as size_t would be a huge number. In a list of
  // 7 days, 0 to 6 are valid.
  if (!list.is_array() || index < 0 || static_cast<size_t>(index) >= list.size())
    return Refusal(m, C::kUnknownId, "no such day");
  Json& day = list[static_cast<size_t>(index)];
  // State 3 is what this method writes after a claim, so it is answered as already done; any other
  // state than 2 is a plain refusal.
  if (JsonInt(day, "claimState") != 2)
    return Refusal(m, JsonInt(day, "claimState") == 3 ? C::kAlreadyDone : C::kRefused, "the day cannot be claimed now");
  Grants grants;
  if (!GrantReward(ctx, JsonInt(day, "type"), JsonInt(day, "idType"), JsonInt(day, "amount"), grants))
    return Refusal(m, C::kUnknownId, "the day names what the catalogue lacks");
  day["claimState"] = 3;
  // The last day has no successor: with 7 days and index 6, 7 < 7 is false and no state is written
  // past the end.
  if (static_cast<size_t>(index) + 1 < list.size()) list[static_cast<size_t>(index) + 1]["claimState"] = 1;
  // Kept for last, because adding a missing serverState key to the profile may invalidate list and
  // day. After index 6 the stored value is 7, one past the last valid index of a 7-day list.
  ctx.profile["serverState"]["calendarNext"] = index + 1;
  return Ok(RewardAnswer(ctx.profile, grants));
}

// Pays out one finished task. Despite its name, indexReward is matched against the task's id, not
// its position in listChallenges.
OperationReply ClaimTaskReward(OperationContext& ctx) {
  constexpr const char* m = "player_claimtaskreward";
  int32_t id = 0;
  if (!JsonIntField(ctx.request, "indexReward", id)) return Refusal(m, C::kRefused, "the record lacks indexReward");
  Json* task = FindEntry(ctx.profile["taskManager"]["listChallenges"], "id", id);
  if (task == nullptr) return Refusal(m, C::kUnknownId, "no such task");
  // withBattlePass serves as the claimed flag here: it is tested before the payout and set after
  // it.
  if (task->value("withBattlePass", false)) return Refusal(m, C::kAlreadyDone, "the task is claimed already");
  // Reaching the target exactly is enough: with variable 5, progress 4 is refused and 5 passes.
  if (JsonInt(*task, "progress") < JsonInt(*task, "variable")) return Refusal(m, C::kRefused, "the task is not done");
  Grants grants;
  // The task keeps its reward in fields of other names: dificulty is passed as the reward type and
  // exp as the amount. There is no idType, so -1 is passed.
  if (!GrantReward(ctx, JsonInt(*task, "dificulty"), -1, JsonInt(*task, "exp"), grants))
    return Refusal(m, C::kUnknownId, "the task names what the catalogue lacks");
  (*task)["withBattlePass"] = true;
  return Ok(RewardAnswer(ctx.profile, grants));
}

// The generic soul points go to the kid the player chose.
OperationReply ClaimSoulPoints(OperationContext& ctx) {
  constexpr const char* m = "player_claimsoulpoints";
  int32_t id = 0;
  if (!JsonIntField(ctx.request, "idCharacter", id)) return Refusal(m, C::kRefused, "the record lacks idCharacter");
  Json* kid = FindEntry(ctx.profile["charactersManager"]["listKids"], "idCharacter", id);
  if (kid == nullptr) return Refusal(m, C::kUnknownId, "no such kid");
  const int32_t points = JsonInt(ctx.profile, "soulPoints");
  // With nothing to move the request is refused, so a repeat right after a success changes
  // nothing.
  if (points <= 0) return Refusal(m, C::kAlreadyDone, "no generic soul points to give");
  (*kid)["points"] = JsonInt(*kid, "points") + points;
  // Moved, not copied: a kid with 20 points and 35 generic ones ends at 55 and the generic balance
  // at 0. Both writes belong together, or points would be lost or doubled.
  ctx.profile["soulPoints"] = 0;
  Grants grants;
  // No GrantReward call runs here, so the kid is noted by hand for the answer, after its new total
  // is set.
  grants.NoteKid(*kid);
  return Ok(RewardAnswer(ctx.profile, grants));
}

// ---- the mailbox ------------------------------------------------------------------------------

Json* Mail(OperationContext& ctx, const char* m, OperationReply& refusal) {
  // Finds the mail a request names for the three mail operations. It returns a pointer into the
  // profile, or null with refusal filled in; refusal is left alone on success, so callers test the
  // pointer first. A mail flagged removed is treated as if it did not exist.
  int32_t id = 0;
  if (!JsonIntField(ctx.request, "idMail", id)) {
    refusal = Refusal(m, C::kRefused, "the record lacks idMail");
    return nullptr;
  }
  Json* mail = FindEntry(ctx.profile["mailsManager"]["listMails"], "idMail", id);
  if (mail == nullptr || mail->value("removed", false)) refusal = Refusal(m, C::kUnknownId, "no such mail");
  return mail != nullptr && !mail->value("removed", false) ? mail : nullptr;
}

// Pays out all rewards of a mail at once, then marks it claimed and viewed. If one reward fails,
// neither mark is set and the whole claim is refused.
OperationReply ClaimMail(OperationContext& ctx) {
  OperationReply refusal;
  Json* mail = Mail(ctx, "player_claimmail", refusal);
  if (mail == nullptr) return refusal;
  if (mail->value("claimed", false)) return Refusal("player_claimmail", C::kAlreadyDone, "the mail is claimed already");
  Grants grants;
  if (!GrantAll(ctx, (*mail)["listRewards"], grants))
    return Refusal("player_claimmail", C::kUnknownId, "the mail names what the catalogue lacks");
  (*mail)["claimed"] = true;
  (*mail)["viewed"] = true;
  return Ok(RewardAnswer(ctx.profile, grants));
}

// Viewing a mail again succeeds and changes nothing, so the client may repeat it.
OperationReply ViewMail(OperationContext& ctx) {
  OperationReply refusal;
  Json* mail = Mail(ctx, "player_viewmail", refusal);
  if (mail == nullptr) return refusal;
  (*mail)["viewed"] = true;
  return Ok(Json::object());
}

// Erases the entry from the list instead of flagging it. Rewards not yet claimed go with it, as
// the claimed flag is not consulted.
OperationReply RemoveMail(OperationContext& ctx) {
  OperationReply refusal;
  Json* mail = Mail(ctx, "player_removemail", refusal);
  if (mail == nullptr) return refusal;
  Json& list = ctx.profile["mailsManager"]["listMails"];
  // Copied before the erase: mail points into the same list, and remove_if shifts entries while it
  // runs, so reading the id through mail would compare against a moved entry. After the erase mail
  // must not be used.
  const int32_t id = JsonInt(*mail, "idMail");
  list.erase(std::remove_if(list.begin(), list.end(), [&](const Json& e) { return JsonInt(e, "idMail") == id; }),
             list.end());
  return Ok(Json::object());
}

// ---- the platform account -----------------------------------------------------------------------

// Linked only with the platform sign-in's proof that this device signed in as the
// account: a signed token of purpose "platform-signin" whose payload is the account. An
// account another profile holds is answered with that profile's public card (the
// client offers to switch to it: the proof shows the player owns it, so the card carries
// a device secret of that account for this device).
OperationReply SecureAccount(OperationContext& ctx) {
  constexpr const char* m = "player_secureAccount";
  const std::string account = JsonTextField(ctx.request, "account");
  if (account.empty()) return Refusal(m, C::kRefused, "the record names no account");
  // Without a configured key no proof can be checked, so linking is refused altogether rather than
  // allowed unproved.
  if (ctx.signinKey.empty()) return Refusal(m, C::kBadProof, "no sign-in key is set");
  const TokenCheck check = VerifyToken(ctx.signinKey, "platform-signin", JsonTextField(ctx.request, "proof"), ctx.now);
  // The payload is compared only when the token itself passed. A valid proof for one account
  // therefore cannot link another, and the two cases get different texts under the same code.
  if (!check.ok || !ConstantTimeEquals(check.payload, account))
    return Refusal(m, C::kBadProof, check.ok ? "the sign-in proof is for another account" : "the sign-in proof is refused: " + check.error);
  // The profile's own guid goes along so that the lookup can tell this profile from another
  // holder.
  const std::string holder = ctx.store.AccountHolder(account, JsonTextField(ctx.profile, "guid"));
  if (!holder.empty()) {
    // The holder's profile may not be found even though its guid is known, so each use below has a
    // fallback for null and the card is still answered.
    const Json* other = ctx.store.OtherPlayer(holder);
    int32_t items = 0;
    const Json& owned = other != nullptr ? Child(Child(*other, "itemsManager"), "listItems") : Child(Json(), "");
    // Only entries with full set are counted, so items owned in part do not raise the number on
    // the card.
    if (owned.is_array())
      for (const auto& item : owned) items += item.is_object() && item.value("full", false) ? 1 : 0;
    const Json& season = other != nullptr ? Child(Child(*other, "seasonManager"), "currentSeason") : Child(Json(), "");
    // Season number and level are sent as text. The stored idSeasons counts from zero and is shown
    // from one: 4 becomes "5", while the level is sent unchanged.
    Json card = {{"guid", holder},
                 {"nickName", other != nullptr ? JsonTextField(*other, "nickName") : ""},
                 {"items", items},
                 {"seasonNumber", std::to_string(JsonInt(season, "idSeasons") + 1)},
                 {"seasonLevel", std::to_string(JsonInt(season, "level"))}};
    // The device may switch to that profile: it gets a device secret of its own for it
    // (the proof shows the player owns the account). Nothing else of this request is kept
    // (a code other than 0); the card is the answer.
    card["deviceSecret"] = ctx.store.NewDeviceSecret(holder);
    return {C::kAccountElsewhere, card.dump()};
  }
  // Reached only with a valid proof and no other holder, which keeps an account on one profile at
  // a time.
  ctx.profile["account"] = account;
  return Ok({{"account", account}});
}

// Removes the link from this profile only; no sign-in proof is asked for, and a profile without a
// link is refused.
OperationReply UnsecureAccount(OperationContext& ctx) {
  if (JsonTextField(ctx.profile, "account").empty())
    return Refusal("player_unsecureAccount", C::kAlreadyDone, "no account is linked");
  ctx.profile["account"] = "";
  return Ok({{"account", ""}});
}

// ---- the kills lootbox ------------------------------------------------------------------------

Json LootboxKillsAnswer(const Json& box, const Json& lootbox) {
  // Answer shape shared by opening and refreshing. The client's refreshTime is the box's
  // timeRefresh; the opened lootbox is passed in because the box does not store it.
  return {{"refreshTime", JsonTextField(box, "timeRefresh")}, {"kid", JsonInt(box, "kid")},
          {"maxKills", JsonInt(box, "maxKills")},             {"amountKidRefresh", JsonInt(box, "amountKidRefresh")},
          {"amountRefresh", JsonInt(box, "amountRefresh")},   {"lootbox", lootbox}};
}

// Opens a full kills lootbox and starts its wait. The state runs 1 (full), 2 (waiting, set here),
// then 0 (active, set by RefreshLootboxKills).
OperationReply OpenLootboxKills(OperationContext& ctx) {
  constexpr const char* m = "player_openlootboxkills";
  if (JsonInt(ctx.profile["lootboxKillsManager"], "state") != 1) return Refusal(m, C::kRefused, "the kills lootbox is not full");
  Grants grants;
  // Checked before the store opens anything, since the type is used as a catalogue position. A
  // negative type becomes a huge size_t and is refused too.
  if (static_cast<size_t>(ctx.content.killsLootboxType) >= ctx.catalogue.listLootboxes.size())
    return Refusal(m, C::kUnknownId, "the kills lootbox names no catalogue lootbox");
  const Json lootbox = ctx.store.OpenLootbox(ctx.profile, ctx.content.killsLootboxType, grants.items, grants.kids);
  Json& opened = ctx.profile["lootboxKillsManager"];  // looked up again: the box may have added keys
  opened["currentKills"] = 0;
  opened["state"] = 2;
  // Hours are widened to 64 bits before the multiplication, so a large setting cannot overflow a
  // 32-bit int. A wait of 8 hours adds 28800 seconds.
  opened["timeRefresh"] = TimeText(ctx.now + int64_t{ctx.content.killsLootboxWaitHours} * 3600);
  return Ok(LootboxKillsAnswer(opened, lootbox));
}

// A waiting box becomes active once its time came; an active one may change its kid a
// few times a day.
OperationReply RefreshLootboxKills(OperationContext& ctx) {
  constexpr const char* m = "player_refreshlootboxkills";
  ctx.profile["serverState"];  // both members exist before either is held
  Json& box = ctx.profile["lootboxKillsManager"];
  const int32_t state = JsonInt(box, "state");
  if (state == 2) {
    // Times are compared as text, which works only while TimeText writes a form that sorts in time
    // order. At the exact refresh time the box is released.
    if (TimeText(ctx.now) < JsonTextField(box, "timeRefresh")) return Refusal(m, C::kRefused, "the box is still waiting");
    box["state"] = 0;
    box["amountRefresh"] = JsonInt(box, "amountRefresh") + 1;
  } else if (state == 0) {
    Json& server = ctx.profile["serverState"];
    // The limit uses the day's count in serverState, not amountKidRefresh, which is a running
    // total. With a limit of 3, the counts 0, 1 and 2 pass and 3 is refused.
    if (JsonInt(server, "kidRefreshesToday") >= ctx.content.killsKidRefreshesPerDay)
      return Refusal(m, C::kAlreadyDone, "no kid change left today");
    server["kidRefreshesToday"] = JsonInt(server, "kidRefreshesToday") + 1;
    const auto kids = static_cast<int32_t>(ctx.catalogue.listCharacters.size());
    // Steps to the next kid and wraps round: with 10 kids, 9 becomes 0. The guard avoids a
    // remainder by zero when the catalogue has none.
    if (kids > 0) box["kid"] = (JsonInt(box, "kid") + 1) % kids;
    box["amountKidRefresh"] = JsonInt(box, "amountKidRefresh") + 1;
  } else {
    return Refusal(m, C::kRefused, "a full box is opened, not refreshed");
  }
  // Nothing was opened, so an empty lootbox fills the field and the answer keeps the same shape as
  // after an opening.
  return Ok(LootboxKillsAnswer(box, Json({{"type", 0}, {"listRewards", Json::array()}})));
}

// ---- the video gift box -----------------------------------------------------------------------

OperationReply AddAds(OperationContext& ctx) {
  ctx.profile["amountAds"];  // both members exist before either is held
  Json& server = ctx.profile["serverState"];
  // Tested before the video is looked at. With adsPerDay 5, a count of 4 still passes and becomes
  // 5; the next request is refused.
  if (JsonInt(server, "adsToday") >= ctx.content.adsPerDay)
    return Refusal("player_addads", C::kAlreadyDone, "the day's videos are counted");
  if (!VideoWatched(ctx)) return Refusal("player_addads", C::kRefused, "the video was not watched");
  // Two counters rise together: adsToday enforces the daily limit, and amountAds is what
  // ClaimBoxAd measures against the gift box's price.
  server["adsToday"] = JsonInt(server, "adsToday") + 1;
  ctx.profile["amountAds"] = JsonInt(ctx.profile, "amountAds") + 1;
  return Ok({{"amountAds", JsonInt(ctx.profile, "amountAds")}});
}

// Grants every reward of the gift box once enough videos are counted. The count is not reduced;
// seeBoxAds alone blocks a second opening.
OperationReply ClaimBoxAd(OperationContext& ctx) {
  constexpr const char* m = "player_claimboxad";
  if (ctx.profile.value("seeBoxAds", false)) return Refusal(m, C::kAlreadyDone, "the gift box is opened already today");
  if (JsonInt(ctx.profile, "amountAds") < ctx.content.adsForGiftBox) return Refusal(m, C::kRefused, "not enough videos");
  Grants grants;
  for (const auto& r : ctx.catalogue.economy.boxAds)
    if (!GrantReward(ctx, static_cast<int32_t>(r.type), r.type == GameInfoData::RewardType::Item ? r.idtype : -1, r.amount, grants))
      return Refusal(m, C::kUnknownId, "the gift box names what the catalogue lacks");
  ctx.profile["seeBoxAds"] = true;
  return Ok(RewardAnswer(ctx.profile, grants));
}

}  // namespace

// Binds each request name to its handler. A handler checks the request and the profile, changes
// the profile in ctx, and returns either Ok or a refusal. Keys must match the client's spelling
// exactly, mixed case included, and the name a handler passes to Refusal should stay the same as
// its key.
void AddClaimOperations(OperationTable& table) {
  table["player_claimrateus"] = ClaimRateUs;
  table["player_claimbarad"] = ClaimBarAd;
  table["player_claimdailyreward"] = ClaimDailyReward;
  table["player_claimtaskreward"] = ClaimTaskReward;
  table["player_claimsoulpoints"] = ClaimSoulPoints;
  table["player_claimmail"] = ClaimMail;
  table["player_viewmail"] = ViewMail;
  table["player_removemail"] = RemoveMail;
  table["player_secureAccount"] = SecureAccount;
  table["player_unsecureAccount"] = UnsecureAccount;
  table["player_openlootboxkills"] = OpenLootboxKills;
  table["player_refreshlootboxkills"] = RefreshLootboxKills;
  table["player_addads"] = AddAds;
  table["player_claimboxad"] = ClaimBoxAd;
}

}  // namespace ht
