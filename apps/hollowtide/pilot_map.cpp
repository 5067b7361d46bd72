/*
 * Keeps a square grid of what has been seen of the map and finds walks over it. Look redraws the
 * cells in view, Block marks a place that proved impassable, and the searches read two shared
 * arrays: a kind for each cell (unknown, open, near a wall, wall) and a ground height in tenths.
 * Route gives a chain of cell centres, Ahead picks the point of it to head for, and Frontier finds
 * unseen ground. Until the first Look there is no grid, and both searches come back with nothing.
 */
#include "apps/hollowtide/pilot_map.h"

#include <algorithm>
#include <cmath>
#include <queue>

namespace ht {

namespace {
// How far past the clearance a cell still counts as a wall's border (dearer to walk).
constexpr float kBorder = 0.35f;
// A search gives up after this many cells: the rest of the match is not worth a frame.
constexpr int kMaxExpanded = 90000;

// The distance from a point to a shape's outline (0 inside it).
float DistanceTo(const SeenWall& w, float x, float z) {
  // The offset is measured along the box's own axes, so turned boxes work too. A point 3 past one
  // side and 4 past the other is 5 away; inside, both parts are negative and give 0.
  const float dx = x - w.centre.x, dz = z - w.centre.z;
  if (w.radius > 0) return std::max(0.0f, std::hypot(dx, dz) - w.radius);
  const float a = std::abs(dx * w.right.x + dz * w.right.y) - w.hx;
  const float b = std::abs(dx * w.forward.x + dz * w.forward.y) - w.hz;
  return std::hypot(std::max(a, 0.0f), std::max(b, 0.0f));
}
}  // namespace

// Once the grid exists, i and j are set even for a place outside it, and callers that clamp rely
// on that. With no grid they are left untouched.
bool PilotMap::Cell(Vector3 at, int& i, int& j) const {
  if (cells.empty()) return false;
  // Floor, not a plain cast: a place just below the origin must give -1, where a cast would give 0
  // and count it as inside.
  i = int(std::floor((at.x - originX) / kCell));
  j = int(std::floor((at.z - originZ) / kCell));
  return i >= 0 && j >= 0 && i < kSide && j < kSide;
}

bool PilotMap::SameCell(Vector3 a, Vector3 b) const {
  int ai = 0, aj = 0, bi = 0, bj = 0;
  const bool inA = Cell(a, ai, aj), inB = Cell(b, bi, bj);
  // Two places that are both off the grid count as the same cell.
  return inA == inB && (!inA || (ai == bi && aj == bj));
}

Vector3 PilotMap::Centre(int i, int j) const {
  return {originX + (float(i) + 0.5f) * kCell, 0, originZ + (float(j) + 0.5f) * kCell};
}

template <typename Visit>
void PilotMap::EachCellNear(const SeenWall& w, float margin, int i0, int j0, int i1, int j1, Visit visit) const {
  // 1.42 is just over the square root of 2, so the square searched covers a box's corners however
  // it is turned. For hx 3 and hz 1 it reaches 4.26, while the corner is 3.16 away.
  const float reach = std::max({w.hx, w.hz, w.radius}) * 1.42f + margin;
  int a0, b0, a1, b1;
  Cell({w.centre.x - reach, 0, w.centre.z - reach}, a0, b0);
  Cell({w.centre.x + reach, 0, w.centre.z + reach}, a1, b1);
  for (int j = std::max(b0, j0); j <= std::min(b1, j1); ++j)
    for (int i = std::max(a0, i0); i <= std::min(a1, i1); ++i) {
      const Vector3 c = Centre(i, j);
      visit(i, j, c, DistanceTo(w, c.x, c.z));
    }
}

void PilotMap::Look(const Area& area, const std::vector<SeenWall>& walls, const std::vector<Vector3>& openings) {
  // Lets the holder of an earlier route tell that the map has changed since.
  ++changes;
  if (cells.empty()) {
    cells.assign(size_t(kSide) * kSide, kUnknown);
    heights.assign(size_t(kSide) * kSide, 0);
    // The grid is centred on the first area seen and never moves, so places more than half its
    // side from there stay off it.
    originX = (area.minX + area.maxX) / 2 - kSide * kCell / 2;
    originZ = (area.minZ + area.maxZ) / 2 - kSide * kCell / 2;
  }
  int i0, j0, i1, j1;
  Cell({area.minX, 0, area.minZ}, i0, j0);
  Cell({area.maxX, 0, area.maxZ}, i1, j1);
  i0 = std::clamp(i0, 0, kSide - 1);
  j0 = std::clamp(j0, 0, kSide - 1);
  i1 = std::clamp(i1, 0, kSide - 1);
  j1 = std::clamp(j1, 0, kSide - 1);
  // The shapes that count: not faded, not at an opening.
  std::vector<SeenWall> standing;
  for (const SeenWall& w : walls) {
    if (w.faded) continue;
    bool atOpening = false;
    // A shape centred within 0.3 of an opening is dropped, which leaves the way through it open.
    for (const Vector3& o : openings) atOpening = atOpening || std::hypot(o.x - w.centre.x, o.z - w.centre.z) < 0.3f;
    if (!atOpening) standing.push_back(w);
  }
  for (int j = j0; j <= j1; ++j)
    for (int i = i0; i <= i1; ++i) {
      // Starting again from open ground lets shapes that are gone disappear; cells outside the
      // area keep what was last seen.
      cells[size_t(j) * kSide + size_t(i)] = kOpen;
      heights[size_t(j) * kSide + size_t(i)] = 0;
    }
  // Lower shapes first: the ground's height under each cell's centre.
  for (const SeenWall& w : standing) {
    if (w.top >= kWallHeight && w.rise.x == 0 && w.rise.y == 0) continue;
    EachCellNear(w, 0, i0, j0, i1, j1, [&](int i, int j, Vector3 c, float d) {
      if (d > 0) return;
      // A slope's height follows the offset from its centre, capped at its top: surface 1 and
      // rise.x 0.5 give 2.0 at 2 units along x, stored as 20. Where shapes overlap, the highest
      // wins.
      const float h = std::min(w.top, w.surface + w.rise.x * (c.x - w.centre.x) + w.rise.y * (c.z - w.centre.z));
      int8_t& cell = heights[size_t(j) * kSide + size_t(i)];
      cell = int8_t(std::clamp(std::max(int(cell), int(std::lround(h * 10))), -127, 127));
    });
  }
  // Sloped shapes never become walls, however tall, since they are ground to walk on. Bumps join
  // after this, so their unset top is not tested.
  std::erase_if(standing, [](const SeenWall& w) { return w.top < kWallHeight || w.rise.x != 0 || w.rise.y != 0; });
  for (Bump& b : bumps) {
    SeenWall w;
    w.centre = b.at;
    w.radius = b.radius;
    standing.push_back(w);
    // Every Look counts, even one that does not cover the bump. A bump starting at 40 is drawn in
    // 40 looks, and the next look over its cells clears them.
    --b.looksLeft;
  }
  std::erase_if(bumps, [](const Bump& b) { return b.looksLeft <= 0; });
  for (const SeenWall& w : standing) {
    EachCellNear(w, kClearance + kBorder, i0, j0, i1, j1, [&](int i, int j, Vector3, float d) {
      uint8_t& cell = cells[size_t(j) * kSide + size_t(i)];
      // A border never overwrites a wall, so the order of the shapes does not matter.
      if (d <= kClearance) cell = kWall;
      else if (d <= kClearance + kBorder && cell != kWall) cell = kNearWall;
    });
  }
}

// Marks the cells at once, so a route planned before the next Look already avoids them, and
// remembers the bump so that Look does not wipe it out.
void PilotMap::Block(Vector3 at, float radius) {
  ++changes;
  bumps.push_back({at, radius, 40});
  int i0, j0, i1, j1;
  if (cells.empty()) return;
  Cell({at.x - radius - kClearance, 0, at.z - radius - kClearance}, i0, j0);
  Cell({at.x + radius + kClearance, 0, at.z + radius + kClearance}, i1, j1);
  for (int j = std::max(j0, 0); j <= std::min(j1, kSide - 1); ++j)
    for (int i = std::max(i0, 0); i <= std::min(i1, kSide - 1); ++i) {
      const Vector3 c = Centre(i, j);
      if (std::hypot(c.x - at.x, c.z - at.z) <= radius + kClearance) cells[size_t(j) * kSide + size_t(i)] = kWall;
    }
}

bool PilotMap::Blocked(Vector3 at) const {
  int i, j;
  return Cell(at, i, j) && At(i, j) == kWall;
}

bool PilotMap::Seen(Vector3 at) const {
  int i, j;
  return Cell(at, i, j) && At(i, j) != kUnknown;
}

bool PilotMap::Clear(Vector3 a, Vector3 b) const {
  const float length = std::hypot(b.x - a.x, b.z - a.z);
  // Samples lie less than one cell apart, even when the rounding down leaves a single step.
  const int steps = std::max(1, int(length / (kCell * 0.5f)));
  int pi = 0, pj = 0;
  if (!Cell(a, pi, pj)) return true;
  for (int k = 1; k <= steps; ++k) {
    const float t = float(k) / float(steps);
    int i, j;
    // Leaving the grid counts as clear, since nothing is known there.
    if (!Cell({a.x + (b.x - a.x) * t, 0, a.z + (b.z - a.z) * t}, i, j)) return true;
    // The first sample's height is not compared, so a height step right beside the start does not
    // block the line.
    if (At(i, j) == kWall || (k > 1 && std::abs(H(i, j) - H(pi, pj)) > kStepUnits)) return false;
    pi = i;
    pj = j;
  }
  return true;
}

bool PilotMap::Ledge(int i, int j) const {
  static constexpr int kDi[4] = {1, -1, 0, 0};
  static constexpr int kDj[4] = {0, 0, 1, -1};
  for (int k = 0; k < 4; ++k) {
    const int a = i + kDi[k], b = j + kDj[k];
    if (a >= 0 && b >= 0 && a < kSide && b < kSide && std::abs(H(a, b) - H(i, j)) > kStepUnits) return true;
  }
  return false;
}

float PilotMap::Height(Vector3 at) const {
  int i, j;
  return Cell(at, i, j) ? float(H(i, j)) / 10 : 0.0f;
}

// A* search over the eight neighbours, returning cell centres from start to end, or nothing when
// no walk is found. It overwrites the cost and parent arrays although it is const, and Frontier
// reuses parent, so the two must not run at the same time.
std::vector<Vector3> PilotMap::Route(Vector3 from, Vector3 to, float reach) const {
  std::vector<Vector3> way;
  int si, sj;
  if (!Cell(from, si, sj)) return way;
  // Standing against a wall, the walk starts from the nearest open cell.
  if (At(si, sj) == kWall) {
    int best = -1;
    float bestD = 1e9f;
    for (int dj = -4; dj <= 4; ++dj)
      for (int di = -4; di <= 4; ++di) {
        const int i = si + di, j = sj + dj;
        if (i < 0 || j < 0 || i >= kSide || j >= kSide || At(i, j) == kWall) continue;
        const float d = float(di * di + dj * dj);
        if (d < bestD) {
          bestD = d;
          best = j * kSide + i;
        }
      }
    if (best < 0) return way;
    si = best % kSide;
    sj = best / kSide;
  }
  const int start = sj * kSide + si;
  cost.assign(size_t(kSide) * kSide, 1e30f);
  parent.assign(size_t(kSide) * kSide, -1);
  using Entry = std::pair<float, int>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
  auto estimate = [&](int i, int j) {
    const Vector3 c = Centre(i, j);
    // The straight distance less the reach, in cells. No step costs less than its length, so the
    // estimate does not exceed the true cost and the cheapest walk is found first.
    const float d = std::max(0.0f, std::hypot(c.x - to.x, c.z - to.z) - reach) / kCell;
    return d;
  };
  cost[size_t(start)] = 0;
  open.push({estimate(si, sj), start});
  int found = -1, expanded = 0;
  static constexpr int kDi[8] = {1, -1, 0, 0, 1, 1, -1, -1};
  static constexpr int kDj[8] = {0, 0, 1, -1, 1, -1, 1, -1};
  while (!open.empty() && expanded < kMaxExpanded) {
    const auto [f, n] = open.top();
    open.pop();
    const int i = n % kSide, j = n / kSide;
    const float g = cost[size_t(n)];
    // A cell is pushed again when a cheaper way to it turns up; the older, dearer entry is skipped
    // here.
    if (f - estimate(i, j) > g + 1e-3f) continue;  // a stale entry
    ++expanded;
    const Vector3 c = Centre(i, j);
    // Measured from the cell's centre, so a goal inside a wall can be met from beside it, while a
    // reach much smaller than a cell may be met by no centre.
    if (std::hypot(c.x - to.x, c.z - to.z) <= reach) {
      found = n;
      break;
    }
    for (int k = 0; k < 8; ++k) {
      const int a = i + kDi[k], b = j + kDj[k];
      if (a < 0 || b < 0 || a >= kSide || b >= kSide) continue;
      if (!Steps(i, j, a, b)) continue;
      const uint8_t kind = At(a, b);
      // No corner cutting past a wall or a ledge.
      if (k >= 4 && (!Steps(i, j, a, j) || !Steps(i, j, i, b))) continue;
      const bool border = kind == kNearWall || Ledge(a, b);
      // A diagonal step along a border costs 1.4142 * 3, about 4.24, so a detour over open cells
      // is often cheaper. Unseen ground costs 1.3, which favours known ways without ruling it out.
      const float step = (k >= 4 ? 1.4142f : 1.0f) * (border ? 3.0f : kind == kUnknown ? 1.3f : 1.0f);
      const int m = b * kSide + a;
      if (g + step < cost[size_t(m)]) {
        cost[size_t(m)] = g + step;
        parent[size_t(m)] = n;
        open.push({g + step + estimate(a, b), m});
      }
    }
  }
  if (found < 0) return way;
  for (int n = found; n >= 0; n = parent[size_t(n)]) way.push_back(Centre(n % kSide, n / kSide));
  std::reverse(way.begin(), way.end());
  return way;
}

// Spreads out from the start in four directions, so the place found is the fewest cell steps away
// among those that are unseen, at least `beyond` off, and 3 or more from each place to avoid.
bool PilotMap::Frontier(Vector3 from, float beyond, Vector3& place, const std::vector<Vector3>& avoid) const {
  int si, sj;
  if (!Cell(from, si, sj)) return false;
  parent.assign(size_t(kSide) * kSide, -1);
  std::vector<int> queue{sj * kSide + si};
  // parent serves as the visited mark here; the start points to itself so that it is not queued
  // again.
  parent[size_t(queue[0])] = queue[0];
  for (size_t next = 0; next < queue.size() && next < size_t(kMaxExpanded); ++next) {
    const int n = queue[next];
    const int i = n % kSide, j = n / kSide;
    const Vector3 c = Centre(i, j);
    if (At(i, j) == kUnknown && std::hypot(c.x - from.x, c.z - from.z) >= beyond &&
        std::none_of(avoid.begin(), avoid.end(), [&](const Vector3& a) { return std::hypot(c.x - a.x, c.z - a.z) < 3; })) {
      place = c;
      return true;
    }
    static constexpr int kDi[4] = {1, -1, 0, 0};
    static constexpr int kDj[4] = {0, 0, 1, -1};
    for (int k = 0; k < 4; ++k) {
      const int a = i + kDi[k], b = j + kDj[k];
      if (a < 0 || b < 0 || a >= kSide || b >= kSide) continue;
      const int m = b * kSide + a;
      // Steps out of the start cell are not tested, so a start inside a wall cell can still get
      // out.
      if (parent[size_t(m)] >= 0 || (next > 0 && !Steps(i, j, a, b))) continue;
      parent[size_t(m)] = n;
      queue.push_back(m);
    }
  }
  return false;
}

Vector3 PilotMap::Ahead(Vector3 from, const std::vector<Vector3>& way, float within) const {
  if (way.empty()) return from;
  // The first point is the fallback and is returned even when it is not in clear view.
  Vector3 best = way.front();
  float along = 0;
  for (size_t k = 1; k < way.size(); ++k) {
    along += std::hypot(way[k].x - way[k - 1].x, way[k].z - way[k - 1].z);
    if (along > within) break;
    // A blocked point does not end the search, so a later one in clear view still wins. With
    // points 1 apart and `within` at 3, the points up to way[3] are tried.
    if (Clear(from, way[k])) best = way[k];
  }
  return best;
}

}  // namespace ht
