#include "platform/simengine/physics_system.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/simengine/collider_placement.h"
#include "platform/simengine/entity_colliders.h"
#include "platform/simengine/map_asset.h"
#include "platform/simengine/mover_records.h"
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
// on the floor) do not move: the last placement of each trigger's entity
// slot, and the last few of each mover's (MoverHistory), are kept with what
// they were made from and reused while both are unchanged.
struct PlacementMemo {
  Shape3D shape;
  Transform3D transform;
  ColliderPlacement placed;
  // Which placement this is (TriggerMemo::placements' count when it was
  // made); 0 for none yet. Equal numbers are the same placement, bit for bit.
  uint64_t number = 0;
};

struct MoverHistory;

// An entity collider of this step: its placement stays in the memo of its
// entity slot (a mover's in its slot's history), so the lists hold small
// records.
struct Placed {
  EntityRef entity;
  const ColliderPlacement* placed;
  uint64_t placement;  // its PlacementMemo::number
  // The layers it makes contacts with (a mover's row of the layer matrix)
  // and its own layer as a bit (a trigger's); 0 for a layer outside 0..31,
  // which meets nothing. Both follow from its layer.
  uint32_t layerRow, layerBit;
  int32_t layer;
  // A mover's history (its placement lies there), null for a trigger or a
  // mover past MoverRecords' slots.
  MoverHistory* history;
};

// The triggers near a mover: those whose bounds meet `reach`, the mover's
// bounds when the lists were made, grown by kNearMargin on every side. While
// the mover's bounds stay inside `reach` (a character moves a few
// centimetres a tick), every trigger whose bounds they meet is listed, so
// only the listed ones are tried, each with every test a trigger is given
// (layers, bounds, shapes, and a static one's state): the contacts are
// those of trying every trigger.
//
// The entity triggers are listed by their place in the step's trigger list,
// for the trigger epoch (below) they were found in; the static ones by
// collider index, for the scene build (PhysicsSceneData::buildId) they
// were found in. One record per entity slot, kept in the match's memos: not
// state, since a record made in another frame, tick, epoch or scene is
// either still complete for the bounds asked about or made again, and a
// list that would overflow is replaced by trying everything.
constexpr size_t kNearTriggers = 16, kNearStatics = 8;
constexpr FP kNearMargin = FP::FromInt(1);

struct Neighbourhood {
  uint64_t epoch = 0;  // 0: none
  uint64_t build = 0;
  AABB3D reach;
  int32_t triggerCount = 0, staticCount = 0;  // -1: too many to list
  std::array<int32_t, kNearTriggers> triggers;
  std::array<int32_t, kNearStatics> statics;  // ascending
};

// What a mover met in a step it was tried in: its contacts, in their
// order, and what they were worked out from. The contacts with entity
// triggers depend on the mover's placement, its layer row and the step's
// trigger list, which is the same throughout an epoch (the same entities in
// the same places, with the same layers and placements); those with static
// triggers on the mover's placement and layer row, the scene, and the
// state (enabled, layer) of the statics its neighbourhood listed (no other
// static's bounds meet the mover's). While all of that is unchanged (a
// character standing, a door in its place), the contacts are these. Kept
// only for a neighbourhood that lists its statics (not one that asks the
// tree).
struct MoverContacts {
  uint64_t epoch = 0;  // 0: none kept
  uint64_t build = 0;
  uint64_t placement = 0;
  EntityRef entity;
  uint32_t layerRow = 0;
  int32_t staticCount = 0;
  std::array<int32_t, kNearStatics> statics;
  std::array<int32_t, kNearStatics> staticLayers;  // each listed static's layer, or -1 when disabled
  uint32_t count = 0;
  std::array<TriggerContact, kNearTriggers + kNearStatics> contacts;
};

// The last placements and contacts of a mover's entity slot (a collider
// that is no trigger), so the ticks a rollback simulates again (each placed
// its movers as the first time, but for what the one changed input touched)
// find theirs, and a character standing finds its one placement. A step asks
// two entries of each: the newest and the one its tick number names (the
// tick's own, kept when it was last stepped, until a tick kDepth later takes
// the entry). Each entry is an exact answer kept with all it was worked out
// from, so which entry answers never changes an answer. One record per
// mover's slot, in the match's memos.
struct MoverHistory {
  static constexpr uint32_t kDepth = 10;
  static size_t EntryOf(int32_t tick) { return size_t(uint32_t(tick) % kDepth); }
  std::array<PlacementMemo, kDepth> placements{};
  std::array<MoverContacts, kDepth> contacts{};
  uint8_t newestPlacement = 0, newestContacts = 0;
};

