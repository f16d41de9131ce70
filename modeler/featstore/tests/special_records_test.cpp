// The special records: gears and rack, bevel gears, involute splines and
// springs read from model fixtures, compared with what their builder gives
// directly, written back and read again.
#include <cmath>

#include "modeler/featstore/KVXCirPatternData.h"
#include "modeler/featstore/KVXLoftData.h"
#include "modeler/featstore/KVXRevolveData.h"
#include "modeler/featstore/tests/special_test_util.h"
#include "modeler/geometry/coilcurve/CoilCurve.h"
#include "modeler/geometry/toothgen/toothgen.h"

using namespace featstore_test;

namespace {

// The geometry a builder hands out, converted as the records convert it.
struct Expected {
  bool built = false;
  // One contour list per geometry role a builder can hand out. The gear helpers fill tooth, blank,
  // path and arc; the rest stay empty.
  std::vector<KVXContour> tooth, blank, path, arc, trace, cone, coneLine;
  bool pathIsHelix = false;
  KVXHelix helix;
  KVXAxis axis;
};

// One default-constructed record serves as the converter for every helper, calling the same
// conversions the records use.
KVXSpecialModelData conv;

// The list is taken by value so braced lists can be passed; the caller still owns the curves.
std::vector<KVXContour> contoursOf(std::vector<GCurve*> list, bool fullCircle) {
  std::vector<KVXContour> out;
  conv.TransVecGCurveToVecContour(list, fullCircle, false, nullptr, out, nullptr, nullptr);
  return out;
}

// Tooth space, blank [second, first], path about the first circle, axis of
// the first circle; then everything is deleted.
Expected gearResult(bool built, std::vector<GCurve*>& space, GCurve* path, GCircle* first,
                    GCircle* second, bool thirdArc) {
  Expected e;
  e.built = built;
  e.tooth = contoursOf(space, false);
  // When asked, and when there are at least three curves, the third tooth-space curve is converted
  // again on its own as the arc contour.
  if (thirdArc && space.size() >= 3) e.arc = contoursOf({space[2]}, false);
  // The blank is the second circle, then the first, both as full circles. For the external spur
  // that puts the bore circle before the tip circle.
  e.blank = contoursOf({second, first}, true);
  std::vector<GCurve*> p{path};
  // The path is converted as a helical path about the first circle. A line gives a path contour
  // and clears pathIsHelix; a helix fills helix instead.
  conv.TransVecGCurveToVecContour(p, false, true, first, e.path, &e.pathIsHelix, &e.helix);
  // The axis comes from the first circle; if the builder gave none, the axis stays default.
  if (first) {
    conv.Trans(e.axis.m_vecAxisDir, first->axis);
    conv.Trans(e.axis.m_ptAxis, first->center);
  }
  // Everything the builder handed out is freed here, so the Expected holds only converted values.
  conv.DeleteVecGCurve(space);
  delete path;
  delete first;
  delete second;
  return e;
}

// Matched against the GearCase rows, the spur struct holds module, teeth, pressure angle, face
// width and bore: the internal row's bore of 100 sits last.
Expected spurGear(bool internal, StructSpurGearData d) {
  std::vector<GCurve*> space;
  GLine* path = nullptr;
  GCircle *a = nullptr, *b = nullptr;
  // Both builders get the same true flag; they hand out the tooth space, the path and two circles.
  bool ok = internal ? constructStraightInterSpurGear(&d, true, &space, &path, &a, &b)
                     : constructStraightExterSpurGear(&d, true, &space, &path, &a, &b);
  return gearResult(ok, space, path, a, b, false);
}

Expected helicalGear(StructHelicalGearData d) {
  std::vector<GCurve*> space;
  GHelix* path = nullptr;
  GCircle *a = nullptr, *b = nullptr;
  bool ok = constructHelicalExterSpurGear(&d, true, &space, &path, &a, &b);
  return gearResult(ok, space, path, a, b, true);
}

Expected doubleArcGear(StructDoubleCircularGearData d) {
  std::vector<GCurve*> space;
  GHelix* path = nullptr;
  GCircle *a = nullptr, *b = nullptr;
  bool ok = constrcutDoubleCircularHelicalGear(&d, true, &space, &path, &a, &b);
  return gearResult(ok, space, path, a, b, false);
}

void expectGear(const KVXGearData& r, const Expected& e) {
  // A record that built reports m_bBuildFailed false, so the flag must be the opposite of the
  // builder's return value.
  EXPECT_EQ(r.m_bBuildFailed, !e.built);
  expectSame(r.m_toothContours, e.tooth);
  expectSame(r.m_blankContours, e.blank);
  expectSame(r.m_pathContours, e.path);
  expectSame(r.m_arcContours, e.arc);
  EXPECT_EQ(r.m_bPathIsHelix, e.pathIsHelix);
  expectSame(r.m_helixPath, e.helix);
  expectSame(r.m_gearAxis, e.axis);
}

// Design values and geometry of two reads of the same gear.
void expectSameGear(const KVXGearData& a, const KVXGearData& b) {
  EXPECT_EQ(a.m_strName, b.m_strName);
  EXPECT_EQ(a.m_nDataType, b.m_nDataType);
  EXPECT_EQ(a.m_featureNames, b.m_featureNames);
  EXPECT_DOUBLE_EQ(a.m_dModule, b.m_dModule);
  EXPECT_EQ(a.m_nTeeth, b.m_nTeeth);
  EXPECT_DOUBLE_EQ(a.m_dPressureAngle, b.m_dPressureAngle);
  EXPECT_DOUBLE_EQ(a.m_dBoreDiameter, b.m_dBoreDiameter);
  EXPECT_DOUBLE_EQ(a.m_dFaceWidth, b.m_dFaceWidth);
  EXPECT_DOUBLE_EQ(a.m_dHelixAngle, b.m_dHelixAngle);
  EXPECT_EQ(a.m_bRightHand, b.m_bRightHand);
  EXPECT_DOUBLE_EQ(a.m_dDedendumOffsetFactor, b.m_dDedendumOffsetFactor);
  EXPECT_DOUBLE_EQ(a.m_dDedendumRadiusFactor, b.m_dDedendumRadiusFactor);
  EXPECT_DOUBLE_EQ(a.m_dDedendumAngle, b.m_dDedendumAngle);
  EXPECT_DOUBLE_EQ(a.m_dRackLength, b.m_dRackLength);
  EXPECT_DOUBLE_EQ(a.m_dRackHeight, b.m_dRackHeight);
  // Geometry is compared too, so a rewritten record must rebuild the same contours from the values
  // it wrote.
  expectSame(a.m_toothContours, b.m_toothContours);
  expectSame(a.m_blankContours, b.m_blankContours);
  expectSame(a.m_pathContours, b.m_pathContours);
  expectSame(a.m_helixPath, b.m_helixPath);
  expectSame(a.m_rackAxis, b.m_rackAxis);
  expectSame(a.m_gearAxis, b.m_gearAxis);
}

}  // namespace

// ---- cylindrical gears and rack ----

struct GearCase {
  const char* file;
  int type;
  double module;
  int teeth;
  double pressure, bore, width, helix;
  bool rightHand;
  // Calls the builder with the row's design values and returns its converted geometry for
  // comparison.
  Expected (*direct)();
};

