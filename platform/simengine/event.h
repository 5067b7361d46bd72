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
#include <type_traits>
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

 private:
  friend class EventCollector;
  // While the event waits in a collector's spares: the next spare of its type.
  EventBase* nextSpare_ = nullptr;
};

namespace detail {
// Every event type a Raise names anywhere in the program is known before main (each
// Raise's type registers itself at start-up), so a collector makes a few spares of
// each at its first tick: a type first raised in the middle of a match (a first
// death, the first horror, the end) then takes one of them there. (A type with no
// default constructor has none made.)
using SpareEventMaker = EventBase* (*)();
bool RegisterRaisedEvent(int id, SpareEventMaker make);
template <class T>
struct RaisedEventRegistration {
  static EventBase* Make() { return new T(); }
  static inline const bool registered = RegisterRaisedEvent(T::kId, &Make);
};
}  // namespace detail

// Per-tick collector. Owns the events raised in the tick being simulated.
// Event objects are recycled: the events of the previous tick go back to a
// list of spares by type when the next tick begins (linked through the
// events themselves, so giving them back allocates nothing), and raising
// allocates only for more events of a type at once than ever before (the
// first tick makes kStockedSpares of every raised type).
class EventCollector {
 public:
  EventCollector() = default;
  EventCollector(EventCollector&& other) noexcept { Swap(other); }
  EventCollector& operator=(EventCollector&& other) noexcept {
    if (this != &other) {
      EventCollector gone(std::move(other));
      Swap(gone);
    }
    return *this;
  }
  ~EventCollector();

  // Spares made of each raised type at the first tick: two for each of a full match's
  // sixteen characters (its start sets them all up in one tick, an event or two of a
  // type each, and the ticks after it see them all walk into the map's zones, one
  // into two at once); more events of one type in a tick than this are few.
  static constexpr int kStockedSpares = 32;

  void Begin(int32_t tick, bool verified) {
    if (!stocked_) Stock();
    tick_ = tick;
    verified_ = verified;
    holdsSynced_ = holdSyncedNext_;
    for (auto& e : events_) {
      EventBase*& first = SparesOf(e->Id());
      e->nextSpare_ = first;
      first = e.release();
    }
    events_.clear();
  }
  // Raises an event of type T built from args; null for a synced type on a
  // predicted tick.
  template <class T, class... A>
  T* Raise(A&&... args) {
    if constexpr (std::is_default_constructible_v<T>) static_cast<void>(&detail::RaisedEventRegistration<T>::registered);
    if (T::kSynced && !verified_ && !holdsSynced_) return nullptr;
    std::unique_ptr<EventBase> e;
    EventBase*& first = SparesOf(T::kId);
    if (first != nullptr) {
      EventBase* spare = first;
      first = spare->nextSpare_;
      e.reset(spare);
      *static_cast<T*>(spare) = T(std::forward<A>(args)...);
    } else {
      e = std::make_unique<T>(std::forward<A>(args)...);
    }
    e->tick = tick_;
    e->game = nullptr;
    e->nextSpare_ = nullptr;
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
  // The first spare event of type `id` (ids are small and dense: a list per
  // id, the room for them made once for all of a game's ids).
  EventBase*& SparesOf(int id) {
    const size_t i = size_t(id);
    if (i >= spares_.size()) GrowSpares(i);
    return spares_[i];
  }
  void GrowSpares(size_t id);
  void Stock();
  void Swap(EventCollector& other) noexcept;

  bool stocked_ = false;
  int32_t tick_ = 0;
  bool verified_ = false;
  bool holdsSynced_ = false;
  bool holdSyncedNext_ = false;
  std::vector<std::unique_ptr<EventBase>> events_;
  std::vector<EventBase*> spares_;  // owned: the first of each id's list, or null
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
  // Delivers the events of a tick that is never simulated again (every
  // tick of a local session): none can recur, so no key is worked out or
  // kept for them.
  void DeliverOnce(const std::vector<std::unique_ptr<EventBase>>& events, const void* game);
  // Forgets delivery keys of ticks before `tick` (they can no longer recur).
  void ForgetBefore(int32_t tick);

 private:
  // A listener is shared with the snapshots of deliveries under way, so one
  // unsubscribed while an event is delivered still hears that event.
  struct Entry {
    int id;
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
  // The listeners of event id `eventId` (-1: of every event), in the order
  // they subscribed; null for an id nobody listens to.
  const std::vector<Entry>* ListenersOf(int eventId) const {
    const size_t i = size_t(eventId + 1);
    return i < byEvent_.size() && !byEvent_[i].empty() ? &byEvent_[i] : nullptr;
  }
  void Invoke(int eventId, const EventBase& e);
  // The listeners' turns for one new event.
  void InvokeAll(EventBase& ev, const void* game);
  void NoteParent(int id, int parent);
  // By event id + 1 (entry 0 listens to every event).
  std::vector<std::vector<Entry>> byEvent_;
  size_t typedListeners_ = 0;  // listeners of one type (not of every event)
  int nextId_ = 1;
  // Sorted; a tick's keys go in near the end, the forgotten ones leave from
  // the front, and no key costs an allocation of its own.
  std::vector<Key> delivered_;
  // The parent id of each event id delivered so far (-1: none or not seen).
  std::vector<int> parentOf_;
  // Working storage kept from call to call: the keys of one Deliver call,
  // and a snapshot of listeners per nesting level (a listener may deliver).
  std::vector<std::pair<Key, size_t>> sorted_;
  std::vector<Key> keys_;
  // Snapshot levels made at once when a list first holds several listeners:
  // a delivery nested in a listener's may come first in the middle of a match.
  static constexpr size_t kFirstSnapshotLevels = 4;
  void MakeSnapshotLevels(size_t levels);
  std::deque<std::vector<std::shared_ptr<const Listener>>> snapshots_;
  size_t depth_ = 0;
};

}  // namespace ht
