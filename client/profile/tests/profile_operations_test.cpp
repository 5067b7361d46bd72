// Every profile operation against the local backend, three ways: answered with code 0,
// refused, and carried out with its reply lost (the transport repeats it with the same
// request id). Each row says what the operation changes in the client's record and in
// the backend's SQLite; a refusal changes neither, and a repeat changes both exactly as
// one request does.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <set>

#include "client/foundation/json_helpers.h"
#include "client/profile/tests/backend_store.h"
#include "client/profile/tests/profile_fixture.h"
#include "platform/crypto/crypt_manager.h"
#include "platform/crypto/signed_token.h"
#include "platform/engine/localisation.h"
#include "servers/backend/backend_server.h"

namespace ht {
namespace {

using Json = nlohmann::ordered_json;
using ItemType = GameInfoData::ItemType;
using Social = Structs::PlayerSocialType;
using Done = std::function<void()>;

// The second player's guid. The account test spells the same text inside its SQL statement, so a
// change here must be made there too.
constexpr const char* kOtherGuid = "OTHERPLAYR1";

// Real wall-clock seconds, not the engine's device clock. The tests add to it for the expiry of
// signed proofs: plus 300 is still good for five minutes, minus 10 has run out.
int64_t UnixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

using test::Store;

// Finds a kid by its id, not by its place in the list, and returns a reference so that a row can
// edit it in place. It needs a profile it may change, which is why checks copy the const `sa` into
// `s` first. A missing id throws, so a row can't go on without the kid it means to edit.
Json& Kid(Json& p, int id) {
  for (auto& kid : p["charactersManager"]["listKids"])
    if (kid["idCharacter"] == id) return kid;
  throw std::runtime_error("no kid");
}
// Appends a fully owned item without looking for one with the same id, so use it only for items
// the profile does not hold yet.
void Own(Json& p, int id, bool selected = false) {
  p["itemsManager"]["listItems"].push_back({{"idItem", id}, {"frags", 1000}, {"full", true}, {"selected", selected}});
}
// The result points into `p` and is null when the item is missing. The checks dereference it
// directly, so they may ask only for items that the profile holds by then.
const Json* Item(const Json& p, int id) {
  for (const auto& item : p["itemsManager"]["listItems"])
    if (item["idItem"] == id) return &item;
  return nullptr;
}
// Just the guid and the nick; other fields of a friend's entry are left out of the stored card.
Json FriendCard(const std::string& guid, const std::string& nick) { return {{"guid", guid}, {"nick", nick}}; }
// Looks in the stored JSON. `p` is const, so reading a key does not create it: `list` must name a
// list that the profile already has.
bool Lists(const Json& p, const char* list, const std::string& guid) {
  for (const auto& f : p["friendsManager"][list])
    if (f["guid"] == guid) return true;
  return false;
}
// The same question as Lists, put to the client's typed record. It takes a list of anything that
// has a `guid`.
template <class List>
bool Holds(const List& list, const std::string& guid) {
  return std::any_of(list.begin(), list.end(), [&](const auto& f) { return f.guid == guid; });
}
// The stored profile without what every request renews.
Json Comparable(Json p) {
  // Works on its own copy, so the caller's profile keeps the field. Only `lastSeen` goes: the rest
  // of `serverState`, such as `adsToday`, is still compared, and a refusal that moved it would
  // show.
  p["serverState"].erase("lastSeen");
  return p;
}

// A row's check, with every value it may read.
#define CHECK                                                                                      \
  [=]([[maybe_unused]] const PlayerDataBase& b, [[maybe_unused]] const PlayerDataBase& a,           \
      [[maybe_unused]] const Json& sb, [[maybe_unused]] const Json& sa, [[maybe_unused]] const Json& ob, \
      [[maybe_unused]] const Json& oa)

// One operation with its two starting points, its call and its check. Rows fills it by position,
// so the order of the fields matters, and a new field belongs at the end with a default.
struct Row {
  // Labels the failures and must be unique among the rows. It does not choose the request: `act`
  // does that.
  const char* method;
  // Brings the stored profile to where the operation succeeds (ok and repeat) or is
  // refused; runs before the client loads it.
  std::function<void(Json& mine, Json& other)> ready, refuse;
  // Starts the operation; `done` is the callback (some operations have none).
  std::function<void(PlayerManager&, const Done& done)> act;
  // What one applied request changes: the client's record before and after, the stored
  // profiles (own and the other player's) before and after.
  std::function<void(const PlayerDataBase& b, const PlayerDataBase& a, const Json& sb, const Json& sa, const Json& ob,
                     const Json& oa)>
      check;
  // When false, RunRow does not ask for one callback in the ok and repeat cases. A refusal must
  // show none either way.
  bool hasCallback = true;
  // Refused by a client whose guid the backend does not know (the operation has no
  // refusal a valid profile can reach).
  bool refuseByGuid = false;
};

// Holds one client, one backend and direct access to its database. A case writes both profiles
// into the store, lets the client load its own, runs one operation and then compares the client's
// record and both stored profiles with their state before it.
class ProfileOperationsTest : public test::ProfileTest {
 protected:
  // Start-up has to come first: it gives the client the profile whose guid is read from the record
  // afterwards. If it fails, the fatal assertion ends the set-up and the test body does not run.
  void SetUp() override {
    // The backend gets this path, and the tests load their signing key from the same file, so the
    // proofs they sign match the backend's key.
    keyFile = dataDir / "services.key";
    BackendSettings settings;
    settings.keyFile = keyFile;
    backend = &StartBackend(settings);
    ASSERT_TRUE(StartUp(*backend));
    store = std::make_unique<Store>(dataDir / "backend.db");
    guid = player->data.guid;
    // The other player is a copy of the own profile under a new guid and nick, so it is complete
    // without listing its fields here.
    Json other = store->Profile(guid);
    other["guid"] = kOtherGuid;
    other["nickName"] = "Otto";
    store->Write(kOtherGuid, other);
  }

