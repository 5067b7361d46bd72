#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "platform/simengine/simulation.h"

using namespace ht;

namespace {

std::vector<std::string> trace;

struct ISignalOuter {
  virtual void OnOuter(Frame& f, int32_t depth) = 0;
};
struct ISignalInner {
  virtual void OnInner(Frame& f, int32_t value) = 0;
};

struct A : SystemBase, ISignalOuter {
  A() : SystemBase("A") {}
  void OnOuter(Frame& f, int32_t d) override {
    trace.push_back("A.outer" + std::to_string(d));
    f.Signal(&ISignalInner::OnInner, d * 10);
  }
};
struct B : SystemBase, ISignalInner {
  B() : SystemBase("B") {}
  void OnInner(Frame&, int32_t v) override { trace.push_back("B.inner" + std::to_string(v)); }
};
struct C : SystemBase, ISignalOuter, ISignalInner {
  C() : SystemBase("C") {}
  void OnOuter(Frame&, int32_t d) override { trace.push_back("C.outer" + std::to_string(d)); }
  void OnInner(Frame&, int32_t v) override { trace.push_back("C.inner" + std::to_string(v)); }
  void Update(Frame& f) override {
    if (f.Number() == 1) f.Signal(&ISignalOuter::OnOuter, 1);
  }
};

GameDefinition ThreeSystems() {
  GameDefinition g;
  g.createSystems = [] {
    std::vector<std::unique_ptr<SystemBase>> s;
    s.push_back(std::make_unique<A>());
    s.push_back(std::make_unique<B>());
    s.push_back(std::make_unique<C>());
    return s;
  };
  return g;
}

TEST(Signals, NestedSignalsCompleteBeforeTheOuterWalkGoesOn) {
  trace.clear();
  Simulation sim(ThreeSystems(), {});
  Frame f = sim.CreateInitialFrame();
  EventCollector ev;
  TickInput in;
  sim.Advance(f, in, true, ev);
  EXPECT_EQ(trace, (std::vector<std::string>{"A.outer1", "B.inner10", "C.inner10", "C.outer1"}));
}

TEST(Signals, DisabledSystemsGetNoSignalAndNoUpdate) {
  trace.clear();
  Simulation sim(ThreeSystems(), {});
  Frame f = sim.CreateInitialFrame();
  f.SystemDisable<B>();
  EXPECT_FALSE(f.SystemIsEnabled<B>());
  EXPECT_TRUE(f.SystemIsEnabled<C>());
  EventCollector ev;
  TickInput in;
  sim.Advance(f, in, true, ev);
  EXPECT_EQ(trace, (std::vector<std::string>{"A.outer1", "C.inner10", "C.outer1"}));
  // The enabled flags are state: a copy carries them.
  Frame copy = f;
  EXPECT_FALSE(copy.SystemIsEnabled(1));
}

struct EvPlain : EventBase {
  static constexpr int kId = 10;
  static constexpr bool kSynced = false;
  explicit EvPlain(int v) : value(v) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return false; }
  uint32_t Hash() const override { return uint32_t(value); }
  int value;
};
struct EvSynced : EvPlain {
  static constexpr int kId = 11;
  static constexpr bool kSynced = true;
  using EvPlain::EvPlain;
  int Id() const override { return kId; }
  bool IsSynced() const override { return true; }
};
struct EvParent : EvPlain {
  static constexpr int kId = 12;
  using EvPlain::EvPlain;
  int Id() const override { return kId; }
};
struct EvChild : EvPlain {
  static constexpr int kId = 13;
  using EvPlain::EvPlain;
  int Id() const override { return kId; }
  int ParentId() const override { return EvParent::kId; }
};
struct EvGrandChild : EvPlain {
  static constexpr int kId = 14;
  using EvPlain::EvPlain;
  int Id() const override { return kId; }
  int ParentId() const override { return EvChild::kId; }
};

TEST(Events, SyncedEventsAreNotRaisedOnPredictedTicks) {
  EventCollector c;
  c.Begin(4, false);
  EXPECT_EQ(c.Raise<EvSynced>(1), nullptr);
  EXPECT_NE(c.Raise<EvPlain>(1), nullptr);
  EXPECT_EQ(c.Events().size(), 1u);
  c.Begin(4, true);
  EXPECT_NE(c.Raise<EvSynced>(1), nullptr);
  EXPECT_EQ(c.Events()[0]->Flags(), 7);
}