void PrintTo(const GearCase& c, std::ostream* os) { *os << c.file; }

class GearFixture : public ::testing::TestWithParam<GearCase> {};

TEST_P(GearFixture, ReadsBuildsWritesAndReadsBack) {
  const GearCase& c = GetParam();
  // fromFixture reads the named fixture into a record; result holds what that read returned.
  auto read = SpecialRead<KVXGearData>::fromFixture(c.file);
  KVXGearData& r = read->record;
  EXPECT_TRUE(read->result);
  EXPECT_EQ(r.GetDataType(), c.type);
  EXPECT_EQ(r.m_dModule, c.module);
  EXPECT_EQ(r.m_nTeeth, c.teeth);
  EXPECT_EQ(r.m_dPressureAngle, c.pressure);
  EXPECT_EQ(r.m_dBoreDiameter, c.bore);
  EXPECT_EQ(r.m_dFaceWidth, c.width);
  EXPECT_EQ(r.m_dHelixAngle, c.helix);
  EXPECT_EQ(r.m_bRightHand, c.rightHand);
  // Each of these fixtures names three features.
  EXPECT_EQ(r.m_featureNames.size(), 3u);
  expectGear(r, c.direct());
  ASSERT_EQ(r.m_toothContours.size(), 1u);
  ASSERT_EQ(r.m_blankContours.size(), 1u);

  // Written from an empty parameter table, the design values survive.
  auto again = rewrite(*read);
  // rewrite writes the record with an empty parameter table and reads it back, so the values must
  // come from the record itself.
  EXPECT_TRUE(again->result);
  expectSameGear(r, again->record);
}

// Only the four cylindrical forms share this table. The rack has its own values and builder below,
// and bevel gears have their own record class.
INSTANTIATE_TEST_SUITE_P(
    Gears, GearFixture,
    ::testing::Values(
        GearCase{"spur.xml", 20, 2, 20, 20, 20, 10, 0, true,
                 [] { return spurGear(false, {2, 20, 20, 10, 20}); }},
        GearCase{"helical.xml", 19, 2, 20, 20, 20, 10, 15, false,
                 [] { return helicalGear({2, 20, 20, 15, false, 10, 20}); }},
        GearCase{"internal.xml", 21, 2, 40, 20, 100, 10, 0, true,
                 [] { return spurGear(true, {2, 40, 20, 10, 100}); }},
        GearCase{"doublearc.xml", 23, 2, 30, 20, 20, 10, 20, true,
                 [] { return doubleArcGear({2, 30, 20, 20, true, 10, 20, 0.6438, 1.38, 24}); }}),
    [](const auto& info) {
      std::string n = info.param.file;
      return n.substr(0, n.find('.'));
    });

TEST(GearRecord, BlankAndPathOfEachForm) {
  // External spur: bore circle first, then the tip circle; axis through the tip circle.
  auto spur = SpecialRead<KVXGearData>::fromFixture("spur.xml");
  const KVXContour& blank = spur->record.m_blankContours[0];
  ASSERT_EQ(blank.m_arcs.size(), 2u);
  // A bore of 20 mm gives radius 0.010. The tip radius 0.022 equals module × (teeth + 2) / 2 = 2 ×
  // 22 / 2 = 22 mm, scaled.
  EXPECT_NEAR(blank.m_arcs[0].m_dRadius, 0.010, kTol);
  EXPECT_NEAR(blank.m_arcs[1].m_dRadius, 0.022, kTol);
  EXPECT_TRUE(blank.m_arcs[0].m_bFullCircle && blank.m_arcs[1].m_bFullCircle);
  // The axis passes through the second blank circle, which is the builder's first circle.
  expectSame(spur->record.m_gearAxis.m_ptAxis, blank.m_arcs[1].m_ptCenter);
  EXPECT_FALSE(spur->record.m_bPathIsHelix);
  ASSERT_EQ(spur->record.m_pathContours.size(), 1u);
  // The spur gear's path is a single line, not a helix.
  EXPECT_EQ(kindsOf(spur->record.m_pathContours[0]), (std::vector<int>{0}));
  EXPECT_TRUE(spur->record.m_arcContours.empty());

  // Helical: no path contour, a helix and the root arc.
  auto helical = SpecialRead<KVXGearData>::fromFixture("helical.xml");
  EXPECT_TRUE(helical->record.m_pathContours.empty());
  EXPECT_TRUE(helical->record.m_bPathIsHelix);
  EXPECT_GT(helical->record.m_helixPath.m_dPitch, 0);
  // This gear is left-handed (rightHand false in its GearCase row), which shows as m_bFlag1.
  EXPECT_TRUE(helical->record.m_helixPath.m_bFlag1);  // left hand
  ASSERT_EQ(helical->record.m_arcContours.size(), 1u);
  // The root arc contour holds one arc, taken from the third tooth-space curve.
  EXPECT_EQ(kindsOf(helical->record.m_arcContours[0]), (std::vector<int>{1}));

  // Internal: the tip circle first, then the ring's outer circle.
  auto ring = SpecialRead<KVXGearData>::fromFixture("internal.xml");
  const KVXContour& ringBlank = ring->record.m_blankContours[0];
  ASSERT_EQ(ringBlank.m_arcs.size(), 2u);
  EXPECT_LT(ringBlank.m_arcs[0].m_dRadius, ringBlank.m_arcs[1].m_dRadius);
  // The ring's outer radius 0.050 is half its 100 mm bore value, scaled.
  EXPECT_NEAR(ringBlank.m_arcs[1].m_dRadius, 0.050, kTol);
}

TEST(GearRecord, RackReadsItsOwnValuesOnly) {
  auto read = SpecialRead<KVXGearData>::fromFixture("rack.xml");
  KVXGearData& r = read->record;
  EXPECT_TRUE(read->result);
  EXPECT_EQ(r.GetDataType(), 22);
  EXPECT_EQ(r.m_dRackLength, 100);
  EXPECT_EQ(r.m_dRackHeight, 10);
  EXPECT_EQ(r.m_dPressureAngle, 20);
  EXPECT_EQ(r.m_dFaceWidth, 20);
  EXPECT_EQ(r.m_nTeeth, 0);  // referenced in the file, but not a rack's value
  EXPECT_EQ(r.m_dBoreDiameter, 0);
  EXPECT_EQ(r.m_dHelixAngle, 0);

  StructGearRackData d{2, 20, 100, 20, 10};
  std::vector<GCurve*> space, body;
  GLine* path = nullptr;
  GVector* vec = nullptr;
  // The rack builder hands out body curves and a vector instead of circles; each is converted and
  // then freed here.
  ASSERT_TRUE(constructGearRack(&d, true, &space, &path, &body, &vec));
  expectSame(r.m_toothContours, contoursOf(space, false));
  expectSame(r.m_blankContours, contoursOf(body, false));
  expectSame(r.m_pathContours, contoursOf({path}, false));
  conv.DeleteVecGCurve(space);
  conv.DeleteVecGCurve(body);
  delete path;
  delete vec;

  EXPECT_FALSE(r.m_bPathIsHelix);
  ASSERT_EQ(r.m_pathContours.size(), 1u);
  EXPECT_EQ(r.m_pathContours[0].m_lines.size(), 1u);
  expectSame(r.m_gearAxis.m_vecAxisDir, KVXVector(0, 0, 1));
  expectSame(r.m_rackAxis.m_vecAxisDir, KVXVector(-1, 0, 0));  // (-Lr, 0, 0) made unit
  expectSame(r.m_rackAxis.m_ptAxis, KVXPoint(0, 0, 0));

  auto again = rewrite(*read);
  expectSameGear(r, again->record);
  // The written rack names neither teeth nor bore.
  TiXmlDocument doc;
  doc.Parse(again->xml.c_str());
  // textAt gives "<missing>" when an element on the path is absent and "" when it is present but
  // empty. So the rack writes no teeth reference, while it does write "L".
  EXPECT_EQ(textAt(specialOf(doc), {1401, 1567, 1557}), "<missing>");
  EXPECT_EQ(textAt(specialOf(doc), {1401, 1567, 1548}), "L");
}

