// Relays for simulation events that can come before the client object that
// must handle them exists.
//
// SimEventManager holds pre-events (chest, closet and forced character
// updates, the rejoin's end-of-match update) until the view of the event's
// target entity registers itself ready (SetEntityReady), then hands each one,
// in arrival order and once, to every handler of OnDispatchEvent; each
// handler picks the events of its own entity. SimEventListener is the base of
// the view components that register and receive them.
//
// SimEndEventManager holds every end-of-match update until the match director
// says it is ready to listen (SetListenerReady), then hands them on in order.
// After a rejoin the simulation raises that update before the new director
// exists; the event waits here for it.
//
// Both hand events on only while the app phase is Game or Tutorial, and only
// at the moment readiness changes, never on arrival. Both take their events
// from the running match simulation: they subscribe whenever the runner
// builds one (and to the running one when they are enabled), and drop their
// subscriptions when disabled. Keep them on the persistent director root, so
// they exist whenever a simulation runs and before a rejoined match's
// director becomes ready.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/signal.h"
#include "platform/simengine/entity.h"
#include "simulation/model/events.h"

namespace ht {

class EventDispatcher;
class GameObject;
class SimulationRunner;

using PreEvent = std::shared_ptr<const EventPreEventBase>;

// A copy of a delivered pre-event (delivered events are recycled by the simulation).
PreEvent CopyPreEvent(const EventPreEventBase& event);

// The subscriptions a relay holds on one simulation's event dispatcher.
class SimSubscriptions {
 public:
  void SubscribeTo(SimulationRunner& runner, int eventId, std::function<void(const EventBase&)> listener);
  void Clear();  // removes them, when that simulation still runs

 private:
  SimulationRunner* runner_ = nullptr;
  EventDispatcher* events_ = nullptr;
  std::vector<int> ids_;
};

class SimEventManager final : public Component {
 public:
  static inline SimEventManager* instance = nullptr;
  // The views registered ready; an entity may be listed more than once.
  static std::vector<EntityRef>& entitiesReady();
  static inline Signal<const EventPreEventBase&> OnDispatchEvent;

  std::vector<PreEvent> capturedEvents;  // in arrival order

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  void UpdateChestListener(const EventUpdateChest& e);
  void UpdateClosetListener(const EventUpdateCloset& e);
  // Not subscribed to the simulation: the forced update reaches its view directly.
  void CharacterForceUpdateStateListener(const EventCharacterForceUpdateState& e);

  void SetEntityReady(EntityRef entity);
  bool CheckEntityReady(EntityRef entity) const;
  bool TryDispatch(const EventPreEventBase& event);
  void Clean();

 private:
  void Dispatch();
  void Subscribe(SimulationRunner& runner);
  SimSubscriptions subscriptions_;
  ListenerId builtId_ = 0;
};

// Base of the view components that receive relayed events.
class SimEventListener : public Component {
 public:
  // Finds the entity of the simulation entity view on an object or its
  // parents (installed by the entity-view binding); without it only an
  // entity set directly counts.
  static inline std::function<EntityRef(const GameObject&)> entityOfView;

  EntityRef entityViewListener;  // set by the scene, else taken from the parent's view

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  virtual void OnEventListener(const EventPreEventBase& event) { (void)event; }

 private:
  Sequence WaitForEntity(std::weak_ptr<bool> alive);
  EntityRef CurrentEntity();
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  ListenerId handlerId_ = 0;
  EntityRef registered_;
};

class SimEndEventManager final : public Component {
 public:
  static inline SimEndEventManager* instance = nullptr;
  static inline Signal<const EventPreEventBase&> OnDispatchEvent;

  std::vector<PreEvent> capturedEvents;
  bool listenerReady = false;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  void UpdateEndGameListener(const EventUpdateEndGame& e);
  void SetListenerReady();
  void SetListenerUnReady() { listenerReady = false; }
  bool TryDispatch(const EventPreEventBase& event);
  void Clean() { capturedEvents.clear(); }

 private:
  void Dispatch();
  void Subscribe(SimulationRunner& runner);
  SimSubscriptions subscriptions_;
  ListenerId builtId_ = 0;
};

}  // namespace ht
