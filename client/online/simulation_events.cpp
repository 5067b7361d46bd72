#include "client/online/simulation_events.h"

#include <unordered_map>

#include "platform/engine/engine.h"

namespace ht {

struct SimulationEvents::Table {
  std::shared_ptr<std::vector<Entry>> entries = std::make_shared<std::vector<Entry>>();
  std::unordered_map<int, int> parentOf;  // learned from the events seen
  SimulationRunner* delivering = nullptr;
};

SimulationEvents::Table& SimulationEvents::Current() { return Engine::Current().State<Table>(); }

void SimulationEvents::Subscribe(const void* listener, int eventId, Handler handler) {
  Table& t = Current();
  auto next = std::make_shared<std::vector<Entry>>(*t.entries);
  next->push_back({listener, eventId, std::make_shared<Handler>(std::move(handler)), std::make_shared<bool>(true)});
  t.entries = std::move(next);
}

void SimulationEvents::UnsubscribeListener(const void* listener) {
  Table& t = Current();
  auto next = std::make_shared<std::vector<Entry>>();
  for (const Entry& e : *t.entries) {
    if (e.listener == listener)
      *e.alive = false;  // a delivery in progress skips it from now on
    else
      next->push_back(e);
  }
  t.entries = std::move(next);
}

int SimulationEvents::CountOf(const void* listener) {
  int n = 0;
  for (const Entry& e : *Current().entries) n += e.listener == listener ? 1 : 0;
  return n;
}

SimulationRunner* SimulationEvents::Delivering() {
  return Engine::Exists() ? Current().delivering : nullptr;
}

void SimulationEvents::Publish(const EventBase& event, SimulationRunner& game) {
  Table& t = Current();
  t.parentOf[event.Id()] = event.ParentId();
  int chain[8];
  int depth = 0;
  for (int p = event.ParentId(); p >= 0 && depth < 8;) {
    chain[depth++] = p;
    auto it = t.parentOf.find(p);
    p = it == t.parentOf.end() ? -1 : it->second;
  }
  struct Restore {
    Table& t;
    SimulationRunner* previous;
    ~Restore() { t.delivering = previous; }
  } restore{t, t.delivering};
  t.delivering = &game;
  const auto snapshot = t.entries;  // handlers may change the subscriptions
  auto deliver = [&](int id) {
    for (const Entry& e : *snapshot)
      if (e.eventId == id && *e.alive) (*e.handler)(event);
  };
  for (int i = depth - 1; i >= 0; --i) deliver(chain[i]);
  deliver(event.Id());
}

}  // namespace ht