  // Puts both stored profiles into the state a case needs and has the client load the result. The
  // edit works on fresh copies from the store, so changes it does not make leave the profiles as
  // they were.
  void Prepare(const std::function<void(Json&, Json&)>& edit) {
    Json mine = store->Profile(guid), other = store->Profile(kOtherGuid);
    // An empty function is allowed and means no edit; the profiles are written back and loaded all
    // the same.
    if (edit) edit(mine, other);
    store->Write(guid, mine);
    store->Write(kOtherGuid, other);
    // The client works on its own record, so what was just written to the store reaches it only
    // through a load.
    player->LoadPlayer();
    ASSERT_TRUE(RunUntil([&] { return player->isPlayerLoaded; }));
  }

  // Runs the operation to its end: its reply came (or its handler ran) and no request
  // is open (`sends`: the requests the backend sees, 2 when the first reply is lost).
  int Act(const Row& row, int sends) {
    int calls = 0;
    // The backend's count runs on through the whole test, so the wait is for a rise. With 40
    // requests before and `sends` at 2, it ends at 42 or more.
    const int before = backend->requestCount();
    row.act(*player, [&calls] { ++calls; });
    // Both conditions are needed. The transport alone could look idle before the request has
    // begun, and the count alone can rise while the reply is still on its way to the client.
    EXPECT_TRUE(RunUntil([&] { return backend->requestCount() >= before + sends && !transport->runningWebRequest; }))
        << row.method;
    // A few more frames, so that a callback arriving after the request has closed is still
    // counted. Without them a count of 0 after a refusal would prove less.
    RunFrames(3);
    return calls;
  }

  // Runs one row in one mode: "ok", "refused" or "repeat". Any other text would run as "ok", since
  // only the other two are compared.
  void RunRow(const Row& row, const std::string& mode) {
    SCOPED_TRACE(std::string(row.method) + " / " + mode);
    const bool refused = mode == "refused";
    Prepare(refused ? row.refuse : row.ready);
    // All the snapshots are taken after Prepare, so whatever the load itself changed is not put
    // down to the operation.
    const PlayerDataBase before = player->data;
    const Json storedBefore = store->Profile(guid), otherBefore = store->Profile(kOtherGuid);
    // Swapped after the load and after the snapshot: the load needs the real guid, and `before`
    // keeps it for putting back.
    if (refused && row.refuseByGuid) player->data.guid = "UNKNOWNGUID";
    // Armed only now, so that the requests of the load can't use it up. With a count of 1 just the
    // first reply is lost and the second request gets its answer, hence the two requests awaited
    // below.
    if (mode == "repeat") backend->InjectFault(BackendFault::DropAfterApply, 1);
    const int calls = Act(row, mode == "repeat" ? 2 : 1);
    // Puts the real guid back before the comparison, which would otherwise report the swapped one
    // as a change. In the other cases this writes the value already there.
    player->data.guid = before.guid;
    const Json storedAfter = store->Profile(guid), otherAfter = store->Profile(kOtherGuid);
    if (refused) {
      // Compares the whole record as text, so a change in a field that no row mentions is found
      // too.
      EXPECT_EQ(JsonText(player->data), JsonText(before)) << "a refusal changed the client's record";
      EXPECT_EQ(Comparable(storedAfter), Comparable(storedBefore)) << "a refusal changed the stored profile";
      EXPECT_EQ(Comparable(otherAfter), Comparable(otherBefore));
      EXPECT_EQ(calls, 0) << "a refusal ran the callback";
      // The row's check describes an applied request, so it must not run after a refusal.
      return;
    }
    // This holds for a repeat as well: two requests reach the backend, but the caller hears of one
    // operation.
    if (row.hasCallback) EXPECT_EQ(calls, 1);
    // The same check serves ok and repeat, and that is how a double application shows: a reward of
    // 250 coins given twice would leave `b.coins + 500` where the row expects `b.coins + 250`.
    row.check(before, player->data, storedBefore, storedAfter, otherBefore, otherAfter);
  }

