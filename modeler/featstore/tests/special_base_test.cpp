// The special-model base: conversion of toothgen and CoilCurve curves into
// model values, parameter lookup and the special-model INI files.
#include <cmath>
#include <fstream>

#include "modeler/featstore/tests/special_test_util.h"
#include "modeler/geometry/coilcurve/CoilCurve.h"
#include "modeler/geometry/toothgen/toothgen.h"

using namespace featstore_test;

namespace {

// Deletes the curves a test made, whatever happened to the list.
template <class Curve>
struct Owned {
  std::vector<Curve*> list;
  // Runs on every exit from the test, a failed ASSERT included; deleting the null entries some
  // lists hold does nothing.
  ~Owned() {
    for (Curve* c : list) delete c;
  }
};

}  // namespace

// ---- toothgen lists ----

TEST(SpecialModelBase, ToothgenListGivesOneContourInListOrder) {
  KVXSpecialModelData conv;
  Owned<GCurve> curves;
  // Coordinates come out multiplied by 0.001, so (1000, 0, 0) to (2000, 500, 0) becomes the line
  // (1, 0, 0) to (2, 0.5, 0).
  curves.list.push_back(new GLine(GPoint(1000, 0, 0), GPoint(2000, 500, 0)));
  curves.list.push_back(new GArc(GPoint(0, 0, 0), GPoint(2000, 0, 0), GPoint(0, 2000, 0),
                                 GVector(0, 0, 5)));
  // The null entry and the plain curve are skipped, so four entries give one contour holding a
  // line and then an arc.
  curves.list.push_back(nullptr);
  curves.list.push_back(new GCurve());  // a plain curve is no sketch curve

  std::vector<KVXContour> contours;
  // After the list come: no full circles, not a helical path, no circle for a helix, the output
  // vector, and no helix outputs.
  EXPECT_EQ(conv.TransVecGCurveToVecContour(curves.list, false, false, nullptr, contours, nullptr,
                                            nullptr),
            1);
  ASSERT_EQ(contours.size(), 1u);
  EXPECT_EQ(kindsOf(contours[0]), (std::vector<int>{0, 1}));
  expectSame(contours[0].m_lines[0], KVXLine(KVXPoint(1, 0, 0), KVXPoint(2, 0.5, 0)));
  // Arc: ends by the point rule, normal made unit length, radius x 0.001.
  expectSame(contours[0].m_arcs[0], KVXArc(2, KVXPoint(2, 0, 0), KVXPoint(0, 2, 0),
                                           KVXPoint(0, 0, 0), KVXVector(0, 0, 1), true, false));
  // Conversion leaves the list and its curves to the caller; Owned deletes them at the end.
  EXPECT_EQ(curves.list.size(), 4u);  // the curves stay the caller's

  std::vector<GCurve*> empty;
  // An empty list returns 0 and adds nothing, and the contour from the first call is still there,
  // so the output is appended to rather than replaced.
  EXPECT_EQ(conv.TransVecGCurveToVecContour(empty, false, false, nullptr, contours, nullptr, nullptr),
            0);
  EXPECT_EQ(contours.size(), 1u);
}

