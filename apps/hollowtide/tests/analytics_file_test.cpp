// The analytics file a real run writes: a first start-up with its bot match and a second
// start-up, compared line by line with a golden file, on a backend whose clock is fixed
// and a client whose match seed is fixed, so every value in it is the run's own.
// HT_UPDATE_GOLDEN=1 rewrites the golden file (after a deliberate change of what a run
// reports: review the difference before committing it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "apps/hollowtide/tests/client_fixture.h"
#include "client/foundation/tarvosk_utils.h"
#include "client/online/game_manager.h"
#include "client/online/network_director.h"
#include "client/profile/player_manager.h"
#include "platform/crypto/signed_token.h"

namespace ht::test {
namespace {

std::vector<std::string> Lines(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class AnalyticsFileTest : public ClientTest {
 protected:
  AnalyticsFileTest() { NetworkDirector::drawSeed = 20261228; }
  ~AnalyticsFileTest() override { NetworkDirector::drawSeed = 0; }

  void StartFixedBackend() {
    BackendSettings s;
    s.database = dir / "backend.db";
    s.dataRoot = CheckoutData();
    s.currentTime = "2026-03-01 10:00:00";
    s.minLocalMatchSeconds = 0;  // the headless client's clock runs ahead of the wall's
    backend = std::make_unique<BackendServer>(s);
    ASSERT_TRUE(backend->Start()) << backend->lastError();
  }
  // Until the app object exists, then the age the player gives on the terms screen.
  void GiveAge(int32_t age) {
    ASSERT_TRUE(RunUntil([] { return GameManager::instance != nullptr; }, 100));
    GameManager::instance->currentAge = age;
  }
  std::filesystem::path File() const { return dir / "user" / "analytics.jsonl"; }
};

TEST_F(AnalyticsFileTest, AStartUpABotMatchAndASecondStartUpWriteTheGoldenFileWithNoIdentifierWithoutConsent) {
  ASSERT_NO_FATAL_FAILURE(StartFixedBackend());
  ClientOptions o;
  o.autoplay = true;
  Launch(o);
  GiveAge(12);  // under the age of consent: nothing identifying may leave
  ASSERT_TRUE(RunUntil([&] { return app->Done(); }, 200000));
  ASSERT_TRUE(app->ReachedGoal());
  Launch();
  ASSERT_TRUE(RunUntilScreen("menu"));
  const std::string guid = PlayerManager::instance->data.guid;
  const std::string nick = PlayerManager::instance->data.nickName;
  const std::string device = TarvoskUtils::GetDeviceID();
  app.reset();

  const std::vector<std::string> written = Lines(File());
  ASSERT_FALSE(written.empty());
  for (const std::string& line : written) {
    EXPECT_EQ(line.find(guid), std::string::npos) << line;
    EXPECT_EQ(line.find("\"" + nick + "\""), std::string::npos) << line;
    EXPECT_EQ(line.find(device), std::string::npos) << line;
    EXPECT_EQ(line.find("player_id"), std::string::npos) << line;
    EXPECT_EQ(line.find("device_id"), std::string::npos) << line;
    EXPECT_EQ(line.find("player_name"), std::string::npos) << line;
  }

  const std::filesystem::path golden =
      std::filesystem::path(HT_SOURCE_DIR) / "apps/hollowtide/tests/golden/analytics_first_run.jsonl";
  if (const char* update = std::getenv("HT_UPDATE_GOLDEN"); update != nullptr && std::string(update) == "1") {
    std::filesystem::copy_file(File(), golden, std::filesystem::copy_options::overwrite_existing);
    GTEST_SKIP() << "golden file rewritten: " << golden;
  }
  const std::vector<std::string> expected = Lines(golden);
  ASSERT_EQ(written.size(), expected.size()) << "HT_UPDATE_GOLDEN=1 rewrites " << golden;
  // The time spent spectating is whole seconds of the server clock between two
  // timestamps; the clock's sub-second phase follows when the version reply came (wall
  // clock), so it may read one more or less.
  const std::regex spectated("\"espectated_time\":([0-9]+)");
  for (size_t i = 0; i < expected.size(); ++i) {
    std::smatch got, want;
    if (std::regex_search(written[i], got, spectated) && std::regex_search(expected[i], want, spectated)) {
      EXPECT_LE(std::abs(std::stoi(got[1].str()) - std::stoi(want[1].str())), 1) << "line " << i + 1;
      EXPECT_EQ(std::regex_replace(written[i], spectated, "\"espectated_time\":_"),
                std::regex_replace(expected[i], spectated, "\"espectated_time\":_"))
          << "line " << i + 1;
      continue;
    }
    EXPECT_EQ(written[i], expected[i]) << "line " << i + 1;
  }
}

TEST_F(AnalyticsFileTest, WithConsentTheGuidAndDeviceIdLeaveOnlyAsKeyedPseudonymsAndTheNicknameNever) {
  ASSERT_NO_FATAL_FAILURE(StartFixedBackend());
  ClientOptions o;
  o.autoplay = true;
  Launch(o);
  GiveAge(30);
  ASSERT_TRUE(RunUntil([] { return PlayerManager::instance != nullptr && PlayerManager::instance->isPlayerLoaded; }));
  ASSERT_TRUE(RunUntil([] { return GameManager::instance->gameState == GameManager::GameState::Tutorial; }));
  const std::string guid = PlayerManager::instance->data.guid;
  const std::string device = TarvoskUtils::GetDeviceID();
  const std::string key = LoadOrCreateKeyFile((dir / "user" / "analytics.key").string());
  const std::string nick = PlayerManager::instance->data.nickName;
  app.reset();

  int withPlayer = 0, withDevice = 0;
  for (const auto& e : AnalyticsService::Shared().Events()) {
    if (e.Find("player_id") != nullptr) {
      ++withPlayer;
      EXPECT_EQ(e.Text("player_id"), HmacSha256Hex(key, guid));
    }
    if (e.Find("device_id") != nullptr) {
      ++withDevice;
      EXPECT_EQ(e.Text("device_id"), HmacSha256Hex(key, device));
    }
    EXPECT_EQ(e.Find("player_name"), nullptr) << e.name;
  }
  EXPECT_GT(withPlayer, 0);
  EXPECT_GT(withDevice, 0);
  for (const std::string& line : Lines(File())) {
    EXPECT_EQ(line.find(guid), std::string::npos) << line;
    EXPECT_EQ(line.find(device), std::string::npos) << line;
    if (!nick.empty()) EXPECT_EQ(line.find("\"" + nick + "\""), std::string::npos) << line;
  }
  // Before the terms were accepted nothing identifying was sent, consent or not later.
  const auto& first = AnalyticsService::Shared().Events().front();
  EXPECT_EQ(first.Find("device_id"), nullptr);
}

}  // namespace
}  // namespace ht::test
