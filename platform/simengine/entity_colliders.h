// The entity colliders of a frame by ascending entity index, each with its
// transform: the list the physics walks many times a tick (every character
// move, every cast and overlap, the trigger step).
//
// The list holds where the components are, not their values: a walk reads
// a collider's enabled flag, layer, shape and the transform live, so a door
// switched off or a character moved between two walks is seen. Which
// entities hold a collider changes far less often; the list is looked at
// again only when the frame's component layout changed (Frame::Layout), made
// again only when some collider or transform is no longer where it lists
// it, and is otherwise the one a walk over every entity would find, in the
// same order.
//
// Two lists are kept per thread, for the two frames last asked about (a
// predicted session takes turns between two). The span stays valid while
// the caller changes no component layout and asks about no other frame.
#pragma once

#include <cstddef>
#include <span>
#include <utility>

#include "platform/simengine/engine_components.h"

namespace ht {

class Frame;

// The entity colliders a match's lists of them make room for at first (the
// list below, the physics' movers and triggers, a query batch's): most
// matches hold fewer all through.
inline constexpr size_t kFirstEntityColliders = 256;

struct EntityCollider {
  EntityRef entity;
  const PhysicsCollider3D* collider;
  const Transform3D* transform;  // null when the entity has none
};

namespace Physics3D {

// Reading the list writes nothing to the frame (the walk hands out its colliders as const),
// so client code asks through a const frame.
std::span<const EntityCollider> EntityColliders(const Frame& f);
inline std::span<const EntityCollider> EntityColliders(Frame& f) { return EntityColliders(std::as_const(f)); }

}  // namespace Physics3D
}  // namespace ht
