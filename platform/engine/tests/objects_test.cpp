#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <type_traits>
#include <utility>

#include "platform/engine/particle_system.h"
#include "platform/engine/recycled_room.h"
#include "platform/engine/resources.h"
#include "platform/engine/scene.h"
#include "platform/engine/tests/test_engine.h"

namespace ht::test {
namespace {

using Strings = std::vector<std::string>;

class ObjectsTest : public EngineTest {
 protected:
  // The engine still writes hooks while shutting down, so it goes before the journal.
  ~ObjectsTest() override { engine.reset(); }
  Strings log;
};

TEST_F(ObjectsTest, HooksRunInEngineOrderAndStartWaitsForTheFrame) {
  GameObject* a = GameObject::Create("a");
  a->AddComponent<Journal>(log, "a");
  EXPECT_EQ(log, (Strings{"a.Awake", "a.OnEnable"}));
  Frame();
  EXPECT_EQ(log, (Strings{"a.Awake", "a.OnEnable", "a.Start", "a.Update", "a.LateUpdate"}));
  log.clear();
  a->SetActive(false);
  Frame();
  a->SetActive(true);
  Object::Destroy(a);
  EXPECT_EQ(log, (Strings{"a.OnDisable", "a.OnEnable", "a.OnDisable", "a.OnDestroy"}));
}

TEST_F(ObjectsTest, SceneObjectsAwakeAfterTheWholeSceneExistsAndStartOnlyThen) {
  SceneManager::AddToBuild("level", [&](Scene&) {
    GameObject* first = GameObject::Create("first");
    first->AddComponent<Journal>(log, "first");
    log.push_back("built first");
    GameObject* second = GameObject::Create("second", &first->transform());
    second->AddComponent<Journal>(log, "second");
    log.push_back("built second");
  });
  SceneManager::LoadScene("level");
  EXPECT_TRUE(log.empty()) << "a single load happens on the next frame";
  Frame();
  ASSERT_GE(log.size(), 8u);
  EXPECT_EQ((Strings{log.begin(), log.begin() + 8}),
            (Strings{"built first", "built second", "first.Awake", "first.OnEnable", "second.Awake",
                     "second.OnEnable", "first.Start", "second.Start"}));
}

// A component that cannot start yet starts on the first start pass after it can: enabled,
// its object activated or moved out from under an inactive parent, or enabled by another
// component's Start earlier in the same frame; frames in between start nothing.
TEST_F(ObjectsTest, AWaitingComponentStartsAtTheFirstPassAfterItBecomesReady) {
  struct Enabler : Component {
    Component* other = nullptr;
    Strings* out = nullptr;
    void Start() override {
      out->push_back("enabler.Start");
      other->SetEnabled(true);
    }
  };
  auto starts = [&] {
    Strings s;
    for (const std::string& l : log)
      if (l.ends_with(".Start")) s.push_back(l);
    log.clear();
    return s;
  };
  auto* disabled = GameObject::Create("a")->AddComponent<Journal>(log, "disabled");
  disabled->SetEnabled(false);
  GameObject* hidden = GameObject::Create("b");
  hidden->AddComponent<Journal>(log, "hidden");  // awake and enabled, then its object goes inactive
  hidden->SetActive(false);
  GameObject* parent = GameObject::Create("parent");
  parent->SetActive(false);
  GameObject* moved = GameObject::Create("c");
  moved->AddComponent<Journal>(log, "moved");
  moved->transform().SetParent(&parent->transform());
  auto* late = GameObject::Create("d")->AddComponent<Journal>(log, "late");
  late->SetEnabled(false);
  auto* enabler = GameObject::Create("e")->AddComponent<Enabler>();  // after `late` in the pass
  enabler->other = late;
  enabler->out = &log;

  Frame();
  EXPECT_EQ(starts(), (Strings{"enabler.Start", "late.Start"}));
  Frame();
  EXPECT_EQ(starts(), Strings{});
  disabled->SetEnabled(true);
  Frame();
  EXPECT_EQ(starts(), (Strings{"disabled.Start"}));
  hidden->SetActive(true);
  Frame();
  EXPECT_EQ(starts(), (Strings{"hidden.Start"}));
  moved->transform().SetParent(nullptr);
  Frame();
  EXPECT_EQ(starts(), (Strings{"moved.Start"}));
  Frame();
  EXPECT_EQ(starts(), Strings{});
}

// The start passes run before the fixed steps and again before Update. A Start that
// makes components ready starts those further along the list in its own pass and those
// before it in the next; a component made ready and destroyed before a pass never starts.
TEST_F(ObjectsTest, WhatAStartMakesReadyStartsInItsPassWhenFurtherAlongElseInTheNext) {
  struct Steps : Component {
    Strings* out = nullptr;
    void FixedUpdate() override { out->push_back("fixed"); }
  };
  struct Enabler : Component {
    std::vector<Component*> others;
    Strings* out = nullptr;
    void Start() override {
      out->push_back("enabler.Start");
      for (Component* c : others) c->SetEnabled(true);
    }
  };
  GameObject::Create("steps")->AddComponent<Steps>()->out = &log;
  auto* before = GameObject::Create("a")->AddComponent<Journal>(log, "before");
  before->SetEnabled(false);
  GameObject* waiting = GameObject::Create("b");
  waiting->SetActive(false);
  auto* enabler = waiting->AddComponent<Enabler>();
  auto* after = GameObject::Create("c")->AddComponent<Journal>(log, "after");
  after->SetEnabled(false);
  auto* gone = GameObject::Create("d")->AddComponent<Journal>(log, "gone");
  gone->SetEnabled(false);
  enabler->others = {after, before};
  enabler->out = &log;
  Frame();  // the others wait, looked at once
  waiting->SetActive(true);
  log.clear();
  Frame();
  Strings seen;
  for (const std::string& l : log)
    if (l.ends_with(".Start") || (l == "fixed" && (seen.empty() || seen.back() != l))) seen.push_back(l);
  EXPECT_EQ(seen, (Strings{"enabler.Start", "after.Start", "fixed", "before.Start"}));
  log.clear();
  gone->SetEnabled(true);
  Object::Destroy(gone->gameObject());
  Frame();
  Frame();
  EXPECT_EQ(std::count(log.begin(), log.end(), "gone.Start"), 0);
}

TEST_F(ObjectsTest, InactiveObjectsDelayAwakeUntilActivated) {
  GameObject* parent = GameObject::Create("parent");
  parent->SetActive(false);
  GameObject* child = GameObject::Create("child", &parent->transform());
  auto* journal = child->AddComponent<Journal>(log, "child");
  EXPECT_TRUE(log.empty());
  journal->SetEnabled(false);
  parent->SetActive(true);
  EXPECT_EQ(log, (Strings{"child.Awake"}));
  journal->SetEnabled(true);
  EXPECT_EQ(log, (Strings{"child.Awake", "child.OnEnable"}));
}

// A creation batch (a prefab's or a scene's build) that changes an object made before it
// (enabling, disabling, activating, moving or adding to it) has those changes reach the
// object's hooks when the batch ends, after the made objects' own, as they stand then:
// one hook per change that is still there, none for one undone within the batch.
TEST_F(ObjectsTest, ABatchsChangesToAnObjectMadeBeforeItReachItsHooksWhenItEnds) {
  struct Case {
    const char* what;
    bool activeBefore, enabledBefore;
    std::function<void(GameObject& made, GameObject& old, Journal& journal)> change;
    Strings atEnd;    // heard when the batch ends
    Strings updated;  // the journals updated by the next frame
  };
  const Strings madeWakes{"made.Awake", "made.OnEnable"};
  const Case cases[] = {
      {"enabled", true, false, [](GameObject&, GameObject&, Journal& j) { j.SetEnabled(true); },
       {"made.Awake", "made.OnEnable", "old.OnEnable"}, {"old", "made"}},
      {"enabled, then disabled", true, false,
       [](GameObject&, GameObject&, Journal& j) {
         j.SetEnabled(true);
         j.SetEnabled(false);
       },
       madeWakes, {"made"}},
      {"disabled", true, true, [](GameObject&, GameObject&, Journal& j) { j.SetEnabled(false); },
       {"made.Awake", "made.OnEnable", "old.OnDisable"}, {"made"}},
      {"disabled, then enabled", true, true,
       [](GameObject&, GameObject&, Journal& j) {
         j.SetEnabled(false);
         j.SetEnabled(true);
       },
       madeWakes, {"old", "made"}},
      {"activated", false, true, [](GameObject&, GameObject& old, Journal&) { old.SetActive(true); },
       {"made.Awake", "made.OnEnable", "old.Awake", "old.OnEnable"}, {"old", "made"}},
      {"activated, its component disabled", false, true,
       [](GameObject&, GameObject& old, Journal& j) {
         old.SetActive(true);
         j.SetEnabled(false);
       },
       {"made.Awake", "made.OnEnable", "old.Awake"}, {"made"}},
      {"deactivated", true, true, [](GameObject&, GameObject& old, Journal&) { old.SetActive(false); },
       {"made.Awake", "made.OnEnable", "old.OnDisable"}, {"made"}},
      {"moved under the made object, made inactive", true, true,
       [](GameObject& made, GameObject& old, Journal&) {
         made.SetActive(false);
         old.transform().SetParent(&made.transform());
       },
       {"old.OnDisable"}, {}},
      {"given a component", true, true,
       [this](GameObject&, GameObject& old, Journal&) { old.AddComponent<Journal>(log, "added"); },
       {"made.Awake", "made.OnEnable", "added.Awake", "added.OnEnable"}, {"old", "made", "added"}},
  };
  const Case* running = nullptr;
  GameObject* old = nullptr;
  Journal* journal = nullptr;
  engine->resources().RegisterPrefab("Made", [&](GameObject& root) {
    root.AddComponent<Journal>(log, "made");
    running->change(root, *old, *journal);
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    old = GameObject::Create("old");
    old->SetActive(c.activeBefore);
    journal = old->AddComponent<Journal>(log, "old");
    journal->SetEnabled(c.enabledBefore);
    Frame();
    log.clear();
    running = &c;
    GameObject* made = Resources::Instantiate("Made");
    EXPECT_EQ(log, c.atEnd);
    log.clear();
    Frame();
    Strings updated;
    for (const std::string& hook : log)
      if (hook.ends_with(".Update")) updated.push_back(hook.substr(0, hook.size() - 7));
    EXPECT_EQ(updated, c.updated);
    Object::Destroy(made);
    Object::Destroy(old);
    Frame();
    log.clear();
  }
}

TEST_F(ObjectsTest, RefsToDestroyedObjectsCompareEqualToNone) {
  GameObject* object = GameObject::Create("x");
  auto* journal = object->AddComponent<Journal>(log, "x");
  Ref<GameObject> objectRef(object);
  Ref<Journal> componentRef(journal);
  EXPECT_FALSE(objectRef == nullptr);
  Object::Destroy(object);
  EXPECT_TRUE(objectRef == nullptr);
  EXPECT_TRUE(componentRef == nullptr) << "components die with their object";
  EXPECT_THROW((void)objectRef->name, std::logic_error);
  Frame();  // memory released
  EXPECT_TRUE(objectRef == nullptr);
  EXPECT_EQ(GameObject::Find("x"), nullptr);
}

// Random changes to a tree of objects (made under any object, activated, deactivated,
// moved, destroyed, their components enabled, disabled or destroyed), each followed by
// reads of every live object's activeInHierarchy and every component's
// isActiveAndEnabled against a walk up to the root, and every few changes a frame, in
// which exactly the components that are active and enabled get one Update. The engine
// keeps these answers up to date instead of walking, and drops gone components from its
// lists without asking each entry: a stale answer, or a live component dropped, shows.
TEST_F(ObjectsTest, ActivityAndEachPassFollowEveryChangeOfTheTree) {
  struct Counted : Component {
    int updates = 0;
    void Update() override { ++updates; }
  };
  std::mt19937 random(7);
  auto pick = [&](size_t n) { return size_t(std::uniform_int_distribution<size_t>(0, n - 1)(random)); };
  std::vector<Ref<GameObject>> objects;
  std::vector<std::pair<Ref<Counted>, int>> counted;  // with the updates seen so far
  auto live = [&] {
    std::vector<GameObject*> out;
    for (const auto& r : objects)
      if (GameObject* o = r.Get()) out.push_back(o);
    return out;
  };
  auto walkedActive = [](const GameObject* o) {
    for (const Transform* t = &o->transform(); t != nullptr; t = t->parent())
      if (!t->gameObject()->activeSelf() || t->gameObject()->IsDestroyed()) return false;
    return true;
  };
  auto check = [&](int step) {
    for (GameObject* o : live()) ASSERT_EQ(o->activeInHierarchy(), walkedActive(o)) << "step " << step;
    for (auto& [ref, seen] : counted)
      if (Counted* c = ref.Get())
        ASSERT_EQ(c->isActiveAndEnabled(), c->enabled() && walkedActive(c->gameObject())) << "step " << step;
  };
  for (int step = 0; step < 4000; ++step) {
    std::vector<GameObject*> all = live();
    const size_t what = all.empty() ? 0 : pick(9);
    GameObject* some = all.empty() ? nullptr : all[pick(all.size())];
    switch (what) {
      case 0:
      case 1: {
        GameObject* made = some != nullptr && pick(4) != 0 ? GameObject::Create("o", &some->transform())
                                                            : GameObject::Create("root");
        objects.emplace_back(made);
        for (size_t n = pick(3); n > 0; --n) counted.emplace_back(made->AddComponent<Counted>(), 0);
        break;
      }
      case 2:
      case 3: some->SetActive(!some->activeSelf()); break;
      case 4: {
        GameObject* to = all[pick(all.size())];
        some->transform().SetParent(pick(5) == 0 ? nullptr : &to->transform(), pick(2) == 0);
        break;
      }
      case 5:
        if (pick(3) == 0) Object::Destroy(some);
        break;
      case 6:
      case 7:
      case 8: {
        if (counted.empty()) break;
        Counted* c = counted[pick(counted.size())].first.Get();
        if (c == nullptr) break;
        if (pick(8) == 0)
          Object::Destroy(c);
        else
          c->SetEnabled(!c->enabled());
        break;
      }
    }
    check(step);
    if (HasFatalFailure()) return;
    if (step % 7 == 6) {
      Frame();
      for (auto& [ref, seen] : counted)
        if (Counted* c = ref.Get()) {
          ASSERT_EQ(c->updates - seen, c->isActiveAndEnabled() ? 1 : 0) << "step " << step;
          seen = c->updates;
        }
    }
  }
}

// The end of frame finds a destroyed component's entries by its execution order and
// instance id: each hook still runs exactly for the live components after many
// destroys, also for components whose entries are out of that order (one made inside
// another's constructor registers before it; an order that changed after registration)
// and for ones that never started (on an inactive object).
TEST_F(ObjectsTest, EachHookRunsForTheLiveComponentsAfterDestroysWhateverOrderTheyWereMadeIn) {
  struct Hooked : Component {
    explicit Hooked(int executionOrder) : order(executionOrder) {}
    int order;
    int fixed = 0, updates = 0, late = 0;
    int ExecutionOrder() const override { return order; }
    void FixedUpdate() override { ++fixed; }
    void Update() override { ++updates; }
    void LateUpdate() override { ++late; }
  };
  struct UpdateOnly : Component {
    int updates = 0;
    void Update() override { ++updates; }
  };
  // Makes a component of its own in its constructor, which registers first.
  struct Maker : Component {
    Maker() { inner = GameObject::Create("inner")->AddComponent<UpdateOnly>(); }
    UpdateOnly* inner;
    int updates = 0;
    void Update() override { ++updates; }
  };
  std::mt19937 random(11);
  auto pick = [&](size_t n) { return size_t(std::uniform_int_distribution<size_t>(0, n - 1)(random)); };
  GameObject* asleep = GameObject::Create("asleep");
  asleep->SetActive(false);
  struct Kept {
    Ref<Component> ref;
    std::function<int()> fixed, updates, late;
    bool waiting;  // on the inactive object: no hook may run
    int seen[3] = {0, 0, 0};
  };
  std::vector<Kept> kept;
  auto keep = [&](auto* c, bool waiting) {
    using T = std::remove_pointer_t<decltype(c)>;
    Kept k{Ref<Component>(c), nullptr, [c] { return c->updates; }, nullptr, waiting};
    if constexpr (std::is_same_v<T, Hooked>) {
      k.fixed = [c] { return c->fixed; };
      k.late = [c] { return c->late; };
    }
    kept.push_back(std::move(k));
  };
  for (int frame = 0; frame < 60; ++frame) {
    for (size_t n = 3 + pick(6); n > 0; --n) {
      GameObject* o = pick(5) == 0 ? asleep : GameObject::Create("o");
      switch (pick(4)) {
        case 0: keep(o->AddComponent<Hooked>(int(pick(3)) - 1), o == asleep); break;
        case 1: keep(o->AddComponent<UpdateOnly>(), o == asleep); break;
        case 2: {
          Maker* m = o->AddComponent<Maker>();
          keep(m, o == asleep);
          keep(m->inner, false);
          break;
        }
        case 3: {
          Hooked* h = o->AddComponent<Hooked>(0);
          h->order = 5;  // its entries stay where order 0 put them
          keep(h, o == asleep);
          break;
        }
      }
    }
    for (size_t n = pick(8); n > 0 && !kept.empty(); --n) {
      Component* c = kept[pick(kept.size())].ref.Get();
      if (c == nullptr) continue;
      if (pick(3) == 0 && c->gameObject() != asleep)
        Object::Destroy(c->gameObject());
      else
        Object::Destroy(c);
    }
    Frame();
    for (Kept& k : kept) {
      if (k.ref.Get() == nullptr) continue;
      const int now[3] = {k.fixed ? k.fixed() : 0, k.updates(), k.late ? k.late() : 0};
      for (int pass = 0; pass < 3; ++pass) {
        const bool has = pass == 1 || k.fixed != nullptr;
        // Fixed steps run as the frame's time asks: at least none, and none when waiting.
        const int want = k.waiting || !has ? 0 : 1;
        if (pass == 0)
          ASSERT_TRUE(k.waiting || !has ? now[0] == k.seen[0] : now[0] >= k.seen[0]) << "frame " << frame;
        else
          ASSERT_EQ(now[pass] - k.seen[pass], want) << "frame " << frame << " pass " << pass;
        k.seen[pass] = now[pass];
      }
    }
  }
  // The waiting ones start and run once their object is active.
  asleep->SetActive(true);
  Frame();
  for (Kept& k : kept)
    if (k.ref.Get() != nullptr) ASSERT_EQ(k.updates() - k.seen[1], 1);
  // The out-of-order ones' blocks go back at the end of frame like any other's (no entry
  // keeps a reference to them): the next one made takes the block.
  for (int kind = 0; kind < 2; ++kind) {
    auto make = [&]() -> Component* {
      GameObject* o = GameObject::Create("o");
      if (kind == 0) return o->AddComponent<Maker>();
      Hooked* h = o->AddComponent<Hooked>(0);
      h->order = 5;
      return h;
    };
    Component* c = make();
    const void* place = c;
    Object::Destroy(c);
    Frame();
    EXPECT_EQ(static_cast<const void*>(make()), place) << "kind " << kind;
  }
}

// Objects are made in recycled blocks: an object made after one was released takes its
// block, but never while a Ref to the released one is kept, which reads it as gone.
TEST_F(ObjectsTest, AReleasedObjectsBlockIsReusedButNeverUnderAKeptRef) {
  GameObject* first = GameObject::Create("shot");
  const void* firstPlace = first;
  Object::Destroy(first);
  Frame();  // memory released
  GameObject* second = GameObject::Create("shot");
  EXPECT_EQ(static_cast<const void*>(second), firstPlace) << "the freed block is handed out again";

  Ref<GameObject> kept(second);
  const void* keptPlace = second;
  Object::Destroy(second);
  Frame();
  std::vector<GameObject*> later;
  for (int i = 0; i < 8; ++i) later.push_back(GameObject::Create("shot"));
  for (GameObject* o : later) EXPECT_NE(static_cast<const void*>(o), keptPlace);
  EXPECT_TRUE(kept == nullptr) << "a kept Ref still reads its own object as destroyed";
  kept = nullptr;  // its block is free from now on
  EXPECT_EQ(static_cast<const void*>(GameObject::Create("shot")), keptPlace);
}

// A shot's objects come and go every few frames: the one made after one was released
// takes its components' blocks and its name's, particles' and lists' storage, and starts
// as a new object all the same (its own name, components and children only).
TEST_F(ObjectsTest, AReleasedObjectsComponentsAndStorageGoToTheNextOne) {
  engine->resources().RegisterPrefab("Projectiles/Projectile01Base", [](GameObject& root) {
    root.AddComponent<ParticleSystem>()->Emit(6);
    GameObject::Create("Trail", &root.transform());
  });
  GameObject* first = Resources::Instantiate("Projectiles/Projectile01Base");
  ASSERT_NE(first, nullptr);
  const char* nameStorage = first->name.data();
  const ParticleSystem* burst = first->GetComponent<ParticleSystem>();
  const ParticleSystem::Particle* particles = burst->particles().data();
  const ParticleSystem* extra = first->AddComponent<ParticleSystem>();  // one the next one does not have
  GameObject::Create("Extra", &first->transform());
  Object::Destroy(first);
  Frame();  // memory released

  GameObject* second = Resources::Instantiate("Projectiles/Projectile01Base");
  EXPECT_EQ(second->name, "Projectile01Base");
  EXPECT_EQ(second->name.data(), nameStorage) << "a long name is written in a gone one's storage";
  const ParticleSystem* again = second->GetComponent<ParticleSystem>();
  EXPECT_TRUE(again == burst || again == extra) << "a gone component's block is handed out again";
  EXPECT_EQ(again->particles().data(), particles) << "so is its particles' storage";
  EXPECT_EQ(again->particleCount(), 6);
  EXPECT_EQ(second->GetComponents().size(), 1u);
  ASSERT_EQ(second->transform().childCount(), 1);
  EXPECT_EQ(second->transform().GetChild(0)->gameObject()->name, "Trail");
  EXPECT_EQ(second->transform().GetChild(0)->gameObject()->GetComponents().size(), 0u);
}

// Room made ahead (recycled_room.h) is the blocks the next objects of that type take:
// it names the list MakeRecycled takes from, not one nothing reads.
struct RoomProbe final : Component {};
TEST_F(ObjectsTest, RoomMadeAheadIsWhatTheNextComponentsTake) {
  if (RoomFor<RoomProbe>() == 0) KeepRoomFor<RoomProbe>(3);
  if (RoomFor<RoomProbe>() == 0) GTEST_SKIP() << "this standard library's shared blocks are not known";
  EXPECT_EQ(RoomFor<RoomProbe>(), 3u);
  KeepRoomFor<RoomProbe>(2);
  EXPECT_EQ(RoomFor<RoomProbe>(), 3u) << "a list holding enough is left as it is";
  GameObject* holder = GameObject::Create("holder");
  std::vector<const void*> made;
  for (int i = 0; i < 3; ++i) made.push_back(holder->AddComponent<RoomProbe>());
  EXPECT_EQ(RoomFor<RoomProbe>(), 0u) << "each took a block made ahead";
  Object::Destroy(holder);
  Frame();  // memory released
  EXPECT_EQ(RoomFor<RoomProbe>(), 3u) << "and gave it back";

  using Probes = std::vector<RoomProbe*>;
  KeepStorageFor<Probes>(2, 5);
  EXPECT_GE(RecycledStorage<Probes>::KeptCount(), 2u);
  EXPECT_GE(RecycledStorage<Probes>::Take().capacity(), 5u);
}

TEST_F(ObjectsTest, DestroyingAComponentLeavesTheObject) {
  GameObject* object = GameObject::Create("x");
  auto* journal = object->AddComponent<Journal>(log, "j");
  Object::Destroy(journal);
  EXPECT_EQ(object->GetComponent<Journal>(), nullptr);
  EXPECT_EQ(log, (Strings{"j.Awake", "j.OnEnable", "j.OnDisable", "j.OnDestroy"}));
  EXPECT_FALSE(Ref<GameObject>(object) == nullptr);
}

// The passes call each component without taking a reference to it: whatever a call
// destroys (its own component, its own object, another object) stays alive until the frame
// ends, so the call itself and the rest of the frame may still read it.
TEST_F(ObjectsTest, WhatACallDestroysStaysAliveUntilTheFrameEnds) {
  struct Destroyer : Component {
    enum class What { Itself, ItsObject, Other };
    Destroyer(What w, GameObject* o, std::vector<bool>& a) : what(w), other(o), answers(a) {}
    void Update() override {
      std::weak_ptr<Object> self = weak_from_this();
      Object::Destroy(what == What::Itself ? static_cast<Object*>(this) : what == What::ItsObject ? gameObject() : other);
      answers.push_back(!self.expired() && marker == 12345);  // the call still reads its own fields
    }
    What what;
    GameObject* other;
    std::vector<bool>& answers;
    int marker = 12345;
  };
  struct Watcher : Component {
    explicit Watcher(std::vector<std::weak_ptr<Object>>& w) : watched(w) {}
    void LateUpdate() override {
      for (const auto& w : watched) allAlive = allAlive && !w.expired();
    }
    std::vector<std::weak_ptr<Object>>& watched;
    bool allAlive = true;
  };
  std::vector<bool> answers;
  GameObject* victim = GameObject::Create("victim");
  std::vector<std::weak_ptr<Object>> destroyed{victim->weak_from_this()};
  for (auto what : {Destroyer::What::Itself, Destroyer::What::ItsObject})
    destroyed.push_back(GameObject::Create("d")->AddComponent<Destroyer>(what, victim, answers)->weak_from_this());
  GameObject::Create("d")->AddComponent<Destroyer>(Destroyer::What::Other, victim, answers);
  auto* watcher = GameObject::Create("watcher")->AddComponent<Watcher>(destroyed);
  Frame();
  EXPECT_EQ(answers, (std::vector<bool>{true, true, true}));
  EXPECT_TRUE(watcher->allAlive) << "destroyed in Update, still alive in the frame's LateUpdate";
  for (const auto& w : destroyed) EXPECT_TRUE(w.expired()) << "let go at the frame's end";
}

TEST_F(ObjectsTest, FindsByNameAndPathButOnlyActiveObjectsGlobally) {
  GameObject* canvas = GameObject::Create("Canvas");
  GameObject* panel = GameObject::Create("Panel", &canvas->transform());
  GameObject* button = GameObject::Create("Button", &panel->transform());
  EXPECT_EQ(canvas->transform().Find("Panel/Button"), &button->transform());
  EXPECT_EQ(canvas->transform().Find("Panel/Nope"), nullptr);
  EXPECT_EQ(canvas->transform().FindDeep("Button"), &button->transform());
  EXPECT_EQ(GameObject::Find("Button"), button);
  EXPECT_EQ(GameObject::Find("Canvas/Panel/Button"), button);
  panel->SetActive(false);
  EXPECT_EQ(GameObject::Find("Button"), nullptr);
  EXPECT_EQ(canvas->transform().Find("Panel/Button"), &button->transform()) << "local search sees inactive ones";
}

TEST_F(ObjectsTest, ReparentingKeepsWorldOrLocalPlacement) {
  GameObject* parent = GameObject::Create("parent");
  parent->transform().SetLocalPosition({10, 0, 0});
  parent->transform().SetLocalRotation(Quaternion::Euler(0, 90, 0));
  parent->transform().SetLocalScale({2, 2, 2});

  GameObject* keepsWorld = GameObject::Create("a");
  keepsWorld->transform().SetLocalPosition({1, 2, 3});
  keepsWorld->transform().SetParent(&parent->transform(), true);
  EXPECT_TRUE(ApproxEqual(keepsWorld->transform().position(), {1, 2, 3}));
  EXPECT_TRUE(ApproxEqual(keepsWorld->transform().lossyScale(), {1, 1, 1}));

  GameObject* keepsLocal = GameObject::Create("b");
  keepsLocal->transform().SetLocalPosition({1, 0, 0});
  keepsLocal->transform().SetParent(&parent->transform(), false);
  EXPECT_TRUE(ApproxEqual(keepsLocal->transform().localPosition(), {1, 0, 0}));
  // yaw 90 turns +x into -z; scale 2 doubles it.
  EXPECT_TRUE(ApproxEqual(keepsLocal->transform().position(), {10, 0, -2}));

  keepsWorld->transform().SetParent(nullptr, true);
  EXPECT_TRUE(ApproxEqual(keepsWorld->transform().position(), {1, 2, 3}));
  EXPECT_EQ(parent->transform().childCount(), 1);
}

TEST_F(ObjectsTest, ReparentingUnderAnInactiveParentDisables) {
  GameObject* hidden = GameObject::Create("hidden");
  hidden->SetActive(false);
  GameObject* object = GameObject::Create("x");
  object->AddComponent<Journal>(log, "x");
  log.clear();
  object->transform().SetParent(&hidden->transform());
  EXPECT_EQ(log, (Strings{"x.OnDisable"}));
  EXPECT_FALSE(object->activeInHierarchy());
  EXPECT_TRUE(object->activeSelf());
  object->transform().SetParent(&object->transform());  // refused: its own child
  EXPECT_EQ(object->transform().parent(), &hidden->transform());
}

TEST_F(ObjectsTest, UpdatesFollowExecutionOrder) {
  struct Ordered : Journal {
    Ordered(Strings& s, std::string n, int o) : Journal(s, std::move(n)), order(o) {}
    int ExecutionOrder() const override { return order; }
    int order;
  };
  GameObject* o = GameObject::Create("o");
  o->AddComponent<Ordered>(log, "late", 5);
  o->AddComponent<Ordered>(log, "early", -5);
  o->AddComponent<Ordered>(log, "normal", 0);
  Frame();
  Strings updates;
  for (const auto& line : log)
    if (line.ends_with(".Update")) updates.push_back(line);
  EXPECT_EQ(updates, (Strings{"early.Update", "normal.Update", "late.Update"}));
}

// Each pass walks its components as the pass began, in execution order: one made during
// a pass (placed before those being walked) moves nothing in it, and each pass's own list
// keeps the order of all components.
TEST_F(ObjectsTest, EachPassWalksItsComponentsInOrderAsThePassBegan) {
  struct UpdateOnly : Component {
    UpdateOnly(Strings& s, std::string n, int o, bool spawnsOne = false) : out(s), name(std::move(n)), order(o), spawns(spawnsOne) {}
    int ExecutionOrder() const override { return order; }
    void Update() override {
      out.push_back(name + ".Update");
      if (spawns) gameObject()->AddComponent<UpdateOnly>(out, "new" + std::to_string(++made), -10);
    }
    Strings& out;
    std::string name;
    int order;
    bool spawns;
    int made = 0;
  };
  struct Both : UpdateOnly {
    using UpdateOnly::UpdateOnly;
    void LateUpdate() override { out.push_back(name + ".LateUpdate"); }
  };
  struct LateOnly : Component {
    LateOnly(Strings& s, std::string n, int o) : out(s), name(std::move(n)), order(o) {}
    int ExecutionOrder() const override { return order; }
    void LateUpdate() override { out.push_back(name + ".LateUpdate"); }
    Strings& out;
    std::string name;
    int order;
  };
  GameObject* o = GameObject::Create("o");
  o->AddComponent<Both>(log, "both5", 5);
  o->AddComponent<LateOnly>(log, "late0", 0);
  o->AddComponent<UpdateOnly>(log, "spawner0", 0, true);
  o->AddComponent<Both>(log, "both-5", -5);
  o->AddComponent<LateOnly>(log, "late-5", -5);
  Frame();
  EXPECT_EQ(log, (Strings{"both-5.Update", "spawner0.Update", "both5.Update", "both-5.LateUpdate", "late-5.LateUpdate",
                          "late0.LateUpdate", "both5.LateUpdate"}));
  log.clear();
  Frame();
  EXPECT_EQ(log, (Strings{"new1.Update", "both-5.Update", "spawner0.Update", "both5.Update", "both-5.LateUpdate",
                          "late-5.LateUpdate", "late0.LateUpdate", "both5.LateUpdate"}));
}

// A component that paused its frame passes is left out of them and keeps its place for
// when it resumes; one resumed by an earlier component's Update is called in that same
// pass, also when the pass walks a copy of its list (a component was made earlier in it).
TEST_F(ObjectsTest, APausedComponentSkipsThePassesUntilItResumesInItsPlace) {
  struct Waker : Component {
    explicit Waker(Strings& s) : out(s) {}
    void Update() override {
      out.push_back("waker.Update");
      if (wake) wake();
    }
    Strings& out;
    std::function<void()> wake;
  };
  for (bool makesOne : {false, true}) {
    SCOPED_TRACE(makesOne ? "walking a copy" : "walking the list");
    GameObject* o = GameObject::Create("o");
    o->AddComponent<Journal>(log, "first");
    Waker* waker = o->AddComponent<Waker>(log);
    Journal* paused = o->AddComponent<Journal>(log, "paused");
    o->AddComponent<Journal>(log, "last");
    Frame();
    paused->PauseFramePasses();
    log.clear();
    Frame();
    EXPECT_EQ(log, (Strings{"first.Update", "waker.Update", "last.Update", "first.LateUpdate", "last.LateUpdate"}));
    waker->wake = [&] {
      if (makesOne) o->AddComponent<Journal>(log, "made");
      paused->ResumeFramePasses();
      waker->wake = nullptr;
    };
    log.clear();
    Frame();
    Strings expected{"first.Update", "waker.Update", "paused.Update", "last.Update", "first.LateUpdate",
                     "paused.LateUpdate", "last.LateUpdate"};
    if (makesOne) expected.insert(expected.begin() + 2, {"made.Awake", "made.OnEnable"});
    EXPECT_EQ(log, expected);
    Object::Destroy(o);
    Frame();
    log.clear();
  }
}

// A pass in which a component was made walks its list as it was then: a pause asked
// after that leaves the running pass as it was (the passes after it skip the component),
// a resume comes at once, and the component made, paused in the same pass, is never
// called.
TEST_F(ObjectsTest, APauseAfterAComponentWasMadeInThePassWaitsForTheNextPass) {
  struct Maker : Component {
    explicit Maker(Strings& s) : out(s) {}
    void Update() override {
      out.push_back("maker.Update");
      if (!make) return;
      made = gameObject()->AddComponent<Journal>(out, "made");
      make(*this);
      make = nullptr;
    }
    Strings& out;
    std::function<void(Maker&)> make;
    Journal* made = nullptr;
    Journal* later = nullptr;
  };
  struct Case {
    const char* what;
    std::function<void(Maker&)> make;
    Strings thisFrame, nextFrame;
  };
  const Case cases[] = {
      {"pauses a later one", [](Maker& m) { m.later->PauseFramePasses(); },
       {"maker.Update", "made.Awake", "made.OnEnable", "later.Update", "last.Update", "last.LateUpdate"},
       {"made.Start", "maker.Update", "last.Update", "made.Update", "last.LateUpdate", "made.LateUpdate"}},
      {"pauses and resumes it",
       [](Maker& m) {
         m.later->PauseFramePasses();
         m.later->ResumeFramePasses();
       },
       {"maker.Update", "made.Awake", "made.OnEnable", "later.Update", "last.Update", "later.LateUpdate",
        "last.LateUpdate"},
       {"made.Start", "maker.Update", "later.Update", "last.Update", "made.Update", "later.LateUpdate",
        "last.LateUpdate", "made.LateUpdate"}},
      {"pauses the one made", [](Maker& m) { m.made->PauseFramePasses(); },
       {"maker.Update", "made.Awake", "made.OnEnable", "later.Update", "last.Update", "later.LateUpdate",
        "last.LateUpdate"},
       {"made.Start", "maker.Update", "later.Update", "last.Update", "later.LateUpdate", "last.LateUpdate"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject* o = GameObject::Create("o");
    Maker* maker = o->AddComponent<Maker>(log);
    maker->later = o->AddComponent<Journal>(log, "later");
    o->AddComponent<Journal>(log, "last");
    Frame();
    maker->make = c.make;
    log.clear();
    Frame();
    EXPECT_EQ(log, c.thisFrame);
    log.clear();
    Frame();
    EXPECT_EQ(log, c.nextFrame);
    Object::Destroy(o);
    Frame();
    log.clear();
  }
}

// A pause ends when the component is enabled again, its own switch or its object's (what
// it paused for may have changed while it was off), and a paused component destroyed is
// never called again, resumed or not.
TEST_F(ObjectsTest, APauseEndsWhenEnabledAgainAndADestroyedComponentStaysUncalled) {
  auto updates = [&] {
    const long n = std::count(log.begin(), log.end(), "p.Update");
    log.clear();
    return n;
  };
  const std::pair<const char*, std::function<void(Journal&, bool)>> toggles[] = {
      {"component", [](Journal& j, bool on) { j.SetEnabled(on); }},
      {"object", [](Journal& j, bool on) { j.gameObject()->SetActive(on); }},
  };
  for (const auto& [what, enable] : toggles) {
    SCOPED_TRACE(what);
    Journal* p = GameObject::Create("o")->AddComponent<Journal>(log, "p");
    Frame();
    log.clear();
    p->PauseFramePasses();
    Frame();
    EXPECT_EQ(updates(), 0);
    enable(*p, false);
    enable(*p, true);
    Frame();
    EXPECT_EQ(updates(), 1) << "enabled again";
    p->PauseFramePasses();
    enable(*p, false);
    Frame();
    EXPECT_EQ(updates(), 0);
    p->ResumeFramePasses();
    Frame();
    EXPECT_EQ(updates(), 0) << "resumed while disabled";
    enable(*p, true);
    Frame();
    EXPECT_EQ(updates(), 1);
    p->PauseFramePasses();
    Object::Destroy(p->gameObject());
    p->ResumeFramePasses();  // still in the graveyard until the frame ends
    Frame();
    Frame();
    EXPECT_EQ(updates(), 0) << "destroyed";
  }
}

// A pass leaves out of its lists the components it finds it may not call; one disabled
// or deactivated in any way is called again once enabled or activated, in the pass that
// does it when its place is still to come (also when the pass walks a copy of its list:
// a component was made during it), and one switched off ahead of the pass is not called.
TEST_F(ObjectsTest, AComponentSwitchedDuringAPassIsCalledOnlyWhenOnAtItsPlace) {
  struct Switcher : Component {
    explicit Switcher(Strings& s) : out(s) {}
    void Update() override {
      out.push_back("switcher.Update");
      if (act) act();
      act = nullptr;
    }
    // Asked for by a focus change: makes a component, so the running pass walks a copy.
    void OnApplicationFocus(bool) override { gameObject()->AddComponent<Component>(); }
    Strings& out;
    std::function<void()> act;
  };
  const std::pair<const char*, std::function<void(Journal&, GameObject&, bool)>> toggles[] = {
      {"component", [](Journal& j, GameObject&, bool on) { j.SetEnabled(on); }},
      {"object", [](Journal& j, GameObject&, bool on) { j.gameObject()->SetActive(on); }},
      {"parent", [](Journal& j, GameObject& hidden, bool on) { j.transform().SetParent(on ? nullptr : &hidden.transform()); }},
  };
  auto passes = [&] {
    Strings out;
    for (const auto& line : log)
      if (line.ends_with("Update")) out.push_back(line);
    log.clear();
    return out;
  };
  for (const auto& [what, switchOne] : toggles)
    for (bool offBefore : {false, true})
      for (bool copied : {false, true}) {
        SCOPED_TRACE(std::string(what) + (offBefore ? ", off a frame before" : ", off in the pass") +
                     (copied ? ", walking a copy" : ""));
        GameObject* hidden = GameObject::Create("hidden");
        hidden->SetActive(false);
        Journal* before = GameObject::Create("before")->AddComponent<Journal>(log, "before");
        Switcher* switcher = GameObject::Create("switcher")->AddComponent<Switcher>(log);
        Journal* after = GameObject::Create("after")->AddComponent<Journal>(log, "after");
        const auto& toggle = switchOne;  // clang before 16 lets no lambda capture a structured binding
        auto both = [&](bool on) {
          toggle(*before, *hidden, on);
          toggle(*after, *hidden, on);
        };
        Frame();
        log.clear();
        if (offBefore) {
          both(false);
          Frame();
          EXPECT_EQ(passes(), (Strings{"switcher.Update"}));
        }
        switcher->act = [&] {
          if (copied) engine->SetApplicationFocus(true);
          if (!offBefore) both(false);
          both(true);
        };
        Frame();
        Strings on{"switcher.Update", "after.Update", "before.LateUpdate", "after.LateUpdate"};
        if (!offBefore) on.insert(on.begin(), "before.Update");  // still on at its place
        EXPECT_EQ(passes(), on);
        switcher->act = [&] { both(false); };
        Frame();
        EXPECT_EQ(passes(), (Strings{"before.Update", "switcher.Update"}));
        both(true);
        Frame();
        EXPECT_EQ(passes(), (Strings{"before.Update", "switcher.Update", "after.Update", "before.LateUpdate",
                                     "after.LateUpdate"}));
        for (Component* c : {static_cast<Component*>(before), static_cast<Component*>(switcher),
                             static_cast<Component*>(after)})
          Object::Destroy(c->gameObject());
        Object::Destroy(hidden);
        Frame();
        log.clear();
      }
}

TEST_F(ObjectsTest, ComponentsSearchTheTree) {
  GameObject* root = GameObject::Create("root");
  GameObject* child = GameObject::Create("child", &root->transform());
  auto* j = child->AddComponent<Journal>(log, "j");
  EXPECT_EQ(root->GetComponentInChildren<Journal>(), j);
  EXPECT_EQ(child->GetComponentInParent<Journal>(), j);
  EXPECT_EQ(GameObject::FindObjectOfType<Journal>(), j);
  child->SetActive(false);
  EXPECT_EQ(root->GetComponentInChildren<Journal>(), nullptr);
  EXPECT_EQ(root->GetComponentInChildren<Journal>(true), j);
}

// The list of a type's components kept between walks is what a fresh walk of every loaded
// scene finds, after each kind of change to the tree; each step reads the kept lists first,
// so a change that failed to drop them would show.
TEST_F(ObjectsTest, TheKeptListOfATypeIsAFreshWalkAfterEveryChangeOfTheTree) {
  struct Plain : Component {};
  Scene* persistent = nullptr;
  auto fresh = [&](bool includeInactive) {
    std::vector<Journal*> found;
    std::vector<Scene*> scenes;
    for (int i = 0; i < SceneManager::sceneCount(); ++i) scenes.push_back(SceneManager::GetSceneAt(i));
    if (persistent != nullptr) scenes.push_back(persistent);
    for (Scene* scene : scenes)
      for (GameObject* root : scene->GetRootGameObjects())
        for (Journal* j : root->GetComponentsInChildren<Journal>(includeInactive)) found.push_back(j);
    return found;
  };
  GameObject* a = GameObject::Create("a");
  GameObject* b = GameObject::Create("b");
  GameObject* a1 = GameObject::Create("a1", &a->transform());
  GameObject* a2 = GameObject::Create("a2", &a->transform());
  a1->AddComponent<Journal>(log, "a1");
  a2->AddComponent<Journal>(log, "a2");
  Journal* onB = b->AddComponent<Journal>(log, "b");
  SceneManager::AddToBuild("Next", [&](Scene&) { GameObject::Create("n")->AddComponent<Journal>(log, "n"); }, 1);
  struct Step {
    const char* what;
    std::function<void()> change;
  } steps[] = {
      {"nothing", [] {}},
      {"a component added", [&] { a->AddComponent<Journal>(log, "a"); }},
      {"another kind added first", [&] { b->AddComponent<Plain>(); }},
      {"a root made", [&] { GameObject::Create("c")->AddComponent<Journal>(log, "c"); }},
      {"a child made", [&] { GameObject::Create("b1", &b->transform())->AddComponent<Journal>(log, "b1"); }},
      {"a subtree deactivated", [&] { a->SetActive(false); }},
      {"a subtree activated", [&] { a->SetActive(true); }},
      {"a child reordered", [&] { a2->transform().SetSiblingIndex(0); }},
      {"a root reordered", [&] { b->transform().SetSiblingIndex(0); }},
      {"a child moved", [&] { a2->transform().SetParent(&b->transform()); }},
      {"a child made a root", [&] { a1->transform().SetParent(nullptr); }},
      {"a grandchild made", [&] { GameObject::Create("b11", &b->transform().GetChild(0)->gameObject()->transform())->AddComponent<Journal>(log, "b11"); }},
      {"a grandchild deactivated", [&] { b->transform().GetChild(0)->GetChild(0)->gameObject()->SetActive(false); }},
      {"a component added deep down", [&] { b->transform().GetChild(0)->gameObject()->AddComponent<Journal>(log, "b1'"); }},
      {"a component destroyed", [&] { Object::Destroy(onB); }},
      {"a subtree moved into another tree", [&] { b->transform().GetChild(0)->SetParent(&a->transform()); }},
      {"an object destroyed", [&] { Object::Destroy(a2); }},
      {"a root destroyed", [&] { Object::Destroy(GameObject::Find("c")); }},
      {"kept through loads", [&] {
         GameObject::DontDestroyOnLoad(a);
         persistent = a->scene();
       }},
      {"a scene loaded in place of the others", [&] {
         SceneManager::LoadScene("Next");
         Frame();
       }},
      {"frames run", [&] { Frame(); }},
  };
  for (const auto& step : steps) {
    (void)GameObject::ObjectsOfType<Journal>(false);
    (void)GameObject::ObjectsOfType<Journal>(true);
    step.change();
    EXPECT_EQ(GameObject::ObjectsOfType<Journal>(false), fresh(false)) << step.what;
    EXPECT_EQ(GameObject::ObjectsOfType<Journal>(true), fresh(true)) << step.what;
    EXPECT_EQ(GameObject::FindObjectsOfType<Journal>(true), fresh(true)) << step.what;
  }
  EXPECT_FALSE(fresh(false).empty());
}

// The passes skip a component only when its class has none of the pass's hook: one from a
// base class, or one the engine cannot see (private), still runs, in execution order.
TEST_F(ObjectsTest, PassesSkipOnlyComponentsWithoutTheirHook) {
  struct NoHooks : Component {};
  struct LateOnly : Component {
    explicit LateOnly(Strings& s) : out(s) {}
    void LateUpdate() override { out.push_back("late.LateUpdate"); }
    void OnApplicationPause(bool) override { out.push_back("late.Pause"); }
    Strings& out;
  };
  struct InheritsLate : LateOnly {
    using LateOnly::LateOnly;
  };
  class HiddenUpdate : public Component {
   public:
    explicit HiddenUpdate(Strings& s) : out(s) {}

   private:
    void Update() override { out.push_back("hidden.Update"); }
    Strings& out;
  };
  struct PausesOnly : Component {
    explicit PausesOnly(Strings& s) : out(s) {}
    void OnApplicationPause(bool) override { out.push_back("plain.Pause"); }
    Strings& out;
  };
  static_assert(FramePassesOf<NoHooks>() == 0);
  static_assert(FramePassesOf<LateOnly>() == kLateUpdatePass);
  static_assert(FramePassesOf<InheritsLate>() == kLateUpdatePass);
  static_assert(FramePassesOf<HiddenUpdate>() == kUpdatePass);
  static_assert(FramePassesOf<Journal>() == (kUpdatePass | kLateUpdatePass));
  GameObject* o = GameObject::Create("o");
  o->AddComponent<NoHooks>();
  o->AddComponent<Journal>(log, "j");
  o->AddComponent<PausesOnly>(log);
  o->AddComponent<InheritsLate>(log);
  o->AddComponent<HiddenUpdate>(log);
  Frame();
  EXPECT_EQ(log, (Strings{"j.Awake", "j.OnEnable", "j.Start", "j.Update", "hidden.Update", "j.LateUpdate",
                          "late.LateUpdate"}));
  log.clear();
  engine->SetApplicationPause(true);
  EXPECT_EQ(log, (Strings{"plain.Pause", "late.Pause"}));
}

// The kept answer of a cast is the class's own: bases, other branches, a cross-cast to an
// interface (also one placed before the Component, which lies below the component's own
// address), and the same classes asked again.
TEST_F(ObjectsTest, AComponentCastAnswersAsDynamicCastForEveryClassAskedTwice) {
  struct Listener {
    virtual ~Listener() = default;
  };
  struct Base : Component {};
  struct Left : Base {};
  struct Right : Base, Listener {};
  struct Other : Component {};
  struct Behind : Listener, Left {};
  GameObject* o = GameObject::Create("o");
  std::vector<Component*> all = {o->AddComponent<Base>(),  o->AddComponent<Left>(),  o->AddComponent<Right>(),
                                 o->AddComponent<Other>(), o->AddComponent<Behind>(), o->AddComponent<Journal>(log, "j")};
  for (int round = 0; round < 2; ++round)
    for (Component* c : all) {
      EXPECT_EQ(ComponentCast<Base>(c), dynamic_cast<Base*>(c));
      EXPECT_EQ(ComponentCast<Left>(c), dynamic_cast<Left*>(c));
      EXPECT_EQ(ComponentCast<Right>(c), dynamic_cast<Right*>(c));
      EXPECT_EQ(ComponentCast<Behind>(c), dynamic_cast<Behind*>(c));
      EXPECT_EQ(ComponentCast<Listener>(c), dynamic_cast<Listener*>(c));
      EXPECT_EQ(ComponentCast<Journal>(c), dynamic_cast<Journal*>(c));
    }
  EXPECT_EQ(ComponentCast<Base>(nullptr), nullptr);
  EXPECT_EQ(o->GetComponent<Right>(), all[2]);
  EXPECT_EQ(o->GetComponent<Listener>(), dynamic_cast<Listener*>(all[2]));
}

// Many classes, each asked in turn, round after round: spread over the table's pairs of
// places by their hash, some pairs are wanted by three or more of them (each of those
// asks finds both places taken and goes to the map behind), others by two (a swap) or one.
// Whichever place or the map answers, the answer is dynamic_cast's.
template <int N>
struct Numbered : std::conditional_t<N % 3 == 0, Journal, Component> {
  template <class... Args>
  explicit Numbered(Args&&... args) : std::conditional_t<N % 3 == 0, Journal, Component>(std::forward<Args>(args)...) {}
};
template <int... N>
std::vector<Component*> AddNumbered(GameObject& o, Strings& log, std::integer_sequence<int, N...>) {
  std::vector<Component*> all;
  auto add = [&]<int K>() {
    if constexpr (K % 3 == 0)
      all.push_back(o.AddComponent<Numbered<K>>(log, "j"));
    else
      all.push_back(o.AddComponent<Numbered<K>>());
  };
  // A list, not a fold: a fold of hundreds is as many nested expressions, past clang's limit.
  const int added[] = {(add.template operator()<N>(), 0)...};
  (void)added;
  return all;
}

TEST_F(ObjectsTest, AComponentCastAnswersAsDynamicCastAmongManyClasses) {
  GameObject* o = GameObject::Create("o");
  const std::vector<Component*> all = AddNumbered(*o, log, std::make_integer_sequence<int, 200>{});
  for (int round = 0; round < 3; ++round)
    for (Component* c : all) {
      ASSERT_EQ(ComponentCast<Journal>(c), dynamic_cast<Journal*>(c));
      ASSERT_EQ(ComponentCast<Numbered<7>>(c), dynamic_cast<Numbered<7>*>(c));
    }
}

}  // namespace
}  // namespace ht::test
