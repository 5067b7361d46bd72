#include "platform/simengine/event.h"

#include <algorithm>
#include <climits>

namespace ht {

int EventDispatcher::Subscribe(int eventId, Listener listener) {
  int id = nextId_++;
  listeners_.push_back({id, eventId, std::make_shared<const Listener>(std::move(listener))});
  return id;
}

void EventDispatcher::Unsubscribe(int subscription) {
  for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
    if (it->id == subscription) {
      listeners_.erase(it);
      return;
    }
  }
}

void EventDispatcher::Invoke(int eventId, const EventBase& e) {
  // Most ids have no listener of their own: nothing to call, nothing to copy.
  const Entry* first = nullptr;
  size_t matching = 0;
  for (const Entry& l : listeners_) {
    if (l.eventId != eventId) continue;
    if (!first) first = &l;
    ++matching;
  }
  if (matching == 0) return;
  struct Level {
    size_t& depth;
    std::vector<std::shared_ptr<const Listener>>* targets;
    ~Level() {
      --depth;
      if (targets) targets->clear();
    }
  };
  if (matching == 1) {
    // The only listener needs no list: a pointer of its own keeps it alive
    // should it unsubscribe (itself or through a nested delivery) while it
    // runs, as the snapshot below does for several.
    const std::shared_ptr<const Listener> only = first->listener;
    Level level{++depth_, nullptr};
    (*only)(e);
    return;
  }
  // A snapshot, so a listener may subscribe or unsubscribe while we deliver.
  // Each nesting level has its own, kept for the next event.
  if (snapshots_.size() <= depth_) snapshots_.emplace_back();
  std::vector<std::shared_ptr<const Listener>>& targets = snapshots_[depth_];
  targets.clear();
  for (const auto& l : listeners_)
    if (l.eventId == eventId) targets.push_back(l.listener);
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
  // The ids of a game's events are small and dense: each of the first ones
  // has its entry from the first delivery on, as unknown (-1, what the walk
  // up the ancestors reads for an id never seen), so learning a type's
  // parent mid-match writes in place instead of allocating a node.
  constexpr int kIdsKnownAhead = 128;
  if (parentOf_.empty()) {
    parentOf_.reserve(kIdsKnownAhead);
    for (int id = 0; id < kIdsKnownAhead; ++id) parentOf_.emplace(id, -1);
  }
  int delivered = 0;
  for (size_t i = 0; i < events.size(); ++i) {
    EventBase& ev = *events[i];
    if (!synced && ev.IsSynced()) continue;
    const Key& key = keyOf[i];
    auto at = std::lower_bound(delivered_.begin(), delivered_.end(), key);
    if (at != delivered_.end() && *at == key) continue;
    delivered_.insert(at, key);
    ev.game = game;
    ++delivered;
    const int id = key.id;
    Invoke(-1, ev);
    const int parent = ev.ParentId();
    // With listeners of every event alone (a headless run), nobody listens
    // to a type: the walk up the ancestors and the type's own turn would call
    // nobody. Asked after the first turn, whose listeners may subscribe.
    const bool typed = std::any_of(listeners_.begin(), listeners_.end(),
                                   [](const Entry& l) { return l.eventId != -1; });
    if (!typed) {
      parentOf_[id] = parent;
      continue;
    }
    // The ancestors from the root down (chains are short: a few in place).
    int inPlace[16];
    std::vector<int> longer;
    size_t depth = 0;
    for (int p = parent; p >= 0;) {
      if (depth < 16) inPlace[depth] = p;
      else longer.push_back(p);
      ++depth;
      auto it = parentOf_.find(p);
      p = it == parentOf_.end() ? -1 : it->second;
    }
    for (size_t k = depth; k-- > 0;) Invoke(k < 16 ? inPlace[k] : longer[k - 16], ev);
    parentOf_[id] = parent;
    Invoke(id, ev);
  }
  return delivered;
}

void EventDispatcher::ForgetBefore(int32_t tick) {
  const Key first{tick, INT_MIN, 0u, INT_MIN};
  delivered_.erase(delivered_.begin(), std::lower_bound(delivered_.begin(), delivered_.end(), first));
}

}  // namespace ht