TEST(GearRecord, ReferencesAndLiteralsByForm) {
  // Type 23 takes the pressure angle from its literal (the fixture's
  // reference names a parameter of 99).
  auto arc = SpecialRead<KVXGearData>::fromFixture("doublearc.xml");
  // The literal 20 is taken, although the reference would give 99.
  EXPECT_EQ(arc->record.m_dPressureAngle, 20);
  EXPECT_EQ(arc->record.m_dDedendumOffsetFactor, 0.6438);
  // Type 19 takes it through its reference; a literal is not read.
  auto helical = SpecialRead<KVXGearData>::fromText(
      specialDoc(1563, el(1556, "2") + el(1558, "5"), el(1558, "alpha")), {param("alpha", 20)});
  // The literal 5 for the same value is ignored; the reference alpha supplies 20.
  EXPECT_EQ(helical->record.m_dPressureAngle, 20);
  // Teeth truncated toward zero; an unknown type text keeps type 19.
  auto unknown = SpecialRead<KVXGearData>::fromText(
      specialDoc(1590, el(1556, "2"), el(1557, "z")), {param("z", 24.9)});
  // 24.9 is truncated to 24, not rounded to 25.
  EXPECT_EQ(unknown->record.m_nTeeth, 24);
  // Text 1590 is no gear text, so the record keeps its default type 19.
  EXPECT_EQ(unknown->record.GetDataType(), 19);
  // A reference to a parameter the document lacks leaves the value.
  auto missing = SpecialRead<KVXGearData>::fromText(
      specialDoc(1562, el(1556, "2"), el(1559, "nowhere")), {param("b", 10)});
  // The face width stays at its default 0 when its reference names no parameter of the document.
  EXPECT_EQ(missing->record.m_dFaceWidth, 0);
}

TEST(GearRecord, MetreFilesScaleEveryLiteralBothWays) {
  // A metre file stores every literal divided by 1000, angles and factors
  // included; reading multiplies them back, so stored files keep their form.
  const std::string values = el(1556, "0.002") + el(1574, "1") + el(1558, "0.02") +
                             el(1632, "0.0006438") + el(1633, "0.00138") + el(1634, "0.024");
  auto read = SpecialRead<KVXGearData>::fromText(
      specialDoc(1573, values, el(1557, "z") + el(1559, "b") + el(1560, "bore") + el(1561, "beta")),
      {param("z", 30), param("b", 10), param("bore", 20), param("beta", 20)}, KVXDataUnit_Meter);
  KVXGearData& r = read->record;
  // Each literal is multiplied by 1000 on reading: 0.002 gives module 2, 0.0006438 gives 0.6438,
  // and 0.024 gives 24.
  EXPECT_NEAR(r.m_dModule, 2, 1e-12);
  EXPECT_NEAR(r.m_dPressureAngle, 20, 1e-12);
  EXPECT_NEAR(r.m_dDedendumOffsetFactor, 0.6438, 1e-12);
  EXPECT_NEAR(r.m_dDedendumRadiusFactor, 1.38, 1e-12);
  EXPECT_NEAR(r.m_dDedendumAngle, 24, 1e-12);
  EXPECT_TRUE(read->result);

  const std::string text = writeSpecial(r, KVXDataUnit_Meter);
  TiXmlDocument doc;
  doc.Parse(text.c_str());
  // Writing in metres divides again and prints eleven decimals, so module 2 becomes
  // "0.00200000000".
  EXPECT_EQ(textAt(specialOf(doc), {1401, 1566, 1556}), "0.00200000000");
  EXPECT_EQ(textAt(specialOf(doc), {1401, 1566, 1558}), "0.02000000000");
  EXPECT_EQ(textAt(specialOf(doc), {1401, 1566, 1632}), "0.00064380000");
}

TEST(GearRecord, WritingFollowsTheParameterTableWhenThereIsOne) {
  XMLParser parser;
  KVXGearData fresh(&parser, false);
  fresh.m_nDataType = KVX_SPUR_GEAR;
  {
    TiXmlDocument doc;
    doc.Parse(writeSpecial(fresh).c_str());
    TiXmlElement* s = specialOf(doc);
    ASSERT_NE(s, nullptr);
    // Without a table the record writes its own values: name text 1569, type text 1562 for a spur
    // gear, a zero module as eleven-decimal text, and empty references rather than missing
    // elements.
    EXPECT_EQ(textAt(s, {1425}), N(1569));
    EXPECT_EQ(textAt(s, {1406}), N(1562));
    EXPECT_EQ(textAt(s, {1401, 1566, 1556}), "0.00000000000");
    EXPECT_EQ(textAt(s, {1401, 1567, 1557}), "");
    EXPECT_EQ(textAt(s, {1401, 1567, 1560}), "");
  }

  // A table (as GetDataFromIni fills it) decides: literals from its default
  // values, references from its names; the record's own values are not used.
  fresh.m_dModule = 3;
  // The first section of gear.ini maps Module to m, Teeth to z, and FaceWidth to an empty name.
  fresh.GetDataFromIni(specialFixture("gear.ini"), true);
  // The table default 2.5 is written, although the record's own module is 3.
  fresh.m_paramTable["Module"].m_dDefault = 2.5;
  fresh.m_bColor = true;
  fresh.m_color = KVXColor(1, 2, 3);
  TiXmlDocument doc;
  doc.Parse(writeSpecial(fresh).c_str());
  TiXmlElement* s = specialOf(doc);
  EXPECT_EQ(textAt(s, {1401, 1566, 1556}), "2.50000000000");
  EXPECT_EQ(textAt(s, {1401, 1567, 1557}), "z");
  // The pressure-angle reference is written empty because the table has no entry for it.
  EXPECT_EQ(textAt(s, {1401, 1567, 1558}), "");  // not in the table
  // With m_bColor set, a colour element is written among the references; the text at this path
  // reads "1".
  EXPECT_EQ(textAt(s, {1401, 1567, 1435, 1502, 1503}), "1");
  // Order of the special element's children.
  std::vector<std::string> names;
  for (TiXmlElement* e = s->FirstChildElement(); e; e = e->NextSiblingElement()) names.push_back(e->Value());
  // The children come in the order: name, type, parameters, feature names.
  EXPECT_EQ(names, (std::vector<std::string>{N(1425), N(1406), N(1401), N(1568)}));
  EXPECT_EQ(s->FirstChildElement(KVXResourceString(1568))->FirstChildElement()->GetText(),
            std::string("Blank1"));

  // The colour is read back from the special element when the flag is set.
  auto coloured = SpecialRead<KVXGearData>::fromText(writeSpecial(fresh), {}, KVXDataUnit_Millimeter,
                                                     true);
  // The final true makes the read take the colour (1, 2, 3) from the special element; the three
  // INI feature names come back too.
  expectSame(coloured->record.m_color, KVXColor(1, 2, 3));
  EXPECT_EQ(coloured->record.m_featureNames.size(), 3u);
}