  // Builds the table. The rows run after this function has returned, so their lambdas hold copies
  // of the locals they use and no references to them. It reads `guid` and the key file, so SetUp
  // must have finished.
  std::vector<Row> Rows() {
    // A local copy, so that the lambdas capture the text itself.
    const std::string me = guid;
    // The key the backend checks proofs with; the secureAccount row signs its own proof with it.
    auto key = LoadOrCreateKeyFile(keyFile.string());
    std::vector<Row> rows;
    auto add = [&](Row row) { rows.push_back(std::move(row)); };
    auto none = [](Json&, Json&) {};

    // ---- selections, upgrades, the season pass, offers -----------------------------------
    add({"player_updatenickname", [](Json& p, Json&) { p["tutorialGame"] = true; },
         [](Json& p, Json&) { p["tutorialGame"] = true; },
         [](PlayerManager& m, const Done& d) { m.UpdateNickName(m.data.nickName.empty() ? "Ann" : "", d); },
         CHECK {
           EXPECT_EQ(a.nickName, "Ann");
           EXPECT_EQ(sa["nickName"], "Ann");
         }});
    // Replaces the refusal given above. An `act` is not told the mode and goes by the loaded
    // record: with no nick it sends "Ann", while "Kept" makes it send an empty name, which must be
    // refused.
    rows.back().refuse = [](Json& p, Json&) {
      p["tutorialGame"] = true;
      p["nickName"] = "Kept";
    };
    add({"player_selectedcharacter", none, none,
         [](PlayerManager& m, const Done& d) { m.ChangeSelectedCharacter(true, m.data.kidSelected == 0 ? 2 : 99, d); },
         CHECK {
           EXPECT_EQ(a.kidSelected, 2);
           EXPECT_EQ(sa["kidSelected"], 2);
         }});
    // With kid 1 selected the act asks for kid 99, which must be refused; with the starting 0 it
    // asks for kid 2.
    rows.back().refuse = [](Json& p, Json&) { p["kidSelected"] = 1; };
    // Item 14 is put into the profile only for the ok and repeat cases. The refusal asks for the
    // same item without owning it.
    add({"player_selecteditem", [](Json& p, Json&) { Own(p, 14); }, none,
         [](PlayerManager& m, const Done& d) { m.ChangeSelectedItem(0, 14, ItemType::Kid, 0, d); },
         CHECK {
           EXPECT_TRUE(a.itemsManager.GetItem(14)->selected);
           EXPECT_TRUE((*Item(sa, 14))["selected"].get<bool>());
         }});
    // Goes from avatar 33 to 34 and from banner 35 to 36 in one request. The check also reads the
    // old ones, since selecting the new without clearing the old would leave two selected.
    add({"player_selectedavatarbanner", [](Json& p, Json&) { Own(p, 34), Own(p, 36); }, none,
         [](PlayerManager& m, const Done& d) { m.ChangeSelectedAvatarBanner(33, 34, 35, 36, d); },
         CHECK {
           EXPECT_TRUE(a.itemsManager.GetItem(34)->selected);
           EXPECT_FALSE(a.itemsManager.GetItem(33)->selected);
           EXPECT_TRUE((*Item(sa, 36))["selected"].get<bool>());
           EXPECT_FALSE((*Item(sa, 35))["selected"].get<bool>());
         }});
    add({"player_upgradecharacter",
         [](Json& p, Json&) {
           // The level takes 20 points and 100 coins, so 25 and 130 leave 5 and 30. Amounts above
           // the price show that it is subtracted and the balance not simply set to zero.
           Kid(p, 0)["points"] = 25;
           p["coins"] = 130;
         },
         none, [](PlayerManager& m, const Done& d) { m.UpgradeCharacterLevel(0, false, d); },
         CHECK {
           EXPECT_EQ(a.charactersManager.GetKid(0)->level, 2);
           EXPECT_EQ(a.charactersManager.GetKid(0)->points, 5);
           EXPECT_EQ(a.coins, 30);
           Json s = sa;
           EXPECT_EQ(Kid(s, 0)["level"], 2);
           EXPECT_EQ(Kid(s, 0)["points"], 5);
           EXPECT_EQ(sa["coins"], 30);
         }});
    add({"player_offerupgradecharacter", [](Json& p, Json&) { p["gems"] = 10; }, none,
         [](PlayerManager& m, const Done& d) { m.BuyOfferUpgradeCharacter(d); },
         CHECK {
           // 20 points and 100 coins short: one gem each at the shop's rates.
           EXPECT_EQ(a.gems, 8);
           EXPECT_EQ(a.charactersManager.GetKid(0)->level, 2);
           EXPECT_EQ(sa["gems"], 8);
         }});
    // Returns an edit to be run later, so it captures its arguments by value. It writes
    // `purchased` too, which makes the profile one without the pass unless a caller asks
    // otherwise.
    auto seasonLevel = [](int level, bool purchased = false) {
      return [=](Json& p, Json&) {
        p["seasonManager"]["currentSeason"]["level"] = level;
        p["seasonManager"]["currentSeason"]["purchased"] = purchased;
      };
    };
    // Refused: a second claim of the level.
    add({"player_claimrewardseason", seasonLevel(1),
         [](Json& p, Json&) {
           // The level is reached here just as in the ok case, so its entry among the claimed
           // levels is the only difference.
           p["seasonManager"]["currentSeason"]["level"] = 1;
           p["seasonManager"]["currentSeason"]["listLevelsClaimed"] = Json::array({1});
         },
         [](PlayerManager& m, const Done& d) { m.ClaimRewardSeason(1, d); },
         CHECK {
           EXPECT_EQ(a.coins, b.coins + 250);
           EXPECT_EQ(a.seasonManager.currentSeason.listLevelsClaimed, std::vector<int32_t>{1});
           EXPECT_EQ(sa["coins"], sb["coins"].get<int>() + 250);
           EXPECT_EQ(sa["seasonManager"]["currentSeason"]["listLevelsClaimed"], Json::array({1}));
         }});
    add({"player_claimallrewardseason", seasonLevel(3), none,
         [](PlayerManager& m, const Done& d) { m.ClaimAllRewardSeason(d); },
         CHECK {
           // Without the pass only the free first level.
           EXPECT_EQ(a.coins, b.coins + 250);
           EXPECT_EQ(a.seasonManager.currentSeason.listLevelsClaimed, std::vector<int32_t>{1});
           EXPECT_EQ(sa["seasonManager"]["currentSeason"]["listLevelsClaimed"], Json::array({1}));
         }});
    // A level costs 30 gems: 100 leaves 70. The season starts at level 0, so one purchase gives
    // level 1.
    add({"player_buylevelseason", [](Json& p, Json&) { p["gems"] = 100; }, none,
         [](PlayerManager& m, const Done& d) { m.BuyLevelSeason(d); },
         CHECK {
           EXPECT_EQ(a.gems, 70);  // the backend's balance
           EXPECT_EQ(a.seasonManager.currentSeason.level, 1);
           EXPECT_EQ(sa["gems"], 70);
           EXPECT_EQ(sa["seasonManager"]["currentSeason"]["level"], 1);
         }});
    // Buys from level 0 up to the last one, 15, at 30 gems each: 450 of the 1000 gems, which
    // leaves 550.
    add({"player_buyalllevelseason", [](Json& p, Json&) { p["gems"] = 1000; }, none,
         [](PlayerManager& m, const Done& d) { m.BuyAllLevelSeason(d); },
         CHECK {
           EXPECT_EQ(a.gems, 1000 - 15 * 30);
           EXPECT_EQ(a.seasonManager.currentSeason.level, 15);
           EXPECT_EQ(sa["seasonManager"]["currentSeason"]["level"], 15);
         }});
    // The act picks the offer from the loaded record: 1000 gems, no pass and no coins give offer
    // 10, paid with 800 gems, and anything else gives offer 11. The ok case therefore relies on a
    // starting profile with 0 coins; other starting coins would turn it into the refused one.
    add({"player_buyOfferBattlePass", [](Json& p, Json&) { p["gems"] = 1000; }, [](Json& p, Json&) { p["gems"] = 1000; },
         [](PlayerManager& m, const Done& d) {
           // Refused: the pass sold for money waits for the store.
           m.BuyBattlePass(0, m.data.gems == 1000 && !m.data.seasonManager.currentSeason.purchased && m.data.coins == 0 ? 10 : 11,
                           [d](int32_t, int32_t) { d(); });
         },
         CHECK {
           EXPECT_EQ(a.gems, 200);
           EXPECT_TRUE(a.seasonManager.currentSeason.purchased);
           EXPECT_EQ(sa["gems"], 200);
           EXPECT_TRUE(sa["seasonManager"]["currentSeason"]["purchased"].get<bool>());
         }});
    rows.back().refuse = [](Json& p, Json&) {
      p["gems"] = 1000;
      p["coins"] = 1;  // picks the money offer above
    };
    // The balance shows whose price counts: 100 gems fall to 80, so the backend charged its own 20
    // although the request said 0.
    add({"player_buyOffer", [](Json& p, Json&) { p["gems"] = 100; }, none,
         [](PlayerManager& m, const Done& d) {
           // A copy, so the altered price goes into the request and the client's record keeps the
           // real one.
           auto offer = m.data.offersManager.packCoins.listOffers.at(1);
           offer.amountCost = 0;  // what the client claims is no price
           m.BuyOffer(offer, {}, d);
         },
         CHECK {
           EXPECT_EQ(a.gems, 80);
           EXPECT_EQ(a.coins, b.coins + 1000);
           EXPECT_TRUE(a.offersManager.packCoins.listOffers.at(1).purchased);
           EXPECT_EQ(sa["gems"], 80);
           EXPECT_TRUE(sa["offersManager"]["packCoins"]["listOffers"][1]["purchased"].get<bool>());
         }});
    add({"player_buyOfferPackItem", [](Json& p, Json&) { p["gems"] = 2000; }, none,
         [](PlayerManager& m, const Done& d) { m.BuyOfferPackItem(14, {}, d); },
         CHECK {
           EXPECT_EQ(a.gems, 2000 - 1500);  // an epic skin, no fragment owned
           EXPECT_TRUE(a.itemsManager.HasItemFull(14));
           EXPECT_TRUE((*Item(sa, 14))["full"].get<bool>());
         }});
    // One refresh uses up one video, and the first offer must become a different one. The stored
    // offer is compared with the client's, so both must hold the same new draw, also when the
    // request was repeated.
    add({"player_refreshDailyOffer", none,
         [](Json& p, Json&) { p["offersManager"]["dailyOffers"]["amountVideoRefresh"] = 0; },
         [](PlayerManager& m, const Done& d) { m.RefreshDailyOffer(d); },
         CHECK {
           EXPECT_EQ(a.offersManager.dailyOffers.amountVideoRefresh, b.offersManager.dailyOffers.amountVideoRefresh - 1);
           EXPECT_NE(a.offersManager.dailyOffers.listOffers.at(0).idOffer, b.offersManager.dailyOffers.listOffers.at(0).idOffer);
           EXPECT_EQ(sa["offersManager"]["dailyOffers"]["listOffers"][0]["idOffer"],
                     a.offersManager.dailyOffers.listOffers.at(0).idOffer);
         }});
    add({"player_seeExclusiveOffer", none, none,
         [](PlayerManager& m, const Done& d) { m.SeeExclusiveOffer(m.data.coins == 7 ? 999 : 40, d); },
         CHECK {
           EXPECT_TRUE(a.offersManager.exclusiveOffers.listOffers.at(0).hasSeen);
           EXPECT_TRUE(sa["offersManager"]["exclusiveOffers"]["listOffers"][0]["hasSeen"].get<bool>());
         }});
    // Here and in the rows below, 7 coins are only a mark that tells the act to send the request
    // meant to be refused, here for offer 999 in place of 40.
    rows.back().refuse = [](Json& p, Json&) { p["coins"] = 7; };

    // ---- claims, mail, account, boxes ---------------------------------------------------------
    add({"player_claimrateus", none, [](Json& p, Json&) { p["claimRateus"] = true; },
         [](PlayerManager& m, const Done& d) { m.ClaimRewardRateus(d); },
         CHECK {
           EXPECT_EQ(a.gems, b.gems + 20);
           EXPECT_EQ(sa["gems"], b.gems + 20);
           EXPECT_TRUE(sa["claimRateus"].get<bool>());
         }});
    add({"player_claimbarad", none,
         [](Json& p, Json&) {
           // With every reward claimed there is none left to give. In the repeat case the check on
           // the second reward matters most: a request applied twice would move on and claim that
           // one too.
           for (auto& e : p["barAdsRewards"]["listRewards"]) e["claimed"] = true;
         },
         [](PlayerManager& m, const Done& d) { m.ClaimRewardBarAd(d); },
         CHECK {
           EXPECT_EQ(a.coins, b.coins + 50);
           EXPECT_TRUE(a.barAdsRewards.listRewards.at(0).claimed);
           EXPECT_FALSE(a.barAdsRewards.listRewards.at(1).claimed);
           EXPECT_TRUE(sa["barAdsRewards"]["listRewards"][0]["claimed"].get<bool>());
           EXPECT_EQ(sa["coins"], b.coins + 50);
         }});
    // Asks for reward 0, or for reward 1 when the mark is set. The stored state is a bare number,
    // where 3 stands for the client's `Claimed`.
    add({"player_claimdailyreward", none, none,
         [](PlayerManager& m, const Done& d) { m.ClaimDailyReward(m.data.coins == 7 ? 1 : 0, d); },
         CHECK {
           EXPECT_EQ(a.coins, b.coins + 100);
           EXPECT_EQ(a.dailyRewardsManager.listRewards.at(0).claimState, DailyRewardsManager::ClaimState::Claimed);
           EXPECT_EQ(sa["dailyRewardsManager"]["listRewards"][0]["claimState"], 3);
         }});
    rows.back().refuse = [](Json& p, Json&) { p["coins"] = 7; };
    // Progress 1 completes the first challenge. The refusal claims the same challenge with its
    // progress left as it was.
    add({"player_claimtaskreward", [](Json& p, Json&) { p["taskManager"]["listChallenges"][0]["progress"] = 1; }, none,
         [](PlayerManager& m, const Done& d) { m.ClaimTaskReward(0, d); },
         CHECK {
           EXPECT_EQ(a.coins, b.coins + 200);
           EXPECT_TRUE(a.taskManager.listChallenges.at(0).withBattlePass);
           EXPECT_TRUE(sa["taskManager"]["listChallenges"][0]["withBattlePass"].get<bool>());
         }});
    // Moves all 30 soul points to kid 1: the store of points falls to 0 and the kid gains 30.
    // Checking both sides shows that none are lost or given twice.
    add({"player_claimsoulpoints", [](Json& p, Json&) { p["soulPoints"] = 30; }, none,
         [](PlayerManager& m, const Done& d) { m.ClaimSoulPoints(1, d); },
         CHECK {
           EXPECT_EQ(a.soulPoints, 0);
           EXPECT_EQ(a.charactersManager.GetKid(1)->points, b.charactersManager.GetKid(1)->points + 30);
           Json s = sa;
           EXPECT_EQ(Kid(s, 1)["points"], b.charactersManager.GetKid(1)->points + 30);
           EXPECT_EQ(sa["soulPoints"], 0);
         }});
    // Mail 1 is the first in the list and carries 25 gems and 200 coins. The refusal differs only
    // in that it is already claimed.
    add({"player_claimmail", none, [](Json& p, Json&) { p["mailsManager"]["listMails"][0]["claimed"] = true; },
         [](PlayerManager& m, const Done& d) { m.ClaimMail(1, {}, d); },
         CHECK {
           EXPECT_EQ(a.gems, b.gems + 25);
           EXPECT_EQ(a.coins, b.coins + 200);
           EXPECT_TRUE(a.mailsManager.listMails.at(0).claimed);
           EXPECT_TRUE(sa["mailsManager"]["listMails"][0]["claimed"].get<bool>());
         }});
    // Marks mail 1 as viewed; the refusal names mail 99, which the list does not hold.
    add({"player_viewmail", none, none, [](PlayerManager& m, const Done& d) { m.ViewMail(m.data.coins == 7 ? 99 : 1, d); },
         CHECK {
           EXPECT_TRUE(a.mailsManager.listMails.at(0).viewed);
           EXPECT_TRUE(sa["mailsManager"]["listMails"][0]["viewed"].get<bool>());
         }});
    rows.back().refuse = [](Json& p, Json&) { p["coins"] = 7; };
    add({"player_removemail", none, none, [](PlayerManager& m, const Done& d) { m.RemoveMail(m.data.coins == 7 ? 99 : 1, d); },
         CHECK {
           EXPECT_TRUE(a.mailsManager.listMails.empty());
           EXPECT_TRUE(sa["mailsManager"]["listMails"].empty());
         }});
    rows.back().refuse = [](Json& p, Json&) { p["coins"] = 7; };
    // The account in the request stays "platform-1" in both cases. Only the account inside the
    // proof changes, so the refusal comes from the two not matching.
    add({"player_secureAccount", none, [](Json& p, Json&) { p["coins"] = 7; },
         [key](PlayerManager& m, const Done& d) {
           // Refused: a proof of the sign-in of another platform account.
           const std::string signedFor = m.data.coins == 7 ? "platform-other" : "platform-1";
           // The proof is made when the act runs, not when the table is built, so its 300 seconds
           // do not run down during the rows before it.
           m.SecureAccount("platform-1", SignToken(key, "platform-signin", signedFor, UnixNow() + 300), d);
         },
         CHECK {
           EXPECT_EQ(a.account, "platform-1");
           EXPECT_EQ(sa["account"], "platform-1");
         }});
    // The starting profile has no linked account, so the refusal is for unlinking nothing.
    add({"player_unsecureAccount", [](Json& p, Json&) { p["account"] = "platform-1"; }, none,
         [](PlayerManager& m, const Done& d) { m.UnsecureAccount(d); },
         CHECK {
           EXPECT_EQ(a.account, "");
           EXPECT_EQ(sa["account"], "");
         }});
    // State 1 is a box that can be opened, and opening it leads to state 2, `Waiting`. The check
    // names no amounts for the contents: it wants a gain in coins and gems together and the same
    // balances on both sides.
    add({"player_openlootboxkills", [](Json& p, Json&) { p["lootboxKillsManager"]["state"] = 1; }, none,
         [](PlayerManager& m, const Done& d) { m.OpenLootboxKills(d); },
         CHECK {
           EXPECT_EQ(a.lootboxKillsManager.state, LootboxKillsManager::LootboxKillsState::Waiting);
           EXPECT_EQ(sa["lootboxKillsManager"]["state"], 2);
           // The box's coins and gems: the client's balances are the stored ones.
           EXPECT_EQ(a.coins, sa["coins"].get<int>());
           EXPECT_EQ(a.gems, sa["gems"].get<int>());
           EXPECT_GT(a.coins + a.gems, b.coins + b.gems);
         }});
    // The reverse of the row above: a box in state 1 can't have its kid refreshed. The ok case
    // uses the starting state.
    add({"player_refreshlootboxkills", none, [](Json& p, Json&) { p["lootboxKillsManager"]["state"] = 1; },
         [](PlayerManager& m, const Done& d) { m.RefreshLootboxKills(d); },
         CHECK {
           EXPECT_EQ(static_cast<int>(a.lootboxKillsManager.kid), 1);
           EXPECT_EQ(a.lootboxKillsManager.amountKidRefresh, 1);
           EXPECT_EQ(sa["lootboxKillsManager"]["kid"], 1);
         }});
    // This operation takes no callback, so the act ignores `done` and the final `false` says so.
    // Act still sees its end through the request count. The refusal sets the backend's own count
    // for today to 30, its limit.
    add({"player_addads", none, [](Json& p, Json&) { p["serverState"]["adsToday"] = 30; },
         [](PlayerManager& m, const Done&) { m.UpdateAdsAmount(0); },
         CHECK {
           EXPECT_EQ(a.amountAds, 1);
           EXPECT_EQ(sa["amountAds"], 1);
         },
         false});
    // Five ads seen make the box claimable. The check gives only a lower bound of 150 coins for
    // the gain, then ties the client's balance to the stored one.
    add({"player_claimboxad", [](Json& p, Json&) { p["amountAds"] = 5; }, none,
         [](PlayerManager& m, const Done& d) { m.ClaimPiggyBank(d); },
         CHECK {
           EXPECT_TRUE(a.seeBoxAds);
           EXPECT_TRUE(sa["seeBoxAds"].get<bool>());
           EXPECT_GE(a.coins, b.coins + 150);
           EXPECT_EQ(a.coins, sa["coins"].get<int>());
         }});

    // ---- friends ----------------------------------------------------------------------------------
    auto friends = [me](Json& p, Json& o) {
      // A friendship is stored in both profiles, each naming the other. The own card has an empty
      // nick, like the own profile at the start.
      p["friendsManager"]["listFriends"].push_back(FriendCard(kOtherGuid, "Otto"));
      o["friendsManager"]["listFriends"].push_back(FriendCard(me, ""));
    };
    // The gift goes to a friend, so the refusal is the same call without the friendship. The
    // request carries a guid, and the check wants the nick filled in as well.
    add({"player_friendgiftsave", friends, none, [](PlayerManager& m, const Done& d) { m.FriendGiftSave(kOtherGuid, d); },
         CHECK {
           EXPECT_EQ(a.friendsManager.friendGift.guid, kOtherGuid);
           EXPECT_EQ(a.friendsManager.friendGift.nick, "Otto");
           EXPECT_EQ(sa["friendsManager"]["friendGift"]["guid"], kOtherGuid);
         }});
    add({"player_friendgiftdelete", [](Json& p, Json&) { p["friendsManager"]["friendGift"] = FriendCard(kOtherGuid, "Otto"); },
         none, [](PlayerManager& m, const Done& d) { m.FriendGiftDelete(kOtherGuid, d); },
         CHECK {
           EXPECT_EQ(a.friendsManager.friendGift.guid, "");
           EXPECT_EQ(sa["friendsManager"]["friendGift"]["guid"], "");
         }});
    // An invitation is written on both sides: pending in the own profile, an invite in the
    // other's. The size of 1 is for the repeat case, where a second entry for the same player
    // would otherwise go unseen.
    add({"player_friendsendinvite", none, [](Json& p, Json&) { p["coins"] = 7; },
         [](PlayerManager& m, const Done& d) { m.FriendSendInvite(m.data.coins == 7 ? "NOSUCHGUID0" : kOtherGuid, d); },
         CHECK {
           EXPECT_TRUE(Holds(a.friendsManager.listPendingFriend, kOtherGuid));
           EXPECT_EQ(a.friendsManager.listPendingFriend.size(), 1u);
           EXPECT_TRUE(Lists(sa, "listPendingFriend", kOtherGuid));
           EXPECT_TRUE(Lists(oa, "listInvites", me));
         }});
    add({"player_friendgetinfo", none, [](Json& p, Json&) { p["coins"] = 7; },
         [](PlayerManager& m, const Done& d) {
           // This callback receives the friend's data, so it is wrapped: the nick is checked when
           // the answer comes, and `d` then counts the call. After a refusal neither happens.
           m.FriendRequestInfo(m.data.coins == 7 ? "NOSUCHGUID0" : kOtherGuid, [d](const FriendsManager::FriendPlayer& f) {
             EXPECT_EQ(f.nick, "Otto");
             d();
           });
         },
         CHECK {
           EXPECT_EQ(JsonText(a), JsonText(b));  // only reads
           EXPECT_EQ(Comparable(sa), Comparable(sb));
         }});
    auto requested = [me](Json& p, Json& o) {
      // An invitation the own player has sent: pending here, an invite at the other player.
      p["friendsManager"]["listPendingFriend"].push_back(FriendCard(kOtherGuid, "Otto"));
      o["friendsManager"]["listInvites"].push_back(FriendCard(me, ""));
    };
    // Cancelling has to clear both ends, so the check reads the other player's stored profile as
    // well.
    add({"player_friendcancelpending", requested, none,
         [](PlayerManager& m, const Done& d) { m.FriendCancelPending(kOtherGuid, d); },
         CHECK {
           EXPECT_TRUE(a.friendsManager.listPendingFriend.empty());
           EXPECT_FALSE(Lists(sa, "listPendingFriend", kOtherGuid));
           EXPECT_FALSE(Lists(oa, "listInvites", me));
         }});
    add({"player_frienddelete", friends, none, [](PlayerManager& m, const Done& d) { m.FriendDelete(kOtherGuid, d); },
         CHECK {
           EXPECT_TRUE(a.friendsManager.listFriends.empty());
           EXPECT_FALSE(Lists(sa, "listFriends", kOtherGuid));
           EXPECT_FALSE(Lists(oa, "listFriends", me));
         }});
    // The mirror image of `requested`: here the other player sent the invitation and the own
    // player may answer it.
    auto invited = [me](Json& p, Json& o) {
      p["friendsManager"]["listInvites"].push_back(FriendCard(kOtherGuid, "Otto"));
      o["friendsManager"]["listPendingFriend"].push_back(FriendCard(me, ""));
    };
    // Accepting takes the entry out of the invites here and the pending list there, and puts a
    // friend into both profiles. The size of 1 catches a repeat that adds the friend twice.
    add({"player_friendhandlerequest", invited, none,
         [](PlayerManager& m, const Done& d) { m.FriendHandleRequest(kOtherGuid, true, d); },
         CHECK {
           EXPECT_TRUE(Holds(a.friendsManager.listFriends, kOtherGuid));
           EXPECT_EQ(a.friendsManager.listFriends.size(), 1u);
           EXPECT_TRUE(a.friendsManager.listInvites.empty());
           EXPECT_TRUE(Lists(sa, "listFriends", kOtherGuid));
           EXPECT_TRUE(Lists(oa, "listFriends", me));
           EXPECT_FALSE(Lists(oa, "listPendingFriend", me));
         }});
    add({"player_friendrefresh",
         [me](Json& p, Json& o) {
           // The stored card has an old nick on purpose. Only a refresh that reads the other
           // player's profile can turn it into "Otto".
           p["friendsManager"]["listFriends"].push_back(FriendCard(kOtherGuid, "Stale"));
           o["friendsManager"]["listFriends"].push_back(FriendCard(me, ""));
         },
         none, [](PlayerManager& m, const Done& d) { m.FriendRefresh(Social::Friend, d); },
         CHECK {
           ASSERT_EQ(a.friendsManager.listFriends.size(), 1u);
           EXPECT_EQ(a.friendsManager.listFriends[0].nick, "Otto");
           EXPECT_EQ(sa["friendsManager"]["listFriends"][0]["nick"], "Otto");
         }});
    // Refreshing works for any valid profile, so RunRow gets its refusal by sending a guid the
    // backend does not know.
    rows.back().refuseByGuid = true;
    // The two settings get different values, false and true, so that swapping them would fail the
    // check.
    add({"player_allowfriendsetting", none, none,
         [](PlayerManager& m, const Done& d) { m.AllowInviteSetting(false, true, d); },
         CHECK {
           EXPECT_FALSE(a.allowInvites);
           EXPECT_TRUE(a.allowParty);
           EXPECT_FALSE(sa["allowInvites"].get<bool>());
         }});
    rows.back().refuseByGuid = true;
    return rows;
  }