// Bounds this far out are never grown into a reach (the sum could wrap);
// they try everything.
bool Near(const AABB3D& b) {
  constexpr int64_t kFar = int64_t{1} << 40;
  auto in = [](FP v) { return v.raw > -kFar && v.raw < kFar; };
  return in(b.min.X) && in(b.min.Y) && in(b.min.Z) && in(b.max.X) && in(b.max.Y) && in(b.max.Z);
}

// The static colliders' states as the step reads them: each listed one's
// layer while it is enabled, -1 while it is not (Physics3D's
// StaticColliderStates, read in place: a step asks it a few hundred times).
// The frame's list stands for the map's values where it has an entry.
class StaticLayers {
 public:
  StaticLayers(const Frame& f, const PhysicsSceneState* state, const PhysicsSceneData* scene)
      : list_(state ? f.ReadList(state->staticColliders) : std::span<const StaticColliderState>{}), scene_(scene) {}
  // i must be a collider index of the scene.
  int32_t LayerIfEnabled(int32_t i) const {
    if (i >= 0 && size_t(i) < list_.size()) {
      const StaticColliderState& s = list_[size_t(i)];
      return s.enabled ? s.layer : -1;
    }
    const StaticCollider3D& c = scene_->colliders[size_t(i)];
    return c.enabled ? c.layer : -1;
  }

 private:
  std::span<const StaticColliderState> list_;
  const PhysicsSceneData* scene_;
};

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

// What the walk over the entity colliders read, kept for the next step on
// the same frame and collider list: the bytes of every collider of the list and of
// each trigger's transform, as runs of components that lie side by side in
// the frame's storage, and which colliders of the list were triggers and
// which movers. While every byte is as it was, the walk would find every
// kept trigger the same again (its entity, flags, layer, shape and
// transform, hence its placement) and the same movers; the step then
// compares the runs (a few long compares instead of one short one per
// trigger, a hundred a tick) and walks its movers alone. A list only holds
// while the layout does, so the runs' addresses hold too; a restore renews
// the layout but mostly brings the same list back, whose components lie
// where the runs say, so a list like the kept one is compared as well. The
// kept trigger list is the step's, shared by every frame: the bytes stand
// for it only while its epoch is the one they were kept in. The runs are found
// (a sort) at the second step in a row on one frame and layout, and kept for
// any later list of the same components. A match keeps one per frame of the
// two it last stepped (a predicted session steps its verified frame once a
// frame, then its prediction), so neither's steps spoil the other's.
struct WalkedBytes {
  enum Kind : uint8_t { kSkipped = 0, kTrigger = 1, kMover = 2 };
  struct Run {
    const uint8_t* at;
    size_t size;
    size_t offset;  // in bytes
  };
  const Frame* frame = nullptr;
  uint64_t layout = 0;  // the last walk's frame layout; 0: none
  uint64_t epoch = 0;   // the trigger epoch the bytes were kept in
  bool ready = false;   // the runs and bytes are the last walk's
  // When the bytes were last known to be the runs' (a run whose stripes
  // no write reached since is as kept, and is not compared).
  FrameStorage::WritePoint point;
  std::vector<Run> runs;
  std::vector<FrameStorage::Span> spans;  // each run's stripes
  // Past every bitmap word: never unwritten.
  static constexpr FrameStorage::Span kAlwaysCompared{0, ~uint32_t{0}};
  // Each run's stripes as bits of one word of `written`, the bitmap words
  // [firstWord, firstWord + written.size() - 1) of the stripes written since
  // `point`; a run in more than one word looks at the last, which is all set.
  struct Check {
    uint32_t at;
    uint64_t bits;
  };
  std::vector<Check> checks;
  uint32_t firstWord = 0;
  std::vector<uint64_t> written;
  uint64_t pages = 0;  // the storage's pages stamp the spans were found under
  std::vector<uint8_t> bytes;
  std::vector<Kind> kinds;      // by place in the collider list
  std::vector<EntityCollider> components;  // the list the runs were found in
  std::vector<uint32_t> movers;  // places of the movers in the list
  // Scratch: the kinds this step's walk found, the runs that differ, the
  // components of one type while its runs are found.
  std::vector<Kind> found;
  std::vector<uint32_t> differing;
  struct Piece {
    const uint8_t* at;
    FrameStorage::Span span;
  };
  std::vector<Piece> pieces;

