#include "platform/simengine/physics_queries.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/simengine/collider_placement.h"
#include "platform/simengine/entity_colliders.h"
#include "platform/simengine/frame.h"
#include "platform/simengine/map_asset.h"

namespace ht {

// Spare hit lists: a list's storage goes back here when it is destroyed.
static thread_local std::vector<std::vector<Hit3D>> spareHitLists;

struct HitListAccess {
  static std::vector<Hit3D>& Items(HitList& h) { return h.items_; }
};

HitList::HitList() {
  if (!spareHitLists.empty()) {
    items_.swap(spareHitLists.back());
    spareHitLists.pop_back();
  }
}

HitList::~HitList() {
  if (items_.capacity() == 0) return;
  items_.clear();
  spareHitLists.push_back(std::move(items_));
}

}  // namespace ht

namespace ht::Physics3D {
namespace {

bool InMask(int32_t layerMask, int32_t layer) {
  return layer >= 0 && layer < 32 && ((uint32_t(layerMask) >> layer) & 1u);
}

bool HitsEntities(int32_t options) { return (options & (kHitKinematic | kHitDynamic)) != 0; }

bool Before(const Hit3D& a, const Hit3D& b) {
  if (a.castDistance != b.castDistance) return a.castDistance < b.castDistance;
  if (a.IsStatic() != b.IsStatic()) return a.IsStatic();
  if (a.IsStatic()) return a.staticIndex < b.staticIndex;
  return a.entity.index < b.entity.index;
}

using StaticStates = StaticColliderStates;

// The layers (bit `layer`) of the enabled static colliders under each node
// of the static tree, of the solid ones alone and of all: a node sharing no
// bit with a cast's mask holds nothing the cast's per-collider test would
// take, so the walk passes over it and all under it. (The aim sphere cast's
// mask holds no static layer at all.)
//
// Found from the map and a frame's collider states, and kept in the match's
// memos (CastMemo, a few of them: NodeLayerMemos) for the next cast with a
// copy of the states it was found from. It is used only
// for a cast on the same build of the map whose frame holds exactly those
// states, compared byte for byte: so a warm, cold or stale memo gives the
// same answers whichever frame asked last (another frame, a rollback, a
// restore), and a collider switched in between is seen by the next cast.
struct NodeLayerMemo {
  uint64_t sceneBuild = 0;
  std::vector<StaticColliderState> states;
  // Per collider, its layer's bit when it is enabled (the solid ones': and
  // not a trigger), else 0: a cast's per-collider test reads them side by
  // side instead of each collider's own record and state.
  std::vector<uint32_t> allItems, solidItems;
  // Per node of the tree.
  std::vector<uint32_t> solid, all;
  // Given anew each time the memo is found anew, never twice (NodeLayerMemos
  // counts them), 0 while it holds nothing: equal generations mean the same
  // scene build and the same collider states.
  uint64_t generation = 0;
  uint64_t lastUse = 0;  // NodeLayerMemos' count of switches when it was last taken
};

// The memos of the last few sets of collider states the casts asked under:
// a rollback over a door's switch simulates the ticks before it and after it
// in turn, frame after frame, and each set keeps its generation (and so the
// walks, corridors and kept ticks made under it) instead of being found anew
// at each turn.
struct NodeLayerMemos {
  static constexpr size_t kSets = 4;
  std::array<NodeLayerMemo, kSets> sets;
  size_t last = 0;  // the one taken last, asked first
  uint64_t generations = 0, switches = 0;
  // Where the states last found alike lay (the frame's list, compared byte
  // for byte or just copied) and a point in the frame's writes taken then:
  // while no stripe of the list's block is written after it, the list holds
  // the same bytes at the same place, and the set taken then (the same
  // generation still) is taken again without the compare, which reads the
  // whole list and the set's copy of it twice a tick.
  struct Checked {
    const StaticColliderState* states = nullptr;
    size_t count = 0;
    size_t set = 0;
    uint64_t generation = 0;  // 0: none
    FrameStorage::WritePoint point;
  } checked;
};

// `frame`, when given, holds the states in `list` (as ReadList reads it).
const NodeLayerMemo& NodeLayers(NodeLayerMemos& memos, const PhysicsSceneData& scene,
                                const StaticColliderState* states, int32_t stateCount,
                                const Frame* frame = nullptr, ListHandle<StaticColliderState> list = {}) {
  // States past the map's colliders are never read.
  const size_t count = std::min(size_t(std::max(stateCount, 0)), scene.colliders.size());
  NodeLayerMemos::Checked& checked = memos.checked;
  if (frame && checked.generation != 0 && checked.set == memos.last && checked.states == states &&
      checked.count == count) {
    const NodeLayerMemo& m = memos.sets[memos.last];
    if (m.generation == checked.generation && m.sceneBuild == scene.buildId &&
        frame->Unwritten(checked.point, frame->ListSpan(list))) {
      // Alike still: the next look need only go back to now.
      checked.point = frame->WritePoint();
      return m;
    }
  }
  // The set taken is alike from here on: kept as checked when the frame is known.
  auto check = [&](const NodeLayerMemo& m) -> const NodeLayerMemo& {
    if (frame) checked = {states, count, memos.last, m.generation, frame->WritePoint()};
    else checked.generation = 0;
    return m;
  };
  auto same = [&](const NodeLayerMemo& m) {
    return m.generation != 0 && m.sceneBuild == scene.buildId && m.states.size() == count &&
           (count == 0 || std::memcmp(m.states.data(), states, count * sizeof(StaticColliderState)) == 0);
  };
  if (same(memos.sets[memos.last])) return check(memos.sets[memos.last]);
  ++memos.switches;
  size_t taken = memos.last;
  bool found = false;
  for (size_t i = 0; i < NodeLayerMemos::kSets && !found; ++i)
    if (i != memos.last && same(memos.sets[i])) {
      taken = i;
      found = true;
    }
  if (!found) {
    // The one taken longest ago (or one never filled) is found anew.
    for (size_t i = 0; i < NodeLayerMemos::kSets; ++i)
      if (i != memos.last && (taken == memos.last || memos.sets[i].lastUse < memos.sets[taken].lastUse)) taken = i;
  }
  memos.last = taken;
  NodeLayerMemo& m = memos.sets[taken];
  m.lastUse = memos.switches;
  if (!found) {
    if (memos.generations == 0) {
      // Room for every set at once, made with the first: a warm match that
      // switches a collider later allocates nothing.
      for (NodeLayerMemo& o : memos.sets) {
        o.states.reserve(count);
        o.allItems.reserve(scene.colliders.size());
        o.solidItems.reserve(scene.colliders.size());
        o.all.reserve(size_t(scene.tree.NodeCount()));
        o.solid.reserve(size_t(scene.tree.NodeCount()));
      }
    }
    m.generation = ++memos.generations;
    m.sceneBuild = scene.buildId;
    m.states.assign(states, states + count);
    const size_t n = scene.colliders.size();
    m.allItems.resize(n);
    m.solidItems.resize(n);
    for (size_t i = 0; i < n; ++i) {
      const StaticCollider3D& c = scene.colliders[i];
      const bool enabled = i < count ? bool(states[i].enabled) : c.enabled;
      const int32_t layer = i < count ? states[i].layer : c.layer;
      m.allItems[i] = enabled && layer >= 0 && layer < 32 ? uint32_t{1} << layer : 0;
      m.solidItems[i] = c.isTrigger ? 0 : m.allItems[i];
    }
    scene.tree.NodeBits(m.allItems.data(), m.all);
    scene.tree.NodeBits(m.solidItems.data(), m.solid);
  }
  return check(m);
}

// The static collider states of a frame as a cast reads them: straight from
// the frame's list (as StaticColliderStates reads them). A cast writes
// nothing to the frame, so the list stays where it is.
struct FrameStates {
  const StaticColliderState* states = nullptr;
  int32_t count = 0;
  ListHandle<StaticColliderState> handle;  // the frame's list, when read from one
  FrameStates(const StaticColliderState* s, int32_t n) : states(s), count(n) {}
  explicit FrameStates(const Frame& f) {
    const Frame& read = f;
    if (const auto* sceneState = read.GetSingleton<PhysicsSceneState>()) {
      handle = sceneState->staticColliders;
      const std::span<const StaticColliderState> list = read.ReadList(sceneState->staticColliders);
      count = int32_t(list.size());
      states = list.data();
    }
  }
};

// The static part of casts, kept from tick to tick: what the walk
// of the static tree gave (the hits in the order found, and the length the
// cast then looked within). It depends only on the scene, the static
// colliders' states and the cast itself, so a walk kept under a node-layer
// memo's generation (the same scene build and states) serves the same cast
// under that generation again, bit for bit: a bot standing to shoot, or watching a standing enemy,
// casts the same line tick after tick. Outside the match state, in the
// match's memos (CastMemo).
struct StaticWalks {
  // A few items held in place (a walk or answer that would need more is not
  // kept: it is made again when asked again), so the walks take no heap
  // allocation of their own, neither when the memo is made nor later.
  //
  // The room is left unmade until an item is put in it: only the first
  // size() items are ever read, and a match's memo holds some twenty
  // thousand rooms, which it would otherwise fill with empty items at its
  // first cast (about 5M instructions and 2.5 MB written). The count comes
  // first, beside the items a reader takes next.
  template <class T, size_t N>
  class Room {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

