// Spring path builders: pitch tables, chains, end cuts and the extension
// spring loops, checked for continuity, turns and finite results.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "modeler/geometry/coilcurve/CoilCurve.h"
#include "modeler/geometry/coilcurve/tests/curve_check.h"

using namespace coiltest;

namespace {

void expectPoint(P3 p, double x, double y, double z, double tol = 1e-9) {
  EXPECT_NEAR(p.x, x, tol);
  EXPECT_NEAR(p.y, y, tol);
  EXPECT_NEAR(p.z, z, tol);
}

void expectList(const std::vector<double>& got, const std::vector<double>& want, double tol) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], tol) << "entry " << i;
}

// Each curve starts where the one before ended.
void expectContinuous(const std::vector<GCCurve*>& path, double tol = 1e-9) {
  for (size_t i = 1; i < path.size(); ++i)
    EXPECT_LT(dist(curveEnd(*path[i - 1]), curveStart(*path[i])), tol) << "joint " << i;
}

// Angle swept about the z axis along a helix path: each curve's share comes
// from sampling it (NURBS) or from its turns (helix).
double sweptTurns(const std::vector<GCCurve*>& path) {
  double total = 0;
  for (const GCCurve* c : path) {
    if (c->Type() == GCCurveHelix) {
      total += static_cast<const CoilCurve*>(c)->turns;
    } else if (c->Type() == GCCurveNurbs) {
      const auto& n = *static_cast<const GCNurbCurve*>(c);
      P3 last = evalNurbs(n, 0);
      for (int i = 1; i <= 200; ++i) {
        const P3 p = evalNurbs(n, i / 200.0);
        double step = std::atan2(p.y, p.x) - std::atan2(last.y, last.x);
        while (step < -kPi) step += 2 * kPi;
        while (step > kPi) step -= 2 * kPi;
        total += step / (2 * kPi);
        last = p;
      }
    }
  }
  return total;
}

// Every evaluated point of the chain lies on the coil's cylinder.
void expectOnCylinder(const std::vector<GCCurve*>& path, double R) {
  for (const GCCurve* c : path) {
    if (c->Type() == GCCurveHelix) {
      const auto& h = *static_cast<const CoilCurve*>(c);
      EXPECT_NEAR(std::hypot(h.start.x, h.start.y), R, 1e-9);
      EXPECT_NEAR(std::hypot(h.end.x, h.end.y), R, 1e-9);
      EXPECT_EQ(h.radius, R);
    } else {
      ASSERT_EQ(c->Type(), GCCurveNurbs);
      const auto& n = *static_cast<const GCNurbCurve*>(c);
      for (int i = 0; i <= 40; ++i) {
        const P3 p = evalNurbs(n, i / 40.0);
        EXPECT_NEAR(std::hypot(p.x, p.y), R, 1e-9);
      }
    }
  }
}

std::vector<GCCurve_Type> kinds(const std::vector<GCCurve*>& path) {
  std::vector<GCCurve_Type> k;
  for (const GCCurve* c : path) k.push_back(c->Type());
  return k;
}

}  // namespace

TEST(VariablePitchHelix, WholeTurnsOnly) {
  GCPoint end;
  CurveList pieces(CoilCurve::CreateVariablePitchHelix(GCPoint(0, 0, 0), GCPoint(10, 0, 0), 10,
                                                       0, 8, 3, 5, end));
  ASSERT_EQ(pieces.curves.size(), 2u);
  for (GCCurve* c : pieces.curves)
    EXPECT_EQ(static_cast<GCNurbCurve*>(c)->controlPoints.size(), 9u);
  expectPoint(p3(end), 10, 0, 8);
  expectContinuous(pieces.curves);
  // The pitch runs from 3 to 5: heights of the joint follow the height law.
  const double m = 2, dp = (5 - 3) / m;
  EXPECT_NEAR(curveEnd(*pieces.curves[0]).z, 3 + dp / 2, 1e-12);
}

