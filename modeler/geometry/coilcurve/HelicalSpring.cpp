// Spring path builders of CoilCurve: the pitch-table chain of a compression
// spring and the two loop forms of an extension spring. Every spring lies in
// the same frame: axis = Z axis through the origin, a right-hand coil rising
// along +z. Curves are held by unique_ptr while a builder works, so a failure
// at any step deletes what was built; only a complete result is handed out.
#include <cmath>
#include <memory>
#include <new>
#include <utility>

#include "modeler/geometry/coilcurve/CoilCurve.h"
#include "modeler/geometry/coilcurve/CoilMath.h"

using namespace coilcurve_detail;

namespace {

using OwnedCurves = std::vector<std::unique_ptr<GCCurve>>;

bool isPositiveFinite(double value) { return std::isfinite(value) && value > 0.0; }

}  // namespace

std::vector<GCNurbCurve*> CoilCurve::CreateVariablePitchHelix(GCPoint center, GCPoint start,
                                                              double radius, double zFrom,
                                                              double zTo, double pitchFrom,
                                                              double pitchTo, GCPoint& end) {
  const double length = zTo - zFrom;
  if (!(length >= GC_ZERO_LENGTH) || !std::isfinite(length)) return {};

  // With the pitch changing linearly per turn, m turns at the mean pitch rise
  // p0·m + Δp·m²/2 = length exactly.
  const double meanPitch = (pitchFrom + pitchTo) / 2.0;
  const double turnCount = length / meanPitch;
  // A mean pitch of zero or below never reaches zTo (and would ask for
  // endless turns).
  if (!isPositiveFinite(meanPitch) || !isPositiveFinite(turnCount)) return {};
  const double wholeTurns = std::trunc(turnCount);
  const double pitchStep = (pitchTo - pitchFrom) / turnCount;

  try {
    std::vector<std::unique_ptr<GCNurbCurve>> pieces;
    GCPoint pieceEnd = start;
    GCPoint c = center;
    double pitch = pitchFrom;
    for (double turn = 0.0; turn < wholeTurns; turn += 1.0) {
      std::unique_ptr<GCNurbCurve> piece(GCNurbCurve::CreateVariablePitchHelixAsNurbs1(
          pieceEnd, c, radius, pitch, pitchStep, pitch, pieceEnd));
      if (!piece) return {};
      pieces.push_back(std::move(piece));
      c.z = pieceEnd.z;
    }

    // The rest of the last turn in up to four pieces, each less than a quarter
    // turn, so that every piece stays a well-shaped conic.
    const double rest = kTwoPi * turnCount - kTwoPi * wholeTurns;
    if (!(std::fabs(rest) < 1e-7 || std::fabs(rest) >= kTwoPi)) {
      const int count = rest < kPi / 2.0 ? 1 : rest < kPi ? 2 : rest < 1.5 * kPi ? 3 : 4;
      const double angle = rest / count;
      for (int i = 0; i < count; ++i) {
        std::unique_ptr<GCNurbCurve> piece(GCNurbCurve::CreateVariablePitchHelixAsNurbs2(
            pieceEnd, c, angle, pitch, pitchStep, pitch, pieceEnd));
        if (!piece) return {};
        pieces.push_back(std::move(piece));
        c.z = pieceEnd.z;
      }
    }
    std::vector<GCNurbCurve*> result = releaseAll<GCNurbCurve>(pieces);
    end = pieceEnd;
    return result;
  } catch (const std::bad_alloc&) {
    return {};
  }
}

std::vector<GCCurve*> CoilCurve::CreateCompositeHelixCurves(std::vector<double> heights,
                                                            std::vector<double> pitches,
                                                            GCPoint start, GCPoint center,
                                                            double radius) {
  // Every boundary needs its pitch; lists of different lengths are no table.
  if (heights.size() < 2 || pitches.size() != heights.size()) return {};
  try {
    OwnedCurves chain;
    GCPoint s = start;
    GCPoint c = center;
    for (size_t i = 0; i + 1 < heights.size(); ++i) {
      if (pitches[i + 1] == pitches[i]) {
        // A constant section must rise, at a pitch that turns it upwards.
        const double length = heights[i + 1] - heights[i];
        if (!(length >= GC_ZERO_LENGTH) || !std::isfinite(length) ||
            !isPositiveFinite(pitches[i]))
          return {};
        auto helix = std::make_unique<CoilCurve>(s, c, GCZAxis, pitches[i], radius, length);
        s = helix->End();
        chain.push_back(std::move(helix));
      } else {
        std::vector<GCNurbCurve*> pieces = CreateVariablePitchHelix(
            c, s, radius, heights[i], heights[i + 1], pitches[i], pitches[i + 1], s);
        if (pieces.empty()) return {};
        adoptAll(pieces, chain);
      }
      c.z = s.z;  // the centre stays level with the running start
    }
    return releaseAll<GCCurve>(chain);
  } catch (const std::bad_alloc&) {
    return {};
  }
}

