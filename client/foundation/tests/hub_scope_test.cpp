/*
 * Checks that event subscriptions made through a scope end with their owner, and that a shared
 * instance pointer is cleared by its holder alone. The listener component subscribes each time it
 * is enabled and ends its scope when disabled, so switching its object off and on exercises both
 * ends. The hubs and the signal are static and outlive each listener, which is why the tests count
 * the handlers left on them.
 */
#include <gtest/gtest.h>

#include "client/foundation/events_manager.h"
#include "client/foundation/hub_scope.h"
#include "client/foundation/tests/client_fixture.h"
#include "platform/engine/game_object.h"
#include "platform/engine/signal.h"

namespace ht::test {
namespace {

// Listens while enabled, through a scope.
class Listener final : public Component {
 public:
  void OnEnable() override {
    // One scope holds subscriptions of different kinds: member functions on event hubs and a
    // lambda on a plain signal.
    hub.On(EventsManager::OnUpdate, {this, &Listener::Tick});
    hub.On(EventsManager::OnChangeCoins, {this, &Listener::Coins});
    hub.On(signal, [this](int v) { last = v; });
  }
  // OnEnable subscribes again at each activation, so without this the handlers would double.
  void OnDisable() override { hub.End(); }
  void Tick() { ++ticks; }
  void Coins(int32_t) { ++coins; }
  static inline Signal<int> signal;
  HubScope hub;
  int ticks = 0, coins = 0, last = 0;
};

class HubScopeTest : public ClientTest {};

TEST_F(HubScopeTest, ASubscriptionEndsWithItsOwner) {
  GameObject* o = GameObject::Create("Listener");
  auto* l = o->AddComponent<Listener>();
  EventsManager::CastUpdate();
  EventsManager::CastChangeCoins(5);
  Listener::signal.Invoke(3);
  EXPECT_EQ(l->ticks, 1);
  EXPECT_EQ(l->coins, 1);
  EXPECT_EQ(l->last, 3);

  o->SetActive(false);  // disabled: it hears nothing
  EXPECT_FALSE(EventsManager::OnUpdate.HasHandlers());
  EXPECT_FALSE(EventsManager::OnChangeCoins.HasHandlers());
  EXPECT_EQ(Listener::signal.Count(), 0u);
  o->SetActive(true);
  EXPECT_EQ(EventsManager::OnUpdate.Count(), 1u) << "once again, not twice";
  Object::Destroy(o);  // destroyed: its subscriptions go with it
  // No frame runs after Destroy, so the handlers must be gone by the time it returns.
  EXPECT_FALSE(EventsManager::OnUpdate.HasHandlers());
  EXPECT_FALSE(EventsManager::OnChangeCoins.HasHandlers());
  EXPECT_EQ(Listener::signal.Count(), 0u);
}

TEST_F(HubScopeTest, AScopeThatGoesEndsWhatItStillHolds) {
  int heard = 0;
  {
    HubScope scope;
    scope.On(EventsManager::OnChangeGems, EventsManager::ActionEventInt(&heard, 1, [&](int32_t) { ++heard; }));
    EventsManager::CastChangeGems(1);
  }
  // The scope ended with its block, so this second event reaches nobody and the count stays at 1.
  EventsManager::CastChangeGems(2);
  EXPECT_EQ(heard, 1);
  EXPECT_FALSE(EventsManager::OnChangeGems.HasHandlers());
}

TEST(InstanceSlotTest, TheFirstHoldsItAndOnlyTheHolderClearsIt) {
  int a = 1, b = 2;
  int* slot = nullptr;
  EXPECT_TRUE(ClaimInstance(slot, &a));
  EXPECT_FALSE(ClaimInstance(slot, &b)) << "a duplicate does not take it";
  // Release compares the slot with the caller's pointer and leaves it alone when they differ.
  ReleaseInstance(slot, &b);
  EXPECT_EQ(slot, &a) << "a duplicate that goes leaves the real one";
  ReleaseInstance(slot, &a);
  EXPECT_EQ(slot, nullptr);
}

}  // namespace
}  // namespace ht::test
