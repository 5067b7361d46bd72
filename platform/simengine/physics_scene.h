// The static part of a map's physics: its colliders, addressed by a 32-bit
// index (their place in the list), and a bounding-volume tree over them so
// that queries visit only the colliders near them.
//
// This data is immutable during a match and lives in the map asset. What
// changes during a match (each static collider's enabled flag and layer)
// lives in the frame (PhysicsSceneState, physics_queries.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/simengine/physics_geometry.h"

namespace ht {

struct StaticCollider3D {
  std::string name;  // for authoring references; may be empty
  Shape3D shape;
  FPVector3 position;
  FPQuaternion rotation;
  int32_t layer = 0;
  bool isTrigger = false;
  bool enabled = true;  // at the start of a match
  WorldShape world;     // filled by PhysicsSceneData::Build
  BoxAxes axes;         // of world, for overlap tests
  AABB3D bounds;
};

// A bounding-volume tree over boxes, built top-down by splitting the
// longest axis at the median. Visits are deterministic: children in a fixed
// order, leaves' items in index order.
class StaticBVH {
 public:
  void Build(const std::vector<AABB3D>& boxes);
  // fn(index) for every item whose box overlaps `box`.
  template <class Fn>
  void Query(const AABB3D& box, Fn&& fn) const;
  // fn(index, enter) for every item whose box the ray enters within
  // maxLength(); maxLength is re-read so a first-hit search can shrink it.
  template <class Fn, class Len>
  void Ray(FPVector3 origin, FPVector3 dir, FP inflate, Len&& maxLength, Fn&& fn) const;
  // The same for the items keep(index) takes, asked before an item's slab
  // test: most items a ray's box meets are on layers the query leaves out,
  // and the test costs more than the question. With nodeBits (one word per
  // node, as NodeBits makes them), a node whose word shares no bit with
  // `wanted` is passed over with all under it: keep must refuse every item
  // whose own bits share none, so nothing it would take is passed over.
  template <class Keep, class Fn, class Len>
  void Ray(FPVector3 origin, FPVector3 dir, FP inflate, Len&& maxLength, Keep&& keep, Fn&& fn,
           const uint32_t* nodeBits = nullptr, uint32_t wanted = 0) const;
  // The same with the box around the ray already found: `reach` must be
  // SegmentBounds(origin, dir, maxLength(), inflate) as maxLength() first
  // reads (a cast that tries the entity colliders too needs it as well).
  template <class Keep, class Fn, class Len>
  void RayWithin(const AABB3D& reach, FPVector3 origin, FPVector3 dir, FP inflate, Len&& maxLength, Keep&& keep,
                 Fn&& fn, const uint32_t* nodeBits, uint32_t wanted) const;
  // The part of the tree one box holds, laid out in the order a ray walk
  // visits it: the items under the box that keep takes (each with whether
  // its leaf is of sane size, for the line test), and before the items of
  // a node whose slab test its items' tests do not imply, a step asking
  // that test (a ray it refuses there is refused for all under it).
  //
  // Walked along (RayAlong), it gives exactly what RayWithin gives for any
  // ray whose reach lies inside the box: every node that walk passes over
  // by box, layer bits or line holds only items that fail those tests
  // themselves (an item's box lies inside its node's, and each test is
  // monotone in the box), and the node tests that do prune stand at the
  // same place in the order. A cast moved a little from one tick to the
  // next takes the same few steps instead of the walk down the tree.
  template <int32_t N>
  struct CorridorOf {
    static constexpr int32_t kSteps = N;
    static constexpr int32_t kItem = -1, kSaneItem = -2;
    struct Step {
      int32_t at;    // an item's place in leaf order, or a node
      int32_t skip;  // kItem or kSaneItem for an item; for a node, the steps under it
    };
    AABB3D box;
    int32_t count = 0;
    bool complete = false;  // false: the box holds more steps than there is room for
    Step steps[kSteps];
  };
  using Corridor = CorridorOf<96>;
  // keep(index) as for Ray; nodeBits and wanted too (they only spare the
  // walk down the tree). False when the steps do not fit.
  template <class Keep, int32_t N>
  bool MakeCorridor(const AABB3D& box, Keep&& keep, const uint32_t* nodeBits, uint32_t wanted,
                    CorridorOf<N>& out) const;
  // The corridor of `box` taken from `outer`, a complete one made for a box
  // holding it: the steps MakeCorridor(box, ...) makes with outer's keep and
  // bits, found by going over outer's steps instead of down the tree (a
  // cast moved into the next cell finds its new box inside the wider one
  // made around its last). The items under a box are those under a box
  // holding it that meet it, in the same order, and a node's step stays
  // where something under it does. False, out then incomplete, when outer
  // is not complete, its box does not hold `box`, or the steps do not fit.
  template <int32_t N>
  bool NarrowCorridor(const CorridorOf<N>& outer, const AABB3D& box, Corridor& out) const;
  // What RayWithin(reach, origin, dir, inflate, maxLength, keep, fn, ...)
  // reports, with the keep `corridor` was made with, and true; false,
  // reporting nothing, when the corridor cannot tell: an incomplete one, a
  // reach not inside its box, or a ray not of sane size
  // (RayProbe::SaneForImpliedNodes).
  template <class Fn, class Len>
  bool RayAlong(const Corridor& corridor, const AABB3D& reach, FPVector3 origin, FPVector3 dir, FP inflate,
                Len&& maxLength, Fn&& fn) const;
  // out[node] = the or of itemBits[item] over the items under the node.
  void NodeBits(const uint32_t* itemBits, std::vector<uint32_t>& out) const;
  int NodeCount() const { return int(nodes_.size()); }