   public:
    Room() {}
    Room(const Room& o) : count_(o.count_) { std::uninitialized_copy(o.begin(), o.end(), items_.at); }
    Room& operator=(const Room& o) {
      if (this != &o) assign(o.begin(), o.end());
      return *this;
    }
    size_t size() const { return count_; }
    static constexpr size_t capacity() { return N; }
    const T* begin() const { return items_.at; }
    const T* end() const { return items_.at + count_; }
    const T& operator[](size_t i) const { return items_.at[i]; }
    void clear() { count_ = 0; }
    void push_back(const T& v) { std::construct_at(items_.at + count_++, v); }  // below capacity()
    template <class It>
    void assign(It first, It last) {  // at most capacity() items
      count_ = 0;
      for (; first != last; ++first) std::construct_at(items_.at + count_++, *first);
    }

   private:
    size_t count_ = 0;
    union Items {
      Items() {}
      T at[N];
    } items_;
  };
  static constexpr size_t kRoom = 8;
  // What a cast reads of an entity collider it tries.
  struct Met {
    EntityRef entity;
    Shape3D shape;
    Transform3D transform;
    bool isTrigger = false;
    bool Same(const EntityCollider& ec) const {
      const Shape3D& s = ec.collider->shape;
      return entity == ec.entity && shape.type == s.type && shape.center == s.center && shape.extents == s.extents &&
             shape.radius == s.radius && transform.position == ec.transform->position &&
             transform.rotation == ec.transform->rotation && isTrigger == bool(ec.collider->isTrigger);
    }
  };
  // A walk: the cast it was made for, then what a cast taking it reads, in
  // that order.
  struct Walk {
    uint64_t generation = 0;  // of the node-layer memo it was made under
    FPVector3 start, translation;
    FP radius;
    int32_t mask = 0, options = 0;
    bool firstOnly = false;
    // The cast's length, direction and the box around it, as the cast works them out.
    FP length;
    FPVector3 dir;
    AABB3D reach;
    FP best;
    Room<Hit3D, kRoom> hits;
    // The answer slot it was last answered into: that answer holds its
    // slot's walk number while it is the walk's (StaticWalks::LastAnswerOf).
    size_t lastAnswer = 0;
  };
  // A cast's whole answer, for the walk it was found on and the entity
  // colliders it met (those of its mask and options whose loose boxes meet
  // its reach, in the batch's order) placed as they were: the same walk and
  // the same colliders again, the same answer. Kept apart from the walks,
  // by walk and colliders, so the several answers of one walk (a bot
  // standing to shoot at an enemy on the move casts the same line each tick
  // among other placements) are all kept for the ticks a rollback
  // simulates again.
  struct Answer {
    uint64_t walk = 0;  // the number of the walk's filling (walkCount when it was made)
    Room<Met, kRoom> met;
    Room<Hit3D, kRoom> hits;
  };
  // What a probe reads of a slot, side by side with its neighbours' in an
  // array of its own: a cast asks its two slots' tags (in one cache line)
  // and reads a slot only when the tag is its own hash's, so the misses of
  // probing a table of megabytes are paid only for what is taken.
  struct Tag {
    uint64_t hash = 0;    // the slot's hash, with bit 0 set; 0 for none
    uint64_t number = 0;  // which filling the slot holds (walkCount or answerCount when made)
  };
  // The slot a new entry takes of the pair at `at` and at ^ 1: one never
  // filled, else the older of the two.
  static size_t Older(const Tag* tags, size_t at) {
    const Tag &a = tags[at], &b = tags[at ^ 1];
    return b.hash == 0 || (a.hash != 0 && b.number < a.number) ? at ^ 1 : at;
  }
  // A slot's index and tag from its hash.
  static constexpr uint64_t TagOf(uint64_t h) { return h | 1; }
  // The kept answer the walk of filling `number` was last answered with, or null.
  const Answer* LastAnswerOf(const Walk& w, uint64_t number) const {
    const size_t k = w.lastAnswer;
    return answerTags[k].hash != 0 && answers[k].walk == number ? &answers[k] : nullptr;
  }

  // Room for the casts of the ticks a rollback simulates again (each asks
  // the same lines the first time, but for what the one changed input touched).
  // A walk or answer may lie in the slot its hash names or the one beside it
  // (slot ^ 1); a new one takes the older of the two, so two that share a
  // hash do not keep pushing each other out.
  static constexpr size_t kWalks = 1024, kAnswers = 1024;
  uint64_t walkCount = 0, answerCount = 0;
  alignas(64) std::array<Tag, kWalks> walkTags{};
  alignas(64) std::array<Tag, kAnswers> answerTags{};
  std::array<Walk, kWalks> walks;
  std::array<Answer, kAnswers> answers;

  // Hashes are sums of each value times its own odd number, mixed once at
  // the end: the products do not wait on one another. A hash only finds a
  // slot and tells most others apart (a slot is compared in full).
  static uint64_t Mixed(uint64_t h) {
    h = (h ^ (h >> 32)) * 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 29);
  }
  // An entity collider's placement, as an answer hash takes it.
  static uint64_t PlacementHash(const EntityCollider& ec) {
    const Transform3D& t = *ec.transform;
    return uint64_t(ec.entity.index) + uint64_t(t.position.X.raw) * 0x9E3779B1ull +
           uint64_t(t.position.Y.raw) * 0x85EBCA77ull + uint64_t(t.position.Z.raw) * 0xC2B2AE3Dull +
           uint64_t(t.rotation.X.raw) * 0x27D4EB2Full + uint64_t(t.rotation.Y.raw) * 0x165667B1ull +
           uint64_t(t.rotation.Z.raw) * 0xD3A2646Dull + uint64_t(t.rotation.W.raw) * 0xFD7046C5ull;
  }
  // The answer hash of a walk and the placement hashes of the colliders a
  // cast met on it, in order.
  template <class Entities, class PlacementOf>
  static uint64_t AnswerHash(uint64_t walk, const Entities& met, PlacementOf&& placementOf) {
    uint64_t h = walk * 0x9E3779B97F4A7C15ull;
    for (auto* e : met) h = (h ^ placementOf(e)) * 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 31);
  }

  // The walks of one cast under other states share its slots (the states
  // seldom change, and a switch seldom lasts).
  static uint64_t WalkHash(bool firstOnly, FPVector3 start, FPVector3 translation, FP radius, int32_t mask,
                           int32_t options) {
    return Mixed(uint64_t(start.X.raw) * 0x9E3779B97F4A7C15ull + uint64_t(start.Y.raw) * 0xC2B2AE3D27D4EB4Full +
                 uint64_t(start.Z.raw) * 0x165667B19E3779F9ull + uint64_t(translation.X.raw) * 0xD6E8FEB86659FD93ull +
                 uint64_t(translation.Y.raw) * 0xFF51AFD7ED558CCDull +
                 uint64_t(translation.Z.raw) * 0xC4CEB9FE1A85EC53ull + uint64_t(radius.raw) * 0x94D049BB133111EBull +
                 (uint64_t(uint32_t(mask)) << 32 | uint64_t(uint32_t(options)) << 1 | uint64_t(firstOnly)) *
                     0x2545F4914F6CDD1Dull);
  }
  static bool Same(const Walk& w, uint64_t generation, bool firstOnly, FPVector3 start, FPVector3 translation,
                   FP radius, int32_t mask, int32_t options) {
    return w.generation == generation && w.firstOnly == firstOnly && w.start == start && w.translation == translation && w.radius == radius &&
           w.mask == mask && w.options == options;
  }
};
// The static tree's corridors (StaticBVH::Corridor) kept for the walks
// of casts that are not kept themselves: a bot on the move casts from a
// little farther each tick, towards a target on the move, along much the
// same line, as a client's camera and projectiles do from frame to frame.
// A corridor is made for the cells (of 4 units) the corners of a cast's
// reach lie in, and serves every cast whose reach has its corners in the
// same cells, with the same mask and the same take on triggers (the items
// it holds are those they select), under the same node-layer memo's
// generation, as the walks.
struct Corridors {
  static constexpr int kCellShift = 18;
  // Reaches wider than this many cells along an axis are walked in the tree.
  static constexpr int32_t kMostCells = 16;
  static constexpr size_t kSlots = 512;
  struct Key {
    uint64_t generation;
    int32_t lo[3], hi[3];
    int32_t mask;
    bool triggers;
    bool operator==(const Key&) const = default;
  };
  struct Slot {
    Key key{};
    StaticBVH::Corridor corridor;
  };
  // Probed as the walks' tags are (StaticWalks::Tag).
  alignas(64) std::array<StaticWalks::Tag, kSlots> tags{};
  std::array<Slot, kSlots> slots;
  uint64_t made = 0;
  // A wider corridor per lane (an injected query's place in its tick: a
  // bot's casts keep much the same places from tick to tick), made for the
  // cells of a reach with kLaneMargin more on each side its corners moved
  // towards since the lane's last cast (a bot walks on, its target too):
  // the corridors of the next cells the lane's casts move into, within it,
  // are taken from its steps (StaticBVH::NarrowCorridor) instead of from
  // the tree. A lane of generation 0 (never made) holds nothing.
  static constexpr size_t kLanes = 64;
  static constexpr int32_t kLaneMargin = 2;
  struct Lane {
    Key key{}, last{};
    bool complete = false;
    StaticBVH::CorridorOf<256> corridor;
  };
  std::array<Lane, kLanes> lanes;

