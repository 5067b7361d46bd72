#include "platform/simengine/navmesh.h"

#include <algorithm>
#include <queue>

namespace ht {
namespace {

const FP kEdgeTolerance = FP::FromRaw(FP::kOneRaw / 50);    // 0.02 off the line still counts
const FP kHeightTolerance = FP::FromRaw(FP::kOneRaw / 10);  // edges meet within 0.1 in height
const FP kMinPortal = FP::FromRaw(FP::kOneRaw / 20);

FP Cross2(FPVector3 a, FPVector3 b) { return a.X * b.Z - a.Z * b.X; }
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
          P.portals.push_back({int32_t(qi), p0, p1});
          Q.portals.push_back({int32_t(pi), p1, p0});
        }
      }
    }
  }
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

int32_t NavMesh::FindPolygon(FPVector3 p, FP maxDistance, FPVector3* onMesh) const {
  int32_t best = -1;
  FP bestDist = fp::MaxValue;
  FPVector3 bestPoint;
  for (size_t i = 0; i < polygons.size(); ++i) {
    const NavPolygon& poly = polygons[i];
    if (p.X < poly.bounds.min.X - maxDistance || p.X > poly.bounds.max.X + maxDistance ||
        p.Z < poly.bounds.min.Z - maxDistance || p.Z > poly.bounds.max.Z + maxDistance)
      continue;
    FPVector3 q;
    if (ContainsXZ(int32_t(i), p)) {
      q = {p.X, HeightAt(int32_t(i), p.X, p.Z), p.Z};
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
    FP dist = FPVector3::Distance(p, q);
    if (dist < bestDist) {
      bestDist = dist;
      best = int32_t(i);
      bestPoint = q;
    }
  }
  if (best < 0 || bestDist > maxDistance) return -1;
  if (onMesh) *onMesh = bestPoint;
  return best;
}

bool NavMesh::FindPath(FPVector3 from, FPVector3 to, FP maxDistance,
                       std::vector<NavWaypoint>& out) const {
  out.clear();
  FPVector3 start, goal;
  int32_t startPoly = FindPolygon(from, maxDistance, &start);
  int32_t goalPoly = FindPolygon(to, maxDistance, &goal);
  if (startPoly < 0 || goalPoly < 0) return false;

  // A* over polygons; a polygon's position is where the path entered it.
  const size_t n = polygons.size();
  std::vector<FP> g(n, fp::MaxValue);
  std::vector<FPVector3> entry(n);
  std::vector<Step> came(n, Step{-1, -1, -1, false});
  std::vector<int32_t> parent(n, -1);
  std::vector<char> closed(n, 0);
  using Item = std::pair<FP, int32_t>;
  auto worse = [](const Item& a, const Item& b) {
    return a.first != b.first ? a.first > b.first : a.second > b.second;
  };
  std::priority_queue<Item, std::vector<Item>, decltype(worse)> open(worse);
  g[size_t(startPoly)] = fp::Zero;
  entry[size_t(startPoly)] = start;
  came[size_t(startPoly)] = {startPoly, -1, -1, false};
  open.push({FPVector3::Distance(start, goal), startPoly});
  auto relax = [&](int32_t from_, int32_t to_, FP cost, FPVector3 at, Step step) {
    if (closed[size_t(to_)]) return;
    FP ng = g[size_t(from_)] + cost;
    if (ng >= g[size_t(to_)]) return;
    g[size_t(to_)] = ng;
    entry[size_t(to_)] = at;
    came[size_t(to_)] = step;
    parent[size_t(to_)] = from_;
    open.push({ng + FPVector3::Distance(at, goal), to_});
  };
  bool found = false;
  while (!open.empty()) {
    auto [f, cur] = open.top();
    open.pop();
    if (closed[size_t(cur)]) continue;
    closed[size_t(cur)] = 1;
    if (cur == goalPoly) {
      found = true;
      break;
    }
    const NavPolygon& poly = polygons[size_t(cur)];
    FPVector3 here = entry[size_t(cur)];
    for (size_t k = 0; k < poly.portals.size(); ++k) {
      const NavPortal& pt = poly.portals[k];
      FPVector3 mid = (pt.a + pt.b) * fp::Half;
      relax(cur, pt.polygon, FPVector3::Distance(here, mid), mid, {pt.polygon, int32_t(k), -1, false});
    }
    for (int32_t li : poly.links) {
      const NavLink& l = links[size_t(li)];
      bool reversed = l.startPolygon != cur;
      FPVector3 ls = reversed ? l.end : l.start, le = reversed ? l.start : l.end;
      int32_t target = reversed ? l.startPolygon : l.endPolygon;
      FP cost = FPVector3::Distance(here, ls) + FPVector3::Distance(ls, le) * l.costFactor;
      relax(cur, target, cost, le, {target, -1, li, reversed});
    }
  }
  if (!found) return false;

  std::vector<Step> steps;
  for (int32_t p = goalPoly; p >= 0; p = parent[size_t(p)]) {
    steps.push_back(came[size_t(p)]);
    if (p == startPoly) break;
  }
  std::reverse(steps.begin(), steps.end());

  // String pulling over each stretch between links.
  auto pull = [&](FPVector3 a, const std::vector<std::pair<FPVector3, FPVector3>>& portals,
                  FPVector3 b) {
    std::vector<std::pair<FPVector3, FPVector3>> all;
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

  FPVector3 stretchStart = start;
  std::vector<std::pair<FPVector3, FPVector3>> portals;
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