TEST(GearRecord, CopiesCarryTheTableAssignmentsDoNot) {
  auto read = SpecialRead<KVXGearData>::fromFixture("doublearc.xml");
  read->record.m_paramTable["Module"].m_strName = "m";
  // The copy constructor takes the parameter table along with the design values.
  KVXGearData copy(read->record);
  EXPECT_EQ(copy.m_paramTable.size(), 1u);
  EXPECT_EQ(copy.m_dDedendumRadiusFactor, 1.38);
  expectSameGear(copy, read->record);

  KVXGearData target;
  target.m_paramTable["Teeth"].m_strName = "z";
  // Assignment copies the design values but keeps the target's own table: only "Teeth" remains,
  // and "Module" is not added.
  target = read->record;
  ASSERT_EQ(target.m_paramTable.size(), 1u);
  EXPECT_EQ(target.m_paramTable.count("Teeth"), 1u);
  expectSameGear(target, read->record);
  // An assigned record still writes the design values it got.
  target.m_paramTable.clear();
  TiXmlDocument doc;
  doc.Parse(writeSpecial(target).c_str());
  // With the table cleared, the record writes the reference names it read, such as "beta".
  EXPECT_EQ(textAt(specialOf(doc), {1401, 1567, 1561}), "beta");
}

TEST(GearRecord, FailingBuilderIsReported) {
  // No module: the builder hands out nothing.
  auto read = SpecialRead<KVXGearData>::fromText(specialDoc(1562, el(1556, "0"), ""));
  // Module 0 makes the builder fail. The read returns false and the record is flagged with no
  // geometry, yet the document's feature names are still read.
  EXPECT_FALSE(read->result);
  EXPECT_TRUE(read->record.m_bBuildFailed);
  EXPECT_TRUE(read->record.m_toothContours.empty());
  EXPECT_TRUE(read->record.m_pathContours.empty());
  EXPECT_EQ(read->record.m_featureNames, (std::vector<std::string>{"A", "B"}));

  // A type that is no gear builds nothing.
  KVXGearData other;
  other.m_nDataType = KVX_SHELL;
  // A record whose type is not a gear type refuses to build; it sets the flag and leaves the blank
  // empty.
  EXPECT_FALSE(other.GGearToSweep());
  EXPECT_TRUE(other.m_bBuildFailed);
  EXPECT_TRUE(other.m_blankContours.empty());

  // No special element at all.
  auto none = SpecialRead<KVXGearData>::fromText("<ModelInfo/>");
  EXPECT_FALSE(none->result);
  // Without a special element nothing is built, so the read fails but no build is marked as
  // failed.
  EXPECT_FALSE(none->record.m_bBuildFailed);
}

// ---- bevel gears ----

TEST(BevelGearRecord, StraightAndHelicalAgainstTheirBuilders) {
  for (bool helical : {false, true}) {
    SCOPED_TRACE(helical);
    auto read = SpecialRead<KVXBevelGearData>::fromFixture(helical ? "bevel_helical.xml"
                                                                   : "bevel_straight.xml");
    KVXBevelGearData& r = read->record;
    EXPECT_TRUE(read->result);
    EXPECT_EQ(r.GetDataType(), helical ? 25 : 24);
    EXPECT_EQ(r.m_dModule, 3);
    EXPECT_EQ(r.m_nTeeth, 20);
    EXPECT_EQ(r.m_nMatingTeeth, 40);
    EXPECT_EQ(r.m_dFaceWidth, 20);
    EXPECT_EQ(r.m_dBoreDiameter, 20);
    EXPECT_EQ(r.m_dPressureAngle, 20);
    EXPECT_EQ(r.m_dHelixAngle, helical ? 30 : 0);

    std::vector<GCurve*> blank, space;
    GVector* axis = nullptr;
    GPoint* apex = nullptr;
    GCurve* trace = nullptr;
    if (helical) {
      StructHelicalBevelGearData d{3, 20, 40, 20, 0, 30, true, 20};
      ASSERT_TRUE(constructHelicalBevelGearWithAxesAtRightAngles(&d, &blank, &axis, &space, &apex,
                                                                 &trace));
    } else {
      StructBevelGearData d{3, 20, 40, 20, 0, 20};
      ASSERT_TRUE(constrcutStraightBevelGear(&d, &blank, &axis, &space, &apex));
    }
    expectSame(r.m_blankContours, contoursOf(blank, false));
    if (helical) {
      expectSame(r.m_traceContours, contoursOf({trace}, false));
    } else {
      EXPECT_TRUE(r.m_traceContours.empty());
    }
    // The record's tooth contours are the builder's tooth space plus one more contour holding a
    // zero-length line at the apex.
    std::vector<KVXContour> tooth = contoursOf(space, false);
    KVXPoint top;
    conv.Trans(top, *apex);
    KVXContour apexLine;
    apexLine.AddLine(KVXLine(top, top));
    tooth.push_back(apexLine);
    expectSame(r.m_toothContours, tooth);
    expectSame(r.m_gearAxis.m_vecAxisDir, KVXVector(0, 0, 1));
    expectSame(r.m_gearAxis.m_ptAxis, KVXPoint(0, 0, 0));
    conv.DeleteVecGCurve(blank);
    conv.DeleteVecGCurve(space);
    delete axis;
    delete apex;
    delete trace;
    // The blank of both bevel forms is an outline of six lines.
    EXPECT_EQ(r.m_blankContours[0].m_lines.size(), 6u);

    auto again = rewrite(*read);
    EXPECT_EQ(again->record.GetDataType(), r.GetDataType());
    EXPECT_EQ(again->record.m_bRightHand, r.m_bRightHand);
    // The mating teeth and the hand survive the rewrite, and the rebuilt tooth and trace contours
    // match.
    EXPECT_EQ(again->record.m_nMatingTeeth, 40);
    expectSame(again->record.m_toothContours, r.m_toothContours);
    expectSame(again->record.m_traceContours, r.m_traceContours);
  }
}

TEST(BevelGearRecord, ArcTypeTextsReadAsStraightBevelGears) {
  auto read = SpecialRead<KVXBevelGearData>::fromText(
      specialDoc(1581, el(1556, "3"),
                 el(1557, "z1") + el(1559, "b") + el(1575, "z2") + el(1576, "arc")),
      {param("z1", 20), param("z2", 40), param("b", 20), param("arc", 7)});
  // Text 1581 reads as a straight bevel gear of type 24; its arc reference is not a value of this
  // class.
  EXPECT_EQ(read->record.GetDataType(), 24);
  EXPECT_EQ(read->record.m_nMatingTeeth, 40);
  // Two tooth contours: the tooth space and the apex line.
  EXPECT_EQ(read->record.m_toothContours.size(), 2u);
  TiXmlDocument doc;
  doc.Parse(writeSpecial(read->record).c_str());
  // Written back, the type text is 1580 and the arc reference is left out.
  EXPECT_EQ(textAt(specialOf(doc), {1406}), N(1580));
  EXPECT_EQ(textAt(specialOf(doc), {1401, 1567, 1576}), "<missing>");
}

