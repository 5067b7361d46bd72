// Internal parts of the engine shared by its source files; game code never includes this.
#pragma once

#include <algorithm>
#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/kept_copies.h"
#include "platform/engine/scene.h"
#include "platform/engine/sequence.h"

namespace ht {

// Object hooks, the per-frame component list and the release of destroyed objects.
class Lifecycle {
 public:
  // framePasses: the FramePass hooks the component's class has of its own.
  void Register(Component* component, uint8_t framePasses);
  // Creation batches (scene builds, prefabs): Awake/OnEnable wait until the batch ends.
  void BeginBatch() { ++batchDepth; }
  void EndBatch();
  bool inBatch() const { return batchDepth > 0; }
  void NoteCreated(GameObject* object) {
    if (batchDepth == 0) return;
    object->madeInBatch = true;
    batchObjects.push_back(object);
  }
  // In a batch, a component enabled, disabled or added, or an object whose activity
  // changed, on an object the batch did not make: its hooks wait for the batch's end too,
  // which walks only the objects it made otherwise.
  void NoteChangedInBatch(Component& component) {
    if (component.owner != nullptr && !component.owner->madeInBatch) NoteBatchChange(nullptr, &component);
  }
  void NoteChangedInBatch(GameObject& object) {
    if (!object.madeInBatch) NoteBatchChange(&object, nullptr);
  }

  void Activate(GameObject& object);    // subtree entered the active hierarchy
  void Deactivate(GameObject& object);  // subtree left it
  void AwakenAndEnable(Component& component);
  void Disable(Component& component);
  void DestroyObject(GameObject& object);
  void DestroyComponent(Component& component);
  void Bury(std::shared_ptr<Object> object) { graveyard.push_back(std::move(object)); }

  void RunPendingStarts();
  // A component was enabled, or its object entered the active hierarchy: it may start at
  // the next pass (see mayStart), or, started, be called again by the passes that set it
  // aside (only this and a start make a component callable that was not).
  void NoteMayStart(Component& component) {
    if (!component.started) {
      if (!component.IsDestroyed()) mayStart.push_back(&component);
    } else if (component.passesSetAside) {
      TakeBack(component);
    }
  }
  // Active, enabled and started components whose class has one of the passes' hooks:
  // call(component) for each (any callable: the per-frame passes call hundreds of
  // components a frame, each without a call through a std::function).
  template <class Call>
  void ForEachLive(uint8_t passes, const Call& call);
  void EndOfFrame();

 private:
  struct Entry {
    std::weak_ptr<Object> weak;
    Component* component;  // null (and weak empty): dropped, awaiting the list's compaction
    int order;             // the component's registeredOrder
    uint8_t passes;        // FramePass bits
    uint64_t place;        // the component's registration: with order, its place in a list
  };
  // Every list is in (order, place) order: a component's entry is found by one search.
  static bool Before(const Entry& e, int order, uint64_t place) {
    return e.order < order || (e.order == order && e.place < place);
  }
  static size_t PlaceOf(const std::vector<Entry>& list, int order, uint64_t place) {
    return size_t(std::lower_bound(list.begin(), list.end(), std::pair{order, place},
                                   [](const Entry& e, const auto& key) { return Before(e, key.first, key.second); }) -
                  list.begin());
  }
  uint64_t registrations = 0;
  std::vector<Entry> components;
  // The entries of each per-frame pass (FixedUpdate, Update, LateUpdate), in the same
  // order as in `components`, of only the components that may be called: started, not
  // paused, and not set aside. Most components have none of these hooks, most of a
  // match's that have are paused (idle pooled effects) or on inactive pooled objects, and
  // each pass walks only the few it may call. A pass that finds one it may not call now
  // (inactive, disabled, destroyed) sets it aside, out of every pass's list, until it is
  // enabled or activated again (NoteMayStart), so each is looked at once, not every frame.
  std::array<std::vector<Entry>, 3> byPass;
  // How many registered components have each pass's hook: its list has room for all of
  // them, so that more becoming callable than ever before takes no memory in a frame.
  std::array<size_t, 3> withPass{};
  // Puts the component in, or takes it out of, the lists of its passes as its state asks.
  void Refile(Component& component);
  void TakeBack(Component& component) {
    component.passesSetAside = false;
    Refile(component);
    ReachCopies(component);
  }
  void SetAside(Component& component) {
    component.passesSetAside = true;
    Refile(component);
  }
  // A component that may be called again joins the copies the running passes walk too,
  // where it is missing: the pass calls it when its place is still to come.
  void ReachCopies(const Component& component);
  // The pass bit of each of byPass's lists.
  static constexpr uint8_t kPassBits[3] = {kFixedUpdatePass, kUpdatePass, kLateUpdatePass};
  static int PassIndex(uint8_t passes) {
    return passes == kFixedUpdatePass ? 0 : passes == kUpdatePass ? 1 : passes == kLateUpdatePass ? 2 : -1;
  }
  static void InsertInOrder(std::vector<Entry>& list, Entry entry);
 public:
  // Component::PauseFramePasses and ResumeFramePasses: the component's entries in the
  // passes' lists, and (resuming) in the copies the running passes walk. False when the
  // component is in no list.
  bool SetFramePassesPaused(Component& component, bool paused);

