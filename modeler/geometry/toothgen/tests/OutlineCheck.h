// Independent checks of the outlines that the toothgen builders hand out:
// closure, simplicity, symmetry and tangency, worked out from the curves'
// own fields without the library's construction routines.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "modeler/geometry/toothgen/toothgen.h"

namespace toothtest {

// Deletes the curves of a list at the end of a test (through the virtual
// destructor, as the library's callers do).
struct OwnedCurves {
  std::vector<GCurve*> list;
  OwnedCurves() = default;
  OwnedCurves(const OwnedCurves&) = delete;
  OwnedCurves& operator=(const OwnedCurves&) = delete;
  OwnedCurves(OwnedCurves&& other) noexcept : list(std::move(other.list)) { other.list.clear(); }
  OwnedCurves& operator=(OwnedCurves&&) = delete;
  ~OwnedCurves() {
    for (GCurve* c : list) delete c;
  }
  std::size_t size() const { return list.size(); }
  GCurve* operator[](std::size_t i) const { return list[i]; }
};

// Plain vector algebra on points, independent of the library's operators.
struct V3 {
  double x = 0, y = 0, z = 0;
};
V3 v3(const GPoint& p);
V3 v3(const GVector& v);
V3 operator-(V3 a, V3 b);
V3 operator+(V3 a, V3 b);
V3 operator*(V3 a, double f);
double dot(V3 a, V3 b);
V3 cross(V3 a, V3 b);
double norm(V3 a);
double dist(const GPoint& a, const GPoint& b);

// Sweep of an arc in radians, counter-clockwise about its axis from start
// to end, in [0, 2 pi).
double ccwSweep(const GArc& arc);
// Point of the arc at the fraction t of its counter-clockwise sweep.
V3 arcPoint(const GArc& arc, double t);
// Unit tangent of a curve at its start (atStart) or end, pointing along
// start -> end.
V3 tangentAt(const GCurve* c, bool atStart);

// Each end point is shared by exactly two curves and the curves chain into
// one loop.
::testing::AssertionResult isClosedLoop(const std::vector<GCurve*>& curves, double tol = 1e-9);
// The loop sampled in traversal order (arcs counter-clockwise about their
// axes) is a simple polygon in the plane with the given normal.
::testing::AssertionResult isSimpleLoop(const std::vector<GCurve*>& curves, V3 normal,
                                        int samplesPerCurve = 60);
// Every curve's mirror image across the line (point, direction) is a curve of
// the list (same circle or segment, same end points, same side of bulge).
::testing::AssertionResult isMirrorSymmetric(const std::vector<GCurve*>& curves, V3 linePoint,
                                             V3 lineDir, double tol = 1e-9);
// Two circles touch: centre distance equals the sum or difference of radii.
::testing::AssertionResult touches(const GCircle& a, const GCircle& b, double tol = 1e-9);
// The curves are tangent-continuous where they meet (a's end or start at
// b's start or end).
::testing::AssertionResult smoothJoint(const GCurve* a, const GCurve* b, double tol = 1e-9);

// Every coordinate of every curve is finite.
bool allFinite(const std::vector<GCurve*>& curves);

}  // namespace toothtest
