/*
 * Unit tests of the value types on their own, with no parser: point and vector equality and
 * arithmetic, the weighted point's indexing, colour validity and ratios, contour keys, matrix
 * copying, and the argument order of the arc and ellipse constructors.
 */
#include <gtest/gtest.h>

#include "modeler/featstore/KVXValues.h"

// Each coordinate must differ by less than 1e-7. A difference of 0.9e-7 on one or two coordinates
// compares equal, 2e-7 or 0.1 does not, and exactly 1e-7 already counts as different.
TEST(KVXPoint, EqualityToleranceIsStrictPerCoordinate) {
  struct Case {
    KVXPoint other;
    bool equal;
  } cases[] = {
      {KVXPoint(1 + 0.9e-7, 2, 3), true},
      {KVXPoint(1, 2 - 0.9e-7, 3 + 0.9e-7), true},
      {KVXPoint(1, 2, 3 + 2e-7), false},
      {KVXPoint(1.1, 2, 3), false},
  };
  for (const Case& c : cases) EXPECT_EQ(KVXPoint(1, 2, 3) == c.other, c.equal) << c.other.m_x;
  // A difference of exactly 1e-7 is not equal.
  EXPECT_FALSE(KVXPoint(0, 0, 0) == KVXPoint(1e-7, 0, 0));
  EXPECT_FALSE(KVXPoint(0, 0, 0) == KVXPoint(0, 0, -1e-7));
}

TEST(KVXPoint, ArithmeticAndIndexing) {
  KVXPoint p(1, 2, 3);
  KVXPoint q = p + KVXVector(1, 1, 1);
  EXPECT_TRUE(q == KVXPoint(2, 3, 4));
  KVXVector d = q - p;
  EXPECT_DOUBLE_EQ(d.m_x, 1);
  EXPECT_DOUBLE_EQ(d.m_z, 1);
  p[0] = 7;
  EXPECT_DOUBLE_EQ(p.m_x, 7);
  EXPECT_DOUBLE_EQ(p[2], 3);
  EXPECT_DOUBLE_EQ(p.AsVector().m_y, 2);
}

TEST(KVXVector, NormalizeScaleAndOperators) {
  KVXVector v(3, 4, 0);
  // Normalize works in place and returns the same object; (3, 4, 0) has length 5 and becomes (0.6,
  // 0.8, 0).
  KVXVector& r = v.Normalize();
  EXPECT_EQ(&r, &v);
  EXPECT_DOUBLE_EQ(v.m_x, 0.6);
  EXPECT_DOUBLE_EQ(v.m_y, 0.8);

  // A vector this short is left as it was instead of being divided by its length.
  KVXVector tiny(5e-11, 0, 0);
  tiny.Normalize();
  EXPECT_DOUBLE_EQ(tiny.m_x, 5e-11);

  KVXVector s(1, 2, 3);
  EXPECT_EQ(&s.Scale(2), &s);
  EXPECT_DOUBLE_EQ(s.m_z, 6);
  // After Scale(2), s is (2, 4, 6): negation gives -2 in x, half gives 2 in y, and subtracting (1,
  // 1, 1) gives 5 in z.
  EXPECT_DOUBLE_EQ((-s).m_x, -2);
  EXPECT_DOUBLE_EQ((s * 0.5).m_y, 2);
  EXPECT_DOUBLE_EQ((s - KVXVector(1, 1, 1)).m_z, 5);
  EXPECT_DOUBLE_EQ(KVXVector(2, 3, 6).Length(), 7);
  const double a[3] = {4, 5, 6};
  EXPECT_DOUBLE_EQ(KVXVector(a)[1], 5);
}

TEST(KVXPoint4, EveryIndexOutsideXyzIsTheWeight) {
  KVXPoint4 p(1, 2, 3, 9);
  EXPECT_DOUBLE_EQ(p[0], 1);
  EXPECT_DOUBLE_EQ(p[2], 3);
  // Indices 3, 7 and -1 all yield a reference to m_w itself.
  for (int i : {3, 7, -1}) EXPECT_EQ(&p[i], &p.m_w) << i;
  KVXPoint4 d;
  EXPECT_DOUBLE_EQ(d.m_w, 0);
}

TEST(KVXColor, ValidityAndRatios) {
  KVXColor unset;
  EXPECT_FALSE(unset.IsValid());
  // The outputs start at -5 to show that a failing GetRGBRatio leaves them untouched.
  double r = -5, g = -5, b = -5;
  EXPECT_FALSE(unset.GetRGBRatio(r, g, b));
  EXPECT_DOUBLE_EQ(r, -5);

  KVXColor c(255, 0, 128);
  // Each ratio is the component over 255, so 128 gives about 0.502.
  ASSERT_TRUE(c.GetRGBRatio(r, g, b));
  EXPECT_DOUBLE_EQ(r, 1.0);
  EXPECT_DOUBLE_EQ(g, 0.0);
  EXPECT_DOUBLE_EQ(b, 128 / 255.0);
  c.SetColor(0, -1, 0);
  EXPECT_FALSE(c.IsValid());
}

