#include "platform/simengine/character_controller.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "platform/simengine/character_ground_contact.h"
#include "platform/simengine/entity_colliders.h"
#include "platform/simengine/frame.h"
#include "platform/simengine/map_asset.h"
#include "platform/simengine/mover_records.h"
#include "platform/simengine/physics_queries.h"
#include "platform/simengine/yaw_plane.h"

namespace ht::CharacterController {
namespace {

const FP kSkin = FP::FromRaw(FP::kOneRaw / 100);  // 0.01: contact within this still holds the controller
constexpr int kPushIterations = 3;
constexpr int kMaxSubsteps = 8;

struct Contacts {
  bool walkable = false;
  bool steep = false;
  FPVector3 groundNormal = FPVector3::Up();
  FPVector3 steepNormal;
};

// The heights of the capsule's spheres above the feet, lowest first.
class SphereHeights {
 public:
  SphereHeights() = default;
  explicit SphereHeights(const CharacterController3D& c) {
    FP r = c.radius;
    FP top = FPMath::Max(r, c.height - r);
    Push(r);
    // A restored state may hold any radius and height: without a radius there are no
    // spheres in between, and a capsule far taller than wide gets at most kMaxBetween,
    // so one move stays bounded.
    if (r.raw > 0) {
      FP y = r + r;
      for (int n = 0; y < top && n < kMaxBetween; ++n) {
        Push(y);
        y += r;
      }
    }
    if (top > r) Push(top);
  }
  size_t size() const { return count_; }
  FP operator[](size_t i) const { return i < kInline ? inline_[i] : more_[i - kInline]; }

 private:
  static constexpr size_t kInline = 16;
  static constexpr int kMaxBetween = 64;
  void Push(FP y) {
    if (count_ < kInline) inline_[count_] = y;
    else more_.push_back(y);  // only for capsules far taller than wide
    ++count_;
  }
  std::array<FP, kInline> inline_{};
  size_t count_ = 0;
  std::vector<FP> more_;
};

// The sphere heights of a controller's capsule and the cosine of its slope
// limit. Every controller of a match usually shares one radius, height and
// limit, and the answers depend on nothing else, so the last ones are kept,
// keyed by what they were worked out from (in the match's MoveMemo, or for
// one move of a frame of no match). A move holds the heights until it ends;
// nothing in a move asks for others.
class CapsuleAnswers {
 public:
  const SphereHeights& HeightsOf(const CharacterController3D& c) {
    if (!heightsKnown_ || radius_ != c.radius || height_ != c.height) {
      heights_ = SphereHeights(c);
      heightsKnown_ = true;
      radius_ = c.radius;
      height_ = c.height;
    }
    return heights_;
  }
  FP CosOfSlope(FP maxSlope) {
    if (!cosineKnown_ || slope_ != maxSlope) {
      cosine_ = FPMath::Cos(maxSlope * fp::Deg2Rad);
      cosineKnown_ = true;
      slope_ = maxSlope;
    }
    return cosine_;
  }

 private:
  bool heightsKnown_ = false, cosineKnown_ = false;
  FP radius_, height_, slope_, cosine_;
  SphereHeights heights_;
};

// Whether v is shorter than length (> 0) by the sum of its squares, for
// components and length below 2^31 (the squares and their sum fit 64 bits);
// false when it cannot tell. A true answer means Magnitude() is at most
// length: it is the floor of the root of the same sum.
bool ShorterThan(FPVector3 v, FP length) {
  constexpr int64_t kNarrow = int64_t{1} << 31;
  auto narrow = [](FP c) { return c.raw < kNarrow && c.raw > -kNarrow; };
  if (length.raw <= 0 || !narrow(length) || !narrow(v.X) || !narrow(v.Y) || !narrow(v.Z)) return false;
  const uint64_t sum = uint64_t(v.X.raw * v.X.raw) + uint64_t(v.Y.raw * v.Y.raw) + uint64_t(v.Z.raw * v.Z.raw);
  return sum < uint64_t(length.raw * length.raw);
}

bool InMask(int32_t mask, int32_t layer) {
  return layer >= 0 && layer < 32 && ((uint32_t(mask) >> layer) & 1u);
}

// The static colliders whose bounds overlap a region, as the scene's tree
// gives them. The tree gives an item exactly when its box (the collider's
// bounds) overlaps the query box, in one fixed order over its items, so the
// items of a region inside a wider one are those of the wider one that
// overlap it, in the same order. A character moves a few centimetres a
// tick: the items of a region a little wider than its move, kept for the
// entity, serve it for many ticks. The kept items depend only on the scene
// (told apart by its build id, never by address) and the wider region, so
// the answer is the same whether they are fresh, kept from an earlier tick
// or found for another frame, a rollback or another entity in that slot.
// Kept in the match's memos (MoveMemo); a frame of no match asks the tree.
class NearbyStatics {
 public:
  // fn(index, bounds, mayBeTrigger) for the colliders of the scene's tree
  // whose bounds overlap region, in the tree's order, but for triggers,
  // which fn may or may not be given (mayBeTrigger false: it is none). The
  // bounds are the collider's own, bit for bit; those a record gives lie
  // beside its items, so the caller need not read the scattered collider
  // records for them. Returns the number of the kept record that answered
  // (each filling of a record gets a new one), 0 when the tree did: while a
  // record keeps its number it gives the same items for the same region.
  template <class Fn>
  static uint64_t Query(NearbyStatics* kept, const PhysicsSceneData& scene, EntityRef entity, const AABB3D& region,
                        size_t capacity, Fn&& fn) {
    Kept* k = kept ? kept->Find(scene, entity, region, capacity) : nullptr;
    if (!k) {
      scene.tree.Query(region, [&](int32_t i) { fn(i, scene.colliders[size_t(i)].bounds, true); });
      return 0;
    }
    for (uint32_t j = 0; j < k->count; ++j)
      if (k->bounds[j].Overlaps(region)) fn(k->items[j], k->bounds[j], false);
    return k->number;
  }
  // Whether the record that answered a query with `number` (non-zero)
  // still holds, as filled then, for the scene: it would answer that
  // query's region again, with the same items, under the same number. A
  // record keeps its region and items until it is filled again, which gives
  // it a new number, and only a filling makes a record valid again.
  bool Holds(const PhysicsSceneData& scene, EntityRef entity, uint64_t number) {
    const Kept* k = kept_.Find(entity.index);
    return k && scene.buildId != 0 && k->scene == scene.buildId && k->number == number;
  }

