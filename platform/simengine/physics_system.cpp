#include "platform/simengine/physics_system.h"

#include <algorithm>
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
  AABB3D bounds;
};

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

  std::vector<Placed> movers, triggers;
  f.ForEach<PhysicsCollider3D, Transform3D>([&](EntityRef e, PhysicsCollider3D& c, Transform3D& t) {
    if (!c.enabled || c.shape.type == ShapeType3D::None) return;
    Placed p{e, &c, WorldShape::Place(c.shape, t.position, t.rotation), {}};
    p.bounds = p.shape.Bounds();
    (c.isTrigger ? triggers : movers).push_back(p);
  });

  std::vector<TriggerContact> now;
  for (const Placed& m : movers) {
    for (const Placed& t : triggers) {
      if (t.entity == m.entity) continue;
      if (!layers.LayersInteract(m.collider->layer, t.collider->layer)) continue;
      if (!m.bounds.Overlaps(t.bounds) || !ShapesOverlap(m.shape, t.shape)) continue;
      now.push_back({m.entity, t.entity, -1, 0});
    }
    if (!scene) continue;
    std::vector<int32_t> touched;
    scene->tree.Query(m.bounds, [&](int32_t i) {
      const StaticCollider3D& s = scene->colliders[size_t(i)];
      if (!s.isTrigger || !Physics3D::IsStaticColliderEnabled(f, i)) return;
      if (!layers.LayersInteract(m.collider->layer, Physics3D::StaticColliderLayer(f, i))) return;
      if (ShapesOverlap(m.shape, s.world)) touched.push_back(i);
    });
    for (int32_t i : touched) now.push_back({m.entity, EntityRef{}, i, 0});
  }
  std::sort(now.begin(), now.end(),
            [](const TriggerContact& a, const TriggerContact& b) { return Key(a) < Key(b); });

  auto& state = *f.GetSingleton<PhysicsSceneState>();
  auto kept = f.ResolveList(state.contacts);
  std::vector<TriggerContact> before(kept.begin(), kept.end());

  enum class Phase { Enter, Stay, Exit };
  std::vector<std::pair<Phase, TriggerContact>> events;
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