TEST(KVXContour, KeysFollowDrawingOrder) {
  KVXContour c;
  c.AddLine(KVXLine(KVXPoint(0, 0, 0), KVXPoint(1, 0, 0)));
  c.AddArc(KVXArc());
  c.AddLine(KVXLine());
  c.AddBCurve(KVXBCurve());
  c.AddEllipse(KVXEllipse());
  ASSERT_EQ(c.m_keys.size(), 5u);
  // Each row is a kind and its index within that kind: lines are 0, the arc 1, the b-curve 4 and
  // the ellipse 2. The second line gets index 1 because it is the second entry of m_lines.
  const int expected[5][2] = {{0, 0}, {1, 0}, {0, 1}, {4, 0}, {2, 0}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(c.m_keys[i].m_nKind, expected[i][0]) << i;
    EXPECT_EQ(c.m_keys[i].m_nIndex, expected[i][1]) << i;
  }
  EXPECT_EQ(c.m_lines.size(), 2u);
}

TEST(KVXMatrix, AssignmentCopiesDataAndKeepsDimension) {
  double data[16];
  for (int i = 0; i < 16; ++i) data[i] = i + 1;
  KVXMatrix4 src(data);
  KVXMatrix4 dst;
  dst.m_nDim = 99;  // assignment never touches the dimension
  dst = src;
  EXPECT_EQ(dst.m_nDim, 99);
  for (int i = 0; i < 16; ++i) EXPECT_DOUBLE_EQ(dst.m_data[i], i + 1);
  // Copy construction, unlike assignment, does give the new matrix dimension 4.
  KVXMatrix4 copy(src);
  EXPECT_EQ(copy.m_nDim, 4);
  EXPECT_EQ(KVXMatrix3().m_nDim, 3);
  EXPECT_DOUBLE_EQ(KVXMatrix3().m_data[8], 0);
}

TEST(KVXArcEllipse, ConstructorsTakeTheirOwnArgumentOrder) {
  bool sense = true;
  // Arguments run radius, start, end, centre, normal, sense, full circle, and GetData hands them
  // back in that order.
  KVXArc arc(2.5, KVXPoint(1, 0, 0), KVXPoint(0, 1, 0), KVXPoint(0, 0, 0), KVXVector(0, 0, 1), sense,
             false);
  double radius = 0;
  KVXPoint s, e, c;
  KVXVector n;
  bool se = false, full = true;
  arc.GetData(radius, s, e, c, n, se, full);
  EXPECT_DOUBLE_EQ(radius, 2.5);
  EXPECT_TRUE(s == KVXPoint(1, 0, 0));
  EXPECT_TRUE(e == KVXPoint(0, 1, 0));
  EXPECT_DOUBLE_EQ(n.m_z, 1);
  EXPECT_TRUE(se);
  EXPECT_FALSE(full);

  KVXEllipse el(KVXPoint(1, 0, 0), KVXPoint(2, 0, 0), KVXPoint(3, 0, 0), KVXPoint(4, 0, 0),
                KVXPoint(5, 0, 0), KVXVector(0, 1, 0), sense, true);
  EXPECT_DOUBLE_EQ(el.m_ptCenter.m_x, 3);
  EXPECT_DOUBLE_EQ(el.m_ptMajor.m_x, 4);
  EXPECT_DOUBLE_EQ(el.m_ptMinor.m_x, 5);
  EXPECT_TRUE(el.m_bFullEllipse);
  KVXPoint major, minor;
  el.GetData(s, e, c, major, minor, n, se, full);
  EXPECT_DOUBLE_EQ(minor.m_x, 5);
  EXPECT_DOUBLE_EQ(n.m_y, 1);
}

TEST(KVXHelix, CopiesTheSectionLists) {
  KVXHelix h;
  EXPECT_EQ(h.m_nKind, 0);
  EXPECT_FALSE(h.m_arc.m_bFullCircle);
  h.m_heights = {0, 1, 2};
  h.m_pitches = {1, 1};
  h.m_nKind = 2;
  KVXHelix copy(h);
  KVXHelix assigned;
  assigned = h;
  EXPECT_EQ(copy.m_heights.size(), 3u);
  EXPECT_EQ(assigned.m_pitches.size(), 2u);
  EXPECT_EQ(assigned.m_nKind, 2);
}