  // Room for a list of `colliders`, so that a match's steps seldom grow the lists.
  void Reserve(size_t colliders) {
    runs.reserve(colliders);
    spans.reserve(colliders);
    checks.reserve(colliders);
    written.reserve(64);
    bytes.reserve(colliders * (sizeof(PhysicsCollider3D) + sizeof(Transform3D)));
    kinds.reserve(colliders);
    components.reserve(colliders);
    movers.reserve(colliders);
    found.reserve(colliders);
    differing.reserve(colliders);
    pieces.reserve(colliders);
  }
  // Whether `list` is the one the runs were found in (its components lie
  // where they did, with the same entities).
  bool Lists(std::span<const EntityCollider> list) const {
    static_assert(std::has_unique_object_representations_v<EntityCollider>);  // compared as bytes
    return list.size() == components.size() &&
           (list.empty() || std::memcmp(list.data(), components.data(), list.size_bytes()) == 0);
  }
  // A point in a mark of its own, so that the next look sees only the
  // writes after it: a copy from or into the frame since the last point
  // started one already; else it is started here (a match played without
  // copies would otherwise count every stripe it ever wrote). The step takes
  // it where no system holds an address handed out for writing.
  void TakePoint(Frame& f) {
    const FrameStorage::WritePoint now = f.WritePoint();
    if (now.lineage == point.lineage && now.mark == point.mark) f.StartWriteMark();
    point = f.WritePoint();
  }
  // Whether every run's bytes are as kept (those no write reached since the
  // point are, uncompared); the runs that are not are listed.
  [[gnu::noinline]] bool Unchanged(Frame& f) {
    differing.clear();
    // The spans hold while the pages they were found in stay where they are.
    const size_t words = written.empty() ? 0 : written.size() - 1;
    if (words > 0 && (pages != f.StoragePagesStamp() ||
                      !f.WrittenWordsSince(point, firstWord, firstWord + uint32_t(words) - 1, written.data())))
      std::fill_n(written.begin(), words, ~uint64_t{0});
    // Read through locals: the compares' calls would otherwise have every
    // list's storage fetched again for each run.
    const Run* const run = runs.data();
    const Check* const check = checks.data();
    const uint64_t* const bits = written.data();
    const uint8_t* const kept = bytes.data();
    for (size_t k = 0, n = runs.size(); k < n; ++k) {
      if ((bits[check[k].at] & check[k].bits) == 0) continue;
      if (std::memcmp(run[k].at, kept + run[k].offset, run[k].size) != 0) differing.push_back(uint32_t(k));
    }
    if (differing.empty()) TakePoint(f);
    return differing.empty();
  }
  // The runs' checks, from their spans.
  void PlaceChecks() {
    uint32_t first = ~uint32_t{0}, last = 0;
    for (const FrameStorage::Span& sp : spans) {
      if (FrameStorage::BitsInOneWord(sp) == 0) continue;
      first = std::min(first, sp.first >> 6);
      last = std::max(last, sp.first >> 6);
    }
    firstWord = first <= last ? first : 0;
    const size_t words = first <= last ? last - first + 1 : 0;
    written.assign(words + 1, ~uint64_t{0});
    checks.clear();
    for (const FrameStorage::Span& sp : spans) {
      const uint64_t bits = FrameStorage::BitsInOneWord(sp);
      if (bits == 0) checks.push_back({uint32_t(words), 1});
      else checks.push_back({(sp.first >> 6) - firstWord, bits});
    }
  }
  // Keeps the bytes the walk of `list` just read, whose kinds it found in
  // `found`; `compared`: Unchanged() was asked of this list in this step.
  void Keep(Frame& f, std::span<const EntityCollider> list, bool compared) {
    const bool sameLayout = frame == &f && layout == f.Layout();
    // Spans found in pages no longer where they were are found again.
    const bool samePages = pages == f.StoragePagesStamp();
    frame = &f;
    layout = f.Layout();
    if (sameLayout && samePages && ready && compared && found == kinds) {
      for (uint32_t k : differing) std::memcpy(bytes.data() + runs[k].offset, runs[k].at, runs[k].size);
      TakePoint(f);
      return;
    }
    // The runs follow from the components' addresses and kinds alone: a list
    // like the one they were found for (a frame restored over one of the same
    // layout, as a rollback does every frame) takes them as they are.
    if (samePages && found == kinds && Lists(list)) {
      for (const Run& r : runs) std::memcpy(bytes.data() + r.offset, r.at, r.size);
      TakePoint(f);
      ready = true;
      return;
    }
    // Another list at the first walk of this layout: kept from the next one on.
    if (!sameLayout) {
      ready = false;
      return;
    }
    components.assign(list.begin(), list.end());
    kinds.swap(found);
    movers.clear();
    runs.clear();
    spans.clear();
    size_t total = 0;
    // Each type's components by address, side by side ones joined.
    auto addSorted = [&](std::vector<Piece>& at, size_t size) {
      std::sort(at.begin(), at.end(), [](const Piece& a, const Piece& b) { return std::less<>()(a.at, b.at); });
      for (const Piece& a : at) {
        if (!runs.empty() && runs.back().at + runs.back().size == a.at) {
          runs.back().size += size;
          spans.back() = {std::min(spans.back().first, a.span.first), std::max(spans.back().last, a.span.last)};
        } else {
          runs.push_back({a.at, size, total});
          spans.push_back(a.span);
        }
        total += size;
      }
    };
    // A component the frame does not place where the list does has no
    // stripes to trust: its run is always compared.
    auto spanOf = [&]<class T>(const T* listed, EntityRef e) {
      FrameStorage::Span span;
      if (f.GetKeepingSpan<T>(e, span) != listed || span.first > span.last) return kAlwaysCompared;
      return span;
    };
    pieces.clear();
    for (size_t i = 0; i < list.size(); ++i) {
      pieces.push_back({reinterpret_cast<const uint8_t*>(list[i].collider), spanOf(list[i].collider, list[i].entity)});
      if (kinds[i] == kMover) movers.push_back(uint32_t(i));
    }
    addSorted(pieces, sizeof(PhysicsCollider3D));
    pieces.clear();
    for (size_t i = 0; i < list.size(); ++i) {
      if (kinds[i] != kTrigger) continue;
      pieces.push_back({reinterpret_cast<const uint8_t*>(list[i].transform), spanOf(list[i].transform, list[i].entity)});
    }
    addSorted(pieces, sizeof(Transform3D));
    pages = f.StoragePagesStamp();
    PlaceChecks();
    bytes.resize(total);
    for (const Run& r : runs) std::memcpy(bytes.data() + r.offset, r.at, r.size);
    TakePoint(f);
    ready = true;
  }
};

