/*
 * Carries events out of a running simulation to client objects that may not be listening yet. A
 * relay subscribes while enabled, and its listeners store a copy of each event in capturedEvents.
 * Nothing leaves that list until SetEntityReady or SetListenerReady runs Dispatch, which invokes
 * the static OnDispatchEvent signal and then erases what was handed over. SimEventListener forms
 * the receiving end for entity events: it adds its handler first, then waits for an entity and
 * registers it. The ready list and the signals are static, so they are shared across relay
 * instances and outlast each of them.
 */
#include "client/online/sim_event_relays.h"

#include "client/foundation/hub_scope.h"

#include <algorithm>

#include "client/foundation/app_phase.h"
#include "client/online/game_director.h"
#include "client/online/game_manager.h"
#include "client/online/simulation_runner.h"
#include "platform/engine/game_object.h"

namespace ht {

// The id picks the concrete type, so each static_cast relies on Id() matching the object's real
// class. An id without a case gives null, which Dispatch passes over; a new kind of relayed event
// therefore needs its own case here.
PreEvent CopyPreEvent(const EventPreEventBase& e) {
  switch (e.Id()) {
    case EventUpdateChest::kId:
      return std::make_shared<EventUpdateChest>(static_cast<const EventUpdateChest&>(e));
    case EventUpdateCloset::kId:
      return std::make_shared<EventUpdateCloset>(static_cast<const EventUpdateCloset&>(e));
    case EventUpdatePortal::kId:
      return std::make_shared<EventUpdatePortal>(static_cast<const EventUpdatePortal&>(e));
    case EventCharacterForceUpdateState::kId:
      return std::make_shared<EventCharacterForceUpdateState>(static_cast<const EventCharacterForceUpdateState&>(e));
    case EventUpdateEndGame::kId:
      return std::make_shared<EventUpdateEndGame>(static_cast<const EventUpdateEndGame&>(e));
    default:
      return nullptr;
  }
}

// ---- subscriptions on one simulation ---------------------------------------------

void SimSubscriptions::SubscribeTo(SimulationRunner& runner, int eventId,
                                   std::function<void(const EventBase&)> listener) {
  EventDispatcher* events = runner.Events();
  if (events == nullptr) return;
  // Ids mean something only to the dispatcher that issued them, so a change of runner or
  // dispatcher drops the old set first. Further calls for the same pair just add to ids_.
  if (runner_ != &runner || events_ != events) {
    Clear();
    runner_ = &runner;
    events_ = events;
  }
  ids_.push_back(events->Subscribe(eventId, std::move(listener)));
}

// The test order matters: runner_ may dangle, so it is compared with the running simulation before
// it is dereferenced. When they differ, the ids are simply forgotten.
void SimSubscriptions::Clear() {
  // The dispatcher belongs to the simulation; once the runner moved on it is gone.
  if (runner_ != nullptr && SimulationRunner::running == runner_ && runner_->Events() == events_)
    for (int id : ids_) events_->Unsubscribe(id);
  ids_.clear();
  runner_ = nullptr;
  events_ = nullptr;
}

// ---- SimEventManager ---------------------------------------------------------------

std::vector<EntityRef>& SimEventManager::entitiesReady() {
  static std::vector<EntityRef> ready;
  return ready;
}

void SimEventManager::Awake() { instance = this; }

void SimEventManager::OnDestroy() {
  ReleaseInstance(instance, this);
}

void SimEventManager::OnEnable() {
  builtId_ = SimulationRunner::SimulationBuilt().Add([this](SimulationRunner& r) { Subscribe(r); });
  if (SimulationRunner::running != nullptr && SimulationRunner::running->Events() != nullptr)
    Subscribe(*SimulationRunner::running);
}

void SimEventManager::OnDisable() {
  SimulationRunner::SimulationBuilt().Remove(builtId_);
  builtId_ = 0;
  subscriptions_.Clear();
}

void SimEventManager::Subscribe(SimulationRunner& runner) {
  // SubscribeTo keeps existing ids when runner and dispatcher are unchanged, so without this a
  // second call for the same simulation would capture each event twice.
  subscriptions_.Clear();
  subscriptions_.SubscribeTo(runner, EventUpdateChest::kId, [this](const EventBase& e) {
    UpdateChestListener(static_cast<const EventUpdateChest&>(e));
  });
  subscriptions_.SubscribeTo(runner, EventUpdateCloset::kId, [this](const EventBase& e) {
    UpdateClosetListener(static_cast<const EventUpdateCloset&>(e));
  });
}

void SimEventManager::UpdateChestListener(const EventUpdateChest& e) { capturedEvents.push_back(CopyPreEvent(e)); }
void SimEventManager::UpdateClosetListener(const EventUpdateCloset& e) { capturedEvents.push_back(CopyPreEvent(e)); }
void SimEventManager::CharacterForceUpdateStateListener(const EventCharacterForceUpdateState& e) {
  capturedEvents.push_back(CopyPreEvent(e));
}

// The entity is listed before Dispatch so that its own waiting events pass the ready check.
// Outside a match it stays listed, and the events wait for a later registration.
void SimEventManager::SetEntityReady(EntityRef entity) {
  entitiesReady().push_back(entity);
  Dispatch();
}

bool SimEventManager::CheckEntityReady(EntityRef entity) const {
  const auto& ready = entitiesReady();
  return std::find(ready.begin(), ready.end(), entity) != ready.end();
}

// True means the event was offered to the signal, not that a handler used it; Dispatch then
// removes it.
bool SimEventManager::TryDispatch(const EventPreEventBase& event) {
  if (!CheckEntityReady(event.entity)) return false;
  OnDispatchEvent.Invoke(event);
  return true;
}

// With events A and C for a ready entity and B for one that is not, A and C are handed over in
// that order and B stays captured.
void SimEventManager::Dispatch() {
  if (!AppPhaseSource::InMatch()) return;
  // Handlers may capture more events meanwhile: walk the ones here now, by value.
  const std::vector<PreEvent> walk = capturedEvents;
  std::vector<PreEvent> handed;
  for (const PreEvent& e : walk)
    if (e && TryDispatch(*e)) handed.push_back(e);
  // Removal compares pointers, so two events with equal contents stay distinct. The list is
  // searched afresh because a handler may have added to it or called Clean.
  for (const PreEvent& e : handed) {
    auto it = std::find(capturedEvents.begin(), capturedEvents.end(), e);
    if (it != capturedEvents.end()) capturedEvents.erase(it);
  }
}

void SimEventManager::Clean() {
  entitiesReady().clear();
  capturedEvents.clear();
}

// ---- SimEventListener --------------------------------------------------------------

void SimEventListener::Awake() {
  if (!entityViewListener && entityOfView && gameObject()->transform().parent() != nullptr)
    entityViewListener = entityOfView(*gameObject()->transform().parent()->gameObject());
}

// Tries again for a parent view that had no entity yet at Awake; once a valid one is found it is
// kept.
EntityRef SimEventListener::CurrentEntity() {
  if (!entityViewListener && entityOfView && gameObject()->transform().parent() != nullptr)
    entityViewListener = entityOfView(*gameObject()->transform().parent()->gameObject());
  return entityViewListener;
}

// The handler goes in before the wait starts, because registering dispatches at once and this
// object must already be listening.
void SimEventListener::OnEnable() {
  handlerId_ = SimEventManager::OnDispatchEvent.Add([this](const EventPreEventBase& e) { OnEventListener(e); });
  // The wait runs on the app object, so it does not stop with this receiver's scene.
  Component* host = GameManager::instance != nullptr ? static_cast<Component*>(GameManager::instance) : this;
  host->StartSequence(WaitForEntity(alive_));
}

Sequence SimEventListener::WaitForEntity(std::weak_ptr<bool> alive) {
  while (true) {
    co_await WaitEndOfFrame();
    // Must come before any member is touched: the host can keep this sequence running after the
    // listener is destroyed. Expired means the object is gone, false means OnDestroy has run.
    if (alive.expired() || !*alive.lock()) co_return;
    if (!isActiveAndEnabled()) co_return;
    const EntityRef entity = CurrentEntity();
    if (!entity) continue;
    // Recorded before registering, since the handlers run inside SetEntityReady and one that
    // disables this object needs OnDisable to find the entry.
    registered_ = entity;
    if (SimEventManager::instance != nullptr) SimEventManager::instance->SetEntityReady(entity);
    co_return;
  }
}

void SimEventListener::OnDisable() {
  SimEventManager::OnDispatchEvent.Remove(handlerId_);
  handlerId_ = 0;
  if (registered_) {
    auto& ready = SimEventManager::entitiesReady();
    // Erases one entry only. If two listeners registered the same entity, it is listed twice and
    // stays ready until the second is disabled too.
    if (auto it = std::find(ready.begin(), ready.end(), registered_); it != ready.end()) ready.erase(it);
    registered_ = EntityRef{};
  }
}

void SimEventListener::OnDestroy() { *alive_ = false; }

// ---- SimEndEventManager ------------------------------------------------------------

void SimEndEventManager::Awake() {
  instance = this;
  // The match director reaches this relay through its narrow end-relay interface.
  GameDirector::endRelay.subscribe = [](std::function<void(const EventUpdateEndGame&)> handler) {
    // The id check makes the cast valid and keeps other event types from the handler.
    return OnDispatchEvent.Add([handler = std::move(handler)](const EventPreEventBase& e) {
      if (e.Id() == EventUpdateEndGame::kId) handler(static_cast<const EventUpdateEndGame&>(e));
    });
  };
  GameDirector::endRelay.unsubscribe = [](ListenerId id) { OnDispatchEvent.Remove(id); };
  GameDirector::endRelay.setListenerReady = [](bool ready) {
    if (instance == nullptr) return;
    if (ready)
      instance->SetListenerReady();
    else
      instance->SetListenerUnReady();
  };
}

void SimEndEventManager::OnDestroy() {
  // A relay that has been replaced must leave the newer one's instance and endRelay hooks in
  // place.
  if (instance != this) return;
  instance = nullptr;
  GameDirector::endRelay = {};
}

void SimEndEventManager::OnEnable() {
  builtId_ = SimulationRunner::SimulationBuilt().Add([this](SimulationRunner& r) { Subscribe(r); });
  if (SimulationRunner::running != nullptr && SimulationRunner::running->Events() != nullptr)
    Subscribe(*SimulationRunner::running);
}

void SimEndEventManager::OnDisable() {
  SimulationRunner::SimulationBuilt().Remove(builtId_);
  builtId_ = 0;
  subscriptions_.Clear();
}

void SimEndEventManager::Subscribe(SimulationRunner& runner) {
  subscriptions_.Clear();
  subscriptions_.SubscribeTo(runner, EventUpdateEndGame::kId, [this](const EventBase& e) {
    UpdateEndGameListener(static_cast<const EventUpdateEndGame&>(e));
  });
}

void SimEndEventManager::UpdateEndGameListener(const EventUpdateEndGame& e) {
  capturedEvents.push_back(CopyPreEvent(e));
}

void SimEndEventManager::SetListenerReady() {
  // Set before Dispatch, which skips every event while the flag is false.
  listenerReady = true;
  Dispatch();
}

bool SimEndEventManager::TryDispatch(const EventPreEventBase& event) {
  if (!listenerReady) return false;
  OnDispatchEvent.Invoke(event);
  return listenerReady;
}

// With A and B captured, a handler that stops listening during A leaves both in the list: A is not
// marked as handed and B is skipped. The next SetListenerReady in a match delivers A again, then
// B.
void SimEndEventManager::Dispatch() {
  if (!AppPhaseSource::InMatch()) return;
  const std::vector<PreEvent> walk = capturedEvents;
  std::vector<PreEvent> handed;
  for (const PreEvent& e : walk) {
    if (!e || !listenerReady) continue;
    OnDispatchEvent.Invoke(*e);
    // A handler that stopped listening keeps this event for its next readiness.
    if (listenerReady) handed.push_back(e);
  }
  for (const PreEvent& e : handed) {
    auto it = std::find(capturedEvents.begin(), capturedEvents.end(), e);
    if (it != capturedEvents.end()) capturedEvents.erase(it);
  }
}

}  // namespace ht