TEST(BevelGearRecord, RightHandOnlyForTheTextOne) {
  for (const char* text : {"1", "01", "true", "0"}) {
    auto read = SpecialRead<KVXBevelGearData>::fromText(
        specialDoc(1583, el(1556, "3") + el(1574, text), ""));
    // Only the exact text "1" means right-handed; "01" and "true" read as left.
    EXPECT_EQ(read->record.m_bRightHand, std::string(text) == "1") << text;
  }
}

TEST(BevelGearRecord, FailingBuilderLeavesNoGeometry) {
  // With a module alone the builder fails, and the gear axis stays the zero vector.
  auto read = SpecialRead<KVXBevelGearData>::fromText(specialDoc(1580, el(1556, "3"), ""));
  EXPECT_FALSE(read->result);
  EXPECT_TRUE(read->record.m_bBuildFailed);
  EXPECT_TRUE(read->record.m_blankContours.empty());
  EXPECT_TRUE(read->record.m_toothContours.empty());
  expectSame(read->record.m_gearAxis.m_vecAxisDir, KVXVector(0, 0, 0));
}

TEST(BevelArcGearRecord, ReadsSevenValuesAndBuildsNothing) {
  auto read = SpecialRead<KVXBevelArcGearData>::fromText(
      specialDoc(1582, el(1556, "3"),
                 el(1557, "z1") + el(1558, "a") + el(1559, "b") + el(1560, "bore") +
                     el(1575, "z2") + el(1576, "arc")),
      {param("z1", 20), param("z2", 40), param("a", 20), param("b", 20), param("bore", 10),
       param("arc", 7.5)});
  KVXBevelArcGearData& r = read->record;
  EXPECT_TRUE(read->result);
  // Text 1582 read into this class gives type 26 and all seven values. Nothing is built, so the
  // contour map stays empty.
  EXPECT_EQ(r.GetDataType(), 26);
  EXPECT_EQ(r.m_dModule, 3);
  EXPECT_EQ(r.m_nTeeth, 20);
  EXPECT_EQ(r.m_nMatingTeeth, 40);
  EXPECT_EQ(r.m_dPressureAngle, 20);
  EXPECT_EQ(r.m_dFaceWidth, 20);
  EXPECT_EQ(r.m_dBoreDiameter, 10);
  EXPECT_EQ(r.m_dArcValue, 7.5);
  EXPECT_TRUE(r.m_contourMap.empty());

  TiXmlDocument doc;
  doc.Parse(writeSpecial(r).c_str());
  EXPECT_EQ(textAt(specialOf(doc), {1406}), N(1582));
  // Unlike the bevel gear class, this class writes its arc reference and keeps its own type text.
  EXPECT_EQ(textAt(specialOf(doc), {1401, 1567, 1576}), "arc");

  // Copies carry the step contours: the feature built from a copy draws them.
  r.m_contourMap[N(1456)].push_back(KVXContour());
  // Copy and assignment both carry the contour map and the arc value.
  KVXBevelArcGearData copy(r);
  EXPECT_EQ(copy.m_contourMap.size(), 1u);
  EXPECT_EQ(copy.m_contourMap[N(1456)].size(), 1u);
  EXPECT_EQ(copy.m_dArcValue, 7.5);
  KVXBevelArcGearData assigned;
  assigned = r;
  EXPECT_EQ(assigned.m_contourMap.size(), 1u);
}

TEST(BevelArcGearRecord, ContourMapComesFromTheSubFeatureRecords) {
  KVXBevelArcGearData gear;
  gear.m_featureNames = {"Blank", "Groove", "Tooth", "Pattern"};
  KVXContour square;
  square.AddLine(KVXLine(KVXPoint(0, 0, 0), KVXPoint(1, 0, 0)));
  KVXContour guide;
  guide.AddLine(KVXLine(KVXPoint(0, 0, 0), KVXPoint(0, 0, 1)));

  KVXRevolveData blank, groove, stranger;
  blank.m_strName = "Blank";
  blank.m_vecContours = {square};
  groove.m_strName = "Groove";
  groove.m_nDataType = KVX_REVOLVE_CUT;
  groove.m_vecContours = {square, square};
  stranger.m_strName = "Other";  // not a sub-feature
  stranger.m_vecContours = {square};
  KVXLoftData tooth;
  tooth.m_strName = "Tooth";
  tooth.m_vecSections = {square, square, square};
  tooth.m_vecGuides = {guide};
  KVXCirPatternData pattern;
  pattern.m_strName = "Pattern";

  // The null entry is skipped, and so are records whose names are not among the feature names,
  // such as "Other".
  std::vector<KVXBaseData*> records = {&blank, &stranger, &groove, nullptr, &tooth, &pattern};
  // A revolve gives its contours under its name. A loft gives its sections under its name and its
  // guides under text 1456. The circular pattern adds no entry, so four entries result.
  gear.FillContourMap(records);
  EXPECT_EQ(gear.m_contourMap.size(), 4u);
  EXPECT_EQ(gear.m_contourMap["Blank"].size(), 1u);
  EXPECT_EQ(gear.m_contourMap["Groove"].size(), 2u);
  EXPECT_EQ(gear.m_contourMap["Tooth"].size(), 3u);
  EXPECT_EQ(gear.m_contourMap[N(1456)].size(), 1u);
  EXPECT_EQ(gear.m_contourMap.count("Other"), 0u);
  EXPECT_EQ(gear.m_contourMap.count("Pattern"), 0u);
}

// ---- involute splines ----