  // The cells of a reach's corners; false for a reach too wide or far out to keep one for.
  static bool KeyOf(const AABB3D& reach, uint64_t generation, int32_t mask, bool triggers, Key& key) {
    const int64_t far = int64_t{1} << 40;
    const FP lo[3] = {reach.min.X, reach.min.Y, reach.min.Z}, hi[3] = {reach.max.X, reach.max.Y, reach.max.Z};
    for (int a = 0; a < 3; ++a) {
      if (lo[a].raw <= -far || hi[a].raw >= far || lo[a] > hi[a]) return false;
      key.lo[a] = int32_t(lo[a].raw >> kCellShift);
      key.hi[a] = int32_t(hi[a].raw >> kCellShift);
      if (key.hi[a] - key.lo[a] >= kMostCells) return false;
    }
    key.generation = generation;
    key.mask = mask;
    key.triggers = triggers;
    return true;
  }
  static AABB3D BoxOf(const Key& k) {
    auto low = [](int32_t c) { return FP::FromRaw(int64_t(c) * (int64_t{1} << kCellShift)); };
    auto high = [](int32_t c) { return FP::FromRaw((int64_t(c) + 1) * (int64_t{1} << kCellShift) - 1); };
    return {{low(k.lo[0]), low(k.lo[1]), low(k.lo[2])}, {high(k.hi[0]), high(k.hi[1]), high(k.hi[2])}};
  }
  static uint64_t HashOf(const Key& k) {
    auto v = [](int32_t c) { return uint64_t(uint32_t(c)); };
    return StaticWalks::Mixed(v(k.lo[0]) * 0x9E3779B97F4A7C15ull + v(k.lo[1]) * 0xC2B2AE3D27D4EB4Full +
                              v(k.lo[2]) * 0x165667B19E3779F9ull + v(k.hi[0]) * 0xD6E8FEB86659FD93ull +
                              v(k.hi[1]) * 0xFF51AFD7ED558CCDull + v(k.hi[2]) * 0xC4CEB9FE1A85EC53ull +
                              (v(k.mask) << 1 | uint64_t(k.triggers)) * 0x94D049BB133111EBull);
  }
  // The corridor for a reach, made in the older of its two slots when none
  // is kept; null when the reach gets none.
  // `lane`: the cast's lane, or -1 for none.
  template <class Keep>
  const StaticBVH::Corridor* For(const StaticBVH& tree, const AABB3D& reach, uint64_t generation, int32_t mask,
                                 bool triggers, Keep& keep, const uint32_t* nodeBits, int32_t lane) {
    Key key;
    if (!KeyOf(reach, generation, mask, triggers, key)) return nullptr;
    const uint64_t h = HashOf(key), tag = StaticWalks::TagOf(h);
    const size_t at = size_t(h % kSlots);
    for (const size_t i : {at, at ^ 1})
      if (tags[i].hash == tag && slots[i].key == key) return &slots[i].corridor;
    const size_t i = StaticWalks::Older(tags.data(), at);
    tags[i] = {tag, ++made};
    slots[i].key = key;
    const AABB3D box = BoxOf(key);
    if (lane >= 0 && size_t(lane) < kLanes) {
      Lane& l = lanes[size_t(lane)];
      auto holds = [&] {
        for (int a = 0; a < 3; ++a)
          if (key.lo[a] < l.key.lo[a] || key.hi[a] > l.key.hi[a]) return false;
        return l.key.generation == generation && l.key.mask == mask && l.key.triggers == triggers;
      };
      if (!holds()) {
        const Key last = l.last;
        l.key = key;
        for (int a = 0; a < 3; ++a) {
          if (key.lo[a] < last.lo[a]) l.key.lo[a] -= kLaneMargin;
          if (key.hi[a] > last.hi[a]) l.key.hi[a] += kLaneMargin;
        }
        l.complete = tree.MakeCorridor(BoxOf(l.key), keep, nodeBits, uint32_t(mask), l.corridor);
      }
      l.last = key;
      if (l.complete) {
        tree.NarrowCorridor(l.corridor, box, slots[i].corridor);
        return &slots[i].corridor;
      }
    }
    tree.MakeCorridor(box, keep, nodeBits, uint32_t(mask), slots[i].corridor);
    return &slots[i].corridor;
  }
};

struct CastMemo;

// How a cast tried the entity colliders: those of its mask and take on
// triggers whose loose boxes meet `reach`, each along `dir` within `limit`
// (for a cast of all hits, the same for each: its length, or for one that
// stops at a wall, the nearest wall's distance).
struct EntityTries {
  AABB3D reach;
  FPVector3 dir;
  FP limit;
};


// What the injected queries of one tick share. Nothing writes the frame
// between them, so the entity colliders their masks can take, each with its
// loose box (and its placed shape, found at the first cast that needs it),
// and the static tree's layer bits are found once for them all.
struct QueryBatch {
  struct Entity {
    Entity() {}  // the rest filled by the batch, the room left unmade
    uint32_t layerBit = 0;
    bool isTrigger;
    AABB3D loose;
    const EntityCollider* collider;
    // Whether it was compared with the collider the kept batch of the tick
    // (KeptTicks) holds at its place, and whether that one is it, placed as
    // it was there.
    bool compared = false, kept = false;
    // Its placement's hash (StaticWalks::PlacementHash), found at the first
    // cast whose answer asks for it.
    bool hashed = false;
    uint64_t placement = 0;
    // Its placed shape and bounds, made at the first cast that tries it
    // (`placed`) and left unmade until then: most casts try few entities.
    struct Placed {
      WorldShape shape;
      AABB3D bounds;
    };
    bool placed = false;
    union Room {
      Room() {}
      Placed at;
    } room;
    const Placed& PlacedShape() {
      if (!placed) {
        std::construct_at(&room.at);
        PlaceEntityShape(collider->collider->shape, *collider->transform, room.at.shape, room.at.bounds);
        placed = true;
      }
      return room.at;
    }
  };
  // The enabled colliders with a transform on a layer of some query's mask,
  // in the entity colliders' order.
  std::vector<Entity> entities;
  const NodeLayerMemo* nodeLayers = nullptr;  // null: none of the casts asks
  StaticWalks* walks = nullptr;  // null: the casts walk the tree themselves
  CastMemo* memo = nullptr;  // with walks
  std::vector<Entity*> met;  // the entities one cast tries (its storage kept)
  // The lane of the cast asked now (Corridors): its query's place in the tick.
  int32_t lane = -1;
  // The map and its static colliders' states, found once for the batch.
  const MapAsset* map = nullptr;
  const StaticColliderState* states = nullptr;
  int32_t stateCount = 0;
  // The entities a mask and a take on triggers select, in the batch's
  // order: the tick's casts share a few of each (the line-of-sight and
  // autofire lines one), so a cast tries only the boxes of its own. The
  // first `groupCount` are this batch's; the lists keep their storage.
  struct Group {
    int32_t mask = 0;
    bool triggers = false;
    std::vector<Entity*> entities;
  };
  std::vector<Group> groups;
  size_t groupCount = 0;
  // Room for `colliders` entity colliders (at first for a match's worth,
  // as the physics' trigger lists take, else twice the room before), the
  // same for the list of those one cast meets and for the lists of a few
  // groups: kept from batch to batch, the lists then seldom grow while a
  // match makes projectiles and pickups, and a group first met in the
  // middle of a match finds its room made.
  static constexpr size_t kFirstGroups = 8;
  void MakeRoom(size_t colliders) {
    if (entities.capacity() >= std::max(colliders, size_t{1})) return;
    entities.reserve(std::max({kFirstEntityColliders, colliders, 2 * entities.capacity()}));
    met.reserve(entities.capacity());
    if (groups.size() < kFirstGroups) groups.resize(kFirstGroups);
    for (Group& g : groups) g.entities.reserve(entities.capacity());
  }
  const std::vector<Entity*>& GroupOf(int32_t mask, bool triggers) {
    for (size_t i = 0; i < groupCount; ++i)
      if (groups[i].mask == mask && groups[i].triggers == triggers) return groups[i].entities;
    if (groupCount == groups.size()) groups.emplace_back();
    Group& g = groups[groupCount++];
    g.mask = mask;
    g.triggers = triggers;
    g.entities.clear();
    for (Entity& e : entities)
      if ((e.layerBit & uint32_t(mask)) && (!e.isTrigger || triggers)) g.entities.push_back(&e);
    return g.entities;
  }
};

