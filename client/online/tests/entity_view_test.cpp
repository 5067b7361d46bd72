// The entity-view binding of the runner: one view per selected entity, there before the
// events of the tick that created its entity and gone with the entity; simulation events
// per listener; the view callbacks of a match's life.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/online/entity_view.h"
#include "client/online/simulation_events.h"
#include "client/online/simulation_runner.h"
#include "client/online/view_callbacks.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/resources.h"
#include "platform/simengine/byte_stream.h"
#include "platform/simengine/component_registry.h"
#include "platform/simengine/engine_components.h"
#include "platform/simengine/system.h"

namespace ht {
namespace {

// A tiny match: a beacon appears at tick 3 (announced in the same tick), a second at
// tick 5; the first goes at tick 9. A plain marker entity made at tick 4 gets no view
// until it becomes a beacon too, at tick 30 (no entity is made or goes that tick).
struct Beacon {
  int32_t number = 0;
};
struct Marker {
  int32_t unused = 0;
};

struct EventBeaconLit : EventBase {
  static constexpr int kId = 9001;
  static constexpr bool kSynced = false;
  EventBeaconLit(EntityRef b, int32_t n) : beacon(b), number(n) {}
  int Id() const override { return kId; }
  bool IsSynced() const override { return kSynced; }
  uint32_t Hash() const override { return uint32_t(beacon.Raw() * 31 + uint64_t(number)); }
  EntityRef beacon;
  int32_t number;
};

class BeaconSystem : public SystemBase {
 public:
  BeaconSystem() : SystemBase("Beacons") {}
  void Update(Frame& f) override {
    const int32_t tick = f.Number();
    if (tick == 3 || tick == 5) {
      EntityRef e = f.Create();
      f.Add(e, Beacon{tick});
      f.Events().Raise<EventBeaconLit>(e, tick);
    }
    if (tick == 4) f.Add(f.Create(), Marker{});
    if (tick == 30)
      for (EntityRef e : f.Filter<Marker>()) f.Add(e, Beacon{tick});
    if (tick == 9)
      for (EntityRef e : f.Filter<Beacon>())
        if (f.Get<Beacon>(e)->number == 3) f.Destroy(e);
  }
};

GameDefinition BeaconGame() {
  auto& r = ComponentRegistry::Instance();
  r.Register<Beacon>("TestBeacon");
  r.Register<Marker>("TestMarker");
  GameDefinition g;
  g.createSystems = [] {
    std::vector<std::unique_ptr<SystemBase>> s;
    s.push_back(std::make_unique<BeaconSystem>());
    return s;
  };
  return g;
}

// The beacon game's components with `System` alone playing.
template <class System>
GameDefinition BeaconGameWith() {
  GameDefinition g = BeaconGame();
  g.createSystems = [] {
    std::vector<std::unique_ptr<SystemBase>> s;
    s.push_back(std::make_unique<System>());
    return s;
  };
  return g;
}

// Four entities made in one tick, by ascending index: a marked one, a beacon, one that is
// both and one that is neither.
class CrowdSystem : public SystemBase {
 public:
  CrowdSystem() : SystemBase("Crowd") {}
  void Update(Frame& f) override {
    if (f.Number() != 2) return;
    const EntityRef marked = f.Create(), beacon = f.Create(), both = f.Create();
    f.Create();
    f.Add(marked, Marker{});
    f.Add(beacon, Beacon{1});
    f.Add(both, Beacon{2});
    f.Add(both, Marker{});
  }
};

GameDefinition CrowdGame() { return BeaconGameWith<CrowdSystem>(); }

// Counts the callbacks of the match's life it receives.
struct Follower : ViewCallbacks {
  int starts = 0, resyncs = 0, updates = 0, destroyed = 0;
  void OnGameStart(SimulationRunner&) override { ++starts; }
  void OnGameResync(SimulationRunner&) override { ++resyncs; }
  void OnUpdateView(SimulationRunner&) override { ++updates; }
  void OnGameDestroyed(SimulationRunner&) override { ++destroyed; }
};

class EntityViewTest : public ::testing::Test {
 protected:
  EntityViewTest() {
    EngineLog::SetEcho(false);
    dataDir = std::filesystem::temp_directory_path() / ("ht-ev-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dataDir);
    EngineSettings es;
    es.userDataDir = dataDir;
    engine = std::make_unique<Engine>(std::move(es));
    engine->resources().RegisterPrefab("Views/Beacon", [](GameObject&) {});
    runner.factory = [this](const SimStartDescription& d, std::string&) {
      SimulationConfig c;
      c.playerCount = 1;
      c.seed = d.seed;
      return std::make_unique<Simulation>(game(), c);
    };
    runner.views.AddTemplateFor<Beacon>("Views/Beacon");
  }
  ~EntityViewTest() override {
    runner.Shutdown();
    engine.reset();
    std::filesystem::remove_all(dataDir);
  }
  // Runs the runner to a verified tick, one tick per call.
  void RunTo(int32_t tick) {
    while (runner.VerifiedFrame()->Number() < tick) runner.Update(1.0 / 60.0);
  }

  GameDefinition (*game)() = BeaconGame;
  std::filesystem::path dataDir;
  std::unique_ptr<Engine> engine;
  SimulationRunner runner;
};

TEST_F(EntityViewTest, EachSelectedEntityHasOneViewFromTheEventsOfItsFirstTickUntilItGoes) {
  ASSERT_TRUE(runner.Start(SimStartDescription{}, "Game", nullptr));
  // What a view component sees when the creating tick's event reaches it.
  std::vector<std::string> seen;
  int listener = 0;
  SimulationEvents::Subscribe<EventBeaconLit>(&listener, [&](const EventBeaconLit& e) {
    EntityView* v = runner.views.ViewOf(e.beacon);
    seen.push_back(v != nullptr && v->Entity() == e.beacon && v->Game() == &runner && v->gameObject()->activeSelf()
                       ? "bound " + std::to_string(e.number)
                       : "missing " + std::to_string(e.number));
  });
  RunTo(2);
  EXPECT_EQ(runner.views.ViewCount(), 0);
  RunTo(8);
  EXPECT_EQ(seen, (std::vector<std::string>{"bound 3", "bound 5"}));
  ASSERT_EQ(runner.views.ViewCount(), 2);  // the marker has none
  const std::vector<EntityView*> views = runner.views.Views();
  Ref<GameObject> first = views[0]->gameObject();
  EXPECT_EQ(first->name, "Beacon");
  EXPECT_EQ(views[0]->TemplatePath(), "Views/Beacon");
  EXPECT_EQ(EntityView::Of(first.Get()), views[0]);

  RunTo(9);
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(runner.views.ViewCount(), 1);
  RunTo(20);  // no view is made twice
  EXPECT_EQ(int(GameObject::FindObjectsOfType<EntityView>().size()), 1);

  // A view destroyed from outside while its entity lives is made again.
  Object::Destroy(runner.views.Views()[0]->gameObject());
  runner.Update(1.0 / 60.0);
  EXPECT_EQ(runner.views.ViewCount(), 1);

  // An entity that had nothing a template selects gets its view once it has.
  RunTo(29);
  EXPECT_EQ(runner.views.ViewCount(), 1);
  RunTo(30);
  ASSERT_EQ(runner.views.ViewCount(), 2);
  const std::vector<EntityView*> now = runner.views.Views();
  EXPECT_TRUE(std::any_of(now.begin(), now.end(),
                          [&](EntityView* v) { return runner.VerifiedFrame()->Has<Marker>(v->Entity()); }));

  runner.Shutdown();
  EXPECT_EQ(runner.views.ViewCount(), 0);
  engine->RunFrame(0.01);
  EXPECT_TRUE(GameObject::FindObjectsOfType<EntityView>().empty());
  SimulationEvents::UnsubscribeListener(&listener);
}

// Templates that select among the holders of a component: a selector is asked of its
// component's holders only, the first template that selects an entity still wins, and
// the views of one walk are made in entity order whatever template makes them.
TEST_F(EntityViewTest, TemplatesAmongHoldersAskOnlyThemAndMakeTheViewsInEntityOrder) {
  game = CrowdGame;
  std::vector<std::string> made;
  engine->resources().RegisterPrefab("Views/Lit", [&](GameObject&) { made.push_back("lit"); });
  engine->resources().RegisterPrefab("Views/Marked", [&](GameObject&) { made.push_back("marked"); });
  std::vector<EntityRef> asked;
  runner.views.ClearTemplates();
  runner.views.AddTemplateFor<Beacon>("Views/Lit");
  runner.views.AddTemplateAmong<Marker>("Views/Marked", [&](const Frame&, EntityRef e) {
    asked.push_back(e);
    return true;
  });
  ASSERT_TRUE(runner.Start(SimStartDescription{}, "Game", nullptr));
  RunTo(4);
  EXPECT_EQ(made, (std::vector<std::string>{"marked", "lit", "lit"}));
  const Frame& f = *runner.VerifiedFrame();
  ASSERT_EQ(runner.views.ViewCount(), 3);  // the entity with neither has none
  std::vector<std::string> byEntity;
  for (const EntityView* v : runner.views.Views())
    byEntity.push_back(v->TemplatePath() + (f.Has<Marker>(v->Entity()) ? " marked" : "") +
                       (f.Has<Beacon>(v->Entity()) ? " beacon" : ""));
  EXPECT_EQ(byEntity, (std::vector<std::string>{"Views/Marked marked", "Views/Lit beacon", "Views/Lit marked beacon"}));
  ASSERT_FALSE(asked.empty());
  for (EntityRef e : asked) EXPECT_TRUE(f.Has<Marker>(e) && !f.Has<Beacon>(e));
}

// A view destroyed from outside is made again at the next update while its entity
// lives, also one whose object was never active (its components never woke, so none of
// them heard of its destruction).
TEST_F(EntityViewTest, AViewDestroyedFromOutsideIsMadeAgainAwakeOrNot) {
  engine->resources().RegisterPrefab("Views/Asleep", [](GameObject& root) { root.SetActive(false); });
  for (const char* prefab : {"Views/Beacon", "Views/Asleep"}) {
    SCOPED_TRACE(prefab);
    runner.views.ClearTemplates();
    runner.views.AddTemplateFor<Beacon>(prefab);
    ASSERT_TRUE(runner.Start(SimStartDescription{}, "Game", nullptr));
    RunTo(12);
    ASSERT_EQ(runner.views.ViewCount(), 1);
    Ref<GameObject> old = runner.views.Views()[0]->gameObject();
    Object::Destroy(old.Get());
    runner.Update(1.0 / 60.0);  // a tick that changes no component
    ASSERT_EQ(runner.views.ViewCount(), 1);
    EXPECT_EQ(runner.views.Views().size(), 1u);
    runner.Shutdown();
  }
}

// A view whose object goes with another view's (a child of it) in the middle of an update
// is not kept as if it still lived.
TEST_F(EntityViewTest, AViewThatGoesWithAnotherViewsObjectIsNotKept) {
  ASSERT_TRUE(runner.Start(SimStartDescription{}, "Game", nullptr));
  RunTo(8);
  std::vector<EntityView*> views = runner.views.Views();
  ASSERT_EQ(views.size(), 2u);
  // The first beacon (made first, so first in entity order) goes at tick 9.
  views[1]->transform().SetParent(&views[0]->transform());
  Ref<GameObject> child = views[1]->gameObject();
  RunTo(9);
  EXPECT_EQ(child, nullptr);
  EXPECT_EQ(runner.views.ViewCount(), int(runner.views.Views().size()));
}

// A view destroyed from outside where the update's walk passes it by (with another view's
// object above it, or between updates that make no tick, so that no walk of a frame saw
// its entry) is made again at the next tick all the same, though no component changed.
TEST_F(EntityViewTest, AViewLostWhereNoWalkOfAFrameSawItIsMadeAgainAtTheNextTick) {
  // Destroys the view of the second beacon once, in its round of the view callbacks.
  struct Remover : ViewCallbacks {
    EntityView* victim = nullptr;
    void OnUpdateView(SimulationRunner&) override {
      if (victim != nullptr) Object::Destroy(victim->gameObject());
      victim = nullptr;
    }
  };
  Remover* remover = GameObject::Create("Host")->AddComponent<Remover>();
  // Each loses a view whose entity lives, and answers its entity.
  const std::pair<const char*, std::function<EntityRef()>> cases[] = {
      {"under a view that goes with its entity at tick 9",
       [&] {
         RunTo(8);
         const std::vector<EntityView*> views = runner.views.Views();  // in entity order
         EXPECT_EQ(views.size(), 2u);
         const EntityRef entity = views[1]->Entity();
         views[1]->transform().SetParent(&views[0]->transform());
         RunTo(9);
         return entity;
       }},
      {"by a view callback, then an update without a tick",
       [&] {
         RunTo(12);
         remover->victim = runner.views.Views()[0];
         const EntityRef entity = remover->victim->Entity();
         runner.Update(0.0);
         runner.Update(0.0);
         return entity;
       }},
  };
  for (const auto& [how, lose] : cases) {
    SCOPED_TRACE(how);
    ASSERT_TRUE(runner.Start(SimStartDescription{}, "Game", nullptr));
    const EntityRef entity = lose();
    ASSERT_EQ(runner.views.ViewOf(entity), nullptr);
    EXPECT_TRUE(runner.VerifiedFrame()->Exists(entity));
    RunTo(runner.VerifiedFrame()->Number() + 1);  // a tick that changes no component
    const EntityView* again = runner.views.ViewOf(entity);
    EXPECT_TRUE(again != nullptr && again->gameObject()->activeInHierarchy());
    EXPECT_EQ(int(GameObject::FindObjectsOfType<EntityView>().size()), runner.views.ViewCount());
    runner.Shutdown();
  }
}

// A beacon that stands at (1, 2, 3) turned a quarter about up from tick 2 and steps to
// x = 5 at tick 20.
class StandingSystem : public SystemBase {
 public:
  StandingSystem() : SystemBase("Standing") {}
  void Update(Frame& f) override {
    if (f.Number() == 2) {
      const EntityRef e = f.Create();
      f.Add(e, Beacon{1});
      f.Add(e, Transform3D{{FP(1), FP(2), FP(3)}, FPQuaternion::Euler({FP(0), FP(90), FP(0)})});
    }
    if (f.Number() == 20)
      for (EntityRef e : f.Filter<Beacon>()) f.Get<Transform3D>(e)->position.X = FP(5);
  }
};

// A view stands where its entity is at every update: put back there after it was moved,
// turned or placed under a moved parent in between, and following its entity's moves.
TEST_F(EntityViewTest, AViewStandsWhereItsEntityIsWhateverMovedItInBetween) {
  game = [] {
    GameDefinition g = BeaconGameWith<StandingSystem>();
    RegisterEngineComponents();
    return g;
  };
  GameObject* parent = GameObject::Create("parent");
  const std::pair<const char*, std::function<void(Transform&)>> moves[] = {
      {"moved", [](Transform& t) { t.SetPosition({7, 0, 0}); }},
      {"turned", [](Transform& t) { t.SetRotation(Quaternion::Euler(0, 10, 0)); }},
      {"under a moved parent",
       [&](Transform& t) {
         t.SetParent(&parent->transform());
         parent->transform().SetPosition({0, 4, 0});
       }},
  };
  ASSERT_TRUE(runner.Start(SimStartDescription{}, "Game", nullptr));
  RunTo(6);
  ASSERT_EQ(runner.views.ViewCount(), 1);
  Transform& view = runner.views.Views()[0]->transform();
  const Quaternion turned = view.rotation();
  auto expectAt = [&](Vector3 at) {
    EXPECT_EQ(view.position(), at);
    EXPECT_EQ(view.rotation(), turned);
  };
  expectAt({1, 2, 3});
  for (const auto& [what, move] : moves) {
    SCOPED_TRACE(what);
    move(view);
    runner.Update(1.0 / 60.0);
    expectAt({1, 2, 3});
  }
  RunTo(20);
  expectAt({5, 2, 3});
}

// Five beacons made at tick 2, each at x = its number, turned by it about up; the even ones
// go at tick 6 and two more come at tick 8 (into the freed slots, amid the others); from
// tick 10 the odd ones step along x every tick.
class ComingAndGoingSystem : public SystemBase {
 public:
  ComingAndGoingSystem() : SystemBase("ComingAndGoing") {}
  void Update(Frame& f) override {
    const int32_t tick = f.Number();
    auto make = [&](int32_t n) {
      const EntityRef e = f.Create();
      f.Add(e, Beacon{n});
      f.Add(e, Transform3D{{FP(n), FP(0), FP(0)}, FPQuaternion::Euler({FP(0), FP(10 * n), FP(0)})});
    };
    if (tick == 2)
      for (int32_t n = 1; n <= 5; ++n) make(n);
    if (tick == 6)
      for (EntityRef e : f.Filter<Beacon>())
        if (f.Get<Beacon>(e)->number % 2 == 0) f.Destroy(e);
    if (tick == 8) {
      make(6);
      make(7);
    }
    if (tick >= 10)
      for (EntityRef e : f.Filter<Beacon>())
        if (f.Get<Beacon>(e)->number % 2 == 1) f.Get<Transform3D>(e)->position.X += FP(1);
  }
};

// Views that come and go among others each stand where their own entity is at every
// update, one moved away in between included.
TEST_F(EntityViewTest, ViewsComingAndGoingAmongOthersEachStandWhereTheirEntityIs) {
  game = [] {
    GameDefinition g = BeaconGameWith<ComingAndGoingSystem>();
    RegisterEngineComponents();
    return g;
  };
  auto toFloat = [](FP v) { return float(v.raw) / 65536.f; };
  ASSERT_TRUE(runner.Start(SimStartDescription{}, "Game", nullptr));
  const int expectedViews[] = {0, 0, 5, 5, 5, 5, 3, 3, 5, 5, 5, 5, 5, 5};
  for (int32_t tick = 1; tick < 14; ++tick) {
    RunTo(tick);
    SCOPED_TRACE(tick);
    const Frame& frame = *runner.VerifiedFrame();
    ASSERT_EQ(runner.views.ViewCount(), expectedViews[tick]);
    const std::vector<EntityView*> views = runner.views.Views();
    for (EntityView* view : views) {
      const Transform3D* t = frame.Get<Transform3D>(view->Entity());
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(view->transform().position(),
                (Vector3{toFloat(t->position.X), toFloat(t->position.Y), toFloat(t->position.Z)}));
      EXPECT_EQ(view->transform().rotation(),
                (Quaternion{toFloat(t->rotation.X), toFloat(t->rotation.Y), toFloat(t->rotation.Z),
                            toFloat(t->rotation.W)}));
    }
    if (views.size() >= 3) views[1]->transform().SetPosition({100, 0, 0});
  }
}

TEST_F(EntityViewTest, AListenersHandlersGoAtOnceAndARemovedHandlerIsNotCalledLater) {
  ASSERT_TRUE(runner.Start(SimStartDescription{}, "Game", nullptr));
  int a = 0, b = 0;
  std::vector<std::string> calls;
  SimulationEvents::Subscribe<EventBeaconLit>(&a, [&](const EventBeaconLit& e) {
    calls.push_back("a1 " + std::to_string(e.number));
    SimulationEvents::UnsubscribeListener(&b);  // b's handler later in this delivery is skipped
  });
  SimulationEvents::Subscribe<EventBeaconLit>(&a, [&](const EventBeaconLit& e) { calls.push_back("a2 " + std::to_string(e.number)); });
  SimulationEvents::Subscribe(&b, EventBeaconLit::kId, [&](const EventBase&) { calls.push_back("b"); });
  EXPECT_EQ(SimulationEvents::CountOf(&a), 2);
  EXPECT_EQ(SimulationEvents::CountOf(&b), 1);
  RunTo(3);
  SimulationEvents::UnsubscribeListener(&a);
  EXPECT_EQ(SimulationEvents::CountOf(&a), 0);
  EXPECT_EQ(SimulationEvents::CountOf(&b), 0);
  RunTo(6);
  EXPECT_EQ(calls, (std::vector<std::string>{"a1 3", "a2 3"}));
  EXPECT_EQ(SimulationEvents::Delivering(), nullptr);
}

// A family of events: a hit is a kind of blow, a blow a kind of deed.
struct EventDeed : EventBase {
  static constexpr int kId = 9100;
  int Id() const override { return kId; }
  bool IsSynced() const override { return false; }
  uint32_t Hash() const override { return 1; }
};
struct EventBlow : EventDeed {
  static constexpr int kId = 9101;
  int Id() const override { return kId; }
  int ParentId() const override { return EventDeed::kId; }
};
struct EventHit : EventBlow {
  static constexpr int kId = 9102;
  int Id() const override { return kId; }
  int ParentId() const override { return EventBlow::kId; }
};

TEST_F(EntityViewTest, AnEventReachesItsAncestorsHandlersFromTheRootDownThenItsOwnEachInSubscriptionOrder) {
  std::vector<std::string> calls;
  int a = 0, b = 0;
  auto note = [&](std::string what) { return [&calls, what](const EventBase&) { calls.push_back(what); }; };
  SimulationEvents::Subscribe(&a, EventHit::kId, note("a hit"));
  SimulationEvents::Subscribe(&a, EventBlow::kId, note("a blow"));
  SimulationEvents::Subscribe(&b, EventDeed::kId, note("b deed"));
  SimulationEvents::Subscribe(&b, EventHit::kId, note("b hit"));
  SimulationEvents::Subscribe(&a, EventDeed::kId, note("a deed"));
  SimulationEvents::Publish(EventBlow{}, runner);  // learns that a blow is a deed
  EXPECT_EQ(calls, (std::vector<std::string>{"b deed", "a deed", "a blow"}));
  calls.clear();
  SimulationEvents::Publish(EventHit{}, runner);
  EXPECT_EQ(calls, (std::vector<std::string>{"b deed", "a deed", "a blow", "a hit", "b hit"}));

  // A subscription made during a delivery is heard from the next event on; the list
  // delivered from follows every change.
  calls.clear();
  SimulationEvents::UnsubscribeListener(&b);
  int c = 0;
  SimulationEvents::Subscribe(&c, EventBlow::kId, [&](const EventBase&) {
    calls.push_back("c blow");
    if (SimulationEvents::CountOf(&b) == 0) SimulationEvents::Subscribe(&b, EventHit::kId, note("b hit again"));
  });
  SimulationEvents::Publish(EventHit{}, runner);
  EXPECT_EQ(calls, (std::vector<std::string>{"a deed", "a blow", "c blow", "a hit"}));
  calls.clear();
  SimulationEvents::Publish(EventHit{}, runner);
  EXPECT_EQ(calls, (std::vector<std::string>{"a deed", "a blow", "c blow", "a hit", "b hit again"}));
  for (const void* l : {static_cast<const void*>(&a), static_cast<const void*>(&b), static_cast<const void*>(&c)})
    SimulationEvents::UnsubscribeListener(l);
}

// Subscriptions that come and go inside a delivery, and the handler room they reuse: a
// listener dropped and subscribed again within one event is heard once from the next
// event on, never twice and never through its old handler.
TEST_F(EntityViewTest, AListenerSubscribedAgainDuringADeliveryIsHeardOnceFromTheNextEvent) {
  std::vector<std::string> calls;
  int a = 0, b = 0, c = 0;
  SimulationEvents::Subscribe(&b, EventHit::kId, [&](const EventBase&) { calls.push_back("b old"); });
  SimulationEvents::Subscribe(&a, EventHit::kId, [&](const EventBase&) {
    calls.push_back("a");
    SimulationEvents::UnsubscribeListener(&b);
    SimulationEvents::Subscribe(&b, EventHit::kId, [&](const EventBase&) { calls.push_back("b new"); });
    SimulationEvents::UnsubscribeListener(&a);
  });
  SimulationEvents::Subscribe(&b, EventHit::kId, [&](const EventBase&) { calls.push_back("b old 2"); });
  SimulationEvents::Subscribe(&c, EventHit::kId, [&](const EventBase&) { calls.push_back("c"); });
  SimulationEvents::Publish(EventHit{}, runner);
  EXPECT_EQ(calls, (std::vector<std::string>{"b old", "a", "c"}));
  EXPECT_EQ(SimulationEvents::CountOf(&a), 0);
  EXPECT_EQ(SimulationEvents::CountOf(&b), 1);
  calls.clear();
  // Freed handler room is taken by new subscriptions; the dead entries stay silent.
  int d = 0;
  for (int i = 0; i < 3; ++i)
    SimulationEvents::Subscribe(&d, EventHit::kId, [&, i](const EventBase&) { calls.push_back("d" + std::to_string(i)); });
  SimulationEvents::Publish(EventHit{}, runner);
  EXPECT_EQ(calls, (std::vector<std::string>{"c", "b new", "d0", "d1", "d2"}));
  for (const void* l : {static_cast<const void*>(&b), static_cast<const void*>(&c), static_cast<const void*>(&d)})
    SimulationEvents::UnsubscribeListener(l);
  calls.clear();
  SimulationEvents::Publish(EventHit{}, runner);
  EXPECT_TRUE(calls.empty());
}

TEST_F(EntityViewTest, ViewCallbacksFollowTheMatchWhileEnabled) {
  GameObject* host = GameObject::Create("Host");
  Follower* on = host->AddComponent<Follower>();
  Follower* off = host->AddComponent<Follower>();
  off->SetEnabled(false);
  ASSERT_TRUE(runner.Start(SimStartDescription{}, "Game", nullptr));
  EXPECT_EQ(on->starts, 1);
  EXPECT_EQ(on->resyncs, 0);
  for (int i = 0; i < 5; ++i) runner.Update(1.0 / 60.0);
  EXPECT_EQ(on->updates, 5);
  RunTo(6);
  const std::vector<uint8_t> snapshot = runner.VerifiedSnapshot();
  runner.Shutdown();
  EXPECT_EQ(on->destroyed, 1);

  // A start from a frame (a rejoin) is a resync, and the views of that frame's
  // entities are there at once.
  SimStartDescription d;
  d.initialFrame = 6;
  d.frameData = snapshot;
  ASSERT_TRUE(runner.Start(d, "Game", nullptr)) << runner.Error();
  EXPECT_EQ(on->starts, 1);
  EXPECT_EQ(on->resyncs, 1);
  EXPECT_EQ(runner.views.ViewCount(), 2);
  EXPECT_EQ(off->starts + off->resyncs + off->updates + off->destroyed, 0);
}

// Components registered during a round (enough to make the list grow) are first called
// in the next one; the rest of the round still calls those registered when it began.
TEST_F(EntityViewTest, CallbacksRegisteredDuringARoundAreCalledFromTheNextOne) {
  struct Spawner : ViewCallbacks {
    std::vector<Follower*> made;
    void OnUpdateView(SimulationRunner&) override {
      if (!made.empty()) return;
      for (int i = 0; i < 40; ++i) made.push_back(gameObject()->AddComponent<Follower>());
    }
  };
  GameObject* host = GameObject::Create("Host");
  Follower* before = host->AddComponent<Follower>();
  Spawner* spawner = host->AddComponent<Spawner>();
  Follower* after = host->AddComponent<Follower>();
  ASSERT_TRUE(runner.Start(SimStartDescription{}, "Game", nullptr));
  runner.Update(1.0 / 60.0);
  ASSERT_EQ(spawner->made.size(), 40u);
  EXPECT_EQ(before->updates, 1);
  EXPECT_EQ(after->updates, 1);
  for (const Follower* f : spawner->made) EXPECT_EQ(f->updates, 0);
  runner.Update(1.0 / 60.0);
  EXPECT_EQ(after->updates, 2);
  for (const Follower* f : spawner->made) EXPECT_EQ(f->updates, 1);
}

// Each view update reaches the component's own override, in registration order, whatever
// class it is: one that overrides an override, one whose ViewCallbacks part is not its
// first base (the call is made on that part), and one that keeps the empty default.
TEST_F(EntityViewTest, EachViewUpdateReachesTheComponentsOwnOverrideInOrder) {
  static std::vector<std::string> order;
  order.clear();
  struct Deeper : Follower {
    void OnUpdateView(SimulationRunner& game) override {
      order.push_back("deeper");
      Follower::OnUpdateView(game);
    }
  };
  struct Noted {
    virtual ~Noted() = default;
    std::string name = "mixed";
    virtual void Note() { order.push_back(name); }
  };
  struct Mixed : Noted, ViewCallbacks {
    int updates = 0;
    void OnUpdateView(SimulationRunner&) override {
      ++updates;
      Note();
    }
  };
  struct Plain : ViewCallbacks {};
  GameObject* host = GameObject::Create("Host");
  Mixed* mixed = host->AddComponent<Mixed>();
  host->AddComponent<Plain>();
  Deeper* deeper = host->AddComponent<Deeper>();
  ASSERT_TRUE(runner.Start(SimStartDescription{}, "Game", nullptr));
  runner.Update(1.0 / 60.0);
  runner.Update(1.0 / 60.0);
  EXPECT_EQ(order, (std::vector<std::string>{"mixed", "deeper", "mixed", "deeper"}));
  EXPECT_EQ(mixed->updates, 2);
  EXPECT_EQ(deeper->updates, 2);
}

// A callback disabled by an earlier one in the same round is not called; one disabled
// and enabled again in it still is (it is registered when its turn comes).
TEST_F(EntityViewTest, ACallbackDisabledByAnEarlierOneInTheRoundIsSkipped) {
  struct Disabler : ViewCallbacks {
    Follower* victim = nullptr;
    bool enableAgain = false;
    void OnUpdateView(SimulationRunner&) override {
      victim->SetEnabled(false);
      if (enableAgain) victim->SetEnabled(true);
    }
  };
  GameObject* host = GameObject::Create("Host");
  Disabler* disabler = host->AddComponent<Disabler>();
  Follower* victim = host->AddComponent<Follower>();
  Follower* other = host->AddComponent<Follower>();
  disabler->victim = victim;
  ASSERT_TRUE(runner.Start(SimStartDescription{}, "Game", nullptr));
  runner.Update(1.0 / 60.0);
  EXPECT_EQ(victim->updates, 0);
  EXPECT_EQ(other->updates, 1);
  victim->SetEnabled(true);
  disabler->enableAgain = true;
  runner.Update(1.0 / 60.0);
  EXPECT_EQ(victim->updates, 1);
  EXPECT_EQ(other->updates, 2);
}

TEST_F(EntityViewTest, AMissingTemplateLeavesTheEntityWithoutAViewAndIsReportedOnce) {
  runner.views.ClearTemplates();
  runner.views.AddTemplateFor<Beacon>("Views/Nowhere");
  const int64_t errors = EngineLog::errorCount();
  ASSERT_TRUE(runner.Start(SimStartDescription{}, "Game", nullptr));
  RunTo(12);
  EXPECT_EQ(runner.views.ViewCount(), 0);
  EXPECT_EQ(EngineLog::errorCount() - errors, 2);  // one per beacon, not one per tick
  EXPECT_NE(EngineLog::recent().back().find("Views/Nowhere"), std::string::npos);
}

}  // namespace
}  // namespace ht
