// Starting a match on the game's own content through the director: the map
// scene is loaded and staged first, the runner then starts with the start
// description, and the player record built from the profile reaches the
// simulation once per match. Also the record's rules (send once, paused
// start, resync by phase), the way back to the menu, the app pause, and a
// restart from a frame that must not initialise the match a second time.
#include <gtest/gtest.h>

#include <filesystem>

#include "client/foundation/game_settings.h"
#include "client/foundation/update_manager.h"
#include "client/online/game_manager.h"
#include "client/online/map_scenes.h"
#include "client/online/headless_match.h"
#include "client/online/match_services.h"
#include "client/online/match_simulation.h"
#include "client/online/my_custom_callbacks.h"
#include "client/online/network_director.h"
#include "client/online/sim_event_relays.h"
#include "client/online/sim_scene_loader.h"
#include "platform/engine/clock.h"
#include "platform/engine/preferences.h"
#include "platform/engine/recorder.h"
#include "platform/engine/tests/test_engine.h"
#include "platform/simengine/frame.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/json/game_content.h"

namespace ht::test {
namespace {

const std::string kData = std::string(HT_SOURCE_DIR) + "/data";

PlayerRecordValues Profile() {
  PlayerRecordValues v;
  v.teamId = "guid-7";
  v.nickName = "TheLongestNicknameEver";  // 22 characters
  v.levelKid = 4;
  v.idKid = 1;
  v.idHorror = 1;
  v.idSkinKid = 0;
  v.idSkinHorror = 4;
  v.idSkinBackpack = 13;
  v.idSkinWeapons = {5, 6, 7, 8, 9, 385};
  v.matchsRemainExp = 3;
  v.coinsRemainDay = 40;
  v.totalGames = 0;
  return v;
}

class MatchStartTest : public EngineTest {
 protected:
  MatchStartTest() {
    GameObject* root = GameObject::Create("Directors");
    GameObject::DontDestroyOnLoad(root);
    root->AddComponent<UpdateManager>();
    app = root->AddComponent<GameManager>();
    root->AddComponent<SimSceneLoader>();
    root->AddComponent<SimEventManager>();
    root->AddComponent<SimEndEventManager>();
    hooks = root->AddComponent<MyCustomCallbacks>();
    MyCustomCallbacks::profileValues = [this] { return std::optional<PlayerRecordValues>(profile); };
    NetworkDirector::Client.reset();
    NetworkDirector::profile = MatchmakingProfile{};
    NetworkDirector::profile.guid = "guid-7";
    NetworkDirector::matchPhase = nullptr;
    NetworkDirector::menuReturn = {};
    director = root->AddComponent<NetworkDirector>();
    content = std::make_shared<GameContent>(LoadGameContent(kData));
    EXPECT_TRUE(content->Ok());
    director->catalogue = std::make_shared<GameInfoData>(*content->Catalogue(GameExtraData::GameMode::Solo));
    std::string error;
    EXPECT_TRUE(RegisterMapScenes(kData, error)) << error;
    director->runner.factory = MakeMatchSimulationFactory(
        kData, [] { return NetworkDirector::gameExtraData; }, error);
    EXPECT_TRUE(director->runner.factory) << error;
    HeadlessMatchAnalytics::Instance().Clear();
  }
  ~MatchStartTest() override {
    MyCustomCallbacks::profileValues = nullptr;
    NetworkDirector::menuReturn = {};
  }
  void RunSeconds(double s, double step = 1.0 / 30) {
    const double until = Time::GameTime() + s;
    while (Time::GameTime() < until - 1e-9) Frame(step);
  }
  std::optional<RuntimePlayer> SentRecord() {
    const ht::Frame* f = director->runner.VerifiedFrame();
    return f ? GetRuntimePlayer(*f, PlayerRef::FromIndex(0)) : std::nullopt;
  }

