// CameraLooks: the follow camera's look at a place, whether a sphere there or the line
// from there back to the rig meets anything of the camera's mask, with its answers kept
// while what the looks read of the frame stands as it was.
//
// A look reads, besides its own place, radius and rig, only the frame's map, its static
// colliders' states and the entity colliders the mask takes (enabled, on one of its
// layers, placed), with their shapes and placements. Characters are on none of the
// camera's layers, so in most frames all of that is as it was a frame before, and a
// camera that has not moved asks the same looks again: the answer kept for the same
// place, radius and rig is the answer the casts would give.
//
//   Against(f, mask)            before a search's looks: the frame they look at; answers
//                               found on other colliders, another map or mask are let go
//   Blocked(f, at, radius, rig) the look, on the frame last given to Against
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/simengine/engine_components.h"
#include "platform/simengine/fixed_point.h"

namespace ht {

class Frame;
class MapAsset;

class CameraLooks {
 public:
  CameraLooks();
  void Against(const Frame& f, int32_t mask);
  bool Blocked(const Frame& f, FPVector3 at, FP radius, FPVector3 rig);
  // The answers kept now (for tests).
  size_t keptCount() const { return count_; }

 private:
  // An entity collider as the looks read it.
  struct Taken {
    EntityRef entity;
    PhysicsCollider3D collider;
    Transform3D transform;
  };
  struct Answer {
    FPVector3 at;
    FP radius;
    FPVector3 rig;
    bool blocked;
  };
  const MapAsset* map_ = nullptr;
  uint64_t mapBuild_ = 0;
  int32_t mask_ = 0;
  std::vector<StaticColliderState> states_;
  std::vector<Taken> taken_;
  // A search looks at two or three places once settled (the place it stands, and one
  // step out); a few more cover a camera swinging between two.
  std::array<Answer, 8> answers_{};
  size_t count_ = 0, next_ = 0;
};

}  // namespace ht
