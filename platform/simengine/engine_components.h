// The engine's own component types and their registration.
//
// Every type here is plain state data (see component_registry.h): it lives in
// the frame, so copying, checksumming, serializing and rolling back a frame
// cover it. RegisterEngineComponents() registers them once per process in
// alphabetical order of type name; the game registers its own types after it.
#pragma once

#include <cstdint>

#include "platform/simengine/entity.h"
#include "platform/simengine/fixed_point.h"
#include "platform/simengine/tick_heap.h"

namespace ht {

// Position (the feet, for characters) and rotation of an entity.
struct Transform3D {
  FPVector3 position;
  FPQuaternion rotation;
};

enum class ShapeType3D : int32_t { None = 0, Sphere = 1, Box = 2, Capsule = 3 };

// A collision shape in its owner's local space.
// - Sphere: radius.
// - Box: extents are the half extents.
// - Capsule: along the local up axis; radius, and extents.Y is half of the
//   whole height (caps included), never less than the radius.
struct Shape3D {
  ShapeType3D type = ShapeType3D::None;
  int32_t _pad = 0;
  FPVector3 center;
  FPVector3 extents;
  FP radius;

  static Shape3D Sphere(FP radius, FPVector3 center = {});
  static Shape3D Box(FPVector3 halfExtents, FPVector3 center = {});
  static Shape3D Capsule(FP radius, FP height, FPVector3 center = {});
};

// A collider on an entity, placed by the entity's Transform3D. Entity
// colliders are kinematic: queries and trigger contacts see them, and
// character controllers collide with the solid ones on their mask's layers
// without moving them.
struct PhysicsCollider3D {
  Shape3D shape;
  int32_t layer = 0;  // 0..31
  QBoolean isTrigger;
  QBoolean enabled = true;
  int32_t _pad = 0;
};

// Kinematic character controller state (see character_controller.h).
struct CharacterController3D {
  FPVector3 velocity;
  FPVector3 gravity;
  FPVector3 groundNormal;
  FP maxSpeed;
  FP acceleration;
  FP braking;
  FP maxSlope;       // degrees; steeper ground is a wall
  FP maxSlopeSpeed;  // speed of sliding down ground steeper than maxSlope
  FP radius;
  FP height;
  FP groundSnap;     // how far down the controller follows the ground while walking
  QBoolean grounded;
  int32_t layerMask = -1;  // the default mask of a move
};

// One waypoint of a path. Flags: see NavWaypointFlags in navmesh.h.
struct NavWaypoint {
  FPVector3 position;
  int32_t flags = 0;
  int32_t _pad = 0;
};

// A navigation agent's path finder (see navigation_system.h). The path lives
// on the tick heap, so a rollback restores it.
struct NavMeshPathfinder {
  FPVector3 target;
  // Horizontal distance that counts as reached. On a mesh kept clear of the
  // walls a small one keeps the agent on its path (a large one cut corners
  // into what the mesh keeps clear of); on a mesh that is not, a corner
  // waypoint lies on the wall and needs one above the controller's radius.
  FP waypointRadius = fp::Half;
  ListHandle<NavWaypoint> waypoints;
  int32_t waypointIndex = 0;
  int32_t waypointCount = 0;
  int32_t navMeshIndex = -1;  // index of the mesh in the running map
  QBoolean hasTarget;
  QBoolean isMoving;
  QBoolean searchPending;
  int32_t layerMask = -1;  // mask of the agent's controller moves
  // How long the agent has walked without getting anywhere (pressed into a
  // wall or a door leaf, pushed off its line); past a limit it searches again.
  FP stalledTime;
};

// Which entry of the map's entity list an entity was created from.
struct MapEntityLink {
  int32_t index = -1;
};

// Per-static-collider state that changes during a match.
struct StaticColliderState {
  QBoolean enabled;
  int32_t layer = 0;
};

// A trigger contact kept from one physics step to the next.
struct TriggerContact {
  EntityRef entity;        // the entity whose (non-trigger) collider touches
  EntityRef other;         // the trigger's entity, none for a static trigger
  int32_t staticIndex = -1;  // the static trigger, -1 for an entity trigger
  int32_t _pad = 0;
};

// Singleton: the physics state of the running match.
struct PhysicsSceneState {
  ListHandle<StaticColliderState> staticColliders;
  ListHandle<TriggerContact> contacts;
  int32_t queryTick = 0;      // tick whose injected queries queryCount counts
  int32_t queryCount = 0;
  int32_t answeredCount = 0;  // queries answered by this tick's physics step
  int32_t _pad = 0;
};

// Registers every engine component type, in alphabetical order of type name.
// Safe to call more than once.
void RegisterEngineComponents();

}  // namespace ht
