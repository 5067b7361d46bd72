// Physics queries: line casts, sphere casts and sphere overlaps against the
// map's static colliders and the entities' colliders, plus the state of the
// static colliders that changes during a match.
//
// Immediate queries answer at once. Injected queries are handed in before
// the physics step (PhysicsSystem, physics_system.h) and answered by it in
// the same tick; systems after the step read the hits by the query's index.
// An index only means something in the tick that gave it: once the tick
// changes, every read of an older index finds nothing.
//
// Where injected queries are kept: the count and the answered count live in
// the frame (PhysicsSceneState), so rollback and re-simulation stay exact;
// the query parameters and hits live in a per-simulation PhysicsQueryBuffer
// (engine_services.h), overwritten each tick. Nothing of it outlives the tick.
//
// Hits are sorted by distance from the start; equal distances put static
// colliders before entities, then lower static index or entity index first.
// A layer mask selects colliders by their layer (bit `layer`). Options:
// which collider kinds count; entity colliders are kinematic. Contact points
// and normals are always computed, so ComputeDetailedInfo only documents
// what a caller relies on.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/simengine/engine_components.h"
#include "platform/simengine/fixed_point.h"
#include "platform/simengine/tick_heap.h"

namespace ht {

class Frame;
class MapAsset;
struct PhysicsSceneData;

enum QueryOptions : int32_t {
  kHitStatic = 1,
  kHitKinematic = 2,
  kHitDynamic = 4,
  kHitTriggers = 8,
  kHitAll = 15,
  // The hits in order up to and including the nearest static collider; the
  // ones past it are left out (a line of sight ends at the first wall, so
  // its readers never look farther). For casts of all hits.
  kStopAtStatic = 16,
  kComputeDetailedInfo = 32768,
  kHitAllDetailed = 32783,
};

struct Hit3D {
  EntityRef entity;          // none for a static collider
  int32_t staticIndex = -1;  // -1 for an entity collider
  QBoolean isTrigger;
  FPVector3 point;
  FPVector3 normal;
  FP castDistance;
  bool IsStatic() const { return staticIndex >= 0; }
};

// The hits of an immediate query, in the order above. Its storage is taken
// from, and given back to, a per-thread pool of spare lists, so a warm match
// runs its queries without heap allocations; nested queries each get their own.
class HitList {
 public:
  using value_type = Hit3D;
  using iterator = const Hit3D*;
  using const_iterator = const Hit3D*;

  HitList();
  ~HitList();
  HitList(HitList&& o) noexcept : items_(std::move(o.items_)) {}
  HitList& operator=(HitList&& o) noexcept {
    items_.swap(o.items_);
    return *this;
  }
  HitList(const HitList&) = delete;
  HitList& operator=(const HitList&) = delete;

  const Hit3D* begin() const { return items_.data(); }
  const Hit3D* end() const { return items_.data() + items_.size(); }
  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const Hit3D& operator[](size_t i) const { return items_[i]; }
  const Hit3D& front() const { return items_.front(); }
  operator std::vector<Hit3D>() const { return items_; }