 private:
  friend struct StaticBVHProbe;  // tests walk the nodes themselves
  struct Node {
    AABB3D bounds;
    int32_t left = -1, right = -1;  // children, or -1 for a leaf
    int32_t first = 0, count = 0;   // the items under the node, in order_
  };
  int32_t BuildNode(const std::vector<AABB3D>& boxes, int32_t first, int32_t count);
  template <class Keep, int32_t N>
  bool AddToCorridor(int32_t index, Keep& keep, const uint32_t* nodeBits, uint32_t wanted, CorridorOf<N>& out) const;
  bool ImpliedByItems(const Node& n) const;
  std::vector<Node> nodes_;
  // impliedByItems_[node]: the node's box, as the ray's slab test sees it,
  // holds every item's box under it, and all are of sane size. A ray an item
  // under it passes then passes the node too (the test is monotone in the
  // box's planes), so a ray walk need not ask: the items' own tests decide.
  std::vector<uint8_t> impliedByItems_;
  // saneBoxes_[node]: the node's box and every item's under it are ordered
  // (min <= max) with corners below RayProbe::kSaneRange, as LineGap needs.
  std::vector<uint8_t> saneBoxes_;
  std::vector<int32_t> order_;
  std::vector<AABB3D> leafBoxes_;  // leafBoxes_[k] is the box of item order_[k]
};

struct PhysicsSceneData {
  std::vector<StaticCollider3D> colliders;
  // layerMatrix[a] bit b: layers a and b make trigger contacts.
  std::array<uint32_t, 32> layerMatrix;
  StaticBVH tree;
  // The trigger colliders alone (their indexes in triggerIndex), for the
  // trigger step, which looks for nothing else.
  StaticBVH triggerTree;
  std::vector<int32_t> triggerIndex;

  // Tells this build apart from every other one in the process (a copy
  // keeps it, as it holds the same colliders): what is kept per scene
  // outside it (the queries' memo of layers per tree node) is keyed on it.
  uint64_t buildId = 0;

