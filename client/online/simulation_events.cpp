#include "client/online/simulation_events.h"

#include <unordered_map>

#include "platform/engine/engine.h"

namespace ht {

struct SimulationEvents::Table {
  // A list of subscriptions is never changed once made (a delivery walks the list as it
  // was when the delivery began); the positions of each event id's entries in it are
  // found on its first delivery, so a delivery calls its handlers without walking every
  // subscription for every id of its chain.
  struct List {
    std::vector<Entry> entries;
    mutable bool indexed = false;
    mutable std::unordered_map<int, std::vector<uint32_t>> byId;
    const std::vector<uint32_t>* Of(int eventId) const {
      if (!indexed) {
        for (size_t i = 0; i < entries.size(); ++i) byId[entries[i].eventId].push_back(uint32_t(i));
        indexed = true;
      }
      auto it = byId.find(eventId);
      return it == byId.end() ? nullptr : &it->second;
    }
  };
  std::shared_ptr<const List> entries = std::make_shared<List>();
  std::unordered_map<int, int> parentOf;  // learned from the events seen
  SimulationRunner* delivering = nullptr;
};

SimulationEvents::Table& SimulationEvents::Current() { return Engine::Current().State<Table>(); }

void SimulationEvents::Subscribe(const void* listener, int eventId, Handler handler) {
  Table& t = Current();
  auto next = std::make_shared<Table::List>();
  next->entries.reserve(t.entries->entries.size() + 1);
  next->entries = t.entries->entries;
  next->entries.push_back({listener, eventId, std::make_shared<Handler>(std::move(handler)), std::make_shared<bool>(true)});
  t.entries = std::move(next);
}

void SimulationEvents::UnsubscribeListener(const void* listener) {
  Table& t = Current();
  auto next = std::make_shared<Table::List>();
  for (const Entry& e : t.entries->entries) {
    if (e.listener == listener)
      *e.alive = false;  // a delivery in progress skips it from now on
    else
      next->entries.push_back(e);
  }
  t.entries = std::move(next);
}

int SimulationEvents::CountOf(const void* listener) {
  int n = 0;
  for (const Entry& e : Current().entries->entries) n += e.listener == listener ? 1 : 0;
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
    if (const std::vector<uint32_t>* at = snapshot->Of(id))
      for (uint32_t i : *at)
        if (const Entry& e = snapshot->entries[i]; *e.alive) (*e.handler)(event);
  };
  for (int i = depth - 1; i >= 0; --i) deliver(chain[i]);
  deliver(event.Id());
}

}  // namespace ht