  // Shared by the backend and the tests' own signing; SetUp sets it before the backend starts.
  std::filesystem::path keyFile;
  // Points at the server that StartBackend returned; this class does not delete it.
  BackendServer* backend = nullptr;
  // Reads and writes the stored profiles directly in the database, so its work does not raise the
  // request count that Act waits on.
  std::unique_ptr<Store> store;
  std::string guid;
};

// Runs 38 rows in three modes, 114 cases, one after another on the same client and backend. A case
// is kept apart from the one before it by rewriting both profiles, not by a new start.
TEST_F(ProfileOperationsTest, EveryOperationAppliesOnceOnCodeZeroNothingWhenRefusedAndOnceWhenRepeated) {
  const auto rows = Rows();
  std::set<std::string> methods;
  // A set drops duplicates, so a row copied without changing its name makes the two sizes differ.
  for (const auto& row : rows) methods.insert(row.method);
  EXPECT_EQ(methods.size(), rows.size());
  // Must be raised with each new row; it also shows when one has been dropped by mistake.
  EXPECT_EQ(rows.size(), 38u);  // the nickname and the 37 operations after it
  // Taken before the first row runs, so these are the profiles as SetUp left them.
  const Json pristine = store->Profile(guid), otherPristine = store->Profile(kOtherGuid);
  for (const auto& row : rows)
    for (const char* mode : {"ok", "refused", "repeat"}) {
      // Each case starts from the same profiles.
      store->Write(guid, pristine);
      // The other profile needs this too, because the friend rows write into both.
      store->Write(kOtherGuid, otherPristine);
      RunRow(row, mode);
    }
}

// A platform account that holds another profile: the answer names that profile and the
// player chooses; a proof that does not check is refused without a word about it.
TEST_F(ProfileOperationsTest, AnAccountHeldByAnotherProfileIsOfferedOnlyWithAValidProof) {
  // The alert's text is searched for the other player's nick below, so the texts are loaded before
  // the first alert can appear.
  Localisation::Current().LoadFolder(std::filesystem::path(HT_SOURCE_DIR) / "data" / "localisation");
  const std::string key = LoadOrCreateKeyFile(keyFile.string());
  Json other = store->Profile(kOtherGuid);
  other["account"] = "platform-9";
  store->Write(kOtherGuid, other);
  // The account column is what the backend looks an account up by.
  Prepare([](Json&, Json& o) { o["account"] = "platform-9"; });
  {
    sqlite3* db = nullptr;
    sqlite3_open((dataDir / "backend.db").c_str(), &db);
    sqlite3_exec(db, "UPDATE players SET account = 'platform-9' WHERE guid = 'OTHERPLAYR1'", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  auto& screens = HeadlessProfileScreens::Instance();
  int calls = 0;
  // Sends one request to link "platform-9" and waits for its end. Only the proof differs between
  // the calls, so a different outcome comes from the proof or from the answer set for the alert.
  auto link = [&](const std::string& proof) {
    const int before = backend->requestCount();
    player->SecureAccount("platform-9", proof, [&] { ++calls; });
    ASSERT_TRUE(RunUntil([&] { return backend->requestCount() > before && !transport->runningWebRequest; }));
    RunFrames(3);
  };
  // Each of these three proofs fails for a reason of its own. This one has the right key, use and
  // account and is only ten seconds too old.
  link(SignToken(key, "platform-signin", "platform-9", UnixNow() - 10));  // expired
  link(SignToken(key, "ad-reward", "platform-9", UnixNow() + 300));       // made for another use
  link("not a token");
  // No alert may have appeared: the alert names the holder of the account, which a caller without
  // a valid proof must not learn.
  EXPECT_TRUE(screens.alerts.empty());
  EXPECT_EQ(calls, 0);

  // With the sign-in's proof: declined, the player stays and signs out of the platform.
  screens.alertAnswerYes = false;
  link(SignToken(key, "platform-signin", "platform-9", UnixNow() + 300));
  // The list was empty until now, so this one alert belongs to the valid proof.
  ASSERT_EQ(screens.alerts.size(), 1u);
  EXPECT_NE(screens.alerts[0].find("Otto"), std::string::npos) << screens.alerts[0];
  // The callback runs even when the player declines: the operation has ended, though no account
  // was linked.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(player->data.account, "");
  EXPECT_EQ(store->Profile(guid)["account"], "");

  // Accepted: the next start loads that profile.
  screens.alertAnswerYes = true;
  bool switched = false;
  // The hook is static and this lambda refers to a local variable, so it is taken out again right
  // after the request. Left in place, it would outlive the variable.
  PlayerManager::switchProfile = [&] { switched = true; };
  link(SignToken(key, "platform-signin", "platform-9", UnixNow() + 300));
  PlayerManager::switchProfile = nullptr;
  EXPECT_TRUE(switched);
  // The guid is kept encrypted in the preferences, so it is decrypted before the comparison. This
  // is the value that decides which profile the next load asks for.
  EXPECT_EQ(CryptManager::DecryptString(PlayerPrefs::GetString("GUIDPLAYER")), kOtherGuid);
  // The device was handed a device secret of that profile: the next start reaches it.
  player->LoadPlayer();
  // Loading again on the same client takes the path of the next start, and the record must now be
  // the other player's.
  ASSERT_TRUE(RunUntil([&] { return player->isPlayerLoaded; }));
  EXPECT_EQ(player->data.guid, kOtherGuid);
}

}  // namespace
}  // namespace ht
