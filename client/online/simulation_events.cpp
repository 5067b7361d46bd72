#include "client/online/simulation_events.h"

#include <algorithm>
#include <climits>
#include <deque>
#include <span>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/kept_state.h"

namespace ht {

struct SimulationEvents::Table {
  // The subscriptions in order. A delivery walks this list in place: while one runs, the
  // list keeps its entries (new ones wait in addedInDelivery, removed ones are only
  // marked dead through their slot's generation) and it is brought up to date when the
  // outermost delivery ends. On the first delivery after a change the positions of the
  // entries are put in order of event id (ties by position, so each id's handlers keep
  // their order), so a delivery finds each id's handlers without walking every
  // subscription for every id of its chain. The views come and go every frame, so that
  // order is made again most frames: by counting, as the ids are small numbers.
  std::vector<Entry> entries;
  bool indexed = false;
  std::vector<uint32_t> byId;
  std::vector<uint32_t> idStart;  // per event id: where its positions start in byId (one past the largest id: the end)
  static constexpr int kMostCountedId = 4095;
  // Beside each position of byId, what a delivery asks of a filtered subscription before
  // it reads the entry: the entity it hears of (once known) and its filter. Most events
  // of a filtered type are about another entity (each character's views hear every
  // character's attacks), and those are passed over reading only this, in order.
  struct Visit {
    uint32_t entry;
    int32_t mine;  // the index of Entry::mine, once known (kMineUnknown before)
    EntityRef (*about)(const EventBase&);  // null: a plain subscription
  };
  static constexpr int32_t kMineUnknown = INT32_MIN;
  std::vector<Visit> visits;
  std::span<Visit> Of(int eventId) {
    if (!indexed) Index();
    if (idStart.empty()) {
      auto below = [&](const Visit& v, int id) { return entries[v.entry].eventId < id; };
      auto above = [&](int id, const Visit& v) { return id < entries[v.entry].eventId; };
      auto from = std::lower_bound(visits.begin(), visits.end(), eventId, below);
      auto to = std::upper_bound(from, visits.end(), eventId, above);
      return {from, to};
    }
    if (eventId < 0 || size_t(eventId) + 1 >= idStart.size()) return {};
    return std::span<Visit>(visits).subspan(idStart[size_t(eventId)],
                                            idStart[size_t(eventId) + 1] - idStart[size_t(eventId)]);
  }
  void Index() {
    IndexPositions();
    visits.resize(byId.size());
    for (size_t k = 0; k < byId.size(); ++k) {
      const Entry& e = entries[byId[k]];
      visits[k] = {byId[k], e.mine.IsValid() ? e.mine.index : kMineUnknown, e.owner.whose != nullptr ? e.owner.about : nullptr};
    }
  }
  void IndexPositions() {
    indexed = true;
    byId.resize(entries.size());
    int lowest = 0, highest = -1;
    for (const Entry& e : entries) {
      lowest = std::min(lowest, e.eventId);
      highest = std::max(highest, e.eventId);
    }
    if (lowest < 0 || highest > kMostCountedId) {
      idStart.clear();
      for (size_t i = 0; i < byId.size(); ++i) byId[i] = uint32_t(i);
      std::sort(byId.begin(), byId.end(), [&](uint32_t a, uint32_t b) {
        return entries[a].eventId != entries[b].eventId ? entries[a].eventId < entries[b].eventId : a < b;
      });
      return;
    }
    idStart.assign(size_t(highest) + 2, 0);
    for (const Entry& e : entries) ++idStart[size_t(e.eventId) + 1];
    for (size_t id = 1; id < idStart.size(); ++id) idStart[id] += idStart[id - 1];
    // Filled from each id's start on (idStart's entries move up by one id as they fill, and
    // are moved back after), in position order.
    for (size_t i = 0; i < entries.size(); ++i) byId[idStart[size_t(entries[i].eventId)]++] = uint32_t(i);
    for (size_t id = idStart.size() - 1; id > 0; --id) idStart[id] = idStart[id - 1];
    idStart[0] = 0;
  }

  // The handlers by slot (a deque: a handler being called stays in place while others
  // are added), each slot's generation, and the slots free for reuse. The generations
  // are a list of their own, asked of every subscription a delivery passes (a deque's
  // element is found by a division unless its blocks hold a power of two: a handler
  // alone is 32 bytes, sixteen to a block).
  std::deque<Handler> handlers;
  std::vector<uint32_t> generations;
  std::vector<uint32_t> freeSlots;
  bool Live(const Entry& e) const { return generations[e.slot] == e.generation; }
  // Ends a subscription: its entry is dead from now on; its handler goes (and the slot is
  // reused) once no delivery may be calling it.
  void Kill(const Entry& e) {
    ++generations[e.slot];
    if (depth > 0) {
      freedInDelivery.push_back(e.slot);
    } else {
      handlers[e.slot] = nullptr;
      freeSlots.push_back(e.slot);
    }
  }

  int depth = 0;  // deliveries running
  std::vector<Entry> addedInDelivery;
  std::vector<uint32_t> freedInDelivery;
  bool removedInDelivery = false;
  void EndDelivery() {
    if (--depth > 0) return;
    if (removedInDelivery) {
      entries.erase(std::remove_if(entries.begin(), entries.end(), [&](const Entry& e) { return !Live(e); }),
                    entries.end());
      removedInDelivery = false;
      indexed = false;
    }
    if (!addedInDelivery.empty()) {
      entries.insert(entries.end(), addedInDelivery.begin(), addedInDelivery.end());
      addedInDelivery.clear();
      indexed = false;
    }
    for (uint32_t slot : freedInDelivery) {
      handlers[slot] = nullptr;
      freeSlots.push_back(slot);
    }
    freedInDelivery.clear();
  }

