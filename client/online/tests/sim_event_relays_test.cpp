// The event relays: events that come before their receivers exist wait and
// then arrive in order, exactly once; the app phase, readiness changes during
// a dispatch and a receiver registered twice.
#include <gtest/gtest.h>

#include "client/foundation/app_phase.h"
#include "client/online/sim_event_relays.h"
#include "client/online/simulation_runner.h"
#include "platform/simengine/frame.h"
#include "platform/simengine/system.h"
#include "platform/engine/tests/test_engine.h"

namespace ht::test {
namespace {

EntityRef Entity(int index) { return EntityRef{index, 1}; }

// A view's receiver: keeps the relayed events of its own entity.
class Receiver final : public SimEventListener {
 public:
  std::vector<int> received;  // event ids
  void OnEventListener(const EventPreEventBase& e) override {
    if (e.entity == entityViewListener) received.push_back(e.Id());
  }
};

template <class T>
T Aimed(EntityRef target) {
  T e;
  e.entity = target;
  return e;
}

class RelayTest : public EngineTest {
 protected:
  RelayTest() {
    AppPhaseSource::read = [this] { return phase; };
    GameObject* root = GameObject::Create("Directors");
    GameObject::DontDestroyOnLoad(root);
    relay = root->AddComponent<SimEventManager>();
    end = root->AddComponent<SimEndEventManager>();
    relay->Clean();
  }
  ~RelayTest() override {
    relay->Clean();
    SimEndEventManager::OnDispatchEvent.Clear();
    AppPhaseSource::read = nullptr;
  }
  Receiver* AddReceiver() { return GameObject::Create("View")->AddComponent<Receiver>(); }

