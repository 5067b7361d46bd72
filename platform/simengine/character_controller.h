// Kinematic character controllers.
//
// A controller is a vertical capsule standing on its entity's Transform3D
// position (the feet), made of spheres stacked from the feet to its height.
// It collides with the map's static colliders and with the entities'
// colliders (enabled, non-trigger, in the move's layer mask; never its own
// entity's), so a raised wall or a closed door stops it. Entity colliders
// are kinematic: the controller is pushed out of them, never the other way.
// A collider on a layer outside the mask is passed through, which is how
// characters and the navigation agents they follow never push each other.
// Contacts are taken in a fixed order (per sphere: static colliders, then
// entities by ascending index), so every session moves alike.
//
// A move, once per tick:
//   1. horizontal velocity: toward the direction (normalised) times maxSpeed
//      by acceleration, or braking toward 0 with no direction; never above
//      maxSpeed;
//   2. gravity is added to the velocity;
//   3. the controller moves by velocity x delta time in small steps, each
//      followed by pushing it out of what it touches: ground no steeper than
//      maxSlope holds it up (it is grounded there); steeper ground and walls
//      push it sideways only, so a steep slope cannot be climbed; a ceiling
//      stops it rising. Sliding along a wall follows from the push;
//   4. walking off ground that falls away by up to groundSnap keeps it on
//      the ground (down slopes); a larger drop is a fall;
//   5. on steep ground with no walkable ground beneath, it slides down at
//      no more than maxSlopeSpeed.
// maxSpeed and the vertical velocity (velocity.Y) may be written between moves.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <type_traits>

#include "platform/simengine/asset_database.h"
#include "platform/simengine/engine_components.h"
#include "platform/simengine/entity_colliders.h"

namespace ht {

class Frame;
class MapAsset;
struct SimulationContext;

namespace CharacterController {

// The entity colliders that can block a run of moves, sorted out once for
// the whole run rather than once a move: each move otherwise walks every
// entity collider, and nearly all are triggers or on layers outside the mask.
// Kept are those solid, enabled, with a shape and on a layer of `masks`
// when made; a move still tests each kept one live (the flags, the layer
// against its own mask, its own entity), so one switched off or moved in
// the meantime is seen.
//
// What the list cannot see is a collider that becomes solid, enabled or
// shaped, or moves onto a layer of `masks`, after it was made. The one who
// makes it therefore promises that between its making and its last move
// nothing writes a collider's isTrigger, enabled, layer or shape. Moves
// themselves write only their own controller and transform, and the casts
// they make write nothing. A change of the frame's component layout, or a
// mask outside `masks`, is noticed: such a move walks every collider as
// without a list. Held only while a run lasts (never across ticks), so it
// is not state.
class MoveBlockers {
 public:
  MoveBlockers(Frame& f, int32_t masks);
  // The colliders a move of `mask` on f must walk: the kept ones, or every
  // entity collider when the list cannot serve it.
  std::span<const EntityCollider> For(Frame& f, int32_t mask) const;
  // The map f runs on (CurrentMap), found when the list was made: a run's
  // moves all ask, and it stays while f keeps its context and map.
  const MapAsset* Map(const Frame& f) const;
  // Where f keeps the static colliders' states (read live through it),
  // found when the list was made: the list is made with the scene's state
  // and only written in place, and stays while f's layout does.
  std::span<const StaticColliderState> StaticStates(const Frame& f) const;

 private:
  // A match holds few solid entity colliders (doors, walls); a frame with
  // more than this walks them all.
  static constexpr size_t kCapacity = 48;
  std::array<EntityCollider, kCapacity> kept_;
  size_t count_ = 0;
  bool complete_ = false;
  const Frame* frame_;
  uint64_t layout_;
  uint32_t masks_;
  const SimulationContext* context_;
  AssetRef mapRef_;
  const MapAsset* map_;
  std::span<const StaticColliderState> states_;
};

// Room for the blocker list of a run, made again over the old one when the
// run's list no longer serves (a std::optional would do, but gcc zeroes its
// empty construction whole: the list's 1.2 KB, every run). The list holds
// no resource, so nothing is destroyed.
class MoveBlockersRoom {
 public:
  MoveBlockersRoom() {}
  MoveBlockers* Make(Frame& f, int32_t masks) { return held_ = new (room_) MoveBlockers(f, masks); }
  void Drop() { held_ = nullptr; }
  MoveBlockers* Held() const { return held_; }

 private:
  static_assert(std::is_trivially_destructible_v<MoveBlockers>);
  alignas(MoveBlockers) unsigned char room_[sizeof(MoveBlockers)];
  MoveBlockers* held_ = nullptr;
};

// The component initialised from a configuration (velocity zero, not grounded).
CharacterController3D FromConfig(const CharacterController3DConfig& config);
// Sets the entity's controller from a configuration (adds or replaces it).
void Init(Frame& f, EntityRef entity, const CharacterController3DConfig& config);
// One move of the entity's controller (needs a Transform3D). A layer mask of
// 0 uses the controller's own mask.
void Move(Frame& f, EntityRef entity, FPVector3 direction, int32_t layerMask = 0);
// The same move for a caller that holds the entity's controller and
// transform already.
void Move(Frame& f, EntityRef entity, CharacterController3D& controller, Transform3D& transform,
          FPVector3 direction, int32_t layerMask = 0);
// The same move with the blockers of its run (see MoveBlockers).
void Move(Frame& f, EntityRef entity, CharacterController3D& controller, Transform3D& transform,
          FPVector3 direction, int32_t layerMask, const MoveBlockers& blockers);

}  // namespace CharacterController
}  // namespace ht