 private:
  // How far the kept region reaches past the one asked about, each way.
  static constexpr FP kMargin = FP::FromRaw(FP::kOneRaw / 2);
  static constexpr uint32_t kMaxItems = 32;
  struct Kept {
    uint64_t scene = 0;  // the scene's build id; 0: nothing kept
    uint64_t number = 0;
    AABB3D wide;
    uint32_t count = 0;
    std::array<int32_t, kMaxItems> items;
    // Each item's bounds, beside it: read from the collider records, which
    // lie hundreds of bytes apart, they cost a cache miss each.
    std::array<AABB3D, kMaxItems> bounds;
  };
  // Entities past MoverRecords' slots (far more than a match's characters)
  // query the tree each move.
  Kept* Find(const PhysicsSceneData& scene, EntityRef entity, const AABB3D& region, size_t capacity) {
    if (scene.buildId == 0) return nullptr;
    Kept* made = kept_.Make(entity.index, capacity);
    if (!made) return nullptr;
    Kept& k = *made;
    if (k.scene == scene.buildId && k.wide.Contains(region)) return &k;
    k.scene = 0;
    const AABB3D wide{region.min - FPVector3{kMargin, kMargin, kMargin},
                      region.max + FPVector3{kMargin, kMargin, kMargin}};
    // Wrapped past the range of a coordinate: not wider after all.
    if (!wide.Contains(region)) return nullptr;
    bool fits = true;
    k.count = 0;
    scene.tree.Query(wide, [&](int32_t i) {
      // A trigger never blocks a move: the record leaves them out.
      if (scene.colliders[size_t(i)].isTrigger) return;
      if (k.count < kMaxItems) {
        k.bounds[k.count] = scene.colliders[size_t(i)].bounds;
        k.items[k.count++] = i;
      } else {
        fits = false;
      }
    });
    if (!fits) return nullptr;
    k.scene = scene.buildId;
    k.number = ++fills_;
    k.wide = wide;
    return &k;
  }
  MoverRecords<Kept> kept_;
  uint64_t fills_ = 0;
};

// A solid entity collider placed for one move.
struct PlacedCollider {
  EntityRef entity;
  WorldShape shape;
  AABB3D bounds;
};

// The working lists of one move's candidates, kept from move to move in the
// match's MoveMemo so a warm match does not allocate; their contents never
// outlive the move that filled them.
struct CandidateLists {
  // Made with room for a crowded region's colliders: grown item by item, the
  // lists allocated several times each over a match's first moves.
  static constexpr size_t kRoom = 64;
  CandidateLists() {
    items.reserve(kRoom);
    itemBounds.reserve(kRoom);
    tried.reserve(kRoom);
    outside.reserve(kRoom);
    entities.reserve(kRoom);
  }
  std::vector<int32_t> items, tried, outside;
  std::vector<AABB3D> itemBounds;  // each item's bounds, beside it
  std::vector<PlacedCollider> entities;
};

// The frame's states of the static colliders, as a move reads them: straight
// from the list, since nothing in a move changes them, so the list stays
// where it is until the move ends. Empty for a frame without the list.
std::span<const StaticColliderState> StaticStates(const Frame& f) {
  if (const auto* state = f.GetSingleton<PhysicsSceneState>()) return f.ReadList(state->staticColliders);
  return {};
}

// The raw state static i's solidity is judged by: its entry in the frame's
// list, or none (~0) past the list (then the map's, which never changes,
// decides).
uint64_t StateWord(std::span<const StaticColliderState> states, int32_t i) {
  return size_t(i) < states.size() ? std::bit_cast<uint64_t>(states[size_t(i)]) : ~uint64_t{0};
}

// fn(placed) for each collider of `walk` that can block a move of `self` on
// `mask` and whose bounds overlap box, by ascending entity index. The cheap
// tests come first: most entity colliders are triggers or characters outside
// the mask, and far ones are passed over by their loose bounds before
// anything is rotated.
template <class Fn>
void ForEachBlocker(std::span<const EntityCollider> walk, EntityRef self, int32_t mask, const AABB3D& box,
                    Fn&& fn) {
  const EntityCollider* const end = walk.data() + walk.size();
  const uint32_t bits = uint32_t(mask);
  for (const EntityCollider* it = walk.data(); it != end; ++it) {
    const EntityCollider& ec = *it;
    const PhysicsCollider3D& c = *ec.collider;
    // Whether it can block the move: solid, in the layer mask, enabled, a
    // shape, and not the moving entity's own. The tests go one by one so
    // the walk reads no more than it must: most colliders are triggers,
    // and most others characters on a layer outside the mask.
    if (c.isTrigger.value != 0) continue;
    if (uint32_t(c.layer) >= 32u || ((bits >> uint32_t(c.layer)) & 1u) == 0) continue;
    if (!c.enabled || c.shape.type == ShapeType3D::None) continue;
    const EntityRef e = ec.entity;
    if (e == self) continue;
    const Transform3D* t = ec.transform;
    if (!t || !LooseBounds(c.shape, t->position, t->rotation).Overlaps(box)) continue;
    const FPRotationMatrix m(t->rotation);
    PlacedCollider p{e, WorldShape::Place(c.shape, t->position, t->rotation, m), {}};
    p.bounds = p.shape.Bounds(m);
    if (p.bounds.Overlaps(box)) fn(p);
  }
}

// The colliders that can block one move: the static ones in the region the
// move can reach, found by one tree query and filtered once (solid,
// enabled, in the layer mask), and the entity colliders there, placed once
// and kept by ascending entity index. Each sphere test then takes the
// candidates whose bounds touch its box, which are exactly, and in the same
// order, those a tree query of that box would give: the tree's visit order
// is one fixed order over its items. A sphere pushed out of the region
// searches the tree and the entities itself.
class Candidates {
 public:
  // The entity colliders are found at once, the static ones by FindStatics.
  // `states` is where f keeps its statics' states (StaticStates).
  Candidates(Frame& f, const PhysicsSceneData& scene, EntityRef self, int32_t mask, const AABB3D& region,
             std::span<const EntityCollider> entityColliders, std::span<const StaticColliderState> states,
             CandidateLists& lists)
      : f_(f), scene_(scene), self_(self), mask_(mask), region_(region), walk_(entityColliders),
        items_(lists.items), itemBounds_(lists.itemBounds), tried_(lists.tried), outside_(lists.outside),
        entities_(lists.entities) {
    stateCount_ = int32_t(states.size());
    states_ = states.data();
    entities_.clear();
    ForEachEntity(region, [&](const PlacedCollider& p) { entities_.push_back(p); });
  }
  // The solid static colliders of the region (Items), and the statics
  // tried for them (Tried: the solid ones and those whose state made them
  // not), by NearbyStatics.
  void FindStatics(NearbyStatics* nearby) {
    items_.clear();
    itemBounds_.clear();
    tried_.clear();
    nearbyRecord_ = NearbyStatics::Query(nearby, scene_, self_, region_, size_t(f_.EntityCapacity()),
                                         [&](int32_t i, const AABB3D& bounds, bool mayBeTrigger) {
                                           tried_.push_back(i);
                                           if (Solid(i, mayBeTrigger)) {
                                             items_.push_back(i);
                                             itemBounds_.push_back(bounds);
                                           }
                                         });
  }
  // The NearbyStatics record FindStatics took them from, 0 for none.
  uint64_t NearbyRecord() const { return nearbyRecord_; }
  const std::vector<int32_t>& Tried() const { return tried_; }
  // The raw state static i's solidity was judged by (StateWord).
  uint64_t StateOf(int32_t i) const { return StateWord({states_, size_t(stateCount_)}, i); }
  int32_t StateCount() const { return stateCount_; }
  const AABB3D& Region() const { return region_; }
  // static(index) for each solid static collider whose bounds overlap box,
  // then entity(placed) for each solid entity collider whose bounds do.
  template <class StaticFn, class EntityFn>
  void ForEach(const AABB3D& box, StaticFn&& onStatic, EntityFn&& onEntity) {
    if (region_.Contains(box)) {
      for (size_t n = 0; n < items_.size(); ++n)
        if (itemBounds_[n].Overlaps(box)) onStatic(items_[n]);
      for (const PlacedCollider& p : entities_)
        if (p.bounds.Overlaps(box)) onEntity(p);
      return;
    }
    leftRegion_ = true;
    outside_.clear();
    scene_.tree.Query(box, [&](int32_t i) { outside_.push_back(i); });
    for (int32_t i : outside_)
      if (Solid(i)) onStatic(i);
    ForEachEntity(box, onEntity);
  }
  bool Covers(const AABB3D& box) const { return region_.Contains(box); }
  // Whether the move looked past its region: at colliders the lists above
  // do not hold (then they alone do not say what the move met).
  bool LeftRegion() const { return leftRegion_; }
  void NoteLeftRegion() { leftRegion_ = true; }
  const std::vector<int32_t>& Items() const { return items_; }
  const std::vector<PlacedCollider>& Entities() const { return entities_; }
  int32_t Mask() const { return mask_; }
  EntityRef Self() const { return self_; }
  Frame& frame() { return f_; }

