#include "platform/simengine/navigation_system.h"

#include <algorithm>
#include <array>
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

// The searches of the last ticks, each kept with all it was made from. A
// search is a pure function of its mesh, its two ends and its reach, and a
// rollback makes again the searches of the ticks it simulates again (a
// search costs thousands of times what a look-up here does), so one asked
// again takes the kept path: the same waypoints, or the same failure. The
// mesh is told by its map and its place there, both of which hold while the
// match (whose memos these are) lasts.
class KeptSearches {
 public:
  // Whether a kept search answers this one; if so, its outcome (and path).
  bool Find(const MapAsset* map, int32_t mesh, FPVector3 from, FPVector3 to, FP reach, bool& found,
            std::vector<NavWaypoint>& path) const {
    // The start first: it tells searches apart most often.
    for (const Search& k : kept_) {
      if (k.from.X != from.X || k.from.Z != from.Z || k.from.Y != from.Y || k.to != to || k.map != map ||
          k.mesh != mesh || k.reach != reach)
        continue;
      found = k.found;
      path.assign(k.waypoints.begin(), k.waypoints.begin() + k.count);
      return true;
    }
    return false;
  }
  void Keep(const MapAsset* map, int32_t mesh, FPVector3 from, FPVector3 to, FP reach, bool found,
            const std::vector<NavWaypoint>& path) {
    if (path.size() > size_t(NavMesh::kMaxWaypoints)) return;
    Search& k = kept_[next_];
    next_ = (next_ + 1) % kKept;
    k.map = map;
    k.mesh = mesh;
    k.from = from;
    k.to = to;
    k.reach = reach;
    k.found = found;
    k.count = uint32_t(path.size());
    std::copy(path.begin(), path.end(), k.waypoints.begin());
  }

 private:
  // Enough for the searches of the ticks a rollback simulates again (a
  // match's bots search a few times a second between them).
  static constexpr size_t kKept = 32;
  struct Search {
    const MapAsset* map = nullptr;  // none: nothing kept
    int32_t mesh = -1;
    FPVector3 from, to;
    FP reach;
    bool found = false;
    uint32_t count = 0;
    std::array<NavWaypoint, NavMesh::kMaxWaypoints> waypoints;
  };
  std::array<Search, kKept> kept_{};
  size_t next_ = 0;
};

// The pass's working storage, kept from tick to tick in the match's memos
// (for its room: the search and its copy clear the path), so a warm match
// searches without a heap allocation, and its kept searches.
struct NavigationMemo {
  std::vector<NavWaypoint> path;
  KeptSearches searches;
};

// NavMesh::FindPath(from, to, kMaxDistanceToMesh, path) for mesh `index` of
// `map`, or the kept search that answers it (memo: the match's, else none).
// Out of line: the pass's loop over its agents runs every tick, a search
// seldom.
[[gnu::noinline]] bool Search(NavigationMemo* memo, const MapAsset* map, int32_t index, const NavMesh& mesh,
                              FPVector3 from, FPVector3 to, std::vector<NavWaypoint>& path) {
  const FP reach = Navigation::kMaxDistanceToMesh;
  bool found = false;
  if (memo && memo->searches.Find(map, index, from, to, reach, found, path)) return found;
  found = mesh.FindPath(from, to, reach, path);
  if (memo) memo->searches.Keep(map, index, from, to, reach, found, path);
  return found;
}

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

void NavigationSystem::OnInit(Frame& f) {
  if (const MapAsset* map = CurrentMap(f))
    for (const NavMesh& mesh : map->navMeshes) mesh.MakeSearchRoom();
}

void NavigationSystem::Update(Frame& f) {
  const MapAsset* map = CurrentMap(f);
  // A frame of no match searches in a list of its own (not in a
  // std::optional<NavigationMemo>: gcc zeroes an empty one whole, kept
  // searches and all, at every pass).
  std::vector<NavWaypoint> unkept;
  NavigationMemo* memo = Memo<NavigationMemo>(f);
  std::vector<NavWaypoint>& path = memo ? memo->path : unkept;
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
      if (!mesh || !Search(memo, map, p->navMeshIndex, *mesh, pos, p->target, path)) {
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
    // Without a signal since, the pathfinder is as step 2 found it, and so is
    // its waypoint (w); after one, the waypoint is read again into w.
    if (signalled ? p->isMoving && WaypointAt(f, *p, p->waypointIndex, w) : toWaypoint)
      direction = {w.position.X - at.X, fp::Zero, w.position.Z - at.Z};
    // The mask the move takes: the agent's, or else the controller's own.
    const int32_t mask = p->layerMask != 0 ? p->layerMask : controller->layerMask;
    if (!blockers.Held() || (uint32_t(mask) & ~uint32_t(blockerMask)) != 0) {
      blockerMask = blockers.Held() ? (blockerMask | mask) : mask;
      blockers.Make(f, blockerMask);
    }
    // A move raises no signal: the addresses still hold after it.
    CharacterController::Move(f, e, *controller, *transform, direction, p->layerMask, *blockers.Held());
    // The share of its top speed's way, worked out for an agent sent
    // somewhere alone (most stand: their direction is none).
    const bool sent = direction.SqrMagnitude() > fp::Zero;
    const FP step = sent ? controller->maxSpeed * f.DeltaTime() * kStallShare : fp::Zero;
    if (sent && step > fp::Zero) {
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