// The step's working lists, kept from tick to tick so a warm match does not
// allocate, and its memos (placements, neighbourhoods), all in the match's
// memos. Signal handlers may run queries but never a physics step, so one
// set per match is enough.
struct TriggerMemo {
  std::vector<Placed> movers;  // by entity index
  // The trigger epoch: it changes when a step's triggers are other entities
  // than the last step's, or one of them is on another layer or was placed
  // anew (its shape or transform is not its memo's). Within one epoch every
  // step's trigger list holds the same entities in the same places, with the
  // same layers and placements: the list is kept from step to step and
  // written again only from the first trigger that differs.
  std::vector<Placed> triggers;  // by entity index
  uint64_t epoch = 1;
  std::vector<Neighbourhood> near;  // by entity slot
  MoverRecords<MoverHistory> history;
  std::vector<TriggerContact> now;
  std::vector<std::pair<Phase, TriggerContact>> events;
  std::vector<PlacementMemo> placements;  // by entity slot
  uint64_t placementCount = 0;
  std::array<WalkedBytes, 2> walked;
  uint32_t lastWalked = 0;  // the one of the frame stepped last

  // The frame's kept bytes, else the other frame's (the one stepped longer ago).
  WalkedBytes& WalkedOf(const Frame& f) {
    if (walked[lastWalked].frame != &f) lastWalked ^= 1;
    return walked[lastWalked];
  }
};

