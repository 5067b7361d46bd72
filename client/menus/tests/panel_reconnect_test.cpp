// The reconnect overlay and message over a running online match, with the multiplayer
// service in-process and a plain service client as the room's other member: the overlay
// shows once per drop and goes once the match is back in view (or after its bound), and a
// rejoin refused for each cause (the service restarted, the service frozen past the
// seat's time, this client frozen past it) ends on the reconnection message, whose
// button leads to the menu.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "client/foundation/character_view_signals.h"
#include "client/menus/menu_widgets.h"
#include "client/menus/panel_reconnect.h"
#include "client/menus/panel_registry.h"
#include "client/menus/panel_show_message.h"
#include "client/online/flow/menu_director.h"
#include "client/online/game_manager.h"
#include "client/online/network_director.h"
#include "client/online/tests/room_fixture.h"
#include "platform/engine/game_object.h"
#include "platform/engine/localisation.h"
#include "platform/engine/panel_library.h"

namespace ht::test {
namespace {

class ReconnectTest : public DirectorRoomTest {
 protected:
  ReconnectTest() {
    Localisation::Current().LoadDefault();
    PanelLibrary::LoadFolder(std::filesystem::path(HT_SOURCE_DIR) / "data" / "ui", engine->resources());
    root->AddComponent<GameManager>();
    NetworkDirector::matchPhase = [] { return NetworkDirector::MatchPhase::Game; };
    NetworkDirector::matchLoading = nullptr;
    MakeDirector();
    director->runner.factory = [](const SimStartDescription& d, std::string&) {
      SimulationConfig c;
      c.playerCount = d.playerCount;
      c.seed = d.seed;
      return std::make_unique<Simulation>(GameDefinition{}, c);
    };
    director->runner.onGameStart = [](SimulationRunner& r) { r.SendPlayerData({1, 2, 3}); };
    director->runner.onGameResync = [this](SimulationRunner& r) {
      ++resyncs;
      r.SendPlayerData({1, 2, 3});
    };
    GameObject::Create("MenuDirector")->AddComponent<MenuDirector>();
    canvas = menu_widgets::MakeCanvas(nullptr, "Overlay", 90);
    auto on = [this] { return canvas; };
    registry.Add<PanelReconnect>(PanelReconnect::kPanel, on, PanelRegistry::Options::Screen("reconnect"));
    registry.Add<PanelShowMessage>(PanelShowMessage::kPanel, on, PanelRegistry::Options::Screen("message").PerUse());
    PanelReconnect::Install();
  }
  ~ReconnectTest() override {
    PanelReconnect::Uninstall();
    registry.Clear();
    engine.reset();
    NetworkDirector::matchPhase = nullptr;
  }

  void StartOnlineMatch(const std::string& room = "KXPA") {
    NetworkDirector::profile.gameModeSelected = GameExtraData::GameMode::Private;
    director->privateGameID = room;
    director->isMasterPrivateGame = true;
    director->EnterConnect();
    ASSERT_TRUE(RunUntil([&] { return director->currentState == NetworkDirector::States::Room; }));
    OtherJoins(room);
    director->PrepareGame();
    director->StartGame();
    ASSERT_TRUE(RunUntil([&] { return director->runner.IsRunning(); }));
    director->SetPlayerTTL();
    if (GameManager::instance != nullptr) GameManager::instance->gameState = GameManager::GameState::Game;
    ASSERT_TRUE(RunUntil([&] { return director->runner.VerifiedFrame()->Number() > 30; }));
  }

  PanelReconnect* Overlay() const { return registry.Instance<PanelReconnect>(PanelReconnect::kPanel, false); }
  bool OverlayShown() const { return registry.Shown(PanelReconnect::kPanel); }
  PanelShowMessage* Box() const {
    auto* box = registry.Instance<PanelShowMessage>(PanelShowMessage::kPanel, false);
    return box != nullptr && box->isShowing ? box : nullptr;
  }
  // The map scene loads and the local character is made again, as after a rejoin.
  void MatchBackInView() {
    Overlay()->sceneGameLoaded = true;
    CharacterViewSignals::OnLocalPlayerInstantiated.Invoke(nullptr);
  }