TEST(CylSplineRecord, EveryTypeUsesItsCoefficientRow) {
  struct Row {
    int type;
    unsigned text;
    double major, minor, fillet;
  };
  // Each row pairs a data type with its type text and its coefficient factors. Types 28 to 31 are
  // treated as internal and 32 to 35 as external.
  const Row rows[] = {{28, 1590, 1.5, 1.0, 0.2}, {29, 1591, 1.8, 1.0, 0.4}, {30, 1592, 1.4, 0.9, 0.3},
                      {31, 1593, 1.2, 0.8, 0.25}, {32, 1594, 1.0, 1.5, 0.2}, {33, 1595, 1.0, 1.8, 0.4},
                      {34, 1596, 0.9, 1.4, 0.3},  {35, 1597, 0.8, 1.2, 0.25}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    KVXSplineCoefficients k{};
    // Returns true and fills k for each type that has a row; 27 and 36 return false below.
    ASSERT_TRUE(KVXSplineCoefficientsOf(row.type, k));
    EXPECT_EQ(k.m_dMajorFactor, row.major);
    EXPECT_EQ(k.m_dMinorFactor, row.minor);
    EXPECT_EQ(k.m_dFilletFactor, row.fillet);

    auto read = SpecialRead<KVXCylInvoluteSplinesData>::fromText(
        specialDoc(row.text, el(1556, "1") + el(1558, "30") + el(1559, "12"),
                   el(1557, "z") + el(1548, "L") + el(1560, "T")),
        {param("z", 20), param("L", 30), param("T", 5)});
    KVXCylInvoluteSplinesData& r = read->record;
    EXPECT_EQ(r.GetDataType(), row.type);
    const bool internal = row.type <= 31;
    // Only the internal types read the wall-thickness reference; the external ones keep 0.
    EXPECT_EQ(r.m_dWallThickness, internal ? 5 : 0);

    std::vector<GCurve*> space;
    GLine* path = nullptr;
    GCircle *first = nullptr, *minor = nullptr;
    bool ok;
    if (internal) {
      // The builder is given the row's factors, so the record's geometry must come from the same
      // row.
      StructInterCylSplineData d{1, 20, 30, 30, 5, row.major, row.minor, row.fillet};
      ok = constructStraightInterCylinderSpline(&d, true, &space, &path, &first, &minor);
    } else {
      StructExterCylSplineData d{1, 20, 30, 30, row.major, row.minor, row.fillet};
      ok = constructStraightExterCylinderSpline(&d, true, &space, &path, &first);
    }
    EXPECT_EQ(read->result, ok);
    EXPECT_EQ(r.m_bBuildFailed, !ok);
    ASSERT_NE(first, nullptr);
    std::vector<GCurve*> blank;
    // The blank is the minor circle, when the internal builder gives one, followed by the first
    // circle, both converted as full circles.
    if (minor) blank.push_back(minor);
    blank.push_back(first);
    expectSame(r.m_blankContours, contoursOf(blank, true));
    ASSERT_EQ(r.m_blankContours.size(), 1u);
    EXPECT_EQ(r.m_blankContours[0].m_arcs.size(), internal ? 2u : 1u);
    if (internal) {
      EXPECT_LT(r.m_blankContours[0].m_arcs[0].m_dRadius, r.m_blankContours[0].m_arcs[1].m_dRadius);
    }
    expectSame(r.m_toothContours, contoursOf(space, false));
    expectSame(r.m_pathContours, contoursOf({path}, false));
    KVXAxis axis;
    conv.Trans(axis.m_vecAxisDir, first->axis);
    conv.Trans(axis.m_ptAxis, first->center);
    expectSame(r.m_gearAxis, axis);
    conv.DeleteVecGCurve(blank);
    conv.DeleteVecGCurve(space);
    delete path;

    // The external forms neither read nor write a wall thickness.
    TiXmlDocument doc;
    doc.Parse(writeSpecial(r).c_str());
    // Internal forms write the wall-thickness reference; external forms leave the element out.
    EXPECT_EQ(textAt(specialOf(doc), {1401, 1567, 1560}) == "<missing>", !internal);
    EXPECT_EQ(textAt(specialOf(doc), {1406}), N(row.text));
  }
  KVXSplineCoefficients k{};
  EXPECT_FALSE(KVXSplineCoefficientsOf(27, k));
  EXPECT_FALSE(KVXSplineCoefficientsOf(36, k));
}

TEST(CylSplineRecord, FixtureRoundTripAndTypesWithoutARow) {
  auto read = SpecialRead<KVXCylInvoluteSplinesData>::fromFixture("spline_cylindrical.xml");
  KVXCylInvoluteSplinesData& r = read->record;
  EXPECT_TRUE(read->result);
  EXPECT_EQ(r.GetDataType(), 34);
  EXPECT_EQ(r.m_dPressureAngle, 37.5);
  EXPECT_EQ(r.m_dFaceWidth, 12);
  EXPECT_EQ(r.m_nTeeth, 20);
  EXPECT_EQ(r.m_dLength, 30);
  ASSERT_EQ(r.m_toothContours.size(), 1u);
  ASSERT_EQ(r.m_pathContours.size(), 1u);
  auto again = rewrite(*read);
  EXPECT_EQ(again->record.m_dFaceWidth, 12);
  EXPECT_EQ(again->record.m_dPressureAngle, 37.5);
  expectSame(again->record.m_toothContours, r.m_toothContours);
  expectSame(again->record.m_blankContours, r.m_blankContours);

  // A type set by a caller outside the table's range never reads past it.
  KVXCylInvoluteSplinesData odd(r);
  // The tooth contours are cleared first, so a failed build cannot pass on leftovers.
  odd.m_toothContours.clear();
  // 27 and 36 lie just outside 28 to 35, and 0, 1, 42 and 63 further out. Each one fails the build
  // and leaves the tooth contours empty.
  for (int type : {27, 36, 0, 1, 42, 63}) {
    odd.m_nDataType = static_cast<KVXDataType>(type);
    EXPECT_FALSE(odd.GSplinesToSweep()) << type;
    EXPECT_TRUE(odd.m_bBuildFailed);
    EXPECT_TRUE(odd.m_toothContours.empty());
  }
}

TEST(ConicalSplineRecord, InternalFixtureAgainstItsBuilder) {
  auto read = SpecialRead<KVXConicalInvoluteSplineData>::fromFixture("spline_conical.xml");
  KVXConicalInvoluteSplineData& r = read->record;
  EXPECT_TRUE(read->result);
  EXPECT_EQ(r.GetDataType(), 36);
  EXPECT_EQ(r.m_dModule, 2);
  EXPECT_EQ(r.m_nTeeth, 20);
  EXPECT_EQ(r.m_dPressureAngle, 30);
  EXPECT_EQ(r.m_dConeDiameter, 38);
  EXPECT_EQ(r.m_dLength, 30);
  EXPECT_EQ(r.m_dWallThickness, 6);

  StructInterBevelSplineData d{2, 20, 30, 30, 6, 38};
  std::vector<GCurve*> space, cone;
  GLine *path = nullptr, *coneLine = nullptr;
  GCircle* outer = nullptr;
  ASSERT_TRUE(constructStraightInterBevelSpline(&d, true, &space, &path, &outer, &cone, &coneLine));
  expectSame(r.m_blankContours, contoursOf({outer}, true));
  // Each cone curve is converted on its own as a full circle, giving one hub-cone contour per
  // curve.
  ASSERT_EQ(r.m_hubConeContours.size(), cone.size());
  for (size_t i = 0; i < cone.size(); ++i)
    expectSame(r.m_hubConeContours[i], contoursOf({cone[i]}, true)[0]);
  // The internal form fills hub cones only; the shaft cones stay empty.
  EXPECT_TRUE(r.m_shaftConeContours.empty());
  expectSame(r.m_coneLineContours, contoursOf({coneLine}, false));
  expectSame(r.m_toothContours, contoursOf(space, false));
  expectSame(r.m_pathContours, contoursOf({path}, false));
  KVXAxis axis;
  conv.Trans(axis.m_vecAxisDir, outer->axis);
  conv.Trans(axis.m_ptAxis, outer->center);
  expectSame(r.m_gearAxis, axis);
  conv.DeleteVecGCurve(space);
  conv.DeleteVecGCurve(cone);
  delete path;
  delete coneLine;
  delete outer;

  auto again = rewrite(*read);
  EXPECT_EQ(again->record.m_nTeeth, 20);
  EXPECT_EQ(again->record.m_dConeDiameter, 38);
  EXPECT_EQ(again->record.m_dWallThickness, 6);
  expectSame(again->record.m_hubConeContours, r.m_hubConeContours);
}

