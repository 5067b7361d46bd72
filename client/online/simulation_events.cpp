#include "client/online/simulation_events.h"

#include <algorithm>
#include <span>
#include <unordered_map>

#include "platform/engine/engine.h"

namespace ht {

struct SimulationEvents::Table {
  // A list of subscriptions is never changed once made (a delivery walks the list as it
  // was when the delivery began). On its first delivery it sorts the positions of its
  // entries by event id (ties by position, so each id's handlers keep their order), so a
  // delivery finds each id's handlers without walking every subscription for every id of
  // its chain. The sorted storage passes from a list to the next one made when no
  // delivery holds it, so the subscriptions that come and go every frame (projectiles,
  // impacts) allocate no index once warm.
  struct List {
    std::vector<Entry> entries;
    mutable bool indexed = false;
    mutable std::vector<uint32_t> byId;
    std::span<const uint32_t> Of(int eventId) const {
      if (!indexed) {
        byId.resize(entries.size());
        for (size_t i = 0; i < byId.size(); ++i) byId[i] = uint32_t(i);
        std::sort(byId.begin(), byId.end(), [&](uint32_t a, uint32_t b) {
          return entries[a].eventId != entries[b].eventId ? entries[a].eventId < entries[b].eventId : a < b;
        });
        indexed = true;
      }
      auto below = [&](uint32_t i, int id) { return entries[i].eventId < id; };
      auto above = [&](int id, uint32_t i) { return id < entries[i].eventId; };
      auto from = std::lower_bound(byId.begin(), byId.end(), eventId, below);
      auto to = std::upper_bound(from, byId.end(), eventId, above);
      return {from, to};
    }
  };
  std::shared_ptr<List> entries = std::make_shared<List>();
  // The next list of subscriptions, with the current one's index storage when no
  // delivery shares the current one.
  std::shared_ptr<List> NextList() {
    auto next = std::make_shared<List>();
    if (entries.use_count() == 1) next->byId = std::move(entries->byId);
    return next;
  }
  std::unordered_map<int, int> parentOf;  // learned from the events seen
  SimulationRunner* delivering = nullptr;
};

SimulationEvents::Table& SimulationEvents::Current() { return Engine::Current().State<Table>(); }

void SimulationEvents::Subscribe(const void* listener, int eventId, Handler handler) {
  Table& t = Current();
  auto next = t.NextList();
  next->entries.reserve(t.entries->entries.size() + 1);
  next->entries = t.entries->entries;
  next->entries.push_back({listener, eventId, std::make_shared<Handler>(std::move(handler)), std::make_shared<bool>(true)});
  t.entries = std::move(next);
}

void SimulationEvents::UnsubscribeListener(const void* listener) {
  Table& t = Current();
  auto next = t.NextList();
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
  const std::shared_ptr<const Table::List> snapshot = t.entries;  // handlers may change the subscriptions
  auto deliver = [&](int id) {
    for (uint32_t i : snapshot->Of(id))
      if (const Entry& e = snapshot->entries[i]; *e.alive) (*e.handler)(event);
  };
  for (int i = depth - 1; i >= 0; --i) deliver(chain[i]);
  deliver(event.Id());
}

}  // namespace ht