// Whether the memo holds this shape and transform's placement. Asked of
// every trigger every step (a hundred a tick): with SSE2 both are compared
// at once, 16 bytes at a time with one branch (the transform's last piece
// overlaps the one before it).
[[gnu::always_inline]] inline bool Unmoved(const PlacementMemo& memo, const Shape3D& shape, const Transform3D& t) {
  if (memo.number == 0) return false;
#if defined(__SSE2__)
  static_assert(sizeof(Transform3D) == 56 && sizeof(Shape3D) == 64);
  auto piece = [](const void* a, const void* b, size_t at) {
    return _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(static_cast<const char*>(a) + at)),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(static_cast<const char*>(b) + at)));
  };
  const void* mt = &memo.transform;
  const void* ms = &memo.shape;
  const __m128i d0 = _mm_or_si128(piece(mt, &t, 0), piece(mt, &t, 16));
  const __m128i d1 = _mm_or_si128(piece(mt, &t, 32), piece(mt, &t, 40));
  const __m128i d2 = _mm_or_si128(piece(ms, &shape, 0), piece(ms, &shape, 16));
  const __m128i d3 = _mm_or_si128(piece(ms, &shape, 32), piece(ms, &shape, 48));
  const __m128i d = _mm_or_si128(_mm_or_si128(d0, d1), _mm_or_si128(d2, d3));
  return _mm_movemask_epi8(_mm_cmpeq_epi8(d, _mm_setzero_si128())) == 0xFFFF;
#else
  // The transform first: a mover's differs every tick, and its shape need not be compared then.
  return std::memcmp(&memo.transform, &t, sizeof t) == 0 && std::memcmp(&memo.shape, &shape, sizeof shape) == 0;
#endif
}

// The placement of the collider of entity slot `index` (its memo reused
// while the shape and transform are those it was made from, else made
// again under a new number). The memo list is sized for every slot before
// a step, so the records stay where they are.
const PlacementMemo& PlaceCollider(TriggerMemo& w, int32_t index, const Shape3D& shape, const Transform3D& t) {
  PlacementMemo& memo = w.placements[size_t(index)];
  if (Unmoved(memo, shape, t)) return memo;
  memo.shape = shape;
  memo.transform = t;
  PlaceEntityCollider(shape, t, memo.placed);
  memo.number = ++w.placementCount;
  return memo;
}

// The placement of a mover's collider of entity slot `index` in step
// `tick`: an entry of its slot's history `h` while the shape and transform
// are those it was made from, else made again under a new number in the
// tick's entry. A slot past MoverRecords' (no history) keeps the single memo
// of PlaceCollider.
[[gnu::always_inline]] inline const PlacementMemo& PlaceMover(TriggerMemo& w, MoverHistory* h, int32_t index,
                                                              const Shape3D& shape, const Transform3D& t,
                                                              int32_t tick) {
  if (!h) return PlaceCollider(w, index, shape, t);
  // The x position first: a moving character's kept placements are mostly elsewhere.
  auto holds = [&](const PlacementMemo& memo) {
    return memo.transform.position.X == t.position.X && Unmoved(memo, shape, t);
  };
  if (holds(h->placements[h->newestPlacement])) return h->placements[h->newestPlacement];
  const size_t at = MoverHistory::EntryOf(tick);
  if (holds(h->placements[at])) return h->placements[at];
  h->newestPlacement = uint8_t(at);
  PlacementMemo& memo = h->placements[at];
  memo.shape = shape;
  memo.transform = t;
  PlaceEntityCollider(shape, t, memo.placed);
  memo.number = ++w.placementCount;
  return memo;
}

// The neighbourhood made again for bounds that left its reach (or of
// another epoch or scene build); null when the bounds are too far out to
// have one. Out of line: the step mostly finds the one it has.
[[gnu::noinline]] const Neighbourhood* MakeNeighbourhood(Neighbourhood& near, const AABB3D& bounds, uint64_t epoch,
                                                         uint64_t build, const std::vector<Placed>& triggers,
                                                         const PhysicsSceneData* scene) {
  if (!Near(bounds)) {
    near.epoch = 0;
    return nullptr;
  }
  near.epoch = epoch;
  near.build = build;
  near.reach = bounds.Expanded(kNearMargin);
  near.triggerCount = 0;
  for (size_t k = 0; k < triggers.size(); ++k) {
    if (!triggers[k].placed->bounds.Overlaps(near.reach)) continue;
    if (size_t(near.triggerCount) == kNearTriggers) {
      near.triggerCount = -1;
      break;
    }
    near.triggers[size_t(near.triggerCount++)] = int32_t(k);
  }
  near.staticCount = 0;
  if (scene && !scene->triggerIndex.empty()) {
    // An unbuilt scene's tree is asked each time.
    if (build == 0) near.staticCount = -1;
    scene->triggerTree.Query(near.reach, [&](int32_t k) {
      if (near.staticCount < 0) return;
      if (size_t(near.staticCount) == kNearStatics) {
        near.staticCount = -1;
        return;
      }
      near.statics[size_t(near.staticCount++)] = scene->triggerIndex[size_t(k)];
    });
    if (near.staticCount > 0) std::sort(near.statics.begin(), near.statics.begin() + near.staticCount);
  }
  return &near;
}

