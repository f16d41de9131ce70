// Helpers of the featstore tests: a parser over an XML text, temporary model
// files in Windows form, and comparisons of values within 1e-7.
#pragma once
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>
#include <vector>

#include "modeler/featstore/KVXValues.h"
#include "modeler/featstore/XMLParser.h"
#include "platform/base/files.h"
#include "tests/support/testsupport.h"

namespace featstore_test {

// Absolute tolerance of every EXPECT_NEAR below, whatever the size of the value: 1000 and
// 1000.00000005 count as the same, but 1000 and 1000.0000002 do not.
constexpr double kTol = 1e-7;

// Windows-form path of a fixture in modeler/featstore/tests/data.
inline std::string fixturePath(const std::string& name) {
  // The path starts in the source tree and then passes through fromHostPathA, the same conversion
  // that windowsPath gives a temporary file, so fixtures and written files reach the code under
  // test in one form.
  return platform::base::fromHostPathA(kvxtest::sourcePath("modeler/featstore/tests/data/" + name));
}

// Parses text into the parser's document and makes its root element the root.
inline void parse(XMLParser& parser, const std::string& text) {
  // Clearing first leaves in the document only what this text parses to, even when one parser is
  // used for several texts.
  parser.document()->Clear();
  // Legacy encoding makes TinyXML take the bytes as they stand instead of reading them as UTF-8.
  parser.document()->Parse(text.c_str(), nullptr, TIXML_ENCODING_LEGACY);
  // ASSERT_FALSE in a void helper returns from this helper only, so a caller that must stop on a
  // bad text has to check for a fatal failure itself. The message gives the parser's error and the
  // whole text.
  ASSERT_FALSE(parser.document()->Error()) << parser.document()->ErrorDesc() << "\n" << text;
  parser.SetRootNode(parser.document()->RootElement());
}

// Starts an empty model document: declaration and a root element.
inline TiXmlNode* startDocument(XMLParser& parser, const char* rootName = "ModelInfo") {
  // Clearing first makes the declaration and the root the document's first two children.
  parser.clear();
  // LinkEndChild takes ownership of the new node, so the document deletes it on its next Clear or
  // on its own destruction.
  parser.document()->LinkEndChild(new TiXmlDeclaration("1.0", "gb2312", "yes"));
  TiXmlNode* root = parser.document()->LinkEndChild(new TiXmlElement(rootName));
  parser.SetRootNode(root);
  return root;
}

// Printed form of a node (for checking what was written).
inline std::string printed(const TiXmlNode* node) {
  TiXmlPrinter printer;
  // Stream printing writes the node on one line without indentation, so expectations can be
  // compared as single strings.
  printer.SetStreamPrinting();
  node->Accept(&printer);
  return printer.Str();
}

// Windows-form (GBK) path of a file in a temporary folder.
inline std::string windowsPath(const kvxtest::TempDir& dir, const std::string& name) {
  return platform::base::fromHostPathA(dir.str() + "/" + name);
}

inline void expectSame(const KVXPoint& a, const KVXPoint& b) {
  EXPECT_NEAR(a.m_x, b.m_x, kTol);
  EXPECT_NEAR(a.m_y, b.m_y, kTol);
  EXPECT_NEAR(a.m_z, b.m_z, kTol);
}
inline void expectSame(const KVXVector& a, const KVXVector& b) {
  EXPECT_NEAR(a.m_x, b.m_x, kTol);
  EXPECT_NEAR(a.m_y, b.m_y, kTol);
  EXPECT_NEAR(a.m_z, b.m_z, kTol);
}
inline void expectSame(const KVXPoint4& a, const KVXPoint4& b) {
  // The index after << names which of the four components differed.
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(a[i], b[i], kTol) << i;
}
inline void expectSame(const KVXLine& a, const KVXLine& b) {
  expectSame(a.m_ptStart, b.m_ptStart);
  expectSame(a.m_ptEnd, b.m_ptEnd);
}
inline void expectSame(const KVXArc& a, const KVXArc& b) {
  expectSame(a.m_ptStart, b.m_ptStart);
  expectSame(a.m_ptEnd, b.m_ptEnd);
  expectSame(a.m_ptCenter, b.m_ptCenter);
  expectSame(a.m_vecNormal, b.m_vecNormal);
  EXPECT_NEAR(a.m_dRadius, b.m_dRadius, kTol);
  // The flags are compared exactly, without the tolerance.
  EXPECT_EQ(a.m_bSense, b.m_bSense);
  EXPECT_EQ(a.m_bFullCircle, b.m_bFullCircle);
}
inline void expectSame(const KVXEllipse& a, const KVXEllipse& b) {
  expectSame(a.m_ptStart, b.m_ptStart);
  expectSame(a.m_ptEnd, b.m_ptEnd);
  expectSame(a.m_ptCenter, b.m_ptCenter);
  expectSame(a.m_vecNormal, b.m_vecNormal);
  expectSame(a.m_ptMajor, b.m_ptMajor);
  expectSame(a.m_ptMinor, b.m_ptMinor);
  EXPECT_EQ(a.m_bSense, b.m_bSense);
  EXPECT_EQ(a.m_bFullEllipse, b.m_bFullEllipse);
}
inline void expectSame(const KVXBCurve& a, const KVXBCurve& b) {
  expectSame(a.m_ptStart, b.m_ptStart);
  expectSame(a.m_ptEnd, b.m_ptEnd);
  EXPECT_NEAR(a.m_dParam1, b.m_dParam1, kTol);
  EXPECT_NEAR(a.m_dParam2, b.m_dParam2, kTol);
  EXPECT_EQ(a.m_nDimension, b.m_nDimension);
  EXPECT_EQ(a.m_nOrder, b.m_nOrder);
  EXPECT_EQ(a.m_nPeriodic, b.m_nPeriodic);
  // ASSERT_EQ returns from the helper when the counts differ, before the loop could index past the
  // end of the shorter vector; the same holds for the two lists below.
  ASSERT_EQ(a.m_knots.size(), b.m_knots.size());
  for (size_t i = 0; i < a.m_knots.size(); ++i) EXPECT_NEAR(a.m_knots[i], b.m_knots[i], kTol);
  ASSERT_EQ(a.m_ctrlPoints.size(), b.m_ctrlPoints.size());
  for (size_t i = 0; i < a.m_ctrlPoints.size(); ++i) expectSame(a.m_ctrlPoints[i], b.m_ctrlPoints[i]);
  ASSERT_EQ(a.m_ctrlPoints4.size(), b.m_ctrlPoints4.size());
  for (size_t i = 0; i < a.m_ctrlPoints4.size(); ++i)
    expectSame(a.m_ctrlPoints4[i], b.m_ctrlPoints4[i]);
}
inline void expectSame(const KVXHelix& a, const KVXHelix& b) {
  expectSame(a.m_arc, b.m_arc);
  expectSame(a.m_vecDirection, b.m_vecDirection);
  EXPECT_EQ(a.m_bFlag1, b.m_bFlag1);
  EXPECT_EQ(a.m_bFlag2, b.m_bFlag2);
  EXPECT_NEAR(a.m_dTurns, b.m_dTurns, kTol);
  EXPECT_NEAR(a.m_dStartAngle, b.m_dStartAngle, kTol);
  EXPECT_NEAR(a.m_dHeight, b.m_dHeight, kTol);
  EXPECT_NEAR(a.m_dPitch, b.m_dPitch, kTol);
}
inline void expectSame(const KVXContour& a, const KVXContour& b) {
  // Keys are compared by kind and index before the curve lists, and all four list sizes are
  // asserted before any element loop, so a count mismatch stops the comparison without indexing
  // out of range.
  ASSERT_EQ(a.m_keys.size(), b.m_keys.size());
  for (size_t i = 0; i < a.m_keys.size(); ++i) {
    EXPECT_EQ(a.m_keys[i].m_nKind, b.m_keys[i].m_nKind);
    EXPECT_EQ(a.m_keys[i].m_nIndex, b.m_keys[i].m_nIndex);
  }
  ASSERT_EQ(a.m_lines.size(), b.m_lines.size());
  ASSERT_EQ(a.m_arcs.size(), b.m_arcs.size());
  ASSERT_EQ(a.m_ellipses.size(), b.m_ellipses.size());
  ASSERT_EQ(a.m_bcurves.size(), b.m_bcurves.size());
  for (size_t i = 0; i < a.m_lines.size(); ++i) expectSame(a.m_lines[i], b.m_lines[i]);
  for (size_t i = 0; i < a.m_arcs.size(); ++i) expectSame(a.m_arcs[i], b.m_arcs[i]);
  for (size_t i = 0; i < a.m_ellipses.size(); ++i) expectSame(a.m_ellipses[i], b.m_ellipses[i]);
  for (size_t i = 0; i < a.m_bcurves.size(); ++i) expectSame(a.m_bcurves[i], b.m_bcurves[i]);
}
inline void expectSame(const std::vector<KVXContour>& a, const std::vector<KVXContour>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) expectSame(a[i], b[i]);
}
inline void expectSame(const KVXFace& a, const KVXFace& b) {
  // The vector overload asserts equal contour counts before it compares pairs.
  expectSame(a.m_contours, b.m_contours);
  EXPECT_EQ(a.m_bFlag, b.m_bFlag);
}
inline void expectSame(const KVXPlane& a, const KVXPlane& b) {
  expectSame(a.m_ptOrigin, b.m_ptOrigin);
  expectSame(a.m_vecNormal, b.m_vecNormal);
}
inline void expectSame(const KVXColor& a, const KVXColor& b) {
  EXPECT_EQ(a.m_r, b.m_r);
  EXPECT_EQ(a.m_g, b.m_g);
  EXPECT_EQ(a.m_b, b.m_b);
}