TEST(ConicalSplineRecord, ExternalTypeTruncatedTeethAndUnknownTypes) {
  auto shaft = SpecialRead<KVXConicalInvoluteSplineData>::fromText(
      specialDoc(1601, el(1556, "2") + el(1558, "30") + el(1557, "18.7"),
                 el(1548, "L") + el(1560, "T")),
      {param("L", 30), param("T", 6)});
  KVXConicalInvoluteSplineData& r = shaft->record;
  EXPECT_EQ(r.GetDataType(), 37);
  // Text 1601 gives type 37, and the literal 18.7 teeth become 18.
  EXPECT_EQ(r.m_nTeeth, 18);
  EXPECT_EQ(r.m_dWallThickness, 0);  // not an external spline's value
  EXPECT_TRUE(shaft->result);
  // This form fills two shaft-cone contours and no hub cones or blank; its axis point is the
  // centre of the first shaft-cone circle.
  EXPECT_EQ(r.m_shaftConeContours.size(), 2u);
  EXPECT_TRUE(r.m_hubConeContours.empty());
  EXPECT_TRUE(r.m_blankContours.empty());
  ASSERT_EQ(r.m_coneLineContours.size(), 1u);
  expectSame(r.m_gearAxis.m_ptAxis, r.m_shaftConeContours[0].m_arcs[0].m_ptCenter);
  TiXmlDocument doc;
  doc.Parse(writeSpecial(r).c_str());
  EXPECT_EQ(textAt(specialOf(doc), {1401, 1567, 1560}), "<missing>");
  // The truncated teeth are written back as the literal 18, and no wall-thickness reference
  // appears.
  EXPECT_EQ(textAt(specialOf(doc), {1401, 1566, 1557}), "18.00000000000");

  auto unknown = SpecialRead<KVXConicalInvoluteSplineData>::fromText(
      specialDoc(1590, el(1556, "2") + el(1557, "20"), el(1548, "L")), {param("L", 30)});
  // Text 1590 still sets type 28 here, which this class does not build. The written section then
  // has no type text.
  EXPECT_EQ(unknown->record.GetDataType(), 28);
  EXPECT_FALSE(unknown->result);
  EXPECT_TRUE(unknown->record.m_toothContours.empty());
  TiXmlDocument written;
  written.Parse(writeSpecial(unknown->record).c_str());
  EXPECT_EQ(textAt(specialOf(written), {1406}), "<missing>");
}

// ---- springs ----

TEST(SpringRecord, CompressionSpringOfTheExample) {
  auto read = SpecialRead<KVXSpringData>::fromFixture("spring_compression.xml");
  KVXSpringData& r = read->record;
  EXPECT_TRUE(read->result);
  EXPECT_EQ(r.GetDataType(), 39);
  EXPECT_EQ(r.m_dWireDiameter, 1);
  EXPECT_EQ(r.m_dMeanDiameter, 10);
  EXPECT_EQ(r.m_dActiveCoils, 5);
  EXPECT_EQ(r.m_dExtraValue, 0.5);
  EXPECT_EQ(r.m_dFreeLength, 30);

  // Heights and pitches mirror about mid-length 15: 1 pairs with 29 and 3.8 with 26.2, and the end
  // pitch 1.005 surrounds the middle pitch 4.48.
  const std::vector<double> heights{0, 1, 3.8, 26.2, 29, 30};
  const std::vector<double> pitches{1.005, 1.005, 4.48, 4.48, 1.005, 1.005};
  ASSERT_EQ(r.m_helix.m_heights.size(), 6u);
  ASSERT_EQ(r.m_helix.m_pitches.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_NEAR(r.m_helix.m_heights[i], heights[i], 1e-12);
    EXPECT_NEAR(r.m_helix.m_pitches[i], pitches[i], 1e-12);
  }
  EXPECT_EQ(r.m_helix.m_nKind, 2);
  EXPECT_TRUE(r.m_helix.m_bFlag1);
  EXPECT_FALSE(r.m_helix.m_bFlag2);
  // The coil circle's radius 0.005 is half the 10 mm mean diameter, scaled, about the origin with
  // normal +z.
  expectSame(r.m_helix.m_arc, KVXArc(0.005, KVXPoint(0.005, 0, 0), KVXPoint(0.005, 0, 0),
                                     KVXPoint(0, 0, 0), KVXVector(0, 0, 1), true, true));
  expectSame(r.m_helix.m_vecDirection, KVXVector(0, 0, 1));

  ASSERT_EQ(r.m_pathHelices.size(), 3u);
  for (const KVXHelix& h : r.m_pathHelices) EXPECT_EQ(h.m_nKind, 1);
  ASSERT_EQ(r.m_pathContours.size(), 1u);
  // The path contour holds four items of kind 4, beside the three path helices of kind 1.
  EXPECT_EQ(kindsOf(r.m_pathContours[0]), (std::vector<int>{4, 4, 4, 4}));
  ASSERT_EQ(r.m_cutContours.size(), 1u);
  EXPECT_EQ(r.m_cutContours[0].m_lines.size(), 8u);
  ASSERT_EQ(r.m_profileContours.size(), 1u);
  expectSame(r.m_profileContours[0].m_arcs[0].m_ptCenter, KVXPoint(0.005, 0, 0));
  // The profile is a circle of radius 0.0005, half the 1 mm wire, centred on the coil circle at
  // (0.005, 0, 0).
  EXPECT_NEAR(r.m_profileContours[0].m_arcs[0].m_dRadius, 0.0005, kTol);

  // The same as the builder gives directly.
  StructHelicalSpringData d{1, 10, 5, 30};
  GCCurve* coil = nullptr;
  std::vector<double> h, p;
  HelicalSpringResult result(nullptr, {});
  std::vector<GCCurve*> cuts;
  // HelicalSpring1 gets the fixture's values (wire 1, mean diameter 10, active coils 5, free
  // length 30). It fills the coil, heights, pitches, the profile-and-path pair and the cut curves.
  ASSERT_TRUE(CoilCurve::HelicalSpring1(&d, true, &coil, h, p, result, cuts));
  std::vector<KVXContour> profile, path, cut;
  // none collects helices from lists expected to hold none; it is checked empty below.
  std::vector<KVXHelix> helices, none;
  std::vector<GCCurve*> one{result.first};
  conv.GCTransVecGCurveToVecContour(one, profile, none);
  conv.GCTransVecGCurveToVecContour(result.second, path, helices);
  conv.GCTransVecGCurveToVecContour(cuts, cut, none);
  expectSame(r.m_profileContours, profile);
  expectSame(r.m_pathContours, path);
  expectSameHelices(r.m_pathHelices, helices);
  expectSame(r.m_cutContours, cut);
  EXPECT_TRUE(none.empty());
  // Each list of builder curves is freed through the converter's delete function, and the coil
  // separately.
  conv.GCDeleteVecGCurve(one);
  conv.GCDeleteVecGCurve(result.second);
  conv.GCDeleteVecGCurve(cuts);
  delete coil;

  auto again = rewrite(*read);
  EXPECT_TRUE(again->result);
  EXPECT_EQ(again->record.GetDataType(), 39);
  EXPECT_EQ(again->record.m_dActiveCoils, 5);
  EXPECT_EQ(again->record.m_dExtraValue, 0.5);
  EXPECT_EQ(again->record.m_dFreeLength, 30);
  EXPECT_EQ(again->record.m_featureNames, r.m_featureNames);
  expectSameHelices(again->record.m_pathHelices, r.m_pathHelices);
  expectSame(again->record.m_cutContours, r.m_cutContours);
}

