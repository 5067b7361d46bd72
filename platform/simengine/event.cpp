#include "platform/simengine/event.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace ht {

EventCollector::~EventCollector() {
  for (EventBase* first : spares_) {
    while (first != nullptr) {
      EventBase* next = first->nextSpare_;
      delete first;
      first = next;
    }
  }
}

void EventCollector::GrowSpares(size_t id) {
  // A game's ids are dense from 0: room for a hundred or so is made at the
  // first event, and only a larger id makes more.
  spares_.resize(std::max<size_t>({id + 1, 2 * spares_.size(), 128}), nullptr);
}

namespace {
std::vector<std::pair<int, detail::SpareEventMaker>>& RaisedEvents() {
  static std::vector<std::pair<int, detail::SpareEventMaker>> types;
  return types;
}
}  // namespace

bool detail::RegisterRaisedEvent(int id, SpareEventMaker make) {
  RaisedEvents().emplace_back(id, make);
  return true;
}

void EventCollector::Stock() {
  stocked_ = true;
  for (const auto& [id, make] : RaisedEvents()) {
    EventBase*& first = SparesOf(id);
    for (int k = 0; k < kStockedSpares; ++k) {
      EventBase* spare = make();
      spare->nextSpare_ = first;
      first = spare;
    }
  }
}

void EventCollector::Swap(EventCollector& other) noexcept {
  std::swap(stocked_, other.stocked_);
  std::swap(tick_, other.tick_);
  std::swap(verified_, other.verified_);
  std::swap(holdsSynced_, other.holdsSynced_);
  std::swap(holdSyncedNext_, other.holdSyncedNext_);
  events_.swap(other.events_);
  spares_.swap(other.spares_);
}

int EventDispatcher::Subscribe(int eventId, Listener listener) {
  const int id = nextId_++;
  // An id below -1 names no event: such a listener is never called.
  if (eventId < -1) return id;
  const size_t i = size_t(eventId + 1);
  if (i >= byEvent_.size()) byEvent_.resize(std::max<size_t>(i + 1, 128));
  byEvent_[i].push_back({id, std::make_shared<const Listener>(std::move(listener))});
  if (eventId != -1) ++typedListeners_;
  // A list of several is delivered from a snapshot: the first levels' room is
  // made as the views subscribe, before a match's first such delivery.
  if (byEvent_[i].size() > 1) MakeSnapshotLevels(kFirstSnapshotLevels);
  return id;
}

void EventDispatcher::MakeSnapshotLevels(size_t levels) {
  // Room for more listeners than a type has in a match, so the views that
  // subscribe as a match goes on do not grow a level mid-match.
  constexpr size_t kSnapshotRoom = 64;
  while (snapshots_.size() < levels) snapshots_.emplace_back().reserve(kSnapshotRoom);
}

void EventDispatcher::Unsubscribe(int subscription) {
  for (size_t i = 0; i < byEvent_.size(); ++i) {
    std::vector<Entry>& list = byEvent_[i];
    for (auto it = list.begin(); it != list.end(); ++it) {
      if (it->id == subscription) {
        list.erase(it);
        if (i != 0) --typedListeners_;
        return;
      }
    }
  }
}

void EventDispatcher::Invoke(int eventId, const EventBase& e) {
  // Most ids have no listener of their own: nothing to call, nothing to copy.
  const std::vector<Entry>* listeners = ListenersOf(eventId);
  if (listeners == nullptr) return;
  struct Level {
    size_t& depth;
    std::vector<std::shared_ptr<const Listener>>* targets;
    ~Level() {
      --depth;
      if (targets) targets->clear();
    }
  };
  if (listeners->size() == 1) {
    // The only listener needs no list: a pointer of its own keeps it alive
    // should it unsubscribe (itself or through a nested delivery) while it
    // runs, as the snapshot below does for several.
    const std::shared_ptr<const Listener> only = listeners->front().listener;
    Level level{++depth_, nullptr};
    (*only)(e);
    return;
  }
  // A snapshot, so a listener may subscribe or unsubscribe while we deliver.
  // Each nesting level has its own, kept for the next event (the first ones
  // made as lists of several were subscribed; a deeper nesting makes its own).
  if (snapshots_.size() <= depth_) MakeSnapshotLevels(depth_ + 1);
  std::vector<std::shared_ptr<const Listener>>& targets = snapshots_[depth_];
  targets.clear();
  for (const Entry& l : *listeners) targets.push_back(l.listener);
  Level level{++depth_, &targets};
  for (const auto& l : targets) (*l)(e);
}

