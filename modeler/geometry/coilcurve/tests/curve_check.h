// Independent checks for the helix library's curves: a rational de Boor
// evaluator written from the textbook definition (it shares no code with the
// library), end points and end directions of every curve kind, and owners
// that delete handed-out curves even when a test fails half way.
#pragma once
#include <cmath>
#include <stdexcept>
#include <vector>

#include "modeler/geometry/coilcurve/CoilCurve.h"

namespace coiltest {

constexpr double kPi = 3.14159265358979323846;

struct P3 {
  double x = 0, y = 0, z = 0;
};

inline P3 p3(const GCPoint& p) { return {p.x, p.y, p.z}; }
inline P3 minus(P3 a, P3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline double dot(P3 a, P3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline double norm(P3 a) { return std::sqrt(dot(a, a)); }
inline double dist(P3 a, P3 b) { return norm(minus(a, b)); }
inline P3 unit(P3 a) {
  const double n = norm(a);
  return {a.x / n, a.y / n, a.z / n};
}
// Angle between two directions, in degrees.
inline double angleDeg(P3 a, P3 b) {
  double c = dot(unit(a), unit(b));
  c = c > 1 ? 1 : c < -1 ? -1 : c;
  return std::acos(c) * 180.0 / kPi;
}

// Point of a NURBS curve at parameter u: de Boor's algorithm on the
// homogeneous points (w·P, w). A curve without weights has all weights 1.
inline P3 evalNurbs(const GCNurbCurve& c, double u) {
  const int p = c.order - 1;
  const auto& P = c.controlPoints;
  const auto& U = c.knots;
  const int n = static_cast<int>(P.size());
  if (p < 1 || static_cast<int>(U.size()) != n + p + 1)
    throw std::invalid_argument("malformed NURBS");
  if (!c.weights.empty() && static_cast<int>(c.weights.size()) != n)
    throw std::invalid_argument("weights do not match the control points");
  int k = p;
  while (k < n - 1 && !(u < U[k + 1])) ++k;
  struct H {
    double x, y, z, w;
  };
  std::vector<H> d(p + 1);
  for (int j = 0; j <= p; ++j) {
    const int i = j + k - p;
    const double w = c.weights.empty() ? 1.0 : c.weights[i];
    d[j] = {P[i].x * w, P[i].y * w, P[i].z * w, w};
  }
  for (int r = 1; r <= p; ++r)
    for (int j = p; j >= r; --j) {
      const int i = j + k - p;
      const double a = (u - U[i]) / (U[i + p + 1 - r] - U[i]);
      d[j] = {(1 - a) * d[j - 1].x + a * d[j].x, (1 - a) * d[j - 1].y + a * d[j].y,
              (1 - a) * d[j - 1].z + a * d[j].z, (1 - a) * d[j - 1].w + a * d[j].w};
    }
  return {d[p].x / d[p].w, d[p].y / d[p].w, d[p].z / d[p].w};
}

// Forward direction of a NURBS curve at one end, by a one-sided difference.
inline P3 nurbsStartDir(const GCNurbCurve& c) {
  const double a = c.knots.front(), b = c.knots.back(), h = (b - a) * 1e-6;
  return minus(evalNurbs(c, a + h), evalNurbs(c, a));
}
inline P3 nurbsEndDir(const GCNurbCurve& c) {
  const double a = c.knots.front(), b = c.knots.back(), h = (b - a) * 1e-6;
  return minus(evalNurbs(c, b), evalNurbs(c, b - h));
}

// True direction of travel of a right-hand helix about +z at a point: the
// horizontal tangent scaled to the radius, with the rise per radian.
inline P3 helixDirAt(const CoilCurve& h, const GCPoint& at) {
  const double rx = at.x - h.center.x, ry = at.y - h.center.y;
  return {-ry, rx, h.pitch / (2 * kPi)};
}

// Where a curve of any kind begins and ends, and its direction there. Arc
// directions come from the circle, in the arc's positive sense.
inline P3 curveStart(const GCCurve& c) {
  switch (c.Type()) {
    case GCCurveSegment: return p3(static_cast<const GCSegment&>(c).start);
    case GCCurveArc: return p3(static_cast<const GCArc&>(c).start);
    case GCCurveHelix: return p3(static_cast<const CoilCurve&>(c).start);
    case GCCurveNurbs: {
      const auto& n = static_cast<const GCNurbCurve&>(c);
      return evalNurbs(n, n.knots.front());
    }
    default: throw std::invalid_argument("curve without ends");
  }
}
inline P3 curveEnd(const GCCurve& c) {
  switch (c.Type()) {
    case GCCurveSegment: return p3(static_cast<const GCSegment&>(c).end);
    case GCCurveArc: return p3(static_cast<const GCArc&>(c).end);
    case GCCurveHelix: return p3(static_cast<const CoilCurve&>(c).end);
    case GCCurveNurbs: {
      const auto& n = static_cast<const GCNurbCurve&>(c);
      return evalNurbs(n, n.knots.back());
    }
    default: throw std::invalid_argument("curve without ends");
  }
}
inline P3 curveStartDir(const GCCurve& c) {
  switch (c.Type()) {
    case GCCurveArc: return p3(static_cast<const GCArc&>(c).StartTangent());
    case GCCurveHelix: {
      const auto& h = static_cast<const CoilCurve&>(c);
      return helixDirAt(h, h.start);
    }
    case GCCurveNurbs: return nurbsStartDir(static_cast<const GCNurbCurve&>(c));
    default: throw std::invalid_argument("curve without direction");
  }
}
inline P3 curveEndDir(const GCCurve& c) {
  switch (c.Type()) {
    case GCCurveArc: return p3(static_cast<const GCArc&>(c).EndTangent());
    case GCCurveHelix: {
      const auto& h = static_cast<const CoilCurve&>(c);
      return helixDirAt(h, h.end);
    }
    case GCCurveNurbs: return nurbsEndDir(static_cast<const GCNurbCurve&>(c));
    default: throw std::invalid_argument("curve without direction");
  }
}

inline bool finite(const GCPoint& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}
// Every number a curve holds is finite.
inline bool allFinite(const GCCurve& c) {
  switch (c.Type()) {
    case GCCurveSegment: {
      const auto& s = static_cast<const GCSegment&>(c);
      return finite(s.start) && finite(s.end);
    }
    case GCCurveCircle: {
      const auto& s = static_cast<const GCCircle&>(c);
      return finite(s.center) && finite(s.dirX) && finite(s.dirZ) && std::isfinite(s.radius);
    }
    case GCCurveArc: {
      const auto& a = static_cast<const GCArc&>(c);
      return allFinite(a.circle) && finite(a.start) && finite(a.end);
    }
    case GCCurveHelix: {
      const auto& h = static_cast<const CoilCurve&>(c);
      return finite(h.center) && finite(h.dirX) && finite(h.dirZ) && finite(h.start) &&
             finite(h.end) && std::isfinite(h.radius) && std::isfinite(h.pitch) &&
             std::isfinite(h.turns);
    }
    case GCCurveNurbs: {
      const auto& n = static_cast<const GCNurbCurve&>(c);
      for (const auto& p : n.controlPoints)
        if (!finite(p)) return false;
      for (double w : n.weights)
        if (!std::isfinite(w) || w <= 0) return false;
      for (double k : n.knots)
        if (!std::isfinite(k)) return false;
      return true;
    }
    default: return true;
  }
}

// Owns what a test was handed, so that nothing leaks when an assertion stops
// the test early.
struct CurveList {
  std::vector<GCCurve*> curves;
  CurveList() = default;
  explicit CurveList(std::vector<GCCurve*> c) : curves(std::move(c)) {}
  template <class T>
  explicit CurveList(const std::vector<T*>& c) : curves(c.begin(), c.end()) {}
  CurveList(const CurveList&) = delete;
  CurveList& operator=(const CurveList&) = delete;
  ~CurveList() {
    for (GCCurve* c : curves) delete c;
  }
};

struct SpringOut {
  GCCurve* coilCircle = nullptr;
  std::vector<double> heights, pitches;
  HelicalSpringResult result{nullptr, {}};
  std::vector<GCCurve*> endCuts;
  SpringOut() = default;
  SpringOut(const SpringOut&) = delete;
  SpringOut& operator=(const SpringOut&) = delete;
  ~SpringOut() {
    delete coilCircle;
    delete result.first;
    for (GCCurve* c : result.second) delete c;
    for (GCCurve* c : endCuts) delete c;
  }
};

}  // namespace coiltest