TEST(VariablePitchHelix, TwoAndAHalfTurnsEndInThreeThirds) {
  GCPoint end;
  CurveList pieces(CoilCurve::CreateVariablePitchHelix(GCPoint(0, 0, 0), GCPoint(10, 0, 0), 10,
                                                       0, 10, 3, 5, end));
  ASSERT_EQ(pieces.curves.size(), 5u);
  for (size_t i = 0; i < 5; ++i)
    EXPECT_EQ(static_cast<GCNurbCurve*>(pieces.curves[i])->controlPoints.size(), i < 2 ? 9u : 3u);
  // Each of the last three turns π/3: their corner weight is cos(π/6).
  for (size_t i = 2; i < 5; ++i)
    EXPECT_NEAR(static_cast<GCNurbCurve*>(pieces.curves[i])->weights[1], std::cos(kPi / 6), 1e-9);
  expectPoint(p3(end), -10, 0, 10);
  expectContinuous(pieces.curves);
  expectOnCylinder(pieces.curves, 10);
  EXPECT_NEAR(sweptTurns(pieces.curves), 2.5, 1e-9);
}

TEST(VariablePitchHelix, RejectsSectionsThatCannotRise) {
  struct Case {
    double zFrom, zTo, pitchFrom, pitchTo;
  };
  const Case cases[] = {
      {0, 0, 1, 2},                   // no length
      {5, 4, 1, 2},                   // negative length
      {0, 1e-10, 1, 2},               // shorter than the tolerance
      {0, 10, 1, -1},                 // mean pitch zero: endless turns
      {0, 10, -3, 1},                 // mean pitch below zero
      {0, NAN, 1, 2},
      {0, 10, NAN, 2},
      {0, INFINITY, 1, 2},
  };
  for (const Case& c : cases) {
    GCPoint end(7, 7, 7);
    CurveList pieces(CoilCurve::CreateVariablePitchHelix(
        GCPoint(0, 0, 0), GCPoint(10, 0, 0), 10, c.zFrom, c.zTo, c.pitchFrom, c.pitchTo, end));
    EXPECT_TRUE(pieces.curves.empty()) << c.zFrom << " " << c.zTo << " " << c.pitchFrom;
    EXPECT_EQ(end.x, 7);
  }
}

TEST(CompositeHelix, ConstantAndChangingSections) {
  CurveList chain(CoilCurve::CreateCompositeHelixCurves({0, 2, 6, 10}, {2, 2, 4, 4},
                                                        GCPoint(3, 0, 0), GCPoint(0, 0, 0), 3));
  // [helix 1 turn] [changing: 4 / 3 turns] [helix 1 turn]
  ASSERT_GE(chain.curves.size(), 3u);
  EXPECT_EQ(chain.curves.front()->Type(), GCCurveHelix);
  EXPECT_EQ(chain.curves.back()->Type(), GCCurveHelix);
  for (size_t i = 1; i + 1 < chain.curves.size(); ++i)
    EXPECT_EQ(chain.curves[i]->Type(), GCCurveNurbs);
  expectContinuous(chain.curves);
  expectOnCylinder(chain.curves, 3);
  EXPECT_NEAR(sweptTurns(chain.curves), 1 + 4.0 / 3.0 + 1, 1e-9);
  EXPECT_NEAR(curveEnd(*chain.curves.back()).z, 10, 1e-12);
  // Each helix's centre is level with its start.
  const auto* last = static_cast<const CoilCurve*>(chain.curves.back());
  EXPECT_EQ(last->center.z, last->start.z);
}