// The injected queries of a tick, kept whole with their answers and the
// entity colliders they were answered among, for the next time the same
// tick is answered: a rollback simulates each tick again several times, and
// most of its queries are those of the time before (it changes only what
// the one changed input reaches). A query equal to one kept, answered
// under the same static colliders' states (the node-layer memo's
// generation) among the same entity colliders in the same order, gets the
// same answer: the kept one is taken when each collider whose placement
// changed since lies, both as it was and as it is, outside what the query
// tries (its mask, its take on triggers, or its reach). A cast of all hits
// that tried some takes it with their hits found again (Retry); any other
// is cast as ever.
struct KeptTicks {
  static constexpr size_t kTicks = 16, kEntities = 64, kQueries = 64, kHits = 256, kTable = 128;
  // Room for items left unmade until one is put in (only those put in are
  // read): most matches never answer a tick again.
  template <class T, size_t N>
  struct Unmade {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
    Unmade() {}
    const T& operator[](size_t i) const { return items.at[i]; }
    void Put(size_t i, const T& v) { std::construct_at(items.at + i, v); }
    // Item i made in place from its members (no copy of a whole made one).
    template <class... Members>
    void Make(size_t i, Members&&... members) {
      ::new (static_cast<void*>(items.at + i)) T{std::forward<Members>(members)...};
    }
    // Items [0, n) of `o` put at [0, n).
    void PutFirst(const Unmade& o, size_t n) { std::uninitialized_copy_n(o.items.at, n, items.at); }
    const T* data() const { return items.at; }
    union Items {
      Items() {}
      T at[N];
    } items;
  };
  // An entity collider of a batch, as a cast reads it.
  struct Entity {
    EntityRef entity;
    uint32_t layerBit;
    bool isTrigger;
    Shape3D shape;
    Transform3D transform;
    AABB3D loose;
    static Entity Of(const QueryBatch::Entity& e);
    bool Same(const QueryBatch::Entity& e) const;
    // Whether a query tried it, its cast trying the entities within `reach`.
    bool Tried(const PhysicsQuery& q, const AABB3D& reach) const {
      return (layerBit & uint32_t(q.layerMask)) && (!isTrigger || (q.options & kHitTriggers)) && loose.Overlaps(reach);
    }
  };
  struct Query {
    PhysicsQuery q;
    size_t hash;
    // Whether its cast tried the entity colliders, and how.
    bool entities;
    EntityTries tries;
    uint16_t first, count;  // its hits in `hits`
  };
  // A tick's queries in order (but those of no length, which need no
  // keeping) and their hits; a query's place + 1 by hash in `table`, probed
  // in turn from the hash's, 0 for none.
  struct Queries {
    size_t queryCount = 0, hitCount = 0;
    Unmade<Query, kQueries> queries;
    Unmade<Hit3D, kHits> hits;
    std::array<uint8_t, kTable> table{};
    const Query* Find(const PhysicsQuery& q, size_t hash) const {
      for (size_t i = hash % kTable;; i = (i + 1) % kTable) {
        if (table[i] == 0) return nullptr;
        const Query& k = queries[table[i] - 1u];
        if (SameQuery(k.q, q)) return &k;
      }
    }
    // Adds the query at `place` to the table.
    void Enter(size_t hash, size_t place) {
      size_t t = hash % kTable;
      while (table[t] != 0) t = (t + 1) % kTable;
      table[t] = uint8_t(place + 1);
    }
    // Holds the first `n` queries of `o` and their hits, and nothing else.
    void TakeFirst(const Queries& o, size_t n) {
      queryCount = n;
      hitCount = n == 0 ? 0 : size_t(o.queries[n - 1].first) + o.queries[n - 1].count;
      queries.PutFirst(o.queries, n);
      hits.PutFirst(o.hits, hitCount);
      table.fill(0);
      for (size_t i = 0; i < n; ++i) Enter(queries[i].hash, i);
    }
  };
  struct Tick {
    int32_t tick = -1;  // -1: holds nothing
    const MapAsset* map = nullptr;
    uint64_t generation = 0;
    size_t entityCount = 0;
    Unmade<Entity, kEntities> entities;
    uint8_t queries = 0;  // its place in `queryStores`
  };
  std::array<Tick, kTicks> ticks;
  // The one store no tick names is filled while a tick's own is read, then
  // the two change places.
  std::array<Queries, kTicks + 1> queryStores;
  uint8_t spare = kTicks;
  KeptTicks() {
    for (size_t i = 0; i < kTicks; ++i) ticks[i].queries = uint8_t(i);
  }

  static bool SameQuery(const PhysicsQuery& a, const PhysicsQuery& b) {
    return a.kind == b.kind && a.start == b.start && a.translation == b.translation && a.radius == b.radius &&
           a.layerMask == b.layerMask && a.options == b.options;
  }
  static size_t HashOf(const PhysicsQuery& q) {
    return size_t(StaticWalks::WalkHash(q.kind == QueryKind::LineCast, q.start, q.translation, q.radius, q.layerMask,
                                        q.options ^ (int32_t(q.kind) << 20)));
  }
};

// What a match's casts keep: the walks and corridors are valid under the
// node-layer memo's generation they were made under, so they go together.
struct CastMemo {
  NodeLayerMemos nodeLayers;
  StaticWalks walks;
  Corridors corridors;
  // The latest tick answered, and whether a tick was ever answered again
  // (a rollback or a check simulates it anew): only then are the ticks'
  // answers kept whole. Made with the rest (a warm match allocates
  // nothing), apart (made, not zeroed whole as the memo is: most of its
  // room is left unmade) and left unwritten until then.
  int32_t latestTick = std::numeric_limits<int32_t>::min();
  bool ticksAgain = false;
  std::unique_ptr<KeptTicks> ticks = std::make_unique<KeptTicks>();
};

// Whether `ec` is among the colliders `last` met, placed as it was there;
// if so, its hit there (none when it had none) joins `out`.
bool TakeLastHit(const StaticWalks::Answer& last, const EntityCollider& ec, std::vector<Hit3D>& out) {
  for (const StaticWalks::Met& m : last.met) {
    if (m.entity != ec.entity) continue;
    if (!m.Same(ec)) return false;
    for (const Hit3D& h : last.hits)
      if (!h.IsStatic() && h.entity == ec.entity) out.push_back(h);
    return true;
  }
  return false;
}

// Whether a query with this mask and these options tries an entity
// collider: enabled, on a layer of the mask, a trigger only when asked for,
// and placed (it has a transform).
inline bool Takes(const EntityCollider& ec, int32_t mask, int32_t options) {
  const PhysicsCollider3D& c = *ec.collider;
  // The layer first: most entity colliders are triggers on layers the
  // client's and the rules' casts leave out.
  const uint32_t layer = uint32_t(c.layer);
  if (layer >= 32 || !((uint32_t(mask) >> layer) & 1u) || !c.enabled) return false;
  if (c.isTrigger && !(options & kHitTriggers)) return false;
  return ec.transform != nullptr;
}

