// Object hooks in the engine's order, the ordered per-frame component list and the
// deferred release of destroyed objects.
#include <algorithm>
#include <cstdint>
#include <optional>

#include "platform/engine/engine_internal.h"
#include "platform/engine/tween.h"

namespace ht {

void Lifecycle::InsertInOrder(std::vector<Entry>& list, Entry entry) {
  const int order = entry.order;
  list.insert(std::upper_bound(list.begin(), list.end(), order, [](int o, const Entry& e) { return o < e.order; }),
              std::move(entry));
}

void Lifecycle::Register(Component* component, uint8_t framePasses) {
  const int order = component->ExecutionOrder();
  component->registeredOrder = order;
  component->registration = ++registrations;
  component->passBits = framePasses;
  if (!settleLater && passDepth > 0) {
    bool walksList = false, walksComponents = false;
    for (size_t d = 0; d < passDepth; ++d) {
      walksComponents = walksComponents || passLists[d] == &components;
      walksList = walksList || passLists[d] != &passCopies[d];
    }
    if (walksComponents)
      KeepPassLists();  // its list takes the entry now
    else
      settleLater = walksList;
  }
  for (size_t i = 0; i < byPass.size(); ++i)
    if ((framePasses & kPassBits[i]) != 0 && ++withPass[i] > byPass[i].capacity())
      byPass[i].reserve(std::max(withPass[i], 2 * byPass[i].capacity()));
  Entry entry{component->weak_from_this(), component, order, framePasses, component->registration};
  if (inStartPass)
    registeredInStart.push_back(entry);
  else
    AddUnstarted(entry);
  InsertMakingRoom(components, droppedInComponents, std::move(entry));
}

void Lifecycle::Settle() {
  // The copies the running passes would have taken at the first registration: their
  // lists have changed only by resumes since, which the copies would have had too.
  KeepPassLists();
  settleLater = false;
  for (const Paused& p : pausedInPass)
    if (!p.weak.expired()) {
      p.component->passesPaused = p.paused;
      Refile(*p.component);
    }
  pausedInPass.clear();
}

Lifecycle::Entry* Lifecycle::Find(std::vector<Entry>& list, const Component& component) {
  const size_t at = PlaceOf(list, component.registeredOrder, component.registration);
  if (at == list.size() || list[at].component != &component) return nullptr;
  return &list[at];
}

void Lifecycle::Refile(Component& component) {
  if (component.passBits == 0) return;
  const bool callable = component.started && !component.passesPaused && !component.passesSetAside &&
                        !component.IsDestroyed() && component.registration != 0;
  if (callable == component.inPassLists) return;
  component.inPassLists = callable;
  const int order = component.registeredOrder;
  const uint64_t place = component.registration;
  for (size_t i = 0; i < byPass.size(); ++i) {
    if ((component.passBits & kPassBits[i]) == 0) continue;
    std::vector<Entry>& list = byPass[i];
    const size_t at = PlaceOf(list, order, place);
    const bool there = at < list.size() && list[at].component == &component;
    if (callable && !there)
      list.insert(list.begin() + ptrdiff_t(at),
                  Entry{component.weak_from_this(), &component, order, component.passBits, place});
    else if (!callable && there)
      list.erase(list.begin() + ptrdiff_t(at));
  }
}

void Lifecycle::ReachCopies(const Component& component) {
  if (!component.inPassLists) return;
  for (size_t d = 0; d < passDepth; ++d) {
    if (passLists[d] != &passCopies[d]) continue;
    for (size_t i = 0; i < byPass.size(); ++i) {
      if (passSources[d] != &byPass[i] || (component.passBits & kPassBits[i]) == 0) continue;
      std::vector<Entry>& copy = passCopies[d];
      const size_t at = PlaceOf(copy, component.registeredOrder, component.registration);
      if (at == copy.size() || copy[at].component != &component)
        copy.insert(copy.begin() + ptrdiff_t(at), *Find(byPass[i], component));
    }
  }
}

bool Lifecycle::SetFramePassesPaused(Component& component, bool paused) {
  // `components` holds every registered component.
  if (Find(components, component) == nullptr) return false;
  if (settleLater) {
    pausedInPass.push_back({component.weak_from_this(), &component, paused});
    if (paused) return true;
  }
  component.passesPaused = paused;
  Refile(component);
  // A running pass that walks a copy of its list calls it from its place on, as it
  // would have had it never paused; pausing takes effect there from the next pass.
  if (!paused) ReachCopies(component);
  return true;
}

void Lifecycle::AddUnstarted(Entry entry) {
  Component* component = entry.component;
  InsertMakingRoom(unstarted, droppedInUnstarted, std::move(entry));
  if (component != nullptr) NoteMayStart(*component);
}

void Lifecycle::EndBatch() {
  if (--batchDepth > 0) return;
  auto objects = batchCopies.Of(batchObjects);
  batchObjects.clear();
  for (GameObject* object : objects) {
    // From here on, a batch opened by a hook notes what it changes on this one.
    object->madeInBatch = false;
    if (object->IsDestroyed() || !object->activeInHierarchy()) continue;
    auto list = componentCopies.Of(object->components);
    for (const auto& c : list)
      if (!c->IsDestroyed()) AwakenAndEnable(*c);
  }
  if (!batchChanges.empty()) ApplyBatchChanges();
}

void Lifecycle::NoteBatchChange(GameObject* object, Component* component) {
  batchChanges.push_back({object, component});
}

void Lifecycle::ApplyBatchChanges() {
  // Each call below answers the state as it is now, and calls nothing already called:
  // a thing changed twice, or also made or changed through its parent, hears it once.
  auto changes = batchChangeCopies.Of(batchChanges);
  batchChanges.clear();
  for (const BatchChange& change : changes) {
    if (GameObject* object = change.object) {
      if (object->IsDestroyed()) continue;
      if (object->activeInHierarchy())
        Activate(*object);
      else
        Deactivate(*object);
      continue;
    }
    Component& component = *change.component;
    if (component.IsDestroyed() || component.owner == nullptr) continue;
    // Awoken as its object's components are when it is active, enabled or not.
    if (component.owner->activeInHierarchy()) AwakenAndEnable(component);
    if (!component.IsDestroyed() && !component.isActiveAndEnabled()) Disable(component);
  }
}

void Lifecycle::AwakenAndEnable(Component& component) {
  std::shared_ptr<Object> keep = component.shared_from_this();
  if (!component.awoken) {
    component.awoken = true;
    NoteMayStart(component);
    component.Awake();
  }
  if (component.IsDestroyed() || !component.isActiveAndEnabled() || component.enableCalled) return;
  // Enabled again, it is asked again: whatever it paused for may have changed meanwhile.
  if (component.framePassesPaused) component.SetFramePassesPaused(false);
  component.enableCalled = true;
  component.OnEnable();
}

void Lifecycle::Disable(Component& component) {
  if (!component.enableCalled) return;
  component.enableCalled = false;
  component.OnDisable();
}

void Lifecycle::Activate(GameObject& object) {
  if (object.IsDestroyed() || !object.activeSelf()) return;
  std::shared_ptr<Object> keep = object.shared_from_this();
  auto list = componentCopies.Of(object.components);
  for (const auto& c : list) {
    if (c->IsDestroyed() || !object.activeInHierarchy()) continue;
    AwakenAndEnable(*c);
  }
  auto children = childCopies.Of(object.transform().children);
  for (const auto& child : children)
    if (object.activeInHierarchy()) Activate(*child);
}

void Lifecycle::Deactivate(GameObject& object) {
  std::shared_ptr<Object> keep = object.shared_from_this();
  auto list = componentCopies.Of(object.components);
  for (const auto& c : list) {
    Engine::Current().sequences().StopOwnedBy(c.get());
    if (!c->IsDestroyed()) Disable(*c);
  }
  auto children = childCopies.Of(object.transform().children);
  for (const auto& child : children)
    if (child->activeSelf()) Deactivate(*child);
}

void Lifecycle::DestroyComponent(Component& component) {
  if (component.destroyed) return;
  std::shared_ptr<Object> keep = component.shared_from_this();
  auto& engine = Engine::Current();
  engine.sequences().StopOwnedBy(&component);
  engine.sequences().CancelInvoke(&component, std::nullopt);
  Disable(component);
  component.destroyed = true;
  if (component.owner != nullptr)
    GameObject::NoteTreeChange(*component.owner);
  else
    GameObject::NoteTreeChange();
  if (component.awoken) component.OnDestroy();
  engine.tweens().KillLinkedTo(&component);
  NoteBuried(component);
  if (GameObject* owner = component.owner) {
    auto& list = owner->components;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.get() == &component; });
    if (it != list.end()) {
      list.erase(it);
      ++owner->componentsChanged;
    }
    GameObject::NoteTreeChange(*owner);
  }
  Bury(keep);
}