TEST(Events, DeliveryIsOncePerKeyButEqualEventsInOneTickAllArrive) {
  EventDispatcher d;
  std::vector<int> got;
  d.Subscribe<EvPlain>([&](const EvPlain& e) { got.push_back(e.value); });
  EventCollector c;
  c.Begin(3, false);
  c.Raise<EvPlain>(5);
  c.Raise<EvPlain>(5);
  EXPECT_EQ(d.Deliver(c.Events(), nullptr), 2);
  c.Begin(3, true);  // the same tick simulated again, verified now
  c.Raise<EvPlain>(5);
  c.Raise<EvPlain>(5);
  c.Raise<EvPlain>(6);
  EXPECT_EQ(d.Deliver(c.Events(), nullptr), 1);
  EXPECT_EQ(got, (std::vector<int>{5, 5, 6}));
}

// Equal events are told apart by their occurrence in the tick, whether the
// tick raised a few (counted in place) or many (sorted); synced events a
// delivery leaves out take no occurrence, so the ones held back arrive later.
TEST(Events, OccurrencesOfEqualEventsInShortAndLongTicks) {
  for (const int count : {5, 60}) {
    SCOPED_TRACE(count);
    EventDispatcher d;
    std::vector<int> got;
    d.SubscribeAll([&](const EventBase& e) { got.push_back(e.Id() * 1000 + static_cast<const EvPlain&>(e).value); });
    EventCollector c;
    c.HoldSyncedEvents(true);
    c.Begin(7, false);  // predicted: the synced events are held, not delivered
    for (int i = 0; i < count; ++i) {
      c.Raise<EvPlain>(i % 3);
      c.Raise<EvSynced>(i % 2);
    }
    EXPECT_EQ(d.Deliver(c.Events(), nullptr, false), count);
    EXPECT_EQ(d.Deliver(c.Events(), nullptr, true), count) << "the held synced events, each once";
    c.HoldSyncedEvents(false);
    c.Begin(7, true);  // the tick again, with one more of each value
    for (int i = 0; i < count + 3; ++i) c.Raise<EvPlain>(i % 3);
    for (int i = 0; i < count + 2; ++i) c.Raise<EvSynced>(i % 2);
    EXPECT_EQ(d.Deliver(c.Events(), nullptr), 5);
    std::vector<int> last(got.end() - 5, got.end());
    EXPECT_EQ(last, (std::vector<int>{10000 + count % 3, 10000 + (count + 1) % 3, 10000 + (count + 2) % 3,
                                      11000 + count % 2, 11000 + (count + 1) % 2}));
  }
}

TEST(Events, AllListenersThenAncestorsThenOwnType) {
  EventDispatcher d;
  std::vector<std::string> order;
  d.Subscribe(EvChild::kId, [&](const EventBase&) { order.push_back("own"); });
  d.Subscribe(EvParent::kId, [&](const EventBase&) { order.push_back("parent"); });
  d.SubscribeAll([&](const EventBase&) { order.push_back("all"); });
  EventCollector c;
  c.Begin(1, true);
  c.Raise<EvChild>(1);
  d.Deliver(c.Events(), nullptr);
  EXPECT_EQ(order, (std::vector<std::string>{"all", "parent", "own"}));
}

// A tick that is never simulated again has every event delivered, equal
// ones and ones delivered before included (no key is kept), in the turns
// of a keyed delivery, and each event names the game it was delivered for.
TEST(Events, DeliveryOfATickSimulatedOnceTakesEveryEventInTheSameTurns) {
  EventDispatcher d;
  std::vector<std::string> order;
  const int game = 0;
  d.Subscribe(EvChild::kId, [&](const EventBase&) { order.push_back("own"); });
  d.Subscribe(EvParent::kId, [&](const EventBase&) { order.push_back("parent"); });
  d.SubscribeAll([&](const EventBase& e) {
    order.push_back(e.game == &game ? "all" : "all without its game");
  });
  EventCollector c;
  c.Begin(1, true);
  c.Raise<EvChild>(1);
  c.Raise<EvChild>(1);
  d.DeliverOnce(c.Events(), &game);
  d.DeliverOnce(c.Events(), &game);
  const std::vector<std::string> turns = {"all", "parent", "own"};
  ASSERT_EQ(order.size(), 4 * turns.size());
  for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], turns[i % 3]) << i;
}

