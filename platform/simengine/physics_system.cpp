#include "platform/simengine/physics_system.h"

#include <algorithm>
#include <cstring>
#include <tuple>
#include <vector>

#include "platform/simengine/map_asset.h"
#include "platform/simengine/physics_queries.h"
#include "platform/simengine/physics_signals.h"

namespace ht {
namespace {

auto Key(const TriggerContact& c) {
  bool isStatic = c.staticIndex >= 0;
  return std::make_tuple(c.entity.index, c.entity.version, isStatic ? 1 : 0,
                         isStatic ? c.staticIndex : c.other.index,
                         isStatic ? 0 : c.other.version);
}

struct Placed {
  EntityRef entity;
  const PhysicsCollider3D* collider;
  WorldShape shape;
  BoxAxes axes;
  AABB3D bounds;
};

enum class Phase { Enter, Stay, Exit };

// The step's working lists, kept from tick to tick so a warm match does not
// allocate. Signal handlers may run queries but never a physics step, so
// one set per thread is enough.
struct TriggerScratch {
  std::vector<Placed> movers, triggers;
  std::vector<TriggerContact> now, before;
  std::vector<std::pair<Phase, TriggerContact>> events;
};
thread_local TriggerScratch scratch;

// Placing a collider (rotating its centre and axes) is a pure function of
// its shape and transform, and most entity colliders (zones, pickups lying
// on the floor) do not move: the last placement of each entity slot is kept
// with what it was made from and reused while both are unchanged.
struct PlacementMemo {
  Shape3D shape;
  Transform3D transform;
  WorldShape world;
  BoxAxes axes;
  AABB3D bounds;
  bool valid = false;
};
thread_local std::vector<PlacementMemo> placements;

void PlaceCollider(int32_t index, const Shape3D& shape, const Transform3D& t, Placed& p) {
  if (index >= 0 && size_t(index) >= placements.size()) placements.resize(size_t(index) + 1);
  PlacementMemo* memo = index >= 0 ? &placements[size_t(index)] : nullptr;
  if (memo && memo->valid && std::memcmp(&memo->shape, &shape, sizeof shape) == 0 &&
      std::memcmp(&memo->transform, &t, sizeof t) == 0) {
    p.shape = memo->world;
    p.axes = memo->axes;
    p.bounds = memo->bounds;
    return;
  }
  p.shape = WorldShape::Place(shape, t.position, t.rotation);
  p.bounds = p.shape.Bounds();
  p.axes = p.shape.type == ShapeType3D::Box ? AxesOf(p.shape) : BoxAxes{};
  if (memo) *memo = {shape, t, p.shape, p.axes, p.bounds, true};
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
  PhysicsSceneData defaults;
  const PhysicsSceneData& layers = scene ? *scene : defaults;

  TriggerScratch& w = scratch;
  w.movers.clear();
  w.triggers.clear();
  f.ForEach<PhysicsCollider3D, Transform3D>([&](EntityRef e, PhysicsCollider3D& c, Transform3D& t) {
    if (!c.enabled || c.shape.type == ShapeType3D::None) return;
    std::vector<Placed>& list = c.isTrigger ? w.triggers : w.movers;
    Placed& p = list.emplace_back();
    p.entity = e;
    p.collider = &c;
    PlaceCollider(e.index, c.shape, t, p);
  });

  Physics3D::StaticColliderStates states(f);
  std::vector<TriggerContact>& now = w.now;
  now.clear();
  // Triggers by their bounds' lowest x: each mover looks only at those
  // that start before its own bounds end (contacts are sorted below).
  std::sort(w.triggers.begin(), w.triggers.end(), [](const Placed& a, const Placed& b) {
    return a.bounds.min.X != b.bounds.min.X ? a.bounds.min.X < b.bounds.min.X
                                            : a.entity.index < b.entity.index;
  });
  for (const Placed& m : w.movers) {
    for (const Placed& t : w.triggers) {
      if (t.bounds.min.X > m.bounds.max.X) break;
      if (t.entity == m.entity) continue;
      if (!layers.LayersInteract(m.collider->layer, t.collider->layer)) continue;
      if (!m.bounds.Overlaps(t.bounds) || !ShapesOverlap(m.shape, m.axes, t.shape, t.axes)) continue;
      now.push_back({m.entity, t.entity, -1, 0});
    }
    if (!scene || scene->triggerIndex.empty()) continue;
    // Contacts are sorted below, so the tree's visit order does not matter.
    scene->triggerTree.Query(m.bounds, [&](int32_t k) {
      const int32_t i = scene->triggerIndex[size_t(k)];
      const StaticCollider3D& s = scene->colliders[size_t(i)];
      if (!s.isTrigger || !states.Enabled(i)) return;
      if (!layers.LayersInteract(m.collider->layer, states.Layer(i))) return;
      if (ShapesOverlap(m.shape, m.axes, s.world, s.axes)) now.push_back({m.entity, EntityRef{}, i, 0});
    });
  }
  std::sort(now.begin(), now.end(),
            [](const TriggerContact& a, const TriggerContact& b) { return Key(a) < Key(b); });

  auto& state = *f.GetSingleton<PhysicsSceneState>();
  auto kept = f.ResolveList(state.contacts);
  std::vector<TriggerContact>& before = w.before;
  before.assign(kept.begin(), kept.end());

  std::vector<std::pair<Phase, TriggerContact>>& events = w.events;
  events.clear();
  size_t i = 0, j = 0;
  while (i < now.size() || j < before.size()) {
    if (j >= before.size() || (i < now.size() && Key(now[i]) < Key(before[j]))) {
      events.push_back({Phase::Enter, now[i++]});
    } else if (i >= now.size() || Key(before[j]) < Key(now[i])) {
      events.push_back({Phase::Exit, before[j++]});
    } else {
      events.push_back({Phase::Stay, now[i++]});
      ++j;
    }
  }

  kept.Clear();
  for (const auto& c : now) kept.Add(c);

  for (const auto& [phase, c] : events) {
    TriggerInfo3D info{c.entity, c.other, c.staticIndex};
    switch (phase) {
      case Phase::Enter:
        f.Signal(&ISignalOnTriggerEnter3D::OnTriggerEnter3D, info);
        break;
      case Phase::Stay:
        f.Signal(&ISignalOnTriggerStay3D::OnTriggerStay3D, info);
        break;
      case Phase::Exit:
        f.Signal(&ISignalOnTriggerExit3D::OnTriggerExit3D, info);
        break;
    }
  }
}

}  // namespace ht