TEST(SpringRecord, ExtensionSpringsOfBothLoopForms) {
  for (bool second : {false, true}) {
    SCOPED_TRACE(second);
    // The first form is read from text with 10 active coils and H = 50; the second comes from its
    // fixture with the same values.
    auto read = second ? SpecialRead<KVXSpringData>::fromFixture("spring_extension.xml")
                       : SpecialRead<KVXSpringData>::fromText(
                             specialDoc(1635, el(1615, "1") + el(1616, "10") + el(1617, "10"),
                                        el(1618, "H")),
                             {param("H", 50)});
    KVXSpringData& r = read->record;
    EXPECT_TRUE(read->result);
    EXPECT_EQ(r.GetDataType(), second ? 41 : 40);
    ASSERT_EQ(r.m_pathHelices.size(), 1u);
    ASSERT_EQ(r.m_pathContours.size(), 1u);
    // Path kinds 1, 4, 4, 1 and one path helix, with no cut contours. m_helix keeps its default
    // kind and has no heights.
    EXPECT_EQ(kindsOf(r.m_pathContours[0]), (std::vector<int>{1, 4, 4, 1}));
    EXPECT_TRUE(r.m_cutContours.empty());
    EXPECT_EQ(r.m_helix.m_nKind, KVXHelix().m_nKind);
    EXPECT_TRUE(r.m_helix.m_heights.empty());
    ASSERT_EQ(r.m_profileContours.size(), 1u);
    // The two forms give different profile radii: 0.000425 for the second and 0.00045 for the
    // first.
    EXPECT_NEAR(r.m_profileContours[0].m_arcs[0].m_dRadius, second ? 0.000425 : 0.00045, kTol);

    StructHelicalSpringData d{1, 10, 10, 50};
    HelicalSpringResult result(nullptr, {});
    ASSERT_TRUE(CoilCurve::HelicalSpring2(&d, second, result));
    std::vector<KVXContour> profile, path;
    std::vector<KVXHelix> helices;
    std::vector<GCCurve*> one{result.first};
    // Helices from the profile and the path go into the same list, which must match the record's
    // one path helix.
    conv.GCTransVecGCurveToVecContour(one, profile, helices);
    conv.GCTransVecGCurveToVecContour(result.second, path, helices);
    expectSame(r.m_profileContours, profile);
    expectSame(r.m_pathContours, path);
    expectSameHelices(r.m_pathHelices, helices);
    conv.GCDeleteVecGCurve(one);
    conv.GCDeleteVecGCurve(result.second);

    auto again = rewrite(*read);
    EXPECT_EQ(again->record.GetDataType(), r.GetDataType());
    expectSame(again->record.m_pathContours, r.m_pathContours);
  }
}

TEST(SpringRecord, MetreFilesScaleTheTurnsLikeEveryLiteral) {
  auto read = SpecialRead<KVXSpringData>::fromText(
      specialDoc(1631, el(1615, "0.001") + el(1616, "0.01") + el(1617, "0.005"), el(1618, "H")),
      {param("H", 30)}, KVXDataUnit_Meter);
  KVXSpringData& r = read->record;
  EXPECT_NEAR(r.m_dWireDiameter, 1, 1e-12);
  EXPECT_NEAR(r.m_dMeanDiameter, 10, 1e-12);
  // 0.005 × 1000 = 5: the coil count is scaled like every length.
  EXPECT_NEAR(r.m_dActiveCoils, 5, 1e-12);
  EXPECT_TRUE(read->result);
  // With the values restored the build goes through and gives three path helices, as the
  // compression fixture does.
  EXPECT_EQ(r.m_pathHelices.size(), 3u);

  TiXmlDocument doc;
  doc.Parse(writeSpecial(r, KVXDataUnit_Meter).c_str());
  EXPECT_EQ(textAt(specialOf(doc), {1401, 1566, 1615}), "0.00100000000");
  EXPECT_EQ(textAt(specialOf(doc), {1401, 1566, 1617}), "0.00500000000");
  EXPECT_EQ(textAt(specialOf(doc), {1401, 1567, 1618}), "H");
}

TEST(SpringRecord, MissingLengthParameterIsAFailedBuild) {
  auto read = SpecialRead<KVXSpringData>::fromText(
      specialDoc(1631, el(1615, "1") + el(1616, "10") + el(1617, "5"), el(1618, "nowhere")),
      {param("H", 30)});
  KVXSpringData& r = read->record;
  // The free length stays 0 when its reference names no parameter.
  EXPECT_EQ(r.m_dFreeLength, 0);
  EXPECT_FALSE(read->result);
  EXPECT_TRUE(r.m_bBuildFailed);
  // Refused before the builder: not even the coil circle is made.
  EXPECT_EQ(r.m_helix.m_nKind, 0);
  EXPECT_EQ(r.m_helix.m_arc.m_dRadius, 0);
  EXPECT_TRUE(r.m_profileContours.empty());
  EXPECT_TRUE(r.m_pathHelices.empty());
  EXPECT_TRUE(r.m_pathContours.empty());
  EXPECT_TRUE(r.m_cutContours.empty());
}

TEST(SpringRecord, DefaultsCopiesAndTheFirstSpecialElement) {
  KVXSpringData fresh;
  EXPECT_EQ(fresh.m_strName, N(1610));
  // A default spring is named by text 1610, has type 38, and is written with type text 1630.
  EXPECT_EQ(fresh.GetDataType(), 38);
  // Four literals of 0 and an empty reference.
  XMLParser out;
  fresh.m_pParser = &out;
  TiXmlDocument doc;
  doc.Parse(writeSpecial(fresh).c_str());
  EXPECT_EQ(textAt(specialOf(doc), {1406}), N(1630));
  // The four literal values are written as 0, and the one reference is written empty.
  for (unsigned id : {1615u, 1616u, 1617u, 1619u})
    EXPECT_EQ(textAt(specialOf(doc), {1401, 1566, id}), "0.00000000000") << id;
  EXPECT_EQ(textAt(specialOf(doc), {1401, 1567, 1618}), "");

  // Two special elements: the first is read.
  const std::string one = el(1570, el(1406, N(1635)) +
                                       el(1401, el(1566, el(1615, "1") + el(1616, "10") +
                                                             el(1617, "10")) +
                                                    el(1567, el(1618, "H"))));
  const std::string two = el(1570, el(1406, N(1630)));
  auto read = SpecialRead<KVXSpringData>::fromText("<ModelInfo>" + one + two + "</ModelInfo>",
                                                   {param("H", 50)});
  // Of two special elements the first, with text 1635, decides, giving type 40.
  EXPECT_EQ(read->record.GetDataType(), 40);
  EXPECT_EQ(read->record.m_strName, N(1610));  // no name element

  read->record.m_paramTable["WireDiameter"].m_dDefault = 2;
  // The copy carries the parameter table, while assignment leaves the target's empty table, as for
  // gears.
  KVXSpringData copy(read->record);
  EXPECT_EQ(copy.m_paramTable.size(), 1u);
  expectSame(copy.m_pathContours, read->record.m_pathContours);
  KVXSpringData assigned;
  assigned = read->record;
  EXPECT_TRUE(assigned.m_paramTable.empty());
  expectSameHelices(assigned.m_pathHelices, read->record.m_pathHelices);
}