int EventDispatcher::Deliver(const std::vector<std::unique_ptr<EventBase>>& events, const void* game,
                             bool synced) {
  // Occurrence numbers first, for every event taken: the n-th event of the
  // call with the same tick, id and hash is occurrence n. Working lists are
  // kept from call to call; a delivery started from a listener has its own.
  std::vector<std::pair<Key, size_t>> nestedSorted;
  std::vector<Key> nestedKeys;
  std::vector<std::pair<Key, size_t>>& sorted = depth_ == 0 ? sorted_ : nestedSorted;
  std::vector<Key>& keyOf = depth_ == 0 ? keys_ : nestedKeys;
  keyOf.assign(events.size(), Key{});
  // A tick raises a few events: each is counted against the ones before it
  // (the same numbers as sorting the keys); a long list is sorted.
  constexpr size_t kCountedInPlace = 24;
  if (events.size() <= kCountedInPlace) {
    for (size_t i = 0; i < events.size(); ++i) {
      const EventBase& ev = *events[i];
      if (!synced && ev.IsSynced()) continue;
      Key& key = keyOf[i];
      key = Key{ev.tick, ev.Id(), ev.Hash(), 0};
      // The nearest earlier event of the same key (a left-out one counts
      // for nothing) holds the count of those before it.
      for (size_t j = i; j-- > 0;) {
        const Key& earlier = keyOf[j];
        if (earlier.tick == key.tick && earlier.id == key.id && earlier.hash == key.hash &&
            (synced || !events[j]->IsSynced())) {
          key.occurrence = earlier.occurrence + 1;
          break;
        }
      }
    }
  } else {
    sorted.clear();
    for (size_t i = 0; i < events.size(); ++i) {
      const EventBase& ev = *events[i];
      if (!synced && ev.IsSynced()) continue;
      keyOf[i] = Key{ev.tick, ev.Id(), ev.Hash(), 0};
      sorted.push_back({keyOf[i], i});
    }
    std::sort(sorted.begin(), sorted.end());  // equal keys stay in event order (by index)
    for (size_t k = 1; k < sorted.size(); ++k)
      if (sorted[k].first == sorted[k - 1].first)
        keyOf[sorted[k].second].occurrence = keyOf[sorted[k - 1].second].occurrence + 1;
  }
  int delivered = 0;
  for (size_t i = 0; i < events.size(); ++i) {
    EventBase& ev = *events[i];
    if (!synced && ev.IsSynced()) continue;
    const Key& key = keyOf[i];
    auto at = std::lower_bound(delivered_.begin(), delivered_.end(), key);
    if (at != delivered_.end() && *at == key) continue;
    delivered_.insert(at, key);
    ++delivered;
    InvokeAll(ev, game);
  }
  return delivered;
}

void EventDispatcher::DeliverOnce(const std::vector<std::unique_ptr<EventBase>>& events, const void* game) {
  for (size_t i = 0; i < events.size(); ++i) InvokeAll(*events[i], game);
}

void EventDispatcher::InvokeAll(EventBase& ev, const void* game) {
  ev.game = game;
  const int id = ev.Id();
  Invoke(-1, ev);
  const int parent = ev.ParentId();
  // With listeners of every event alone (a headless run), nobody listens
  // to a type: the walk up the ancestors and the type's own turn would call
  // nobody. Asked after the first turn, whose listeners may subscribe.
  if (typedListeners_ == 0) {
    NoteParent(id, parent);
    return;
  }
  // The ancestors from the root down (chains are short: a few in place).
  int inPlace[16];
  std::vector<int> longer;
  size_t depth = 0;
  for (int p = parent; p >= 0;) {
    if (depth < 16) inPlace[depth] = p;
    else longer.push_back(p);
    ++depth;
    p = size_t(p) < parentOf_.size() ? parentOf_[size_t(p)] : -1;
  }
  for (size_t k = depth; k-- > 0;) Invoke(k < 16 ? inPlace[k] : longer[k - 16], ev);
  NoteParent(id, parent);
  Invoke(id, ev);
}

void EventDispatcher::NoteParent(int id, int parent) {
  if (id < 0) return;  // no event has such an id, and none names it its parent
  const size_t i = size_t(id);
  if (i >= parentOf_.size()) parentOf_.resize(std::max<size_t>(i + 1, 128), -1);
  parentOf_[i] = parent;
}

void EventDispatcher::ForgetBefore(int32_t tick) {
  const Key first{tick, INT_MIN, 0u, INT_MIN};
  delivered_.erase(delivered_.begin(), std::lower_bound(delivered_.begin(), delivered_.end(), first));
}

}  // namespace ht
