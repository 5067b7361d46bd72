// The backend's player methods called directly: guids, the limits of one match's
// rewards, refused reports, the daily allowances, doubled coins and remembered requests.
#include "servers/backend/profile_methods.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <set>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "platform/crypto/match_proof.h"
#include "platform/crypto/signed_token.h"
#include "simulation/model/json/game_info_json.h"

namespace ht {
namespace {

using Json = ProfileMethods::Json;

class ProfileMethodsTest : public ::testing::Test {
 protected:
  // The order matters: Reopen() hands over the catalogue and opens the file, so both must be set
  // before it, and the guid exists only once player_load has created the player.
  ProfileMethodsTest() {
    std::string error;
    EXPECT_TRUE(LoadGameInfoFile(std::string(HT_SOURCE_DIR) + "/data/" + kGameInfoFile, catalogue, error)) << error;
    // Test name and process id together give each test a database of its own, so no player or
    // remembered request leaks from one test to another.
    file = std::filesystem::temp_directory_path() /
           ("ht-profile-methods-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
            "-" + std::to_string(::getpid()) + ".db");
    Reopen();
    // With no guid given, player_load makes a new player and answers with its guid. The id
    // "load-1" is used again later by another device, to show that ids are kept per sender.
    const auto loaded = methods->Call("player_load", {{"deviceID", "dev"}, {"guid", ""}, {"nick", "Ann"}}, "load-1");
    EXPECT_EQ(loaded.code, 0);
    guid = Json::parse(loaded.data).at("guid").get<std::string>();
  }
  // The methods object goes first, so that the database is closed before its files are removed.
  // The two suffixes are SQLite's write-ahead log and shared memory files; removing one that does
  // not exist is no error.
  ~ProfileMethodsTest() override {
    methods.reset();
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + suffix);
  }
  // Stands for a restart of the backend: the old object is destroyed by the assignment, then the
  // new one opens the same file. What a test sees afterwards came from the database. Limits a test
  // set itself, such as SetMinMatchSeconds, are not set again here.
  void Reopen() {
    methods = std::make_unique<ProfileMethods>();
    std::string error;
    ASSERT_TRUE(methods->Open(file.string(), error)) << error;
    methods->SetCatalogue(catalogue);
    // A fixed day, so the daily allowances do not depend on the clock; a test moves to the next
    // day by calling SetToday itself.
    methods->SetToday("2025-03-01");
    methods->SetAdRewardKey(kAdKey);
    methods->SetMatchProofKey(kAdKey);
  }
  // A reward token as the ad service signs it for an earned ad.
  std::string AdToken(const std::string& placement, const std::string& forGuid = "", int64_t life = 600,
                      const std::string& purpose = "ad-reward") {
    // The random first field makes two tokens for the same player and placement differ, so each
    // can be spent on its own. A negative life gives a token that has already expired: -10 ends
    // ten seconds ago.
    return SignToken(kAdKey, purpose, RandomHex(8) + "|" + placement + "|" + (forGuid.empty() ? guid : forGuid),
                     std::time(nullptr) + life);
  }
  static constexpr const char* kAdKey = "0123456789abcdef0123456789abcdef";
  // Sent without a request id, so each call shows the profile as it is stored at that moment and
  // not a remembered reply. The before and after comparisons depend on that.
  Json Profile() { return Json::parse(methods->Call("player_load", {{"guid", guid}}, "").data); }
  // The results of a new online match (a room of its own) that began `ago` seconds
  // before, with the proof the multiplayer service gave the player when it seated it there.
  Json Match(int32_t rank, int32_t kills, int32_t coins, int32_t mode = 0, int32_t map = 2, int64_t ago = 600) {
    // The counter gives each call a new room, hence a new match; a test that wants to report the
    // same match twice must keep the Json and send it again.
    const std::string room = "room-" + std::to_string(++rooms);
    const int64_t now = std::time(nullptr);
    // Guid, room and seed stand both in the report and in the signed proof and have to agree, so a
    // test spoils a report by changing just one side. With ago = 5 the proof says the match began
    // five seconds ago.
    return {{"guid", guid}, {"idMap", map}, {"totalVictories", 0}, {"totalKills", 0}, {"exp", 0}, {"points", 0},
            {"coins", coins}, {"kills", kills}, {"rank", rank}, {"gameMode", mode}, {"challenges", Json::array()},
            {"roomName", room}, {"seed", 7}, {"matchProof", IssueMatchProof(kAdKey, guid, room, 7, now - ago, now + 600)}};
  }
  // A local match the backend starts; its id, or "" when refused.
  std::string StartLocal(int32_t map = 2, int32_t mode = 0) {
    const auto reply = methods->Call("player_startmatch", {{"guid", guid}, {"idMap", map}, {"gameMode", mode}},
                                     "s" + std::to_string(++requests));
    return reply.code == 0 ? Json::parse(reply.data).at("matchId").get<std::string>() : std::string();
  }
  // Takes a complete online report and removes the three fields that tie it to a room, so the
  // match id alone says which match it is.
  Json LocalMatch(const std::string& matchId, int32_t rank, int32_t map = 2, int32_t mode = 0) {
    Json match = Match(rank, 0, 0, mode, map);
    match.erase("roomName");
    match.erase("seed");
    match.erase("matchProof");
    match["matchId"] = matchId;
    return match;
  }
  Json Missions(const Json& list) { return {{"guid", guid}, {"challenges", list}}; }
  // Puts season missions into the stored profile, as a season's start hands them out.
  bool SeedMissions(const Json& list) {
    // Writes through a second SQLite connection while the methods object has the file open; the
    // busy timeout lets it wait up to five seconds for a lock. The tests do not call Reopen()
    // afterwards, so they also rely on the methods reading the stored profile anew.
    sqlite3* db = nullptr;
    if (sqlite3_open(file.string().c_str(), &db) != SQLITE_OK) return false;
    sqlite3_busy_timeout(db, 5000);
    bool done = false;
    sqlite3_stmt* read = nullptr;
    sqlite3_prepare_v2(db, "SELECT profile FROM players WHERE guid = ?1", -1, &read, nullptr);
    sqlite3_bind_text(read, 1, guid.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(read) == SQLITE_ROW) {
      // The text belongs to the read statement and is valid only until that is stepped or
      // finalized, so it is parsed into a Json of its own first.
      Json profile = Json::parse(reinterpret_cast<const char*>(sqlite3_column_text(read, 0)));
      // Replaces the whole list: a mission that is to stay must be given again with its progress.
      profile["seasonManager"]["currentSeason"]["listChallenges"] = list;
      sqlite3_stmt* write = nullptr;
      sqlite3_prepare_v2(db, "UPDATE players SET profile = ?2 WHERE guid = ?1", -1, &write, nullptr);
      const std::string text = profile.dump();
      sqlite3_bind_text(write, 1, guid.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(write, 2, text.c_str(), -1, SQLITE_TRANSIENT);
      done = sqlite3_step(write) == SQLITE_DONE;
      sqlite3_finalize(write);
    }
    // Both statements are finalized before the close, because sqlite3_close refuses with
    // SQLITE_BUSY while one is still open.
    sqlite3_finalize(read);
    sqlite3_close(db);
    return done;
  }
  // Trophies are kept per character, so the sum shows a change without knowing which character
  // played.
  static int32_t TotalTrophiesOf(const Json& profile) {
    int32_t sum = 0;
    for (const auto& kid : profile["charactersManager"]["listKids"]) sum += kid["totalTrophies"].get<int32_t>();
    return sum;
  }
  // Without an id each report gets a fresh one. That matters: a repeated id is answered with the
  // first reply and the method would not be tried at all.
  ProfileMethods::Reply Report(const Json& match, const std::string& id = "") {
    return methods->Call("player_finishgamedata", match, id.empty() ? "r" + std::to_string(++requests) : id);
  }

  GameInfoData catalogue;
  std::filesystem::path file;
  std::unique_ptr<ProfileMethods> methods;
  std::string guid;
  // Running numbers for request ids and rooms. The callers put different letters before the number
  // ("s", "r", "d", "x"), and as the counter is shared, no number comes twice.
  int requests = 0, rooms = 0;
};

TEST_F(ProfileMethodsTest, GuidsAreElevenUpperCaseLettersAndDigitsAndUnique) {
  EXPECT_TRUE(ProfileMethods::IsGuid(guid));
  std::set<std::string> seen;
  for (int i = 0; i < 2000; ++i) {
    const std::string g = ProfileMethods::NewGuid();
    ASSERT_TRUE(ProfileMethods::IsGuid(g)) << g;
    seen.insert(g);
  }
  // The set drops duplicates, so its size is 2000 only if all the guids differ.
  EXPECT_EQ(seen.size(), 2000u);
  // Too short by one, too long by one, lower case, and a character that is neither letter nor
  // digit, besides the empty text.
  for (const char* bad : {"", "ABCDEFGHIJ", "ABCDEFGHIJKL", "abcdefghijk", "ABCDEFGHIJ-"}) EXPECT_FALSE(ProfileMethods::IsGuid(bad));
}

TEST_F(ProfileMethodsTest, TheMostOneMatchCanGive) {
  const auto& eco = catalogue.economy;
  const auto& longMap = catalogue.listMaps.at(2);
  // The expected numbers below are not scaled, which is right only for a long game; a catalogue
  // change here should stop the test and not give puzzling differences.
  ASSERT_TRUE(longMap.longGame);
  struct Case {
    int32_t map, rank, kills;
    int32_t coins, points;
  };
  const int32_t n = longMap.maxPlayers;
  // Points count the places beaten, n - rank: with 16 players, 9th place would count 7 of them.
  // The win bonus comes only with rank 1, and kills are capped at n - 1, so 500 count as 15.
  const std::vector<Case> cases{
      // a full-reward map: the catalogue's numbers as they are
      {2, 1, 3, eco.endCoinsRank1, eco.endPointsPlay + eco.endPointsWin + eco.endPointsRank * (n - 1) + eco.endPointsKill * 3},
      {2, 9, 0, eco.endCoinsRank8_12, eco.endPointsPlay + eco.endPointsRank * (n - 9)},
      // kills beyond the other characters of the match count as those
      {2, 2, 500, eco.endCoinsRank2, eco.endPointsPlay + eco.endPointsRank * (n - 2) + eco.endPointsKill * (n - 1)},
      // places outside the match and unknown maps give nothing
      {2, 0, 0, 0, 0},
      {2, n + 1, 0, 0, 0},
      {99, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const auto limits = ProfileMethods::LimitsFor(catalogue, c.map, c.rank, c.kills);
    EXPECT_EQ(limits.coins, c.coins) << c.map << "/" << c.rank << "/" << c.kills;
    EXPECT_EQ(limits.points, c.points) << c.map << "/" << c.rank << "/" << c.kills;
  }
  // A short game pays the catalogue's factor of the long one.
  const auto& shortMap = catalogue.listMaps.at(0);
  ASSERT_FALSE(shortMap.longGame);
  const auto shortLimits = ProfileMethods::LimitsFor(catalogue, 0, 1, 0);
  // Uses the same fixed-point product and rounding as the expected result, since an integer or
  // floating-point calculation could differ by one coin.
  EXPECT_EQ(shortLimits.coins, (eco.factorShortGame * FP(eco.endCoinsRank1)).AsRoundedInt());
  EXPECT_LT(shortLimits.coins, eco.endCoinsRank1);
  // The most experience assumes everything the map holds was taken: all chests and horror pieces,
  // and one each of summon, portal and special coin. First place counts all n places here, where
  // the points count n - 1.
  EXPECT_EQ(ProfileMethods::LimitsFor(catalogue, 2, 1, 0).exp,
            eco.endExpRank * n + eco.endExpChest * longMap.chestsMax + eco.endExpPOC * longMap.piecesHorror +
                eco.endExpSummon + eco.endExpPortal + eco.expSpecialCoin);
}

// A duo player defeated while its teammate plays on reports before its team has a place:
// the game is counted at the last place, never as a victory, and pays at most that place.
TEST_F(ProfileMethodsTest, ADuoReportBeforeTheTeamHasAPlaceCountsAsTheLastPlace) {
  const int32_t last = catalogue.listMaps.at(2).maxPlayers;
  const Json before = Profile();
  // Rank 0 stands for "no place yet" and is accepted in mode 1 only; the same rank in mode 0 is
  // refused in the next test. The million coins are far above any limit, so the amount granted is
  // the limit itself.
  ASSERT_EQ(Report(Match(0, 2, 1000000, 1)).code, 0);
  const Json after = Profile();
  EXPECT_EQ(after["totalGames"], before["totalGames"].get<int32_t>() + 1);
  EXPECT_EQ(after["totalVictories"], before["totalVictories"]);
  EXPECT_EQ(after["totalKills"], before["totalKills"].get<int32_t>() + 2);
  EXPECT_EQ(after["coins"].get<int32_t>() - before["coins"].get<int32_t>(),
            ProfileMethods::LimitsFor(catalogue, 2, last, 2).coins);
  EXPECT_EQ(TotalTrophiesOf(after), TotalTrophiesOf(before));
}

TEST_F(ProfileMethodsTest, MalformedReportsAreRefusedAndChangeNothing) {
  const Json before = Profile();
  // In order: two modes that are not accepted, rank 0 in mode 0, a rank past the last place,
  // negative kills, negative coins and an unknown map. The rest of each report is valid, proof
  // included.
  std::vector<Json> reports{Match(1, 0, 10, 2), Match(1, 0, 10, 3), Match(0, 0, 10), Match(17, 0, 10),
                            Match(1, -1, 10), Match(1, 0, -10), Match(1, 0, 10, 0, 99)};
  Json wrongType = Match(1, 0, 10);
  wrongType["coins"] = "10";
  reports.push_back(wrongType);
  Json stranger = Match(1, 0, 10);
  stranger["guid"] = "NOBODY00000";
  reports.push_back(stranger);
  Json seedless = Match(1, 0, 10);
  seedless["seed"] = -1;
  reports.push_back(seedless);
  for (const Json& report : reports) EXPECT_EQ(Report(report).code, 1) << report.dump();
  // Comparing the whole profile also catches a report that is refused after part of it was already
  // stored.
  EXPECT_EQ(Profile(), before);
}

TEST_F(ProfileMethodsTest, CoinsOnlyWhileTheDaysAllowanceLastsAndItRefillsNextDay) {
  const int32_t perMatch = ProfileMethods::LimitsFor(catalogue, 2, 1, 0).coins;
  int32_t granted = 0;
  // Claims at least one match more than the allowance. With a limit of 100 and 30 coins a match, i
  // runs from 0 to 4, and the five matches ask for 150.
  for (int i = 0; i * perMatch < catalogue.economy.endCoinsLimit + perMatch; ++i) {
    ASSERT_EQ(Report(Match(1, 0, perMatch)).code, 0);
  }
  Json p = Profile();
  granted = p["coins"].get<int32_t>();
  // At most zero and not exactly zero, because the limit need not be a multiple of one match's
  // coins.
  EXPECT_LE(p["coinsRemainDay"].get<int32_t>(), 0);
  ASSERT_EQ(Report(Match(1, 0, perMatch)).code, 0);
  EXPECT_EQ(Profile()["coins"].get<int32_t>(), granted);  // nothing more today
  methods->SetToday("2025-03-02");
  // Loading the profile is enough to refill the allowance on a new day, and it comes back to the
  // full limit whatever was left.
  EXPECT_EQ(Profile()["coinsRemainDay"].get<int32_t>(), catalogue.economy.endCoinsLimit);
  ASSERT_EQ(Report(Match(1, 0, perMatch)).code, 0);
  EXPECT_EQ(Profile()["coins"].get<int32_t>(), granted + perMatch);
}

TEST_F(ProfileMethodsTest, OnlyTheLastMatchsCoinsAreDoubledOnceAndAtMostByThatPlacesFactor) {
  // Each call has a new token and a new request id, so a refusal can only come from the rules
  // about the coins.
  auto doubleCoins = [&](int32_t coins) {
    return methods->Call("player_duplicateCoins",
                         {{"guid", guid}, {"coins", coins}, {"adToken", AdToken("DUPLICATE_COINS")}},
                         "d" + std::to_string(++requests));
  };
  // The default of -1 makes a reply without "granted" fail the comparison instead of passing for
  // zero.
  auto granted = [](const ProfileMethods::Reply& r) { return Json::parse(r.data).value("granted", -1); };
  EXPECT_EQ(doubleCoins(10).code, 1);  // no match reported yet
  ASSERT_EQ(Report(Match(3, 0, 70)).code, 0);
  // Replaces the match of 70 coins as the one to double: the answer below is 120, not 190.
  const auto report = Report(Match(1, 0, 120));
  ASSERT_EQ(report.code, 0);
  // The report answers what it granted.
  EXPECT_EQ(Json::parse(report.data).at("granted").at("coins"), 120);
  // Asking for nothing is refused but does not use up the one chance, since the next request
  // succeeds.
  EXPECT_EQ(doubleCoins(0).code, 1);
  const int32_t coins = Profile()["coins"].get<int32_t>();
  // Rank 1 doubles (factor 2): a client asking for more gets the match's coins once more.
  const auto first = doubleCoins(500);
  ASSERT_EQ(first.code, 0);
  EXPECT_EQ(granted(first), 120);
  EXPECT_EQ(Json::parse(first.data).at("coins"), coins + 120);
  EXPECT_EQ(doubleCoins(120).code, 1);  // once
  EXPECT_EQ(Profile()["coins"].get<int32_t>(), coins + 120);

  // By place: 10th triples (two more), 14th quadruples.
  const struct {
    int32_t rank, coins, asked, granted;
  } places[] = {{10, 25, 50, 50}, {10, 25, 100, 50}, {14, 10, 200, 30}, {7, 25, 20, 20}};
  // The most granted is the match's coins times the factor less one: 25 * 2 = 50 for 10th place,
  // 10 * 3 = 30 for 14th. Asking for less gives just that, as 20 of 25 for 7th. Each new report
  // allows one more doubling.
  for (const auto& c : places) {
    ASSERT_EQ(Report(Match(c.rank, 0, c.coins)).code, 0);
    const auto r = doubleCoins(c.asked);
    ASSERT_EQ(r.code, 0) << c.rank;
    EXPECT_EQ(granted(r), c.granted) << c.rank << " asked " << c.asked;
  }
}

TEST_F(ProfileMethodsTest, ARepeatedRequestIdGetsTheFirstReplyEvenAfterARestart) {
  const Json match = Match(1, 2, 50);
  const auto first = Report(match, "same-id");
  // The match was already reported, so running the method again would refuse it; code 0 and equal
  // data show that the stored reply was sent.
  const auto again = Report(match, "same-id");
  EXPECT_EQ(first.code, 0);
  EXPECT_EQ(again.code, 0);
  EXPECT_EQ(again.data, first.data);
  EXPECT_EQ(Profile()["totalGames"], 1);
  Reopen();
  EXPECT_EQ(Report(match, "same-id").data, first.data);
  EXPECT_EQ(Profile()["totalGames"], 1);
  EXPECT_EQ(Report(Match(1, 2, 50), "other-id").code, 0);  // a new request
  EXPECT_EQ(Profile()["totalGames"], 2);
  // Another sender's id is its own.
  const auto other = methods->Call("player_load", {{"deviceID", "dev2"}, {"guid", ""}}, "load-1");
  EXPECT_NE(Json::parse(other.data).at("guid"), guid);
  // Once forgotten, an id is new again.
  methods->SetRememberSeconds(-1);
  const Json late = Match(1, 2, 50), later = Match(1, 2, 50);
  EXPECT_EQ(Report(late, "late-id").code, 0);
  EXPECT_EQ(Report(later, "late-id").code, 0);
  EXPECT_EQ(Profile()["totalGames"], 4);
}


TEST_F(ProfileMethodsTest, WhatAnAdPaysForIsGrantedOncePerRewardTokenOfThisPlayerAndPlacement) {
  // The token is a Json and not a string, so that a case can leave the field out (null) or send a
  // number.
  auto doubleExp = [&](const Json& token) {
    Json request = {{"guid", guid}};
    if (!token.is_null()) request["adToken"] = token;
    return methods->Call("player_duplicateExp", request, "x" + std::to_string(++requests)).code;
  };
  const std::string token = AdToken("DUPLICATE_EXP");
  EXPECT_EQ(doubleExp(token), 0);
  EXPECT_EQ(Profile()["matchsRemainExp"].get<int32_t>(), 3);
  // Needed before the token is tried again: while the bonus runs, a second one is refused anyway,
  // and the test would not show that the token was the reason.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Report(Match(5, 0, 0)).code, 0);  // the bonus is played out
  EXPECT_EQ(doubleExp(token), 1) << "a reused token";
  Reopen();
  EXPECT_EQ(doubleExp(token), 1) << "remembered across a restart";
  // Each row spoils one property of a token that would otherwise do, and no bonus is running here
  // that could cause the refusal.
  const struct {
    const char* what;
    Json token;
  } refused[] = {
      {"no token", nullptr},
      {"another player's", AdToken("DUPLICATE_EXP", "ZZZZZZZZZZZ")},
      {"a placement that pays for something else", AdToken("GIFTS")},
      {"expired", AdToken("DUPLICATE_EXP", "", -10)},
      {"made for another purpose", AdToken("DUPLICATE_EXP", "", 600, "session")},
      {"tampered", AdToken("DUPLICATE_EXP") + "0"},
      {"not a text", 5},
      {"too long", std::string(4000, 'a')},
  };
  for (const auto& c : refused) EXPECT_EQ(doubleExp(c.token), 1) << c.what;
  methods->SetAdRewardKey("");
  EXPECT_EQ(doubleExp(AdToken("DUPLICATE_EXP")), 1) << "no key: nothing an ad pays for";
}

// Every way of getting more from a match than it gave is refused and changes nothing; the
// road a real player takes is accepted.
TEST_F(ProfileMethodsTest, OneResultPerPlayerAndMatchWithinWhatTheMatchCanGive) {
  const auto& longMap = catalogue.listMaps.at(2);
  // The first number is the shortest local match, the second the shortest online one. Zero lets
  // local matches be reported right after StartLocal.
  methods->SetMinMatchSeconds(0, 30);
  // The accepted road: an online match and a local one, each reported once.
  const Json online = Match(1, 3, 50);
  ASSERT_EQ(Report(online).code, 0);
  const std::string local = StartLocal();
  ASSERT_FALSE(local.empty());
  ASSERT_EQ(Report(LocalMatch(local, 2)).code, 0);
  const Json p = Profile();
  ASSERT_EQ(p["totalGames"], 2);
  // The last argument is the trophies already held, so the second match is worked out on top of
  // what the first one gave.
  EXPECT_EQ(TotalTrophiesOf(p), ProfileMethods::TrophiesFor(catalogue, 2, 1, 0, 0) +
                          ProfileMethods::TrophiesFor(catalogue, 2, 2, 0, ProfileMethods::TrophiesFor(catalogue, 2, 1, 0, 0)));

  // Two season missions in the stored profile: kills, and one game a match.
  auto missions = [&](int32_t killsProgress, int32_t gamesProgress) {
    return Json::array({{{"id", 1}, {"progress", killsProgress}, {"type", 0}},
                        {{"id", 2}, {"progress", gamesProgress}, {"type", 0}}});
  };
  // "variable" is the target: 100 kills for the first mission, 10 games for the second.
  ASSERT_TRUE(SeedMissions({{{"id", 1}, {"idChallenges", 0}, {"variable", 100}, {"progress", 0}},
                            {{"id", 2}, {"idChallenges", 1}, {"variable", 10}, {"progress", 0}}}));
  // One match can defeat everyone but the player, so with 16 players the bound would be 15.
  const int32_t killBound = longMap.maxPlayers - 1;
  // Within one match's reach: accepted.
  ASSERT_EQ(methods->Call("player_updatechallenge", Missions(missions(killBound, 1)), "u1").code, 0);
  // Leaves a bonus running, which the row about a second double experience needs.
  ASSERT_EQ(methods->Call("player_duplicateExp", {{"guid", guid}, {"adToken", AdToken("DUPLICATE_EXP")}}, "x1").code, 0);

  // Taken after the accepted calls, so that every refused request must leave exactly this state
  // behind.
  const Json before = Profile();
  Json overCap = Match(longMap.maxPlayers + 1, 0, 0);
  Json duosTrophies = Match(1, 0, 0, 1);
  // Both matches really are started, the second on map 0, so the rows using them are refused for
  // the wrong map or mode and not for an unknown id.
  const std::string shortLocal = StartLocal();
  const std::string otherMapLocal = StartLocal(0);
  const struct {
    const char* what;
    const char* method;
    Json request;
  } refused[] = {
      {"the same online match again", "player_finishgamedata", online},
      {"the same local match again", "player_finishgamedata", LocalMatch(local, 2)},
      {"a local match the backend never started", "player_finishgamedata", LocalMatch("0123456789abcdef", 1)},
      {"a match named by nothing", "player_finishgamedata",
       [&] {
         Json m = Match(1, 0, 0);
         m.erase("roomName");
         return m;
       }()},
      {"an online match without its proof", "player_finishgamedata",
       [&] {
         Json m = Match(1, 0, 0);
         m.erase("matchProof");
         return m;
       }()},
      {"an online match with another room's proof", "player_finishgamedata",
       [&] {
         Json m = Match(1, 0, 0);
         // The proof is genuine but was issued for the room of the inner Match call, which is
         // another one.
         m["matchProof"] = Match(1, 0, 0)["matchProof"];
         return m;
       }()},
      {"an online match with another seed than its proof's", "player_finishgamedata",
       [&] {
         Json m = Match(1, 0, 0);
         m["seed"] = 8;
         return m;
       }()},
      {"an online match with another player's proof", "player_finishgamedata",
       [&] {
         Json m = Match(1, 0, 0);
         m["matchProof"] = IssueMatchProof(kAdKey, "someone-else", m["roomName"].get<std::string>(), 7,
                                           std::time(nullptr) - 600, std::time(nullptr) + 600);
         return m;
       }()},
      {"an online match with a proof of another key", "player_finishgamedata",
       [&] {
         Json m = Match(1, 0, 0);
         m["matchProof"] = IssueMatchProof("a key the multiplayer service never had", guid,
                                           m["roomName"].get<std::string>(), 7, std::time(nullptr) - 600,
                                           std::time(nullptr) + 600);
         return m;
       }()},
      {"an online match reported 5 s after its start (a match lasts 30 s at least)", "player_finishgamedata",
       Match(1, 0, 0, 0, 2, 5)},
      {"a place the map does not have (trophies past the cap)", "player_finishgamedata", overCap},
      {"a local match reported on another map than it was started on", "player_finishgamedata",
       LocalMatch(otherMapLocal, 1, 2)},
      {"a local match reported in another mode", "player_finishgamedata", LocalMatch(shortLocal, 1, 2, 1)},
      {"a second double experience while the first runs", "player_duplicateExp",
       {{"guid", guid}, {"adToken", AdToken("DUPLICATE_EXP")}}},
      {"kill progress past one match's kills", "player_updatechallenge", Missions(missions(2 * killBound + 1, 1))},
      {"two games in one match", "player_updatechallenge", Missions(missions(killBound, 2))},
  };
  for (const auto& c : refused)
    EXPECT_EQ(methods->Call(c.method, c.request, "refused-" + std::to_string(++requests)).code, 1) << c.what;
  EXPECT_EQ(Profile(), before);

  // Too fast: a local match reported sooner than a match can last.
  methods->SetMinMatchSeconds(3600, 30);
  // Neither this refusal nor the one for the wrong mode above uses up the match: the same id is
  // accepted as soon as the limit allows it.
  EXPECT_EQ(Report(LocalMatch(shortLocal, 1)).code, 1) << "reported at once";
  EXPECT_EQ(Profile(), before);
  methods->SetMinMatchSeconds(0, 30);
  EXPECT_EQ(Report(LocalMatch(shortLocal, 1)).code, 0) << "once it has lasted";

  // A duos match counts the game and no trophies; the next match moves the missions on.
  const int32_t trophiesNow = TotalTrophiesOf(Profile());
  // Rank 1 on this map earns trophies in mode 0, so the unchanged total comes from the mode.
  ASSERT_EQ(Report(duosTrophies).code, 0);
  EXPECT_EQ(TotalTrophiesOf(Profile()), trophiesNow);
  EXPECT_EQ(methods->Call("player_updatechallenge", Missions(missions(2 * killBound, 3)), "u2").code, 1)
      << "a game more than the matches played";
  // The refused call before it stored nothing, so this is a step of three kills and one game from
  // the progress of "u1".
  EXPECT_EQ(methods->Call("player_updatechallenge", Missions(missions(killBound + 3, 2)), "u3").code, 0);
  // An amount counted past its target in one match (105 of 100 damage) finishes the
  // mission at its target and keeps the rest of the list.
  ASSERT_TRUE(SeedMissions({{{"id", 1}, {"idChallenges", 0}, {"variable", 100}, {"progress", killBound + 3}},
                            {{"id", 2}, {"idChallenges", 1}, {"variable", 10}, {"progress", 2}},
                            {{"id", 3}, {"idChallenges", 7}, {"variable", 100}, {"progress", 0}}}));
  Json overshoot = missions(killBound + 3, 2);
  overshoot.push_back({{"id", 3}, {"progress", 105}, {"type", 0}});
  ASSERT_EQ(methods->Call("player_updatechallenge", Missions(overshoot), "u4").code, 0);
  const Json finished = Profile()["seasonManager"]["currentSeason"]["listChallenges"];
  EXPECT_EQ(finished[1]["progress"], 2);
  EXPECT_EQ(finished[2]["progress"], 100);
  // A match's own mission report past its reach keeps the most it may.
  Json greedy = Match(3, 0, 0);
  // Asks for 100 kills and 10 games. Unlike player_updatechallenge, which refuses a list past the
  // reach of a match, the match report is accepted and the progress cut to what is allowed: 2 *
  // killBound kills, 30 with 16 players, and 2 games.
  greedy["challenges"] = missions(100, 10);
  ASSERT_EQ(Report(greedy).code, 0);
  const Json kept = Profile()["seasonManager"]["currentSeason"]["listChallenges"];
  EXPECT_EQ(kept[0]["progress"], 2 * killBound);
  EXPECT_EQ(kept[1]["progress"], 2);
}

}  // namespace
}  // namespace ht
