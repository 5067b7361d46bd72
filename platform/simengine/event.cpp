#include "platform/simengine/event.h"

#include <map>
#include <vector>

namespace ht {

int EventDispatcher::Subscribe(int eventId, Listener listener) {
  int id = nextId_++;
  listeners_.push_back({id, eventId, std::move(listener)});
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
  // A snapshot, so a listener may subscribe or unsubscribe while we deliver.
  std::vector<Listener> targets;
  for (const auto& l : listeners_)
    if (l.eventId == eventId) targets.push_back(l.listener);
  for (auto& l : targets) l(e);
}

int EventDispatcher::Deliver(const std::vector<std::unique_ptr<EventBase>>& events,
                             const void* game, bool synced) {
  int delivered = 0;
  std::map<std::tuple<int32_t, int, uint32_t>, int> occurrences;
  for (const auto& ev : events) {
    if (!synced && ev->IsSynced()) continue;
    uint32_t hash = ev->Hash();
    int n = occurrences[{ev->tick, ev->Id(), hash}]++;
    if (!delivered_.insert({ev->tick, ev->Id(), hash, n}).second) continue;
    ev->game = game;
    ++delivered;
    Invoke(-1, *ev);
    std::vector<int> chain;
    for (int p = ev->ParentId(); p >= 0;) {
      chain.push_back(p);
      auto it = parentOf_.find(p);
      p = it == parentOf_.end() ? -1 : it->second;
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) Invoke(*it, *ev);
    parentOf_[ev->Id()] = ev->ParentId();
    Invoke(ev->Id(), *ev);
  }
  return delivered;
}

void EventDispatcher::ForgetBefore(int32_t tick) {
  delivered_.erase(delivered_.begin(), delivered_.lower_bound({tick, INT32_MIN, 0u, INT32_MIN}));
}

}  // namespace ht