 private:
  // mayBeTrigger false: i is known to be none, and its record (hundreds of
  // bytes from the next) is read only where the frame holds no state for it.
  bool Solid(int32_t i, bool mayBeTrigger = true) const {
    if (mayBeTrigger && scene_.colliders[size_t(i)].isTrigger) return false;
    // The frame's state of a collider, where it has one, stands for the
    // map's (as Physics3D::StaticColliderStates reads them).
    if (i < stateCount_) return states_[i].enabled && InMask(mask_, states_[i].layer);
    const StaticCollider3D& s = scene_.colliders[size_t(i)];
    return s.enabled && InMask(mask_, s.layer);
  }
  // fn(placed) for each solid entity collider whose bounds overlap box, by
  // ascending entity index.
  template <class Fn>
  void ForEachEntity(const AABB3D& box, Fn&& fn) {
    ForEachBlocker(walk_, self_, mask_, box, fn);
  }

  Frame& f_;
  const PhysicsSceneData& scene_;
  EntityRef self_;
  int32_t mask_;
  const StaticColliderState* states_ = nullptr;
  int32_t stateCount_ = 0;
  AABB3D region_;
  bool leftRegion_ = false;
  // The entity colliders to walk, by ascending entity index: every one, or
  // the blockers of the move's run.
  std::span<const EntityCollider> walk_;
  uint64_t nearbyRecord_ = 0;
  std::vector<int32_t>& items_;
  std::vector<AABB3D>& itemBounds_;
  std::vector<int32_t>& tried_;
  std::vector<int32_t>& outside_;
  std::vector<PlacedCollider>& entities_;
};

// A sphere whose centre is inside a box leaves by the box's nearest face;
// when that face looks down, the push would drive the capsule into the
// ground beneath (a wall or door switched on around a standing character).
// A controller leaves such a box sideways instead: by the nearest face whose
// normal is nearer horizontal than vertical. A box with no such face keeps
// the first answer.
void LeaveBoxSideways(const WorldShape& s, FPVector3 centre, FP r, FPVector3& normal, FP& depth) {
  if (s.type != ShapeType3D::Box) return;
  const FPVector3 l = s.rotation.Conjugate() * (centre - s.center);
  const FP local[3] = {l.X, l.Y, l.Z};
  const FP extent[3] = {s.extents.X, s.extents.Y, s.extents.Z};
  const FPVector3 unit[3] = {FPVector3::Right(), FPVector3::Up(), FPVector3::Forward()};
  const FP half = FP::FromRaw(FP::kOneRaw * 46341 / 65536);  // cos 45 degrees
  bool found = false;
  FP bestGap;
  FPVector3 bestNormal;
  for (int i = 0; i < 3; ++i) {
    FPVector3 axis = s.rotation * unit[i];
    if (FPMath::Abs(axis.Y) > half) continue;
    FP gap = extent[i] - FPMath::Abs(local[i]);
    if (found && gap >= bestGap) continue;
    found = true;
    bestGap = gap;
    bestNormal = local[i] < fp::Zero ? -axis : axis;
  }
  if (!found) return;
  normal = bestNormal;
  depth = r + bestGap;
}

// Pushes the controller out of the colliders it overlaps: per sphere, the
// static colliders first, then the entity colliders.
Contacts Resolve(Candidates& candidates, const PhysicsSceneData& scene, CharacterController3D& c,
                 FPVector3& pos, FP cosMaxSlope, const SphereHeights& ys) {
  Contacts out;
  // A pass that pushes nothing in spheres 0..confirmUpTo - 1 ends there: the
  // spheres above were tested by the pass before, after its last push, where
  // the capsule still stands, and pushed nothing. Tested again they would
  // find the same boxes, candidates and depths and push nothing again, and a
  // sphere above the lowest changes nothing unless it pushes (only the
  // lowest stands on ground). So the pass would end with no push, as it does.
  size_t confirmUpTo = ys.size();
  for (int iter = 0; iter < kPushIterations; ++iter) {
    bool pushed = false;
    size_t lastPushed = 0;
    for (size_t si = 0; si < ys.size(); ++si) {
      if (si == confirmUpTo && !pushed) break;
      FPVector3 centre = pos + FPVector3{fp::Zero, ys[si], fp::Zero};
      // The sphere's box widened by the skin (sums wrap alike in any order).
      const FP reach = c.radius + kSkin;
      const AABB3D box{centre - FPVector3{reach, reach, reach}, centre + FPVector3{reach, reach, reach}};
      auto touch = [&](const WorldShape& s) {
        centre = pos + FPVector3{fp::Zero, ys[si], fp::Zero};
        FPVector3 n;
        FP depth;
        switch (SphereOverBoxTop(s, centre, c.radius, kSkin, n, depth)) {
          case GroundContact::None: return;
          case GroundContact::Touch: break;
          case GroundContact::Unknown:
            if (!SpherePenetration(s, centre, c.radius, kSkin, n, depth)) return;
        }
        // A ceiling over the head meets a sphere from outside (depth below
        // the radius); a downward push from a centre inside is no ceiling.
        if (n.Y < fp::Zero && depth >= c.radius) LeaveBoxSideways(s, centre, c.radius, n, depth);
        bool bottom = si == 0;
        if (n.Y >= cosMaxSlope && bottom) {
          out.walkable = true;
          out.groundNormal = n;
          if (depth > fp::Zero) {
            // Stand on it: rise straight up, so walkable slopes do not slide.
            pos.Y += FPMath::Min(depth / n.Y, depth * FP(4));
            pushed = true;
          }
          if (c.velocity.Y < fp::Zero) c.velocity.Y = fp::Zero;
          return;
        }
        if (depth <= fp::Zero) return;
        if (n.Y > fp::Zero) {
          // Too steep to stand on: a wall that only pushes sideways.
          FPVector3 h{n.X, fp::Zero, n.Z};
          FP len = h.Magnitude();
          if (len.raw == 0) return;
          if (bottom) {
            out.steep = true;
            out.steepNormal = n;
          }
          FPVector3 hn = h / len;
          pos += hn * FPMath::Min(depth / len, depth * FP(4));
          FP into = FPVector3::Dot(c.velocity, hn);
          if (into < fp::Zero) c.velocity -= hn * into;
        } else {
          pos += n * depth;
          FP into = FPVector3::Dot(c.velocity, n);
          if (into < fp::Zero) c.velocity -= n * into;
        }
        pushed = true;
      };
      const bool pushedBelow = pushed;
      pushed = false;
      candidates.ForEach(
          box, [&](int32_t i) { touch(scene.colliders[size_t(i)].world); },
          [&](const PlacedCollider& p) { touch(p.shape); });
      if (pushed) lastPushed = si;
      pushed |= pushedBelow;
    }
    if (!pushed) break;
    confirmUpTo = lastPushed + 1;
  }
  return out;
}

// The nearest walkable ground a sphere of radius r swept from centre by
// `down` meets among the solid colliders (the order of a sphere cast:
// distance, then static colliders by index, then entities by index); false
// when none.
bool FindGroundBelow(Candidates& candidates, const PhysicsSceneData& scene, FPVector3 centre, FP r,
                     FPVector3 down, FP cosMaxSlope, Hit3D& ground) {
  FP length = down.Magnitude();
  if (length.raw == 0) return false;
  FPVector3 dir = down / length;
  AABB3D sweep{centre - FPVector3{r, r, r}, centre + FPVector3{r, r, r}};
  sweep = sweep.Union({sweep.min + down, sweep.max + down});
  if (!candidates.Covers(sweep.Expanded(r))) {
    candidates.NoteLeftRegion();
    auto hits = Physics3D::SphereCastAll(candidates.frame(), centre, r, down, candidates.Mask(),
                                         kHitStatic | kHitKinematic);
    for (const Hit3D& h : hits) {
      if (h.isTrigger || h.normal.Y < cosMaxSlope || (!h.IsStatic() && h.entity == candidates.Self()))
        continue;
      ground = h;
      return true;
    }
    return false;
  }
  bool found = false;
  for (int32_t i : candidates.Items()) {
    const StaticCollider3D& s = scene.colliders[size_t(i)];
    FP enter;
    if (!s.bounds.Expanded(r).RayEnter(centre, dir, length, enter)) continue;
    CastHit h;
    if (!SphereCast(s.world, centre, r, dir, length, h)) continue;
    if (h.normal.Y < cosMaxSlope) continue;
    if (found && (h.distance > ground.castDistance ||
                  (h.distance == ground.castDistance && i > ground.staticIndex)))
      continue;
    found = true;
    ground.staticIndex = i;
    ground.normal = h.normal;
    ground.castDistance = h.distance;
  }
  // Entities come by ascending index after every static collider, so only a
  // nearer one takes the place.
  for (const PlacedCollider& p : candidates.Entities()) {
    FP enter;
    if (!p.bounds.Expanded(r).RayEnter(centre, dir, length, enter)) continue;
    CastHit h;
    if (!SphereCast(p.shape, centre, r, dir, length, h)) continue;
    if (h.normal.Y < cosMaxSlope) continue;
    if (found && h.distance >= ground.castDistance) continue;
    found = true;
    ground.staticIndex = -1;
    ground.entity = p.entity;
    ground.normal = h.normal;
    ground.castDistance = h.distance;
  }
  return found;
}

}  // namespace

MoveBlockers::MoveBlockers(Frame& f, int32_t masks)
    : frame_(&f), layout_(f.Layout()), masks_(uint32_t(masks)), context_(f.Context()), mapRef_(f.Global().map),
      map_(CurrentMap(f)), states_(CharacterController::StaticStates(f)) {
  for (const EntityCollider& ec : Physics3D::EntityColliders(f)) {
    const PhysicsCollider3D& c = *ec.collider;
    if (c.isTrigger.value != 0 || uint32_t(c.layer) >= 32u || ((masks_ >> uint32_t(c.layer)) & 1u) == 0 ||
        !c.enabled || c.shape.type == ShapeType3D::None)
      continue;
    if (count_ == kCapacity) return;  // not complete: moves walk every collider
    kept_[count_++] = ec;
  }
  complete_ = true;
}

// The list's answers, asked by every move of a run: inline where the moves
// are made (this file alone asks them), so a move tells them with a few
// compares instead of three calls.
[[gnu::always_inline]] inline std::span<const EntityCollider> MoveBlockers::For(Frame& f, int32_t mask) const {
  if (complete_ && frame_ == &f && layout_ == f.Layout() && (uint32_t(mask) & ~masks_) == 0)
    return {kept_.data(), count_};
  return Physics3D::EntityColliders(f);
}

[[gnu::always_inline]] inline const MapAsset* MoveBlockers::Map(const Frame& f) const {
  if (frame_ == &f && f.Context() == context_ && f.Global().map == mapRef_) return map_;
  return CurrentMap(f);
}

[[gnu::always_inline]] inline std::span<const StaticColliderState> MoveBlockers::StaticStates(const Frame& f) const {
  if (frame_ == &f && layout_ == f.Layout()) return states_;
  return CharacterController::StaticStates(f);
}

CharacterController3D FromConfig(const CharacterController3DConfig& config) {
  CharacterController3D c;
  c.gravity = config.gravity;
  c.maxSpeed = config.maxSpeed;
  c.acceleration = config.acceleration;
  c.braking = config.braking;
  c.maxSlope = config.maxSlope;
  c.maxSlopeSpeed = config.maxSlopeSpeed;
  c.radius = config.radius;
  c.height = config.height;
  c.groundSnap = config.groundSnap;
  c.groundNormal = FPVector3::Up();
  c.layerMask = config.layerMask;
  return c;
}

void Init(Frame& f, EntityRef entity, const CharacterController3DConfig& config) {
  f.Set<CharacterController3D>(entity, FromConfig(config));
}

void Move(Frame& f, EntityRef entity, FPVector3 direction, int32_t layerMask) {
  auto* c = f.Get<CharacterController3D>(entity);
  auto* t = f.Get<Transform3D>(entity);
  if (c && t) Move(f, entity, *c, *t, direction, layerMask);
}

namespace {

bool SameBytes(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; }

// A move is a pure function of the controller, the feet's place, the wished
// direction, the mask and the tick's length, and of the colliders it found
// around it (the solid static ones by index, on a built scene, and the
// entity colliders as placed), as long as it looked at nothing outside its
// region. A character standing still (a bot waiting, aiming or healing, a
// player who does not move) makes the same move tick after tick, and a
// rollback makes the moves of the ticks it simulates again. The last moves
// made in each entity slot are kept with all of that and their outcomes,
// and given back when every part is the same again, bit for bit: so a kept
// move never stands for another frame's, a rollback's or another entity's
// unless that move would have come out the same. Outside the match state,
// in the match's memos (MoveMemo).
class LastMoves {
 public:
  struct Key {
    CharacterController3D controller;
    FPVector3 position, direction;
    int32_t layerMask = 0;
    int32_t _pad = 0;
    FP dt;
    uint64_t scene = 0;
  };
  // No padding between the parts: equal keys are equal bytes.
  static_assert(sizeof(Key) == sizeof(CharacterController3D) + 2 * sizeof(FPVector3) + 2 * sizeof(int32_t) +
                                   sizeof(FP) + sizeof(uint64_t));
  static_assert(sizeof(CharacterController3D) == 3 * sizeof(FPVector3) + 8 * sizeof(FP) + 2 * sizeof(int32_t));
  // What a kept move met, held in the record (a move that met more is not
  // kept): a character's surroundings seldom hold more than a few statics
  // and a door or two.
  static constexpr size_t kMaxItems = 32, kMaxBlockers = 4;
  // A static tried, with the state it was judged by.
  struct TriedStatic {
    int32_t index;
    uint64_t state;
  };
  // Laid out in the order the early look-up reads it, which most moves end
  // in: the key, what tells whether the move still holds and, read only
  // when the move changed anything, its outcome. The records lie a tick's
  // worth of other work apart, and each line read is a likely cache miss.
  struct Kept {
    Key key;
    // Where the items came from: the NearbyStatics record (0: the tree, or
    // more tried than held here), and each static tried (triedCount of them).
    uint64_t nearbyRecord = 0;
    int32_t stateCount = 0;
    uint32_t triedCount = 0, entityCount = 0, itemCount = 0;
    bool known = false;
    // The outcome is the key's own controller and feet, bit for bit (a
    // character standing still): a move it stands for has nothing to write.
    bool keepsKey = false;
    AABB3D region;  // the move's region (a function of the key)
    std::array<TriedStatic, kMaxItems> tried;
    CharacterController3D controller;
    FPVector3 position;
    std::array<int32_t, kMaxItems> items;
    std::array<PlacedCollider, kMaxBlockers> entities;
  };
  static Key KeyOf(const CharacterController3D& c, FPVector3 position, FPVector3 direction, int32_t layerMask,
                   FP dt, uint64_t scene) {
    Key k;
    k.controller = c;
    k.position = position;
    k.direction = direction;
    k.layerMask = layerMask;
    k.dt = dt;
    k.scene = scene;
    return k;
  }
  // A move's key told by its parts where they lie, for the early look-up
  // that most moves end in: comparing the parts in place saves copying the
  // controller into a key. Equal to a key exactly when KeyOf of the same
  // parts has the key's bytes (every part is compared by its bits).
  struct KeyParts {
    const CharacterController3D& controller;
    FPVector3 position, direction;
    int32_t layerMask;
    FP dt;
    uint64_t scene;
    // The rest of the key, for a kept one whose position the slot's copy
    // (Slot::positions, always the key's own) has shown equal already.
    bool MatchesBeyondPosition(const Key& k) const {
      return k.scene == scene && k.layerMask == layerMask && k.dt == dt && k.direction == direction &&
             k._pad == 0 && SameBytes(&k.controller, &controller, sizeof controller);
    }
    Key Make() const { return KeyOf(controller, position, direction, layerMask, dt, scene); }
  };
  // A kept move of `entity` that is this one, asked before the move is
  // worked out at all: one made with the same key is this move when its
  // statics came from a NearbyStatics record that still has its number (the
  // same region, kept with the move as a function of the key, then gives
  // the same statics to try, in the same order), every static tried is in
  // the state it was then (so each is solid, or not, as it was), and it
  // meets the same entity colliders (walk: those of the move's run). Null
  // when none is known to be; Find, once the candidates are found, may
  // still know one among `sameKeys`, set here to the kept moves made with
  // the same key (by their places in the slot; nothing is kept in between).
  const Kept* FindEarly(const Frame& f, EntityRef entity, const KeyParts& key, const PhysicsSceneData& scene,
                        int32_t mask, std::span<const EntityCollider> walk, const MoveBlockers* blockers,
                        NearbyStatics& nearby, uint32_t& sameKeys) {
    sameKeys = 0;
    const Slot* found = slots_.Find(entity.index);
    if (!found) return nullptr;
    const Slot& slot = *found;
    std::span<const StaticColliderState> states;
    bool statesRead = false;
    // The latest first: a character standing still makes the move it made
    // last. Any kept move that passes stands for this one (a pure function
    // of what is compared), so the order changes no answer.
    for (size_t n = 0, d = slot.next; n < kDepth; ++n) {
      d = d == 0 ? kDepth - 1 : d - 1;
      if (!slot.known[d] || slot.positions[d] != key.position) continue;
      const Kept& k = slot.moves[d];
      if (!key.MatchesBeyondPosition(k.key)) continue;
      sameKeys |= 1u << d;
      if (k.nearbyRecord == 0) continue;
      // The record answered the kept move's region when the move was kept.
      if (!nearby.Holds(scene, entity, k.nearbyRecord)) continue;
      if (!statesRead) {
        states = blockers ? blockers->StaticStates(f) : StaticStates(f);
        statesRead = true;
      }
      if (size_t(k.stateCount) != states.size()) continue;
      bool same = true;
      for (uint32_t j = 0; same && j < k.triedCount; ++j)
        same = StateWord(states, k.tried[j].index) == k.tried[j].state;
      // The entity colliders the move would meet in its region (kept moves
      // of one key share it), compared with the kept ones as they are found.
      uint32_t met = 0;
      if (same) {
        ForEachBlocker(walk, entity, mask, k.region, [&](const PlacedCollider& p) {
          if (!same) return;
          if (met == k.entityCount || !SamePlaced(p, k.entities[met])) same = false;
          else ++met;
        });
      }
      if (same && met == k.entityCount) return &k;
    }
    return nullptr;
  }
  // A kept move of `entity` that is this one, else null, among those
  // FindEarly found made with the move's key (`sameKeys`). Any that passes
  // stands for this one, so the order changes no answer.
  const Kept* Find(EntityRef entity, uint32_t sameKeys, const Candidates& around) {
    if (sameKeys == 0) return nullptr;
    const Slot* found = slots_.Find(entity.index);
    if (!found) return nullptr;
    for (uint32_t rest = sameKeys; rest != 0; rest &= rest - 1) {
      const Kept& k = found->moves[size_t(std::countr_zero(rest))];
      if (SameAround(k, around)) return &k;
    }
    return nullptr;
  }
  void Keep(EntityRef entity, const Key& key, const Candidates& around, const CharacterController3D& c,
            FPVector3 position, size_t capacity) {
    const std::vector<int32_t>& items = around.Items();
    const std::vector<PlacedCollider>& entities = around.Entities();
    if (items.size() > kMaxItems || entities.size() > kMaxBlockers) return;
    Slot* made = slots_.Make(entity.index, capacity);
    if (!made) return;
    Slot& slot = *made;
    slot.known[slot.next] = true;
    slot.positions[slot.next] = key.position;
    Kept& k = slot.moves[slot.next];
    slot.next = uint8_t((slot.next + 1) % kDepth);
    k.known = true;
    k.key = key;
    k.itemCount = uint32_t(items.size());
    std::copy(items.begin(), items.end(), k.items.begin());
    k.entityCount = uint32_t(entities.size());
    std::copy(entities.begin(), entities.end(), k.entities.begin());
    const std::vector<int32_t>& tried = around.Tried();
    k.nearbyRecord = tried.size() <= kMaxItems ? around.NearbyRecord() : 0;
    k.stateCount = around.StateCount();
    k.region = around.Region();
    k.triedCount = k.nearbyRecord != 0 ? uint32_t(tried.size()) : 0;
    for (uint32_t j = 0; j < k.triedCount; ++j) k.tried[j] = {tried[j], around.StateOf(tried[j])};
    k.controller = c;
    k.position = position;
    k.keepsKey = position == key.position && SameBytes(&c, &key.controller, sizeof c);
  }