// The neighbourhood of a mover with these bounds, made again when they left
// its reach or it is of another epoch or scene build; null when the bounds
// are too far out to have one.
const Neighbourhood* NeighbourhoodOf(Neighbourhood& near, const AABB3D& bounds, uint64_t epoch,
                                     const std::vector<Placed>& triggers, const PhysicsSceneData* scene) {
  const uint64_t build = scene ? scene->buildId : 0;
  if (near.epoch == epoch && near.build == build && near.reach.Contains(bounds)) return &near;
  return MakeNeighbourhood(near, bounds, epoch, build, triggers, scene);
}

}  // namespace

void PhysicsSystem::OnInit(Frame& f) {
  Physics3D::EnsureSceneState(f);
  Physics3D::MakeCastRoom();
  // Room for a match's colliders and contacts, made at its start so that its
  // ticks seldom grow the lists.
  if (TriggerMemo* w = Memo<TriggerMemo>(f)) {
    constexpr size_t kColliders = kFirstEntityColliders, kContacts = 64, kSlots = 1024;
    w->movers.reserve(kColliders);
    w->triggers.reserve(kColliders);
    w->now.reserve(kContacts);
    w->events.reserve(2 * kContacts);
    w->placements.reserve(std::max(kSlots, size_t(f.EntityCapacity())));
    w->near.reserve(w->placements.capacity());
    for (WalkedBytes& walked : w->walked) walked.Reserve(kColliders);
  }
}

void PhysicsSystem::Update(Frame& f) {
  UpdateTriggers(f);
  Physics3D::AnswerInjectedQueries(f);
}

