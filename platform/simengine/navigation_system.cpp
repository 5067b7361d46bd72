#include "platform/simengine/navigation_system.h"

#include <optional>
#include <span>
#include <vector>

#include "platform/simengine/character_controller.h"
#include "platform/simengine/frame.h"
#include "platform/simengine/map_asset.h"

namespace ht {
namespace {

// An agent that covers less than this share of its top speed's way in a
// tick is not getting anywhere; after kStallTime of that it searches again
// from where it stands. (Speeding up from a stand takes a few such ticks.)
const FP kStallShare = FP::FromRaw(FP::kOneRaw / 4);
const FP kStallTime = fp::Half;

// The path's waypoint at `index`, if the path has one there. The count and the list
// come apart in a restored state that is not whole, so both are checked. Read in
// place: nothing is noted as written.
bool WaypointAt(const Frame& f, const NavMeshPathfinder& p, int32_t index, NavWaypoint& out) {
  const std::span<const NavWaypoint> list = f.ReadList(p.waypoints);
  if (index < 0 || size_t(index) >= list.size() || index >= p.waypointCount) return false;
  out = list[size_t(index)];
  return true;
}

// The pass's working storage, kept from tick to tick in the match's memos
// for its room alone (FindPath clears the path), so a warm match searches
// without a heap allocation.
struct NavigationMemo {
  std::vector<NavWaypoint> path;
};

}  // namespace

namespace Navigation {

const NavMesh* FindNavMesh(const Frame& f, const std::string& name) {
  const MapAsset* map = CurrentMap(f);
  if (!map) return nullptr;
  int32_t i = map->FindNavMesh(name);
  return i < 0 ? nullptr : &map->navMeshes[size_t(i)];
}

void SetTarget(Frame& f, EntityRef agent, FPVector3 target, const NavMesh* mesh) {
  auto* p = f.Get<NavMeshPathfinder>(agent);
  const MapAsset* map = CurrentMap(f);
  if (!p || !map || !mesh) return;
  int32_t index = -1;
  for (size_t i = 0; i < map->navMeshes.size(); ++i)
    if (&map->navMeshes[i] == mesh) index = int32_t(i);
  if (index < 0) return;
  p->target = target;
  p->navMeshIndex = index;
  p->hasTarget = true;
  p->searchPending = true;
  p->isMoving = false;
}

void Stop(Frame& f, EntityRef agent) {
  if (auto* p = f.Get<NavMeshPathfinder>(agent)) p->isMoving = false;
}

void Reset(Frame& f, EntityRef agent) {
  auto* p = f.Get<NavMeshPathfinder>(agent);
  if (!p) return;
  p->hasTarget = false;
  p->isMoving = false;
  p->searchPending = false;
  p->waypointIndex = 0;
  p->waypointCount = 0;
  p->target = {};
  f.ResolveList(p->waypoints).Clear();
}

int32_t WaypointIndex(Frame& f, EntityRef agent) {
  auto* p = f.Get<NavMeshPathfinder>(agent);
  return p ? p->waypointIndex : 0;
}

int32_t WaypointCount(Frame& f, EntityRef agent) {
  auto* p = f.Get<NavMeshPathfinder>(agent);
  return p ? p->waypointCount : 0;
}

NavWaypoint Waypoint(Frame& f, EntityRef agent, int32_t index) {
  auto* p = f.Get<NavMeshPathfinder>(agent);
  NavWaypoint w{};
  if (p) WaypointAt(f, *p, index, w);
  return w;
}

}  // namespace Navigation

void NavigationSystem::Update(Frame& f) {
  const MapAsset* map = CurrentMap(f);
  // A frame of no match searches in a list of its own.
  std::optional<NavigationMemo> unkept;
  NavigationMemo* memo = Memo<NavigationMemo>(f);
  std::vector<NavWaypoint>& path = (memo ? *memo : unkept.emplace()).path;
  // Room for a long path from the first search on, not grown a few waypoints at a time.
  if (memo && path.capacity() == 0) path.reserve(64);
  // The entity colliders that can block the agents' moves, sorted out at the
  // first move rather than walked in full by each (nearly all are triggers).
  // Between two moves the pass writes only pathfinders, controllers and
  // transforms, except through the signals it raises, whose handlers may
  // write anything: the list is dropped at each signal and sorted out again
  // at the next move, and again for a move whose mask it does not cover.
  CharacterController::MoveBlockersRoom blockers;
  int32_t blockerMask = 0;
  for (EntityRef e : f.Filter<NavMeshPathfinder, Transform3D>()) {
    auto* p = f.Get<NavMeshPathfinder>(e);
    auto* transform = f.Get<Transform3D>(e);
    if (!p || !transform) continue;
    FPVector3 pos = transform->position;
    // Component addresses hold until a component is removed or its entity
    // ends, which only the handlers of a signal may do here: the agent's
    // components are looked up again after one, and kept otherwise (they
    // were noted as written when first looked up).
    bool signalled = false;

    // 1. Search.
    if (p->searchPending) {
      p->searchPending = false;
      const NavMesh* mesh = map && p->navMeshIndex >= 0 && size_t(p->navMeshIndex) < map->navMeshes.size()
                                ? &map->navMeshes[size_t(p->navMeshIndex)]
                                : nullptr;
      if (!mesh || !mesh->FindPath(pos, p->target, Navigation::kMaxDistanceToMesh, path)) {
        p->isMoving = false;
        p->waypointCount = 0;
        p->waypointIndex = 0;
        bool reset = false;
        blockers.Drop();
        signalled = true;
        f.Signal(&ISignalOnNavMeshSearchFailed::OnNavMeshSearchFailed, e, reset);
        if (reset) Navigation::Reset(f, e);
      } else {
        if (p->waypoints.IsNull()) p->waypoints = f.AllocateList<NavWaypoint>(uint32_t(path.size()));
        auto list = f.ResolveList(p->waypoints);
        list.Clear();
        for (const auto& w : path) list.Add(w);
        p->waypointCount = int32_t(path.size());
        p->waypointIndex = 0;
        p->isMoving = true;
      }
    }

    // 2. Waypoint reached.
    if (signalled) p = f.Get<NavMeshPathfinder>(e);
    NavWaypoint w{};
    const bool toWaypoint = p && p->isMoving && WaypointAt(f, *p, p->waypointIndex, w);
    if (toWaypoint) {
      FPVector3 d{w.position.X - pos.X, fp::Zero, w.position.Z - pos.Z};
      if (d.SqrMagnitude() <= p->waypointRadius * p->waypointRadius) {
        const int32_t index = p->waypointIndex;
        bool reset = false;
        blockers.Drop();
        signalled = true;
        f.Signal(&ISignalOnNavMeshWaypointReached::OnNavMeshWaypointReached, e, w.position,
                 uint8_t(w.flags), reset);
        p = f.Get<NavMeshPathfinder>(e);
        if (reset) {
          Navigation::Reset(f, e);
        } else if (p && !p->searchPending && p->waypointIndex == index) {
          // A handler that sent the agent elsewhere has replaced the path; otherwise go on.
          if (w.flags == kNavWaypointRepath) {
            p->searchPending = true;
          } else if (++p->waypointIndex >= p->waypointCount) {
            p->isMoving = false;
            p->hasTarget = false;
          }
        }
      }
    }

    // 3. Walk.
    if (signalled) {
      p = f.Get<NavMeshPathfinder>(e);
      transform = f.Get<Transform3D>(e);
    }
    auto* controller = f.Get<CharacterController3D>(e);
    if (!p || !controller || !transform) continue;
    FPVector3 direction;
    const FPVector3 at = transform->position;
    // Without a signal since, the pathfinder is as step 2 found it, and so is its waypoint.
    NavWaypoint next = w;
    if (signalled ? p->isMoving && WaypointAt(f, *p, p->waypointIndex, next) : toWaypoint)
      direction = {next.position.X - at.X, fp::Zero, next.position.Z - at.Z};
    // The mask the move takes: the agent's, or else the controller's own.
    const int32_t mask = p->layerMask != 0 ? p->layerMask : controller->layerMask;
    if (!blockers.Held() || (uint32_t(mask) & ~uint32_t(blockerMask)) != 0) {
      blockerMask = blockers.Held() ? (blockerMask | mask) : mask;
      blockers.Make(f, blockerMask);
    }
    // A move raises no signal: the addresses still hold after it.
    CharacterController::Move(f, e, *controller, *transform, direction, p->layerMask, *blockers.Held());
    const FP step = controller->maxSpeed * f.DeltaTime() * kStallShare;
    if (direction.SqrMagnitude() > fp::Zero && step > fp::Zero) {
      const FPVector3 now = transform->position;
      const FPVector3 moved{now.X - at.X, fp::Zero, now.Z - at.Z};
      p->stalledTime = moved.SqrMagnitude() < step * step ? p->stalledTime + f.DeltaTime() : fp::Zero;
      if (p->stalledTime >= kStallTime) {
        p->stalledTime = fp::Zero;
        p->searchPending = true;
      }
    } else {
      p->stalledTime = fp::Zero;
    }
  }
}

}  // namespace ht