TEST(CompositeHelix, BadTablesGiveNothing) {
  struct Case {
    std::vector<double> heights, pitches;
  };
  const Case cases[] = {
      {{0}, {1}},                     // no section
      {{0, 1, 2}, {1, 1}},            // a boundary without a pitch
      {{0, 1, 2}, {1, 1, 1, 1}},      // a pitch without a boundary
      {{0, 1, 1, 2}, {1, 1, 1, 1}},   // a constant section of no length
      {{0, 1, 3}, {1, 1, -1}},        // changing section fails after a helix
      {{0, 1, 3}, {1, 1, 1}},         // (valid: control)
      {{0, 2}, {0, 0}},               // zero pitch
      {{0, 2}, {-1, -1}},             // pitch turning downwards
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    CurveList chain(CoilCurve::CreateCompositeHelixCurves(c.heights, c.pitches,
                                                          GCPoint(1, 0, 0), GCPoint(0, 0, 0), 1));
    EXPECT_EQ(chain.curves.empty(), i != 5) << "case " << i;
  }
}

TEST(CompressionSpring, PitchTableAndChain) {
  const StructHelicalSpringData data{1, 10, 5, 30};
  SpringOut out;
  out.heights = {99};
  ASSERT_TRUE(CoilCurve::HelicalSpring1(&data, false, &out.coilCircle, out.heights, out.pitches,
                                        out.result, out.endCuts));
  expectList(out.heights, {0, 1, 1.7, 28.3, 29, 30}, 1e-12);
  expectList(out.pitches, {1.015, 1.015, 5.32, 5.32, 1.015, 1.015}, 1e-12);

  const auto& path = out.result.second;
  EXPECT_EQ(kinds(path), (std::vector<GCCurve_Type>{GCCurveHelix, GCCurveNurbs, GCCurveHelix,
                                                    GCCurveNurbs, GCCurveHelix}));
  EXPECT_EQ(static_cast<GCNurbCurve*>(path[1])->controlPoints.size(), 3u);
  const auto* body = static_cast<const CoilCurve*>(path[2]);
  EXPECT_NEAR(body->turns, 5, 1e-12);
  EXPECT_NEAR(body->pitch, 5.32, 1e-12);
  EXPECT_NEAR(body->end.z - body->start.z, 26.6, 1e-12);
  // The closed end coils make d / (d + gap) turns.
  EXPECT_NEAR(static_cast<const CoilCurve*>(path[0])->turns, 1 / 1.015, 1e-12);

  const P3 first = curveStart(*path.front());
  expectPoint(first, 5, 0, 0);
  EXPECT_NEAR(curveEnd(*path.back()).z, 30, 1e-9);
  expectContinuous(path);
  expectOnCylinder(path, 5);

  // Sum of the piece heights is the section length.
  double rise = 0;
  for (const GCCurve* c : path) rise += curveEnd(*c).z - curveStart(*c).z;
  EXPECT_NEAR(rise, 30, 1e-9);

  ASSERT_EQ(out.coilCircle->Type(), GCCurveCircle);
  const auto* coil = static_cast<const GCCircle*>(out.coilCircle);
  EXPECT_EQ(coil->radius, 5);
  expectPoint(p3(coil->dirZ), 0, 0, 1);
  ASSERT_EQ(out.result.first->Type(), GCCurveCircle);
  const auto* profile = static_cast<const GCCircle*>(out.result.first);
  expectPoint(p3(profile->center), 5, 0, 0);
  expectPoint(p3(profile->dirZ), 0, -1, 0);
  EXPECT_EQ(profile->radius, 0.5);
}