// Sample values: a contour of every curve kind.
inline KVXBCurve sampleBCurve(int dimension) {
  KVXBCurve c;
  c.m_ptStart = KVXPoint(0, 0, 0);
  c.m_ptEnd = KVXPoint(30, 5.5, -2);
  c.m_dParam1 = 0.125;
  c.m_dParam2 = 1.75;
  c.m_nDimension = dimension;
  c.m_nOrder = 3;
  c.m_nPeriodic = 0;
  // Seven knots for the four control points below, with the first and last values each repeated
  // three times.
  c.m_knots = {0, 0, 0, 0.5, 1, 1, 1};
  const KVXPoint pts[4] = {{0, 0, 0}, {10, 12.5, 0}, {20, -3.25, 1}, {30, 5.5, -2}};
  const double weights[4] = {1, 0.70710678, 0.5, 1};
  for (int i = 0; i < 4; ++i) {
    // Dimension 3 fills only the plain control points and dimension 4 only the weighted ones, with
    // the weight going in as the fourth coordinate. Any other dimension leaves both lists empty.
    if (dimension == 3) c.m_ctrlPoints.push_back(pts[i]);
    if (dimension == 4)
      c.m_ctrlPoints4.push_back(KVXPoint4(pts[i].m_x, pts[i].m_y, pts[i].m_z, weights[i]));
  }
  return c;
}

