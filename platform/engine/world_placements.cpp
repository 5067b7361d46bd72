#include "platform/engine/world_placements.h"

namespace ht {

const WorldPlacement* WorldPlacements::Find(const Transform* t) const {
  for (size_t n = 0, i = Home(t); n < kSlots; ++n, i = (i + 1) % kSlots) {
    if (!Used(i)) return nullptr;
    if (At(i).transform == t) return &At(i).placement;
  }
  return nullptr;
}

void WorldPlacements::Keep(const Transform* t, const WorldPlacement& placement) {
  size_t i = Home(t);
  while (Used(i)) i = (i + 1) % kSlots;
  new (storage + i * sizeof(Slot)) Slot{t, placement};
  slotGeneration[i] = generation;
  ++kept;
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
