// HubScope: subscriptions that end with their owner. An owner (a component, a panel)
// keeps one scope, subscribes through it when it becomes active and ends it when it
// stops; whatever is still subscribed when the scope goes (its owner destroyed) ends
// then, so no hub event ever calls into an object that is gone.
//
//   HubScope hub;                                             // a member
//   void OnEnable() override { hub.On(EventsManager::OnUpdate, {this, &Me::Tick}); }
//   void OnDisable() override { hub.End(); }
//
// Engine signals (Signal<...>) take a scope too; such a signal must outlive the scope.
//
// ClaimInstance / ReleaseInstance keep the process-wide instance pointer that the
// managers and panels expose ("X::instance"): the first one to claim it holds it, and
// only the holder clears it, so a duplicate that goes never empties the real one.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "client/foundation/hub_event.h"
#include "platform/engine/signal.h"

namespace ht {

class HubScope {
 public:
  HubScope() = default;
  HubScope(const HubScope&) = delete;
  HubScope& operator=(const HubScope&) = delete;
  ~HubScope() { End(); }

  template <class... Args>
  void On(HubEvent<HubHandler<Args...>>& event, HubHandler<Args...> handler) {
    event.Subscribe(handler);
    ends.push_back([&event, handler = std::move(handler)] { event.Unsubscribe(handler); });
  }
  template <class... Args, class F>
  void On(Signal<Args...>& signal, F&& listener) {
    const ListenerId id = signal.Add(std::forward<F>(listener));
    ends.push_back([&signal, id] { signal.Remove(id); });
  }
  // Ends every subscription made through the scope, the latest first.
  void End() {
    auto pending = std::move(ends);
    ends.clear();
    for (auto it = pending.rbegin(); it != pending.rend(); ++it) (*it)();
  }
  bool Active() const { return !ends.empty(); }
  size_t Count() const { return ends.size(); }

 private:
  std::vector<std::function<void()>> ends;
};

template <class T>
bool ClaimInstance(T*& slot, T* self) {
  if (slot != nullptr && slot != self) return false;
  slot = self;
  return true;
}

template <class T>
void ReleaseInstance(T*& slot, const T* self) {
  if (slot == self) slot = nullptr;
}

}  // namespace ht