TEST(CompressionSpring, VariantSpreadsTheTransitions) {
  const StructHelicalSpringData data{1, 10, 5, 30};
  SpringOut out;
  ASSERT_TRUE(CoilCurve::HelicalSpring1(&data, true, &out.coilCircle, out.heights, out.pitches,
                                        out.result, out.endCuts));
  expectList(out.heights, {0, 1, 3.8, 26.2, 29, 30}, 1e-12);
  expectList(out.pitches, {1.005, 1.005, 4.48, 4.48, 1.005, 1.005}, 1e-12);
  const auto& path = out.result.second;
  // Each transition: one nine-point turn and one partial piece.
  EXPECT_EQ(kinds(path), (std::vector<GCCurve_Type>{GCCurveHelix, GCCurveNurbs, GCCurveNurbs,
                                                    GCCurveHelix, GCCurveNurbs, GCCurveNurbs,
                                                    GCCurveHelix}));
  EXPECT_EQ(static_cast<GCNurbCurve*>(path[1])->controlPoints.size(), 9u);
  EXPECT_EQ(static_cast<GCNurbCurve*>(path[2])->controlPoints.size(), 3u);
  EXPECT_NEAR(static_cast<const CoilCurve*>(path[3])->turns, 5, 1e-12);
  expectContinuous(path);
  expectOnCylinder(path, 5);
  EXPECT_NEAR(curveEnd(*path.back()).z, 30, 1e-9);
  // Transition 2.8 long at a mean pitch of 2.7425: about 1.021 turns, and its
  // pieces rise by exactly the section length.
  EXPECT_NEAR(sweptTurns({path[1], path[2]}), 2.8 / 2.7425, 1e-9);
  EXPECT_NEAR(curveEnd(*path[2]).z - curveStart(*path[1]).z, 2.8, 1e-12);
  EXPECT_NEAR(curveEnd(*path[5]).z - curveStart(*path[4]).z, 2.8, 1e-12);
}

TEST(CompressionSpring, DirectionsMatchAtEveryJoint) {
  for (bool variant : {false, true}) {
    SCOPED_TRACE(variant);
    const StructHelicalSpringData data{1.5, 12, 7.5, 45};
    SpringOut out;
    ASSERT_TRUE(CoilCurve::HelicalSpring1(&data, variant, &out.coilCircle, out.heights,
                                          out.pitches, out.result, out.endCuts));
    const auto& path = out.result.second;
    for (size_t i = 1; i < path.size(); ++i) {
      const P3 a = curveEndDir(*path[i - 1]), b = curveStartDir(*path[i]);
      // Seen along the axis the path turns smoothly.
      EXPECT_LT(angleDeg({a.x, a.y, 0}, {b.x, b.y, 0}), 1e-3) << "joint " << i;
      // In space the slopes differ a little: the heights of a conic piece
      // are spread evenly over its parameter, not over its angle, so its end
      // slope is that of the exact helix times (θ/2) / tan(θ/2).
      EXPECT_LT(angleDeg(a, b), 3.0) << "joint " << i;
      EXPECT_GT(a.z, 0);
      EXPECT_GT(b.z, 0);
    }
    EXPECT_NEAR(curveEnd(*path.back()).z, 45, 1e-9);
  }
}

TEST(CompressionSpring, EndCutRectangles) {
  const StructHelicalSpringData data{1, 10, 5, 30};
  SpringOut out;
  ASSERT_TRUE(CoilCurve::HelicalSpring1(&data, false, &out.coilCircle, out.heights, out.pitches,
                                        out.result, out.endCuts));
  ASSERT_EQ(out.endCuts.size(), 8u);
  const double want[8][2][3] = {
      {{-7.5, 0, 0}, {7.5, 0, 0}},       {{7.5, 0, 0}, {7.5, 0, -7.5}},
      {{7.5, 0, -7.5}, {-7.5, 0, -7.5}}, {{-7.5, 0, -7.5}, {-7.5, 0, 0}},
      {{-7.5, 0, 30}, {7.5, 0, 30}},     {{7.5, 0, 30}, {7.5, 0, 37.5}},
      {{7.5, 0, 37.5}, {-7.5, 0, 37.5}}, {{-7.5, 0, 37.5}, {-7.5, 0, 30}}};
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(out.endCuts[i]->Type(), GCCurveSegment);
    expectPoint(curveStart(*out.endCuts[i]), want[i][0][0], want[i][0][1], want[i][0][2]);
    expectPoint(curveEnd(*out.endCuts[i]), want[i][1][0], want[i][1][1], want[i][1][2]);
  }
}