// Line casts (radius 0) and sphere casts.
// With a batch (the tick's injected queries), its entities and layer bits
// stand in for the frame's walk.
// `tried`, when given, is set to how the cast tried the entity colliders,
// or left as it is when it tried none.
void Cast(const Frame& f, FPVector3 start, FPVector3 translation, FP radius, int32_t mask,
          int32_t options, bool firstOnly, std::vector<Hit3D>& out, QueryBatch* batch = nullptr,
          std::optional<EntityTries>* tried = nullptr) {
  const MapAsset* map = batch ? batch->map : CurrentMap(f);
  const PhysicsSceneData* scene = map && (options & kHitStatic) ? &map->physics : nullptr;
  // The walk kept for this cast (fresh: made by it) and the number of its
  // filling, which may keep its answer too.
  StaticWalks::Walk* walk = nullptr;
  uint64_t walkNumber = 0;
  bool walkFresh = false;
  // Where this cast's whole answer is kept, once the walk is known, and its tag.
  StaticWalks::Answer* answer = nullptr;
  StaticWalks::Tag* answerTag = nullptr;
  uint64_t answerHash = 0;
  // The slot this cast's walk is to be kept in, when no walk is kept for it.
  size_t slot = 0;
  uint64_t walkHash = 0;
  // The node-layer memo's generation the walks are kept under.
  uint64_t generation = 0;
  // The static colliders' states the cast reads, and their node-layer memo
  // when it has one: the batch's, or an immediate cast's own, found for
  // it here when its mask leaves some layer out (a mask of every layer
  // passes over only nodes of disabled colliders: not worth the memo's check).
  const FrameStates frameStates = batch ? FrameStates(batch->states, batch->stateCount) : FrameStates(f);
  const NodeLayerMemo* layerMemo = nullptr;
  // Where the walks and corridors are kept: the batch's memo, or for an
  // immediate cast with a node-layer memo the frame's match's (the client's
  // camera and projectile casts go much as the bots' do, from tick to tick).
  CastMemo* castMemo = nullptr;
  if (batch) {
    layerMemo = batch->nodeLayers;
    if (batch->walks) castMemo = batch->memo;
  } else if (scene && uint32_t(mask) != ~uint32_t{0}) {
    if (CastMemo* kept = Memo<CastMemo>(f)) {
      layerMemo = &NodeLayers(kept->nodeLayers, *scene, frameStates.states, frameStates.count, &f, frameStates.handle);
      castMemo = kept;
    }
  }
  StaticWalks* const walks = castMemo ? &castMemo->walks : nullptr;
  const bool keepsWalks = scene && walks && scene->buildId != 0;
  if (keepsWalks) {
    generation = layerMemo->generation;
    const uint64_t h = StaticWalks::WalkHash(firstOnly, start, translation, radius, mask, options);
    walkHash = StaticWalks::TagOf(h);
    const size_t at = size_t(h % StaticWalks::kWalks);
    for (const size_t i : {at, at ^ 1})
      if (!walk && walks->walkTags[i].hash == walkHash &&
          StaticWalks::Same(walks->walks[i], generation, firstOnly, start, translation, radius, mask, options)) {
        walk = &walks->walks[i];
        walkNumber = walks->walkTags[i].number;
      }
    // Not kept: made in the older of the two (one never filled first).
    if (!walk) slot = StaticWalks::Older(walks->walkTags.data(), at);
  }
  // A kept walk holds the cast's length, direction and reach as well (all
  // follow from the cast itself).
  const FP length = walk ? walk->length : translation.Magnitude();
  if (length.raw == 0) return;
  const FPVector3 dir = walk ? walk->dir : translation / length;
  FP best = length;
  // A cast to the nearest static collider looks no farther than the nearest
  // one found so far, as a first-hit cast does for any hit: the static walk
  // comes first, so the entities are tried within the nearest wall alone. A
  // shape's hit distance does not hang on the length it is tried within
  // (only whether it is taken), so the hits kept are the full cast's.
  const bool toStatic = !firstOnly && (options & kStopAtStatic);
  auto limit = [&] { return firstOnly || toStatic ? best : length; };
  // The box around the whole cast, for the tree's walk and the entities'.
  const AABB3D reach = walk ? walk->reach : SegmentBounds(start, dir, length, radius);
  auto cast = [&](const WorldShape& s, const AABB3D& bounds, CastHit& h) {
    return radius.raw == 0 ? RayCast(s, bounds, start, dir, limit(), h)
                           : SphereCast(s, bounds, start, radius, dir, limit(), h);
  };
  // A hit met by `cast`, named by its collider, joins the list; a first-hit
  // cast then looks no farther than it.
  auto keep = [&](Hit3D& hit, QBoolean isTrigger, const CastHit& h) {
    hit.isTrigger = isTrigger;
    hit.point = h.point;
    hit.normal = h.normal;
    hit.castDistance = h.distance;
    out.push_back(hit);
    if ((firstOnly || (toStatic && hit.IsStatic())) && h.distance < best) best = h.distance;
  };
  if (walk) {
    // The walk is the first thing a cast adds to its list (cleared before).
    out.insert(out.end(), walk->hits.begin(), walk->hits.end());
    best = walk->best;
  } else if (scene) {
    const StaticColliderState* states = frameStates.states;
    const int32_t stateCount = frameStates.count;
    const bool triggers = (options & kHitTriggers) != 0;
    const NodeLayerMemo* memo = layerMemo;
    const uint32_t* items = !memo ? nullptr : triggers ? memo->allItems.data() : memo->solidItems.data();
    auto selected = [&](int32_t i) {
      if (items) return (items[size_t(i)] & uint32_t(mask)) != 0;
      const StaticCollider3D& c = scene->colliders[size_t(i)];
      if (c.isTrigger && !triggers) return false;
      if (i < stateCount) return states[i].enabled && InMask(mask, states[i].layer);
      return c.enabled && InMask(mask, c.layer);
    };
    const uint32_t* nodeLayers = !memo || uint32_t(mask) == ~uint32_t{0} ? nullptr
                                 : triggers                          ? memo->all.data()
                                                                     : memo->solid.data();
    StaticWalks::Walk* kept = nullptr;
    if (keepsWalks) {
      // Dropped now, kept again below once its walk is known.
      walks->walkTags[slot] = {};
      kept = &walks->walks[slot];
    }
    auto found = [&](int32_t i, FP) {
      const StaticCollider3D& c = scene->colliders[size_t(i)];
      CastHit h;
      if (!cast(c.world, c.bounds, h)) return;
      Hit3D hit;
      hit.staticIndex = i;
      keep(hit, c.isTrigger, h);
    };
    // A walk not kept takes its reach's corridor when there is one (the same items, in the same order).
    const StaticBVH::Corridor* corridor =
        keepsWalks ? castMemo->corridors.For(scene->tree, reach, generation, mask, (options & kHitTriggers) != 0, selected,
                                           nodeLayers, batch ? batch->lane : -1)
                   : nullptr;
    if (!corridor || !scene->tree.RayAlong(*corridor, reach, start, dir, radius, limit, found))
      scene->tree.RayWithin(reach, start, dir, radius, limit, selected, found, nodeLayers, uint32_t(mask));
    if (kept && out.size() <= kept->hits.capacity()) {
      kept->hits.assign(out.begin(), out.end());
      kept->generation = generation;
      kept->firstOnly = firstOnly;
      kept->start = start;
      kept->translation = translation;
      kept->radius = radius;
      kept->mask = mask;
      kept->options = options;
      kept->best = best;
      kept->length = length;
      kept->dir = dir;
      kept->reach = reach;
      walkNumber = ++walks->walkCount;
      walks->walkTags[slot] = {walkHash, walkNumber};
      walk = kept;
      walkFresh = true;
    }
  }
  if (HitsEntities(options)) {
    if (tried) *tried = EntityTries{reach, dir, limit()};
    const RayProbe probe{start, dir};
    // `batched`, when given, keeps the placed shape for the batch's other casts.
    auto tryEntity = [&](const EntityCollider& ec, const AABB3D& loose, QueryBatch::Entity* batched) {
      const PhysicsCollider3D& c = *ec.collider;
      const Transform3D& t = *ec.transform;
      FP enter;
      if (!probe.Enters(loose, radius, limit(), enter)) return;
      auto tryShape = [&](const WorldShape& s, const AABB3D& bounds) {
        CastHit h;
        if (!cast(s, bounds, h)) return;
        Hit3D hit;
        hit.entity = ec.entity;
        keep(hit, c.isTrigger, h);
      };
      if (batched) {
        const QueryBatch::Entity::Placed& p = batched->PlacedShape();
        tryShape(p.shape, p.bounds);
      } else {
        WorldShape placed;
        AABB3D placedBounds;
        PlaceEntityShape(c.shape, t, placed, placedBounds);
        tryShape(placed, placedBounds);
      }
    };
    if (batch) {
      std::vector<QueryBatch::Entity*>& met = batch->met;
      met.clear();
      for (QueryBatch::Entity* e : batch->GroupOf(mask, (options & kHitTriggers) != 0))
        if (e->loose.Overlaps(reach)) met.push_back(e);
      // Found before this cast's answer takes its slot, which may be that one's
      // (it is written only once the colliders are tried).
      const StaticWalks::Answer* last =
          walk && !walkFresh && !firstOnly ? walks->LastAnswerOf(*walk, walkNumber) : nullptr;
      if (walk && met.size() <= StaticWalks::Room<StaticWalks::Met, StaticWalks::kRoom>::capacity()) {
        const uint64_t h = StaticWalks::AnswerHash(walkNumber, met, [](QueryBatch::Entity* e) {
          if (!e->hashed) {
            e->placement = StaticWalks::PlacementHash(*e->collider);
            e->hashed = true;
          }
          return e->placement;
        });
        answerHash = StaticWalks::TagOf(h);
        const size_t at = size_t(h % StaticWalks::kAnswers);
        // A walk made by this cast has no answers yet.
        for (const size_t k : {at, at ^ 1}) {
          if (walkFresh || walks->answerTags[k].hash != answerHash) continue;
          const StaticWalks::Answer& kept = walks->answers[k];
          if (kept.walk != walkNumber || kept.met.size() != met.size()) continue;
          bool same = true;
          for (size_t i = 0; same && i < met.size(); ++i) same = kept.met[i].Same(*met[i]->collider);
          if (same) {
            out.assign(kept.hits.begin(), kept.hits.end());
            return;
          }
        }
        // Found here in the older of the two (dropped until it is).
        const size_t k = StaticWalks::Older(walks->answerTags.data(), at);
        answerTag = &walks->answerTags[k];
        *answerTag = {};
        answer = &walks->answers[k];
      }
      // A cast of all hits tries each entity collider along the walk's own
      // ray within the walk's own length (its nearest wall, for one that
      // stops there), whatever the others give: a collider placed as it was
      // in the walk's last answer gives what it gave there (its hit, or
      // none: a hit cut at the wall is cut again below). Only the moved ones
      // are tried; the list is put in order below, where no two hits tie.
      for (QueryBatch::Entity* e : met) {
        if (last && TakeLastHit(*last, *e->collider, out)) continue;
        tryEntity(*e->collider, e->loose, e);
      }
      if (answer) {
        // Kept once the answer is known, below.
        answer->met.clear();
        for (const QueryBatch::Entity* e : met) {
          const EntityCollider& ec = *e->collider;
          answer->met.push_back({ec.entity, ec.collider->shape, *ec.transform, bool(ec.collider->isTrigger)});
        }
      }
    } else {
      // The walk goes over the colliders alone and looks a transform up only
      // for those the mask and options keep: the same entities, in the same
      // order, as a walk over both.
      for (const EntityCollider& ec : EntityColliders(f)) {
        if (!Takes(ec, mask, options)) continue;
        const PhysicsCollider3D& c = *ec.collider;
        const Transform3D& t = *ec.transform;
        const AABB3D loose = LooseBounds(c.shape, t.position, t.rotation);
        if (loose.Overlaps(reach)) tryEntity(ec, loose, nullptr);
      }
    }
  }
  std::sort(out.begin(), out.end(), Before);
  if (firstOnly && out.size() > 1) out.resize(1);
  if (toStatic) {
    const auto wall = std::find_if(out.begin(), out.end(), [](const Hit3D& h) { return h.IsStatic(); });
    if (wall != out.end()) out.erase(wall + 1, out.end());
  }
  if (answer && out.size() <= answer->hits.capacity()) {
    answer->hits.assign(out.begin(), out.end());
    answer->walk = walkNumber;
    *answerTag = {answerHash, ++walks->answerCount};
    walk->lastAnswer = size_t(answer - walks->answers.data());
  }
}