// An event names its parent type only: the ancestors past it are known from
// events of those types delivered earlier, also while nobody listened to a
// type. A listener of a type subscribed in the turn of every event's
// listeners hears the same event in its type's turn.
TEST(Events, AncestorsLearnedWhileNobodyListensToATypeAndTypedListenersAddedMidEvent) {
  EventDispatcher d;
  std::vector<std::string> order;
  d.SubscribeAll([&](const EventBase& e) {
    order.push_back("all" + std::to_string(e.Id()));
    if (e.Id() != EvGrandChild::kId) return;
    d.Subscribe(EvParent::kId, [&](const EventBase&) { order.push_back("parent"); });
    d.Subscribe(EvGrandChild::kId, [&](const EventBase&) { order.push_back("own"); });
  });
  EventCollector c;
  c.Begin(1, true);
  c.Raise<EvChild>(1);
  c.Raise<EvGrandChild>(2);
  d.Deliver(c.Events(), nullptr);
  EXPECT_EQ(order, (std::vector<std::string>{"all13", "all14", "parent", "own"}));
}

TEST(Events, ListenersMayUnsubscribeDuringDelivery) {
  EventDispatcher d;
  int calls = 0;
  int id = 0;
  id = d.Subscribe(EvPlain::kId, [&](const EventBase&) {
    ++calls;
    d.Unsubscribe(id);
  });
  EventCollector c;
  c.Begin(1, true);
  c.Raise<EvPlain>(1);
  c.Raise<EvPlain>(2);
  d.Deliver(c.Events(), nullptr);
  EXPECT_EQ(calls, 1);
}

// A listener may deliver other events through the same dispatcher (a
// resync from inside an event) or subscribe someone new: the outer delivery
// goes on with its own events, a new listener hears only later events, and
// keys of forgotten ticks no longer hold back equal events.
TEST(Events, NestedDeliveriesNewListenersAndForgottenTicks) {
  EventDispatcher d;
  std::vector<std::string> heard;
  EventCollector inner;
  inner.Begin(9, true);
  inner.Raise<EvPlain>(90);
  inner.Raise<EvPlain>(90);
  bool nested = false;
  d.Subscribe<EvPlain>([&](const EvPlain& e) {
    heard.push_back("a" + std::to_string(e.value));
    if (e.value == 1 && !nested) {
      nested = true;
      EXPECT_EQ(d.Deliver(inner.Events(), nullptr), 2);
      d.Subscribe<EvPlain>([&](const EvPlain& l) { heard.push_back("b" + std::to_string(l.value)); });
    }
  });
  EventCollector c;
  c.Begin(3, true);
  c.Raise<EvPlain>(1);
  c.Raise<EvPlain>(2);
  c.Raise<EvPlain>(1);
  EXPECT_EQ(d.Deliver(c.Events(), nullptr), 3);
  EXPECT_EQ(heard, (std::vector<std::string>{"a1", "a90", "a90", "a2", "b2", "a1", "b1"}));
  heard.clear();
  EXPECT_EQ(d.Deliver(c.Events(), nullptr), 0);
  d.ForgetBefore(4);
  EXPECT_EQ(d.Deliver(c.Events(), nullptr), 3);
  EXPECT_EQ(d.Deliver(inner.Events(), nullptr), 0) << "tick 9 is still remembered";
}

}  // namespace

#include "toy_game.h"

