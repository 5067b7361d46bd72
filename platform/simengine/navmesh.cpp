#include "platform/simengine/navmesh.h"

#include <algorithm>

namespace ht {
namespace {

const FP kEdgeTolerance = FP::FromRaw(FP::kOneRaw / 50);    // 0.02 off the line still counts
const FP kHeightTolerance = FP::FromRaw(FP::kOneRaw / 10);  // edges meet within 0.1 in height
const FP kMinPortal = FP::FromRaw(FP::kOneRaw / 20);

FP Cross2(FPVector3 a, FPVector3 b) { return a.X * b.Z - a.Z * b.X; }

// How far v lies outside [lo, hi] (0 inside), without overflow.
__int128 GapTo(int64_t lo, int64_t hi, int64_t v) {
  if (v < lo) return __int128{lo} - v;
  if (v > hi) return __int128{v} - hi;
  return 0;
}

// Twice the signed area of (a, b, c) as the funnel wants it: <= 0 when c lies
// on the right of a->b or on it, seen from above with +z ahead and -x left.
FP TriArea2(FPVector3 a, FPVector3 b, FPVector3 c) {
  FPVector3 ab = b - a, ac = c - a;
  return ac.X * ab.Z - ab.X * ac.Z;
}
bool SameXZ(FPVector3 a, FPVector3 b) {
  return FPMath::Abs(a.X - b.X) <= FP::FromRaw(8) && FPMath::Abs(a.Z - b.Z) <= FP::FromRaw(8);
}
FPVector3 ClosestOnSegmentXZ(FPVector3 a, FPVector3 b, FPVector3 p) {
  FPVector3 ab{b.X - a.X, fp::Zero, b.Z - a.Z};
  FP len2 = ab.SqrMagnitude();
  FP t = len2.raw == 0 ? fp::Zero
                       : FPMath::Clamp01((ab.X * (p.X - a.X) + ab.Z * (p.Z - a.Z)) / len2);
  return a + (b - a) * t;
}

struct Step {
  int32_t polygon;
  int32_t viaPortal;  // index in the previous polygon's portals, or -1
  int32_t viaLink;    // link index, or -1
  bool linkReversed;
};

}  // namespace

std::string NavMesh::Build() {
  for (size_t pi = 0; pi < polygons.size(); ++pi) {
    NavPolygon& p = polygons[pi];
    if (p.vertices.size() < 3) return "polygon " + std::to_string(pi) + " has fewer than 3 vertices";
    for (int32_t v : p.vertices)
      if (v < 0 || size_t(v) >= vertices.size())
        return "polygon " + std::to_string(pi) + " names vertex " + std::to_string(v) +
               ", which does not exist";
    FP area = fp::Zero;
    FPVector3 n, c;
    for (size_t i = 0; i < p.vertices.size(); ++i) {
      FPVector3 a = vertices[size_t(p.vertices[i])];
      FPVector3 b = vertices[size_t(p.vertices[(i + 1) % p.vertices.size()])];
      area += Cross2(a, b);
      // Newell's normal.
      n.X += (a.Y - b.Y) * (a.Z + b.Z);
      n.Y += (a.Z - b.Z) * (a.X + b.X);
      n.Z += (a.X - b.X) * (a.Y + b.Y);
      c += a;
    }
    if (area.raw == 0) return "polygon " + std::to_string(pi) + " has no area seen from above";
    // One winding for every polygon: counter-clockwise in (x, z).
    if (area < fp::Zero) {
      std::reverse(p.vertices.begin(), p.vertices.end());
      n = -n;
    }
    if (n.Y < fp::Zero) n = -n;
    p.normal = n.Normalized();
    p.centroid = c / FP(int(p.vertices.size()));
    FPVector3 first = vertices[size_t(p.vertices[0])];
    p.bounds = {first, first};
    for (int32_t v : p.vertices) p.bounds = p.bounds.Union({vertices[size_t(v)], vertices[size_t(v)]});
    for (size_t i = 0; i < p.vertices.size(); ++i) {
      FPVector3 a = vertices[size_t(p.vertices[i])];
      FPVector3 b = vertices[size_t(p.vertices[(i + 1) % p.vertices.size()])];
      FPVector3 d = vertices[size_t(p.vertices[(i + 2) % p.vertices.size()])];
      if (Cross2(b - a, d - b) < -kEdgeTolerance)
        return "polygon " + std::to_string(pi) + " is not convex";
    }
    p.portals.clear();
    p.links.clear();
  }
  // Portals: opposite, collinear, overlapping edges at the same height.
  for (size_t pi = 0; pi < polygons.size(); ++pi) {
    for (size_t qi = pi + 1; qi < polygons.size(); ++qi) {
      NavPolygon& P = polygons[pi];
      NavPolygon& Q = polygons[qi];
      if (!P.bounds.Expanded(kHeightTolerance).Overlaps(Q.bounds)) continue;
      for (size_t i = 0; i < P.vertices.size(); ++i) {
        FPVector3 a = vertices[size_t(P.vertices[i])];
        FPVector3 b = vertices[size_t(P.vertices[(i + 1) % P.vertices.size()])];
        FPVector3 ab = b - a;
        FP len = FPVector3{ab.X, fp::Zero, ab.Z}.Magnitude();
        if (len.raw == 0) continue;
        for (size_t j = 0; j < Q.vertices.size(); ++j) {
          FPVector3 c = vertices[size_t(Q.vertices[j])];
          FPVector3 d = vertices[size_t(Q.vertices[(j + 1) % Q.vertices.size()])];
          if (FPMath::Abs(Cross2(ab, c - a)) / len > kEdgeTolerance) continue;
          if (FPMath::Abs(Cross2(ab, d - a)) / len > kEdgeTolerance) continue;
          FPVector3 cd = d - c;
          if (ab.X * cd.X + ab.Z * cd.Z >= fp::Zero) continue;
          FP len2 = len * len;
          FP tc = (ab.X * (c.X - a.X) + ab.Z * (c.Z - a.Z)) / len2;
          FP td = (ab.X * (d.X - a.X) + ab.Z * (d.Z - a.Z)) / len2;
          FP t0 = FPMath::Max(fp::Zero, FPMath::Min(tc, td));
          FP t1 = FPMath::Min(fp::One, FPMath::Max(tc, td));
          if ((t1 - t0) * len < kMinPortal) continue;
          FPVector3 p0 = a + ab * t0, p1 = a + ab * t1;
          // Heights of Q's edge at the same points.
          FP span = td - tc;
          FP q0 = c.Y + (d.Y - c.Y) * ((t0 - tc) / span);
          FP q1 = c.Y + (d.Y - c.Y) * ((t1 - tc) / span);
          if (FPMath::Abs(q0 - p0.Y) > kHeightTolerance || FPMath::Abs(q1 - p1.Y) > kHeightTolerance)
            continue;
          P.portals.push_back({int32_t(qi), p0, p1, {}, int32_t(Q.portals.size())});
          Q.portals.push_back({int32_t(pi), p1, p0, {}, int32_t(P.portals.size()) - 1});
        }
      }
    }
  }
  // Both sides of a stretch have the same midpoint (a sum does not depend
  // on its order), so a path entering a polygon through a portal starts
  // its next step from that portal's midpoint exactly.
  for (NavPolygon& p : polygons) {
    for (NavPortal& pt : p.portals) pt.mid = (pt.a + pt.b) * fp::Half;
    const size_t n = p.portals.size();
    p.portalDistances.assign(n * n, fp::Zero);
    for (size_t j = 0; j < n; ++j)
      for (size_t k = 0; k < n; ++k)
        p.portalDistances[j * n + k] = FPVector3::Distance(p.portals[j].mid, p.portals[k].mid);
  }
  BuildGrid();
  const FP linkReach = FP::FromInt(1);
  for (size_t li = 0; li < links.size(); ++li) {
    NavLink& l = links[li];
    FPVector3 s, e;
    l.startPolygon = FindPolygon(l.start, linkReach, &s);
    l.endPolygon = FindPolygon(l.end, linkReach, &e);
    std::string label = l.name.empty() ? "link " + std::to_string(li) : "link \"" + l.name + "\"";
    if (l.startPolygon < 0) return label + ": its start is not on the navigation mesh";
    if (l.endPolygon < 0) return label + ": its end is not on the navigation mesh";
    if (l.costFactor <= fp::Zero) return label + ": cost factor must be above 0";
    l.start = s;
    l.end = e;
    polygons[size_t(l.startPolygon)].links.push_back(int32_t(li));
    if (l.bidirectional) polygons[size_t(l.endPolygon)].links.push_back(int32_t(li));
  }
  return {};
}

bool NavMesh::ContainsXZ(int32_t polygon, FPVector3 p) const {
  const NavPolygon& poly = polygons[size_t(polygon)];
  for (size_t i = 0; i < poly.vertices.size(); ++i) {
    FPVector3 a = vertices[size_t(poly.vertices[i])];
    FPVector3 b = vertices[size_t(poly.vertices[(i + 1) % poly.vertices.size()])];
    if (Cross2(b - a, p - a) < fp::Zero) return false;
  }
  return true;
}

FP NavMesh::HeightAt(int32_t polygon, FP x, FP z) const {
  const NavPolygon& poly = polygons[size_t(polygon)];
  FPVector3 p0 = vertices[size_t(poly.vertices[0])];
  if (poly.normal.Y.raw == 0) return p0.Y;
  return p0.Y - (poly.normal.X * (x - p0.X) + poly.normal.Z * (z - p0.Z)) / poly.normal.Y;
}

void NavMesh::BuildGrid() {
  cellStart_.clear();
  cellPolygons_.clear();
  gridWidth_ = gridDepth_ = 0;
  if (polygons.empty()) return;
  AABB3D all = polygons[0].bounds;
  FP sizeSum = fp::Zero;
  for (const NavPolygon& poly : polygons) {
    all = all.Union(poly.bounds);
    sizeSum += FPMath::Max(poly.bounds.max.X - poly.bounds.min.X, poly.bounds.max.Z - poly.bounds.min.Z);
  }
  // Cells about the size of an average polygon, at most 256 a side.
  FP spanX = all.max.X - all.min.X, spanZ = all.max.Z - all.min.Z;
  FP cell = FPMath::Max(sizeSum / FP(int(polygons.size())), FP::FromRaw(FP::kOneRaw / 8));
  cell = FPMath::Max(cell, FPMath::Max(spanX, spanZ) / FP(256));
  cellSize_ = cell;
  gridMinX_ = all.min.X;
  gridMinZ_ = all.min.Z;
  gridWidth_ = (spanX / cell).AsInt() + 1;
  gridDepth_ = (spanZ / cell).AsInt() + 1;
  auto cellRange = [&](const AABB3D& b, int32_t& x0, int32_t& x1, int32_t& z0, int32_t& z1) {
    x0 = ((b.min.X - gridMinX_) / cell).AsInt();
    x1 = ((b.max.X - gridMinX_) / cell).AsInt();
    z0 = ((b.min.Z - gridMinZ_) / cell).AsInt();
    z1 = ((b.max.Z - gridMinZ_) / cell).AsInt();
  };
  std::vector<int32_t> counts(size_t(gridWidth_) * size_t(gridDepth_) + 1, 0);
  for (const NavPolygon& poly : polygons) {
    int32_t x0, x1, z0, z1;
    cellRange(poly.bounds, x0, x1, z0, z1);
    for (int32_t z = z0; z <= z1; ++z)
      for (int32_t x = x0; x <= x1; ++x) ++counts[size_t(z) * size_t(gridWidth_) + size_t(x) + 1];
  }
  for (size_t i = 1; i < counts.size(); ++i) counts[i] += counts[i - 1];
  cellStart_ = counts;
  cellPolygons_.resize(size_t(counts.back()));
  for (size_t i = 0; i < polygons.size(); ++i) {
    int32_t x0, x1, z0, z1;
    cellRange(polygons[i].bounds, x0, x1, z0, z1);
    for (int32_t z = z0; z <= z1; ++z)
      for (int32_t x = x0; x <= x1; ++x)
        cellPolygons_[size_t(counts[size_t(z) * size_t(gridWidth_) + size_t(x)]++)] = int32_t(i);
  }
}

bool NavMesh::Nearest(int32_t i, FPVector3 p, FP maxDistance, FP& dist, FPVector3& q) const {
  const NavPolygon& poly = polygons[size_t(i)];
  if (p.X < poly.bounds.min.X - maxDistance || p.X > poly.bounds.max.X + maxDistance ||
      p.Z < poly.bounds.min.Z - maxDistance || p.Z > poly.bounds.max.Z + maxDistance)
    return false;
  if (ContainsXZ(i, p)) {
    q = {p.X, HeightAt(i, p.X, p.Z), p.Z};
  } else {
    FP edgeBest = fp::MaxValue;
    for (size_t k = 0; k < poly.vertices.size(); ++k) {
      FPVector3 a = vertices[size_t(poly.vertices[k])];
      FPVector3 b = vertices[size_t(poly.vertices[(k + 1) % poly.vertices.size()])];
      FPVector3 c = ClosestOnSegmentXZ(a, b, p);
      FP d = FPVector3{c.X - p.X, fp::Zero, c.Z - p.Z}.SqrMagnitude();
      if (d < edgeBest) {
        edgeBest = d;
        q = c;
      }
    }
  }
  dist = FPVector3::Distance(p, q);
  return true;
}

int32_t NavMesh::FindPolygon(FPVector3 p, FP maxDistance, FPVector3* onMesh) const {
  int32_t best = -1;
  FP bestDist = fp::MaxValue;
  FPVector3 bestPoint;
  auto consider = [&](int32_t i) {
    // A polygon whose bounds are, seen from above, farther than the best
    // distance so far cannot be nearer (nor as near, by a margin of one raw
    // unit for the root's rounding): it is passed over.
    if (best >= 0) {
      const AABB3D& b = polygons[size_t(i)].bounds;
      const __int128 dx = GapTo(b.min.X.raw, b.max.X.raw, p.X.raw);
      const __int128 dz = GapTo(b.min.Z.raw, b.max.Z.raw, p.Z.raw);
      const __int128 limit = __int128{bestDist.raw} + 1;
      // Either gap alone beyond the limit settles it without the squares.
      if (dx > limit || dz > limit) return;
      if (dx * dx + dz * dz > limit * limit) return;
    }
    FP dist;
    FPVector3 q;
    if (!Nearest(i, p, maxDistance, dist, q)) return;
    if (dist < bestDist || (dist == bestDist && i < best)) {
      bestDist = dist;
      best = i;
      bestPoint = q;
    }
  };
  if (gridWidth_ > 0 && maxDistance >= fp::Zero) {
    // The cells the search box reaches, clamped to the grid (a polygon
    // beyond the grid does not exist, so clamping loses nothing).
    const FP lx = p.X - maxDistance - gridMinX_, hx = p.X + maxDistance - gridMinX_;
    const FP lz = p.Z - maxDistance - gridMinZ_, hz = p.Z + maxDistance - gridMinZ_;
    const FP limitX = cellSize_ * FP(gridWidth_), limitZ = cellSize_ * FP(gridDepth_);
    if (hx < fp::Zero || hz < fp::Zero || lx > limitX || lz > limitZ) return -1;
    auto clampCell = [&](FP v, int32_t n) {
      if (v <= fp::Zero) return 0;
      if (v >= cellSize_ * FP(n)) return int(n - 1);
      return std::min(int((v / cellSize_).AsInt()), int(n - 1));
    };
    const int32_t x0 = clampCell(lx, gridWidth_), x1 = clampCell(hx, gridWidth_);
    const int32_t z0 = clampCell(lz, gridDepth_), z1 = clampCell(hz, gridDepth_);
    auto visit = [&](int32_t x, int32_t z) {
      const size_t cell = size_t(z) * size_t(gridWidth_) + size_t(x);
      for (int32_t k = cellStart_[cell]; k < cellStart_[cell + 1]; ++k) consider(cellPolygons_[size_t(k)]);
    };
    // The point's own cell first, then rings around it, so a near polygon
    // is found early and the farther ones are passed over by their bounds.
    const int32_t cx = std::clamp(clampCell(p.X - gridMinX_, gridWidth_), x0, x1);
    const int32_t cz = std::clamp(clampCell(p.Z - gridMinZ_, gridDepth_), z0, z1);
    const int32_t rings = std::max({cx - x0, x1 - cx, cz - z0, z1 - cz});
    for (int32_t r = 0; r <= rings; ++r)
      for (int32_t z = std::max(z0, cz - r); z <= std::min(z1, cz + r); ++z) {
        if (z == cz - r || z == cz + r) {
          for (int32_t x = std::max(x0, cx - r); x <= std::min(x1, cx + r); ++x) visit(x, z);
        } else {
          if (cx - r >= x0) visit(cx - r, z);
          if (r > 0 && cx + r <= x1) visit(cx + r, z);
        }
      }
  } else {
    for (size_t i = 0; i < polygons.size(); ++i) consider(int32_t(i));
  }
  if (best < 0 || bestDist > maxDistance) return -1;
  if (onMesh) *onMesh = bestPoint;
  return best;
}

namespace {

struct SearchRecord {
  uint32_t search = 0;
  bool closed = false;
  FP g;
  FPVector3 entry;
  int32_t entryPortal;  // the own portal whose midpoint is entry, or -1
  Step came;
  int32_t parent;
};

// A search's working lists, kept from search to search on each thread.
struct SearchScratch {
  std::vector<SearchRecord> records;
  uint32_t search = 0;
  std::vector<std::pair<FP, int32_t>> open;
  std::vector<Step> steps;
  std::vector<std::pair<FPVector3, FPVector3>> portals, all;
};

// The thread's lists, with room for a search over a whole mesh of
// `polygons`, so that they seldom grow.
SearchScratch& SearchScratchFor(size_t polygons) {
  static thread_local SearchScratch scratch;
  if (scratch.records.size() < polygons) {
    scratch.records.resize(polygons);
    scratch.open.reserve(2 * polygons);
    scratch.steps.reserve(polygons);
    scratch.portals.reserve(polygons);
    scratch.all.reserve(polygons + 2);
  }
  return scratch;
}

}  // namespace

void NavMesh::MakeSearchRoom() const { SearchScratchFor(polygons.size()); }

bool NavMesh::FindPath(FPVector3 from, FPVector3 to, FP maxDistance,
                       std::vector<NavWaypoint>& out) const {
  out.clear();
  FPVector3 start, goal;
  int32_t startPoly = FindPolygon(from, maxDistance, &start);
  int32_t goalPoly = FindPolygon(to, maxDistance, &goal);
  if (startPoly < 0 || goalPoly < 0) return false;

  // A* over polygons; a polygon's position is where the path entered it.
  // The per-polygon records are kept from search to search (a polygon's
  // record counts only when stamped with this search's number).
  const size_t n = polygons.size();
  using Record = SearchRecord;
  SearchScratch& scratch = SearchScratchFor(n);
  if (++scratch.search == 0) {  // the stamps wrapped: start them afresh
    for (Record& r : scratch.records) r.search = 0;
    scratch.search = 1;
  }
  const uint32_t search = scratch.search;
  auto rec = [&](int32_t i) -> Record& {
    Record& r = scratch.records[size_t(i)];
    if (r.search != search) r = {search, false, fp::MaxValue, {}, -1, Step{-1, -1, -1, false}, -1};
    return r;
  };
  using Item = std::pair<FP, int32_t>;
  auto worse = [](const Item& a, const Item& b) {
    return a.first != b.first ? a.first > b.first : a.second > b.second;
  };
  std::vector<Item>& heap = scratch.open;
  heap.clear();
  auto push = [&](Item item) {
    heap.push_back(item);
    std::push_heap(heap.begin(), heap.end(), worse);
  };
  rec(startPoly).g = fp::Zero;
  rec(startPoly).entry = start;
  rec(startPoly).came = {startPoly, -1, -1, false};
  push({FPVector3::Distance(start, goal), startPoly});
  auto relax = [&](int32_t from_, int32_t to_, FP cost, FPVector3 at, int32_t atPortal, Step step) {
    Record& next = rec(to_);
    if (next.closed) return;
    FP ng = rec(from_).g + cost;
    if (ng >= next.g) return;
    next.g = ng;
    next.entry = at;
    next.entryPortal = atPortal;
    next.came = step;
    next.parent = from_;
    push({ng + FPVector3::Distance(at, goal), to_});
  };
  bool found = false;
  while (!heap.empty()) {
    std::pop_heap(heap.begin(), heap.end(), worse);
    const int32_t cur = heap.back().second;
    heap.pop_back();
    if (rec(cur).closed) continue;
    rec(cur).closed = true;
    if (cur == goalPoly) {
      found = true;
      break;
    }
    const NavPolygon& poly = polygons[size_t(cur)];
    FPVector3 here = rec(cur).entry;
    // Entered through a portal, the steps to the others are the polygon's
    // own distances between portal midpoints.
    const int32_t via = rec(cur).entryPortal;
    const FP* across = via >= 0 ? &poly.portalDistances[size_t(via) * poly.portals.size()] : nullptr;
    for (size_t k = 0; k < poly.portals.size(); ++k) {
      const NavPortal& pt = poly.portals[k];
      if (rec(pt.polygon).closed) continue;  // relax would refuse it: spare the root
      const FP cost = across ? across[k] : FPVector3::Distance(here, pt.mid);
      relax(cur, pt.polygon, cost, pt.mid, pt.back, {pt.polygon, int32_t(k), -1, false});
    }
    for (int32_t li : poly.links) {
      const NavLink& l = links[size_t(li)];
      bool reversed = l.startPolygon != cur;
      FPVector3 ls = reversed ? l.end : l.start, le = reversed ? l.start : l.end;
      int32_t target = reversed ? l.startPolygon : l.endPolygon;
      if (rec(target).closed) continue;
      FP cost = FPVector3::Distance(here, ls) + FPVector3::Distance(ls, le) * l.costFactor;
      relax(cur, target, cost, le, -1, {target, -1, li, reversed});
    }
  }
  if (!found) return false;

  std::vector<Step>& steps = scratch.steps;
  steps.clear();
  for (int32_t p = goalPoly; p >= 0; p = rec(p).parent) {
    steps.push_back(rec(p).came);
    if (p == startPoly) break;
  }
  std::reverse(steps.begin(), steps.end());

  // String pulling over each stretch between links.
  auto pull = [&](FPVector3 a, const std::vector<std::pair<FPVector3, FPVector3>>& portals,
                  FPVector3 b) {
    std::vector<std::pair<FPVector3, FPVector3>>& all = scratch.all;
    all.clear();
    all.push_back({a, a});
    all.insert(all.end(), portals.begin(), portals.end());
    all.push_back({b, b});
    FPVector3 apex = a, left = a, right = a;
    size_t apexIndex = 0, leftIndex = 0, rightIndex = 0;
    for (size_t i = 1; i < all.size(); ++i) {
      FPVector3 L = all[i].first, R = all[i].second;
      if (TriArea2(apex, right, R) <= fp::Zero) {
        if (SameXZ(apex, right) || TriArea2(apex, left, R) > fp::Zero) {
          right = R;
          rightIndex = i;
        } else {
          if (!SameXZ(left, a) && !SameXZ(left, b)) out.push_back({left, 0, 0});
          apex = left;
          apexIndex = leftIndex;
          left = right = apex;
          leftIndex = rightIndex = apexIndex;
          i = apexIndex;
          continue;
        }
      }
      if (TriArea2(apex, left, L) >= fp::Zero) {
        if (SameXZ(apex, left) || TriArea2(apex, right, L) < fp::Zero) {
          left = L;
          leftIndex = i;
        } else {
          if (!SameXZ(right, a) && !SameXZ(right, b)) out.push_back({right, 0, 0});
          apex = right;
          apexIndex = rightIndex;
          left = right = apex;
          leftIndex = rightIndex = apexIndex;
          i = apexIndex;
          continue;
        }
      }
    }
  };

  // A start off the mesh (an agent pushed into the mesh's clearance, or
  // beside it) first goes back onto the mesh, so the first leg keeps the
  // clearance too.
  if (!SameXZ(from, start)) out.push_back({start, 0, 0});
  FPVector3 stretchStart = start;
  std::vector<std::pair<FPVector3, FPVector3>>& portals = scratch.portals;
  portals.clear();
  int32_t prevPoly = startPoly;
  for (size_t s = 1; s < steps.size(); ++s) {
    const Step& st = steps[s];
    if (st.viaPortal >= 0) {
      const NavPortal& pt = polygons[size_t(prevPoly)].portals[size_t(st.viaPortal)];
      // Left and right as seen walking from the previous polygon into this one.
      FPVector3 mid = (pt.a + pt.b) * fp::Half;
      FPVector3 dir = mid - polygons[size_t(prevPoly)].centroid;
      bool aLeft = Cross2(dir, pt.a - polygons[size_t(prevPoly)].centroid) > fp::Zero;
      portals.push_back(aLeft ? std::make_pair(pt.a, pt.b) : std::make_pair(pt.b, pt.a));
    } else {
      const NavLink& l = links[size_t(st.viaLink)];
      FPVector3 ls = st.linkReversed ? l.end : l.start, le = st.linkReversed ? l.start : l.end;
      pull(stretchStart, portals, ls);
      out.push_back({ls, kNavWaypointLinkStart, 0});
      out.push_back({le, kNavWaypointLinkEnd, 0});
      portals.clear();
      stretchStart = le;
    }
    prevPoly = st.polygon;
  }
  pull(stretchStart, portals, goal);
  out.push_back({goal, kNavWaypointTarget, 0});
  if (out.size() > size_t(kMaxWaypoints)) {
    out.resize(size_t(kMaxWaypoints));
    out.back().flags = kNavWaypointRepath;
  }
  return true;
}

}  // namespace ht