void Overlap(const Frame& f, FPVector3 center, FP radius, int32_t mask, int32_t options,
             std::vector<Hit3D>& out) {
  auto add = [&](const WorldShape& s, Hit3D hit) {
    FPVector3 p = ClosestPoint(s, center);
    FP d = FPVector3::Distance(p, center);
    if (d > radius) return;
    hit.point = p;
    FPVector3 n = (center - p).Normalized();
    hit.normal = n == FPVector3::Zero() ? FPVector3::Up() : n;
    hit.castDistance = d;
    out.push_back(hit);
  };
  const MapAsset* map = CurrentMap(f);
  if (const PhysicsSceneData* scene = map ? &map->physics : nullptr; scene && (options & kHitStatic)) {
    const FrameStates frameStates(f);
    AABB3D box{center - FPVector3{radius, radius, radius}, center + FPVector3{radius, radius, radius}};
    scene->tree.Query(box, [&](int32_t i) {
      const StaticCollider3D& sc = scene->colliders[size_t(i)];
      if (sc.isTrigger && !(options & kHitTriggers)) return;
      const bool enabled = i < frameStates.count ? bool(frameStates.states[i].enabled) : sc.enabled;
      const int32_t layer = i < frameStates.count ? frameStates.states[i].layer : sc.layer;
      if (!enabled || !InMask(mask, layer)) return;
      const StaticCollider3D& c = scene->colliders[size_t(i)];
      Hit3D hit;
      hit.staticIndex = i;
      hit.isTrigger = c.isTrigger;
      add(c.world, hit);
    });
  }
  if (HitsEntities(options)) {
    for (const EntityCollider& ec : EntityColliders(f)) {
      if (!Takes(ec, mask, options)) continue;
      const PhysicsCollider3D& c = *ec.collider;
      const Transform3D& t = *ec.transform;
      if (!LooseBounds(c.shape, t.position, t.rotation).OverlapsSphere(center, radius)) continue;
      Hit3D hit;
      hit.entity = ec.entity;
      hit.isTrigger = c.isTrigger;
      add(WorldShape::Place(c.shape, t.position, t.rotation), hit);
    }
  }
  std::sort(out.begin(), out.end(), Before);
}

void RunQuery(const Frame& f, const PhysicsQuery& q, std::vector<Hit3D>& out, QueryBatch* batch,
              std::optional<EntityTries>* tried = nullptr) {
  out.clear();
  // A cast of no length meets nothing (the bots' lines of sight held only for their index).
  if (q.kind != QueryKind::OverlapSphere && q.translation == FPVector3{}) return;
  switch (q.kind) {
    case QueryKind::LineCast:
      Cast(f, q.start, q.translation, fp::Zero, q.layerMask, q.options, true, out, batch, tried);
      break;
    case QueryKind::LineCastAll:
      Cast(f, q.start, q.translation, fp::Zero, q.layerMask, q.options, false, out, batch, tried);
      break;
    case QueryKind::SphereCast:
      Cast(f, q.start, q.translation, q.radius, q.layerMask, q.options, false, out, batch, tried);
      break;
    case QueryKind::OverlapSphere:
      Overlap(f, q.start, q.radius, q.layerMask, q.options, out);
      break;
  }
}

// Kept from tick to tick for its storage alone: filled afresh for each batch.
thread_local QueryBatch batchStorage;

// `first`: the tick's first batch (answered by AnswerAgain).
QueryBatch& PrepareBatch(Frame& f, std::span<const PhysicsQuery> queries, bool first) {
  QueryBatch& b = batchStorage;
  b.entities.clear();
  b.nodeLayers = nullptr;
  b.walks = nullptr;
  b.memo = nullptr;
  b.groupCount = 0;
  b.lane = -1;
  uint32_t entityMasks = 0;
  bool staticCasts = false;
  for (const PhysicsQuery& q : queries) {
    if (q.kind == QueryKind::OverlapSphere) continue;
    if (HitsEntities(q.options)) entityMasks |= uint32_t(q.layerMask);
    staticCasts |= (q.options & kHitStatic) != 0;
  }
  const MapAsset* map = CurrentMap(f);
  const FrameStates states(f);
  b.map = map;
  b.states = states.states;
  b.stateCount = states.count;
  if (map && staticCasts) {
    // Found for every cast of the static colliders, those of every layer
    // too (which pass it by): its generation tells the kept walks, corridors
    // and ticks whether they were made under these states.
    // A frame of no match keeps nothing: its casts walk the tree themselves.
    if (CastMemo* memo = Memo<CastMemo>(f)) {
      b.nodeLayers = &NodeLayers(memo->nodeLayers, map->physics, states.states, states.count, &f, states.handle);
      b.walks = &memo->walks;
      b.memo = memo;
    }
  }
  if (entityMasks != 0) {
    b.MakeRoom(EntityColliders(f).size());
    // The batch the tick was answered with before, when it is kept: a
    // collider placed as it was there has the loose box it had.
    const KeptTicks::Tick* was = nullptr;
    if (first && b.memo && b.memo->ticksAgain) {
      const KeptTicks::Tick& t = b.memo->ticks->ticks[size_t(uint32_t(f.Number())) % KeptTicks::kTicks];
      if (t.tick == f.Number()) was = &t;
    }
    // The tests a cast's own walk makes, less its mask's: the same
    // colliders, in the same order, with the same loose boxes. (The walk is
    // made apart for a kept tick, so that a match that never answers a
    // tick again pays nothing for the look.)
    auto walk = [&](auto&& loose) {
      for (const EntityCollider& ec : EntityColliders(f)) {
        const PhysicsCollider3D& c = *ec.collider;
        // The layer first: nearly every collider is a trigger on a layer no
        // cast of the batch asks for.
        if (!InMask(int32_t(entityMasks), c.layer) || !c.enabled || !ec.transform) continue;
        QueryBatch::Entity& e = b.entities.emplace_back();
        e.layerBit = uint32_t{1} << c.layer;
        e.isTrigger = bool(c.isTrigger);
        e.collider = &ec;
        loose(e, b.entities.size() - 1);
      }
    };
    if (was) {
      walk([&](QueryBatch::Entity& e, size_t at) {
        e.compared = at < was->entityCount;
        if (e.compared && was->entities[at].Same(e)) {
          e.kept = true;
          e.loose = was->entities[at].loose;
        } else {
          e.loose = LooseBounds(e.collider->collider->shape, e.collider->transform->position,
                                e.collider->transform->rotation);
        }
      });
    } else {
      walk([](QueryBatch::Entity& e, size_t) {
        e.loose = LooseBounds(e.collider->collider->shape, e.collider->transform->position,
                              e.collider->transform->rotation);
      });
    }
  }
  return b;
}

KeptTicks::Entity KeptTicks::Entity::Of(const QueryBatch::Entity& e) {
  const EntityCollider& ec = *e.collider;
  return {ec.entity, e.layerBit, e.isTrigger, ec.collider->shape, *ec.transform, e.loose};
}

inline bool KeptTicks::Entity::Same(const QueryBatch::Entity& e) const {
  // Equal bytes are equal values (the shape's padding is a field of its own,
  // so unequal bytes at worst count a collider as moved).
  static_assert(std::has_unique_object_representations_v<Shape3D> &&
                std::has_unique_object_representations_v<Transform3D>);
  const EntityCollider& ec = *e.collider;
  return entity == ec.entity && layerBit == e.layerBit && isTrigger == e.isTrigger &&
         std::memcmp(&shape, &ec.collider->shape, sizeof shape) == 0 &&
         std::memcmp(&transform, ec.transform, sizeof transform) == 0;
}

// The answer of a cast of all hits (not of the first hit alone) whose kept
// answer, `out`, was found among other placements of the colliders `gone`
// (the batch's places that held them hold `come` now). Such a cast tries
// each entity collider along the same ray within the same length, whatever
// the others give (its own length, or for one that stops at a wall, the
// nearest wall's distance, which the static colliders alone set): so the
// hits of `gone` are dropped, those of `come` found as the cast finds them
// (`tries`), and the whole put in order and cut at the wall again, as the
// cast does. Hits never tie in that order (one collider an entity).
void Retry(const PhysicsQuery& q, const EntityTries& tries, std::span<const EntityRef> gone,
           std::span<QueryBatch::Entity* const> come, std::vector<Hit3D>& out) {
  std::erase_if(out, [&](const Hit3D& h) {
    return !h.IsStatic() && std::find(gone.begin(), gone.end(), h.entity) != gone.end();
  });
  const FP radius = q.kind == QueryKind::SphereCast ? q.radius : fp::Zero;
  const bool triggers = (q.options & kHitTriggers) != 0;
  const RayProbe probe{q.start, tries.dir};
  for (QueryBatch::Entity* e : come) {
    if (!(e->layerBit & uint32_t(q.layerMask)) || (e->isTrigger && !triggers) || !e->loose.Overlaps(tries.reach))
      continue;
    FP enter;
    if (!probe.Enters(e->loose, radius, tries.limit, enter)) continue;
    const QueryBatch::Entity::Placed& p = e->PlacedShape();
    CastHit h;
    if (radius.raw == 0 ? !RayCast(p.shape, p.bounds, q.start, tries.dir, tries.limit, h)
                        : !SphereCast(p.shape, p.bounds, q.start, radius, tries.dir, tries.limit, h))
      continue;
    Hit3D hit;
    hit.entity = e->collider->entity;
    hit.isTrigger = e->collider->collider->isTrigger;
    hit.point = h.point;
    hit.normal = h.normal;
    hit.castDistance = h.distance;
    out.insert(std::upper_bound(out.begin(), out.end(), hit, Before), hit);
  }
  if (q.options & kStopAtStatic) {
    const auto wall = std::find_if(out.begin(), out.end(), [](const Hit3D& h) { return h.IsStatic(); });
    if (wall != out.end()) out.erase(wall + 1, out.end());
  }
}

