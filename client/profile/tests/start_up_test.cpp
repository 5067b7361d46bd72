// Start-up against the running backend: the catalogue brought up to the feed's data
// versions and cached between runs, and the profile loaded and read back.
#include <gtest/gtest.h>

#include <fstream>

#include "client/foundation/json_helpers.h"
#include "client/foundation/tarvosk_utils.h"
#include "platform/crypto/crypt_manager.h"
#include "client/profile/tests/profile_fixture.h"
#include "servers/backend/catalogue_parts.h"
#include "simulation/model/json/game_info_json.h"

namespace ht {
namespace {

constexpr int32_t kServedCoinsLimit = 1777;
const char* kServedMapName = "Served map";

class StartUpTest : public test::ProfileTest {
 protected:
  // A backend whose catalogue differs from the built-in one in an economy value and a
  // map name, so the tests see which copy the client holds.
  BackendServer& Backend(int32_t versionData, std::array<int32_t, 7> parts = {1, 1, 1, 1, 1, 1, 1}) {
    const auto served = dataDir / "served";
    if (!std::filesystem::exists(served / kGameInfoFile)) {
      std::filesystem::create_directories(served / "catalogue");
      std::ifstream in(std::string(HT_SOURCE_DIR) + "/data/" + kGameInfoFile);
      OrderedJson info = OrderedJson::parse(in);
      info["economy"]["endCoinsLimit"] = kServedCoinsLimit;
      info["listMaps"][0]["name"] = kServedMapName;
      std::ofstream(served / kGameInfoFile) << info.dump();
    }
    BackendSettings settings;
    settings.dataRoot = served;
    settings.versionData = versionData;
    settings.partVersions = parts;
    if (port != 0) settings.port = port;
    backends.clear();
    auto& backend = StartBackend(settings);
    port = backend.port();
    return backend;
  }
  // Requests the start-up sent: the feed, the profile and, when the catalogue was
  // stale, "game_info".
  int StartAndCount(BackendServer& backend) {
    const int before = backend.requestCount();
    EXPECT_TRUE(StartUp(backend));
    return backend.requestCount() - before;
  }
  int port = 0;
};

TEST_F(StartUpTest, ProfileIsLoadedMergedAndReadBack) {
  auto& backend = Backend(1);
  PlayerPrefs::SetInt("GAMEMODESELECTED", 1);
  ASSERT_TRUE(StartUp(backend));
  const PlayerDataBase& data = player->data;
  // A first start: the backend made the player; its guid is kept enciphered.
  ASSERT_EQ(data.guid.size(), 11u);
  EXPECT_NE(PlayerPrefs::GetString("GUIDPLAYER"), data.guid);
  EXPECT_EQ(CryptManager::DecryptString(PlayerPrefs::GetString("GUIDPLAYER")), data.guid);
  EXPECT_EQ(data.friendsManager.TeamId, data.guid);
  EXPECT_FALSE(data.deviceID.empty());
  // The first nickname is not confirmed yet: the tutorial, whatever mode was stored.
  EXPECT_FALSE(data.tutorialGame);
  EXPECT_EQ(player->gameModeSelected(), GameExtraData::GameMode::Tutorial);
  EXPECT_EQ(PlayerPrefs::GetInt("GAMEMODESELECTED"), 3);
  EXPECT_EQ(GameInfoManager::dataExtra().idMap, 0);
  // Read back through the queries.
  EXPECT_EQ(data.charactersManager.listKids.size(), GameInfoManager::data().listCharacters.size());
  ASSERT_NE(data.charactersManager.GetKid(0), nullptr);
  EXPECT_EQ(data.charactersManager.GetKid(0)->level, 1);
  EXPECT_EQ(data.totalTrophies(), 0);
  EXPECT_EQ(player->CurrentRank(), 1);  // the first league starts at 0 trophies
  EXPECT_EQ(data.itemsManager.GetSkinHorror(), 4);
  EXPECT_EQ(data.coinsRemainDay, kServedCoinsLimit);
  // The chat reads the same profile.
  ASSERT_NE(ProfileServices::instance, nullptr);
  EXPECT_EQ(ProfileServices::instance->Guid(), data.guid);
  EXPECT_EQ(&ProfileServices::instance->Friends(), &player->data.friendsManager);
  ProfileServices::instance->SetGameModeSelected(GameExtraData::GameMode::Duos);
  EXPECT_EQ(player->gameModeSelected(), GameExtraData::GameMode::Duos);

  // The next run sends the guid it was given and gets the same player.
  const std::string guid = data.guid;
  Restart();
  ASSERT_TRUE(StartUp(backend));
  EXPECT_EQ(player->data.guid, guid);
}

TEST_F(StartUpTest, StoredModesComeBackAsPublicModes) {
  struct Case {
    int32_t stored;
    GameExtraData::GameMode loaded;
  };
  for (const Case& c : std::vector<Case>{{0, GameExtraData::GameMode::Solo},
                                         {1, GameExtraData::GameMode::Duos},
                                         {2, GameExtraData::GameMode::Solo},
                                         {3, GameExtraData::GameMode::Solo}}) {
    PlayerPrefs::SetInt("GAMEMODESELECTED", c.stored);
    player->LoadJsonPlayer(R"({"guid":"G1","tutorialGame":true})");
    EXPECT_EQ(player->gameModeSelected(), c.loaded) << c.stored;
    EXPECT_EQ(PlayerPrefs::GetInt("GAMEMODESELECTED"), static_cast<int32_t>(c.loaded));
    EXPECT_EQ(GameInfoManager::dataExtra().idMap, 3);
  }
  // A text that fails half-way changes nothing.
  player->data.coins = 7;
  EXPECT_FALSE(player->LoadJsonPlayer(R"({"coins":5,"gems":"many"})"));
  EXPECT_EQ(player->data.coins, 7);
  EXPECT_EQ(player->data.guid, "G1");
}

TEST_F(StartUpTest, CatalogueIsDownloadedOnlyWhenItsDataVersionChanged) {
  // First start: nothing stored, the feed announces version 2 of everything.
  auto* backend = &Backend(2, {2, 2, 2, 2, 2, 2, 2});
  EXPECT_EQ(StartAndCount(*backend), 3);  // feed, catalogue, profile
  EXPECT_EQ(GameInfoManager::data().economy.endCoinsLimit, kServedCoinsLimit);
  EXPECT_EQ(GameInfoManager::dataTutorial().economy.endCoinsLimit, kServedCoinsLimit);
  EXPECT_EQ(GameInfoManager::data().listMaps[0].name, kServedMapName);
  EXPECT_EQ(PlayerPrefs::GetInt("VERSION_DATA"), 2);
  EXPECT_EQ(PlayerPrefs::GetInt("VERSION_DATA_SEASONS"), 2);

  // Same versions next run: no download; the cache gives the served values.
  Restart();
  EXPECT_NE(GameInfoManager::data().economy.endCoinsLimit, kServedCoinsLimit);  // built-in before the cache
  EXPECT_EQ(StartAndCount(*backend), 2);
  EXPECT_EQ(GameInfoManager::data().economy.endCoinsLimit, kServedCoinsLimit);
  EXPECT_EQ(GameInfoManager::data().listMaps[0].name, kServedMapName);

  // Only the economy changed: only it is asked for, and the maps downloaded the first
  // time stay in the cache for the run after.
  backend = &Backend(2, {2, 3, 2, 2, 2, 2, 2});
  Restart();
  EXPECT_EQ(StartAndCount(*backend), 3);
  EXPECT_EQ(catalogue->GetDataType(), "");
  EXPECT_EQ(PlayerPrefs::GetInt("VERSION_DATA_ECONOMY"), 3);
  const OrderedJson cached = ParseJson(CryptManager::DecryptString(PlayerPrefs::GetString("DATA_JSON")));
  EXPECT_TRUE(cached.contains("listMaps"));
  EXPECT_TRUE(cached.contains("economy"));
  Restart();
  EXPECT_EQ(StartAndCount(*backend), 2);
  EXPECT_EQ(GameInfoManager::data().listMaps[0].name, kServedMapName);
  EXPECT_EQ(GameInfoManager::data().economy.endCoinsLimit, kServedCoinsLimit);
}

TEST_F(StartUpTest, TheDownloadedSeasonsDatesReadInTheCataloguesDateForm) {
  // The reminders of a season's end are scheduled from these texts: one that does not
  // read schedules nothing.
  StartAndCount(Backend(2, {2, 2, 2, 2, 2, 2, 2}));
  ASSERT_FALSE(GameInfoManager::data().listSeasons.empty());
  for (const auto& season : GameInfoManager::data().listSeasons) {
    TarvoskUtils::DateTime start, finish;
    EXPECT_TRUE(TarvoskUtils::TryParseDateString(season.startDate, start)) << season.startDate;
    EXPECT_TRUE(TarvoskUtils::TryParseDateString(season.finishDate, finish)) << season.finishDate;
    EXPECT_LT(start, finish) << season.name;
  }
}

TEST_F(StartUpTest, StaleDataTypeNamesEachChangedPart) {
  auto& backend = Backend(2, {1, 1, 1, 1, 1, 1, 1});
  GameVersionManager::versionServiceUrl = backend.VersionUrl();
  feed->LoadGameVersion();
  ASSERT_TRUE(RunUntil([&] { return feed->IsVersionLoaded; }));
  EXPECT_EQ(catalogue->GetDataType(), GameInfoManager::kAllParts);  // first start: everything
  PlayerPrefs::SetInt("VERSION_DATA", 2);
  for (const auto& part : GameInfoManager::Parts()) PlayerPrefs::SetInt(part.versionKey, 1);
  EXPECT_TRUE(catalogue->CheckVersions());
  EXPECT_EQ(catalogue->GetDataType(), "");
  PlayerPrefs::SetInt("VERSION_DATA_ECONOMY", 0);
  PlayerPrefs::SetInt("VERSION_DATA_SEASONS", 0);
  EXPECT_EQ(catalogue->GetDataType(), "economy;seasons;");
}

TEST_F(StartUpTest, ACorruptCacheIsReplacedByAFreshDownloadWithOneLogLine) {
  auto& backend = Backend(2, {2, 2, 2, 2, 2, 2, 2});
  ASSERT_TRUE(StartUp(backend));
  for (const std::string& garbage : {std::string("not cipher text"),
                                    CryptManager::EncryptString("{\"economy\": [1, 2"),
                                    CryptManager::EncryptString("{\"listWeapons\": [{\"idWeapons\": 5}]}")}) {
    PlayerPrefs::SetString("DATA_JSON", garbage);
    Restart();
    const int warningsBefore = CountLog("cached catalogue could not be used");
    EXPECT_EQ(StartAndCount(backend), 3);  // downloaded whole again
    EXPECT_EQ(CountLog("cached catalogue could not be used") - warningsBefore, 1);
    EXPECT_EQ(GameInfoManager::data().economy.endCoinsLimit, kServedCoinsLimit);
    EXPECT_TRUE(catalogue->CheckVersions());
    const OrderedJson cached = ParseJson(CryptManager::DecryptString(PlayerPrefs::GetString("DATA_JSON")));
    EXPECT_TRUE(cached.contains("listWeapons"));
  }
}

TEST_F(StartUpTest, RefusedAnswersAreNeverTakenAsSuccess) {
  auto& backend = Backend(2, {2, 2, 2, 2, 2, 2, 2});
  GameVersionManager::versionServiceUrl = backend.VersionUrl();
  feed->LoadGameVersion();
  ASSERT_TRUE(RunUntil([&] { return feed->IsVersionLoaded; }));
  // Every catalogue answer refused: tried again up to the retry count, then the
  // connection box; nothing is marked current.
  backend.InjectFault(BackendFault::Refuse, 100);
  catalogue->LoadGameInfo();
  ASSERT_TRUE(RunUntil([&] { return !OnlineAlerts::shown.empty(); }));
  EXPECT_FALSE(catalogue->isGameInfoLoaded);
  EXPECT_FALSE(PlayerPrefs::HasKey("VERSION_DATA"));
  EXPECT_FALSE(PlayerPrefs::HasKey("DATA_JSON"));
  EXPECT_EQ(catalogue->GetDataType(), GameInfoManager::kAllParts);

  // A refused profile load: not merged, not loaded, the connection box.
  OnlineAlerts::shown.clear();
  backend.InjectFault(BackendFault::Refuse, 1);
  player->LoadPlayer();
  ASSERT_TRUE(RunUntil([&] { return !OnlineAlerts::shown.empty(); }));
  EXPECT_FALSE(player->isPlayerLoaded);
  EXPECT_EQ(player->data.guid, "");
  EXPECT_EQ(player->data.coins, 0);
  EXPECT_FALSE(PlayerPrefs::HasKey("GUIDPLAYER"));
}

TEST_F(StartUpTest, CataloguePartsAreTheBackendsParts) {
  const auto& client = GameInfoManager::Parts();
  const auto& served = CatalogueParts::Parts();
  ASSERT_EQ(client.size(), served.size());
  for (size_t i = 0; i < client.size(); ++i) {
    EXPECT_EQ(client[i].name, served[i].name);
    EXPECT_EQ(client[i].keys, served[i].keys);
  }
}

}  // namespace
}  // namespace ht