inline KVXContour sampleContour() {
  KVXContour c;
  // The pieces chain end to start: (0,0,0) to (25,0,0), the arc up to (25,25,0), back to (0,25,0),
  // and the ellipse down to (0,0,0). The B-curve then runs on from (0,0,0) to (30,5.5,-2).
  c.AddLine(KVXLine(KVXPoint(0, 0, 0), KVXPoint(25, 0, 0)));
  bool sense = true;
  // Radius 12.5 is half the 25 between the arc's ends, and (25,12.5,0) lies midway between them.
  c.AddArc(KVXArc(12.5, KVXPoint(25, 0, 0), KVXPoint(25, 25, 0), KVXPoint(25, 12.5, 0),
                  KVXVector(0, 0, 1), sense, false));
  c.AddLine(KVXLine(KVXPoint(25, 25, 0), KVXPoint(0, 25, 0)));
  bool noSense = false;
  c.AddEllipse(KVXEllipse(KVXPoint(0, 25, 0), KVXPoint(0, 0, 0), KVXPoint(0, 12.5, 0),
                          KVXPoint(0, 25, 0), KVXPoint(-4, 12.5, 0), KVXVector(0, 0, -1), noSense,
                          false));
  // Dimension 4, so the contour carries weighted control points.
  c.AddBCurve(sampleBCurve(4));
  return c;
}

inline KVXHelix sampleHelix() {
  KVXHelix h;
  bool sense = true;
  // Start and end coincide at (8,0,0), at the radius 8 from (0,0,0), and the last argument is
  // true.
  h.m_arc = KVXArc(8, KVXPoint(8, 0, 0), KVXPoint(8, 0, 0), KVXPoint(0, 0, 0), KVXVector(0, 0, 1),
                   sense, true);
  h.m_vecDirection = KVXVector(1, 0, 0);
  h.m_bFlag1 = true;
  h.m_bFlag2 = false;
  // 6.5 turns of pitch 3 give the height of 19.5 set below.
  h.m_dTurns = 6.5;
  h.m_dStartAngle = 0.25;
  h.m_dHeight = 19.5;
  h.m_dPitch = 3;
  return h;
}

}  // namespace featstore_test