  AppPhase phase = AppPhase::Game;
  SimEventManager* relay = nullptr;
  SimEndEventManager* end = nullptr;
};

TEST_F(RelayTest, EventsBeforeTheirViewsExistArriveOnceTheViewsAreReadyInOrderAndOnce) {
  relay->UpdateChestListener(Aimed<EventUpdateChest>(Entity(1)));
  relay->UpdateClosetListener(Aimed<EventUpdateCloset>(Entity(2)));
  relay->CharacterForceUpdateStateListener(Aimed<EventCharacterForceUpdateState>(Entity(1)));

  Receiver* first = AddReceiver();
  Frame();
  Frame();
  EXPECT_TRUE(first->received.empty()) << "no entity yet: not ready";
  EXPECT_EQ(relay->capturedEvents.size(), 3u);

  first->entityViewListener = Entity(1);  // the view got its entity
  Frame();
  EXPECT_EQ(first->received, (std::vector<int>{EventUpdateChest::kId, EventCharacterForceUpdateState::kId}));
  ASSERT_EQ(relay->capturedEvents.size(), 1u);
  EXPECT_EQ(relay->capturedEvents[0]->entity, Entity(2));

  Receiver* second = AddReceiver();
  second->entityViewListener = Entity(2);
  Frame();
  EXPECT_EQ(second->received, (std::vector<int>{EventUpdateCloset::kId}));
  EXPECT_TRUE(relay->capturedEvents.empty());
  // Later readiness changes hand nothing on twice.
  AddReceiver()->entityViewListener = Entity(3);
  Frame();
  EXPECT_EQ(first->received.size(), 2u);
  EXPECT_EQ(second->received.size(), 1u);

  // An event for a view that is ready already waits for the next readiness change.
  relay->UpdateChestListener(Aimed<EventUpdateChest>(Entity(1)));
  Frame();
  EXPECT_EQ(first->received.size(), 2u);
  relay->SetEntityReady(Entity(9));
  EXPECT_EQ(first->received.size(), 3u);
}

TEST_F(RelayTest, OutsideAMatchNothingIsHandedOnAndTheEventsStay) {
  phase = AppPhase::Menu;
  relay->UpdateChestListener(Aimed<EventUpdateChest>(Entity(1)));
  end->UpdateEndGameListener(EventUpdateEndGame{});
  int ends = 0;
  const ListenerId id = SimEndEventManager::OnDispatchEvent.Add([&](const EventPreEventBase&) { ++ends; });
  Receiver* r = AddReceiver();
  r->entityViewListener = Entity(1);
  Frame();
  end->SetListenerReady();
  EXPECT_TRUE(r->received.empty());
  EXPECT_EQ(ends, 0);
  EXPECT_EQ(relay->capturedEvents.size(), 1u);
  EXPECT_EQ(end->capturedEvents.size(), 1u);
  phase = AppPhase::Tutorial;
  relay->SetEntityReady(Entity(5));
  end->SetListenerReady();
  EXPECT_EQ(r->received.size(), 1u);
  EXPECT_EQ(ends, 1);
  SimEndEventManager::OnDispatchEvent.Remove(id);
}

TEST_F(RelayTest, AnEndHandlerThatStopsListeningKeepsItsEventAndTheRestWait) {
  for (int i = 1; i <= 3; ++i) {
    EventUpdateEndGame e;
    e.killed = Entity(i);
    end->UpdateEndGameListener(e);
  }
  std::vector<int> heard;
  const ListenerId id = SimEndEventManager::OnDispatchEvent.Add([&](const EventPreEventBase& e) {
    const auto& u = static_cast<const EventUpdateEndGame&>(e);
    heard.push_back(u.killed.index);
    if (u.killed.index == 2) end->SetListenerUnReady();
  });
  end->SetListenerReady();
  EXPECT_EQ(heard, (std::vector<int>{1, 2}));
  ASSERT_EQ(end->capturedEvents.size(), 2u);  // the second (not handed on) and the third
  end->SetListenerReady();
  EXPECT_EQ(heard, (std::vector<int>{1, 2, 2}));
  end->SetListenerUnReady();
  end->Clean();
  end->SetListenerReady();
  EXPECT_EQ(heard.size(), 3u);
  SimEndEventManager::OnDispatchEvent.Remove(id);
}

TEST_F(RelayTest, AReceiverEnabledTwiceIsListedTwiceAndStaysReadyAfterOneDisable) {
  Receiver* r = AddReceiver();
  r->entityViewListener = Entity(4);
  Frame();
  r->SetEnabled(false);
  r->SetEnabled(true);
  Frame();
  // Disabling removed its entry, enabling added it again; a second view of the same entity adds another.
  Receiver* twin = AddReceiver();
  twin->entityViewListener = Entity(4);
  Frame();
  EXPECT_EQ(std::count(SimEventManager::entitiesReady().begin(), SimEventManager::entitiesReady().end(), Entity(4)),
            2);
  twin->SetEnabled(false);
  EXPECT_TRUE(relay->CheckEntityReady(Entity(4)));
  r->SetEnabled(false);
  EXPECT_FALSE(relay->CheckEntityReady(Entity(4)));
}

// Raises the rejoin's end-of-match update on the first two ticks, before any director exists.
class RaiseEnds final : public SystemBase {
 public:
  RaiseEnds() : SystemBase("RaiseEnds") {}
  void Update(ht::Frame& f) override {
    if (f.Number() > 2) return;
    EventUpdateEndGame e;
    e.killed = Entity(f.Number());
    f.Events().Raise<EventUpdateEndGame>(e.endGameType, e.winner, e.killer, e.killed);
  }
};

TEST_F(RelayTest, TheEndRelayHoldsTheSimulationsEarlyEndUpdatesForTheDirector) {
  SimulationRunner runner;
  runner.factory = [](const SimStartDescription&, std::string&) {
    GameDefinition game;
    game.createSystems = [] {
      std::vector<std::unique_ptr<SystemBase>> systems;
      systems.push_back(std::make_unique<RaiseEnds>());
      return systems;
    };
    return std::make_unique<Simulation>(std::move(game), SimulationConfig{});
  };
  SimStartDescription d;
  ASSERT_TRUE(runner.Start(d, "Game", nullptr));
  for (int i = 0; i < 10; ++i) runner.Update(1.0 / 30);
  ASSERT_GT(runner.VerifiedFrame()->Number(), 3);
  // Subscribed when the simulation was built: both ticks' updates are held, once each.
  ASSERT_EQ(end->capturedEvents.size(), 2u);
  std::vector<int> heard;
  const ListenerId id = SimEndEventManager::OnDispatchEvent.Add([&](const EventPreEventBase& e) {
    heard.push_back(static_cast<const EventUpdateEndGame&>(e).killed.index);
  });
  end->SetListenerReady();
  EXPECT_EQ(heard, (std::vector<int>{1, 2}));
  EXPECT_TRUE(end->capturedEvents.empty());
  SimEndEventManager::OnDispatchEvent.Remove(id);
  runner.Shutdown();
}

}  // namespace
}  // namespace ht::test