 private:
  // The entry of a component in a list, or null.
  static Entry* Find(std::vector<Entry>& list, const Component& component);
  // The entries whose component has not started, in the same order as in `components`
  // (a component never starts twice, so the start passes, twice a frame, walk only
  // these). A start pass walks the list in place: components registered while it runs
  // wait in registeredInStart and join the list when it ends.
  std::vector<Entry> unstarted;
  std::vector<Entry> registeredInStart;
  bool inStartPass = false;
  // A component starts once it is awake, enabled and in the active hierarchy, and only
  // becoming registered, woken, enabled or active makes one so (deactivating or destroying
  // makes none ready). Each of those notes the component here, so a pass (twice a frame)
  // looks only at the noted ones, in the list's order, instead of at every component of
  // every pooled or hidden object: every unstarted component that is ready was noted
  // since the last pass looked at it. What a Start makes ready further along the list is
  // started in the same pass, as a walk of the whole list would reach it; what it makes
  // ready before its own place waits for the next pass.
  std::vector<Component*> mayStart;
  std::vector<Component*> mayStartTaken;  // the pass's own, kept storage
  std::vector<size_t> startPlaces;        // a min-heap of places in `unstarted`
  // The component's place in `unstarted`.
  std::optional<size_t> UnstartedPlace(const Component& component) const;
  void AddUnstarted(Entry entry);
  // Each running pass walks the list as the pass began (components made during a pass
  // wait for the next one): the list itself while it stands still (a registration during
  // the pass waits to join it: see settleLater), or a copy made before it changes under
  // the pass (copy on write, so a pass over an unchanged list copies nothing). The
  // copies are kept, one per nesting depth, so a frame's passes allocate nothing once
  // warm.
  std::deque<std::vector<Entry>> passCopies;  // a deque: growing keeps outer copies in place
  std::vector<const std::vector<Entry>*> passLists;  // per depth: what that pass walks
  std::vector<const std::vector<Entry>*> passSources;  // per depth: the list it began on
  size_t passDepth = 0;
  struct Snapshot {
    Snapshot(Lifecycle& l, const std::vector<Entry>& list) : owner(l), depth(l.BeginPass(list)) {}
    ~Snapshot() {
      --owner.passDepth;
      if (owner.settleLater) owner.Settle();
    }
    // Indexed by the caller: a change of the lists during the pass may move it to its copy.
    const std::vector<Entry>& entries() const { return *owner.passLists[depth]; }
    Lifecycle& owner;
    size_t depth;
  };
  size_t BeginPass(const std::vector<Entry>& list) {
    if (settleLater) Settle();  // a pass begun now walks the lists as they are
    if (passCopies.size() <= passDepth) passCopies.resize(passDepth + 1);
    if (passLists.size() <= passDepth) passLists.resize(passDepth + 1);
    if (passSources.size() <= passDepth) passSources.resize(passDepth + 1);
    passLists[passDepth] = &list;
    passSources[passDepth] = &list;
    return passDepth++;
  }
  // Before the lists change: each running pass that walks one keeps what it held.
  void KeepPassLists() {
    for (size_t d = 0; d < passDepth; ++d) {
      const std::vector<Entry>* list = passLists[d];
      const bool live = list == &components || list == &byPass[0] || list == &byPass[1] || list == &byPass[2];
      if (live) {
        // Room for as many as the list itself has room for: a copy grows only when the
        // list has (a match's views make the lists longer as its fights grow).
        if (passCopies[d].capacity() < list->size()) passCopies[d].reserve(list->capacity());
        passCopies[d].assign(list->begin(), list->end());
        passLists[d] = &passCopies[d];
      }
    }
  }
  // A component registered while running passes walk the passes' lists themselves (the
  // Update pass most often: a match's views are made in its first component) joins them
  // only once started, so they stand still for it. The running passes walk the lists as
  // the registration found them: pauses asked meanwhile wait, in the order they came,
  // until the passes end or another begins (Settle), so those passes still call a
  // component paused since; a resume is also made at once. A pass that walks
  // `components` is copied at once instead: that list takes the entry as it is registered.
  struct Paused {
    std::weak_ptr<Object> weak;
    Component* component;
    bool paused;
  };
  bool settleLater = false;
  std::vector<Paused> pausedInPass;
  void Settle();
  std::vector<GameObject*> batchObjects;
  // What changed in the batch on objects made before it, in the order it came: each is
  // brought to the hooks its state asks for when the batch ends (a change undone within
  // the batch asks for none). Destroyed in the batch, it is buried until the frame ends.
  struct BatchChange {
    GameObject* object;    // its activity changed; or
    Component* component;  // enabled, disabled or added
  };
  std::vector<BatchChange> batchChanges;
  // Out of line: a prefab's build attaches every component of its objects in a batch,
  // and only the rare change to an older object is noted.
  [[gnu::noinline]] void NoteBatchChange(GameObject* object, Component* component);
  void ApplyBatchChanges();
  std::vector<std::shared_ptr<Object>> graveyard;
  // The components destroyed since the last end of frame. When the components freed
  // since then (Component::ReleasedCount) are exactly those of them that have gone, the
  // end of frame finds their entries by order and id (each list is in that order: by
  // order, then by registration, and ids grow with creation) instead of asking every
  // entry whether it has expired (which reads every component). A found entry lets go
  // of its component's block at once. The passes' lists are compacted then; in
  // `components` and `unstarted` the entry stays, dropped (it keeps its order and id, so
  // the list stays in order, and the walks pass over it as over an expired one), until
  // an eighth of the list is dropped or the list would need more room.
  struct Buried {
    std::weak_ptr<Object> weak;
    const Component* component;
    int order;
    uint64_t place;
    bool started;
  };
  std::vector<Buried> buried;
  std::vector<Buried> gone;
  uint64_t releasedAtPrune = 0;
  void NoteBuried(Component& component) {
    buried.push_back({component.weak_from_this(), &component, component.registeredOrder, component.registration,
                      component.started});
  }
  size_t droppedInComponents = 0, droppedInUnstarted = 0;
  // Drops gone's entry from the list: its place, or none when the list has none.
  static std::optional<size_t> Drop(std::vector<Entry>& list, const Buried& gone);
  static void Compact(std::vector<Entry>& list, size_t from);  // the dropped entries from `from` on
  static void InsertMakingRoom(std::vector<Entry>& list, size_t& dropped, Entry entry);
  int batchDepth = 0;
  // The lists the hooks walk as they were when the walk began (a hook may add, remove or
  // destroy components and children); their storage is kept, so making and ending
  // objects allocates no copies once warm.
  KeptCopies<std::shared_ptr<Component>> componentCopies;
  KeptCopies<std::shared_ptr<GameObject>> childCopies;
  KeptCopies<GameObject*> batchCopies;
  KeptCopies<BatchChange> batchChangeCopies;
};

template <class Call>
void Lifecycle::ForEachLive(uint8_t passes, const Call& call) {
  // One thread: an entry that has not expired is alive while it is read. No reference
  // is taken for the call either (two atomic operations per component): a component
  // destroyed during the pass, by its own call or another's, is kept in the graveyard
  // until the frame ends (every destruction, scene unloads too, buries what it lets
  // go), so it stays alive through its call.
  const int one = PassIndex(passes);
  if (one < 0) {
    Snapshot snapshot(*this, components);
    // Only a call changes what the pass walks (a move to the copy with the same entries
    // in the same places): the list is read again after each call alone.
    const Entry* entries = snapshot.entries().data();
    size_t count = snapshot.entries().size();
    for (size_t i = 0; i < count; ++i) {
      const Entry& entry = entries[i];
      if (passes != kEveryPass && (entry.passes & passes) == 0) continue;
      if (entry.weak.expired()) continue;
      Component& c = *entry.component;
      if (!c.started || !c.isActiveAndEnabled()) continue;
      call(c);
      entries = snapshot.entries().data();
      count = snapshot.entries().size();
    }
    return;
  }
  Snapshot snapshot(*this, byPass[size_t(one)]);
  // A call, or setting one aside, may take entries out of the list walked or put some in
  // (a pause, a resume, an activation): the walk goes on after the place of the entry it
  // was at, which is where it stood when the list is unchanged there.
  const std::vector<Entry>* list = &snapshot.entries();
  const Entry* at = list->data();
  while (at != list->data() + list->size()) {
    const Entry* const first = list->data();
    const int order = at->order;
    const uint64_t place = at->place;
    // The end of frame leaves no expired entry in the passes' lists: while no component
    // was freed since, none is, and the entry's control block (a cache line of its own
    // for most components) is not read.
    if (Component::ReleasedCount() == releasedAtPrune || !at->weak.expired()) {
      Component& c = *at->component;  // started: the lists hold no other
      if (c.isActiveAndEnabled())
        call(c);
      else
        SetAside(c);
    }
    list = &snapshot.entries();
    if (list->data() == first && at < list->data() + list->size() && at->place == place)
      ++at;
    else
      at = list->data() + PlaceOf(*list, order, place + 1);
  }
}

class SceneSystem {
 public:
  SceneSystem();
  int AddToBuild(std::string name, SceneBuilder builder, int loadFrames);
  std::optional<int> IndexOf(std::string_view name) const;
  int buildCount() const { return static_cast<int>(build.size()); }
  void RequestSingle(int index) { pendingSingle = index; }
  std::shared_ptr<AsyncOperation> StartLoad(int index, LoadSceneMode mode);
  std::shared_ptr<AsyncOperation> StartUnload(Scene* scene);
  void Process();  // once per frame, before the phases
  void UnloadEverything();