void Lifecycle::DestroyObject(GameObject& object) {
  if (object.destroyed) return;
  std::shared_ptr<Object> keep = object.shared_from_this();
  auto& engine = Engine::Current();
  if (object.activeInHierarchy()) Deactivate(object);
  // Children go first, so that a parent's OnDestroy still finds its components but
  // never a half-destroyed child.
  auto children = childCopies.Of(object.transform().children);
  for (const auto& child : children) DestroyObject(*child);
  object.destroyed = true;
  object.transform().staleness = Transform::kStaleForGood;  // composed afresh at each read from now on (see ComposeWorld)
  object.RefreshActive();
  GameObject::NoteHierarchyChange();
  GameObject::NoteSubtreeChange(GameObject::TreeRootOfDying(object));
  auto list = componentCopies.Of(object.components);
  for (const auto& c : list) {
    engine.sequences().StopOwnedBy(c.get());
    engine.sequences().CancelInvoke(c.get(), std::nullopt);
    c->destroyed = true;
    NoteBuried(*c);
    GameObject::NoteTreeChange();
    GameObject::NoteSubtreeChange(GameObject::TreeRootOfDying(object));
    if (c->awoken) c->OnDestroy();
    engine.tweens().KillLinkedTo(c.get());
  }
  engine.tweens().KillLinkedTo(&object);
  Transform* parent = object.transform().parent();
  auto& siblings = parent != nullptr ? parent->children : object.scene()->roots;
  auto it = std::find_if(siblings.begin(), siblings.end(), [&](const auto& o) { return o.get() == &object; });
  if (it != siblings.end()) {
    const size_t was = static_cast<size_t>(it - siblings.begin());
    siblings.erase(it);
    if (parent != nullptr) parent->LinkAt(was);
    object.transform().nextSibling = nullptr;
  }
  GameObject::NoteTreeChange();
  GameObject::NoteSubtreeChange(GameObject::TreeRootOfDying(object));
  Bury(keep);
}