 private:
  static bool SameAround(const Kept& k, const Candidates& around) {
    const std::vector<int32_t>& items = around.Items();
    return items.size() == k.itemCount && std::equal(items.begin(), items.end(), k.items.begin()) &&
           SameEntities(k, around);
  }
  static bool SameEntities(const Kept& k, const Candidates& around) {
    const std::vector<PlacedCollider>& entities = around.Entities();
    if (entities.size() != k.entityCount) return false;
    for (size_t i = 0; i < entities.size(); ++i)
      if (!SamePlaced(entities[i], k.entities[i])) return false;
    return true;
  }
  static bool SamePlaced(const PlacedCollider& a, const PlacedCollider& b) {
    const WorldShape &p = a.shape, &q = b.shape;
    return a.entity == b.entity && p.type == q.type && p.center == q.center && p.rotation == q.rotation &&
           p.extents == q.extents && p.radius == q.radius && SameBytes(&a.bounds, &b.bounds, sizeof a.bounds);
  }
  // The last moves of a slot, the oldest written over first: enough for the
  // ticks a rollback simulates again (each made the same moves the first
  // time, but for what the one changed input touched) and the tick after.
  static constexpr size_t kDepth = 10;
  struct Slot {
    // Each kept move's known flag and key position, as in the move's record:
    // ahead of the records, so the look-up's scan reads a line or two.
    uint8_t next = 0;
    std::array<bool, kDepth> known{};
    std::array<FPVector3, kDepth> positions{};
    std::array<Kept, kDepth> moves;
  };
  // Entities past MoverRecords' slots (far more than a match's characters) are not kept.
  MoverRecords<Slot> slots_;
};

// What a match keeps of its characters' moves, and the storage its moves
// work in.
struct MoveMemo {
  NearbyStatics nearby;
  LastMoves moves;
  CapsuleAnswers capsules;
  CandidateLists lists;
};


void MoveAmong(Frame& f, EntityRef entity, CharacterController3D& controller, Transform3D& transform,
               FPVector3 direction, int32_t layerMask, const MoveBlockers* blockers) {
  CharacterController3D* c = &controller;
  Transform3D* t = &transform;
  if (layerMask == 0) layerMask = c->layerMask;
  FP dt = f.DeltaTime();
  const MapAsset* map = blockers ? blockers->Map(f) : CurrentMap(f);
  const LastMoves::KeyParts key{*c, t->position, direction, layerMask, dt, map ? map->physics.buildId : 0};
  // A frame of no match keeps nothing: its moves are made afresh. An
  // unbuilt scene (build id 0) cannot tell its colliders from another's.
  MoveMemo* memo = map ? Memo<MoveMemo>(f) : nullptr;
  const bool keeps = key.scene != 0 && memo;
  std::span<const EntityCollider> walk;
  if (map) walk = blockers ? blockers->For(f, layerMask) : Physics3D::EntityColliders(f);
  uint32_t sameKeys = 0;
  if (keeps) {
    if (const LastMoves::Kept* kept = memo->moves.FindEarly(f, entity, key, map->physics, layerMask, walk,
                                                            blockers, memo->nearby, sameKeys)) {
      // The controller and feet are still the key's here: a move that
      // changed neither leaves them as they are.
      if (!kept->keepsKey) {
        *c = kept->controller;
        t->position = kept->position;
      }
      return;
    }
  }
  // The key as it is before the move changes the controller.
  const LastMoves::Key keyBefore = key.Make();

  // 1. Horizontal velocity.
  FPVector3 horizontal{c->velocity.X, fp::Zero, c->velocity.Z};
  FPVector3 wish{direction.X, fp::Zero, direction.Z};
  FP maxSpeed = FPMath::Max(fp::Zero, c->maxSpeed);
  if (wish.SqrMagnitude().raw > 0) {
    const FPVector3 target = YawPlane::Normalized(wish.X, wish.Z) * maxSpeed;
    const FP step = c->acceleration * dt;
    // Within one step of the target, MoveTowards gives the target itself; the
    // squares say so without taking the distance's root.
    if (ShorterThan(target - horizontal, step)) horizontal = target;
    else horizontal = FPVector3::MoveTowards(horizontal, target, step);
  } else {
    horizontal = FPVector3::MoveTowards(horizontal, FPVector3::Zero(), c->braking * dt);
  }
  horizontal = YawPlane::ClampMagnitude(horizontal.X, horizontal.Z, maxSpeed);
  c->velocity.X = horizontal.X;
  c->velocity.Z = horizontal.Z;

  // 2. Gravity.
  c->velocity += c->gravity * dt;

  FPVector3 pos = t->position;
  bool wasGrounded = c->grounded;
  if (!map) {
    t->position = pos + c->velocity * dt;
    c->grounded = false;
    return;
  }
  const PhysicsSceneData& scene = map->physics;
  // The rest of the move, in the match's memo or, for a frame of no match,
  // in one of its own (not a std::optional beside the match's: gcc zeroes
  // an empty one whole, at every move worked out).
  auto workOut = [&](MoveMemo& work) {
    FP cosMaxSlope = work.capsules.CosOfSlope(c->maxSlope);
    const SphereHeights& ys = work.capsules.HeightsOf(*c);

    // Everything the move can touch: the capsule at its start and end, the
    // ground snap below, and a radius of slack for the pushes.
    FPVector3 travel = c->velocity * dt;
    FP reach = c->radius + c->radius + kSkin;
    FP top = ys[ys.size() - 1];
    AABB3D region{pos - FPVector3{reach, reach + c->groundSnap, reach},
                  pos + FPVector3{reach, top + reach, reach}};
    region = region.Union({region.min + travel, region.max + travel});
    Candidates candidates(f, scene, entity, layerMask, region, walk,
                          blockers ? blockers->StaticStates(f) : StaticStates(f), work.lists);
    candidates.FindStatics(memo ? &memo->nearby : nullptr);
    if (keeps) {
      if (const LastMoves::Kept* kept = memo->moves.Find(entity, sameKeys, candidates)) {
        *c = kept->controller;
        t->position = kept->position;
        return;
      }
    }

    // 3. Move in steps no longer than half the radius.
    FP maxStep = FPMath::Max(c->radius * fp::Half, FP::FromRaw(FP::kOneRaw / 20));
    int n = 1;
    // A walk's travel is far below a step; only a longer one needs its length.
    if (!ShorterThan(travel, maxStep)) {
      FP length = travel.Magnitude();
      if (length > maxStep) n = std::min(kMaxSubsteps, int((length / maxStep).AsInt()) + 1);
    }
    Contacts contacts;
    for (int i = 0; i < n; ++i) {
      pos += (c->velocity * dt) / FP(n);
      Contacts k = Resolve(candidates, scene, *c, pos, cosMaxSlope, ys);
      contacts.walkable |= k.walkable;
      if (k.walkable) contacts.groundNormal = k.groundNormal;
      if (k.steep) {
        contacts.steep = true;
        contacts.steepNormal = k.steepNormal;
      }
    }

    // 4. Follow the ground down.
    if (!contacts.walkable && wasGrounded && c->velocity.Y <= fp::Zero && c->groundSnap > fp::Zero) {
      FPVector3 centre = pos + FPVector3{fp::Zero, c->radius, fp::Zero};
      Hit3D h;
      if (FindGroundBelow(candidates, scene, centre, c->radius, {fp::Zero, -c->groundSnap, fp::Zero},
                          cosMaxSlope, h)) {
        pos.Y -= h.castDistance;
        contacts.walkable = true;
        contacts.groundNormal = h.normal;
        c->velocity.Y = fp::Zero;
      }
    }

    // 5. Slide down steep ground.
    if (!contacts.walkable && contacts.steep && c->velocity.Y < -c->maxSlopeSpeed)
      c->velocity.Y = -c->maxSlopeSpeed;

    c->grounded = contacts.walkable;
    c->groundNormal = contacts.walkable ? contacts.groundNormal : FPVector3::Up();
    t->position = pos;
    if (keeps && !candidates.LeftRegion())
      memo->moves.Keep(entity, keyBefore, candidates, *c, pos, size_t(f.EntityCapacity()));
  };
  if (memo) {
    workOut(*memo);
  } else {
    MoveMemo unkept;
    workOut(unkept);
  }
}

}  // namespace

void Move(Frame& f, EntityRef entity, CharacterController3D& controller, Transform3D& transform,
          FPVector3 direction, int32_t layerMask) {
  MoveAmong(f, entity, controller, transform, direction, layerMask, nullptr);
}

void Move(Frame& f, EntityRef entity, CharacterController3D& controller, Transform3D& transform,
          FPVector3 direction, int32_t layerMask, const MoveBlockers& blockers) {
  MoveAmong(f, entity, controller, transform, direction, layerMask, &blockers);
}

}  // namespace ht::CharacterController