TEST(SpecialModelBase, CirclesAsFullCirclesStartAtTheirReferencePoint) {
  KVXSpecialModelData conv;
  Owned<GCurve> curves;
  // Centre (1000, 2000, 0), normal (0, 0, 2), reference direction (1, 0, 0), radius 5000. Scaled,
  // start and end are the centre plus radius times the reference: (1 + 5, 2, 0) = (6, 2, 0). The
  // normal becomes (0, 0, 1).
  curves.list.push_back(new GCircle(GPoint(1000, 2000, 0), GVector(0, 0, 2), GVector(1, 0, 0), 5000));
  // By the same rule, radius 3 along (0, 1, 0) from the origin gives start and end (0, 3, 0).
  curves.list.push_back(new GCircle(GPoint(0, 0, 0), GVector(0, 0, 1), GVector(0, 1, 0), 3000));
  // An arc asked for as a full circle: its end points are ignored.
  curves.list.push_back(new GArc(GPoint(0, 0, 0), GPoint(2000, 0, 0), GPoint(0, 2000, 0),
                                 GVector(0, 0, 1)));
  std::vector<KVXContour> contours;
  // The true second argument asks for full circles, and all three curves end up as arcs in a
  // single contour.
  EXPECT_EQ(conv.TransVecGCurveToVecContour(curves.list, true, false, nullptr, contours, nullptr,
                                            nullptr),
            1);
  ASSERT_EQ(contours.size(), 1u);
  ASSERT_EQ(contours[0].m_arcs.size(), 3u);
  expectSame(contours[0].m_arcs[0], KVXArc(5, KVXPoint(6, 2, 0), KVXPoint(6, 2, 0),
                                           KVXPoint(1, 2, 0), KVXVector(0, 0, 1), true, true));
  expectSame(contours[0].m_arcs[1], KVXArc(3, KVXPoint(0, 3, 0), KVXPoint(0, 3, 0),
                                           KVXPoint(0, 0, 0), KVXVector(0, 0, 1), true, true));
  const KVXArc& arc = contours[0].m_arcs[2];
  EXPECT_TRUE(arc.m_bFullCircle);
  expectSame(arc.m_ptStart, arc.m_ptEnd);

  // A plain circle in a list of arcs still gives a whole circle.
  std::vector<GCurve*> one{curves.list[1]};
  std::vector<KVXContour> more;
  // Without the full-circle request a circle still comes out with its full-circle flag set.
  conv.TransVecGCurveToVecContour(one, false, false, nullptr, more, nullptr, nullptr);
  ASSERT_EQ(more.size(), 1u);
  EXPECT_TRUE(more[0].m_arcs[0].m_bFullCircle);
}

TEST(SpecialModelBase, HelixOfAHelicalPathFillsTheHelixAndNoContour) {
  KVXSpecialModelData conv;
  Owned<GCurve> curves;
  // Axis 20 long, pitch 40: half a turn.
  curves.list.push_back(new GHelix(GPoint(0, 0, 0), GPoint(0, 0, 20), GPoint(0, 10, 0), 10, 40,
                                   0.3, true));
  // Centre (0, 0, 1000) scales to (0, 0, 1), the centre the helix's base circle is put on.
  GCircle circle(GPoint(0, 0, 1000), GVector(0, 0, 3), GVector(1, 0, 0), 11000);

  std::vector<KVXContour> contours;
  bool isHelix = false;
  KVXHelix helix;
  // On a helical path with a circle, the helix goes to the helix outputs: no contour is made and
  // the call still returns 1.
  EXPECT_EQ(conv.TransVecGCurveToVecContour(curves.list, false, true, &circle, contours, &isHelix,
                                            &helix),
            1);
  EXPECT_TRUE(contours.empty());
  EXPECT_TRUE(isHelix);
  // Turns are height over pitch, 20 / 40 = 0.5; height and pitch themselves scale to 0.02 and
  // 0.04.
  EXPECT_NEAR(helix.m_dTurns, 0.5, kTol);
  EXPECT_NEAR(helix.m_dHeight, 0.02, kTol);
  EXPECT_NEAR(helix.m_dPitch, 0.04, kTol);
  EXPECT_NEAR(helix.m_dStartAngle, 0.3, kTol);  // angles pass unchanged
  expectSame(helix.m_vecDirection, KVXVector(0, 0, -1));  // start minus end, unit length
  EXPECT_FALSE(helix.m_bFlag1);  // not the hand
  EXPECT_FALSE(helix.m_bFlag2);
  // Base circle: the helix radius, about the given circle.
  expectSame(helix.m_arc, KVXArc(0.01, KVXPoint(0.01, 0, 0), KVXPoint(0.01, 0, 0),
                                 KVXPoint(0, 0, 1), KVXVector(0, 0, 1), true, true));

  // Not a helical path: the helix is dropped.
  bool untouched = false;
  KVXHelix unused;
  // Without the helical-path flag the call returns 0, the flag stays false, and the helix keeps
  // its default pitch of 0.
  EXPECT_EQ(conv.TransVecGCurveToVecContour(curves.list, false, false, &circle, contours,
                                            &untouched, &unused),
            0);
  EXPECT_FALSE(untouched);
  EXPECT_NEAR(unused.m_dPitch, 0, kTol);
  // A helical path without a circle to put the helix on drops it too.
  EXPECT_EQ(conv.TransVecGCurveToVecContour(curves.list, false, true, nullptr, contours, &untouched,
                                            &unused),
            0);
  EXPECT_FALSE(untouched);
}