  // An event id's parent, learned from the events seen (-1 while unknown), by id: the
  // first 128 ids have their places from the start, so a type first seen in the middle
  // of a match writes in place instead of making a map node.
  std::vector<int> parentOf = std::vector<int>(128, -1);
  void LearnParent(int id, int parent) {
    if (id < 0) return;  // never asked for: a chain stops at the first negative id
    if (size_t(id) >= parentOf.size()) parentOf.resize(std::max<size_t>(size_t(id) + 1, 2 * parentOf.size()), -1);
    parentOf[size_t(id)] = parent;
  }
  int ParentOf(int id) const { return size_t(id) < parentOf.size() ? parentOf[size_t(id)] : -1; }
  SimulationRunner* delivering = nullptr;
};

// Asked for at every event and every subscription.
SimulationEvents::Table& SimulationEvents::Current() { return KeptState<Table>::Current(); }

void SimulationEvents::Subscribe(const void* listener, int eventId, Handler handler) {
  Subscribe(listener, eventId, std::move(handler), Owner{});
}

void SimulationEvents::Subscribe(const void* listener, int eventId, Handler handler, Owner owner) {
  Table& t = Current();
  uint32_t slot;
  if (!t.freeSlots.empty()) {
    slot = t.freeSlots.back();
    t.freeSlots.pop_back();
  } else {
    // Half as many again at once: the views of a match come and go, so once its first ones
    // have subscribed a later one (a view enabled mid-match) finds a free slot.
    const size_t made = t.handlers.size(), more = std::max<size_t>(32, made / 2);
    t.handlers.resize(made + more);
    t.generations.resize(made + more, 0);
    t.freeSlots.reserve(t.freeSlots.size() + more);
    for (size_t s = made + more; s-- > made + 1;) t.freeSlots.push_back(uint32_t(s));
    slot = uint32_t(made);
  }
  t.handlers[slot] = std::move(handler);
  const Entry entry{listener, eventId, slot, t.generations[slot], owner, EntityRef::None()};
  if (t.depth > 0) {
    t.addedInDelivery.push_back(entry);
  } else {
    t.entries.push_back(entry);
    t.indexed = false;
  }
}

void SimulationEvents::UnsubscribeListener(const void* listener) {
  Table& t = Current();
  auto gone = [&](const Entry& e) {
    if (e.listener != listener || !t.Live(e)) return false;
    t.Kill(e);  // a delivery in progress skips it from now on
    return true;
  };
  t.addedInDelivery.erase(std::remove_if(t.addedInDelivery.begin(), t.addedInDelivery.end(), gone),
                          t.addedInDelivery.end());
  if (t.depth > 0) {
    for (const Entry& e : t.entries)
      if (gone(e)) t.removedInDelivery = true;
    return;
  }
  const auto kept = std::remove_if(t.entries.begin(), t.entries.end(), gone);
  if (kept == t.entries.end()) return;
  t.entries.erase(kept, t.entries.end());
  t.indexed = false;
}

int SimulationEvents::CountOf(const void* listener) {
  const Table& t = Current();
  int n = 0;
  for (const auto* list : {&t.entries, &t.addedInDelivery})
    for (const Entry& e : *list) n += e.listener == listener && t.Live(e) ? 1 : 0;
  return n;
}

SimulationRunner* SimulationEvents::Delivering() {
  return Engine::Exists() ? Current().delivering : nullptr;
}

void SimulationEvents::Publish(const EventBase& event, SimulationRunner& game) {
  Table& t = Current();
  t.LearnParent(event.Id(), event.ParentId());
  int chain[8];
  int links = 0;
  for (int p = event.ParentId(); p >= 0 && links < 8;) {
    chain[links++] = p;
    p = t.ParentOf(p);
  }
  struct Restore {
    Table& t;
    SimulationRunner* previous;
    ~Restore() {
      t.delivering = previous;
      t.EndDelivery();
    }
  } restore{t, t.delivering};
  t.delivering = &game;
  ++t.depth;
  auto deliver = [&](int id) {
    // The index is built before any handler runs and stays as it is while they do.
    // The entries stay in place while a delivery runs (added ones wait), and so does a
    // handler (the deque only grows at its end).
    // The event's entity as the last filtered subscription read it (the subscriptions of
    // one type mostly read the same field).
    EntityRef (*readBy)(const EventBase&) = nullptr;
    EntityRef about;
    for (Table::Visit& visit : t.Of(id)) {
      if (visit.about != nullptr) {
        // Asked before the entry and the handler's room are looked at: most of these
        // events are about another entity. A listener is asked only while its
        // subscription lives (a listener gone is never read).
        if (visit.mine == Table::kMineUnknown) {
          Entry& e = t.entries[visit.entry];
          if (!t.Live(e)) continue;
          e.mine = e.owner.whose(e.listener);
          if (e.mine.IsValid()) visit.mine = e.mine.index;
        }
        if (visit.about != readBy) {
          readBy = visit.about;
          about = readBy(event);
        }
        // Not yet known (whose named none): the entry's own none, as before.
        const int32_t mine = visit.mine != Table::kMineUnknown ? visit.mine : t.entries[visit.entry].mine.index;
        if (about.index != mine) continue;
      }
      const Entry& e = t.entries[visit.entry];
      if (t.Live(e)) t.handlers[e.slot](event);
    }
  };
  for (int i = links - 1; i >= 0; --i) deliver(chain[i]);
  deliver(event.Id());
}

}  // namespace ht