  Scene* active = nullptr;
  Scene* buildTarget = nullptr;
  std::vector<std::shared_ptr<Scene>> loaded;
  std::shared_ptr<Scene> persistent;  // objects kept through single loads
  Signal<Scene*, LoadSceneMode> loadedSignal;
  Signal<Scene*> unloadedSignal;
  Signal<Scene*, Scene*> activeChangedSignal;

  Scene* DefaultSceneFor() const { return buildTarget != nullptr ? buildTarget : active; }
  void SetActive(Scene* scene);

 private:
  struct BuildEntry {
    std::string name;
    SceneBuilder builder;
    int loadFrames;
  };
  struct Load {
    std::shared_ptr<AsyncOperation> operation;
    int index;
    LoadSceneMode mode;
    int frames = 0;
  };
  struct Unload {
    std::shared_ptr<AsyncOperation> operation;
    std::shared_ptr<Scene> scene;
  };
  Scene* Build(int index, LoadSceneMode mode);
  void UnloadNow(const std::shared_ptr<Scene>& scene, bool moveActive = true);
  std::vector<BuildEntry> build;
  std::optional<int> pendingSingle;
  std::vector<Load> loads;
  std::vector<Unload> unloads;
  std::vector<std::shared_ptr<Scene>> released;
  friend class Engine;
};

struct SequenceRun {
  Ref<Component> owner;
  const Component* ownerKey = nullptr;
  Sequence root;
  bool stopped = false;
  bool running = false;
  bool finished = false;
};

class SequenceScheduler {
 public:
  SequenceHandle Start(Component& owner, Sequence sequence);
  void Stop(const SequenceHandle& handle);
  void StopOwnedBy(const Component* owner);
  void StopAll();
  void Tick(FramePhase phase);
  int64_t NextSerial() { return ++serial; }
  size_t runningCount() const;

  void Invoke(Component& owner, std::string name, double dueTime);
  void CancelInvoke(const Component* owner, std::optional<std::string_view> name);
  bool IsInvoking(const Component* owner, std::string_view name) const;

 private:
  void Advance(SequenceRun& run, FramePhase phase);
  bool IsReady(const Sequence::Wait& wait, FramePhase phase) const;
  void Kill(const std::shared_ptr<SequenceRun>& run);
  void Compact();
  void RunDueInvokes();
  struct PendingInvoke {
    Ref<Component> owner;
    const Component* ownerKey;
    std::string name;
    double due;
    int64_t serial;
  };
  std::vector<std::shared_ptr<SequenceRun>> runs;
  // The runs a walk visits (a step may start or stop others) and the dead ones a
  // compaction destroys, in storage kept from frame to frame.
  KeptCopies<std::shared_ptr<SequenceRun>> runCopies;
  std::vector<PendingInvoke> invokes;
  // The due calls a run of RunDueInvokes takes out of `invokes`, in storage kept.
  KeptCopies<PendingInvoke> dueCopies;
  int64_t serial = 0;
  int64_t phaseStartSerial = 0;
};

}  // namespace ht
