#include "modeler/geometry/coilcurve/GCNurbCurve.h"

#include <cmath>
#include <memory>
#include <new>
#include <utility>

#include "modeler/geometry/coilcurve/CoilMath.h"

using namespace coilcurve_detail;

GCNurbCurve::GCNurbCurve() : order(0), knotNum(0), pointNum(0), rational(false) {}

GCNurbCurve::GCNurbCurve(int order_, std::vector<GCPoint> controlPoints_,
                         std::vector<double> weights_, std::vector<double> knots_)
    : order(order_),
      controlPoints(std::move(controlPoints_)),
      weights(std::move(weights_)),
      knots(std::move(knots_)),
      knotNum(static_cast<int>(knots.size())),
      pointNum(static_cast<int>(controlPoints.size())),
      rational(!weights.empty()) {}

GCNurbCurve::GCNurbCurve(const GCNurbCurve& other) = default;
GCNurbCurve& GCNurbCurve::operator=(const GCNurbCurve& other) = default;
GCNurbCurve::~GCNurbCurve() = default;

GCCurve_Type GCNurbCurve::Type() const { return GCCurveNurbs; }
int GCNurbCurve::Order() const { return order; }
bool GCNurbCurve::Periodic() const { return false; }
bool GCNurbCurve::Rational() const { return rational; }
int GCNurbCurve::Dimension() const { return rational ? 4 : 3; }
int GCNurbCurve::KnotNum() const { return knotNum; }
std::vector<GCPoint> GCNurbCurve::ControlPoints() const { return controlPoints; }
std::vector<double> GCNurbCurve::Knots() const { return knots; }
std::vector<double> GCNurbCurve::WW() const { return weights; }

// The members are public, so the counts may disagree with the lists; an index
// outside a list reads as zero rather than past its end.
double GCNurbCurve::StartParam() const { return knots.empty() ? 0.0 : knots.front(); }
double GCNurbCurve::EndParam() const {
  if (knotNum < 1 || static_cast<size_t>(knotNum) > knots.size()) return 0.0;
  return knots[knotNum - 1];
}
GCPoint GCNurbCurve::Start() const {
  return controlPoints.empty() ? GCPoint() : controlPoints.front();
}
GCPoint GCNurbCurve::End() const {
  if (pointNum < 1 || static_cast<size_t>(pointNum) > controlPoints.size()) return GCPoint();
  return controlPoints[pointNum - 1];
}

namespace {

const GCUnitVector kUp(0.0, 0.0, 1.0);

// A clamped knot vector from its distinct values and their multiplicities.
std::vector<double> knotVector(const std::vector<double>& values,
                               const std::vector<int>& multiplicities) {
  std::vector<double> knots;
  for (size_t i = 0; i < values.size(); ++i)
    knots.insert(knots.end(), static_cast<size_t>(multiplicities[i]), values[i]);
  return knots;
}

// Height of a helix piece after u turns: z0 + p0·u + (Δp / 2)·u².
double heightAt(double z0, double pitch, double pitchStep, double u) {
  return z0 + pitch * u + (pitchStep / 2.0) * u * u;
}

}  // namespace

