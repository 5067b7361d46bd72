#include "platform/simengine/physics_system.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "platform/simengine/collider_placement.h"
#include "platform/simengine/entity_colliders.h"
#include "platform/simengine/map_asset.h"
#include "platform/simengine/physics_queries.h"
#include "platform/simengine/physics_signals.h"

namespace ht {
namespace {

// The contacts' order (physics_signals.h): the touching entity, then
// entity triggers before static ones, then the trigger's entity or static
// index. As a three-way comparison of the values (index, version,
// static ? 1 : 0, static ? static index : trigger index, static ? 0 :
// trigger version), taken one after the other.
int CompareContacts(const TriggerContact& a, const TriggerContact& b) {
  auto order = [](int32_t x, int32_t y) { return x < y ? -1 : (x > y ? 1 : 0); };
  if (int c = order(a.entity.index, b.entity.index)) return c;
  if (int c = order(a.entity.version, b.entity.version)) return c;
  const bool aStatic = a.staticIndex >= 0, bStatic = b.staticIndex >= 0;
  if (aStatic != bStatic) return aStatic ? 1 : -1;
  if (aStatic) return order(a.staticIndex, b.staticIndex);
  if (int c = order(a.other.index, b.other.index)) return c;
  return order(a.other.version, b.other.version);
}

// Placing a collider (rotating its centre and axes) is a pure function of
// its shape and transform, and most entity colliders (zones, pickups lying
// on the floor) do not move: the last placement of each entity slot is kept
// with what it was made from and reused while both are unchanged.
struct PlacementMemo {
  Shape3D shape;
  Transform3D transform;
  ColliderPlacement placed;
  bool valid = false;
};

// An entity collider of this step: its placement stays in the memo of its
// entity slot, so the lists hold and sort small records.
// No padding: lists of them are compared as bytes.
struct Placed {
  EntityRef entity;
  const PhysicsCollider3D* collider;
  const ColliderPlacement* placed;
  FP minX, maxX;  // of the bounds: the sweep's keys
  // The layers it makes contacts with (a mover's row of the layer matrix)
  // and its own layer as a bit (a trigger's); 0 for a layer outside 0..31,
  // which meets nothing.
  uint32_t layerRow, layerBit;
};

static_assert(sizeof(Placed) == sizeof(EntityRef) + 2 * sizeof(void*) + 2 * sizeof(FP) + 2 * sizeof(uint32_t));

bool ByMinX(const Placed& a, const Placed& b) {
  return a.minX != b.minX ? a.minX < b.minX : a.entity.index < b.entity.index;
}

// The order a list of boxes had after the last step, by entity slot.
struct KeptOrder {
  std::vector<int32_t> slots;
  std::vector<uint32_t> stamp, pos;  // per slot: in this step's list (stamp == step), and where
  uint32_t step = 0;
};

// Sorts `list` by ByMinX, starting from the order its entities had after
// the last step: boxes seldom pass one another between two ticks, so an
// insertion sort from there has little to do. ByMinX is a total order
// (entity slots differ), so the result is the same whatever the starting
// order: the kept order only saves work, and a wrong one (another frame, a
// rollback) costs time, never a different answer.
void SortByMinX(std::vector<Placed>& list, std::vector<Placed>& spare, KeptOrder& kept, size_t slots) {
  if (kept.stamp.size() < slots) {
    kept.stamp.resize(slots, 0);
    kept.pos.resize(slots, 0);
  }
  if (++kept.step == 0) {
    std::fill(kept.stamp.begin(), kept.stamp.end(), 0);
    kept.step = 1;
  }
  for (size_t i = 0; i < list.size(); ++i) {
    const size_t slot = size_t(list[i].entity.index);
    kept.stamp[slot] = kept.step;
    kept.pos[slot] = uint32_t(i);
  }
  spare.clear();
  for (int32_t slot : kept.slots) {
    if (size_t(slot) >= slots || kept.stamp[size_t(slot)] != kept.step) continue;
    spare.push_back(list[kept.pos[size_t(slot)]]);
    kept.stamp[size_t(slot)] = 0;  // taken
  }
  for (const Placed& p : list)
    if (kept.stamp[size_t(p.entity.index)] == kept.step) spare.push_back(p);  // new since the last step
  for (size_t i = 1; i < spare.size(); ++i) {
    if (!ByMinX(spare[i], spare[i - 1])) continue;
    const Placed moving = spare[i];
    size_t j = i;
    for (; j > 0 && ByMinX(moving, spare[j - 1]); --j) spare[j] = spare[j - 1];
    spare[j] = moving;
  }
  kept.slots.clear();
  for (const Placed& p : spare) kept.slots.push_back(p.entity.index);
  list.swap(spare);
}

enum class Phase { Enter, Stay, Exit };

// The handlers Frame::Signal would run for interface I (every enabled one,
// in list order, asked again at each raise). The system list is fixed for a
// frame's whole run, so the step fetches each list once instead of at each
// of its raises.
template <class I>
std::span<const std::pair<int, I*>> HandlersOf(const Frame& f) {
  const SimulationContext* context = f.Context();
  if (!context || !context->systems) return {};
  return context->systems->template HandlersOf<I>();
}

// The step's working lists, kept from tick to tick so a warm match does not
// allocate. Signal handlers may run queries but never a physics step, so
// one set per thread is enough.
struct TriggerScratch {
  std::vector<Placed> movers, triggers;
  // The triggers in the colliders' order, this step's and the one before:
  // when they are the same records (zones and pickups seldom move or
  // change), so is their sorted order, and `triggers` is kept as it was.
  std::vector<Placed> triggersFound, triggersFoundBefore;
  std::vector<const Placed*> activeMovers, activeTriggers;
  std::vector<Placed> spare;
  KeptOrder moverOrder, triggerOrder;
  std::vector<TriggerContact> now;
  std::vector<std::pair<Phase, TriggerContact>> events;
};
thread_local TriggerScratch scratch;
thread_local std::vector<PlacementMemo> placements;

// The placement of the collider of entity slot `index` (its memo reused
// while the shape and transform are those it was made from). The memo list
// is sized for every slot before a step, so the records stay where they are.
const ColliderPlacement& PlaceCollider(int32_t index, const Shape3D& shape, const Transform3D& t) {
  PlacementMemo& memo = placements[size_t(index)];
  // The transform first: a mover's differs every tick, and its shape need not be compared then.
  if (memo.valid && std::memcmp(&memo.transform, &t, sizeof t) == 0 &&
      std::memcmp(&memo.shape, &shape, sizeof shape) == 0)
    return memo.placed;
  memo.shape = shape;
  memo.transform = t;
  PlaceEntityCollider(shape, t, memo.placed);
  memo.valid = true;
  return memo.placed;
}

}  // namespace

void PhysicsSystem::OnInit(Frame& f) { Physics3D::EnsureSceneState(f); }

void PhysicsSystem::Update(Frame& f) {
  UpdateTriggers(f);
  Physics3D::AnswerInjectedQueries(f);
}

void PhysicsSystem::UpdateTriggers(Frame& f) {
  Physics3D::EnsureSceneState(f);
  const MapAsset* map = CurrentMap(f);
  const PhysicsSceneData* scene = map ? &map->physics : nullptr;
  static const PhysicsSceneData defaults;
  const PhysicsSceneData& layers = scene ? *scene : defaults;

  TriggerScratch& w = scratch;
  w.movers.clear();
  w.triggersFound.clear();
  if (placements.size() < size_t(f.EntityCapacity())) placements.resize(size_t(f.EntityCapacity()));
  for (const EntityCollider& ec : Physics3D::EntityColliders(f)) {
    const PhysicsCollider3D& c = *ec.collider;
    if (!ec.transform || !c.enabled || c.shape.type == ShapeType3D::None) continue;
    const ColliderPlacement& placed = PlaceCollider(ec.entity.index, c.shape, *ec.transform);
    const bool layerValid = c.layer >= 0 && c.layer < 32;
    (c.isTrigger ? w.triggersFound : w.movers)
        .push_back({ec.entity, &c, &placed, placed.bounds.min.X, placed.bounds.max.X,
                    layerValid ? layers.layerMatrix[size_t(c.layer)] : 0u,
                    layerValid ? uint32_t{1} << c.layer : 0u});
  }

  Physics3D::StaticColliderStates states(f);
  std::vector<TriggerContact>& now = w.now;
  now.clear();
  auto meet = [&](const Placed& m, const Placed& t) {
    if (!(m.layerRow & t.layerBit) || t.entity == m.entity) return;
    const ColliderPlacement& mp = *m.placed;
    const ColliderPlacement& tp = *t.placed;
    if (!mp.bounds.Overlaps(tp.bounds) || !PlacedShapesOverlap(mp.world, mp.axes, tp.world, tp.axes)) return;
    now.push_back({m.entity, t.entity, -1, 0});
  };
  // Movers and triggers swept together by their bounds' lowest x: each box
  // the sweep reaches meets the boxes of the other kind that started before
  // it and still reach its lowest x (the others end before it and are
  // dropped), so only pairs that overlap along x are tried, each once.
  // Contacts are sorted below, so the order they are found in is free.
  // Records compare by value: the same entity, collider and placement
  // record, bounds along x and layers give the same sorted list, whichever
  // frame or tick the last one came from.
  const bool sameTriggers =
      w.triggersFound.size() == w.triggersFoundBefore.size() &&
      (w.triggersFound.empty() || std::memcmp(w.triggersFound.data(), w.triggersFoundBefore.data(),
                                              w.triggersFound.size() * sizeof(Placed)) == 0);
  if (!sameTriggers) {
    w.triggers.assign(w.triggersFound.begin(), w.triggersFound.end());
    SortByMinX(w.triggers, w.spare, w.triggerOrder, placements.size());
    w.triggersFoundBefore.swap(w.triggersFound);
  }
  SortByMinX(w.movers, w.spare, w.moverOrder, placements.size());
  w.activeMovers.clear();
  w.activeTriggers.clear();
  // Meets `box` with each active box of the other kind that reaches its
  // lowest x, dropping the rest from the active list.
  auto sweep = [](std::vector<const Placed*>& active, const Placed& box, auto&& pair) {
    size_t kept = 0;
    for (const Placed* other : active) {
      if (other->maxX < box.minX) continue;
      active[kept++] = other;
      pair(*other);
    }
    active.erase(active.begin() + std::ptrdiff_t(kept), active.end());
  };
  for (size_t mi = 0, ti = 0; mi < w.movers.size() || ti < w.triggers.size();) {
    if (ti >= w.triggers.size() || (mi < w.movers.size() && w.movers[mi].minX <= w.triggers[ti].minX)) {
      const Placed& m = w.movers[mi++];
      sweep(w.activeTriggers, m, [&](const Placed& t) { meet(m, t); });
      w.activeMovers.push_back(&m);
    } else {
      const Placed& t = w.triggers[ti++];
      sweep(w.activeMovers, t, [&](const Placed& m) { meet(m, t); });
      w.activeTriggers.push_back(&t);
    }
  }
  for (const Placed& m : w.movers) {
    const ColliderPlacement& mp = *m.placed;
    if (!scene || scene->triggerIndex.empty()) continue;
    // Contacts are sorted below, so the tree's visit order does not matter.
    scene->triggerTree.Query(mp.bounds, [&](int32_t k) {
      const int32_t i = scene->triggerIndex[size_t(k)];
      const StaticCollider3D& s = scene->colliders[size_t(i)];
      if (!s.isTrigger || !states.Enabled(i)) return;
      const int32_t layer = states.Layer(i);
      if (layer < 0 || layer >= 32 || !((m.layerRow >> layer) & 1u)) return;
      if (PlacedShapesOverlap(mp.world, mp.axes, s.world, s.axes)) now.push_back({m.entity, EntityRef{}, i, 0});
    });
  }
  std::sort(now.begin(), now.end(),
            [](const TriggerContact& a, const TriggerContact& b) { return CompareContacts(a, b) < 0; });

  // This step's contacts against the last step's, as the frame keeps them
  // (sorted when this step wrote them; a restored list is taken as it is).
  auto& state = *f.GetSingleton<PhysicsSceneState>();
  auto kept = f.ResolveList(state.contacts);
  const TriggerContact* before = kept.begin();
  const size_t beforeCount = size_t(kept.Count());
  std::vector<std::pair<Phase, TriggerContact>>& events = w.events;
  events.clear();
  // The same contacts as the last step's, byte for byte (the common case):
  // every one stays, which is what the merge below would find, and the
  // list is left as it is, since clearing it and adding the same contacts
  // again would leave the same bytes (a clear zeroes what it held; the
  // capacity stays). The stays are then raised straight from this step's
  // list.
  const bool unchanged =
      beforeCount == now.size() &&
      (now.empty() || std::memcmp(before, now.data(), now.size() * sizeof(TriggerContact)) == 0);
  if (!unchanged) {
    size_t i = 0, j = 0;
    while (i < now.size() || j < beforeCount) {
      const int order = i >= now.size() ? 1 : (j >= beforeCount ? -1 : CompareContacts(now[i], before[j]));
      if (order < 0) {
        events.push_back({Phase::Enter, now[i++]});
      } else if (order > 0) {
        events.push_back({Phase::Exit, before[j++]});
      } else {
        events.push_back({Phase::Stay, now[i++]});
        ++j;
      }
    }
    kept.Clear();
    for (const auto& c : now) kept.Add(c);
  }

  const auto onEnter = HandlersOf<ISignalOnTriggerEnter3D>(f);
  const auto onStay = HandlersOf<ISignalOnTriggerStay3D>(f);
  const auto onExit = HandlersOf<ISignalOnTriggerExit3D>(f);
  auto raise = [&f](auto handlers, auto member, const TriggerContact& c) {
    const TriggerInfo3D info{c.entity, c.other, c.staticIndex};
    for (const auto& [index, system] : handlers)
      if (f.SystemIsEnabled(index)) (system->*member)(f, info);
  };
  if (unchanged) {
    for (const TriggerContact& c : now) raise(onStay, &ISignalOnTriggerStay3D::OnTriggerStay3D, c);
    return;
  }
  for (const auto& [phase, c] : events) {
    switch (phase) {
      case Phase::Enter:
        raise(onEnter, &ISignalOnTriggerEnter3D::OnTriggerEnter3D, c);
        break;
      case Phase::Stay:
        raise(onStay, &ISignalOnTriggerStay3D::OnTriggerStay3D, c);
        break;
      case Phase::Exit:
        raise(onExit, &ISignalOnTriggerExit3D::OnTriggerExit3D, c);
        break;
    }
  }
}

}  // namespace ht