TEST(CompressionSpring, FailureKeepsResultButHandsOutTheCoilCircle) {
  // H0 = 2d leaves the transitions no length.
  const StructHelicalSpringData data{1, 10, 5, 2};
  SpringOut out;
  EXPECT_FALSE(CoilCurve::HelicalSpring1(&data, false, &out.coilCircle, out.heights, out.pitches,
                                         out.result, out.endCuts));
  ASSERT_NE(out.coilCircle, nullptr);  // set before the chain failed; ours to delete
  EXPECT_EQ(out.heights.size(), 6u);
  EXPECT_EQ(out.result.first, nullptr);
  EXPECT_TRUE(out.result.second.empty());
  EXPECT_TRUE(out.endCuts.empty());
}

TEST(CompressionSpring, NullArgumentsChangeNothing) {
  const StructHelicalSpringData data{1, 10, 5, 30};
  SpringOut out;
  out.heights = {1, 2};
  EXPECT_FALSE(CoilCurve::HelicalSpring1(nullptr, false, &out.coilCircle, out.heights,
                                         out.pitches, out.result, out.endCuts));
  EXPECT_FALSE(CoilCurve::HelicalSpring1(&data, false, nullptr, out.heights, out.pitches,
                                         out.result, out.endCuts));
  EXPECT_EQ(out.coilCircle, nullptr);
  EXPECT_EQ(out.heights, (std::vector<double>{1, 2}));
  EXPECT_EQ(out.result.first, nullptr);
  EXPECT_FALSE(CoilCurve::HelicalSpring2(nullptr, false, out.result));
  EXPECT_FALSE(CoilCurve::HelicalSpring2(nullptr, true, out.result));
  EXPECT_FALSE(CoilCurve::Helical(nullptr, out.result));
  EXPECT_EQ(out.result.first, nullptr);
}

TEST(ExtensionSpring, LoopsAndHelix) {
  const StructHelicalSpringData data{1, 10, 10, 50};
  SpringOut out;
  ASSERT_TRUE(CoilCurve::HelicalSpring2(&data, false, out.result));
  const auto& path = out.result.second;
  ASSERT_EQ(kinds(path), (std::vector<GCCurve_Type>{GCCurveArc, GCCurveNurbs, GCCurveHelix,
                                                    GCCurveNurbs, GCCurveArc}));
  const auto* helix = static_cast<const CoilCurve*>(path[2]);
  const double gamma = std::asin(0.3);
  EXPECT_NEAR(gamma, 0.304693, 5e-7);
  EXPECT_NEAR(helix->pitch, 4.140154, 5e-7);
  EXPECT_NEAR(helix->turns, 9.903013, 5e-7);
  EXPECT_NEAR(helix->end.z - helix->start.z, 41, 1e-12);
  expectPoint(p3(helix->start), 5, 0, 0);

  const auto* bottom = static_cast<const GCArc*>(path[0]);
  EXPECT_NEAR(std::hypot(bottom->start.x, bottom->start.y), 4.898979, 5e-7);
  EXPECT_NEAR(std::hypot(bottom->end.x, bottom->end.y), 4.769696, 5e-7);
  EXPECT_NEAR(bottom->start.z, -1, 1e-12);
  EXPECT_NEAR(bottom->end.z, -1.5, 1e-12);
  // The loop's plane holds the axis, turned γ back from the helix start.
  expectPoint(p3(bottom->circle.dirX), std::cos(-gamma), std::sin(-gamma), 0);
  const auto* top = static_cast<const GCArc*>(path[4]);
  EXPECT_NEAR(top->circle.center.z, 41, 1e-12);

  // Both loop arcs lie on their circles; in their positive sense the bottom
  // loop leaves the coil downwards, the top loop upwards.
  for (const GCArc* arc : {bottom, top}) {
    const GCCircle& c = arc->circle;
    EXPECT_NEAR(arc->start.DistanceTo(c.center), c.radius, 1e-9);
    EXPECT_NEAR(arc->end.DistanceTo(c.center), c.radius, 1e-9);
    EXPECT_NEAR((arc->start - c.center).Dot(c.dirZ), 0, 1e-9);
  }
  EXPECT_LT(bottom->StartTangent().z, 0);
  EXPECT_GT(top->StartTangent().z, 0);

  expectContinuous(path);
  // The loops join the transitions along the circle, the transitions join
  // the helix along it seen from above.
  const P3 a = curveEndDir(*path[0]), b = curveStartDir(*path[1]);
  EXPECT_LT(angleDeg(a, b), 1e-3);
  const P3 c = curveStartDir(*path[4]), d = curveEndDir(*path[3]);
  EXPECT_LT(angleDeg(c, d), 1e-3);
  for (int joint : {2, 3}) {
    P3 e = curveEndDir(*path[joint - 1]), f = curveStartDir(*path[joint]);
    e.z = f.z = 0;
    EXPECT_LT(angleDeg(e, f), 1e-3) << joint;
  }

  ASSERT_EQ(out.result.first->Type(), GCCurveCircle);
  const auto* profile = static_cast<const GCCircle*>(out.result.first);
  EXPECT_NEAR(profile->radius, 0.45, 1e-12);
  expectPoint(p3(profile->center), p3(bottom->start).x, p3(bottom->start).y, -1);
  expectPoint(p3(profile->dirZ), 0, 0, 1);
}

