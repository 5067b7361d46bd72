// Match results reported to the backend, stored there and applied here; the double
// rewards; repeats of a request whose reply was lost.
#include <gtest/gtest.h>

#include <ctime>

#include "client/foundation/events_manager.h"
#include "client/profile/tests/profile_fixture.h"
#include "platform/crypto/signed_token.h"
#include "servers/backend/profile_methods.h"

namespace ht {
namespace {

constexpr int32_t kLongMap = 2;  // a 16-player map played at full rewards

class MatchResultsTest : public test::ProfileTest {
 protected:
  MatchResultsTest() {
    EventsManager::OnChangePlayerFinishGame.Subscribe({this, 1, [this] { ++finished; }});
  }
  ~MatchResultsTest() override { EventsManager::OnChangePlayerFinishGame.Unsubscribe({this, 1, nullptr}); }

  static constexpr const char* kAdKey = "0123456789abcdef0123456789abcdef";
  // A reward token as the ad service signs it for an earned ad of this player.
  std::string AdToken(const std::string& placement) const {
    return SignToken(kAdKey, "ad-reward", RandomHex(8) + "|" + placement + "|" + player->data.guid,
                     std::time(nullptr) + 600);
  }
  BackendServer& Backend() {
    BackendSettings settings;
    if (port != 0) settings.port = port;
    settings.adRewardKey = kAdKey;
    settings.minLocalMatchSeconds = 0;  // the matches here last no time
    auto& backend = StartBackend(settings);
    port = backend.port();
    return backend;
  }
  void Ready(BackendServer& backend) {
    ASSERT_TRUE(StartUp(backend));
    player->gameModeSelected(GameExtraData::GameMode::Solo);
    GameInfoManager::dataExtra().idMap = kLongMap;
  }
  // A local match: the backend's id for it, then its results.
  void Play(int32_t exp, int32_t points, int32_t coins, int32_t kills, int32_t rank) {
    StartMatch();
    Report(exp, points, coins, kills, rank);
  }
  void StartMatch() {
    player->StartLocalMatch(GameInfoManager::dataExtra().idMap);
    ASSERT_TRUE(RunUntil([&] { return !player->LocalMatchId().empty(); }));
  }
  void Report(int32_t exp, int32_t points, int32_t coins, int32_t kills, int32_t rank) {
    const int before = finished;
    player->SendFinishGameData(exp, points, coins, kills, rank);
    ASSERT_TRUE(RunUntil([&] { return finished > before; }));
  }
  // The profile as the backend holds it, through a fresh client run.
  PlayerDataBase Reloaded(BackendServer& backend) {
    Restart();
    EXPECT_TRUE(StartUp(backend));
    return player->data;
  }
  int finished = 0;
  int port = 0;
};

TEST_F(MatchResultsTest, AFinishedMatchIsStoredAndFoundAgainAfterABackendRestart) {
  Ready(Backend());
  const auto limits = ProfileMethods::LimitsFor(GameInfoManager::data(), kLongMap, 1, 3);
  const int32_t coinsBefore = player->data.coins;
  Play(limits.exp, limits.points, limits.coins, 3, 1);
  PlayerDataBase after = player->data;
  EXPECT_EQ(after.totalGames, 1);
  EXPECT_EQ(after.coins, coinsBefore + limits.coins);
  EXPECT_EQ(after.charactersManager.GetKid(0)->totalTrophies, 11);  // 13 - 1st - league 1
  EXPECT_EQ(after.charactersManager.GetKid(0)->points, limits.points);
  EXPECT_EQ(after.charactersManager.GetKid(0)->totalGames, 1);
  EXPECT_EQ(after.charactersManager.GetHorror(after.horrorSelected)->totalGames, 1);

  backends.clear();  // the backend stops and starts again on its database
  auto& restarted = Backend();
  const PlayerDataBase stored = Reloaded(restarted);
  EXPECT_EQ(stored.guid, after.guid);
  EXPECT_EQ(stored.totalGames, 1);
  EXPECT_EQ(stored.totalVictories, 1);
  EXPECT_EQ(stored.totalKills, 3);
  EXPECT_EQ(stored.coins, after.coins);
  EXPECT_EQ(stored.coinsRemainDay, after.coinsRemainDay);
  EXPECT_EQ(stored.totalTrophies(), 11);
  EXPECT_EQ(stored.seasonManager.currentSeason.level, after.seasonManager.currentSeason.level);
  EXPECT_EQ(stored.seasonManager.currentSeason.exp, after.seasonManager.currentSeason.exp);

  // Doubling that match's coins is honoured once.
  player->gameModeSelected(GameExtraData::GameMode::Solo);
  int answered = 0;
  player->DuplicateCoinsAds(limits.coins, AdToken("DUPLICATE_COINS"), [&] { ++answered; });
  ASSERT_TRUE(Answered(answered, 1));
  EXPECT_EQ(player->data.coins, stored.coins + limits.coins);
  player->DuplicateCoinsAds(limits.coins, AdToken("DUPLICATE_COINS"), [&] { ++answered; });
  ASSERT_TRUE(Answered(answered, 2));  // the screen closes, the coins stay
  EXPECT_EQ(player->data.coins, stored.coins + limits.coins);
  EXPECT_FALSE(HeadlessProfileScreens::Instance().waitVisible);
  EXPECT_EQ(Reloaded(restarted).coins, stored.coins + limits.coins);
}

TEST_F(MatchResultsTest, TheBackendGrantsNoMoreThanTheMatchCanGive) {
  auto& backend = Backend();
  Ready(backend);
  const auto limits = ProfileMethods::LimitsFor(GameInfoManager::data(), kLongMap, 16, 0);
  const int32_t coinsBefore = player->data.coins;
  Play(100000, 100000, 100000, 0, 16);
  EXPECT_EQ(player->data.coins, coinsBefore + limits.coins);  // the answer's balance
  // What the summary shows is what was granted, not what was reported.
  const auto& grant = player->lastMatchGrant;
  EXPECT_TRUE(grant.answered);
  EXPECT_EQ(grant.coins, limits.coins);
  EXPECT_EQ(grant.points, limits.points);
  EXPECT_EQ(grant.exp, limits.exp);
  EXPECT_FALSE(grant.doubled);
  int answered = 0;
  // The 16th place's factor is 4: the ad brings three times the match's coins more, not
  // what the client asked for.
  player->DuplicateCoinsAds(100000, AdToken("DUPLICATE_COINS"), [&] { ++answered; });
  ASSERT_TRUE(Answered(answered, 1));
  EXPECT_TRUE(grant.doubled);
  EXPECT_EQ(grant.doubledCoins, 3 * limits.coins);
  EXPECT_EQ(player->data.coins, coinsBefore + 4 * limits.coins);
  const PlayerDataBase stored = Reloaded(backend);
  EXPECT_EQ(stored.coins, coinsBefore + 4 * limits.coins);
  EXPECT_EQ(stored.charactersManager.GetKid(0)->points, limits.points);
}

TEST_F(MatchResultsTest, LocalBookkeepingOfAMatch) {
  Ready(Backend());
  auto& data = player->data;
  data.matchsRemainExp = 1;
  data.lootboxKillsManager.state = LootboxKillsManager::LootboxKillsState::Active;
  data.lootboxKillsManager.kid = EnumsID::Kids::Dovik;
  data.lootboxKillsManager.currentKills = 8;
  data.lootboxKillsManager.maxKills = 10;
  PlayerPrefs::DeleteKey("MATCHS_EXP2");
  const int32_t expDay = data.expRemainDay, coinsDay = data.coinsRemainDay;
  const int32_t pointsDay = data.charactersManager.GetKid(0)->pointsRemainDay;
  Play(30, 4, 5, 2, 2);
  // With one double match left: the experience counts double, the count is not raised.
  EXPECT_EQ(data.matchsRemainExp, 0);
  EXPECT_EQ(data.expRemainDay, expDay - 60);
  EXPECT_EQ(data.coinsRemainDay, coinsDay - 5);
  EXPECT_EQ(data.charactersManager.GetKid(0)->pointsRemainDay, pointsDay - 4);
  EXPECT_FALSE(PlayerPrefs::HasKey("MATCHS_EXP2"));
  EXPECT_EQ(data.lootboxKillsManager.state, LootboxKillsManager::LootboxKillsState::Open);
  EXPECT_EQ(HeadlessProfileAnalytics::Instance().source, "gameOver");
  Play(30, 4, 5, 2, 2);
  EXPECT_EQ(data.expRemainDay, expDay - 90);
  EXPECT_EQ(PlayerPrefs::GetInt("MATCHS_EXP2"), 4);  // default 3, plus this match
  EXPECT_EQ(data.lootboxKillsManager.currentKills, 10);  // an open box counts no more

  // Duos adds the game but no trophies; a private match reports nothing.
  const int32_t trophies = data.totalTrophies();
  player->gameModeSelected(GameExtraData::GameMode::Duos);
  Play(0, 0, 0, 0, 1);
  EXPECT_EQ(data.totalTrophies(), trophies);
  EXPECT_EQ(data.totalGames, 3);
  player->gameModeSelected(GameExtraData::GameMode::Private);
  player->SendFinishGameData(0, 0, 0, 0, 1);
  RunFrames(30);
  EXPECT_EQ(data.totalGames, 3);
}

TEST_F(MatchResultsTest, ARepeatOfAnAppliedRequestIsNotAppliedTwice) {
  auto& backend = Backend();
  Ready(backend);
  // The backend carries the match out, then the reply is lost; the transport sends the
  // same request again a second later.
  StartMatch();
  backend.InjectFault(BackendFault::DropAfterApply, 1);
  Report(10, 1, 10, 0, 5);
  EXPECT_EQ(player->data.totalGames, 1);
  const int32_t coins = player->data.coins;
  int answered = 0;
  backend.InjectFault(BackendFault::DropAfterApply, 1);
  player->DuplicateCoinsAds(10, AdToken("DUPLICATE_COINS"), [&] { ++answered; });
  ASSERT_TRUE(Answered(answered, 1));
  EXPECT_EQ(player->data.coins, coins + 10);  // the repeat got the first reply: code 0
  const PlayerDataBase stored = Reloaded(backend);
  EXPECT_EQ(stored.totalGames, 1);
  EXPECT_EQ(stored.coins, coins + 10);
}

TEST_F(MatchResultsTest, DoubleExperienceIsGrantedOnceByTheBackendAndShownAsGranted) {
  auto& backend = Backend();
  Ready(backend);
  PlayerPrefs::SetInt("MATCHS_EXP2", 0);  // the offer was just shown
  int answered = 0;
  player->DuplicateExpAds(AdToken("DUPLICATE_EXP"), [&] { ++answered; });
  ASSERT_TRUE(RunUntil([&] { return answered == 1; }));
  EXPECT_EQ(player->data.matchsRemainExp, 3);
  EXPECT_EQ(PlayerPrefs::GetInt("MATCHS_EXP2"), 3);
  // A second ad while the bonus runs: the backend refuses it, the offer still closes,
  // and the three matches stay three.
  player->DuplicateExpAds(AdToken("DUPLICATE_EXP"), [&] { ++answered; });
  ASSERT_TRUE(RunUntil([&] { return answered == 2; }));
  EXPECT_EQ(player->data.matchsRemainExp, 3);
  EXPECT_EQ(Reloaded(backend).matchsRemainExp, 3);
}

TEST_F(MatchResultsTest, AGivenUpRequestTakesItsWaitOverlayDown) {
  auto& backend = Backend();
  Ready(backend);
  backend.InjectFault(BackendFault::Http500, 100);
  int answered = 0;
  player->DuplicateExpAds(AdToken("DUPLICATE_EXP"), [&] { ++answered; });
  EXPECT_TRUE(HeadlessProfileScreens::Instance().waitVisible);
  // Five failed sends, each answered by the backend in its own time (slow on a loaded machine).
  RunUntil([] { return !HeadlessProfileScreens::Instance().waitVisible; });
  EXPECT_FALSE(HeadlessProfileScreens::Instance().waitVisible);
  EXPECT_EQ(answered, 0);
  EXPECT_TRUE(OnlineAlerts::shown.empty());  // this one asks for no error box
  EXPECT_EQ(player->data.matchsRemainExp, 0);
}

TEST_F(MatchResultsTest, TrophyRoadStepsAreClaimedInOrder) {
  auto& backend = Backend();
  Ready(backend);
  int answered = 0;
  // Step 0 of the road needs no trophies (its league starts at 0).
  player->ClaimRankReward([&] { ++answered; });
  ASSERT_TRUE(Answered(answered, 1));
  EXPECT_EQ(player->data.lastRankClaim, 1);
  // The next step needs trophies the player does not have: refused, nothing changes,
  // and the refused claim runs no callback.
  const int32_t gems = player->data.gems, coins = player->data.coins;
  player->ClaimRankReward([&] { ++answered; });
  RunFrames(60);
  EXPECT_EQ(answered, 1);
  EXPECT_EQ(player->data.lastRankClaim, 1);
  EXPECT_EQ(player->data.gems, gems);
  EXPECT_EQ(player->data.coins, coins);
  EXPECT_FALSE(HeadlessProfileScreens::Instance().waitVisible);
  EXPECT_EQ(Reloaded(backend).lastRankClaim, 1);
}

}  // namespace
}  // namespace ht