TEST(SpecialModelBase, LineOfAHelicalPathClearsTheHelixFlag) {
  KVXSpecialModelData conv;
  Owned<GCurve> curves;
  curves.list.push_back(new GLine(GPoint(0, 20000, 0), GPoint(0, 20000, 10000)));
  std::vector<KVXContour> contours;
  bool isHelix = true;
  // A line as the path clears a flag that was true and goes into a contour as usual. No helix
  // output is needed, so null is passed.
  EXPECT_EQ(conv.TransVecGCurveToVecContour(curves.list, false, true, nullptr, contours, &isHelix,
                                            nullptr),
            1);
  EXPECT_FALSE(isHelix);
  ASSERT_EQ(contours.size(), 1u);
  expectSame(contours[0].m_lines[0], KVXLine(KVXPoint(0, 20, 0), KVXPoint(0, 20, 10)));
}

// ---- CoilCurve lists ----

TEST(SpecialModelBase, CoilCurveListGivesContourAndHelices) {
  KVXSpecialModelData conv;
  Owned<GCCurve> curves;
  curves.list.push_back(new GCSegment(GCPoint(0, 0, 0), GCPoint(1000, 0, 2000)));
  // Radius 5, pitch 2, height 6 (three turns), starting at angle 90 degrees.
  curves.list.push_back(
      new CoilCurve(GCPoint(0, 5, 0), GCPoint(0, 0, 0), GCUnitVector(0, 0, 1), 2, 5, 6));
  curves.list.push_back(nullptr);
  curves.list.push_back(new GCCurve());  // a plain base curve is dropped

  std::vector<KVXContour> contours;
  std::vector<KVXHelix> helices;
  // The list splits in two: the segment goes into a contour and the coil into the helix list. The
  // null entry and the plain base curve are dropped.
  EXPECT_EQ(conv.GCTransVecGCurveToVecContour(curves.list, contours, helices), 1);
  ASSERT_EQ(contours.size(), 1u);
  EXPECT_EQ(kindsOf(contours[0]), (std::vector<int>{0}));
  expectSame(contours[0].m_lines[0], KVXLine(KVXPoint(0, 0, 0), KVXPoint(1, 0, 2)));
  ASSERT_EQ(helices.size(), 1u);
  const KVXHelix& h = helices[0];
  // Helices made from a coil get kind 1.
  EXPECT_EQ(h.m_nKind, 1);
  expectSame(h.m_vecDirection, KVXVector(1, 0, 0));  // always, whatever the axis
  EXPECT_NEAR(h.m_dPitch, 0.002, kTol);
  // Turns are again height over pitch, 6 / 2 = 3; pitch and height scale to 0.002 and 0.006.
  EXPECT_NEAR(h.m_dTurns, 3, kTol);
  EXPECT_NEAR(h.m_dHeight, 0.006, kTol);
  // The start point (0, 5, 0) lies at 90 degrees about the centre at the origin, so the start
  // angle is pi/2 radians.
  EXPECT_NEAR(h.m_dStartAngle, M_PI / 2, 1e-9);
  EXPECT_FALSE(h.m_bFlag1);
  EXPECT_FALSE(h.m_bFlag2);
  // Base circle from centre, start direction and radius.
  expectSame(h.m_arc, KVXArc(0.005, KVXPoint(0, 0.005, 0), KVXPoint(0, 0.005, 0),
                             KVXPoint(0, 0, 0), KVXVector(0, 0, 1), true, true));

  // A helix alone gives no contour but counts.
  std::vector<GCCurve*> onlyHelix{curves.list[1]};
  std::vector<KVXContour> none;
  // A coil alone returns 1 with no contour. Its helix is appended to helices, which now holds two.
  EXPECT_EQ(conv.GCTransVecGCurveToVecContour(onlyHelix, none, helices), 1);
  EXPECT_TRUE(none.empty());
  std::vector<GCCurve*> empty;
  EXPECT_EQ(conv.GCTransVecGCurveToVecContour(empty, none, helices), 0);
}

