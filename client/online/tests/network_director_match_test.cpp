// The director's match half: the start description, the local and online
// runner, the disconnect causes and the rejoin from the snapshot, with the
// multiplayer service in-process and a plain service client as the other
// member of the room.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "client/online/headless_match.h"
#include "client/online/network_director.h"
#include "client/online/tests/room_fixture.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"

namespace ht {
namespace {

// Drives match starts, dropped connections and rejoins through a real NetworkDirector, with an
// empty game definition behind its runner so that no game rules interfere. The constructor puts
// lambdas into the director's static hooks and the runner's callbacks; these feed the counters and
// lists that the tests read back. Tests move time on with RunUntil, and a condition that is never
// true simply uses up the limit it is given. The hooks capture this fixture and are static, so the
// destructor has to take them out again.
class DirectorMatchTest : public test::DirectorRoomTest {
 protected:
  DirectorMatchTest() {
    // The lambda reads the member at each call, so a test changes the phase the director sees by
    // assigning to phase, even in the middle of a test.
    NetworkDirector::matchPhase = [this] { return phase; };
    NetworkDirector::matchLoading = nullptr;
    NetworkDirector::reconnectScreen = nullptr;
    NetworkDirector::showReconnectMessage = [this](const std::string& t) { messages.push_back(t); };
    // The count in leaves is how the disconnect test tells a match that was given up from one left
    // open for a rejoin.
    NetworkDirector::leaveCommand = [this] {
      ++leaves;
      return std::vector<uint8_t>{0xEE};
    };
    // The director has to exist before its runner's callbacks can be assigned below.
    MakeDirector();
    // A bare simulation: the runner's own behaviour, not the game's rules.
    director->runner.factory = [this](const SimStartDescription& d, std::string&) {
      seeds.push_back(d.seed);
      SimulationConfig c;
      c.playerCount = d.playerCount;
      c.seed = d.seed;
      return std::make_unique<Simulation>(GameDefinition{}, c);
    };
    // A fresh start counts in gameStarts and a resume from a snapshot in resyncs, so a test can
    // tell which path the runner took.
    director->runner.onGameStart = [this](SimulationRunner& r) {
      ++gameStarts;
      r.SendPlayerData({1, 2, 3});
    };
    director->runner.onGameResync = [this](SimulationRunner& r) {
      ++resyncs;
      r.SendPlayerData({1, 2, 3});
    };
  }
  // The engine goes first, while the hooks are still in place, so a hook called during its
  // teardown still finds this fixture alive.
  ~DirectorMatchTest() override {
    engine.reset();
    NetworkDirector::matchPhase = nullptr;
    NetworkDirector::showReconnectMessage = nullptr;
    NetworkDirector::leaveCommand = nullptr;
    NetworkDirector::reconnectScreen = nullptr;
  }

  // The director and the other member in one started room.
  void StartOnlineMatch() {
    NetworkDirector::profile.gameModeSelected = GameExtraData::GameMode::Private;
    director->privateGameID = "match-room";
    director->isMasterPrivateGame = true;
    director->EnterConnect();
    // The room must exist before the other member can join it by name.
    ASSERT_TRUE(RunUntil([&] { return director->currentState == NetworkDirector::States::Room; }));
    OtherJoins("match-room");
    director->PrepareGame();
    director->StartGame();
    ASSERT_TRUE(RunUntil([&] { return director->runner.IsRunning(); }));
    // The rejoin tests depend on the room's time to live. A test that wants another value must
    // therefore change the catalogue before it calls StartOnlineMatch.
    director->SetPlayerTTL();
  }