 private:
  friend struct HitListAccess;
  std::vector<Hit3D> items_;
};

enum class QueryKind : int32_t { LineCast, LineCastAll, SphereCast, OverlapSphere };

struct PhysicsQuery {
  QueryKind kind = QueryKind::LineCast;
  FPVector3 start;
  FPVector3 translation;  // line: end - start; sphere cast: the sweep
  FP radius;
  int32_t layerMask = -1;
  int32_t options = kHitAll;
};

// Per-simulation buffer of the tick's injected queries and their hits.
class PhysicsQueryBuffer {
 public:
  // Made with room for a match's queries at once and a few hits each, so the
  // first tick that injects a query (well into a match) allocates nothing.
  PhysicsQueryBuffer();
  std::vector<PhysicsQuery> queries;
  std::vector<std::vector<Hit3D>> results;
};

namespace Physics3D {

// ---- immediate ----------------------------------------------------------------
// They read the frame and write nothing to it (neither state nor the noted stripes), so
// a client view may ask the verified frame through const without changing the match.
std::optional<Hit3D> LineCast(const Frame& f, FPVector3 start, FPVector3 end, int32_t layerMask,
                              int32_t options = kHitAll);
// Room, on this thread, for the queries' lists of hits (LineCast's and a
// few spare HitLists): made at a match's set-up (PhysicsSystem::OnInit), so
// that its first queries take none.
void MakeCastRoom();
HitList LineCastAll(const Frame& f, FPVector3 start, FPVector3 end, int32_t layerMask,
                    int32_t options = kHitAll);
// A sphere of `radius` swept from `center` by `translation`. A sphere has no
// orientation, so a rotation would change nothing and is not taken.
HitList SphereCastAll(const Frame& f, FPVector3 center, FP radius, FPVector3 translation,
                      int32_t layerMask, int32_t options = kHitAll);
// Colliders touching the sphere; point is the closest point of each to the
// centre, castDistance its distance from the centre (0 inside).
HitList OverlapSphere(const Frame& f, FPVector3 center, FP radius, int32_t layerMask,
                      int32_t options = kHitAll);
// Runs any query (the physics step answers injected ones with this).
HitList Run(const Frame& f, const PhysicsQuery& q);
// The same, into `out` (cleared first).
void RunInto(const Frame& f, const PhysicsQuery& q, std::vector<Hit3D>& out);

// ---- injected (answered by this tick's physics step) ------------------------------
// Each returns the query's index, or -1 when the simulation has no buffer.
int32_t AddLineCast(Frame& f, FPVector3 start, FPVector3 end, int32_t layerMask,
                    int32_t options = kHitAll, bool allHits = false);
int32_t AddSphereCast(Frame& f, FPVector3 center, FP radius, FPVector3 translation,
                      int32_t layerMask, int32_t options = kHitAll);
int32_t AddOverlapSphere(Frame& f, FPVector3 center, FP radius, int32_t layerMask,
                         int32_t options = kHitAll);
// Queries injected and answered in this tick.
int32_t AnsweredQueryCount(Frame& f);
// The hits of an answered query of this tick; false for any other index.
bool TryGetQueryHits(Frame& f, int32_t index, std::span<const Hit3D>& hits);
// Answers every query injected in this tick (the physics step calls it).
void AnswerInjectedQueries(Frame& f);

// ---- static collider state (in the frame) ---------------------------------------
int32_t StaticColliderCount(const Frame& f);
// Creates the frame's copy of the static colliders' state from the map when missing.
PhysicsSceneState& EnsureSceneState(Frame& f);
bool IsStaticColliderEnabled(Frame& f, int32_t index);
// Out-of-range indexes (including the rules' "none", below 0) change nothing.
void SetStaticColliderEnabled(Frame& f, int32_t index, bool enabled);
int32_t StaticColliderLayer(Frame& f, int32_t index);
void SetStaticColliderLayer(Frame& f, int32_t index, int32_t layer);

// The static colliders' enabled flags and layers in a frame (the map's
// start values until the frame has its own copy), found once for the many
// look-ups of one query or move. Valid while the frame's heap is unchanged.
class StaticColliderStates {
 public:
  explicit StaticColliderStates(Frame& f);
  const MapAsset* Map() const { return map_; }
  const PhysicsSceneData* Scene() const;
  // i must be a valid collider index of the map.
  bool Enabled(int32_t i) const;
  int32_t Layer(int32_t i) const;
  // Enabled, in the mask, and a trigger only when the options take triggers.
  bool Selected(int32_t i, int32_t layerMask, int32_t options) const;

 private:
  const MapAsset* map_;
  FrameList<StaticColliderState> list_;
  int32_t listCount_ = 0;
};

}  // namespace Physics3D
}  // namespace ht
