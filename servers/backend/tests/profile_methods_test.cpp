// The backend's player methods called directly: guids, the limits of one match's
// rewards, refused reports, the daily allowances, doubled coins and remembered requests.
#include "servers/backend/profile_methods.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <set>
#include <nlohmann/json.hpp>

#include "platform/crypto/signed_token.h"
#include "simulation/model/json/game_info_json.h"

namespace ht {
namespace {

using Json = ProfileMethods::Json;

class ProfileMethodsTest : public ::testing::Test {
 protected:
  ProfileMethodsTest() {
    std::string error;
    EXPECT_TRUE(LoadGameInfoFile(std::string(HT_SOURCE_DIR) + "/data/" + kGameInfoFile, catalogue, error)) << error;
    file = std::filesystem::temp_directory_path() /
           ("ht-profile-methods-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
            "-" + std::to_string(::getpid()) + ".db");
    Reopen();
    const auto loaded = methods->Call("player_load", {{"deviceID", "dev"}, {"guid", ""}, {"nick", "Ann"}}, "load-1");
    EXPECT_EQ(loaded.code, 0);
    guid = Json::parse(loaded.data).at("guid").get<std::string>();
  }
  ~ProfileMethodsTest() override {
    methods.reset();
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + suffix);
  }
  void Reopen() {
    methods = std::make_unique<ProfileMethods>();
    std::string error;
    ASSERT_TRUE(methods->Open(file.string(), error)) << error;
    methods->SetCatalogue(catalogue);
    methods->SetToday("2025-03-01");
    methods->SetAdRewardKey(kAdKey);
  }
  // A reward token as the ad service signs it for an earned ad.
  std::string AdToken(const std::string& placement, const std::string& forGuid = "", int64_t life = 600,
                      const std::string& purpose = "ad-reward") {
    return SignToken(kAdKey, purpose, RandomHex(8) + "|" + placement + "|" + (forGuid.empty() ? guid : forGuid),
                     std::time(nullptr) + life);
  }
  static constexpr const char* kAdKey = "0123456789abcdef0123456789abcdef";
  Json Profile() { return Json::parse(methods->Call("player_load", {{"guid", guid}}, "").data); }
  Json Match(int32_t rank, int32_t kills, int32_t coins, int32_t mode = 0, int32_t map = 2) {
    return {{"guid", guid}, {"idMap", map}, {"totalVictories", 0}, {"totalKills", 0}, {"exp", 0}, {"points", 0},
            {"coins", coins}, {"kills", kills}, {"rank", rank}, {"gameMode", mode}, {"challenges", Json::array()}};
  }
  ProfileMethods::Reply Report(const Json& match, const std::string& id = "") {
    return methods->Call("player_finishgamedata", match, id.empty() ? "r" + std::to_string(++requests) : id);
  }

