// A navigation mesh in fixed point: convex walkable polygons joined by
// shared edges (portals), plus off-mesh links for the crossings that are not
// walks (a jump over an obstacle, a crouched crossing, a drop).
//
// Path finding is A* over polygons (each step costs the distance between the
// points where the path enters them; links cost their length times their
// cost factor), then string pulling (the funnel algorithm) over the portals
// of each stretch between links. Ties in the open list are broken by polygon
// index, so every client finds the same path.
//
// The mesh is immutable during a match and lives in the map asset.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/simengine/engine_components.h"
#include "platform/simengine/physics_geometry.h"

namespace ht {

// Waypoint flags; a waypoint carries at most one of them.
enum NavWaypointFlags : int32_t {
  kNavWaypointTarget = 1,
  kNavWaypointLinkStart = 2,
  kNavWaypointLinkEnd = 4,
  kNavWaypointRepath = 8,  // the path was cut short: search again when reached
};

enum class NavLinkKind : int32_t { Jump = 0, Crouch = 1, Drop = 2 };

struct NavPortal {
  int32_t polygon = -1;  // the neighbour
  FPVector3 a, b;        // the shared stretch of edge
  // Filled by Build: the stretch's midpoint (where a path crosses it) and
  // the same stretch's portal in the neighbour's list.
  FPVector3 mid;
  int32_t back = -1;
};

struct NavPolygon {
  std::vector<int32_t> vertices;  // indices into NavMesh::vertices, convex
  FPVector3 centroid;
  FPVector3 normal;  // unit, upward
  AABB3D bounds;
  std::vector<NavPortal> portals;
  std::vector<int32_t> links;  // links starting in this polygon
  // Filled by Build: the distance from portal j's midpoint to portal k's at
  // [j * portals + k], the step a path takes across the polygon.
  std::vector<FP> portalDistances;
};

struct NavLink {
  std::string name;
  NavLinkKind kind = NavLinkKind::Jump;
  FPVector3 start, end;
  bool bidirectional = false;
  FP costFactor = fp::One;
  int32_t startPolygon = -1, endPolygon = -1;  // filled by Build
};

class NavMesh {
 public:
  static constexpr int kMaxWaypoints = 64;

  std::string name;
  std::vector<FPVector3> vertices;
  std::vector<NavPolygon> polygons;
  std::vector<NavLink> links;

  // Orders polygons' vertices, finds portals and places links. Returns an
  // error text (empty on success).
  std::string Build();

  // The polygon under (or nearest to, within maxDistance) the point; -1 when
  // none; the lowest index among equally near ones. `onMesh` receives the
  // point moved onto that polygon's surface. Only the polygons in the grid
  // cells the search reaches are looked at.
  int32_t FindPolygon(FPVector3 p, FP maxDistance, FPVector3* onMesh = nullptr) const;
  FP HeightAt(int32_t polygon, FP x, FP z) const;

  // A path from `from` to `to` (both moved onto the mesh within
  // maxDistance). The last waypoint is the target, or a repath waypoint when
  // the path had more than kMaxWaypoints. False when either end is off the
  // mesh or no route joins them.
  bool FindPath(FPVector3 from, FPVector3 to, FP maxDistance, std::vector<NavWaypoint>& out) const;
  // Room, on this thread, for FindPath's working lists over this mesh: for
  // a match's set-up, so that its first search (in the middle of the match)
  // takes none.
  void MakeSearchRoom() const;

 private:
  bool ContainsXZ(int32_t polygon, FPVector3 p) const;
  // Distance from p to the polygon (its point nearest p in q), or false when
  // its bounds are farther than maxDistance in x or z.
  bool Nearest(int32_t polygon, FPVector3 p, FP maxDistance, FP& dist, FPVector3& q) const;
  void BuildGrid();

  // A grid over the polygons' bounds seen from above: cell (x, z) lists, in
  // ascending order, the polygons whose bounds reach it.
  FP gridMinX_, gridMinZ_, cellSize_;
  int32_t gridWidth_ = 0, gridDepth_ = 0;
  std::vector<int32_t> cellStart_;  // gridWidth_ * gridDepth_ + 1 offsets into cellPolygons_
  std::vector<int32_t> cellPolygons_;
};

}  // namespace ht