  GameObject* canvas = nullptr;
  PanelRegistry& registry = PanelRegistry::Get();
  int resyncs = 0;
};

TEST_F(ReconnectTest, TheOverlayShowsOncePerDropAndGoesOnceTheMatchIsBackInView) {
  StartOnlineMatch();
  for (int drop = 1; drop <= 2; ++drop) {
    SCOPED_TRACE(testing::Message() << "drop " << drop);
    NetworkDirector::Client->Disconnect(DisconnectCause::ClientTimeout);
    ASSERT_TRUE(RunUntil([&] { return OverlayShown(); }));
    EXPECT_EQ(Overlay()->currentReconnectionPanel, PanelReconnect::ReconectionPanels::Reconnecting);
    // The map scene went with the drop (no scene loader here to say so).
    Overlay()->sceneGameLoaded = Overlay()->playerInstantiated = false;
    ASSERT_TRUE(RunUntil([&] { return resyncs == drop; })) << "the automatic attempt rejoins";
    EXPECT_EQ(director->currentState, NetworkDirector::States::InGame);
    EXPECT_EQ(Overlay()->shownForDrops, drop) << "shown once for this drop";
    // Rejoined, but the match is not in view yet: the overlay stays, however long, until
    // the scene and the character are back, then 5 s more.
    ASSERT_TRUE(RunUntil([&] { return Overlay()->hideWaiting(); }));
    Overlay()->HideWhenPlayerInstantiated();  // a second request joins the wait
    RunUntil([] { return false; }, 120);
    EXPECT_TRUE(OverlayShown());
    MatchBackInView();
    RunUntil([] { return false; }, int(60 * (PanelReconnect::kShownAfterVisible - 0.5f)));
    EXPECT_TRUE(OverlayShown()) << "5 s after the match is back in view, not sooner";
    RunUntil([&] { return !OverlayShown(); }, 60);
    EXPECT_FALSE(OverlayShown());
    RunUntil([] { return false; }, 60);
    EXPECT_FALSE(Overlay()->gameObject()->activeSelf()) << "a hidden overlay takes no touches";
    EXPECT_EQ(Overlay()->shownForDrops, drop);
    EXPECT_FALSE(Box()) << "a rejoin shows no message";
  }
  // The match went on after both rejoins.
  const int32_t at = director->runner.VerifiedFrame()->Number();
  ASSERT_TRUE(RunUntil([&] { return director->runner.VerifiedFrame()->Number() > at + 30; }));
}

TEST_F(ReconnectTest, AWaitForAMatchThatNeverComesBackIntoViewEndsWithinItsBound) {
  StartOnlineMatch();
  NetworkDirector::Client->Disconnect(DisconnectCause::ClientTimeout);
  ASSERT_TRUE(RunUntil([&] { return resyncs == 1 && Overlay()->hideWaiting(); }));
  const int bound = int(60 * (PanelReconnect::kHideWaitLimit + PanelReconnect::kShownAfterVisible)) + 60;
  EXPECT_TRUE(RunUntil([&] { return !OverlayShown(); }, bound)) << "the overlay waited for ever";
}

TEST_F(ReconnectTest, ARejoinRefusedForEachCauseEndsOnTheMessageAndItsButtonLeadsToTheMenu) {
  enum class Cause { ServiceRestarted, ServiceFrozen, ClientFrozen };
  for (Cause cause : {Cause::ServiceRestarted, Cause::ServiceFrozen, Cause::ClientFrozen}) {
    SCOPED_TRACE(testing::Message() << "cause " << int(cause));
    if (cause != Cause::ServiceRestarted) {
      // A one-second seat: a rejoin after it finds none.
      auto shortTtl = std::make_shared<GameInfoData>(*info);
      shortTtl->gameplay.playerTTL = 1;
      director->catalogue = shortTtl;
    }
    StartOnlineMatch(std::string("KXP") + "ABC"[int(cause)]);
    switch (cause) {
      case Cause::ServiceRestarted: {
        const uint16_t port = server->Port();
        other->client.Disconnect(DisconnectCause::DisconnectByClientLogic);
        server.reset();
        RunUntil([] { return false; }, 30);
        StartServer(port);
        break;
      }
      case Cause::ServiceFrozen:
        NetworkDirector::Client->Disconnect(DisconnectCause::ClientTimeout);
        Freeze(1.6, true, false);
        break;
      case Cause::ClientFrozen:
        NetworkDirector::Client->Disconnect(DisconnectCause::ClientTimeout);
        Freeze(1.6, false, true);
        break;
    }
    // The overlay tries (and the player presses Reconnect when it offers to) until the
    // service answers: the seat is gone. The connection attempts time out in wall time, so
    // the bound is wall time too: on a fast machine 20,000 frames can pass before one
    // attempt to reach the restarted service has given up.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool messaged = false;
    while (!messaged && std::chrono::steady_clock::now() < giveUp) {
      if (OverlayShown() && Overlay()->currentReconnectionPanel == PanelReconnect::ReconectionPanels::Reconnect)
        Overlay()->ButtonReconnectAction();
      messaged = Box() != nullptr;
      if (!messaged) Step();
    }
    ASSERT_TRUE(messaged) << "no message";
    const std::string text = Box()->info();
    EXPECT_TRUE(text == Localisation::Current().GetTerm("ReconnectionSesionExpired") ||
                text == Localisation::Current().GetTerm("ReconnectionCheckInternet"))
        << text;
    EXPECT_EQ(Box()->title(), Localisation::Current().GetTerm("ReconnectionTitle"));
    RunUntil([] { return false; }, 60);
    ASSERT_EQ(Box()->Buttons().size(), 1u);
    Box()->ButtonActionOk();
    RunUntil([] { return false; }, 60);
    EXPECT_EQ(GameManager::instance->gameState, GameManager::GameState::Menu) << "the button leads to the menu";
    EXPECT_FALSE(OverlayShown());
    EXPECT_FALSE(director->runner.IsRunning());
    EXPECT_NE(director->currentState, NetworkDirector::States::InGame);
    EXPECT_FALSE(PanelReconnect::reconnectMsg);
    // Ready for the next match.
    other->client.Disconnect(DisconnectCause::DisconnectByClientLogic);
    RunUntil([&] { return !other->client.IsConnected(); }, 300);
    NewOther();
    director->catalogue = info;
  }
}

TEST_F(ReconnectTest, ABoxThatWentWithItsCanvasNoLongerBlocksTheNextMessage) {
  int ran = 0;
  PanelReconnect::ReconnectMessage("first", [&] { ++ran; });
  ASSERT_NE(Box(), nullptr);
  PanelReconnect::ReconnectMessage("second", [&] { ++ran; });
  EXPECT_EQ(Box()->info(), "first") << "one box at a time";
  // The box goes without its button (its canvas destroyed with a scene).
  Object::Destroy(canvas);
  RunUntil([] { return false; }, 2);
  canvas = menu_widgets::MakeCanvas(nullptr, "Overlay", 90);
  EXPECT_FALSE(PanelReconnect::reconnectMsg);
  PanelReconnect::ReconnectMessage("third", [&] { ++ran; });
  ASSERT_NE(Box(), nullptr);
  EXPECT_EQ(Box()->info(), "third");
  Box()->ButtonActionOk();
  EXPECT_EQ(ran, 1);
  EXPECT_FALSE(PanelReconnect::reconnectMsg);
}

}  // namespace
}  // namespace ht::test