TEST(SpecialModelBase, CoilCurveArcsAndCirclesKeepTheirDirections) {
  KVXSpecialModelData conv;
  // Directions are copied, not normalised: a GCUnitVector built unchanged.
  GCCircle circle(GCPoint(1000, 0, 0), GCUnitVector(0, 1, 0), GCUnitVector(0, 0, 1), 2000);
  KVXArc whole;
  // For GCCircle the first direction is where the circle starts and the second is its normal:
  // centre (1, 0, 0) plus 2 × (0, 1, 0) gives start and end (1, 2, 0).
  conv.GCTrans(whole, circle);
  expectSame(whole, KVXArc(2, KVXPoint(1, 2, 0), KVXPoint(1, 2, 0), KVXPoint(1, 0, 0),
                           KVXVector(0, 0, 1), true, true));

  GCArc arc(circle, GCPoint(3000, 0, 0), GCPoint(1000, 2000, 0));
  KVXArc part;
  // The arc keeps its circle's centre, radius and normal, takes its own scaled ends (3, 0, 0) and
  // (1, 2, 0), and is not a full circle.
  conv.GCTrans(part, arc);
  expectSame(part, KVXArc(2, KVXPoint(3, 0, 0), KVXPoint(1, 2, 0), KVXPoint(1, 0, 0),
                          KVXVector(0, 0, 1), true, false));

  GCVector v(3, 4, 0);
  KVXVector copied;
  // Vectors are neither scaled nor normalised: (3, 4, 0) stays (3, 4, 0), not (0.6, 0.8, 0) or
  // 0.003 times it.
  conv.GCTrans(copied, v);
  expectSame(copied, KVXVector(3, 4, 0));
}

TEST(SpecialModelBase, NurbsWithFewerWeightsThanPointsGivesOnlyWeightedPoints) {
  KVXSpecialModelData conv;
  std::vector<GCPoint> points{GCPoint(0, 0, 0), GCPoint(1000, 0, 0), GCPoint(2000, 1000, 0),
                              GCPoint(3000, 1000, 0), GCPoint(4000, 0, 500)};
  // Order 3, five control points, three weights and eight knots.
  GCNurbCurve curve(3, points, {1.0, 0.5, 0.25}, {0, 0, 0, 0.5, 0.5, 1, 1, 1});
  KVXBCurve b;
  conv.GCTrans(b, curve);
  // Dimension 4 means weighted points. With three weights only the first three points are kept,
  // each as scaled x, y, z plus its weight: (2000, 1000, 0) with 0.25 becomes (2, 1, 0, 0.25).
  EXPECT_EQ(b.m_nDimension, 4);
  EXPECT_EQ(b.m_nOrder, 3);
  EXPECT_EQ(b.m_nPeriodic, 0);
  EXPECT_EQ(b.m_knots, (std::vector<double>{0, 0, 0, 0.5, 0.5, 1, 1, 1}));  // unchanged
  expectSame(b.m_ptStart, KVXPoint(0, 0, 0));
  // Start and end come from the first and last control points, scaled, even though the fifth point
  // has no weight: (4000, 0, 500) gives (4, 0, 0.5).
  expectSame(b.m_ptEnd, KVXPoint(4, 0, 0.5));
  ASSERT_EQ(b.m_ctrlPoints4.size(), 3u);
  expectSame(b.m_ctrlPoints4[2], KVXPoint4(2, 1, 0, 0.25));
  EXPECT_TRUE(b.m_ctrlPoints.empty());
}

TEST(SpecialModelBase, DeletingListsEmptiesThem) {
  KVXSpecialModelData conv;
  std::vector<GCurve*> t{new GLine(GPoint(0, 0, 0), GPoint(1, 0, 0)), nullptr,
                         new GCircle(GPoint(0, 0, 0), GVector(0, 0, 1), GVector(1, 0, 0), 1)};
  // Both delete functions free every non-null entry, clear the vector, and return 1 here.
  EXPECT_EQ(conv.DeleteVecGCurve(t), 1);
  EXPECT_TRUE(t.empty());
  std::vector<GCCurve*> c{new GCSegment(), nullptr, new GCNurbCurve()};
  EXPECT_EQ(conv.GCDeleteVecGCurve(c), 1);
  EXPECT_TRUE(c.empty());
}

// ---- parameters ----

TEST(SpecialModelBase, GearValueComesFromTheFirstParameterOfThatExactName) {
  XMLParser parser;
  // Lookup is case-sensitive and takes the first match: "Z" = 7 is passed over, and the first "z"
  // = 24 wins over the later 30.
  parser.m_paramValues = {param("Z", 7), param("z", 24), param("z", 30)};
  KVXSpecialModelData record(&parser, false);
  double value = -1;
  EXPECT_TRUE(record.GetGearValue("z", value));
  EXPECT_EQ(value, 24);
  // A failed lookup returns false and leaves value at its previous 24.
  EXPECT_FALSE(record.GetGearValue("zz", value));
  EXPECT_EQ(value, 24);

  KVXSpecialModelData noParser;
  // A record built without a parser finds no parameter.
  EXPECT_FALSE(noParser.GetGearValue("z", value));
}