  GameInfoData catalogue;
  std::filesystem::path file;
  std::unique_ptr<ProfileMethods> methods;
  std::string guid;
  int requests = 0;
};

TEST_F(ProfileMethodsTest, GuidsAreElevenUpperCaseLettersAndDigitsAndUnique) {
  EXPECT_TRUE(ProfileMethods::IsGuid(guid));
  std::set<std::string> seen;
  for (int i = 0; i < 2000; ++i) {
    const std::string g = ProfileMethods::NewGuid();
    ASSERT_TRUE(ProfileMethods::IsGuid(g)) << g;
    seen.insert(g);
  }
  EXPECT_EQ(seen.size(), 2000u);
  for (const char* bad : {"", "ABCDEFGHIJ", "ABCDEFGHIJKL", "abcdefghijk", "ABCDEFGHIJ-"}) EXPECT_FALSE(ProfileMethods::IsGuid(bad));
}

TEST_F(ProfileMethodsTest, TheMostOneMatchCanGive) {
  const auto& eco = catalogue.economy;
  const auto& longMap = catalogue.listMaps.at(2);
  ASSERT_TRUE(longMap.longGame);
  struct Case {
    int32_t map, rank, kills;
    int32_t coins, points;
  };
  const int32_t n = longMap.maxPlayers;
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
  EXPECT_EQ(shortLimits.coins, (eco.factorShortGame * FP(eco.endCoinsRank1)).AsRoundedInt());
  EXPECT_LT(shortLimits.coins, eco.endCoinsRank1);
  EXPECT_EQ(ProfileMethods::LimitsFor(catalogue, 2, 1, 0).exp,
            eco.endExpRank * n + eco.endExpChest * longMap.chestsMax + eco.endExpPOC * longMap.piecesHorror +
                eco.endExpSummon + eco.endExpPortal + eco.expSpecialCoin);
}

TEST_F(ProfileMethodsTest, MalformedReportsAreRefusedAndChangeNothing) {
  const Json before = Profile();
  std::vector<Json> reports{Match(1, 0, 10, 2), Match(1, 0, 10, 3), Match(0, 0, 10), Match(17, 0, 10),
                            Match(1, -1, 10), Match(1, 0, -10), Match(1, 0, 10, 0, 99)};
  Json wrongType = Match(1, 0, 10);
  wrongType["coins"] = "10";
  reports.push_back(wrongType);
  Json stranger = Match(1, 0, 10);
  stranger["guid"] = "NOBODY00000";
  reports.push_back(stranger);
  for (const Json& report : reports) EXPECT_EQ(Report(report).code, 1) << report.dump();
  EXPECT_EQ(Profile(), before);
}

TEST_F(ProfileMethodsTest, CoinsOnlyWhileTheDaysAllowanceLastsAndItRefillsNextDay) {
  const int32_t perMatch = ProfileMethods::LimitsFor(catalogue, 2, 1, 0).coins;
  int32_t granted = 0;
  for (int i = 0; i * perMatch < catalogue.economy.endCoinsLimit + perMatch; ++i) {
    ASSERT_EQ(Report(Match(1, 0, perMatch)).code, 0);
  }
  Json p = Profile();
  granted = p["coins"].get<int32_t>();
  EXPECT_LE(p["coinsRemainDay"].get<int32_t>(), 0);
  ASSERT_EQ(Report(Match(1, 0, perMatch)).code, 0);
  EXPECT_EQ(Profile()["coins"].get<int32_t>(), granted);  // nothing more today
  methods->SetToday("2025-03-02");
  EXPECT_EQ(Profile()["coinsRemainDay"].get<int32_t>(), catalogue.economy.endCoinsLimit);
  ASSERT_EQ(Report(Match(1, 0, perMatch)).code, 0);
  EXPECT_EQ(Profile()["coins"].get<int32_t>(), granted + perMatch);
}

TEST_F(ProfileMethodsTest, OnlyTheLastMatchsCoinsAreDoubledAndOnce) {
  auto doubleCoins = [&](int32_t coins) {
    return methods
        ->Call("player_duplicateCoins", {{"guid", guid}, {"coins", coins}, {"adToken", AdToken("DUPLICATE_COINS")}},
               "d" + std::to_string(++requests))
        .code;
  };
  EXPECT_EQ(doubleCoins(10), 1);  // no match reported yet
  ASSERT_EQ(Report(Match(3, 0, 70)).code, 0);
  ASSERT_EQ(Report(Match(1, 0, 120)).code, 0);
  EXPECT_EQ(doubleCoins(121), 1);
  EXPECT_EQ(doubleCoins(0), 1);
  const int32_t coins = Profile()["coins"].get<int32_t>();
  EXPECT_EQ(doubleCoins(120), 0);
  EXPECT_EQ(doubleCoins(120), 1);
  EXPECT_EQ(Profile()["coins"].get<int32_t>(), coins + 120);
  ASSERT_EQ(Report(Match(3, 0, 70)).code, 0);
  EXPECT_EQ(doubleCoins(70), 0);  // a new match may be doubled again
}

TEST_F(ProfileMethodsTest, ARepeatedRequestIdGetsTheFirstReplyEvenAfterARestart) {
  const auto first = Report(Match(1, 2, 50), "same-id");
  const auto again = Report(Match(1, 2, 50), "same-id");
  EXPECT_EQ(first.code, 0);
  EXPECT_EQ(again.code, 0);
  EXPECT_EQ(again.data, first.data);
  EXPECT_EQ(Profile()["totalGames"], 1);
  Reopen();
  EXPECT_EQ(Report(Match(1, 2, 50), "same-id").data, first.data);
  EXPECT_EQ(Profile()["totalGames"], 1);
  EXPECT_EQ(Report(Match(1, 2, 50), "other-id").code, 0);  // a new request
  EXPECT_EQ(Profile()["totalGames"], 2);
  // Another sender's id is its own.
  const auto other = methods->Call("player_load", {{"deviceID", "dev2"}, {"guid", ""}}, "load-1");
  EXPECT_NE(Json::parse(other.data).at("guid"), guid);
  // Once forgotten, an id is new again.
  methods->SetRememberSeconds(-1);
  EXPECT_EQ(Report(Match(1, 2, 50), "late-id").code, 0);
  EXPECT_EQ(Report(Match(1, 2, 50), "late-id").code, 0);
  EXPECT_EQ(Profile()["totalGames"], 4);
}


TEST_F(ProfileMethodsTest, WhatAnAdPaysForIsGrantedOncePerRewardTokenOfThisPlayerAndPlacement) {
  auto doubleExp = [&](const Json& token) {
    Json request = {{"guid", guid}};
    if (!token.is_null()) request["adToken"] = token;
    return methods->Call("player_duplicateExp", request, "x" + std::to_string(++requests)).code;
  };
  const std::string token = AdToken("DUPLICATE_EXP");
  EXPECT_EQ(doubleExp(token), 0);
  EXPECT_EQ(Profile()["matchsRemainExp"].get<int32_t>(), 3);
  EXPECT_EQ(doubleExp(token), 1) << "a reused token";
  Reopen();
  EXPECT_EQ(doubleExp(token), 1) << "remembered across a restart";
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

}  // namespace
}  // namespace ht
