// WorldPlacements: the world placements of the transforms one caller reads in one go,
// each composed once. A character's IK hooks read a dozen bones and targets of one rig
// every frame, and each Transform::position() or rotation() walks up to the scene's root
// again, composing the same hips and spine every time.
//
// Each placement is composed as Transform::world() composes it (each level from its
// parent's), so a kept one is what a fresh read gives, as long as every change to a
// transform's local placement while the reads go on is made with SetPosition/SetRotation
// here or reported with Changed. Every kept transform's ancestors are kept with it, so a
// change to a transform that is not kept moves nothing kept; a change to one that is
// drops everything. Clear() before a new run of reads (the tree may have moved since).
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
  WorldPlacement Of(const Transform& t);
  Vector3 Position(const Transform& t) { return Of(t).position; }        // t.position()
  Quaternion Rotation(const Transform& t) { return Of(t).rotation; }     // t.rotation()
  void SetPosition(Transform& t, Vector3 world);      // t.SetPosition(world)
  void SetRotation(Transform& t, Quaternion world);   // t.SetRotation(world)
  // t's local placement changed: what is kept under it is placed anew.
  void Changed(const Transform& t) {
    if (Find(&t) != nullptr) Clear();
  }

 private:
  static constexpr size_t kSlots = 128;    // a power of two
  static constexpr size_t kMaxKept = 96;   // the table is cleared past this, so finding stays short
  static constexpr size_t kMaxDepth = 64;
  struct Slot {
    const Transform* transform;
    WorldPlacement placement;
  };
  static size_t Home(const Transform* t) {
    return size_t((reinterpret_cast<uintptr_t>(t) * 0x9E3779B97F4A7C15ull) >> 57);
  }
  const WorldPlacement* Find(const Transform* t) const;
  void Keep(const Transform* t, const WorldPlacement& placement);
  bool Used(size_t i) const { return slotGeneration[i] == generation; }
  // A slot holds a Slot while its generation is the current one (so Clear costs a store).
  std::array<uint32_t, kSlots> slotGeneration{};
  uint32_t generation = 1;
  size_t kept = 0;
  alignas(Slot) unsigned char storage[kSlots * sizeof(Slot)];
  Slot& At(size_t i) { return *std::launder(reinterpret_cast<Slot*>(storage + i * sizeof(Slot))); }
  const Slot& At(size_t i) const { return *std::launder(reinterpret_cast<const Slot*>(storage + i * sizeof(Slot))); }
};

}  // namespace ht
