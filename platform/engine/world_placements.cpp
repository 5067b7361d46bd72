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

// A slot is reused only once what it held was dropped, which drops everything kept after
// it too: so the slots between an entry's home and its own were all in use when it was
// kept (by entries kept before it) and stay in use while it is, and finding stops at no
// gap before it.
void WorldPlacements::Keep(const Transform* t, const WorldPlacement& placement) {
  size_t i = Home(t);
  while (Used(i)) i = (i + 1) % kSlots;
  new (storage + i * sizeof(Slot)) Slot{t, placement};
  slotGeneration[i] = generation;
  slotOrder[i] = kept;
  keptSlots[kept++] = uint8_t(i);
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
  for (size_t i = 0; i < depth; ++i) Keep(line[i].transform, line[i].placement);
}

WorldPlacement WorldPlacements::Of(const Transform& t) {
  if (const WorldPlacement* known = Find(&t)) return *known;
  // The path up to the nearest kept ancestor (or the root), then composed down from it.
  std::array<const Transform*, kMaxDepth> path;
  size_t depth = 0;
  const WorldPlacement* above = nullptr;
  for (const Transform* a = &t; a != nullptr; a = a->parent()) {
    if (depth == kMaxDepth) return t.world();  // deeper than any rig: walked, not kept
    if (a != &t)
      if ((above = Find(a)) != nullptr) break;
    path[depth++] = a;
  }
  // Kept only with all of its ancestors: a read that would overfill the table is composed
  // without keeping it, and the next starts afresh.
  const bool keep = kept + depth <= kMaxKept;
  if (!keep) Clear();
  WorldPlacement placement;
  for (size_t i = depth; i-- > 0;) {
    const Transform& at = *path[i];
    placement = i + 1 == depth && above == nullptr ? WorldPlacement{at.localPosition, at.localRotation, at.localScale}
                : i + 1 == depth                  ? above->Child(at)
                                                  : placement.Child(at);
    if (keep) Keep(&at, placement);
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
