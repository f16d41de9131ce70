/*
 * Geometry checks for test outlines made of arcs and lines, worked out from each curve's end
 * points, centre and axis; any curve that is not a GArc is read as a GLine. The helper chain pairs
 * every end point with exactly one other end and walks those pairs to get the loop's traversal
 * order and the direction of each curve. isClosedLoop reports chain's verdict, while isSimpleLoop
 * samples the ordered curves into a polygon, projects it onto a plane and tests it for crossings
 * and for area. Each check returns a gtest AssertionResult whose failure message names the
 * offending point or value.
 */
#include "OutlineCheck.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace toothtest {

V3 v3(const GPoint& p) { return {p.x, p.y, p.z}; }
V3 v3(const GVector& v) { return {v.x, v.y, v.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator*(V3 a, double f) { return {a.x * f, a.y * f, a.z * f}; }
double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double norm(V3 a) { return std::sqrt(dot(a, a)); }
double dist(const GPoint& a, const GPoint& b) { return norm(v3(a) - v3(b)); }

namespace {

constexpr double kTwoPi = 6.283185307179586;

V3 unit(V3 a) { return a * (1.0 / norm(a)); }

// Rotation of v about the unit axis n by angle t (Rodrigues).
V3 rotate(V3 v, V3 n, double t) {
  // Example: rotating (1,0,0) about (0,0,1) by pi/2 leaves only the cross term, giving (0,1,0).
  return v * std::cos(t) + cross(n, v) * std::sin(t) + n * (dot(n, v) * (1.0 - std::cos(t)));
}

V3 startOf(const GCurve* c) {
  if (auto* a = dynamic_cast<const GArc*>(c)) return v3(a->startPoint);
  return v3(dynamic_cast<const GLine*>(c)->startPoint);
}
V3 endOf(const GCurve* c) {
  if (auto* a = dynamic_cast<const GArc*>(c)) return v3(a->endPoint);
  return v3(dynamic_cast<const GLine*>(c)->endPoint);
}

// Returns n+1 points evenly spaced in t, both ends included; arcs follow their counter-clockwise
// sweep. With n = 2 the middle entry is the curve's midpoint, which isMirrorSymmetric relies on.
std::vector<V3> samples(const GCurve* c, int n) {
  std::vector<V3> out;
  for (int i = 0; i <= n; ++i) {
    const double t = static_cast<double>(i) / n;
    if (auto* a = dynamic_cast<const GArc*>(c)) {
      out.push_back(arcPoint(*a, t));
    } else {
      out.push_back(startOf(c) + (endOf(c) - startOf(c)) * t);
    }
  }
  return out;
}

// Loop order: for each curve in traversal order, whether it is run forwards.
bool chain(const std::vector<GCurve*>& curves, double tol, std::vector<std::pair<int, bool>>& order,
           std::string& why) {
  const int n = static_cast<int>(curves.size());
  std::vector<V3> ends;  // 2i: start of curve i, 2i+1: its end
  for (GCurve* c : curves) {
    ends.push_back(startOf(c));
    ends.push_back(endOf(c));
  }
  // mate[i] ends up as the one other end lying within tol of end i.
  std::vector<int> mate(2 * n, -1);
  for (int i = 0; i < 2 * n; ++i) {
    int count = 0;
    for (int j = 0; j < 2 * n; ++j) {
      if (i != j && norm(ends[i] - ends[j]) <= tol) {
        ++count;
        mate[i] = j;
      }
    }
    // Fails if an end meets no other end, or more than one, or if its only match is the other end
    // of the same curve.
    if (count != 1 || mate[i] / 2 == i / 2) {
      std::ostringstream s;
      s << "end " << (i % 2 ? "end" : "start") << " of curve " << i / 2 << " (" << ends[i].x << ", "
        << ends[i].y << ", " << ends[i].z << ") is shared by " << count << " other ends";
      why = s.str();
      return false;
    }
  }
  order.clear();
  // The walk starts at curve 0, run forwards. A curve is left through end 2i+1 when forward and 2i
  // when reversed; an even mate means the next curve is entered at its start and so runs forwards.
  // Example: mate[1] = 4 gives curve 2, forwards.
  int cur = 0;
  bool forward = true;
  for (int k = 0; k < n; ++k) {
    order.emplace_back(cur, forward);
    const int exitEnd = 2 * cur + (forward ? 1 : 0);
    const int next = mate[exitEnd];
    cur = next / 2;
    forward = (next % 2 == 0);
    // Distance is symmetric and every end has exactly one mate, so the ends form pairs and the
    // walk can only close back at curve 0. Doing so before n steps leaves some curves unvisited.
    if (cur == 0 && k < n - 1) {
      why = "the curves form more than one loop";
      return false;
    }
  }
  if (cur != 0) {
    why = "the chain does not return to its first curve";
    return false;
  }
  return true;
}

// Counts only proper crossings: each segment's ends lie strictly on opposite sides of the other
// segment. Touching or collinear segments, where an orientation is zero, are not reported.
bool segmentsCross(double ax, double ay, double bx, double by, double cx, double cy, double dx,
                   double dy) {
  auto orient = [](double px, double py, double qx, double qy, double rx, double ry) {
    return (qx - px) * (ry - py) - (qy - py) * (rx - px);
  };
  const double o1 = orient(ax, ay, bx, by, cx, cy), o2 = orient(ax, ay, bx, by, dx, dy);
  const double o3 = orient(cx, cy, dx, dy, ax, ay), o4 = orient(cx, cy, dx, dy, bx, by);
  return ((o1 > 0) != (o2 > 0)) && ((o3 > 0) != (o4 > 0)) && o1 != 0 && o2 != 0 && o3 != 0 &&
         o4 != 0;
}

}  // namespace

double ccwSweep(const GArc& arc) {
  const V3 n = unit(v3(arc.axis));
  const V3 a = v3(arc.startPoint) - v3(arc.center);
  const V3 b = v3(arc.endPoint) - v3(arc.center);
  // atan2 of the axial part of a×b and of a·b gives the signed angle in (-pi, pi]. Example: a =
  // (1,0,0), b = (0,-1,0), n = +z gives -pi/2, shifted below to 3pi/2. Coinciding start and end
  // give 0, not a full turn.
  double t = std::atan2(dot(cross(a, b), n), dot(a, b));
  if (t < 0) t += kTwoPi;
  return t;
}

V3 arcPoint(const GArc& arc, double t) {
  const V3 n = unit(v3(arc.axis));
  const V3 a = v3(arc.startPoint) - v3(arc.center);
  // The radius vector from the centre to the start point is rotated, so t = 0 gives the start
  // point and t = 1 the end point.
  return v3(arc.center) + rotate(a, n, ccwSweep(arc) * t);
}

V3 tangentAt(const GCurve* c, bool atStart) {
  if (auto* a = dynamic_cast<const GArc*>(c)) {
    const V3 p = atStart ? v3(a->startPoint) : v3(a->endPoint);
    // Axis cross radius points in the counter-clockwise direction of travel. For a line, the
    // start-to-end direction is returned whatever atStart is.
    return unit(cross(unit(v3(a->axis)), p - v3(a->center)));
  }
  return unit(endOf(c) - startOf(c));
}

::testing::AssertionResult isClosedLoop(const std::vector<GCurve*>& curves, double tol) {
  if (curves.empty()) return ::testing::AssertionFailure() << "no curves";
  std::vector<std::pair<int, bool>> order;
  std::string why;
  if (!chain(curves, tol, order, why)) return ::testing::AssertionFailure() << why;
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult isSimpleLoop(const std::vector<GCurve*>& curves, V3 normal,
                                        int samplesPerCurve) {
  std::vector<std::pair<int, bool>> order;
  std::string why;
  // A fixed tolerance of 1e-6 is used here rather than isClosedLoop's default.
  if (!chain(curves, 1e-6, order, why)) return ::testing::AssertionFailure() << why;
  std::vector<V3> poly;
  for (auto [i, forward] : order) {
    auto s = samples(curves[i], samplesPerCurve);
    if (!forward) std::reverse(s.begin(), s.end());
    // Each curve then adds exactly samplesPerCurve points, so m is the number of curves times
    // samplesPerCurve.
    s.pop_back();  // the next curve starts there
    poly.insert(poly.end(), s.begin(), s.end());
  }
  // Plane coordinates.
  const V3 n = unit(normal);
  // The x axis is used unless n lies nearly along it. It is then made orthogonal to n, and e2
  // completes a right-handed basis in the plane.
  V3 e1 = std::fabs(n.x) < 0.9 ? V3{1, 0, 0} : V3{0, 1, 0};
  e1 = unit(e1 - n * dot(e1, n));
  const V3 e2 = cross(n, e1);
  const V3 base = poly[0];
  std::vector<std::pair<double, double>> q;
  double offPlane = 0;
  for (const V3& p : poly) {
    q.emplace_back(dot(p - base, e1), dot(p - base, e2));
    // This is the largest distance from the plane through the first sample.
    offPlane = std::max(offPlane, std::fabs(dot(p - base, n)));
  }
  if (offPlane > 1e-6) return ::testing::AssertionFailure() << "loop leaves its plane by " << offPlane;
  const std::size_t m = q.size();
  for (std::size_t i = 0; i < m; ++i) {
    // Starting at i+2 skips the edge that shares vertex i+1.
    for (std::size_t j = i + 2; j < m; ++j) {
      if (i == 0 && j == m - 1) continue;  // neighbours across the seam
      const auto& a = q[i];
      const auto& b = q[(i + 1) % m];
      const auto& c = q[j];
      const auto& d = q[(j + 1) % m];
      if (segmentsCross(a.first, a.second, b.first, b.second, c.first, c.second, d.first,
                        d.second)) {
        return ::testing::AssertionFailure()
               << "loop crosses itself near (" << poly[i].x << ", " << poly[i].y << ", "
               << poly[i].z << ") and (" << poly[j].x << ", " << poly[j].y << ", " << poly[j].z
               << ")";
      }
    }
  }
  double area = 0;
  for (std::size_t i = 0; i < m; ++i) {
    // The shoelace sum is twice the signed area; only its magnitude is tested, so either
    // orientation passes.
    area += q[i].first * q[(i + 1) % m].second - q[(i + 1) % m].first * q[i].second;
  }
  if (std::fabs(area) < 1e-9) return ::testing::AssertionFailure() << "loop has no area";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult isMirrorSymmetric(const std::vector<GCurve*>& curves, V3 linePoint,
                                             V3 lineDir, double tol) {
  const V3 d = unit(lineDir);
  auto mirror = [&](V3 p) {
    // Reflection through the foot of the perpendicular. Example: for the line along y through the
    // origin, (3,1,0) has foot (0,1,0) and maps to (-3,1,0).
    const V3 foot = linePoint + d * dot(p - linePoint, d);
    return foot * 2.0 - p;
  };
  for (std::size_t i = 0; i < curves.size(); ++i) {
    const V3 s = mirror(startOf(curves[i])), e = mirror(endOf(curves[i]));
    // Comparing midpoints separates arcs that share end points but bulge to opposite sides. Ends
    // may match in either order, and a curve may match itself.
    const V3 mid = mirror(samples(curves[i], 2)[1]);
    bool found = false;
    for (GCurve* other : curves) {
      const V3 os = startOf(other), oe = endOf(other);
      const bool ends = (norm(os - s) < tol && norm(oe - e) < tol) ||
                        (norm(os - e) < tol && norm(oe - s) < tol);
      if (ends && norm(samples(other, 2)[1] - mid) < tol) {
        found = true;
        break;
      }
    }
    if (!found) return ::testing::AssertionFailure() << "curve " << i << " has no mirror image";
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult touches(const GCircle& a, const GCircle& b, double tol) {
  const double d = dist(a.center, b.center);
  const double sum = a.radius + b.radius, diff = std::fabs(a.radius - b.radius);
  // External contact when d equals the sum of the radii, internal when it equals their difference.
  // Example: radii 3 and 1 touch at d = 4 or d = 2.
  if (std::fabs(d - sum) <= tol || std::fabs(d - diff) <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "centre distance " << d << ", radii " << a.radius
                                       << " and " << b.radius;
}

::testing::AssertionResult smoothJoint(const GCurve* a, const GCurve* b, double tol) {
  const V3 as = startOf(a), ae = endOf(a), bs = startOf(b), be = endOf(b);
  // The ends must meet within a fixed 1e-9 whatever tol is; tol applies only to the tangents.
  const double jt = 1e-9;
  bool aStart, bStart;
  if (norm(ae - bs) < jt) {
    aStart = false, bStart = true;
  } else if (norm(ae - be) < jt) {
    aStart = false, bStart = false;
  } else if (norm(as - bs) < jt) {
    aStart = true, bStart = true;
  } else if (norm(as - be) < jt) {
    aStart = true, bStart = false;
  } else {
    return ::testing::AssertionFailure() << "the curves do not meet";
  }
  // This is |sin| of the angle between the unit tangents, so opposed tangents also pass.
  const double c = norm(cross(tangentAt(a, aStart), tangentAt(b, bStart)));
  if (c <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "tangents differ by sin = " << c;
}

bool allFinite(const std::vector<GCurve*>& curves) {
  for (GCurve* c : curves) {
    V3 pts[3];
    if (auto* a = dynamic_cast<const GArc*>(c)) {
      pts[0] = v3(a->center), pts[1] = v3(a->startPoint), pts[2] = v3(a->endPoint);
      if (!std::isfinite(a->radius) || !std::isfinite(a->angle)) return false;
    } else if (auto* l = dynamic_cast<const GLine*>(c)) {
      // A line's direction vector is checked as well; a curve of neither type leaves pts at zero
      // and passes.
      pts[0] = v3(l->startPoint), pts[1] = v3(l->endPoint), pts[2] = v3(l->direction);
    }
    for (const V3& p : pts) {
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    }
  }
  return true;
}

}  // namespace toothtest
