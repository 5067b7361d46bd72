// WorldPlacements: the world placements of the transforms one caller reads in one go,
// each composed once. A character's IK hooks read a dozen bones and targets of one rig
// every frame, and each Transform::position() or rotation() walks up to the scene's root
// again, composing the same hips and spine every time.
//
// Each placement is composed as Transform::world() composes it (each level from its
// parent's), so a kept one is what a fresh read gives, as long as every change to a
// transform's local placement while the reads go on is made with SetPosition/SetRotation
// here or reported with Changed. Every kept transform's ancestors are kept with it, and
// before it: a change to a kept transform drops it and whatever was kept after it (its
// descendants among them), a change to one that is not kept moves nothing kept. Clear()
// or Restart() before a new run of reads (the tree may have moved since).
//
// Restart(anchor) also keeps the line from the scene's root down to `anchor` (a model's
// root, deep in the scene) from run to run: it composes that line again only from the
// first transform whose parent or local placement differs, bit for bit, from what the
// line was composed from, so each hook of a model that did not move since the last one
// does not compose the levels above the model again.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <new>

#include "platform/engine/math.h"
#include "platform/engine/transform.h"

namespace ht {

class WorldPlacements {
 public:
  WorldPlacements() = default;
  WorldPlacements(const WorldPlacements&) = delete;
  WorldPlacements& operator=(const WorldPlacements&) = delete;

  void Clear() {
    if (++generation == 0) {  // wrapped: no slot may look current
      slotGeneration.fill(0);
      generation = 1;
    }
    kept = 0;
  }
  // Clear(), then the line from the root down to `anchor` is kept first (see above).
  void Restart(const Transform& anchor);
  WorldPlacement Of(const Transform& t);
  Vector3 Position(const Transform& t) { return Of(t).position; }        // t.position()
  Quaternion Rotation(const Transform& t) { return Of(t).rotation; }     // t.rotation()
  void SetPosition(Transform& t, Vector3 world);      // t.SetPosition(world)
  void SetRotation(Transform& t, Quaternion world);   // t.SetRotation(world)
  // t's local placement changed: it and what was kept after it are placed anew.
  void Changed(const Transform& t) {
    if (const size_t i = FindSlot(&t); i != kNone) DropFrom(slotOrder[i]);
  }

 private:
  static constexpr size_t kSlots = 128;    // a power of two
  static constexpr size_t kMaxKept = 96;   // the table is cleared past this, so finding stays short
  static constexpr size_t kMaxDepth = 64;
  static constexpr size_t kMaxLine = 24;   // a deeper anchor's line is not kept from run to run
  static constexpr size_t kNone = ~size_t(0);
  struct Slot {
    const Transform* transform;
    WorldPlacement placement;
  };
  // One level of the anchor's line: the transform, the local placement it was composed
  // from, and its world placement.
  struct LineLevel {
    const Transform* transform;
    Vector3 localPosition;
    Quaternion localRotation;
    Vector3 localScale;
    WorldPlacement placement;
  };
  static size_t Home(const Transform* t) {
    return size_t((reinterpret_cast<uintptr_t>(t) * 0x9E3779B97F4A7C15ull) >> 57);
  }
  size_t FindSlot(const Transform* t) const;
  const WorldPlacement* Find(const Transform* t) const {
    const size_t i = FindSlot(t);
    return i == kNone ? nullptr : &At(i).placement;
  }
  void Keep(const Transform* t, const WorldPlacement& placement);
  // Drops the entries kept from the `order`th on (each is dropped once after it is kept).
  void DropFrom(uint32_t order) {
    for (uint32_t k = order; k < kept; ++k) slotGeneration[keptSlots[k]] = 0;
    kept = order;
  }
  bool Used(size_t i) const { return slotGeneration[i] == generation; }
  // A slot holds a Slot while its generation is the current one (so Clear costs a store).
  std::array<uint32_t, kSlots> slotGeneration{};
  uint32_t generation = 1;
  std::array<uint32_t, kSlots> slotOrder{};       // the place of each slot's entry in the keeping order
  std::array<uint8_t, kMaxKept> keptSlots{};      // the slots, in the keeping order
  uint32_t kept = 0;
  alignas(Slot) unsigned char storage[kSlots * sizeof(Slot)];
  Slot& At(size_t i) { return *std::launder(reinterpret_cast<Slot*>(storage + i * sizeof(Slot))); }
  const Slot& At(size_t i) const { return *std::launder(reinterpret_cast<const Slot*>(storage + i * sizeof(Slot))); }
  std::array<LineLevel, kMaxLine> line;  // root first
  size_t lineDepth = 0;
};

}  // namespace ht