// Answers a tick's first batch of queries (all of `queries`, into
// results[0...]), taking what the kept batch of the same tick answered
// where it holds (KeptTicks); once ticks are answered again, keeps this
// batch's answers for the next time the tick is answered.
void AnswerAgain(Frame& f, QueryBatch& batch, std::span<const PhysicsQuery> queries,
                 std::vector<std::vector<Hit3D>>& results) {
  CastMemo* memo = batch.memo;
  KeptTicks* kept = nullptr;
  const int32_t tick = f.Number();
  if (memo && batch.nodeLayers) {
    if (tick <= memo->latestTick) memo->ticksAgain = true;
    else memo->latestTick = tick;
    if (memo->ticksAgain) kept = memo->ticks.get();
  }
  if (!kept) {
    for (size_t i = 0; i < queries.size(); ++i) {
      batch.lane = int32_t(i);
      RunQuery(f, queries[i], results[i], &batch);
    }
    return;
  }
  KeptTicks::Tick& slot = kept->ticks[size_t(uint32_t(tick)) % KeptTicks::kTicks];
  const KeptTicks::Queries& was = kept->queryStores[slot.queries];
  KeptTicks::Queries& now = kept->queryStores[kept->spare];
  const uint64_t generation = batch.nodeLayers->generation;
  const size_t entityCount = batch.entities.size();
  bool keeps = entityCount <= KeptTicks::kEntities && queries.size() <= KeptTicks::kQueries;
  // The colliders whose placement changed since the kept batch (by place in
  // the lists), as they were; the slot takes them as they are.
  std::array<KeptTicks::Entity, 8> changedWas;
  std::array<uint8_t, 8> changed;
  size_t changedCount = 0;
  bool usable = keeps && slot.tick == tick && slot.map == batch.map && slot.generation == generation &&
                slot.entityCount == entityCount;
  for (size_t i = 0; usable && i < entityCount; ++i) {
    const KeptTicks::Entity& k = slot.entities[i];
    const QueryBatch::Entity& e = batch.entities[i];
    if (e.kept || (!e.compared && k.Same(e))) continue;
    // Another collider in its place counts as one changed (both are asked).
    if (changedCount == changed.size()) {
      usable = false;
    } else {
      changedWas[changedCount] = k;
      changed[changedCount++] = uint8_t(i);
      slot.entities.Put(i, KeptTicks::Entity::Of(batch.entities[i]));
    }
  }
  slot.tick = -1;
  if (keeps && !usable) {
    slot.entityCount = entityCount;
    for (size_t i = 0; i < entityCount; ++i) slot.entities.Put(i, KeptTicks::Entity::Of(batch.entities[i]));
  }
  // The new store is written from the first query whose record is not the
  // kept store's at the same place: until then (`same` queries in), the
  // kept store holds what the new one would, so a tick answered as it was
  // before writes nothing and keeps its store.
  size_t same = 0;
  bool writing = false;
  auto write = [&] {
    if (!writing) now.TakeFirst(was, same);
    writing = true;
  };
  size_t next = 0;  // where the kept queries are likely to go on
  // How a query cast here tried the entities (made once: gcc zeroes an
  // optional's whole room where one is made).
  std::optional<EntityTries> cast;
  for (size_t i = 0; i < queries.size(); ++i) {
    const PhysicsQuery& q = queries[i];
    std::vector<Hit3D>& out = results[i];
    if (q.kind == QueryKind::OverlapSphere) {
      keeps = false;  // its walk is the frame's, not the batch's
    } else if (q.translation == FPVector3{}) {
      out.clear();  // a cast of no length meets nothing
      continue;
    }
    const KeptTicks::Query* k = nullptr;
    size_t hash = 0;
    // The changed colliders the kept answer's cast tried, as they were or as they are.
    uint32_t stale = 0;
    if (usable && q.kind != QueryKind::OverlapSphere) {
      if (next < was.queryCount && KeptTicks::SameQuery(was.queries[next].q, q)) k = &was.queries[next];
      else k = was.Find(q, hash = KeptTicks::HashOf(q));
      if (k) {
        next = size_t(k - was.queries.data()) + 1;
        hash = k->hash;
      }
      if (k && k->entities)
        for (size_t c = 0; c < changedCount; ++c)
          if (changedWas[c].Tried(q, k->tries.reach) || slot.entities[changed[c]].Tried(q, k->tries.reach))
            stale |= uint32_t{1} << c;
      // A first-hit cast's answer hangs on every hit nearer than its own:
      // cast again.
      if (stale && q.kind == QueryKind::LineCast) k = nullptr;
    }
    // How the answer's cast tried the entity colliders, when it did (read
    // only for a record written below: most are the kept ones, taken whole).
    static constexpr EntityTries kNoTries{};
    bool triedEntities = false;
    const EntityTries* tried = &kNoTries;
    if (k) {
      out.assign(was.hits.data() + k->first, was.hits.data() + k->first + k->count);
      triedEntities = k->entities;
      tried = &k->tries;
      if (stale) {
        std::array<EntityRef, 8> gone;
        std::array<QueryBatch::Entity*, 8> come;
        size_t n = 0;
        for (size_t c = 0; c < changedCount; ++c)
          if (stale >> c & 1) {
            gone[n] = changedWas[c].entity;
            come[n++] = &batch.entities[changed[c]];
          }
        Retry(q, k->tries, std::span(gone.data(), n), std::span(come.data(), n), out);
      }
    } else {
      cast.reset();
      batch.lane = int32_t(i);
      RunQuery(f, q, out, &batch, &cast);
      triedEntities = cast.has_value();
      if (cast) tried = &*cast;
      if (hash == 0) hash = KeptTicks::HashOf(q);
    }
    if (!keeps) continue;
    if (!writing) {
      // The kept record at this place, taken whole with the same hits.
      if (k && !stale && k == was.queries.data() + same) {
        ++same;
        continue;
      }
      write();
    }
    if (now.hitCount + out.size() > KeptTicks::kHits) {
      keeps = false;
      continue;
    }
    now.queries.Make(now.queryCount, q, hash, triedEntities, *tried, uint16_t(now.hitCount), uint16_t(out.size()));
    for (size_t h = 0; h < out.size(); ++h) now.hits.Put(now.hitCount + h, out[h]);
    now.hitCount += out.size();
    now.Enter(hash, now.queryCount++);
  }
  if (!keeps) return;
  slot.tick = tick;
  slot.map = batch.map;
  slot.generation = generation;
  if (!writing && same == was.queryCount) return;  // the kept store is this batch's
  write();
  std::swap(slot.queries, kept->spare);
}

PhysicsQueryBuffer* Buffer(const Frame& f) {
  return f.Context() ? f.Context()->Service<PhysicsQueryBuffer>() : nullptr;
}

// The room Inject and AnswerInjectedQueries would make at the first query.
constexpr size_t kFirstQueries = 64;
constexpr size_t kFirstHits = 16;

int32_t Inject(Frame& f, const PhysicsQuery& q) {
  PhysicsQueryBuffer* buffer = Buffer(f);
  if (!buffer) return -1;
  PhysicsSceneState& s = EnsureSceneState(f);
  if (s.queryTick != f.Number()) {
    s.queryTick = f.Number();
    s.queryCount = 0;
    s.answeredCount = 0;
  }
  int32_t index = s.queryCount++;
  if (buffer->queries.size() <= size_t(index)) {
    // Room for a tick of a full match's queries at once, not a list grown one at a time.
    if (buffer->queries.capacity() <= size_t(index)) buffer->queries.reserve(std::max(kFirstQueries, size_t(index) * 2));
    buffer->queries.resize(size_t(index) + 1);
  }
  buffer->queries[size_t(index)] = q;
  return index;
}

}  // namespace

StaticColliderStates::StaticColliderStates(Frame& f) : map_(CurrentMap(f)), list_(f.Heap(), {}) {
  if (auto* s = f.GetSingleton<PhysicsSceneState>()) list_ = f.ResolveList(s->staticColliders);
  listCount_ = list_.Count();
}

const PhysicsSceneData* StaticColliderStates::Scene() const { return map_ ? &map_->physics : nullptr; }

bool StaticColliderStates::Enabled(int32_t i) const {
  if (i >= 0 && i < listCount_) return list_[i].enabled;
  return map_->physics.colliders[size_t(i)].enabled;
}

int32_t StaticColliderStates::Layer(int32_t i) const {
  if (i >= 0 && i < listCount_) return list_[i].layer;
  return map_->physics.colliders[size_t(i)].layer;
}