  GameManager* app = nullptr;
  MyCustomCallbacks* hooks = nullptr;
  NetworkDirector* director = nullptr;
  std::shared_ptr<GameContent> content;
  PlayerRecordValues profile = Profile();
};

TEST_F(MatchStartTest, TheFirstSoloMatchIsALocalMatchAgainstBotsOnItsMapSceneWithTheRecordSentOnce) {
  // The main screen's very first solo match: map 3, one player, local, bots on.
  app->gameState = GameManager::GameState::Game;
  NetworkDirector::profile.gameModeSelected = GameExtraData::GameMode::Solo;
  NetworkDirector::gameExtraData.totalPlayers = 1;
  NetworkDirector::gameExtraData.idMap = 3;
  director->StartSimGame(true, true, false, 0);
  const SimStartDescription& d = director->LastStartDescription();
  EXPECT_EQ(d.idMap, 3);
  EXPECT_EQ(d.playerCount, director->catalogue->listMaps[3].maxPlayers);
  EXPECT_EQ(d.startTimeout, float(director->catalogue->gameplay.playerTTL * 2));
  EXPECT_FALSE(d.multiplayer);
  // The runner waits for the map scene and its props.
  EXPECT_FALSE(director->runner.IsRunning());
  Frame(0.1);
  EXPECT_EQ(SimSceneLoader::instance->currentScene, "LevelMap3");
  EXPECT_FALSE(director->runner.IsRunning());
  RunSeconds(1.5);
  ASSERT_TRUE(director->runner.IsRunning()) << director->runner.Error();
  EXPECT_EQ(SceneManager::GetActiveScene()->name(), "LevelMap3");
  EXPECT_EQ(director->runner.Id(), "Game");
  EXPECT_EQ(HeadlessMatchAnalytics::Instance().Names(), std::vector<std::string>{"scene_loaded"});
  RunSeconds(1);
  const auto record = SentRecord();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->Nickname, std::optional<std::string>("TheLongestNickn"));  // 15 UTF-16 units
  EXPECT_EQ(record->teamId, std::optional<std::string>("guid-7"));
  EXPECT_FALSE(record->hasTeam);
  EXPECT_TRUE(record->expX2);
  EXPECT_EQ(record->levelKid, 4);
  EXPECT_EQ(record->autoFire, GameSettings::Autofire());
  EXPECT_EQ(record->autoEquip, GameSettings::AutoEquip());
  EXPECT_FALSE(record->horrorPass);
  EXPECT_EQ(hooks->recordsSent, 1);
  EXPECT_EQ(engine->recorder().Count("sound", "PostEvent", "MusicGameplay"), 1);
  // The record set the character up; bots fill the other seats.
  const ht::Frame& f = *director->runner.VerifiedFrame();
  EXPECT_EQ(f.ComponentCount<CharacterFields>(), size_t(d.playerCount));
  // The HUD's lookups find the local player's character.
  const EntityRef local = MySimTools::GetLocalEntityRef(director->runner, f);
  ASSERT_TRUE(local);
  EXPECT_EQ(MySimTools::GetLocalCharacterFields(director->runner, f), f.Get<CharacterFields>(local));
  EXPECT_EQ(f.Get<CharacterFields>(local)->Player, PlayerRef::FromIndex(0));
  EXPECT_EQ(MySimTools::GetSingletonPortal(nullptr), nullptr);
  EXPECT_EQ(MySimTools::GetLocalCowlenAbility(director->runner, f, PlayerRef::FromIndex(5)), nullptr);
  // A second start call in the same match sends nothing more.
  hooks->OnGameStart(director->runner);
  hooks->OnGameResync(director->runner);
  EXPECT_EQ(hooks->recordsSent, 1);
}

TEST_F(MatchStartTest, TheTutorialRunsOnItsOwnSceneAndFirstMapAndNeverResendsItsRecord) {
  app->gameState = GameManager::GameState::Tutorial;
  GameInfoData clientTutorial = *director->catalogue;  // a downloaded copy without the tutorial values
  NetworkDirector::tutorialCatalogue = [&] { return &clientTutorial; };
  NetworkDirector::gameExtraData.idMap = 2;
  director->StartSimTutorial();
  NetworkDirector::tutorialCatalogue = nullptr;
  EXPECT_EQ(clientTutorial.listHorrors[0].damageMelee, FP::FromInt(100000));
  EXPECT_EQ(clientTutorial.gameplay.maxOxygenTime, FP::FromInt(100000));
  EXPECT_EQ(clientTutorial.listHealItems[0].time, FP::FromInt(2));
  const SimStartDescription& d = director->LastStartDescription();
  EXPECT_EQ(d.idMap, 0);
  EXPECT_EQ(d.playerCount, 1);
  EXPECT_EQ(d.startTimeout, float(director->catalogue->gameplay.playerTTL * 2));
  RunSeconds(2);
  ASSERT_TRUE(director->runner.IsRunning()) << director->runner.Error();
  EXPECT_EQ(SceneManager::GetActiveScene()->name(), "LevelMapTutorial");
  EXPECT_EQ(director->runner.Id(), "Tutorial");
  ASSERT_TRUE(SentRecord());
  // A resync in the tutorial sends nothing, even after the mark is cleared.
  hooks->dataPlayerSended = false;
  hooks->OnGameResync(director->runner);
  EXPECT_EQ(hooks->recordsSent, 1);
}

TEST_F(MatchStartTest, APausedStartSendsNothingAndTheResyncInAMatchSendsTheRecord) {
  app->gameState = GameManager::GameState::Game;
  SimulationRunner idle;  // not running: waiting to be brought in line
  hooks->OnGameStart(idle);
  EXPECT_EQ(hooks->recordsSent, 0);
  EXPECT_FALSE(hooks->dataPlayerSended);
  EXPECT_EQ(engine->recorder().Count("sound", "PostEvent", "MusicGameplay"), 0);
  NetworkDirector::gameExtraData.totalPlayers = 1;
  NetworkDirector::gameExtraData.idMap = 1;
  director->StartSimGame(true, true, false, 0);
  RunSeconds(2);
  EXPECT_EQ(hooks->recordsSent, 1);
  // A new start (every rejoin goes through one) clears the mark: the resync sends again.
  director->StartSimGame(true, true, false, 0);
  EXPECT_FALSE(hooks->dataPlayerSended);
  RunSeconds(2);
  ASSERT_TRUE(director->runner.IsRunning());
  EXPECT_EQ(hooks->recordsSent, 2);  // from the new start's game-start hook
  hooks->dataPlayerSended = false;
  hooks->OnGameResync(director->runner);
  EXPECT_EQ(hooks->recordsSent, 3);
}

TEST_F(MatchStartTest, DoubleExperienceFollowsTheMatchesLeftAndNicknamesAreCutWhole) {
  app->gameState = GameManager::GameState::Game;
  NetworkDirector::gameExtraData.totalPlayers = 1;
  NetworkDirector::gameExtraData.idMap = 1;
  struct Case {
    int32_t matchsRemainExp;
    bool expX2;
  } cases[] = {{0, false}, {1, true}, {3, true}};
  for (const auto& c : cases) {
    profile.matchsRemainExp = c.matchsRemainExp;
    director->StartSimGame(true, true, false, 0);
    RunSeconds(2);
    ASSERT_TRUE(SentRecord()) << c.matchsRemainExp;
    EXPECT_EQ(SentRecord()->expX2, c.expX2) << c.matchsRemainExp;
  }
  // 15 UTF-16 units; a character made of two units is not split at the end.
  EXPECT_EQ(CutToUtf16Units("Short", 15), "Short");
  EXPECT_EQ(CutToUtf16Units("ABCDEFGHIJKLMN\xF0\x9F\x98\x80Z", 15), "ABCDEFGHIJKLMN");
  EXPECT_EQ(CutToUtf16Units("ABCDEFGHIJKLM\xF0\x9F\x98\x80Z", 15), "ABCDEFGHIJKLM\xF0\x9F\x98\x80");
}

TEST_F(MatchStartTest, ARestartFromAFrameContinuesTheMatchWithoutSettingItUpAgain) {
  app->gameState = GameManager::GameState::Game;
  NetworkDirector::gameExtraData.totalPlayers = 1;
  NetworkDirector::gameExtraData.idMap = 1;
  director->StartSimGame(true, true, false, 0);
  RunSeconds(1.5);
  ASSERT_TRUE(director->runner.IsRunning());
  SimulationRunner& r = director->runner;
  r.stopAt = r.VerifiedFrame()->Number() + 120;
  const SimStartDescription d = r.Description();
  const std::vector<uint8_t> snapshot = r.VerifiedSnapshot();
  const int32_t at = r.VerifiedFrame()->Number();
  RunSeconds(5);
  ASSERT_EQ(r.VerifiedFrame()->Number(), at + 120);
  const uint64_t straight = r.VerifiedFrame()->Checksum();
  const size_t characters = r.VerifiedFrame()->ComponentCount<CharacterFields>();

  // The same match again from the kept frame, with the same (empty) input after it.
  SimStartDescription again = d;
  again.initialFrame = at;
  again.frameData = snapshot;
  int resyncs = 0;
  r.onGameResync = [&](SimulationRunner&) { ++resyncs; };
  ASSERT_TRUE(r.Start(again, "Game", nullptr)) << r.Error();
  r.stopAt = at + 120;
  RunSeconds(5);
  EXPECT_EQ(resyncs, 1);
  ASSERT_EQ(r.VerifiedFrame()->Number(), at + 120);
  // Running the match's set-up again would have made characters and bots a second time.
  EXPECT_EQ(r.VerifiedFrame()->ComponentCount<CharacterFields>(), characters);
  EXPECT_EQ(r.VerifiedFrame()->Checksum(), straight);
}

TEST_F(MatchStartTest, TheWayBackToTheMenuAndTheLateLocalEntityOfALocalMatch) {
  std::vector<std::string> steps;
  NetworkDirector::menuReturn.setMatchPhase = [&](NetworkDirector::MatchPhase p) {
    steps.push_back("phase " + std::to_string(int(p)));
  };
  NetworkDirector::menuReturn.showLoading = [&](bool bar) { steps.push_back(bar ? "loading bar" : "loading"); };
  NetworkDirector::menuReturn.returnToMenu = [&] { steps.push_back("menu"); };
  NetworkDirector::menuReturn.hideLoading = [&] { steps.push_back("hide"); };
  NetworkDirector::menuReturn.nextPopUp = [&] { steps.push_back("popup"); };
  app->gameState = GameManager::GameState::Game;
  NetworkDirector::gameExtraData.totalPlayers = 1;
  NetworkDirector::gameExtraData.idMap = 1;
  director->StartSimGame(true, true, false, 0);
  RunSeconds(1.5);
  ASSERT_TRUE(director->runner.IsRunning());
  // The local character's view gave up waiting for its entity: a local match goes on.
  director->LocalEntityNotFound();
  RunSeconds(1.5);
  EXPECT_TRUE(director->runner.IsRunning());
  EXPECT_TRUE(SimSceneLoader::IsSceneLoaded("LevelMap1"));

  director->ReturnToMainMenu(false);
  EXPECT_EQ(steps, (std::vector<std::string>{"phase 5", "loading"}));
  RunSeconds(0.9);
  EXPECT_EQ(app->gameState, GameManager::GameState::Game);
  RunSeconds(0.2);
  EXPECT_EQ(app->gameState, GameManager::GameState::Menu);
  EXPECT_EQ(steps.back(), "menu");
  EXPECT_EQ(engine->recorder().Count("sound", "PostEvent", "MusicMenu"), 1);
  EXPECT_EQ(engine->recorder().Count("renderer", "SetGlobalFloat", "_Transition"), 1);
  RunSeconds(1.1);
  EXPECT_EQ(steps, (std::vector<std::string>{"phase 5", "loading", "menu", "hide", "popup"}));
}

// The tutorial goes back to the menu without unloading its map; the next match's map
// replaces it rather than joining it.
TEST_F(MatchStartTest, AMapLeftLoadedByTheTutorialGoesWhenTheNextMatchLoadsItsMap) {
  app->gameState = GameManager::GameState::Tutorial;
  director->StartSimTutorial();
  RunSeconds(2);
  ASSERT_TRUE(director->runner.IsRunning()) << director->runner.Error();
  director->ReturnToMainMenu(false);
  RunSeconds(2.5);
  EXPECT_TRUE(SimSceneLoader::IsSceneLoaded("LevelMapTutorial"));
  app->gameState = GameManager::GameState::Game;
  NetworkDirector::gameExtraData.totalPlayers = 1;
  NetworkDirector::gameExtraData.idMap = 1;
  director->StartSimGame(true, true, false, 0);
  RunSeconds(2);
  ASSERT_TRUE(director->runner.IsRunning()) << director->runner.Error();
  EXPECT_FALSE(SimSceneLoader::IsSceneLoaded("LevelMapTutorial"));
  EXPECT_TRUE(SimSceneLoader::IsSceneLoaded("LevelMap1"));
  EXPECT_EQ(SceneManager::GetActiveScene()->name(), "LevelMap1");
  int maps = 0;
  for (int i = 0; i < SceneManager::sceneCount(); ++i)
    if (SceneManager::GetSceneAt(i)->name().find("LevelMap") != std::string::npos) ++maps;
  EXPECT_EQ(maps, 1);
}

}  // namespace
}  // namespace ht::test