GCNurbCurve* GCNurbCurve::CreateVariablePitchHelixAsNurbs1(GCPoint start, GCPoint center,
                                                          double radius, double pitch,
                                                          double pitchStep, double& endPitch,
                                                          GCPoint& endPoint) {
  try {
    // The turn is the exact rational circle on a square of corner points: the
    // four quarter points and the four corners between them. Each quarter adds
    // its share of the height law, the corners sitting at the eighth turns.
    const double z0 = start.z;
    GCPoint p = start;
    std::vector<GCPoint> points;
    points.reserve(9);
    for (int c = 0; c <= 4; ++c) {
      const double u = c / 4.0;
      GCUnitVector t(kUp.Cross(GCUnitVector(p - center)));
      const double zQuarter = heightAt(z0, pitch, pitchStep, u);
      points.emplace_back(p.x, p.y, zQuarter);
      if (c < 4) {
        const GCPoint corner = p + scaled(t, radius);
        const double zCorner = zQuarter + (pitch + pitchStep * u) * 0.125 +
                               (pitchStep / 2.0) * 0.125 * 0.125;
        points.emplace_back(corner.x, corner.y, zCorner);
        t = GCUnitVector(kUp.Cross(t));
        p = corner + scaled(t, radius);
      }
    }
    const double h = std::sqrt(2.0) / 2.0;
    std::vector<double> weights{1.0, h, 1.0, h, 1.0, h, 1.0, h, 1.0};
    std::vector<double> knots = knotVector({0.0, 0.25, 0.5, 0.75, 1.0}, {3, 2, 2, 2, 3});
    const GCPoint last = points.back();
    auto* curve = new GCNurbCurve(3, std::move(points), std::move(weights), std::move(knots));
    endPitch = pitch + pitchStep;
    endPoint = last;
    return curve;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

GCNurbCurve* GCNurbCurve::CreateVariablePitchHelixAsNurbs2(GCPoint start, GCPoint center,
                                                          double angle, double pitch,
                                                          double pitchStep, double& endPitch,
                                                          GCPoint& endPoint) {
  try {
    const GCPoint turned = turnedAboutZ(start, center, angle);
    // Work in the plane z = 0; the heights come from the height law.
    const GCPoint s(start.x, start.y, 0.0);
    const GCPoint e(turned.x, turned.y, 0.0);
    const GCPoint c(center.x, center.y, 0.0);
    const GCVector chordBack = s - e;
    if (chordBack.IsZero()) return nullptr;  // no turn, or a whole one

    const GCVector rs = s - c;
    const GCVector re = e - c;
    const GCUnitVector b(re.Cross(kUp));  // the end tangent, pointing back
    const double rsLength = rs.Mag();
    const double q = b.Dot(rs) / rsLength;
    // Parallel end tangents (a half turn) never meet; a start on the axis
    // gives no direction at all.
    if (!(std::fabs(q) >= GC_ZERO_LENGTH)) return nullptr;

    // Where the tangents at the two ends meet: the corner of the arc.
    const double m = (chordBack.Dot(rs) / rsLength) / q;
    const GCPoint middle = e + scaled(b, m);

    // Weight of the corner: the cosine of half the arc angle, from the half
    // chord and the corner's distance from the chord's middle.
    const double h = (e - s).Mag() / 2.0;
    const GCPoint chordMiddle = s + scaled(GCUnitVector(e - s), h);
    const double d = (middle - chordMiddle).Mag();
    const double w = std::sqrt(h * h / (h * h + d * d));

    const double f = angle / kTwoPi;
    std::vector<GCPoint> points{
        GCPoint(s.x, s.y, start.z),
        GCPoint(middle.x, middle.y, heightAt(start.z, pitch, pitchStep, f / 2.0)),
        GCPoint(e.x, e.y, heightAt(start.z, pitch, pitchStep, f)),
    };
    const GCPoint last = points.back();
    auto* curve = new GCNurbCurve(3, std::move(points), std::vector<double>{1.0, w, 1.0},
                                  std::vector<double>{0.0, 0.0, 0.0, 1.0, 1.0, 1.0});
    endPitch = pitch + pitchStep * f;
    endPoint = last;
    return curve;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

GCNurbCurve* GCNurbCurve::CreateInterpolatedCurveNew(GCPoint loopPoint, GCPoint helixPoint,
                                                    GCCircle loop, GCPoint helixCenter,
                                                    double pitch, double angle,
                                                    bool sideReference, bool reverse) {
  try {
    // The helix through helixPoint continued by `angle`: its middle control
    // point lies on the helix tangent at helixPoint, seen along the axis.
    double unusedPitch = 0.0;
    GCPoint unusedEnd;
    std::unique_ptr<GCNurbCurve> reference(CreateVariablePitchHelixAsNurbs2(
        helixPoint, helixCenter, angle, pitch, 0.0, unusedPitch, unusedEnd));
    if (!reference) return nullptr;
    const GCPoint helixSide = reference->controlPoints[1];
    const double helixWeight = reference->weights[1];

    // A second point K of the loop circle; the corner is where the circle's
    // tangents at the loop point and at K meet.
    GCVector v = sideReference ? loop.dirZ.Cross(loop.dirX) : GCVector(loop.dirX);
    if (sideReference && reverse) v = negated(v);
    const double r = loop.radius;
    const GCPoint k = loop.center + scaled(v, r);
    const GCPoint chordMiddle = loopPoint * 0.5 + k * 0.5;
    const double e = (loop.center - chordMiddle).Mag();
    // K opposite the loop point: the tangents are parallel and meet nowhere.
    if (!(e >= GC_ZERO_LENGTH)) return nullptr;
    const GCUnitVector u(chordMiddle - loop.center);
    GCPoint corner = loop.center + scaled(u, r * r / e);
    if (sideReference) corner.z = helixSide.z;

    const double h = (chordMiddle - k).Mag();
    const double offset = r * r / e - e;
    const double loopWeight = std::sqrt(h * h / (h * h + offset * offset));

    // Two thirds of the quadratic weights the inner points stand for.
    std::vector<GCPoint> points;
    std::vector<double> weights;
    if (!reverse) {
      points = {loopPoint, corner, helixSide, helixPoint};
      weights = {1.0, 2.0 / 3.0 * loopWeight, 2.0 / 3.0 * helixWeight, 1.0};
    } else {
      points = {helixPoint, helixSide, corner, loopPoint};
      weights = {1.0, 2.0 / 3.0 * helixWeight, 2.0 / 3.0 * loopWeight, 1.0};
    }
    return new GCNurbCurve(4, std::move(points), std::move(weights),
                           std::vector<double>{0.0, 0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 1.0});
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

GCNurbCurve* GCNurbCurve::CreateInterpolatedCurve(GCPoint p0, GCPoint p1, GCUnitVector t0,
                                                 GCUnitVector t1) {
  // Parallel directions have no pair of closest points.
  if (t0.Cross(t1).IsZero() && !t0.IsZero() && !t1.IsZero()) return nullptr;
  try {
    // The inner control points are the closest points of the lines p0 + α·t0
    // and p1 + β·t1: their intersection when the lines meet.
    const GCVector d = p1 - p0;
    const double a = d.Dot(t0);
    const double b = -d.Dot(t1);
    const double c = t0.Dot(t1);
    const double alpha = (a + c * b) / (1.0 - c * c);
    const double beta = (b + c * a) / (1.0 - c * c);
    std::vector<GCPoint> points{p0, p0 + scaled(t0, alpha), p1 + scaled(t1, beta), p1};
    return new GCNurbCurve(4, std::move(points), std::vector<double>{1.0, 1.0, 1.0, 1.0},
                           std::vector<double>{0.0, 0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 1.0});
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
