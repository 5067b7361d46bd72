// PilotMap: what the autoplay pilot remembers of the map it has seen on screen, and its
// way through it. The match picture shows the map from above; each look, the part the
// picture covers is written again from what it shows (walls, fences and other standing
// shapes block, the rest of it is open floor), so a door seen open later is open in the
// memory too. Tall shapes (walls) block; lower ones (raised floors, ramps, crates) are
// ground at their height, and a walk goes from one cell to the next only where the ground
// steps by little, so a raised floor is reached up its ramp. What was never seen counts as
// open ground, as a person guesses a way through it.
//
//   PilotMap map;
//   map.Look(area, walls);                        // the picture's ground rectangle and its shapes
//   std::vector<Vector3> way = map.Route(me, goal, 0.8f);  // empty: no way known
//   Vector3 next = map.Ahead(me, way, 3);         // the farthest point of it seen straight ahead
//
// Memory is a grid of quarter-metre cells over 128 m around the first look.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "client/view/world/world_drawing.h"
#include "platform/engine/math.h"

namespace ht {

class PilotMap {
 public:
  static constexpr float kCell = 0.25f;
  static constexpr int kSide = 512;
  // How far from a wall a walker's centre keeps: its body and a little more.
  static constexpr float kClearance = 0.3f;
  // Shapes this tall are walls; lower ones are ground one may stand on (or not reach).
  static constexpr float kWallHeight = 2.2f;
  // The most the ground may rise or fall from one cell to the next on a walk.
  static constexpr float kStep = 0.45f;

  // The ground rectangle the picture shows (x from minX to maxX, z from minZ to maxZ) and
  // the shapes it shows there: the rectangle is cleared and the shapes not faded are
  // written as walls. `openings` are places whose shapes are left out (closed doors,
  // which the action button opens).
  struct Area {
    float minX = 0, maxX = 0, minZ = 0, maxZ = 0;
  };
  void Look(const Area& area, const std::vector<SeenWall>& walls, const std::vector<Vector3>& openings = {});
  // Something the walker ran into where the picture shows nothing (a character, a prop):
  // that spot is blocked for the next few seconds of looks.
  void Block(Vector3 at, float radius);

  // The way from `from` to any point within `reach` of `to`, as points a cell apart
  // (from's cell first); empty when none is known. Walls' borders cost more than open
  // floor, so the way keeps to the middle of a corridor.
  std::vector<Vector3> Route(Vector3 from, Vector3 to, float reach) const;
  // The farthest point of the way, at most `within` metres along it, that a straight walk
  // from `from` reaches without crossing a wall.
  Vector3 Ahead(Vector3 from, const std::vector<Vector3>& way, float within) const;
  // The nearest place (by the way there) not seen yet, at least `beyond` metres away in a
  // straight line and 3 m from every place to `avoid`; false when every place the walker
  // can reach has been seen.
  bool Frontier(Vector3 from, float beyond, Vector3& place, const std::vector<Vector3>& avoid = {}) const;
  // Whether the straight line between two points crosses a remembered wall.
  bool Clear(Vector3 a, Vector3 b) const;
  bool Blocked(Vector3 at) const;
  bool Seen(Vector3 at) const;
  // The remembered ground's height there (0 where nothing stands or nothing was seen).
  float Height(Vector3 at) const;
  bool Empty() const { return cells.empty(); }
  void Reset() {
    cells.clear();
    heights.clear();
    bumps.clear();
    ++changes;
  }
  // Counts the looks, bumps and resets: a route asked for again on an unchanged map, from
  // the same cell to the same goal, is the same route.
  uint64_t Changes() const { return changes; }
  // Whether two points lie in the same cell (or both outside the memory).
  bool SameCell(Vector3 a, Vector3 b) const;

 private:
  enum : uint8_t { kUnknown = 0, kOpen = 1, kWall = 2, kNearWall = 3 };
  bool Cell(Vector3 at, int& i, int& j) const;
  uint8_t At(int i, int j) const { return cells[size_t(j) * kSide + size_t(i)]; }
  int H(int i, int j) const { return heights[size_t(j) * kSide + size_t(i)]; }
  // Whether a walk steps from cell (i, j) to its neighbour (a, b).
  bool Steps(int i, int j, int a, int b) const {
    return At(a, b) != kWall && std::abs(H(a, b) - H(i, j)) <= kStepUnits;
  }
  static constexpr int kStepUnits = 4;  // kStep in tenths of a metre, rounded down
  // Whether the cell is at a ledge (a neighbour's ground steps by more than a walk takes).
  bool Ledge(int i, int j) const;
  Vector3 Centre(int i, int j) const;
  // Calls visit(i, j, centre, distance to the shape) for each cell of the area (columns
  // i0..i1, rows j0..j1) within `margin` of the shape's reach.
  template <typename Visit>
  void EachCellNear(const SeenWall& w, float margin, int i0, int j0, int i1, int j1, Visit visit) const;

  struct Bump {
    Vector3 at;
    float radius = 0;
    int looksLeft = 0;  // kept through this many looks, then forgotten
  };
  std::vector<uint8_t> cells;  // kSide * kSide once the first look placed it
  std::vector<int8_t> heights; // the ground of each cell, in tenths of a metre
  float originX = 0, originZ = 0;
  std::vector<Bump> bumps;
  uint64_t changes = 0;
  mutable std::vector<float> cost;  // the search's storage, kept from call to call
  mutable std::vector<int> parent;
};

}  // namespace ht