std::optional<size_t> Lifecycle::UnstartedPlace(const Component& component) const {
  const size_t at = PlaceOf(unstarted, component.registeredOrder, component.registration);
  if (at == unstarted.size() || unstarted[at].component != &component || unstarted[at].weak.expired())
    return std::nullopt;
  return at;
}

void Lifecycle::RunPendingStarts() {
  // Start may create components; those get their Start in a later pass. (The engine
  // runs no pass inside another; were one asked for, it would find nothing new.)
  if (inStartPass || mayStart.empty()) return;
  inStartPass = true;
  // What is noted from here on (by the Starts) is for the next pass, and for this one
  // where it lies further along the list than the Start that made it ready.
  std::swap(mayStart, mayStartTaken);
  mayStart.clear();
  const auto later = [](size_t a, size_t b) { return a > b; };
  startPlaces.clear();
  for (const Component* c : mayStartTaken)
    if (!c->started)
      if (const std::optional<size_t> at = UnstartedPlace(*c)) startPlaces.push_back(*at);
  mayStartTaken.clear();
  std::make_heap(startPlaces.begin(), startPlaces.end(), later);
  bool anyStarted = false;
  size_t last = SIZE_MAX;
  while (!startPlaces.empty()) {
    std::pop_heap(startPlaces.begin(), startPlaces.end(), later);
    const size_t at = startPlaces.back();
    startPlaces.pop_back();
    if (at == last) continue;
    last = at;
    // One thread: an entry that has not expired is alive; a reference is taken only for
    // its Start.
    if (unstarted[at].weak.expired()) continue;
    Component& c = *unstarted[at].component;
    if (c.started || !c.awoken || !c.isActiveAndEnabled()) continue;
    const size_t notedBefore = mayStart.size();
    {
      auto alive = unstarted[at].weak.lock();
      c.started = true;
      c.Start();
      Refile(c);  // the passes' lists take it now that it may be called
    }
    anyStarted = true;
    // A started component's entry is dropped at once (its weak reference would keep
    // the component's block from reuse); the list is compacted after the pass.
    unstarted[at].weak.reset();
    unstarted[at].component = nullptr;
    ++droppedInUnstarted;
    for (size_t k = notedBefore; k < mayStart.size(); ++k)
      if (!mayStart[k]->started)
        if (const std::optional<size_t> place = UnstartedPlace(*mayStart[k]); place && *place > at) {
          startPlaces.push_back(*place);
          std::push_heap(startPlaces.begin(), startPlaces.end(), later);
        }
  }
  inStartPass = false;
  if (anyStarted && droppedInUnstarted * 8 > unstarted.size()) {
    Compact(unstarted, 0);
    droppedInUnstarted = 0;
  }
  for (Entry& e : registeredInStart) AddUnstarted(std::move(e));
  registeredInStart.clear();
}