TEST(ExtensionSpring, SecondLoopForm) {
  const StructHelicalSpringData data{1, 10, 10, 50};
  for (bool viaVariant : {false, true}) {
    SCOPED_TRACE(viaVariant);
    SpringOut out;
    ASSERT_TRUE(viaVariant ? CoilCurve::HelicalSpring2(&data, true, out.result)
                           : CoilCurve::Helical(&data, out.result));
    const auto& path = out.result.second;
    ASSERT_EQ(kinds(path), (std::vector<GCCurve_Type>{GCCurveArc, GCCurveNurbs, GCCurveHelix,
                                                      GCCurveNurbs, GCCurveArc}));
    const auto* helix = static_cast<const CoilCurve*>(path[2]);
    expectPoint(p3(helix->start), 0, 5, 0);
    EXPECT_NEAR(helix->pitch, 3.1, 1e-12);
    EXPECT_NEAR(helix->end.z, 31, 1e-12);
    const auto* bottom = static_cast<const GCArc*>(path[0]);
    const auto* top = static_cast<const GCArc*>(path[4]);
    EXPECT_NEAR(bottom->circle.center.z, -5.5, 1e-12);
    EXPECT_NEAR(top->circle.center.z, 36.5, 1e-12);
    EXPECT_NEAR(static_cast<const GCCircle*>(out.result.first)->radius, 0.425, 1e-12);
    expectContinuous(path);
    for (const GCCurve* c : path) EXPECT_TRUE(allFinite(*c));
  }
}