  std::optional<NetworkDirector::MatchPhase> phase = NetworkDirector::MatchPhase::Game;
  std::vector<std::string> messages;
  std::vector<uint64_t> seeds;
  int leaves = 0, gameStarts = 0, resyncs = 0;
};

// A networked match's verified state is every member's: the client may not steer it.
TEST_F(DirectorMatchTest, SteeringIsRefusedInANetworkedMatchWithALogLine) {
  StartOnlineMatch();
  ASSERT_TRUE(director->runner.VerifiedFrame() != nullptr);
  bool ran = false;
  EXPECT_FALSE(director->runner.Steer("bot tuning", [&](Frame&) { ran = true; }));
  // These frames give a queued callback the chance to run. With ran still false after them, the
  // steering was dropped and not merely put off.
  RunUntil([] { return false; }, 30);
  EXPECT_FALSE(ran);
  EXPECT_EQ(director->runner.PendingSteering(), 0u);
  int logged = 0;
  // Each comparison adds 0 or 1, so logged ends as the number of matching lines, and one refusal
  // must give exactly one.
  for (const auto& line : EngineLog::recent())
    logged += line.find("steering 'bot tuning' refused: a multiplayer match") != std::string::npos;
  EXPECT_EQ(logged, 1);
}

TEST_F(DirectorMatchTest, ALocalMatchStartsWithTheDescriptionOfItsMapAndRuns) {
  NetworkDirector::gameExtraData.idMap = 3;
  director->StartSimGame(true, true, false, 0);
  const SimStartDescription& d = director->LastStartDescription();
  EXPECT_FALSE(d.multiplayer);
  EXPECT_EQ(d.idMap, 3);
  EXPECT_EQ(d.playerCount, 4);      // the map's maxPlayers
  EXPECT_EQ(d.startTimeout, 40.f);  // twice the playerTTL
  EXPECT_EQ(d.initialFrame, 0);
  EXPECT_TRUE(d.frameData.empty());
  // The bound is 2^31 - 1 and is excluded, so the largest seed is 2147483646 and a seed always
  // fits a signed 32-bit integer.
  EXPECT_LT(d.seed, 2147483647u);
  ASSERT_TRUE(director->runner.IsRunning());
  EXPECT_EQ(director->runner.Id(), "Game");
  RunUntil([] { return false; }, 30);
  // The limit of 30 leaves a little slack for starting up before frame 25 has to be verified.
  EXPECT_GE(director->runner.VerifiedFrame()->Number(), 25);
  EXPECT_EQ(gameStarts, 1);
  EXPECT_EQ(resyncs, 0);
}

// Map 3 is selected beforehand so that the expected map 0 shows the tutorial overriding the
// selection. The player count of 1 likewise differs from the 4 that a normal local match on map 3
// gets.
TEST_F(DirectorMatchTest, TheTutorialIsALocalOnePlayerMatchOnTheFirstMap) {
  NetworkDirector::gameExtraData.idMap = 3;
  director->StartSimTutorial();
  const SimStartDescription& d = director->LastStartDescription();
  EXPECT_EQ(d.idMap, 0);
  EXPECT_EQ(d.playerCount, 1);
  EXPECT_FALSE(d.multiplayer);
  EXPECT_EQ(d.startTimeout, 40.f);
  EXPECT_EQ(NetworkDirector::gameExtraData.gameMode, GameExtraData::GameMode::Tutorial);
  EXPECT_EQ(director->runner.Id(), "Tutorial");
  RunUntil([] { return false; }, 5);
  EXPECT_EQ(gameStarts, 1);
}

// Three outcomes are covered. The client's own disconnect takes no snapshot and gives nothing up.
// The server-side causes take a snapshot, send one leave command, show the message and return to
// Connect. ClientTimeout takes a snapshot but stays InGame without a message.
TEST_F(DirectorMatchTest, EachDisconnectCauseLeadsWhereItShouldDuringPlay) {
  struct Case {
    DisconnectCause cause;
    bool snapshot, givenUp;
  } cases[] = {
      {DisconnectCause::DisconnectByClientLogic, false, false},
      {DisconnectCause::ServerTimeout, true, true},
      {DisconnectCause::DisconnectByServerReasonUnknown, true, true},
      {DisconnectCause::AuthenticationTicketExpired, true, true},
      {DisconnectCause::DisconnectByOperationLimit, true, true},
      {DisconnectCause::ClientTimeout, true, false},  // left to the reconnect loop
  };
  for (const auto& c : cases) {
    NetworkDirector::gameExtraData.idMap = 3;
    // One director serves all the cases, so what the previous one left must be cleared. A snapshot
    // kept from ServerTimeout, for instance, would satisfy the next case's check without a new one
    // being taken.
    director->snapshot = {};
    director->forceDisconnect = false;
    messages.clear();
    // While the message box counts as open, further messages are held back. Without closing it,
    // the second case that gives up would find messages empty.
    director->ReconnectMessageClosed();
    leaves = 0;
    director->StartSimGame(true, true, false, 0);
    RunUntil([] { return false; }, 10);
    // The state is set by hand and OnDisconnected is called directly, so each cause is tried as a
    // drop during play without a real connection.
    director->currentState = NetworkDirector::States::InGame;
    director->OnDisconnected(c.cause);
    EXPECT_EQ(!director->snapshot.frame.empty(), c.snapshot) << ToString(c.cause);
    if (c.snapshot) EXPECT_GT(director->snapshot.number, 0) << ToString(c.cause);
    EXPECT_EQ(leaves, c.givenUp ? 1 : 0) << ToString(c.cause);
    EXPECT_EQ(director->forceDisconnect, c.givenUp) << ToString(c.cause);
    EXPECT_EQ(messages, c.givenUp ? std::vector<std::string>{"ReconnectionSesionExpired"} : std::vector<std::string>{})
        << ToString(c.cause);
    EXPECT_EQ(director->currentState,
              c.givenUp ? NetworkDirector::States::Connect : NetworkDirector::States::InGame)
        << ToString(c.cause);
    // The runner stops for every cause, including the one that goes on to reconnect.
    EXPECT_FALSE(director->runner.IsRunning()) << ToString(c.cause);
  }
  // After the local player's part is over any drop gives the match up.
  phase = NetworkDirector::MatchPhase::Spectate;
  director->forceDisconnect = false;
  director->StartSimGame(true, true, false, 0);
  director->currentState = NetworkDirector::States::InGame;
  // The table shows this same cause leaving forceDisconnect false during Game, so the true
  // expected here comes from the phase alone.
  director->OnDisconnected(DisconnectCause::ClientTimeout);
  EXPECT_TRUE(director->forceDisconnect);
}

TEST_F(DirectorMatchTest, ADroppedClientRejoinsItsRoomAndContinuesFromItsSnapshot) {
  StartOnlineMatch();
  EXPECT_TRUE(director->LastStartDescription().multiplayer);
  // Waiting past frame 60 makes sure the snapshot comes from the middle of a match and cannot be
  // mistaken for frame 0.
  ASSERT_TRUE(RunUntil([&] { return director->runner.VerifiedFrame()->Number() > 60; }));
  EXPECT_EQ(gameStarts, 1);
  // The connection drops (not at our request): snapshot, reconnect, rejoin, resync.
  NetworkDirector::Client->Disconnect(DisconnectCause::ClientTimeout);
  ASSERT_TRUE(RunUntil([&] { return !director->snapshot.frame.empty(); }));
  // The number is copied now because the checks below compare the resumed match with this very
  // snapshot.
  const int32_t at = director->snapshot.number;
  EXPECT_GT(at, 60);
  ASSERT_TRUE(RunUntil([&] { return resyncs == 1; }));
  EXPECT_EQ(director->currentState, NetworkDirector::States::InGame);
  EXPECT_EQ(director->LastStartDescription().initialFrame, at);
  // Progress is measured from the snapshot: if it was taken at frame 75, the resumed match must
  // get beyond 135.
  ASSERT_TRUE(RunUntil([&] { return director->runner.VerifiedFrame()->Number() > at + 60; }));
  // Still 1 after the rejoin: the match was resynced and not started a second time.
  EXPECT_EQ(gameStarts, 1);
  EXPECT_TRUE(messages.empty());
}

TEST_F(DirectorMatchTest, ARejoinAfterTheTimeToLiveIsRefusedAndThePlayerIsToldSo) {
  // A one-second time-to-live: a rejoin after it finds no kept seat.
  auto shortTtl = std::make_shared<GameInfoData>(*director->catalogue);
  // The change is made on a copy, so the catalogue object the director held before stays as it
  // was.
  shortTtl->gameplay.playerTTL = 1;
  director->catalogue = shortTtl;
  int screens = 0;
  // With this hook set the test calls Reconnect itself, at a moment it chooses. In the previous
  // test the hook is null and the director rejoins without being asked.
  NetworkDirector::reconnectScreen = [&] { ++screens; };
  StartOnlineMatch();
  ASSERT_TRUE(RunUntil([&] { return director->runner.VerifiedFrame()->Number() > 30; }));
  NetworkDirector::Client->Disconnect(DisconnectCause::ClientTimeout);
  ASSERT_TRUE(RunUntil([&] { return screens == 1; }));
  EXPECT_FALSE(director->snapshot.frame.empty());
  // 1300 ms is 300 ms more than the one-second time to live, so the seat has lapsed when Reconnect
  // is called. The wait is in real time; the 100000 below is only a cap.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1300);
  RunUntil([&] { return std::chrono::steady_clock::now() > until; }, 100000);
  director->Reconnect();
  ASSERT_TRUE(RunUntil([&] { return !messages.empty(); }));
  EXPECT_EQ(messages[0], "ReconnectionSesionExpired");
  RunUntil([] { return false; }, 60);
  // Further refusals while the box is open show nothing more.
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_FALSE(director->runner.IsRunning());
  EXPECT_NE(director->currentState, NetworkDirector::States::InGame);
}

TEST_F(DirectorMatchTest, PausingTheAppGivesTheSeatUpOnlyBeforeTheMatchHasBegun) {
  struct Case {
    std::optional<NetworkDirector::MatchPhase> phase;
    bool leaves;
  } cases[] = {
      {std::nullopt, true},                          // the lobby: no match director yet
      {NetworkDirector::MatchPhase::MapPath, true},  // the map fly-over
      {NetworkDirector::MatchPhase::Game, false},
      {NetworkDirector::MatchPhase::Spectate, false},
  };
  NetworkDirector::profile.gameModeSelected = GameExtraData::GameMode::Private;
  director->isMasterPrivateGame = true;
  int n = 0;
  for (const auto& c : cases) {
    // Each case gets a room of its own, from pause-room-0 to pause-room-3. The increment comes
    // after the name is built, so a failure message shows 1 for the first case.
    director->privateGameID = "pause-room-" + std::to_string(n++);
    director->EnterConnect();
    ASSERT_TRUE(RunUntil([&] { return director->currentState == NetworkDirector::States::Room; }));
    phase = c.phase;
    engine->SetApplicationPause(true);
    RunUntil([] { return false; }, 20);
    engine->SetApplicationPause(false);
    EXPECT_EQ(!NetworkDirector::Client->IsConnected(), c.leaves) << n;
    // The test never resets this flag. MapPath leaves it true and the Game case expects false, so
    // the director must have cleared it in between.
    EXPECT_EQ(director->forceDisconnect, c.leaves) << n;
    director->Disconnect();
    // The next case must start from a closed connection, which the two cases that keep their seat
    // still have to reach here.
    RunUntil([] { return !NetworkDirector::Client->IsConnected(); });
  }
}

TEST_F(DirectorMatchTest, OnlyTheLocalCharactersReconnectIsCountedAndOnlyOnceItsSlotIsKnown) {
  StartOnlineMatch();
  // The analytics object is a shared instance, so counts from earlier tests would otherwise add to
  // this one.
  HeadlessMatchAnalytics::Instance().Clear();
  int raised = 0;  // each on a tick of its own: the dispatcher hands an event of a tick on once
  auto raise = [&](int slot) {
    std::vector<std::unique_ptr<EventBase>> events;
    events.push_back(std::make_unique<EventCharacterReconnect>(PlayerRef{slot}, EntityRef{3, 1}));
    // With the verified frame at 40, the first event gets tick 1041, well ahead of the
    // simulation's own.
    events.back()->tick = director->runner.VerifiedFrame()->Number() + 1000 + ++raised;
    director->runner.Events()->Deliver(events, nullptr);
  };
  raise(2);  // before this client's "playerData" was read: nothing
  EXPECT_EQ(HeadlessMatchAnalytics::Instance().ints["reconected_times"], 0);
  room::PlayerData me;
  me.playerNick = "me";
  me.playerActor = NetworkDirector::Client->LocalPlayer()->actorNumber;
  me.playerRefIndex = 2;
  director->SetPlayerData(me);
  // The slot is known only once the player data can be read back, so raising the event earlier
  // would repeat the first, uncounted case.
  ASSERT_TRUE(RunUntil([&] { return director->GetPlayerData(*NetworkDirector::Client->LocalPlayer()).has_value(); }));
  raise(1);  // another player's character
  EXPECT_EQ(HeadlessMatchAnalytics::Instance().ints["reconected_times"], 0);
  raise(2);
  EXPECT_EQ(HeadlessMatchAnalytics::Instance().ints["reconected_times"], 1);
}

// ClientTimeout is used because during play it shows no message and is left to the reconnect loop.
// Here loading is true and there is no phase, and the same cause must show the message at once.
TEST_F(DirectorMatchTest, ADropWhileTheMatchIsStillLoadingSendsThePlayerBackWhateverTheCause) {
  bool loading = true;
  NetworkDirector::matchLoading = [&] { return loading; };
  phase = std::nullopt;
  NetworkDirector::gameExtraData.idMap = 3;
  director->StartSimGame(true, true, false, 0);
  director->currentState = NetworkDirector::States::InGame;
  director->OnDisconnected(DisconnectCause::ClientTimeout);
  EXPECT_EQ(messages, std::vector<std::string>{"ReconnectionSesionExpired"});
  // The exit button does the rest; until then the reconnect loop may still run.
  EXPECT_FALSE(director->runner.IsRunning());
  // The hook refers to the local variable loading, so it must be gone before this function
  // returns.
  NetworkDirector::matchLoading = nullptr;
}

}  // namespace
}  // namespace ht
