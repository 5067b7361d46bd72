// The match director: the fly-over and the phases, the kill feed and what it counts, the
// end of the match by each end type (winner, analytics label, cinematic, end screen,
// results), and a whole local solo match against bots on map 3 played through the
// network director's runner to its results, stored by the local backend.
//
// The neighbours are the headless forms of match_services.h; the test plays the part of
// the local character's view (it announces the view once the character exists and
// starts the fly-over, as the view does).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <nlohmann/json.hpp>

#include "client/foundation/character_view_signals.h"
#include "client/foundation/events_manager.h"
#include "client/online/game_director.h"
#include "client/online/game_manager.h"
#include "client/online/game_version_manager.h"
#include "client/online/headless_match.h"
#include "client/online/headless_social.h"
#include "client/online/map_scenes.h"
#include "client/online/network_director.h"
#include "client/online/sim_event_relays.h"
#include "client/online/sim_scene_loader.h"
#include "client/online/simulation_runner.h"
#include "client/online/tests/online_fixture.h"
#include "client/profile/game_info_manager.h"
#include "client/profile/player_manager.h"
#include "platform/engine/engine.h"
#include "platform/crypto/session_ticket.h"
#include "platform/engine/recorder.h"
#include "platform/net/multiplayer_client.h"
#include "platform/simengine/byte_stream.h"
#include "platform/simengine/frame.h"
#include "servers/backend/profile_methods.h"
#include "servers/multiplayer/multiplayer_server.h"
#include "simulation/game/hollowtide_game.h"
#include "simulation/model/commands.h"
#include "simulation/model/events.h"
#include "simulation/model/json/game_content.h"
#include "simulation/model/loot_zone_spawn.h"
#include "simulation/model/runtime_player.h"
#include "simulation/rules/teams_system.h"

namespace ht {
namespace {

using Phase = GameDirector::GameState;
using Stage = MatchScreens::GameOverStage;
using GameMode = GameExtraData::GameMode;

constexpr int32_t kMap = 3;

// The game's content, loaded once; each simulation gets its own prepared match.
GameContent& Content() {
  static GameContent content = [] {
    GameContent c = LoadGameContent(std::string(HT_SOURCE_DIR) + "/data");
    // A short portal, so that a match ends by time within a few thousand ticks.
    auto* info = const_cast<GameInfoData*>(c.Catalogue(GameMode::Solo));
    if (info && size_t(kMap) < info->listMaps.size()) {
      auto& m = info->listMaps[size_t(kMap)];
      m.portalTimeNotification = 5;
      m.portalTimeAppear = 5;
      m.portalTimeEnd = 5;
    }
    return c;
  }();
  return content;
}

struct PreparedSimulation : Simulation {
  PreparedSimulation(GameDefinition game, SimulationConfig config, std::shared_ptr<PreparedMatch> prepared)
      : Simulation(std::move(game), config), match(std::move(prepared)) {}
  std::shared_ptr<PreparedMatch> match;
};

// The runner's factory: the game on the content, the mode and player count of the
// network director's set-up record.
std::unique_ptr<Simulation> MakeMatch(const SimStartDescription& d, std::string& error) {
  const GameExtraData& x = NetworkDirector::gameExtraData;
  MatchStartOptions options;
  options.seed = d.seed;
  options.randomSpawns = x.doRandomSpawns;
  options.idIASetup = x.idIASetup;
  auto prepared = std::make_shared<PreparedMatch>(
      PrepareMatch(Content(), d.idMap, x.gameMode, std::max(1, x.totalPlayers), options));
  if (!prepared->Ok()) {
    error = prepared->error;
    return nullptr;
  }
  auto sim = std::make_unique<PreparedSimulation>(MakeHollowtideGame(), prepared->config, prepared);
  prepared->Install(*sim);
  return sim;
}

std::vector<uint8_t> LocalRecord(const std::string& teamId, const std::string& nick) {
  RuntimePlayer r;
  r.teamId = teamId;
  r.Nickname = nick;
  r.levelKid = 1;
  r.idKid = 2;
  r.idHorror = 1000;
  r.idSkinKid = 7;
  r.idSkinBackpack = 9;
  r.idSkinWeapons = std::vector<int32_t>(6, 0);
  r.coinsRemainDay = 500;
  r.pointsRemainDay = 500;
  r.expRemainDay = 1000;
  return RuntimePlayer::ToByteArray(r);
}

EntityRef CharacterOfPlayer(const Frame& f, int player) {
  for (EntityRef e : f.Filter<CharacterFields>())
    if (f.Get<CharacterFields>(e)->Player == PlayerRef::FromIndex(player)) return e;
  return EntityRef::None();
}

// Stand-ins for character views: only their addresses are used.
struct FakeViews {
  alignas(8) unsigned char bytes[8]{};
  PlayerView* operator[](int i) { return reinterpret_cast<PlayerView*>(&bytes[i]); }
};

std::vector<Phase> Distinct(const std::vector<Phase>& seen) {
  std::vector<Phase> out;
  for (Phase p : seen)
    if (out.empty() || out.back() != p) out.push_back(p);
  return out;
}

class MatchDirectorTest : public test::OnlineTest {
 protected:
  MatchDirectorTest() {
    HeadlessMatchWorld::Instance().Clear();
    HeadlessMatchScreens::Instance().Clear();
    HeadlessMatchAnalytics::Instance().Clear();
    MatchWorld::Install(nullptr);
    MatchScreens::Install(nullptr);
    MatchAnalytics::Install(nullptr);
    NetworkDirector::reconnecting = false;
    NetworkDirector::gameExtraData = GameExtraData{};
    NetworkDirector::gameExtraData.idMap = kMap;
    NetworkDirector::gameExtraData.totalPlayers = 1;
    NetworkDirector::profile = MatchmakingProfile{};
    NetworkDirector::profile.guid = "LOCALPLAYER";
    profile.guid = "LOCALPLAYER";
    profile.friends.TeamId = "LOCALPLAYER";
    profile.gameMode = GameMode::Solo;
    ProfileServices::instance = &profile;
    game = root->AddComponent<GameManager>();
    network = root->AddComponent<NetworkDirector>();
    network->runner.factory = MakeMatch;
    network->runner.onGameStart = [this](SimulationRunner& r) { r.SendPlayerData(LocalRecord(teamId, "Me")); };
  }
  ~MatchDirectorTest() override {
    if (ProfileServices::instance == &profile) ProfileServices::instance = nullptr;
    engine.reset();
  }

