// Simulation events: how a tick tells the client what happened.
//
// Systems raise events into the tick's collector. A synced event is raised
// on verified ticks only (on a predicted tick Raise returns null and records
// nothing); the others on every tick. A session that may later take a
// predicted tick as verified (its guessed input proved right) has the
// collector hold that tick's synced events instead, and delivers them only
// if the tick is taken. After each simulated tick the session
// hands the collected events to the dispatcher, which delivers each event
// once: an event is keyed by (tick, id, identity hash, occurrence among equal
// keys in that tick), and a key already delivered (because the tick was
// simulated before, as a prediction or in a sync test) is skipped.
//
// Delivery order for one event: listeners of every event, then listeners of
// each ancestor type from the root down, then listeners of the event's own
// type. Events never change the state; a listener copies what it keeps.
#pragma once

#include <compare>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace ht {

class EventBase {
 public:
  virtual ~EventBase() = default;
  virtual int Id() const = 0;
  virtual bool IsSynced() const = 0;
  // Identity hash of the event's fields (equal fields, equal hash).
  virtual uint32_t Hash() const = 0;
  // Id of the parent event type, or -1 for a direct child of the base.
  virtual int ParentId() const { return -1; }
  // Delivery flags: synced 1, server 2, client 4.
  int Flags() const { return IsSynced() ? 7 : 6; }

  int32_t tick = 0;           // set when raised
  const void* game = nullptr; // the running game instance, set on delivery
};

// Per-tick collector. Owns the events raised in the tick being simulated.
// Event objects are recycled: the events of the previous tick go back to a
// pool by type when the next tick begins, so raising allocates nothing once
// every type has been seen.
class EventCollector {
 public:
  void Begin(int32_t tick, bool verified) {
    tick_ = tick;
    verified_ = verified;
    holdsSynced_ = holdSyncedNext_;
    for (auto& e : events_) PoolOf(e->Id()).push_back(std::move(e));
    events_.clear();
  }
  // Raises an event of type T built from args; null for a synced type on a
  // predicted tick.
  template <class T, class... A>
  T* Raise(A&&... args) {
    if (T::kSynced && !verified_ && !holdsSynced_) return nullptr;
    std::unique_ptr<EventBase> e;
    auto& free = PoolOf(T::kId);
    if (!free.empty()) {
      e = std::move(free.back());
      free.pop_back();
      *static_cast<T*>(e.get()) = T(std::forward<A>(args)...);
    } else {
      e = std::make_unique<T>(std::forward<A>(args)...);
    }
    e->tick = tick_;
    e->game = nullptr;
    T* raw = static_cast<T*>(e.get());
    events_.push_back(std::move(e));
    return raw;
  }
  const std::vector<std::unique_ptr<EventBase>>& Events() const { return events_; }
  std::vector<std::unique_ptr<EventBase>> Take() { return std::move(events_); }
  int32_t Tick() const { return tick_; }
  bool Verified() const { return verified_; }
  // From the next Begin on: whether predicted ticks record their synced
  // events too (for a session to deliver once the tick is confirmed).
  void HoldSyncedEvents(bool hold) { holdSyncedNext_ = hold; }

 private:
  int32_t tick_ = 0;
  bool verified_ = false;
  bool holdsSynced_ = false;
  bool holdSyncedNext_ = false;
  // The spare events of type `id` (ids are small and dense: a list per id).
  std::vector<std::unique_ptr<EventBase>>& PoolOf(int id) {
    const size_t i = size_t(id);
    if (i >= pool_.size()) pool_.resize(i + 1);
    return pool_[i];
  }
  std::vector<std::unique_ptr<EventBase>> events_;
  std::vector<std::vector<std::unique_ptr<EventBase>>> pool_;
};

class EventDispatcher {
 public:
  using Listener = std::function<void(const EventBase&)>;

  // Returns a subscription id for Unsubscribe. Id -1 listens to every event.
  int Subscribe(int eventId, Listener listener);
  int SubscribeAll(Listener listener) { return Subscribe(-1, std::move(listener)); }
  template <class T>
  int Subscribe(std::function<void(const T&)> listener) {
    return Subscribe(T::kId, [l = std::move(listener)](const EventBase& e) {
      l(static_cast<const T&>(e));
    });
  }
  void Unsubscribe(int subscription);

  // Delivers the events of one simulated tick; returns how many were new.
  // Without `synced`, synced events are left out (held for later).
  int Deliver(const std::vector<std::unique_ptr<EventBase>>& events, const void* game,
              bool synced = true);
  // Forgets delivery keys of ticks before `tick` (they can no longer recur).
  void ForgetBefore(int32_t tick);

 private:
  // A listener is shared with the snapshots of deliveries under way, so one
  // unsubscribed while an event is delivered still hears that event.
  struct Entry {
    int id;
    int eventId;
    std::shared_ptr<const Listener> listener;
  };
  // Delivery key of an event: (tick, id, identity hash, occurrence).
  struct Key {
    int32_t tick;
    int id;
    uint32_t hash;
    int occurrence;
    auto operator<=>(const Key&) const = default;
  };
  void Invoke(int eventId, const EventBase& e);
  std::vector<Entry> listeners_;
  int nextId_ = 1;
  // Sorted; a tick's keys go in near the end, the forgotten ones leave from
  // the front, and no key costs an allocation of its own.
  std::vector<Key> delivered_;
  std::unordered_map<int, int> parentOf_;
  // Working storage kept from call to call: the keys of one Deliver call,
  // and a snapshot of listeners per nesting level (a listener may deliver).
  std::vector<std::pair<Key, size_t>> sorted_;
  std::vector<Key> keys_;
  std::deque<std::vector<std::shared_ptr<const Listener>>> snapshots_;
  size_t depth_ = 0;
};

}  // namespace ht
