// Small vector helpers shared by the library's sources (not installed with the
// public headers).
#pragma once
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "modeler/geometry/coilcurve/GCCurve.h"
#include "modeler/geometry/coilcurve/GCPoint.h"

namespace coilcurve_detail {

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kTwoPi = 2.0 * kPi;

inline GCVector vec(const GCPoint& p) { return GCVector(p.x, p.y, p.z); }
inline GCVector scaled(const GCVector& v, double f) { return GCVector(v.x * f, v.y * f, v.z * f); }
inline GCVector negated(const GCVector& v) { return GCVector(-v.x, -v.y, -v.z); }
inline GCVector sum(const GCVector& a, const GCVector& b) {
  return GCVector(a.x + b.x, a.y + b.y, a.z + b.z);
}

// p turned by `angle` about the vertical line through c, in the positive sense
// seen from +z; the height of p is kept.
inline GCPoint turnedAboutZ(const GCPoint& p, const GCPoint& c, double angle) {
  const double cs = std::cos(angle);
  const double sn = std::sin(angle);
  const double dx = p.x - c.x;
  const double dy = p.y - c.y;
  return GCPoint(c.x + cs * dx - sn * dy, c.y + sn * dx + cs * dy, p.z);
}

// Hands a list of owned curves over to raw pointers. The pointer list is made
// first, so a failed allocation leaves every curve with its owner.
template <class Raw, class Owned>
std::vector<Raw*> releaseAll(std::vector<std::unique_ptr<Owned>>& owned) {
  std::vector<Raw*> raw;
  raw.reserve(owned.size());
  for (auto& curve : owned) raw.push_back(curve.release());
  owned.clear();
  return raw;
}

// Takes raw curves into an owning list. Room is made first; when that fails the
// raw curves are deleted, so they never leak.
template <class Raw, class Owned>
void adoptAll(const std::vector<Raw*>& raw, std::vector<std::unique_ptr<Owned>>& owned) {
  try {
    owned.reserve(owned.size() + raw.size());
  } catch (...) {
    for (Raw* curve : raw) delete curve;
    throw;
  }
  for (Raw* curve : raw) owned.emplace_back(curve);
}

}  // namespace coilcurve_detail
