#include "platform/engine/world_placements.h"

#include <bit>

namespace ht {

namespace {

// Bit for bit, so a line composed from a NaN or a negative zero is never taken for one
// composed from another value that compares equal.
bool SameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }
bool SameBits(Vector3 a, Vector3 b) { return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z); }
bool SameBits(Quaternion a, Quaternion b) {
  return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z) && SameBits(a.w, b.w);
}

}  // namespace

size_t WorldPlacements::FindSlot(const Transform* t) const {
  for (size_t n = 0, i = Home(t); n < kSlots; ++n, i = (i + 1) % kSlots) {
    if (!Used(i)) return kNone;
    if (At(i).transform == t) return i;
  }
  return kNone;
}

// A dropped entry's slot stays taken (its transform null) until Clear, and is taken again
// only by an entry whose finding passes it: so the slots between an entry's home and its
// own were all taken when it was kept and stay taken while it is, and finding stops at no
// gap before it.
void WorldPlacements::Keep(const Transform* t, const WorldPlacement& placement, uint8_t parent) {
  size_t i = Home(t);
  while (Used(i) && At(i).transform != nullptr) i = (i + 1) % kSlots;
  if (!Used(i)) {
    slotGeneration[i] = generation;
    ++taken;
  }
  new (storage + i * sizeof(Slot)) Slot{t, placement};
  slotOrder[i] = kept;
  parentOrders[kept] = parent;
  keptSlots[kept++] = uint8_t(i);
}

// Parents are kept before their children, so one pass in the keeping order finds every
// descendant: an entry whose parent's entry was dropped.
void WorldPlacements::DropWithDescendants(uint32_t order) {
  std::array<uint8_t, kMaxKept> moved;  // from `order` on: each entry's new place, or kNoParent if dropped
  At(keptSlots[order]).transform = nullptr;
  moved[order] = kNoParent;
  uint32_t to = order;
  for (uint32_t k = order + 1; k < kept; ++k) {
    uint8_t parent = parentOrders[k];
    if (parent != kNoParent && parent >= order) {
      parent = moved[parent];
      if (parent == kNoParent) {
        At(keptSlots[k]).transform = nullptr;
        moved[k] = kNoParent;
        continue;
      }
    }
    moved[k] = uint8_t(to);
    keptSlots[to] = keptSlots[k];
    parentOrders[to] = parent;
    slotOrder[keptSlots[to]] = to;
    ++to;
  }
  kept = to;
}

void WorldPlacements::Restart(const Transform& anchor) {
  Clear();
  std::array<const Transform*, kMaxLine> path;  // from the anchor up
  size_t depth = 0;
  for (const Transform* a = &anchor; a != nullptr; a = a->parent()) {
    if (depth == kMaxLine) {
      lineDepth = 0;
      return;
    }
    path[depth++] = a;
  }
  // The levels kept from the last run: the same transforms from the root down, with the
  // same local placements.
  size_t same = 0;
  while (same < depth && same < lineDepth) {
    const Transform& at = *path[depth - 1 - same];
    const LineLevel& level = line[same];
    if (level.transform != &at || !SameBits(level.localPosition, at.localPosition) ||
        !SameBits(level.localRotation, at.localRotation) || !SameBits(level.localScale, at.localScale))
      break;
    ++same;
  }
  for (size_t i = same; i < depth; ++i) {
    const Transform& at = *path[depth - 1 - i];
    line[i] = {&at, at.localPosition, at.localRotation, at.localScale,
               i == 0 ? WorldPlacement{at.localPosition, at.localRotation, at.localScale} : line[i - 1].placement.Child(at)};
  }
  lineDepth = depth;
  for (size_t i = 0; i < depth; ++i) Keep(line[i].transform, line[i].placement, i == 0 ? kNoParent : uint8_t(i - 1));
}

WorldPlacement WorldPlacements::Of(const Transform& t) {
  if (const WorldPlacement* known = Find(&t)) return *known;
  // The path up to the nearest kept ancestor (or the root), then composed down from it.
  std::array<const Transform*, kMaxDepth> path;
  size_t depth = 0;
  const WorldPlacement* above = nullptr;
  uint8_t parent = kNoParent;  // above's place in the keeping order
  for (const Transform* a = &t; a != nullptr; a = a->parent()) {
    if (depth == kMaxDepth) return t.world();  // deeper than any rig: walked, not kept
    if (a != &t)
      if (const size_t i = FindSlot(a); i != kNone) {
        above = &At(i).placement;
        parent = uint8_t(slotOrder[i]);
        break;
      }
    path[depth++] = a;
  }
  // Kept only with all of its ancestors: a read that could overfill the table is composed
  // without keeping it, and the next starts afresh.
  const bool keep = taken + depth <= kMaxKept;
  if (!keep) Clear();
  WorldPlacement placement;
  for (size_t i = depth; i-- > 0;) {
    const Transform& at = *path[i];
    placement = i + 1 == depth && above == nullptr ? WorldPlacement{at.localPosition, at.localRotation, at.localScale}
                : i + 1 == depth                  ? above->Child(at)
                                                  : placement.Child(at);
    if (keep) {
      Keep(&at, placement, parent);
      parent = uint8_t(kept - 1);
    }
  }
  return placement;
}

void WorldPlacements::SetPosition(Transform& t, Vector3 world) {
  if (const Transform* parent = t.parent())
    t.SetPositionUnder(Of(*parent), world);
  else
    t.localPosition = world;
  Changed(t);
}

void WorldPlacements::SetRotation(Transform& t, Quaternion world) {
  if (const Transform* parent = t.parent())
    t.SetRotationUnder(Of(*parent), world);
  else
    t.localRotation = world;
  Changed(t);
}

}  // namespace ht