  HeadlessMatchWorld& world() { return HeadlessMatchWorld::Instance(); }
  HeadlessMatchScreens& screens() { return HeadlessMatchScreens::Instance(); }
  HeadlessMatchAnalytics& analytics() { return HeadlessMatchAnalytics::Instance(); }

  // The map scene's director, and the match started as the first solo match is.
  void StartMatch() {
    game->gameState = GameManager::GameState::Game;
    GameObject* map = GameObject::Create("LevelMap");
    director = map->AddComponent<GameDirector>();
    network->StartSimGame(true, true, false, 0);
    ASSERT_TRUE(network->runner.IsRunning()) << network->runner.Error();
  }

  // One frame; the local view appears as the character view would make it.
  void Step(double step = 0.1) {
    engine->RunFrame(step);
    phases.push_back(director ? director->gameState : Phase::MapPath);
    if (local || !director) return;
    const ht::Frame* f = network->runner.VerifiedFrame();
    if (!f) return;
    local = CharacterOfPlayer(*f, 0);
    if (!local) return;
    HeadlessMatchWorld::Instance().AddView(views[0], local);
    CharacterViewSignals::OnLocalPlayerInstantiated.Invoke(views[0]);
    director->ShowCameraMapPath();
  }
  bool RunUntilDone(const std::function<bool()>& done, int maxFrames = 20000) {
    for (int i = 0; i < maxFrames && !done(); ++i) Step();
    return done();
  }
  // The match started and the local player in play.
  void Play() {
    StartMatch();
    ASSERT_TRUE(RunUntilDone([&] { return director->gameState == Phase::Game; }, 500));
  }
  const ht::Frame& Verified() { return *network->runner.VerifiedFrame(); }
  // Another character of the match (a bot).
  EntityRef Other(int which = 0) {
    int n = 0;
    for (EntityRef e : Verified().Filter<CharacterFields>())
      if (e != local && n++ == which) return e;
    return EntityRef::None();
  }
  // A copy of the verified frame that a case may change.
  std::unique_ptr<ht::Frame> Copy() {
    auto copy = std::make_unique<ht::Frame>(Verified().Context());
    const auto bytes = Verified().Serialize();
    ByteReader reader(bytes);
    EXPECT_TRUE(copy->Deserialize(reader));
    return copy;
  }
  int Count(const std::vector<std::string>& calls, const std::string& prefix) {
    return int(std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
  }

  HeadlessProfile profile;
  std::string teamId = "LOCALPLAYER";
  GameManager* game = nullptr;
  NetworkDirector* network = nullptr;
  GameDirector* director = nullptr;
  FakeViews views;
  EntityRef local;
  std::vector<Phase> phases;
};

TEST_F(MatchDirectorTest, TheFlyOverLeadsFromTheInitGameEventIntoPlay) {
  int begins = 0;
  EventsManager::OnBeginGame.Subscribe({this, 1, [&] { ++begins; }});
  StartMatch();
  ASSERT_TRUE(RunUntilDone([&] { return director->gameState == Phase::Game; }, 500));
  EventsManager::OnBeginGame.Unsubscribe({this, 1, nullptr});
  EXPECT_EQ(Distinct(phases), (std::vector<Phase>{Phase::MapPath, Phase::RoundPlayer, Phase::Game}));
  EXPECT_EQ(begins, 1);
  // The init-game command named the local character, so the simulation answered.
  const auto& calls = world().calls;
  EXPECT_EQ(Count(calls, "StartMapCamera"), 1);
  EXPECT_EQ(calls.back(), "AllowMultiTouch");
  EXPECT_TRUE(world().hudActive);
  EXPECT_FALSE(screens().menuCanvasesActive);
  EXPECT_EQ(analytics().Names(), (std::vector<std::string>{"scene_loaded", "level_start"}));
  EXPECT_EQ(director->localPlayerView, views[0]);
  EXPECT_TRUE(director->viewLocalPlayer());

  // A second director for the same match removes itself at once.
  GameDirector* second = GameObject::Create("AnotherDirector")->AddComponent<GameDirector>();
  EXPECT_EQ(GameDirector::instance, director);
  EXPECT_TRUE(second->IsDestroyed());

  // A view announced again and a late init-game event change nothing.
  CharacterViewSignals::OnLocalPlayerInstantiated.Invoke(views[1]);
  director->InitGame();
  EXPECT_EQ(director->localPlayerView, views[0]);
  EXPECT_EQ(director->currentPlayerView, views[0]);
  EXPECT_EQ(director->gameState, Phase::Game);
}

TEST_F(MatchDirectorTest, KillsAreShownForTheWatchedCharacterAndCountedOnlyForTheLocalOneInPublicModes) {
  Play();
  const EntityRef a = Other(0), b = Other(1);
  ASSERT_TRUE(a && b);
  HeadlessMatchWorld::Instance().AddView(views[1], a);
  const std::string me = "Me", nickA = Verified().Get<CharacterFields>(a)->nickName.ToString(),
                    nickB = Verified().Get<CharacterFields>(b)->nickName.ToString();

  director->PlayerDefeatedListener(local, a, true);   // the local player's kill
  director->PlayerDefeatedListener(local, a, false);  // not a counted defeat: nothing
  director->CharacterDyingStateListener(b, local, true, true);  // the local player goes down
  director->CharacterDyingStateListener(b, local, false, true);  // helped up: nothing
  EXPECT_EQ(screens().killFeed, (std::vector<std::string>{"!" + me + " > " + nickA, nickB + " > " + me}));
  EXPECT_EQ(profile.totalKills, 1);
  EXPECT_EQ(analytics().Names(), (std::vector<std::string>{"scene_loaded", "level_start", "game_kill", "game_die"}));

  // Watching another character: its kills get the banner, but count for nobody.
  director->ChangePlayerView(views[1]);
  EXPECT_EQ(director->currentPlayerView, views[1]);
  EXPECT_FALSE(director->viewLocalPlayer());
  director->PlayerDefeatedListener(a, b, true);
  EXPECT_EQ(screens().killFeed.back(), "!" + nickA + " > " + nickB);
  EXPECT_EQ(profile.totalKills, 1);

  // In a private room kills are shown and neither counted nor reported.
  director->ChangePlayerView(views[0]);
  profile.gameMode = GameMode::Private;
  director->PlayerDefeatedListener(local, b, true);
  director->PlayerDefeatedListener(a, local, true);
  EXPECT_EQ(screens().killFeed.size(), 5u);
  EXPECT_EQ(profile.totalKills, 1);
  EXPECT_EQ(analytics().Names().size(), 4u);
}

TEST_F(MatchDirectorTest, ThePickUpFeedShowsOnlyTheWatchedCharactersPickUpsOutsideTheTutorial) {
  Play();
  const EntityRef a = Other(0);
  HeadlessMatchWorld::Instance().AddView(views[1], a);
  screens().ShowTakeItem("Apple", PickItemType::Apple, 0, local);
  screens().ShowTakeItem("Revolver", PickItemType::Weapon, 2, a);  // not watched
  director->ChangePlayerView(views[1]);
  screens().ShowTakeItem("Shotgun", PickItemType::Weapon, 3, a);
  game->gameState = GameManager::GameState::Tutorial;
  screens().ShowTakeItem("First aid", PickItemType::HealKit, 0, a);
  EXPECT_EQ(screens().takeItemFeed, (std::vector<std::string>{"Apple|8|0", "Shotgun|1|3"}));
}

TEST_F(MatchDirectorTest, EachEndOfMatchFindsItsWinnerLabelCinematicAndResults) {
  Play();
  const EntityRef kid = Other(0), horror = Other(1);
  ASSERT_TRUE(kid && horror);
  const Team localTeam = TeamsSystem::GetTeam(const_cast<ht::Frame&>(Verified()), local);
  const Team kidTeam = TeamsSystem::GetTeam(const_cast<ht::Frame&>(Verified()), kid);
  ASSERT_FALSE(localTeam.teamId.IsEmpty());

  struct Case {
    const char* name;
    EndGameType type;
    bool localTeamWins;
    EntityRef killer, killed;
    bool byHorror;
    const char* label;
    bool win;
    const char* cinematic;  // prefix of the cinematic call; "" for none
    bool resultStage;       // the end screen reached its result stage
  } cases[] = {
      {"defeated by a kid", EndGameType::KillMe, false, kid, local, false, "ISKILLERKID", false, "", false},
      {"defeated by the horror", EndGameType::KillMe, false, horror, local, true, "ISKILLERHORROR", false,
       "PlayCinematic HorrorDeath 1001 5 6 reset=1 delay=0", false},
      {"the last team left", EndGameType::KillLast, true, EntityRef::None(), EntityRef::None(), false, "ISWINNERKID",
       true, "PlayCinematic KidWin 2 7 9 reset=0 delay=4", true},
      {"escaped through the portal", EndGameType::EnterPortal, true, EntityRef::None(), EntityRef::None(), false,
       "ISWINPORTAL", true, "PlayCinematic KidWinPortal 2 7 9 reset=0 delay=4", true},
      {"another team escaped", EndGameType::EnterPortal, false, EntityRef::None(), EntityRef::None(), false,
       "ISLOSEPORTAL", false, "PlayCinematic KidWinPortal", true},
      {"the portal's time ran out", EndGameType::FinishTime, false, EntityRef::None(), EntityRef::None(), false,
       "ISENDWORLDLOSE", false, "PlayCinematic KidEndWorld 2 7 9 reset=0 delay=4", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessMatchWorld::Instance().calls.clear();
    screens().Clear();
    analytics().Clear();
    profile.finishedMatches.clear();
    director->gameState = Phase::Game;
    director->winnerFields.reset();
    auto f = Copy();
    CharacterFields* you = f->Get<CharacterFields>(local);
    you->totalMatchExp = 30;
    you->totalRankExp = 12;
    you->totalSoulPoints = 4;
    you->totalCoins = 25;
    you->stat_Kills = 2;
    you->stat_Rank = c.localTeamWins ? 1 : 5;
    you->killedByHorror = QBoolean(c.byHorror);
    you->skins.idKid = 2;
    you->skins.skinKid = 7;
    you->skins.skinBackpack = 9;
    CharacterFields* h = f->Get<CharacterFields>(horror);
    h->isBoss = QBoolean(true);
    h->skins.idHorror = 1001;
    h->skins.skinBoss = 5;
    h->skins.skinBackpack = 6;
    director->EndGame(*f, c.type, c.localTeamWins ? localTeam : kidTeam, c.killer, c.killed);

    // Results go out once, with the local character's totals.
    ASSERT_EQ(profile.finishedMatches.size(), 1u);
    EXPECT_EQ(profile.finishedMatches[0], (HeadlessProfile::FinishedMatch{42, 4, 25, 2, you->stat_Rank}));
    const auto& calls = HeadlessMatchWorld::Instance().calls;
    if (*c.cinematic) {
      EXPECT_EQ(Count(calls, c.cinematic), 1) << calls.size();
    } else {
      EXPECT_EQ(Count(calls, "PlayCinematic"), 0);
    }
    EXPECT_FALSE(HeadlessMatchWorld::Instance().hudActive);
    ASSERT_EQ(screens().gameOvers.size(), 1u);
    EXPECT_EQ(screens().gameOvers[0].type, c.type);
    EXPECT_EQ(screens().stage, c.resultStage ? Stage::Resume : Stage::Finish);
    EXPECT_EQ(director->gameState, c.resultStage ? Phase::GameOver : Phase::Finish);
    EXPECT_EQ(game->characterDead, c.type == EndGameType::KillMe);
    EXPECT_EQ(game->preGameFinish, c.type != EndGameType::KillMe);
    if (c.type == EndGameType::KillMe) {
      // Spectating starts on a living teammate; in solo there is none, so on the killer.
      EXPECT_EQ(HeadlessMatchWorld::Instance().spectateStart, c.killer);
      EXPECT_TRUE(screens().sideButtonsShown);
    }
    if (c.type == EndGameType::KillLast || c.type == EndGameType::EnterPortal) {
      ASSERT_EQ(screens().banners.size(), 1u);
      EXPECT_EQ(screens().banners[0].delaySeconds, c.type == EndGameType::KillLast ? 6.f : 12.f);
      EXPECT_TRUE(screens().banners[0].soloGame);
      EXPECT_FALSE(screens().bannerShown);  // hidden when the cinematic ended
      if (c.localTeamWins) EXPECT_EQ(screens().banners[0].nicks, "Me");
    }

    // One level end, with the local character's totals; a defeat's waits while the
    // player may watch and goes with the results.
    const auto& events = analytics().events;
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front().name, "earn_virtual_currency");
    if (c.type == EndGameType::KillMe) {
      EXPECT_EQ(Count(analytics().Names(), "level_end"), 0);
      director->gameState = Phase::GameOver;
      director->Update();
    }
    EXPECT_EQ(Count(analytics().Names(), "level_end"), 1);
    EXPECT_EQ(events.back().name, "level_end");
    EXPECT_EQ(events.back().parameters.at("end_type"), c.label);
    EXPECT_EQ(events.back().parameters.at("win"), c.win ? "1" : "0");
    EXPECT_EQ(events.back().parameters.at("experience_obtained"), "42");
  }
}

TEST_F(MatchDirectorTest, EndsAfterTheFirstSendNoResultsAndEndsAfterGameOverAreIgnored) {
  Play();
  const EntityRef kid = Other(0), other = Other(1);
  const Team kidTeam = TeamsSystem::GetTeam(const_cast<ht::Frame&>(Verified()), kid);
  HeadlessMatchWorld::Instance().holdCinematics = true;

  // Another character's defeat: the flags, the side buttons and the menu canvases only.
  auto f = Copy();
  director->EndGame(*f, EndGameType::KillMe, kidTeam, kid, other);
  EXPECT_TRUE(game->characterDead);
  EXPECT_TRUE(screens().menuCanvasesActive);
  EXPECT_TRUE(screens().sideButtonsShown);
  EXPECT_TRUE(screens().gameOvers.empty());
  EXPECT_TRUE(profile.finishedMatches.empty());
  EXPECT_EQ(analytics().Names(), (std::vector<std::string>{"scene_loaded", "level_start"}));
  EXPECT_EQ(director->gameState, Phase::Game);

  // The local defeat sends the results; the end for everybody while spectating does not.
  director->EndGame(*f, EndGameType::KillMe, kidTeam, kid, local);
  EXPECT_EQ(profile.finishedMatches.size(), 1u);
  screens().ShowGameOverStage(Stage::Spectate);
  EXPECT_EQ(director->gameState, Phase::Spectate);
  screens().spectateExitShown = true;
  director->EndGame(*f, EndGameType::KillLast, kidTeam, EntityRef::None(), EntityRef::None());
  EXPECT_EQ(profile.finishedMatches.size(), 1u);
  EXPECT_FALSE(screens().spectateExitShown);
  EXPECT_EQ(Count(screens().calls, "HideExitConfirmation"), 1);
  // The winner's cinematic ends, and with it the match: the result stage.
  HeadlessMatchWorld::Instance().FinishCinematics();
  EXPECT_EQ(director->gameState, Phase::GameOver);

  // From now on every end is ignored, the relayed one too.
  const size_t calls = screens().calls.size();
  director->EndGameListener(EndGameType::FinishTime, kidTeam, EntityRef::None(), EntityRef::None());
  EventUpdateEndGame relayed(EndGameType::FinishTime, kidTeam, EntityRef::None(), EntityRef::None());
  director->OnEndEventListener(relayed);
  EXPECT_EQ(screens().calls.size(), calls);
  EXPECT_TRUE(screens().reconnectMessages.empty());
}

TEST_F(MatchDirectorTest, AMatchReportsOneLevelEndWhicheverWayItsEndIsWatched) {
  Play();
  const EntityRef kid = Other(0);
  const Team kidTeam = TeamsSystem::GetTeam(const_cast<ht::Frame&>(Verified()), kid);
  const Team localTeam = TeamsSystem::GetTeam(const_cast<ht::Frame&>(Verified()), local);
  HeadlessMatchWorld::Instance().holdCinematics = true;
  auto f = Copy();
  f->Get<CharacterFields>(local)->totalCoins = 25;
  const struct {
    const char* name;
    EndGameType later;  // the end for everybody while the player watches; None: never comes
    const Team* winners;
    const char* label;
    const char* win;
    const char* localDefeated;  // "0": reported as the room's end
  } cases[] = {
      {"watched to the end", EndGameType::KillLast, &kidTeam, "ISKILLERKID", "0", "0"},
      {"watched to the time-out", EndGameType::FinishTime, nullptr, "ISKILLERKID", "0", "0"},
      {"a teammate won it after the defeat", EndGameType::KillLast, &localTeam, "ISWINNERKID", "1", "0"},
      {"left to the results before the end", EndGameType::None, nullptr, "ISKILLERKID", "0", "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    analytics().Clear();
    screens().Clear();
    director->gameState = Phase::Game;
    director->EndGame(*f, EndGameType::KillMe, kidTeam, kid, local);
    EXPECT_EQ(Count(analytics().Names(), "level_end"), 0) << "held while the player may watch";
    screens().ShowGameOverStage(Stage::Spectate);
    if (c.later != EndGameType::None) {
      director->EndGame(*f, c.later, c.winners != nullptr ? *c.winners : Team{}, EntityRef::None(), EntityRef::None());
      HeadlessMatchWorld::Instance().FinishCinematics();
    } else {
      screens().ShowGameOverStage(Stage::Resume);
    }
    ASSERT_EQ(director->gameState, Phase::GameOver);
    director->Update();
    director->EndGameListener(EndGameType::FinishTime, kidTeam, EntityRef::None(), EntityRef::None());
    director->Update();
    const auto names = analytics().Names();
    ASSERT_EQ(Count(names, "level_end"), 1);
    EXPECT_EQ(Count(names, "earn_virtual_currency"), 1) << "the match's coins are earned once";
    const auto end = std::find_if(analytics().events.begin(), analytics().events.end(),
                                  [](const auto& e) { return e.name == "level_end"; });
    EXPECT_EQ(end->parameters.at("end_type"), c.label);
    EXPECT_EQ(end->parameters.at("win"), c.win);
    EXPECT_EQ(end->parameters.at("local_defeated"), c.localDefeated);
  }
}

TEST_F(MatchDirectorTest, ATimeOutAfterTheLocalDefeatNamesNoWinner) {
  Play();
  const EntityRef kid = Other(0);
  const Team kidTeam = TeamsSystem::GetTeam(const_cast<ht::Frame&>(Verified()), kid);
  HeadlessMatchWorld::Instance().holdCinematics = true;
  auto f = Copy();
  director->EndGame(*f, EndGameType::KillMe, kidTeam, kid, local);
  ASSERT_EQ(screens().gameOvers.size(), 1u);
  EXPECT_TRUE(screens().gameOvers[0].hasWinner);  // the killer won this one
  screens().ShowGameOverStage(Stage::Spectate);
  // The portal's time runs out while the defeated player watches: nobody won.
  director->EndGame(*f, EndGameType::FinishTime, Team{}, EntityRef::None(), EntityRef::None());
  ASSERT_EQ(screens().gameOvers.size(), 2u);
  EXPECT_FALSE(screens().gameOvers[1].hasWinner);
  EXPECT_EQ(screens().gameOvers[1].winnerNick, "");
  EXPECT_FALSE(director->winnerFields.has_value());
}

TEST_F(MatchDirectorTest, AnEndRelayedAfterARejoinShowsThatTheMatchEnded) {
  Play();
  const Team team = TeamsSystem::GetTeam(const_cast<ht::Frame&>(Verified()), local);
  EventUpdateEndGame killMe(EndGameType::KillMe, team, Other(0), Other(1));
  director->OnEndEventListener(killMe);
  EXPECT_TRUE(screens().reconnectMessages.empty());
  EventUpdateEndGame portal(EndGameType::EnterPortal, team, EntityRef::None(), EntityRef::None());
  director->OnEndEventListener(portal);
  EXPECT_EQ(screens().reconnectMessages, std::vector<std::string>{"ReconnectionGameEnded"});
  EXPECT_EQ(profile.finishedMatches.size(), 1u);
}

TEST_F(MatchDirectorTest, AViewCreatedAfterARejoinGoesStraightIntoPlay) {
  NetworkDirector::reconnecting = true;
  StartMatch();
  director->localPlayerView = nullptr;
  CharacterViewSignals::OnLocalPlayerInstantiated.Invoke(views[0]);
  director->ShowInitCamPlayerReconnect();
  EXPECT_EQ(director->gameState, Phase::Game);
  EXPECT_EQ(GameDirector::reconnecting(), true);
  // The init-game event of the restarted simulation does not start a fly-over.
  director->InitGame();
  engine->RunFrame(0.1);
  EXPECT_EQ(director->gameState, Phase::Game);
  EXPECT_EQ(Count(HeadlessMatchWorld::Instance().calls, "StartMapCamera"), 0);
  NetworkDirector::reconnecting = false;
}

TEST_F(MatchDirectorTest, InDuosSpectatingStartsOnALivingTeammateAndTheBannerUsesTheTeamWording) {
  profile.gameMode = GameMode::Duos;
  NetworkDirector::profile.gameModeSelected = GameMode::Duos;
  Play();
  auto f = Copy();
  const EntityRef mate = TeamsSystem::FindAFriend(*f, local);
  ASSERT_TRUE(mate) << "a bot fills the local team";
  EntityRef enemy;
  for (EntityRef e : f->Filter<CharacterFields>())
    if (e != local && e != mate) enemy = e;
  const Team localTeam = TeamsSystem::GetTeam(*f, local);

  director->EndGame(*f, EndGameType::KillMe, TeamsSystem::GetTeam(*f, enemy), enemy, local);
  EXPECT_EQ(HeadlessMatchWorld::Instance().spectateStart, mate);
  ASSERT_EQ(profile.finishedMatches.size(), 1u);

  // The teammate's team wins later: both nicknames on the banner, team wording.
  director->EndGame(*f, EndGameType::KillLast, localTeam, EntityRef::None(), EntityRef::None());
  ASSERT_EQ(screens().banners.size(), 1u);
  EXPECT_FALSE(screens().banners[0].soloGame);
  EXPECT_EQ(screens().banners[0].nicks, TeamsSystem::GetTeamNicks(*f, localTeam.teamId));
  EXPECT_NE(screens().banners[0].nicks.find(" - "), std::string::npos);
  EXPECT_EQ(profile.finishedMatches.size(), 1u);
}

TEST_F(MatchDirectorTest, EnteringAnAmbientZoneIsHeardOnlyForTheWatchedCharacter) {
  Play();
  auto f = Copy();
  EntityRef zone;
  for (EntityRef e : Verified().Filter<EnviromentZone>()) {
    zone = e;
    break;
  }
  ASSERT_TRUE(zone);
  const EnviromentZone* z = Verified().Get<EnviromentZone>(zone);
  const std::string expected = "Character_Enter_" + std::to_string(z->idMap) + "_" + std::to_string(z->idZone);
  GameObject* body = GameObject::Create("LocalCharacter");
  HeadlessMatchWorld::Instance().AddView(views[0], local, body);
  const auto posted = [&] { return engine->recorder().Count("sound", "PostEvent", expected); };
  const int before = posted();
  director->CharacterEnterEnviroment(zone, Other(0));
  EXPECT_EQ(posted(), before);
  director->CharacterEnterEnviroment(zone, local);
  EXPECT_EQ(posted(), before + 1);
}

// An online solo match, its relay the multiplayer service in-process, whose ticks come as
// the test lets them: a frame of the client may take many confirmed ticks at once, more
// than the prediction runs ahead (a slow frame, a relay faster than a person's pace).
class OnlineMatchDirectorTest : public MatchDirectorTest {
 protected:
  static constexpr const char* kKey = "the online director test's key";
  OnlineMatchDirectorTest() {
    mp::MultiplayerServerSettings settings;
    settings.relayTickRate = 240;
    settings.relayStartWait = std::chrono::milliseconds(0);
    settings.sessionKey = kKey;
    server = std::make_unique<mp::MultiplayerServer>(settings);
    EXPECT_TRUE(server->Start()) << server->LastError();
    client = std::make_shared<mp::MultiplayerClient>();
    client->UserId = "LOCALPLAYER";
    client->AuthTicket = IssueSessionTicket(kKey, "LOCALPLAYER", "", UnixNow() + 600);
    NetworkDirector::Client = client;
  }
  ~OnlineMatchDirectorTest() override {
    engine.reset();
    NetworkDirector::Client.reset();
    client.reset();
    server.reset();
  }
  // The service and the connection serviced, without a frame of the client.
  bool Pump(const std::function<bool()>& done) {
    for (int i = 0; i < 5000 && !done(); ++i) {
      server->Poll(std::chrono::milliseconds(0));
      client->Service();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return done();
  }
  // In a room of one, the match started online and the local player in play.
  void PlayOnline() {
    mp::AppSettings app;
    app.appIdRealtime = "app";
    app.appVersion = "1";
    app.fixedRegion = "eu";
    app.port = server->Port();
    ASSERT_TRUE(client->ConnectUsingSettings(app));
    ASSERT_TRUE(Pump([&] { return client->IsConnectedAndReady(); }));
    mp::EnterRoomParams room;
    room.roomName = "solo";
    room.options.maxPlayers = 1;
    ASSERT_TRUE(client->OpCreateRoom(room));
    ASSERT_TRUE(Pump([&] { return client->InRoom(); }));
    game->gameState = GameManager::GameState::Game;
    director = GameObject::Create("LevelMap")->AddComponent<GameDirector>();
    network->StartSimGame(false, true, false, 0);
    // The relay's ticks on the wall clock until then.
    ASSERT_TRUE(RunUntilDone([&] {
      server->Poll(std::chrono::milliseconds(0));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return director->gameState == Phase::Game;
    }, 10000)) << network->runner.Error();
    ASSERT_TRUE(network->runner.Description().multiplayer);
  }

  std::unique_ptr<mp::MultiplayerServer> server;
  std::shared_ptr<mp::MultiplayerClient> client;
};

TEST_F(OnlineMatchDirectorTest, ResultsComeFromTheEndsVerifiedTickWhenTheConfirmedTicksPassThePrediction) {
  ASSERT_NO_FATAL_FAILURE(PlayOnline());
  ASSERT_TRUE(profile.finishedMatches.empty());
  // Where the prediction stood when the end was heard, and the end's tick.
  int32_t predictedAtEnd = -1, endTick = -1;
  network->runner.Events()->Subscribe<EventEndGame>([&](const EventEndGame& e) {
    if (endTick >= 0) return;
    predictedAtEnd = network->runner.PredictedFrame()->Number();
    endTick = e.tick;
  });
  // The relay confirms the rest of the match (up to 160 s of match time) while the client
  // runs no frame; its next frame takes every tick at once.
  const auto start = std::chrono::steady_clock::now();
  for (int second = 1; second <= 40; ++second) {
    server->RunRelaysAt(start + std::chrono::seconds(second));
    const int64_t confirmed = server->Stats().relayTicks;
    ASSERT_TRUE(Pump([&] { return client->RelayLastTick() >= confirmed; })) << second;
  }
  Step();

  ASSERT_GE(endTick, 0) << "the match ended within the ticks confirmed";
  EXPECT_LT(predictedAtEnd, endTick) << "the prediction was left behind the end";
  ASSERT_EQ(profile.finishedMatches.size(), 1u);
  const CharacterFields& you = *Verified().Get<CharacterFields>(local);
  EXPECT_GT(you.stat_Rank, 0);
  EXPECT_EQ(profile.finishedMatches[0].rank, you.stat_Rank);
  EXPECT_EQ(profile.finishedMatches[0].exp, you.totalMatchExp + you.totalRankExp);
}

// The whole road of the first solo match: the profile loaded from the local backend, the
// match on map 3 against bots started as the menu starts it (its map scene loaded, with
// the match director in it), the fly-over, play until the match ends (the idle local kid
// is defeated by a bot or the portal's time runs out), the results sent with the local
// character's totals and stored by the backend, the result stage, and the end screen's
// exit back to the menu with the map scene and the simulation gone.
class FirstSoloMatchTest : public test::OnlineTest {
 protected:
  FirstSoloMatchTest() {
    HeadlessMatchWorld::Instance().Clear();
    HeadlessMatchScreens::Instance().Clear();
    HeadlessMatchAnalytics::Instance().Clear();
    NetworkDirector::reconnecting = false;
    NetworkDirector::profile = MatchmakingProfile{};
    NetworkDirector::menuReturn = {};
    NetworkDirector::menuReturn.returnToMenu = [this] { ++menuReturns; };
    GameVersionManager::versionServiceUrl.clear();
    std::string error;
    EXPECT_TRUE(GameInfoManager::LoadBuiltIn(error)) << error;
    EXPECT_TRUE(RegisterMapScenes(std::string(HT_SOURCE_DIR) + "/data", error)) << error;
    feed = root->AddComponent<GameVersionManager>();
    game = root->AddComponent<GameManager>();
    player = root->AddComponent<PlayerManager>();
    root->AddComponent<SimSceneLoader>();
    root->AddComponent<SimEndEventManager>();
    network = root->AddComponent<NetworkDirector>();
    network->runner.factory = MakeMatch;
    network->runner.onGameStart = [this](SimulationRunner& r) {
      r.SendPlayerData(LocalRecord(player->data.guid, "Me"));
    };
    EventsManager::OnChangePlayerFinishGame.Subscribe({this, 1, [this] { ++finishReplies; }});
  }
  ~FirstSoloMatchTest() override {
    EventsManager::OnChangePlayerFinishGame.Unsubscribe({this, 1, nullptr});
    engine.reset();
    NetworkDirector::menuReturn = {};
    PlayerManager::matchRunning = nullptr;
  }

  GameVersionManager* feed = nullptr;
  GameManager* game = nullptr;
  PlayerManager* player = nullptr;
  NetworkDirector* network = nullptr;
  int finishReplies = 0, menuReturns = 0;
};

TEST_F(FirstSoloMatchTest, PlaysFromTheFlyOverToTheStoredResultsAndBackToTheMenu) {
  // The match runs on the test's clock, faster than the wall's.
  BackendSettings settings;
  settings.minLocalMatchSeconds = 0;
  BackendServer& backend = StartBackend(settings);
  GameVersionManager::versionServiceUrl = backend.VersionUrl();
  feed->LoadGameVersion();
  ASSERT_TRUE(RunUntil([&] { return feed->IsVersionLoaded; }));
  GameInfoManager::instance().LoadGameInfo();
  ASSERT_TRUE(RunUntil([&] { return GameInfoManager::instance().isGameInfoLoaded; }));
  player->LoadPlayer();
  ASSERT_TRUE(RunUntil([&] { return player->isPlayerLoaded; }));
  ASSERT_NE(ProfileServices::instance, nullptr);
  const std::string guid = player->data.guid;

  // The menu's first solo match: map 3, one player, the team id the player's guid.
  player->gameModeSelected(GameMode::Solo);
  player->data.friendsManager.TeamId = guid;
  NetworkDirector::profile.gameModeSelected = GameMode::Solo;
  NetworkDirector::gameExtraData.totalPlayers = 1;
  NetworkDirector::gameExtraData.idMap = kMap;
  GameInfoManager::dataExtra().idMap = kMap;
  game->gameState = GameManager::GameState::Game;
  player->StartLocalMatch(kMap);  // the backend's id for the match, which its results name
  network->StartSimGame(true, true, false, 0);
  ASSERT_TRUE(RunUntil([&] { return network->runner.IsRunning(); }, 1.0 / 60.0, 600)) << network->runner.Error();
  ASSERT_TRUE(RunUntil([&] { return !player->LocalMatchId().empty(); }));
  GameDirector* director = GameDirector::instance;
  ASSERT_NE(director, nullptr) << "the map scene brings its director";
  EXPECT_EQ(director->gameObject()->scene()->name(), "LevelMap3");

  FakeViews views;
  EntityRef local;
  std::vector<Phase> phases;
  HeadlessMatchWorld& world = HeadlessMatchWorld::Instance();
  HeadlessMatchScreens& screens = HeadlessMatchScreens::Instance();
  for (int frame = 0; frame < 20000 && director->gameState != Phase::GameOver; ++frame) {
    engine->RunFrame(0.1);
    phases.push_back(director->gameState);
    const ht::Frame* f = network->runner.VerifiedFrame();
    if (!local && f && (local = CharacterOfPlayer(*f, 0))) {
      world.AddView(views[0], local);
      CharacterViewSignals::OnLocalPlayerInstantiated.Invoke(views[0]);
      director->ShowCameraMapPath();
    }
    // A defeated player looks at the end screen, then asks for the results.
    if (director->gameState == Phase::Finish && screens.stage == Stage::Finish)
      screens.ShowGameOverStage(Stage::Resume);
  }
  ASSERT_EQ(director->gameState, Phase::GameOver);
  const auto seen = Distinct(phases);
  ASSERT_GE(seen.size(), 4u);
  EXPECT_EQ(std::vector<Phase>(seen.begin(), seen.begin() + 3),
            (std::vector<Phase>{Phase::MapPath, Phase::RoundPlayer, Phase::Game}));
  EXPECT_EQ(seen.back(), Phase::GameOver);
  ASSERT_EQ(screens.gameOvers.size(), 1u);
  // The winner found: the end's label, as analytics report it.
  const auto& events = HeadlessMatchAnalytics::Instance().events;
  const auto end = std::find_if(events.rbegin(), events.rend(), [](const auto& e) { return e.name == "level_end"; });
  ASSERT_NE(end, events.rend());
  const EndGameType type = screens.gameOvers[0].type;
  if (type == EndGameType::FinishTime) EXPECT_EQ(end->parameters.at("end_type"), "ISENDWORLDLOSE");
  if (type == EndGameType::KillMe) EXPECT_EQ(end->parameters.at("end_type").rfind("ISKILLER", 0), 0u);

  // The reply merged: one more game, and the backend holds it (once: a second report
  // would count two).
  ASSERT_TRUE(RunUntil([&] { return finishReplies > 0; }));
  RunFrames(20);
  EXPECT_EQ(finishReplies, 1);
  EXPECT_EQ(player->data.totalGames, 1);
  ProfileMethods stored;
  std::string error;
  ASSERT_TRUE(stored.Open((dataDir / "backend.db").string(), error)) << error;
  stored.SetCatalogue(GameInfoManager::data());
  const auto reply = stored.Call("player_load", {{"guid", guid}}, "");
  ASSERT_EQ(reply.code, 0);
  EXPECT_EQ(ProfileMethods::Json::parse(reply.data).at("totalGames").get<int>(), 1);

  // The end screen's exit: the map scene and its director go, the menu comes back.
  screens.Exit();
  ASSERT_TRUE(RunUntil([&] { return menuReturns > 0; }));
  EXPECT_EQ(game->gameState, GameManager::GameState::Menu);
  EXPECT_TRUE(RunUntil([&] { return GameDirector::instance == nullptr && !network->runner.IsRunning(); }));
  EXPECT_FALSE(SimSceneLoader::IsSceneLoaded("LevelMap3"));
}

}  // namespace
}  // namespace ht