bool StaticColliderStates::Selected(int32_t i, int32_t mask, int32_t options) const {
  const StaticCollider3D& c = map_->physics.colliders[size_t(i)];
  if (c.isTrigger && !(options & kHitTriggers)) return false;
  return Enabled(i) && InMask(mask, Layer(i));
}

HitList Run(const Frame& f, const PhysicsQuery& q) {
  HitList out;
  RunInto(f, q, HitListAccess::Items(out));
  return out;
}

void RunInto(const Frame& f, const PhysicsQuery& q, std::vector<Hit3D>& out) { RunQuery(f, q, out, nullptr); }

namespace {

// LineCast's hits, kept from cast to cast on each thread: the rules make
// many first-hit casts a tick. (Room for a query's first hits from the
// first: a cast lists every hit it meets before it keeps the nearest.)
std::vector<Hit3D>& LineCastHits() {
  static thread_local std::vector<Hit3D> hits = [] {
    std::vector<Hit3D> made;
    made.reserve(kFirstHits);
    return made;
  }();
  return hits;
}

}  // namespace

void MakeCastRoom() {
  LineCastHits();  // made with its room at its first use
  // Spare hit lists for the queries that hand one out (a list made with no
  // spare left, or grown past a small spare, took its room in the middle of
  // a match), and room for their return.
  constexpr size_t kSpareLists = 8, kSpareHits = 64;
  if (spareHitLists.capacity() < 2 * kSpareLists) spareHitLists.reserve(2 * kSpareLists);
  for (std::vector<Hit3D>& spare : spareHitLists)
    if (spare.capacity() < kSpareHits) spare.reserve(kSpareHits);
  while (spareHitLists.size() < kSpareLists) {
    spareHitLists.emplace_back();
    spareHitLists.back().reserve(kSpareHits);
  }
}

std::optional<Hit3D> LineCast(const Frame& f, FPVector3 start, FPVector3 end, int32_t layerMask,
                              int32_t options) {
  std::vector<Hit3D>& out = LineCastHits();
  out.clear();
  Cast(f, start, end - start, fp::Zero, layerMask, options, true, out);
  if (out.empty()) return std::nullopt;
  return out.front();
}

HitList LineCastAll(const Frame& f, FPVector3 start, FPVector3 end, int32_t layerMask, int32_t options) {
  HitList out;
  Cast(f, start, end - start, fp::Zero, layerMask, options, false, HitListAccess::Items(out));
  return out;
}

HitList SphereCastAll(const Frame& f, FPVector3 center, FP radius, FPVector3 translation,
                      int32_t layerMask, int32_t options) {
  HitList out;
  Cast(f, center, translation, radius, layerMask, options, false, HitListAccess::Items(out));
  return out;
}

HitList OverlapSphere(const Frame& f, FPVector3 center, FP radius, int32_t layerMask, int32_t options) {
  HitList out;
  Overlap(f, center, radius, layerMask, options, HitListAccess::Items(out));
  return out;
}

int32_t AddLineCast(Frame& f, FPVector3 start, FPVector3 end, int32_t layerMask, int32_t options,
                    bool allHits) {
  PhysicsQuery q;
  q.kind = allHits ? QueryKind::LineCastAll : QueryKind::LineCast;
  q.start = start;
  q.translation = end - start;
  q.layerMask = layerMask;
  q.options = options;
  return Inject(f, q);
}

int32_t AddSphereCast(Frame& f, FPVector3 center, FP radius, FPVector3 translation,
                      int32_t layerMask, int32_t options) {
  PhysicsQuery q;
  q.kind = QueryKind::SphereCast;
  q.start = center;
  q.translation = translation;
  q.radius = radius;
  q.layerMask = layerMask;
  q.options = options;
  return Inject(f, q);
}

int32_t AddOverlapSphere(Frame& f, FPVector3 center, FP radius, int32_t layerMask,
                         int32_t options) {
  PhysicsQuery q;
  q.kind = QueryKind::OverlapSphere;
  q.start = center;
  q.radius = radius;
  q.layerMask = layerMask;
  q.options = options;
  return Inject(f, q);
}

namespace {
// Read through const: taking it for writing would note its words as written.
// Inlined into the hits' reads, which ask it for every query a system reads.
inline int32_t AnsweredCount(const Frame& f) {
  const auto* s = f.GetSingleton<PhysicsSceneState>();
  if (!s || s->queryTick != f.Number()) return 0;
  return s->answeredCount;
}
}  // namespace

int32_t AnsweredQueryCount(Frame& f) { return AnsweredCount(f); }

bool TryGetQueryHits(Frame& f, int32_t index, std::span<const Hit3D>& hits) {
  PhysicsQueryBuffer* buffer = Buffer(f);
  if (!buffer || index < 0 || index >= AnsweredCount(f)) return false;
  if (size_t(index) >= buffer->results.size()) return false;
  hits = buffer->results[size_t(index)];
  return true;
}

void AnswerInjectedQueries(Frame& f) {
  PhysicsQueryBuffer* buffer = Buffer(f);
  auto* s = f.GetSingleton<PhysicsSceneState>();
  if (!buffer || !s || s->queryTick != f.Number()) return;
  if (buffer->results.size() < size_t(s->queryCount)) {
    // Lists for twice the most queries so far (64 at first), each with room
    // for a few hits, so that a warm match's lists seldom grow: a tick with
    // one query more than any before made a list there, and a query's index
    // names a different caster from tick to tick, so each list would
    // otherwise grow to the most hits of any. (Lists past the tick's count
    // are never read: an index is answered only below it.)
    const size_t from = buffer->results.size();
    buffer->results.resize(std::max(kFirstQueries, size_t(s->queryCount) * 2));
    for (size_t i = from; i < buffer->results.size(); ++i) buffer->results[i].reserve(kFirstHits);
  }
  const std::span<const PhysicsQuery> queries(buffer->queries.data() + s->answeredCount,
                                              size_t(std::max(s->queryCount - s->answeredCount, 0)));
  QueryBatch& batch = PrepareBatch(f, queries, s->answeredCount == 0);
  if (s->answeredCount == 0) {
    AnswerAgain(f, batch, queries, buffer->results);
  } else {
    for (int32_t i = s->answeredCount; i < s->queryCount; ++i) {
      batch.lane = i;
      RunQuery(f, buffer->queries[size_t(i)], buffer->results[size_t(i)], &batch);
    }
  }
  s = f.GetSingleton<PhysicsSceneState>();
  s->answeredCount = s->queryCount;
}

int32_t StaticColliderCount(const Frame& f) {
  const MapAsset* map = CurrentMap(f);
  return map ? int32_t(map->physics.colliders.size()) : 0;
}

PhysicsSceneState& EnsureSceneState(Frame& f) {
  if (auto* s = f.GetSingleton<PhysicsSceneState>()) return *s;
  PhysicsSceneState init;
  const MapAsset* map = CurrentMap(f);
  if (map && !map->physics.colliders.empty()) {
    auto list = f.AllocateList<StaticColliderState>(uint32_t(map->physics.colliders.size()));
    auto view = f.ResolveList(list);
    for (const auto& c : map->physics.colliders) view.Add({QBoolean(c.enabled), c.layer});
    init.staticColliders = list;
  }
  init.contacts = f.AllocateList<TriggerContact>(8);
  PhysicsSceneState& made = f.GetOrAddSingleton<PhysicsSceneState>(init);
  // The match's cast memo with its node layers' room, and the batches'
  // room for its entity colliders, are made with the scene's state on the
  // match's first tick: the first casts (the bots' lines of sight, a bot's
  // look at a chest) come in the middle of the match.
  if (map && !map->physics.colliders.empty())
    if (CastMemo* memo = Memo<CastMemo>(f)) {
      const FrameStates states(f);
      NodeLayers(memo->nodeLayers, map->physics, states.states, states.count);
    }
  batchStorage.MakeRoom(size_t(f.ComponentCount<PhysicsCollider3D>()));
  return made;
}

bool IsStaticColliderEnabled(Frame& f, int32_t index) {
  if (index < 0 || index >= StaticColliderCount(f)) return false;
  return StaticStates(f).Enabled(index);
}

void SetStaticColliderEnabled(Frame& f, int32_t index, bool enabled) {
  if (index < 0 || index >= StaticColliderCount(f)) return;
  auto list = f.ResolveList(EnsureSceneState(f).staticColliders);
  if (list.InRange(index)) list[index].enabled = enabled;
}

int32_t StaticColliderLayer(Frame& f, int32_t index) {
  if (index < 0 || index >= StaticColliderCount(f)) return -1;
  return StaticStates(f).Layer(index);
}

void SetStaticColliderLayer(Frame& f, int32_t index, int32_t layer) {
  if (index < 0 || index >= StaticColliderCount(f) || layer < 0 || layer >= 32) return;
  auto list = f.ResolveList(EnsureSceneState(f).staticColliders);
  if (list.InRange(index)) list[index].layer = layer;
}

}  // namespace ht::Physics3D

namespace ht {

PhysicsQueryBuffer::PhysicsQueryBuffer() : results(Physics3D::kFirstQueries) {
  queries.reserve(Physics3D::kFirstQueries);
  for (std::vector<Hit3D>& hits : results) hits.reserve(Physics3D::kFirstHits);
}

}  // namespace ht