TEST(SpecialModelBase, ConstructionAndCopies) {
  XMLParser parser;
  KVXSpecialModelData record(&parser, true);
  // The constructor sets the name to text 1569 and the data type to 19, and keeps the parser and
  // colour flag it is given.
  EXPECT_EQ(record.m_strName, N(1569));
  EXPECT_EQ(record.GetDataType(), 19);
  EXPECT_EQ(record.m_pParser, &parser);
  EXPECT_TRUE(record.m_bColor);
  EXPECT_TRUE(record.ReadXML());
  EXPECT_TRUE(record.WriteXML());

  record.m_featureNames = {"A"};
  record.m_paramTable["Module"].m_strName = "m";
  // Both the copy constructor and assignment carry the feature names and the parameter table.
  KVXSpecialModelData copy(record);
  EXPECT_EQ(copy.m_featureNames, record.m_featureNames);
  EXPECT_EQ(copy.m_paramTable.at("Module").m_strName, "m");
  KVXSpecialModelData assigned;
  assigned = record;
  EXPECT_EQ(assigned.m_paramTable.size(), 1u);
}

// ---- INI files ----

TEST(SpecialModelIni, ReadsFeatureNamesAndParameterTable) {
  const std::string ini = specialFixture("gear.ini");
  KVXSpecialModelData first;
  // true selects the first special-model section of the INI file.
  EXPECT_TRUE(first.GetDataFromIni(ini, true));
  EXPECT_EQ(first.m_featureNames, (std::vector<std::string>{"Blank1", "ToothCut1", "Pattern1"}));
  ASSERT_EQ(first.m_paramTable.size(), 3u);
  EXPECT_EQ(first.m_paramTable.at("Module").m_strName, "m");
  EXPECT_EQ(first.m_paramTable.at("Module").m_strText, "module of the gear");
  // No remark: the remark of the element before it.
  EXPECT_EQ(first.m_paramTable.at("Teeth").m_strName, "z");
  EXPECT_EQ(first.m_paramTable.at("Teeth").m_strText, "module of the gear");
  // No name: an empty name all the same.
  EXPECT_EQ(first.m_paramTable.at("FaceWidth").m_strName, "");
  EXPECT_EQ(first.m_paramTable.at("FaceWidth").m_strText, "face width");
  // The INI gives no default values, so each default stays 0.
  EXPECT_EQ(first.m_paramTable.at("Module").m_dDefault, 0);

  // The other section, counted by the first.
  KVXSpecialModelData other;
  EXPECT_TRUE(other.GetDataFromIni(ini, false));
  EXPECT_EQ(other.m_featureNames,
            (std::vector<std::string>{"OtherBlank", "OtherCut", "OtherPattern", "OtherExtra"}));

  // Read again: names are appended, table entries replaced.
  EXPECT_TRUE(first.GetDataFromIni(ini, true));
  // A second read appends the same three names again, making six, while the three table keys are
  // overwritten in place.
  EXPECT_EQ(first.m_featureNames.size(), 6u);
  EXPECT_EQ(first.m_paramTable.size(), 3u);
}

TEST(SpecialModelIni, MissingFileAndOversizedCounts) {
  kvxtest::TempDir dir;
  KVXSpecialModelData record;
  record.m_featureNames = {"kept"};
  // A missing file still returns true and leaves the record as it was.
  EXPECT_TRUE(record.GetDataFromIni(windowsPath(dir, "missing.ini"), true));
  EXPECT_EQ(record.m_featureNames, (std::vector<std::string>{"kept"}));
  EXPECT_TRUE(record.m_paramTable.empty());

  // Index keys have at most three digits: key 1000 is never read.
  {
    std::ofstream out(dir.str() + "/big.ini");
    // Each section starts with its count line; here 5000 exceeds every key present, and the only
    // feature name kept is the one under 999.
    out << "[" << N(1457) << "]\r\n" << N(1564) << "=5000\r\n999=Last\r\n1000=Beyond\r\n";
    out << "[" << N(1401) << "]\r\n" << N(1564) << "=-3\r\n0=Module\r\n";
  }
  KVXSpecialModelData big;
  EXPECT_TRUE(big.GetDataFromIni(windowsPath(dir, "big.ini"), true));
  EXPECT_EQ(big.m_featureNames, (std::vector<std::string>{"Last"}));
  EXPECT_TRUE(big.m_paramTable.empty());  // a negative count reads nothing
}