std::optional<size_t> Lifecycle::Drop(std::vector<Entry>& list, const Buried& g) {
  const size_t at = PlaceOf(list, g.order, g.place);
  if (at == list.size() || list[at].component != g.component) return std::nullopt;
  list[at].weak.reset();
  list[at].component = nullptr;
  return at;
}

void Lifecycle::Compact(std::vector<Entry>& list, size_t from) {
  list.erase(std::remove_if(list.begin() + ptrdiff_t(from), list.end(), [](const Entry& e) { return e.component == nullptr; }),
             list.end());
}

void Lifecycle::InsertMakingRoom(std::vector<Entry>& list, size_t& dropped, Entry entry) {
  // Dropped entries never make the list grow: it is only as long as the old pruning
  // left it when it would need more room.
  if (dropped > 0 && list.size() == list.capacity()) {
    Compact(list, 0);
    dropped = 0;
  }
  InsertInOrder(list, std::move(entry));
}

void Lifecycle::EndOfFrame() {
  if (settleLater)
    Settle();
  else
    KeepPassLists();
  // A destroyed component never starts, and its block may be freed now.
  std::erase_if(mayStart, [](const Component* c) { return c->IsDestroyed(); });
  graveyard.clear();
  const uint64_t released = Component::ReleasedCount();
  const uint64_t freed = released - releasedAtPrune;
  releasedAtPrune = released;
  // Nothing freed: no entry has expired since the last end of frame (each one that had
  // was dropped then).
  if (freed == 0) {
    buried.clear();
    return;
  }
  gone.clear();
  for (Buried& b : buried)
    if (b.weak.expired()) {
      gone.push_back(std::move(b));
      gone.back().weak.reset();  // its block is let go with its entries
    }
  buried.clear();
  auto byComponent = [](const Buried& a, const Buried& b) { return a.component < b.component; };
  std::sort(gone.begin(), gone.end(), byComponent);
  gone.erase(std::unique(gone.begin(), gone.end(), [](const Buried& a, const Buried& b) { return a.component == b.component; }),
             gone.end());
  // Every component buried here was alive at its burial, after the last end of frame, so
  // when as many of them have gone as were freed, they are the freed ones. Their blocks
  // are not reused while an entry's weak reference holds them, so an address names one.
  if (gone.size() != freed) {
    auto prune = [](std::vector<Entry>& list) {
      list.erase(std::remove_if(list.begin(), list.end(), [](const Entry& e) { return e.weak.expired(); }), list.end());
    };
    prune(components);
    for (auto& list : byPass) prune(list);
    prune(unstarted);
    droppedInComponents = droppedInUnstarted = 0;
    withPass.fill(0);
    for (const Entry& e : components)
      for (size_t i = 0; i < byPass.size(); ++i) withPass[i] += (e.passes & kPassBits[i]) != 0 ? 1 : 0;
    return;
  }
  std::array<size_t, 3> firstInPass;
  firstInPass.fill(SIZE_MAX);
  for (const Buried& g : gone) {
    // Register puts each component in `components`, and a start in each pass's list its
    // class has a hook for (the bits kept there) while it may be called; it stays in
    // `unstarted` until it starts.
    const std::optional<size_t> at = Drop(components, g);
    if (!at) continue;  // never registered: in no list
    ++droppedInComponents;
    const uint8_t bits = components[*at].passes;
    for (size_t i = 0; i < byPass.size(); ++i)
      if ((bits & kPassBits[i]) != 0) {
        --withPass[i];
        if (const std::optional<size_t> in = Drop(byPass[i], g)) firstInPass[i] = std::min(firstInPass[i], *in);
      }
    if (!g.started && Drop(unstarted, g)) ++droppedInUnstarted;
  }
  // The passes' lists (which a pass copies when a component is made during it) are
  // compacted at once, from their first dropped entry on.
  for (size_t i = 0; i < byPass.size(); ++i)
    if (firstInPass[i] != SIZE_MAX) Compact(byPass[i], firstInPass[i]);
  if (droppedInComponents * 8 > components.size()) {
    Compact(components, 0);
    droppedInComponents = 0;
  }
  if (droppedInUnstarted * 8 > unstarted.size()) {
    Compact(unstarted, 0);
    droppedInUnstarted = 0;
  }
}

}  // namespace ht
