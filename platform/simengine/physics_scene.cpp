#include "platform/simengine/physics_scene.h"

#include <algorithm>
#include <atomic>

namespace ht {
namespace {
constexpr int32_t kLeafSize = 4;
}

void StaticBVH::Build(const std::vector<AABB3D>& boxes) {
  nodes_.clear();
  leafBoxes_.clear();
  order_.resize(boxes.size());
  for (size_t i = 0; i < boxes.size(); ++i) order_[i] = int32_t(i);
  if (boxes.empty()) return;
  nodes_.reserve(boxes.size() * 2 / kLeafSize + 2);
  BuildNode(boxes, 0, int32_t(boxes.size()));
  // The leaves' boxes side by side in leaf order, so a leaf's walk reads
  // them one after another.
  leafBoxes_.reserve(boxes.size());
  for (int32_t item : order_) leafBoxes_.push_back(boxes[size_t(item)]);
  impliedByItems_.clear();
  for (const Node& n : nodes_) impliedByItems_.push_back(ImpliedByItems(n) ? 1 : 0);
  saneBoxes_.clear();
  auto sane = [](const AABB3D& b) {
    auto in = [](FP v) { return v.raw > -RayProbe::kSaneRange && v.raw < RayProbe::kSaneRange; };
    return in(b.min.X) && in(b.min.Y) && in(b.min.Z) && in(b.max.X) && in(b.max.Y) && in(b.max.Z) &&
           b.min.X <= b.max.X && b.min.Y <= b.max.Y && b.min.Z <= b.max.Z;
  };
  for (const Node& n : nodes_) {
    bool all = sane(n.bounds);
    for (int32_t i = n.first; all && i < n.first + n.count; ++i) all = sane(leafBoxes_[size_t(i)]);
    saneBoxes_.push_back(all ? 1 : 0);
  }
}

void StaticBVH::NodeBits(const uint32_t* itemBits, std::vector<uint32_t>& out) const {
  out.assign(nodes_.size(), 0);
  // A node is made before its children, so from the last node back each
  // child's word is complete when its parent takes it.
  for (size_t k = nodes_.size(); k-- > 0;) {
    const Node& n = nodes_[k];
    uint32_t bits = 0;
    if (n.left < 0) {
      for (int32_t i = n.first; i < n.first + n.count; ++i) bits |= itemBits[size_t(order_[size_t(i)])];
    } else {
      bits = out[size_t(n.left)] | out[size_t(n.right)];
    }
    out[k] = bits;
  }
}

bool StaticBVH::ImpliedByItems(const Node& n) const {
  // Along one axis Enters' box runs from lo to lo plus the even part of
  // hi - lo, whatever the widening: an item's reaches past the node's only
  // where both end on the same hi and the node's extent alone is odd.
  auto inside = [](FP itemLo, FP itemHi, FP lo, FP hi) {
    if (itemLo < lo || itemHi > hi) return false;
    return itemHi != hi || ((itemHi.raw - itemLo.raw) & 1) >= ((hi.raw - lo.raw) & 1);
  };
  auto in = [](FP v) { return v.raw > -RayProbe::kSaneRange && v.raw < RayProbe::kSaneRange; };
  const AABB3D& b = n.bounds;
  if (!in(b.min.X) || !in(b.min.Y) || !in(b.min.Z) || !in(b.max.X) || !in(b.max.Y) || !in(b.max.Z)) return false;
  for (int32_t i = n.first; i < n.first + n.count; ++i) {
    const AABB3D& item = leafBoxes_[size_t(i)];
    if (!inside(item.min.X, item.max.X, b.min.X, b.max.X) || !inside(item.min.Y, item.max.Y, b.min.Y, b.max.Y) ||
        !inside(item.min.Z, item.max.Z, b.min.Z, b.max.Z))
      return false;
  }
  return true;
}

int32_t StaticBVH::BuildNode(const std::vector<AABB3D>& boxes, int32_t first, int32_t count) {
  int32_t index = int32_t(nodes_.size());
  nodes_.push_back({});
  AABB3D bounds = boxes[size_t(order_[size_t(first)])];
  AABB3D centres{bounds.Center(), bounds.Center()};
  for (int32_t i = 1; i < count; ++i) {
    const AABB3D& b = boxes[size_t(order_[size_t(first + i)])];
    bounds = bounds.Union(b);
    centres = centres.Union({b.Center(), b.Center()});
  }
  nodes_[size_t(index)].bounds = bounds;
  nodes_[size_t(index)].first = first;
  nodes_[size_t(index)].count = count;
  if (count <= kLeafSize) return index;
  FPVector3 extent = centres.max - centres.min;
  int axis = extent.X >= extent.Y && extent.X >= extent.Z ? 0 : (extent.Y >= extent.Z ? 1 : 2);
  auto key = [&](int32_t item) {
    FPVector3 c = boxes[size_t(item)].Center();
    return axis == 0 ? c.X : (axis == 1 ? c.Y : c.Z);
  };
  auto begin = order_.begin() + first;
  int32_t half = count / 2;
  // Ties broken by index keep the build independent of the sort's internals.
  std::nth_element(begin, begin + half, begin + count, [&](int32_t a, int32_t b) {
    FP ka = key(a), kb = key(b);
    return ka != kb ? ka < kb : a < b;
  });
  int32_t left = BuildNode(boxes, first, half);
  int32_t right = BuildNode(boxes, first + half, count - half);
  nodes_[size_t(index)].left = left;
  nodes_[size_t(index)].right = right;
  return index;
}

void PhysicsSceneData::Build() {
  static std::atomic<uint64_t> builds{0};
  buildId = ++builds;
  std::vector<AABB3D> boxes;
  boxes.reserve(colliders.size());
  for (auto& c : colliders) {
    c.world = WorldShape::Place(c.shape, c.position, c.rotation);
    c.bounds = c.world.Bounds();
    c.axes = AxesOf(c.world);
    boxes.push_back(c.bounds);
  }
  tree.Build(boxes);
  std::vector<AABB3D> triggerBoxes;
  triggerIndex.clear();
  for (size_t i = 0; i < colliders.size(); ++i) {
    if (!colliders[i].isTrigger) continue;
    triggerIndex.push_back(int32_t(i));
    triggerBoxes.push_back(colliders[i].bounds);
  }
  triggerTree.Build(triggerBoxes);
}

int32_t PhysicsSceneData::FindCollider(const std::string& name) const {
  for (size_t i = 0; i < colliders.size(); ++i)
    if (colliders[i].name == name) return int32_t(i);
  return -1;
}

}  // namespace ht