  PhysicsSceneData() { layerMatrix.fill(~uint32_t{0}); }
  // Places the colliders in the world and builds the tree; call after
  // filling, and again after changing any collider.
  void Build();
  // -1 when no collider has that name.
  int32_t FindCollider(const std::string& name) const;
  bool LayersInteract(int32_t a, int32_t b) const {
    return a >= 0 && a < 32 && b >= 0 && b < 32 && ((layerMatrix[size_t(a)] >> b) & 1u);
  }
};

// ---- templates ------------------------------------------------------------------

template <class Fn>
void StaticBVH::Query(const AABB3D& box, Fn&& fn) const {
  if (nodes_.empty()) return;
  int32_t stack[64];
  int top = 0;
  // A child is tried before it goes on the stack rather than after it comes
  // off: the same nodes pass, in the same order, without the round trip of
  // those that do not.
  if (!nodes_[0].bounds.Overlaps(box)) return;
  stack[top++] = 0;
  while (top > 0) {
    const Node& n = nodes_[size_t(stack[--top])];
    if (n.left < 0) {
      for (int32_t i = n.first, end = n.first + n.count; i < end; ++i)
        if (leafBoxes_[size_t(i)].Overlaps(box)) fn(order_[size_t(i)]);
    } else {
      if (nodes_[size_t(n.right)].bounds.Overlaps(box)) stack[top++] = n.right;
      if (nodes_[size_t(n.left)].bounds.Overlaps(box)) stack[top++] = n.left;
    }
  }
}

template <class Fn, class Len>
void StaticBVH::Ray(FPVector3 origin, FPVector3 dir, FP inflate, Len&& maxLength, Fn&& fn) const {
  Ray(origin, dir, inflate, maxLength, [](int32_t) { return true; }, fn);
}

template <class Keep, class Fn, class Len>
void StaticBVH::Ray(FPVector3 origin, FPVector3 dir, FP inflate, Len&& maxLength, Keep&& keep, Fn&& fn,
                    const uint32_t* nodeBits, uint32_t wanted) const {
  if (nodes_.empty()) return;
  RayWithin(SegmentBounds(origin, dir, maxLength(), inflate), origin, dir, inflate, maxLength, keep, fn, nodeBits,
            wanted);
}

template <class Keep, class Fn, class Len>
void StaticBVH::RayWithin(const AABB3D& reach, FPVector3 origin, FPVector3 dir, FP inflate, Len&& maxLength,
                          Keep&& keep, Fn&& fn, const uint32_t* nodeBits, uint32_t wanted) const {
  if (nodes_.empty()) return;
  // Boxes away from the whole segment's own box are passed over with
  // comparisons alone; the slack (1/64) is far above the rounding of the
  // slab test, so nothing it would enter is passed over. A node's box and
  // its layer bits are asked before it goes on the stack (they do not
  // change during the walk), its slab test when it comes off (a first-hit
  // search's length may have shrunk by then): the same nodes are tested, in
  // the same order, without the round trip of those passed over.
  const RayProbe probe{origin, dir};
  // A node whose items' tests imply its own is tried by the box around the
  // ray alone; a slab test there would only prune, never change a hit.
  const bool skipImplied = probe.SaneForImpliedNodes(inflate);
  // A node or item the ray's line misses is one Enters refuses, and a node
  // the line misses holds no item Enters takes (its items' boxes are inside
  // its own): passed over by the line test, which costs a third of Enters.
  // Only a ray of sane size has one (its sums would wrap otherwise), and
  // only then is it asked.
  const LineGap gap = skipImplied ? LineGap(origin, dir, inflate) : LineGap();
  auto pass = [&](int32_t index) {
    if (nodeBits && !(nodeBits[size_t(index)] & wanted)) return false;
    const AABB3D& b = nodes_[size_t(index)].bounds;
    return b.Overlaps(reach) && !(skipImplied && saneBoxes_[size_t(index)] && gap.Misses(b));
  };
  int32_t stack[64];
  int top = 0;
  if (pass(0)) stack[top++] = 0;
  while (top > 0) {
    const int32_t index = stack[--top];
    const Node& n = nodes_[size_t(index)];
    FP enter;
    if (!(skipImplied && impliedByItems_[size_t(index)]) && !probe.Enters(n.bounds, inflate, maxLength(), enter))
      continue;
    if (n.left < 0) {
      const bool lineTest = skipImplied && saneBoxes_[size_t(index)];
      for (int32_t i = n.first, end = n.first + n.count; i < end; ++i) {
        const AABB3D& b = leafBoxes_[size_t(i)];
        if (!b.Overlaps(reach)) continue;
        const int32_t item = order_[size_t(i)];
        if (!keep(item) || (lineTest && gap.Misses(b))) continue;
        if (probe.Enters(b, inflate, maxLength(), enter)) fn(item, enter);
      }
    } else {
      if (pass(n.right)) stack[top++] = n.right;
      if (pass(n.left)) stack[top++] = n.left;
    }
  }
}

template <class Keep, int32_t N>
bool StaticBVH::MakeCorridor(const AABB3D& box, Keep&& keep, const uint32_t* nodeBits, uint32_t wanted,
                             CorridorOf<N>& out) const {
  out.box = box;
  out.count = 0;
  out.complete = nodes_.empty() || AddToCorridor(0, keep, nodeBits, wanted, out);
  return out.complete;
}

template <class Keep, int32_t N>
bool StaticBVH::AddToCorridor(int32_t index, Keep& keep, const uint32_t* nodeBits, uint32_t wanted,
                              CorridorOf<N>& out) const {
  if (nodeBits && !(nodeBits[size_t(index)] & wanted)) return true;
  const Node& n = nodes_[size_t(index)];
  if (!n.bounds.Overlaps(out.box)) return true;
  const int32_t at = out.count;
  const bool asked = !impliedByItems_[size_t(index)];
  if (asked) {
    if (out.count == N) return false;
    out.steps[out.count++] = {index, 0};
  }
  if (n.left < 0) {
    const int32_t kind = saneBoxes_[size_t(index)] ? Corridor::kSaneItem : Corridor::kItem;
    for (int32_t i = n.first, end = n.first + n.count; i < end; ++i) {
      if (!leafBoxes_[size_t(i)].Overlaps(out.box) || !keep(order_[size_t(i)])) continue;
      if (out.count == N) return false;
      out.steps[out.count++] = {i, kind};
    }
  } else if (!AddToCorridor(n.left, keep, nodeBits, wanted, out) ||
             !AddToCorridor(n.right, keep, nodeBits, wanted, out)) {
    return false;
  }
  if (asked) {
    // A node test with nothing under it asks for nothing.
    if (out.count == at + 1) --out.count;
    else out.steps[at].skip = out.count - at - 1;
  }
  return true;
}

template <int32_t N>
bool StaticBVH::NarrowCorridor(const CorridorOf<N>& outer, const AABB3D& box, Corridor& out) const {
  out.box = box;
  out.count = 0;
  out.complete = false;
  if (!outer.complete || !outer.box.Contains(box)) return false;
  // The node steps whose steps are not all gone over yet: where outer's
  // end (past the last step under it) and where its own step stands in out.
  struct Open {
    int32_t end, at;
  };
  Open open[64];
  int depth = 0;
  // Closes the nodes whose steps end by outer's step k, as MakeCorridor
  // closes a node once its children are done.
  auto close = [&](int32_t k) {
    while (depth > 0 && open[depth - 1].end <= k) {
      const int32_t at = open[--depth].at;
      if (out.count == at + 1) --out.count;
      else out.steps[at].skip = out.count - at - 1;
    }
  };
  for (int32_t k = 0; k < outer.count; ++k) {
    close(k);
    const auto& s = outer.steps[k];
    if (s.skip >= 0) {
      // A node the box misses holds no item that meets it (an item's box
      // lies inside its node's): MakeCorridor does not go down it.
      if (!nodes_[size_t(s.at)].bounds.Overlaps(box)) {
        k += s.skip;
        continue;
      }
      if (out.count == Corridor::kSteps || depth == 64) return false;
      open[depth++] = {k + s.skip + 1, out.count};
      out.steps[out.count++] = {s.at, 0};
      continue;
    }
    if (!leafBoxes_[size_t(s.at)].Overlaps(box)) continue;
    if (out.count == Corridor::kSteps) return false;
    out.steps[out.count++] = {s.at, s.skip};
  }
  close(outer.count);
  out.complete = true;
  return true;
}

template <class Fn, class Len>
bool StaticBVH::RayAlong(const Corridor& corridor, const AABB3D& reach, FPVector3 origin, FPVector3 dir,
                         FP inflate, Len&& maxLength, Fn&& fn) const {
  if (!corridor.complete || !corridor.box.Contains(reach)) return false;
  const RayProbe probe{origin, dir};
  // RayWithin's walk for a ray of sane size, the only one it skips implied node tests for.
  if (!probe.SaneForImpliedNodes(inflate)) return false;
  const LineGap gap(origin, dir, inflate);
  FP enter;
  for (int32_t k = 0; k < corridor.count; ++k) {
    const Corridor::Step& s = corridor.steps[k];
    if (s.skip >= 0) {
      if (!probe.Enters(nodes_[size_t(s.at)].bounds, inflate, maxLength(), enter)) k += s.skip;
      continue;
    }
    const AABB3D& b = leafBoxes_[size_t(s.at)];
    if (!b.Overlaps(reach) || (s.skip == Corridor::kSaneItem && gap.Misses(b))) continue;
    if (probe.Enters(b, inflate, maxLength(), enter)) fn(order_[size_t(s.at)], enter);
  }
  return true;
}

}  // namespace ht