bool CoilCurve::HelicalSpring1(const StructHelicalSpringData* data, bool variant,
                               GCCurve** coilCircle, std::vector<double>& heights,
                               std::vector<double>& pitches, HelicalSpringResult& result,
                               std::vector<GCCurve*>& endCuts) {
  if (data == nullptr || coilCircle == nullptr) return false;
  try {
    const double d = data->wireDiameter;
    const double D = data->meanDiameter;
    const double n = data->activeCoils;
    const double H0 = data->freeLength;
    const double R = D / 2.0;
    const GCPoint s = GCOrigin + scaled(GCXAxis, R);

    *coilCircle = new GCCircle(GCOrigin, GCXAxis, GCZAxis, R);

    // Closed end coils at a pitch just above the wire diameter; the variant
    // closes them tighter and spreads the change of pitch over k times the
    // length.
    const double k = variant ? 4.0 : 1.0;
    const double gap = variant ? 0.005 * d : 0.015 * d;
    const double endPitch = d + gap;
    const double t = (H0 - 2.0 * d) / n;
    const double a = t / (8.0 / k);  // transition length

    std::vector<double> h(6);
    h[0] = 0.0;
    h[1] = d;
    h[2] = a + h[1];
    h[3] = h[2] + H0 - t / (4.0 / k) - 2.0 * d;
    h[4] = a + h[3];
    h[5] = h[4] + d;
    const double bodyPitch = (H0 - t / (4.0 / k) - 2.0 * d) / n;
    std::vector<double> p{endPitch, endPitch, bodyPitch, bodyPitch, endPitch, endPitch};
    heights = h;
    pitches = p;

    std::vector<GCCurve*> rawPath = CreateCompositeHelixCurves(h, p, s, GCOrigin, R);
    if (rawPath.empty()) return false;
    OwnedCurves path;
    adoptAll(rawPath, path);

    // The wire section at the start, in the plane y = 0.
    auto profile = std::make_unique<GCCircle>(s, GCXAxis, GCNegYAxis, d / 2.0);

    // Two rectangles beyond the ends, 1.5 D wide and H0 / 4 deep: the flat
    // end cuts.
    OwnedCurves cuts;
    const double halfWidth = 0.75 * D;
    const double depth = H0 / 4.0;
    for (const double level : {0.0, H0}) {
      const double beyond = level == 0.0 ? -depth : depth;
      const GCPoint A(-halfWidth, 0.0, level);
      const GCPoint B(halfWidth, 0.0, level);
      const GCPoint B2 = B + GCVector(0.0, 0.0, beyond);
      const GCPoint A2 = A + GCVector(0.0, 0.0, beyond);
      cuts.push_back(std::make_unique<GCSegment>(A, B));
      cuts.push_back(std::make_unique<GCSegment>(B, B2));
      cuts.push_back(std::make_unique<GCSegment>(B2, A2));
      cuts.push_back(std::make_unique<GCSegment>(A2, A));
    }

    std::vector<GCCurve*> cutList = releaseAll<GCCurve>(cuts);
    std::vector<GCCurve*> pathList;
    try {
      pathList = releaseAll<GCCurve>(path);
    } catch (...) {
      for (GCCurve* cut : cutList) delete cut;
      throw;
    }
    endCuts = std::move(cutList);
    result = HelicalSpringResult(profile.release(), std::move(pathList));
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

namespace {

// The ends of an extension spring: a loop arc, the transition from it to the
// helix, the helix, the transition to the top loop and the top loop arc. Hands
// out (profile, path) only when every piece was built.
bool handOutExtensionSpring(std::unique_ptr<GCArc> bottomLoop,
                            std::unique_ptr<GCNurbCurve> bottomTransition,
                            std::unique_ptr<CoilCurve> helix,
                            std::unique_ptr<GCNurbCurve> topTransition,
                            std::unique_ptr<GCArc> topLoop, double profileRadius,
                            HelicalSpringResult& result) {
  if (!bottomTransition || !topTransition) return false;
  auto profile = std::make_unique<GCCircle>(bottomLoop->Start(), GCXAxis, GCZAxis, profileRadius);
  std::vector<GCCurve*> path;
  path.reserve(5);
  path.push_back(bottomLoop.release());
  path.push_back(bottomTransition.release());
  path.push_back(helix.release());
  path.push_back(topTransition.release());
  path.push_back(topLoop.release());
  result = HelicalSpringResult(profile.release(), std::move(path));
  return true;
}

}  // namespace

bool CoilCurve::HelicalSpring2(const StructHelicalSpringData* data, bool variant,
                               HelicalSpringResult& result) {
  if (data == nullptr) return false;
  if (variant) return Helical(data, result);
  try {
    const double d = data->wireDiameter;
    const double D = data->meanDiameter;
    const double n = data->activeCoils;
    const double R = D / 2.0;
    // The loops are cut 1.5 d off the coil's level, which needs 1.5 d ≤ R;
    // thicker wire leaves the arcsine without a value.
    if (!isPositiveFinite(R) || !(1.5 * d <= R)) return false;
    const double gamma = std::asin(1.5 * d / R);
    const double H = data->freeLength - D + d;
    // The helix makes n − γ/π turns; a pitch of zero or below is no spring.
    const double pitch = H / (n - gamma / kPi);
    if (!isPositiveFinite(pitch)) return false;

    GCPoint c = GCOrigin;
    const GCPoint s(R, 0.0, 0.0);
    GCPoint r = turnedAboutZ(s, c, -gamma);
    r.z = c.z;

    auto helix = std::make_unique<CoilCurve>(s, c, GCZAxis, pitch, R, H);

    // Bottom loop: a vertical circle of the coil radius whose plane holds the
    // axis, turned γ back from the helix start.
    const GCUnitVector e(r - c);
    const GCUnitVector m(e.Cross(GCZAxis));
    const GCCircle bottomCircle(c, e, m, R);
    const double farSide = std::sqrt(R * R - (0.1 * D) * (0.1 * D));
    const double nearSide = std::sqrt(R * R - (1.5 * d) * (1.5 * d));
    auto bottomLoop = std::make_unique<GCArc>(
        bottomCircle, c + scaled(e, -farSide) + scaled(GCZAxis, -0.1 * D),
        c + scaled(e, nearSide) + scaled(GCZAxis, -1.5 * d));
    std::unique_ptr<GCNurbCurve> bottomTransition(GCNurbCurve::CreateInterpolatedCurveNew(
        bottomLoop->End(), helix->Start(), bottomCircle, c, pitch, -gamma, false, false));

    // Top loop: the same, γ on from the helix end, at the helix's top.
    c.z = H;
    GCPoint r2 = turnedAboutZ(helix->End(), c, gamma);
    r2.z = c.z;
    const GCUnitVector e2(r2 - c);
    const GCUnitVector m2(e2.Cross(GCZAxis));
    const GCCircle topCircle(c, e2, m2, R);
    auto topLoop = std::make_unique<GCArc>(
        topCircle, c + scaled(e2, nearSide) + scaled(GCZAxis, 1.5 * d),
        c + scaled(e2, -farSide) + scaled(GCZAxis, 0.1 * D));
    std::unique_ptr<GCNurbCurve> topTransition(GCNurbCurve::CreateInterpolatedCurveNew(
        topLoop->Start(), helix->End(), topCircle, c, pitch, gamma, false, true));

    // The profile is slightly thinner than the wire.
    return handOutExtensionSpring(std::move(bottomLoop), std::move(bottomTransition),
                                  std::move(helix), std::move(topTransition),
                                  std::move(topLoop), 0.9 * d / 2.0, result);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool CoilCurve::Helical(const StructHelicalSpringData* data, HelicalSpringResult& result) {
  if (data == nullptr) return false;
  try {
    const double d = data->wireDiameter;
    const double D = data->meanDiameter;
    const double R = D / 2.0;
    const double H = d + data->freeLength - 4.0 * R;
    const double pitch = H / data->activeCoils;
    const double w = D / 4.0;
    // A pitch of zero or below is no spring.
    if (!isPositiveFinite(R) || !isPositiveFinite(pitch)) return false;

    GCPoint c = GCOrigin;
    const GCPoint q(R, 0.0, 0.0);
    const GCPoint a = turnedAboutZ(q, c, kPi / 2.0);

    auto helix = std::make_unique<CoilCurve>(a, c, GCZAxis, pitch, R, H);

    // Bottom loop: a vertical circle through the x axis side, its centre
    // R + d/2 below the helix start.
    const GCUnitVector e(q - c);
    const GCUnitVector m(e.Cross(GCZAxis));
    c.z = c.z - (R + d / 2.0);
    const GCCircle bottomCircle(c, e, m, R);
    const double cut = std::sqrt(R * R - w * w);
    auto bottomLoop = std::make_unique<GCArc>(
        bottomCircle, c + scaled(e, -cut) + scaled(GCZAxis, w), c + scaled(e, R));
    std::unique_ptr<GCNurbCurve> bottomTransition(GCNurbCurve::CreateInterpolatedCurveNew(
        bottomLoop->End(), helix->Start(), bottomCircle, c, pitch, -kPi / 2.0, true, false));

    // Top loop: a quarter turn on from the helix end, R + d/2 above it.
    c.z = H + R + d / 2.0;
    GCPoint q2 = turnedAboutZ(helix->End(), c, kPi / 2.0);
    q2.z = c.z;
    const GCUnitVector e2(q2 - c);
    const GCUnitVector m2(e2.Cross(GCZAxis));
    const GCCircle topCircle(c, e2, m2, R);
    auto topLoop = std::make_unique<GCArc>(topCircle, c + scaled(e2, R),
                                           c + scaled(e2, -cut) + scaled(GCZAxis, -w));
    std::unique_ptr<GCNurbCurve> topTransition(GCNurbCurve::CreateInterpolatedCurveNew(
        topLoop->Start(), helix->End(), topCircle, c, pitch, kPi / 2.0, true, true));

    return handOutExtensionSpring(std::move(bottomLoop), std::move(bottomTransition),
                                  std::move(helix), std::move(topTransition),
                                  std::move(topLoop), 0.85 * d / 2.0, result);
  } catch (const std::bad_alloc&) {
    return false;
  }
}