TEST(Springs, InvalidDesignsFailWithoutHandingOutAnything) {
  struct Case {
    const char* what;
    StructHelicalSpringData data;
  };
  // For the compression spring: free length of two wires, no coils, body
  // pitch of zero (n = 1/4 for the plain form), and values that are no
  // numbers.
  const Case compression[] = {
      {"H0 = 2d", {1, 10, 5, 2}},
      {"H0 < 2d", {1, 10, 5, 1}},
      {"n = 0", {1, 10, 0, 30}},
      {"n < 0", {1, 10, -3, 30}},
      {"body pitch 0", {1, 10, 0.25, 30}},
      {"no wire", {0, 10, 5, 30}},
      {"no coil", {1, 0, 5, 30}},
      {"NaN", {NAN, 10, 5, 30}},
      {"infinite", {1, 10, 5, INFINITY}},
  };
  for (const Case& c : compression)
    for (bool variant : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.what << " variant " << variant);
      SpringOut out;
      EXPECT_FALSE(CoilCurve::HelicalSpring1(&c.data, variant, &out.coilCircle, out.heights,
                                             out.pitches, out.result, out.endCuts));
      EXPECT_EQ(out.result.first, nullptr);
      EXPECT_TRUE(out.result.second.empty());
      EXPECT_TRUE(out.endCuts.empty());
    }
  // For the extension springs: wire too thick for the loop cut, no helix
  // height (pitch 0), negative height, no coils.
  const Case extension[] = {
      {"1.5 d > D/2", {4, 10, 10, 50}},
      {"pitch 0", {1, 10, 10, 9}},
      {"negative height", {1, 10, 10, 5}},
      {"n = γ/π", {1, 10, std::asin(0.3) / kPi, 50}},
      {"no coil", {1, 0, 10, 50}},
      {"NaN", {1, 10, NAN, 50}},
  };
  for (const Case& c : extension) {
    SCOPED_TRACE(c.what);
    SpringOut out;
    EXPECT_FALSE(CoilCurve::HelicalSpring2(&c.data, false, out.result));
    EXPECT_EQ(out.result.first, nullptr);
    EXPECT_TRUE(out.result.second.empty());
  }
  // Second loop form: helix height d + H0 − 2D of zero or below, no coils.
  const Case second[] = {{"pitch 0", {1, 10, 10, 19}},
                         {"negative height", {1, 10, 10, 10}},
                         {"n = 0", {1, 10, 0, 50}}};
  for (const Case& c : second) {
    SCOPED_TRACE(c.what);
    SpringOut out;
    EXPECT_FALSE(CoilCurve::Helical(&c.data, out.result));
    EXPECT_EQ(out.result.first, nullptr);
  }
}

TEST(Springs, EverySuccessIsFiniteAndContinuous) {
  // A sweep over design values, sensible and odd: whatever a builder accepts
  // must be finite geometry whose path is unbroken.
  int accepted = 0;
  for (double d : {0.2, 1.0, 2.5})
    for (double D : {3.0, 10.0, 40.0})
      for (double n : {0.3, 1.0, 2.75, 12.0})
        for (double H0 : {1.0, 8.0, 30.0, 120.0}) {
          SCOPED_TRACE(testing::Message() << d << " " << D << " " << n << " " << H0);
          const StructHelicalSpringData data{d, D, n, H0};
          for (int form = 0; form < 4; ++form) {
            SpringOut out;
            bool ok = false;
            if (form < 2)
              ok = CoilCurve::HelicalSpring1(&data, form == 1, &out.coilCircle, out.heights,
                                             out.pitches, out.result, out.endCuts);
            else
              ok = CoilCurve::HelicalSpring2(&data, form == 3, out.result);
            if (!ok) {
              EXPECT_EQ(out.result.first, nullptr);
              continue;
            }
            ++accepted;
            ASSERT_NE(out.result.first, nullptr);
            EXPECT_TRUE(allFinite(*out.result.first));
            for (const GCCurve* c : out.result.second) EXPECT_TRUE(allFinite(*c));
            for (const GCCurve* c : out.endCuts) EXPECT_TRUE(allFinite(*c));
            expectContinuous(out.result.second, 1e-9 * (1 + H0));
            if (form < 2) {
              EXPECT_NEAR(curveEnd(*out.result.second.back()).z, H0, 1e-9 * (1 + H0));
              // The body, in the middle of the chain, makes exactly n turns.
              const GCCurve* body = out.result.second[out.result.second.size() / 2];
              ASSERT_EQ(body->Type(), GCCurveHelix);
              EXPECT_NEAR(static_cast<const CoilCurve*>(body)->turns, n, 1e-9);
            }
          }
        }
  EXPECT_GT(accepted, 100);
}
