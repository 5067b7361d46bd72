// A client as start-up builds it (transport, version feed, catalogue manager, player
// manager on one persistent object) against the local backend on loopback, with the
// headless screens and analytics cleared. Restart() ends the client and starts a new one
// on the same preferences file, as the next run of the game would.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "client/online/game_manager.h"
#include "client/online/game_version_manager.h"
#include "client/online/tests/online_fixture.h"
#include "client/profile/game_info_manager.h"
#include "client/profile/player_manager.h"
#include "client/profile/profile_screens.h"
#include "platform/engine/log.h"
#include "platform/engine/preferences.h"

namespace ht::test {

class ProfileTest : public OnlineTest {
 protected:
  ProfileTest() {
    HeadlessProfileScreens::Instance().Clear();
    HeadlessProfileAnalytics::Instance().Clear();
    GameVersionManager::versionServiceUrl.clear();
    std::string error;
    EXPECT_TRUE(GameInfoManager::LoadBuiltIn(error)) << error;
    AddClient();
  }
  ~ProfileTest() override { PlayerManager::matchRunning = nullptr; }

  void AddClient() {
    feed = root->AddComponent<GameVersionManager>();
    game = root->AddComponent<GameManager>();
    player = root->AddComponent<PlayerManager>();
    catalogue = &GameInfoManager::instance();
  }

  // The next run of the game: a new engine on the same preferences file and fresh
  // copies of the built-in catalogue.
  void Restart() {
    PlayerPrefs::Save();
    engine.reset();
    EngineSettings settings;
    settings.userDataDir = dataDir;
    settings.deviceClock = clock;
    engine = std::make_unique<Engine>(std::move(settings));
    std::string error;
    EXPECT_TRUE(GameInfoManager::LoadBuiltIn(error)) << error;
    root = GameObject::Create("App");
    GameObject::DontDestroyOnLoad(root);
    root->AddComponent<UpdateManager>();
    transport = root->AddComponent<WebrequestManager>();
    AddClient();
  }

  // The start-up steps in their order: version feed, catalogue, profile.
  bool StartUp(BackendServer& backend) { return StartUp(backend.VersionUrl()); }
  // Short frames: a request's time-out runs on game time, and with 0.1 s
  // frames a reply slower than about 0.3 s of real time (a loaded machine)
  // timed out and was sent again, which the request counts below would see.
  bool StartUp(const std::string& versionUrl) {
    constexpr double kStep = 0.01;
    constexpr int kFrames = 30000;
    GameVersionManager::versionServiceUrl = versionUrl;
    feed->LoadGameVersion();
    if (!RunUntil([&] { return feed->IsVersionLoaded; }, kStep, kFrames)) return false;
    catalogue->LoadGameInfo();
    if (!RunUntil([&] { return catalogue->isGameInfoLoaded; }, kStep, kFrames)) return false;
    player->LoadPlayer();
    return RunUntil([&] { return player->isPlayerLoaded; }, kStep, kFrames);
  }

  // Runs frames until `calls` callbacks have come back.
  bool Answered(const int& calls, int expected) { return RunUntil([&] { return calls >= expected; }); }

  static int CountLog(const std::string& part) {
    int n = 0;
    for (const auto& line : EngineLog::recent())
      if (line.find(part) != std::string::npos) ++n;
    return n;
  }

  GameVersionManager* feed = nullptr;
  GameManager* game = nullptr;
  PlayerManager* player = nullptr;
  GameInfoManager* catalogue = nullptr;
};

}  // namespace ht::test
