// Navigation agents: path finders on the map's navigation meshes and the
// engine's navigation step.
//
// An agent is an entity with a NavMeshPathfinder and a Transform3D; with a
// CharacterController3D it also walks its path (without one it only plans).
// Everything an agent knows (target, path, where it is on it) is in the
// frame, so a rollback restores it and a copied frame walks on identically.
//
// The step, for every agent in entity order:
//   1. a pending search (SetTarget, or a repath waypoint reached) runs; when
//      no path exists, search-failed is raised and the agent stands;
//   2. when the agent is within waypointRadius (horizontally) of the
//      waypoint it heads for, waypoint-reached is raised with that
//      waypoint's flags (one flag, never combined), the waypoint index still
//      on it; then the agent heads for the next one (a repath waypoint
//      searches again; after the target the agent stands);
//   3. the controller moves toward the waypoint (or, standing, brakes and
//      falls). An agent that walks but gets nowhere for half a second
//      (pressed against something its path did not foresee) searches again
//      from where it stands at its next step.
// A handler that sets the reset flag has the agent's navigation state reset
// after it returns (target, path and movement forgotten).
#pragma once

#include <cstdint>
#include <string>

#include "platform/simengine/engine_components.h"
#include "platform/simengine/navmesh.h"
#include "platform/simengine/system.h"

namespace ht {

class Frame;

struct ISignalOnNavMeshSearchFailed {
  virtual ~ISignalOnNavMeshSearchFailed() = default;
  virtual void OnNavMeshSearchFailed(Frame& f, EntityRef agent, bool& resetAgent) = 0;
};

struct ISignalOnNavMeshWaypointReached {
  virtual ~ISignalOnNavMeshWaypointReached() = default;
  virtual void OnNavMeshWaypointReached(Frame& f, EntityRef agent, FPVector3 waypoint,
                                        uint8_t flags, bool& resetAgent) = 0;
};

namespace Navigation {

// How far off the mesh a start or target may be and still be moved onto it.
inline const FP kMaxDistanceToMesh = FP::FromInt(3);

// The running map's mesh of that name, or null.
const NavMesh* FindNavMesh(const Frame& f, const std::string& name);
// Sends the agent toward `target` on `mesh`; the search runs in the next step.
void SetTarget(Frame& f, EntityRef agent, FPVector3 target, const NavMesh* mesh);
// Stops walking; the path is kept.
void Stop(Frame& f, EntityRef agent);
// Forgets target and path.
void Reset(Frame& f, EntityRef agent);
// The waypoint the agent heads for (count when none), the number of
// waypoints, and one waypoint (zero outside the path).
int32_t WaypointIndex(Frame& f, EntityRef agent);
int32_t WaypointCount(Frame& f, EntityRef agent);
NavWaypoint Waypoint(Frame& f, EntityRef agent, int32_t index);

}  // namespace Navigation

class NavigationSystem : public SystemBase {
 public:
  NavigationSystem() : SystemBase("EngineNavigation") {}
  // Makes the searches' room for every mesh of the match's map.
  void OnInit(Frame& f) override;
  void Update(Frame& f) override;
};

}  // namespace ht
