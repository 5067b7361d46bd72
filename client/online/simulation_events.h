// SimulationEvents: the client's subscriptions to simulation events, per listener.
//
// A view component subscribes its handlers when it becomes active and drops all of them
// with one call when it stops:
//
//   SimulationEvents::Subscribe<EventShotProjectile>(this, [this](const EventShotProjectile& e) { ... });
//   SimulationEvents::UnsubscribeListener(this);
//
// Subscriptions belong to the engine, not to a match: a listener subscribed before a match
// starts hears that match's events, and a match that ends takes nobody's subscriptions
// with it. Each event reaches every handler of its type (and of its ancestor types, as the
// simulation's dispatcher orders them), in subscription order. A handler may subscribe or
// unsubscribe while events are delivered: a subscription made during a delivery is heard
// from the next event on, and a handler removed during a delivery is not called
// afterwards, even for the event being delivered.
//
// Events are published by the entity-view binding of the running match (entity_view.h)
// once per event, after the views of the entities that exist at that tick are there.
//
// The views that come and go every frame subscribe and unsubscribe all the time, so the
// list is changed in place and a handler's room is reused: once warm that allocates
// nothing (a handler whose captures fit a std::function's own room, such as `[this]`,
// allocates nothing either).
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/simengine/entity.h"
#include "platform/simengine/event.h"

namespace ht {

class SimulationRunner;

class SimulationEvents {
 public:
  using Handler = std::function<void(const EventBase&)>;

  // `listener` only identifies the subscriber (usually `this`); only SubscribeAbout's
  // `whose` reads it.
  static void Subscribe(const void* listener, int eventId, Handler handler);
  template <class T, class F>
  static void Subscribe(const void* listener, F&& handler) {
    Subscribe(listener, T::kId,
              Handler([h = std::forward<F>(handler)](const EventBase& e) { h(static_cast<const T&>(e)); }));
  }
  // A subscription of a view of one entity, which ignores the events about the others
  // (each of sixteen characters' views hears every character's attacks): its handler is
  // called only for the events whose entity `Field` has the index of the entity
  // `whose(listener)` names at the delivery (`listener` must then be the subscriber
  // itself), in the order of all subscriptions as ever. It spares the handler the others'
  // events; the handler still makes its own check. Once `whose` names a valid entity it
  // is taken to name it for good (a view is bound once) and is not asked again.
  template <auto Field, class F>
  static void SubscribeAbout(const void* listener, EntityRef (*whose)(const void*), F&& handler) {
    using T = typename MemberOf<decltype(Field)>::Class;
    Subscribe(listener, T::kId,
              Handler([h = std::forward<F>(handler)](const EventBase& e) { h(static_cast<const T&>(e)); }),
              Owner{whose, &EntityOf<T, Field>});
  }
  // Every handler of this listener, at once.
  static void UnsubscribeListener(const void* listener);
  static int CountOf(const void* listener);

  // Delivers one event of the running match `game`: first to the handlers of its
  // ancestor types from the root down (so a handler of a family hears its members), then
  // to those of its own type.
  static void Publish(const EventBase& event, SimulationRunner& game);
  // The match whose event is being delivered; null outside a delivery.
  static SimulationRunner* Delivering();

 private:
  template <class M>
  struct MemberOf;
  template <class C, class V>
  struct MemberOf<V C::*> {
    using Class = C;
  };
  template <class T, auto Field>
  static EntityRef EntityOf(const EventBase& e) {
    return static_cast<const T&>(e).*Field;
  }
  // SubscribeAbout's entity filter; none (null `whose`) for a plain subscription.
  struct Owner {
    EntityRef (*whose)(const void* listener) = nullptr;
    EntityRef (*about)(const EventBase& event) = nullptr;
  };
  static void Subscribe(const void* listener, int eventId, Handler handler, Owner owner);
  // A subscription: its handler lives in `slot` of the table's handlers while that
  // slot's generation is the entry's.
  struct Entry {
    const void* listener;
    int eventId;
    uint32_t slot;
    uint32_t generation;
    Owner owner;
    EntityRef mine;  // whose(listener) once valid (kept: a view is bound for good)
  };
  struct Table;
  static Table& Current();
};

}  // namespace ht