// The step with its lists and memos in w (the match's, when keepsBytes).
static void StepTriggers(Frame& f, TriggerMemo& w, const bool keepsBytes) {
  Physics3D::EnsureSceneState(f);
  const MapAsset* map = CurrentMap(f);
  const PhysicsSceneData* scene = map ? &map->physics : nullptr;
  static const PhysicsSceneData defaults;
  const PhysicsSceneData& layers = scene ? *scene : defaults;

  std::vector<PlacementMemo>& placements = w.placements;
  w.movers.clear();
  // The kept trigger list names placements by address: a grown memo list
  // moved them, and the list is written again.
  size_t keptTriggers = w.triggers.size();
  if (placements.size() < size_t(f.EntityCapacity())) {
    placements.resize(size_t(f.EntityCapacity()));
    keptTriggers = 0;
  }
  if (w.near.size() < placements.size()) w.near.resize(placements.size());
  // A mover's placement lies in its slot's history, whose records move when
  // one is made: the movers are pointed at theirs again then, below.
  const size_t histories = w.history.Count();
  // Triggers [0, sameTriggers) are the kept list's, unchanged.
  size_t sameTriggers = 0;
  bool triggersChanged = false;
  // Written field by field where it stays: a record made on the stack and
  // copied in is read back in wider loads than its fields were stored with,
  // which the processor cannot forward from its pending stores (a stall for
  // each of a match's hundred colliders every tick).
  auto fill = [&](Placed& record, const EntityCollider& ec, const PhysicsCollider3D& c, const PlacementMemo& placed,
                  MoverHistory* history) {
    const bool layerValid = c.layer >= 0 && c.layer < 32;
    record.entity = ec.entity;
    record.placed = &placed.placed;
    record.placement = placed.number;
    record.layerRow = layerValid ? layers.layerMatrix[size_t(c.layer)] : 0u;
    record.layerBit = layerValid ? uint32_t{1} << c.layer : 0u;
    record.layer = c.layer;
    record.history = history;
  };
  // Found first: making a record is not inlined, and is done once per slot.
  auto addMover = [&](const EntityCollider& ec, const PhysicsCollider3D& c) {
    MoverHistory* history = w.history.Find(ec.entity.index);
    if (!history) history = w.history.Make(ec.entity.index, placements.size());
    const PlacementMemo& placed = PlaceMover(w, history, ec.entity.index, c.shape, *ec.transform, f.Number());
    fill(w.movers.emplace_back(), ec, c, placed, history);
  };
  const std::span<const EntityCollider> colliders = Physics3D::EntityColliders(f);
  WalkedBytes& walked = w.WalkedOf(f);
  // The last walk's bytes, all as they were: its triggers stay, its movers are walked again.
  bool compared = false;
  if (keepsBytes && walked.ready && walked.frame == &f && walked.epoch == w.epoch &&
      keptTriggers == w.triggers.size() && walked.kinds.size() == colliders.size() &&
      (walked.layout == f.Layout() || walked.Lists(colliders))) {
    compared = true;
    walked.layout = f.Layout();  // the runs hold for this list whatever its layout
    if (walked.Unchanged(f)) {
      for (uint32_t i : walked.movers) addMover(colliders[i], *colliders[i].collider);
      sameTriggers = w.triggers.size();
    }
  }
  if (!compared || !walked.differing.empty()) {
    if (keepsBytes) walked.found.assign(colliders.size(), WalkedBytes::kSkipped);
    for (size_t i = 0; i < colliders.size(); ++i) {
      const EntityCollider& ec = colliders[i];
      const PhysicsCollider3D& c = *ec.collider;
      if (!ec.transform || !c.enabled || c.shape.type == ShapeType3D::None) continue;
      const bool trigger = bool(c.isTrigger);
      if (keepsBytes) walked.found[i] = trigger ? WalkedBytes::kTrigger : WalkedBytes::kMover;
      if (!trigger) {
        addMover(ec, c);
        continue;
      }
      if (!triggersChanged) {
        // The kept list's next trigger: the same entity on the same layer,
        // placed as it was, stays as it is.
        if (sameTriggers < keptTriggers) {
          const Placed& kept = w.triggers[sameTriggers];
          if (kept.entity == ec.entity && kept.layer == c.layer &&
              Unmoved(placements[size_t(ec.entity.index)], c.shape, *ec.transform)) {
            ++sameTriggers;
            continue;
          }
        }
        triggersChanged = true;
        w.triggers.resize(sameTriggers);
      }
      const PlacementMemo& placed = PlaceCollider(w, ec.entity.index, c.shape, *ec.transform);
      fill(w.triggers.emplace_back(), ec, c, placed, nullptr);
    }
    if (keepsBytes) walked.Keep(f, colliders, compared);
  }
  if (!triggersChanged && sameTriggers != w.triggers.size()) {
    triggersChanged = true;
    w.triggers.resize(sameTriggers);
  }
  if (triggersChanged) ++w.epoch;
  walked.epoch = w.epoch;
  if (w.history.Count() != histories) {
    for (Placed& m : w.movers) {
      if (!m.history) continue;
      m.history = w.history.Find(m.entity.index);
      for (const PlacementMemo& p : m.history->placements)
        if (p.number == m.placement) m.placed = &p.placed;
    }
  }

  // Each mover in entity order meets its entity triggers in entity order,
  // then its static triggers by index: the contacts come out in their
  // order (physics_signals.h).
  // Read only: the contacts are written below only when they changed.
  const PhysicsSceneState& state = *std::as_const(f).GetSingleton<PhysicsSceneState>();
  const StaticLayers states(f, &state, scene);
  const bool statics = scene && !scene->triggerIndex.empty();
  std::vector<TriggerContact>& now = w.now;
  now.clear();
  const size_t tickEntry = MoverHistory::EntryOf(f.Number());
  for (const Placed& m : w.movers) {
    const ColliderPlacement& mp = *m.placed;
    auto meet = [&](const Placed& t) {
      if (!(m.layerRow & t.layerBit) || t.entity == m.entity) return;
      const ColliderPlacement& tp = *t.placed;
      if (!mp.bounds.Overlaps(tp.bounds) || !PlacedShapesOverlap(mp.world, mp.axes, tp.world, tp.axes)) return;
      now.push_back({m.entity, t.entity, -1, 0});
    };
    // The static tree's answer for a trigger whose bounds meet the mover's.
    auto touch = [&](int32_t i) {
      const StaticCollider3D& s = scene->colliders[size_t(i)];
      if (!s.isTrigger) return;
      const int32_t layer = states.LayerIfEnabled(i);
      if (layer < 0 || layer >= 32 || !((m.layerRow >> layer) & 1u)) return;
      if (PlacedShapesOverlap(mp.world, mp.axes, s.world, s.axes)) now.push_back({m.entity, EntityRef{}, i, 0});
    };
    auto askTree = [&] {
      const size_t first = now.size();
      scene->triggerTree.Query(mp.bounds, [&](int32_t k) { touch(scene->triggerIndex[size_t(k)]); });
      std::sort(now.begin() + std::ptrdiff_t(first), now.end(),
                [](const TriggerContact& a, const TriggerContact& b) { return a.staticIndex < b.staticIndex; });
    };

    const uint64_t build = scene ? scene->buildId : 0;
    MoverHistory* history = m.history;
    const MoverContacts* kept = nullptr;
    const int asks = !history ? 0 : history->newestContacts == tickEntry ? 1 : 2;
    for (int ask = 0; !kept && ask < asks; ++ask) {
      const MoverContacts& last = history->contacts[ask == 0 ? history->newestContacts : tickEntry];
      if (last.placement != m.placement || last.epoch != w.epoch || last.build != build || last.entity != m.entity ||
          last.layerRow != m.layerRow)
        continue;
      bool same = true;
      for (int32_t n = 0; same && n < last.staticCount; ++n) {
        const int32_t i = last.statics[size_t(n)];
        same = last.staticLayers[size_t(n)] == states.LayerIfEnabled(i);
      }
      if (same) kept = &last;
    }
    if (kept) {
      now.insert(now.end(), kept->contacts.begin(), kept->contacts.begin() + kept->count);
      continue;
    }
    const size_t first = now.size();
    const Neighbourhood* near =
        NeighbourhoodOf(w.near[size_t(m.entity.index)], mp.bounds, w.epoch, w.triggers, scene);
    // Kept, in the tick's entry, when the neighbourhood lists the statics it
    // could meet (or the scene has none).
    auto keep = [&] {
      if (!history || !near || (statics && near->staticCount < 0)) return;
      const size_t count = now.size() - first;
      if (count > kNearTriggers + kNearStatics) return;
      history->newestContacts = uint8_t(tickEntry);
      MoverContacts* last = &history->contacts[tickEntry];
      last->staticCount = statics ? near->staticCount : 0;
      for (int32_t n = 0; n < last->staticCount; ++n) {
        const int32_t i = near->statics[size_t(n)];
        last->statics[size_t(n)] = i;
        last->staticLayers[size_t(n)] = states.LayerIfEnabled(i);
      }
      std::copy(now.begin() + std::ptrdiff_t(first), now.end(), last->contacts.begin());
      last->count = uint32_t(count);
      last->epoch = w.epoch;
      last->build = build;
      last->placement = m.placement;
      last->entity = m.entity;
      last->layerRow = m.layerRow;
    };
    if (!near || near->triggerCount < 0) {
      for (const Placed& t : w.triggers) meet(t);
    } else {
      for (int32_t n = 0; n < near->triggerCount; ++n) meet(w.triggers[size_t(near->triggers[size_t(n)])]);
    }
    if (statics) {
      if (!near || near->staticCount < 0) {
        askTree();
      } else {
        for (int32_t n = 0; n < near->staticCount; ++n) {
          const int32_t i = near->statics[size_t(n)];
          if (scene->colliders[size_t(i)].bounds.Overlaps(mp.bounds)) touch(i);
        }
      }
    }
    keep();
  }

  // This step's contacts against the last step's, as the frame keeps them
  // (sorted when this step wrote them; a restored list is taken as it is).
  const std::span<const TriggerContact> keptContacts = f.ReadList(state.contacts);
  const TriggerContact* before = keptContacts.data();
  const size_t beforeCount = keptContacts.size();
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
    auto kept = f.ResolveList(state.contacts);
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

void PhysicsSystem::UpdateTriggers(Frame& f) {
  if (TriggerMemo* memo = Memo<TriggerMemo>(f)) {
    StepTriggers(f, *memo, true);
    return;
  }
  // A frame of no match works with lists of its own, kept for this step
  // alone (not in a std::optional beside the match's: gcc zeroes an empty
  // one whole, at every step).
  TriggerMemo unkept;
  StepTriggers(f, unkept, false);
}

}  // namespace ht
