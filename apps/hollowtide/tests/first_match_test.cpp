#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <nlohmann/json.hpp>

#include "apps/hollowtide/client_hooks.h"
#include "apps/hollowtide/tests/client_fixture.h"
#include "client/menus/panel_registry.h"
#include "client/menus/panel_wait_game.h"
#include "client/online/game_director.h"
#include "client/online/network_director.h"
#include "client/online/simulation_runner.h"
#include "client/profile/game_info_manager.h"
#include "client/profile/player_manager.h"
#include "client/view/characters/horror_skill.h"
#include "platform/engine/game_object.h"
#include "platform/engine/preferences.h"
#include "servers/backend/profile_methods.h"

namespace ht::test {
namespace {

struct PngInfo {
  bool valid = false;
  uint32_t width = 0, height = 0;
  uintmax_t bytes = 0;
};

PngInfo ReadPng(const std::filesystem::path& file) {
  PngInfo info;
  std::ifstream in(file, std::ios::binary);
  unsigned char header[24] = {};
  if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return info;
  static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (!std::equal(signature, signature + 8, header) || std::string(header + 12, header + 16) != "IHDR") return info;
  auto be = [&](int at) {
    return uint32_t(header[at]) << 24 | uint32_t(header[at + 1]) << 16 | uint32_t(header[at + 2]) << 8 | header[at + 3];
  };
  info.valid = true;
  info.width = be(16);
  info.height = be(20);
  info.bytes = std::filesystem::file_size(file);
  return info;
}

TEST_F(ClientTest, AutoplayPlaysTheFirstSoloMatchToItsStoredResultsAndLeavesAPngPerScreen) {
  // The game's content with a short portal: the solo match ends by time after about
  // twenty seconds of match time (a shot a second), where the game's runs for minutes.
  const std::filesystem::path data = EditedContent([](nlohmann::ordered_json& catalogue) {
    for (auto& map : catalogue["listMaps"]) {
      map["portalTimeNotification"] = 8;
      map["portalTimeAppear"] = 2;
      map["portalTimeEnd"] = 5;
    }
    // A portrait step a match: the first match reaches a new frame, celebrated over its
    // results.
    catalogue["economy"]["portraitLevels"] = {1, 2, 3};
  });
  BackendSettings settings;
  settings.database = dir / "backend.db";
  settings.dataRoot = data;
  // The shortened match on the headless client's clock, which runs ahead of the wall's.
  settings.minLocalMatchSeconds = 0;
  backend = std::make_unique<BackendServer>(settings);
  ASSERT_TRUE(backend->Start()) << backend->lastError();
  ClientOptions o;
  o.autoplay = true;
  o.screens = dir / "screens";
  // Only the pictures checked below: each screen's first and settled ones, none of the
  // tutorial's (its own test holds its road).
  o.screenRedraws = false;
  o.tutorialScreens = false;
  o.dataDir = data;
  Launch(o);
  // The match has exactly one horror ability view at work while it runs.
  size_t fewestHorrorViews = SIZE_MAX, mostHorrorViews = 0;
  // Every hook the client installs is filled while the match runs.
  std::set<std::string> emptyHooks;
  int matchFramesChecked = 0;
  // The loading screen covers the match until its fly-over shows it: by then its bar has
  // followed the players into the simulation.
  std::string lastScreen;
  float loadingFill = 0;
  int loadingsEnded = 0;
  int frame = 0;
  ASSERT_TRUE(RunUntil(
      [&] {
        const std::string screen = app->CurrentScreen();
        if (screen == "loading")
          if (const auto* wait = PanelRegistry::Get().Instance<PanelWaitGame>(PanelWaitGame::kPanel, false))
            loadingFill = wait->fill();
        if (lastScreen == "loading" && (screen == "match" || screen == "tutorial")) {
          ++loadingsEnded;
          EXPECT_NE(GameDirector::instance, nullptr) << screen;
          if (GameDirector::instance != nullptr)
            EXPECT_NE(GameDirector::instance->gameState, GameDirector::GameState::MapPath) << screen;
          EXPECT_GT(loadingFill, 0.5f) << screen;
        }
        lastScreen = screen;
        if (++frame % 30 == 0 && SimulationRunner::running != nullptr && SimulationRunner::running->IsRunning()) {
          size_t n = 0;
          for (const HorrorSkill* skill : GameObject::FindObjectsOfType<HorrorSkill>()) n += skill->isActiveAndEnabled();
          fewestHorrorViews = std::min(fewestHorrorViews, n);
          mostHorrorViews = std::max(mostHorrorViews, n);
          if (app->CurrentScreen() == "match") {
            ++matchFramesChecked;
            for (const ClientHookState& hook : ClientHookStates())
              if (!hook.filled) emptyHooks.insert(hook.name);
          }
        }
        return app->Done();
      },
      200000));
  ASSERT_TRUE(app->ReachedGoal());
  EXPECT_EQ(fewestHorrorViews, 1u);
  EXPECT_EQ(mostHorrorViews, 1u);
  EXPECT_GT(matchFramesChecked, 0);
  EXPECT_GE(loadingsEnded, 1);
  EXPECT_TRUE(emptyHooks.empty()) << ::testing::PrintToString(emptyHooks);

  const auto& seen = app->ScreensReached();
  EXPECT_TRUE(InOrder(seen, {"splash", "terms", "menu", "match", "results", "portrait", "results", "menu"}))
      << ::testing::PrintToString(seen);
  EXPECT_EQ(PlayerPrefs::GetInt("LAST_PORTRAIT_LEVELUP"), 1) << "announced once";
  // The first solo match after the tutorial: local, against bots, on map 3.
  const SimStartDescription& start = NetworkDirector::instance->LastStartDescription();
  EXPECT_FALSE(start.multiplayer);
  EXPECT_EQ(start.idMap, 3);
  EXPECT_GT(start.playerCount, 1) << "the free seats are the bots'";

  // The level end reports the HUD's match time: the portal's phases end to end (8 + 2 + 5 s).
  // The tutorial's own level end comes first when its pilot played it to the portal (a
  // tutorial left by SKIP reports none; the tutorial's own test holds its road).
  const std::vector<std::string> levelEnds = Events("level_end", "time");
  ASSERT_GE(levelEnds.size(), 1u);
  ASSERT_LE(levelEnds.size(), 2u) << ::testing::PrintToString(levelEnds);
  EXPECT_EQ(levelEnds.back(), "15");

  // The results went to the backend and it keeps them.
  EXPECT_EQ(PlayerManager::instance->data.totalGames, 1);
  const std::string guid = PlayerManager::instance->data.guid;
  ProfileMethods stored;
  std::string error;
  ASSERT_TRUE(stored.Open((dir / "backend.db").string(), error)) << error;
  stored.SetCatalogue(GameInfoManager::data());
  const auto reply = stored.Call("player_load", {{"guid", guid}}, "");
  ASSERT_EQ(reply.code, 0);
  EXPECT_EQ(ProfileMethods::Json::parse(reply.data).at("totalGames").get<int>(), 1);

  // One drawn frame per screen shown, each a whole screen with something on it, and
  // besides them the match's shots, one per second of match time, in time order.
  // The mission toasts' and the results' further mission pages are pictures of their own.
  std::vector<std::filesystem::path> files, shots, lessons, missions, loadingBars;
  for (const std::filesystem::path& f : app->ScreenFiles()) {
    const std::string name = f.filename().string();
    if (name.find("-lesson-") != std::string::npos) lessons.push_back(f);
    else if (name.find("-match-") != std::string::npos) shots.push_back(f);
    else if (name.find("-loading-bar") != std::string::npos) loadingBars.push_back(f);
    else if (name.find("-mission-complete") != std::string::npos || name.find("-results-missions-") != std::string::npos)
      missions.push_back(f);
    else if (name.find("-tutorial-") == std::string::npos) files.push_back(f);
  }
  ASSERT_EQ(files.size(), seen.size());
  ASSERT_GE(shots.size(), 10u);
  for (size_t i = 1; i < shots.size(); ++i) {
    const auto time = [](const std::filesystem::path& f) {
      const std::string n = f.filename().string();
      return std::stod(n.substr(n.find("-match-") + 7));
    };
    EXPECT_NEAR(time(shots[i]) - time(shots[i - 1]), 1.0, 0.05) << shots[i];
  }
  EXPECT_TRUE(ReadPng(shots.back()).valid);
  for (size_t i = 0; i < files.size(); ++i) {
    const PngInfo png = ReadPng(files[i]);
    ASSERT_TRUE(png.valid) << files[i];
    EXPECT_EQ(png.width, 1920u) << files[i];
    EXPECT_EQ(png.height, 1080u) << files[i];
    EXPECT_GT(png.bytes, 4000u) << files[i] << " looks empty";
    EXPECT_NE(files[i].filename().string().find(seen[i]), std::string::npos) << "named after its screen";
  }
  for (const auto& f : missions) EXPECT_TRUE(ReadPng(f).valid) << f;
  // The loading screen's bar, full once the player joined the match's simulation.
  EXPECT_EQ(loadingBars.size(), 1u);
}

}  // namespace
}  // namespace ht::test