namespace {

struct CrumbWatcher : SystemBase,
                      ISignalOnComponentAdded<toy::Crumb>,
                      ISignalOnComponentRemoved<toy::Crumb> {
  CrumbWatcher() : SystemBase("CrumbWatcher") {}
  void OnAdded(Frame&, EntityRef, toy::Crumb* c) override {
    trace.push_back("added " + std::to_string(c->life.AsInt()));
  }
  void OnRemoved(Frame& f, EntityRef e, toy::Crumb* c) override {
    trace.push_back("removed " + std::to_string(c->life.AsInt()));
    f.Destroy(e);  // destroying from inside the removal must be safe
  }
};

TEST(ComponentSignals, AddedOnlyWhenNewRemovedWhileStillReadable) {
  toy::RegisterToyComponents();
  trace.clear();
  GameDefinition g;
  g.createSystems = [] {
    std::vector<std::unique_ptr<SystemBase>> s;
    s.push_back(std::make_unique<CrumbWatcher>());
    return s;
  };
  Simulation sim(g, {});
  Frame f = sim.CreateInitialFrame();
  EntityRef a = f.Create();
  f.Add(a, toy::Crumb{FP::FromInt(1), {}});
  f.Add(a, toy::Crumb{FP::FromInt(2), {}});  // replaced: no signal
  f.Add(a, toy::Walker{});
  f.Remove<toy::Crumb>(a);
  EXPECT_FALSE(f.Exists(a));
  EntityRef b = f.Create();
  f.Add(b, toy::Crumb{FP::FromInt(3), {}});
  f.SystemDisable(0);
  f.Destroy(b);
  EXPECT_EQ(trace, (std::vector<std::string>{"added 1", "removed 2", "added 3"}));
  EXPECT_EQ(f.EntityCount(), 0);
}

// A removal handler that gives the entity being destroyed a component of a
// type already passed: the slot keeps it, held by no live entity.
struct CrumbRestorer : SystemBase, ISignalOnComponentRemoved<toy::Walker> {
  CrumbRestorer() : SystemBase("CrumbRestorer") {}
  void OnRemoved(Frame& f, EntityRef e, toy::Walker*) override { f.Add(e, toy::Crumb{FP::FromInt(7), {}}); }
};

// Look-ups kept warm across the destruction and the slot's reuse answer as
// those of a copy, which works them out afresh from the entity table.
TEST(ComponentSignals, WhatARemovalHandlerLeavesOnADestroyedSlotIsLookedUpAsAFreshFrameWould) {
  toy::RegisterToyComponents();
  GameDefinition g;
  g.createSystems = [] {
    std::vector<std::unique_ptr<SystemBase>> s;
    s.push_back(std::make_unique<CrumbRestorer>());
    return s;
  };
  Simulation sim(g, {});
  Frame f = sim.CreateInitialFrame();
  f.Add(f.Create(), toy::Crumb{FP::FromInt(2), {}});  // keeps the type's map from running empty
  const EntityRef a = f.Create();
  f.Add(a, toy::Crumb{FP::FromInt(1), {}});
  f.Add(a, toy::Walker{});
  ASSERT_NE(f.Get<toy::Crumb>(a), nullptr);
  f.Destroy(a);
  ASSERT_FALSE(f.Exists(a));
  EXPECT_EQ(f.Get<toy::Crumb>(a), nullptr);
  EXPECT_EQ(std::as_const(f).Get<toy::Crumb>(a), nullptr);
  EXPECT_FALSE(f.Has<toy::Crumb>(a));
  const EntityRef b = f.Create();
  ASSERT_EQ(b.index, a.index);
  const Frame fresh = f;
  ASSERT_EQ(f.Has<toy::Crumb>(b), fresh.Has<toy::Crumb>(b));
  const toy::Crumb* mine = f.Get<toy::Crumb>(b);
  const toy::Crumb* theirs = fresh.Get<toy::Crumb>(b);
  ASSERT_EQ(mine != nullptr, theirs != nullptr);
  if (mine) EXPECT_EQ(mine->life, theirs->life);
  EXPECT_EQ(f.Get<toy::Crumb>(a), nullptr) << "the stale reference still reads as dead";
}

}  // namespace

namespace {

TEST(Events, ObjectsAreRecycledFromTickToTickWithFreshFields) {
  EventCollector c;
  c.Begin(1, true);
  EvPlain* first = c.Raise<EvPlain>(5);
  c.Begin(2, true);
  EvPlain* second = c.Raise<EvPlain>(6);
  EXPECT_EQ(first, second) << "the object of the previous tick is reused";
  EXPECT_EQ(second->value, 6);
  EXPECT_EQ(second->tick, 2);
  EXPECT_EQ(second->game, nullptr);
  EvPlain* third = c.Raise<EvPlain>(7);  // none free in this tick: a new one
  EXPECT_NE(third, second);
}

// Each type has its own spares, all of them taken before a new object is
// made, and a collector moved elsewhere keeps them.
TEST(Events, SparesAreKeptByTypeAndFollowAMovedCollector) {
  EventCollector c;
  c.Begin(1, true);
  const std::set<EventBase*> plain = {c.Raise<EvPlain>(1), c.Raise<EvPlain>(2), c.Raise<EvPlain>(3)};
  EventBase* synced = c.Raise<EvSynced>(4);
  EventCollector moved(std::move(c));
  moved.Begin(2, true);
  EXPECT_EQ(moved.Raise<EvSynced>(5), synced) << "a type takes its own spare";
  std::set<EventBase*> again;
  for (int i = 0; i < 3; ++i) again.insert(moved.Raise<EvPlain>(i));
  EXPECT_EQ(again, plain);
  EventCollector assigned;
  assigned = std::move(moved);
  assigned.Begin(3, true);
  EXPECT_EQ(assigned.Raise<EvSynced>(6), synced);
  EXPECT_EQ(assigned.Raise<EvSynced>(7) == synced, false) << "one spare of that type, taken";
}

}  // namespace
