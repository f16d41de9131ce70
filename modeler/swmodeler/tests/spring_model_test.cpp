// The spring fixture built end to end as the outside modelling library
// builds it: featstore reads the model file, GetModeler's modeller takes the
// records (SetCallBack, InitializeData, DoCreate) and the part is written
// through ExportStep. The progress codes, the feature calls, and a solid
// whose volume and size agree with the spring's design values; the STEP
// file reads back with the same volume.

#include <algorithm>
#include <cmath>

#include <GCPnts_AbscissaPoint.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <gp_Vec.hxx>
#include <memory>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "modeler/featstore/KVXSpringData.h"
#include "modeler/featstore/KVXXMLOperation.h"
#include "modeler/swmodeler/KVXSolidworksModeler.h"
#include "modeler/swmodeler/tests/sw_part.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "tests/support/step_solid.h"
#include "tests/support/testsupport.h"

using namespace swtest;

namespace {

std::string Fixture(const char* name) {
  return platform::base::fromHostPathA(kvxtest::sourcePath(std::string("modeler/swmodeler/tests/data/") + name));
}

std::vector<std::pair<unsigned, std::string>> g_progress;
void OnProgress(unsigned code, std::string text) { g_progress.emplace_back(code, std::move(text)); }

gp_Vec Vec(const KVXVector& w) { return gp_Vec(w[0], w[1], w[2]); }

// The length of a spring's centre line from its record (m): the helices
// in closed form, the arcs by their angle about their normals, the lines,
// and the B-spline pieces integrated by the kernel along the curve the
// record describes. Nullopt for a piece this cannot measure.
std::optional<double> CentreLineLength(const KVXSpringData& spring) {
  double length = 0;
  for (const KVXHelix& helix : spring.m_pathHelices)
    length += helix.m_dTurns * std::hypot(2 * M_PI * helix.m_arc.m_dRadius, helix.m_dPitch);
  for (const KVXContour& contour : spring.m_pathContours) {
    for (const KVXLine& line : contour.m_lines) length += (line.m_ptEnd - line.m_ptStart).Length();
    for (const KVXArc& arc : contour.m_arcs) {
      const gp_Vec u = Vec(arc.m_ptStart - arc.m_ptCenter), v = Vec(arc.m_ptEnd - arc.m_ptCenter);
      const gp_Vec n = Vec(arc.m_vecNormal).Normalized();
      double angle = std::atan2(u.Crossed(v).Dot(n), u.Dot(v));
      if (arc.m_bFullCircle || angle <= 0) angle += 2 * M_PI;
      length += arc.m_dRadius * angle;
    }
    for (const KVXBCurve& curve : contour.m_bcurves) {
      // Plain control points, or weighted ones (a point and its weight).
      const bool weighted = curve.m_nDimension == 4;
      const size_t count = weighted ? curve.m_ctrlPoints4.size() : curve.m_ctrlPoints.size();
      if ((curve.m_nDimension != 3 && !weighted) || count < 2 || curve.m_nOrder < 2) return std::nullopt;
      TColgp_Array1OfPnt poles(1, static_cast<int>(count));
      TColStd_Array1OfReal weights(1, static_cast<int>(count));
      for (size_t i = 0; i < count; ++i) {
        const int at = static_cast<int>(i) + 1;
        if (weighted) {
          const KVXPoint4& p = curve.m_ctrlPoints4[i];
          poles.SetValue(at, gp_Pnt(p.m_x, p.m_y, p.m_z));
          weights.SetValue(at, p.m_w);
        } else {
          const KVXPoint& p = curve.m_ctrlPoints[i];
          poles.SetValue(at, gp_Pnt(p.m_x, p.m_y, p.m_z));
          weights.SetValue(at, 1.0);
        }
      }
      std::vector<double> knots;
      std::vector<int> multiplicities;
      for (double k : curve.m_knots) {
        if (!knots.empty() && std::abs(k - knots.back()) < 1e-12) {
          ++multiplicities.back();
        } else {
          knots.push_back(k);
          multiplicities.push_back(1);
        }
      }
      TColStd_Array1OfReal knotArray(1, static_cast<int>(knots.size()));
      TColStd_Array1OfInteger multArray(1, static_cast<int>(knots.size()));
      for (size_t i = 0; i < knots.size(); ++i) {
        knotArray.SetValue(static_cast<int>(i) + 1, knots[i]);
        multArray.SetValue(static_cast<int>(i) + 1, multiplicities[i]);
      }
      Handle(Geom_BSplineCurve) bspline =
          new Geom_BSplineCurve(poles, weights, knotArray, multArray, curve.m_nOrder - 1, curve.m_nPeriodic != 0);
      length += GCPnts_AbscissaPoint::Length(GeomAdaptor_Curve(bspline));
    }
  }
  return length;
}

class SpringModel : public Part {
 protected:
  void SetUp() override { g_progress.clear(); }
  void TearDown() override { connection().Reset(); }

  // Reads the fixture and builds it with GetModeler's modeller; the part
  // stays open. The modeller, or null when a step failed.
  std::unique_ptr<KVXModeler> Build(const char* fixture, KVXXMLOperation& document, size_t& from) {
    EXPECT_TRUE(document.ReadXML(Fixture(fixture)));
    std::unique_ptr<KVXModeler> modeler(GetModeler());
    static KVXProgressCallback callback = &OnProgress;
    modeler->SetCallBack(&callback);
    bool exportColor = document.m_bColor;
    if (!modeler->InitializeData(document.m_records, document.m_featureTable, document.m_groupColors, exportColor,
                                 document.m_faces, document.m_faceColors, document.m_pSpecialModel))
      return nullptr;
    from = sw::running()->calls().size();
    if (!modeler->DoCreate()) return nullptr;
    return modeler;
  }

  // The part written by the modeller as a STEP file (the modeller is then
  // closed) and read back in this process's unit, metres.
  static void ReadBackStep(std::unique_ptr<KVXModeler>& modeler, const char* name, kvxtest::StepSolid& solid) {
    kvxtest::TempDir folder;
    const std::string step = folder.str() + "/" + name;
    ASSERT_TRUE(modeler->ExportStep(platform::base::wideToGbk(platform::base::fromHostPath(step)).c_str()));
    modeler.reset();
    ASSERT_TRUE(kvxtest::ReadStepSolid(step, solid, "M"));
  }
};

TEST_F(SpringModel, EachSpringFormIsBuiltByItsSweepAsOneSolid) {
  // The records are announced, then the spring; the sweep runs and hands
  // its record to the spring.
  const std::vector<std::pair<unsigned, std::string>> progress = {
      {0, "Sweep1"}, {0, "Spring1"}, {1, "InitilizeDone"}, {2, "Sweep1"}, {4, "Sweep1"}};
  for (const char* fixture : {"extension_spring.xml", "compression_spring.xml"}) {
    SCOPED_TRACE(fixture);
    g_progress.clear();
    KVXXMLOperation document;
    size_t from = 0;
    auto modeler = Build(fixture, document, from);
    ASSERT_TRUE(modeler);
    // The end cut's reports, when its feature class is there, come on top.
    std::erase_if(g_progress, [](const auto& report) { return report.second == "Cut1"; });
    EXPECT_EQ(g_progress, progress);
    // The coil's helices, their composite curve, the sweep named as its
    // record.
    std::vector<std::string> made;
    const std::vector<std::string> calls = sw::running()->calls();
    for (size_t i = from; i < calls.size(); ++i)
      for (const char* member : {"ModelDoc.InsertCompositeCurve", "FeatureManager.InsertProtrusionSwept"})
        if (calls[i].rfind(member, 0) == 0) made.push_back(member);
    EXPECT_EQ(made, (std::vector<std::string>{"ModelDoc.InsertCompositeCurve", "FeatureManager.InsertProtrusionSwept"}));
    const nlohmann::json part = PartState();
    ASSERT_EQ(part["bodies"].size(), 1u);
    EXPECT_EQ(part["bodies"][0]["features"][0], "Sweep1");
    EXPECT_EQ(FeatureState("Sweep1")["type"], "Sweep");
    connection().Reset();
  }
}

// A step of a special model that SolidWorks takes but makes nothing of
// (the call answers no feature) fails its feature: the build reports it as
// failed, as it does for an ordinary feature. A follow-on sweep of the
// five-sweep spring counts too, though the later sweeps still run; so does
// the end cut that SolidWorks refuses (it leaves an end standing).
TEST_F(SpringModel, AStepThatMakesNothingFailsItsFeature) {
  const struct {
    const char* fixture;
    const char* member;  // the call that answers no feature
    unsigned nth;
    const char* failed;  // the feature reported as failed
  } cases[] = {
      {"compression_spring.xml", "FeatureManager.InsertProtrusionSwept", 1, "Sweep1"},
      {"compression_spring.xml", "FeatureManager.FeatureCutWithStart", 1, "Cut1"},
      {"gallery/extension_spring_b.xml", "FeatureManager.InsertProtrusionSwept", 3, "Sweep1"},
      {"spur_gear_20.xml", "FeatureManager.FeatureExtrusion", 1, "Blank1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    g_progress.clear();
    sw::running()->clearCalls();  // the nth call counts from here
    sw::running()->failCall(c.member, c.nth);
    KVXXMLOperation document;
    size_t from = 0;
    auto modeler = Build(c.fixture, document, from);
    sw::running()->clearFailures();
    ASSERT_TRUE(modeler);
    std::vector<std::string> failed;
    for (const auto& [code, text] : g_progress)
      if (code == 3) failed.push_back(text);
    ASSERT_FALSE(failed.empty());
    EXPECT_EQ(failed.front(), c.failed);
    connection().Reset();
  }
}

TEST_F(SpringModel, CompressionSpringHasItsDesignSizeAndTheStepFileItsVolume) {
  KVXXMLOperation document;
  size_t from = 0;
  auto modeler = Build("compression_spring.xml", document, from);
  ASSERT_TRUE(modeler);
  auto* spring = dynamic_cast<KVXSpringData*>(document.m_pSpecialModel);
  ASSERT_NE(spring, nullptr);
  // Metres, as the part is modelled.
  const double d = spring->m_dWireDiameter / 1000, D = spring->m_dMeanDiameter / 1000,
               H0 = spring->m_dFreeLength / 1000;

  // The wire's section swept along the whole path, its area times the
  // path's length, less the wire that the end cut grinds off both ends.
  const nlohmann::json part = PartState();
  ASSERT_EQ(part["bodies"].size(), 1u) << part.dump(1);
  double pathLength = 0;
  const nlohmann::json path = FeatureState("CompCurve1");
  for (const auto& curve : path["curves"]) pathLength += curve["length"].get<double>();
  const double sweptVolume = M_PI * std::pow(d / 2, 2) * pathLength;
  const double volume = part["bodies"][0]["volume"].get<double>();
  EXPECT_FALSE(FeatureState("Cut1").is_null());
  EXPECT_LT(volume, sweptVolume);
  EXPECT_GT(volume, 0.95 * sweptVolume);

  // Read back: one valid solid of the same volume; across the axis the
  // coil's mean diameter and the wire, along it the free length between the
  // flat ground ends at z = 0 and z = H0, to a micrometre.
  kvxtest::StepSolid solid;
  ASSERT_NO_FATAL_FAILURE(ReadBackStep(modeler, "spring.step", solid));
  EXPECT_EQ(solid.solids, 1);
  EXPECT_TRUE(solid.valid);
  EXPECT_NEAR(solid.volume, volume, 1e-3 * volume);
  EXPECT_NEAR(solid.Size(0), D + d, 0.01 * (D + d));
  EXPECT_NEAR(solid.Size(1), D + d, 0.01 * (D + d));
  EXPECT_NEAR(solid.box[2], 0.0, 1e-6);
  EXPECT_NEAR(solid.box[5], H0, 1e-6);
}

TEST_F(SpringModel, ExtensionSpringIsOneValidSolidOfItsProfileAlongItsPath) {
  // The level wire section at the start of the hook, swept along the hooks,
  // the transitions and the coil: the STEP file reads back as one solid the
  // kernel finds valid, of the profile's area times the centre line's
  // length.
  KVXXMLOperation document;
  size_t from = 0;
  auto modeler = Build("extension_spring.xml", document, from);
  ASSERT_TRUE(modeler);
  auto* spring = dynamic_cast<KVXSpringData*>(document.m_pSpecialModel);
  ASSERT_NE(spring, nullptr);
  ASSERT_FALSE(spring->m_profileContours.empty());
  ASSERT_FALSE(spring->m_profileContours[0].m_arcs.empty());
  const double radius = spring->m_profileContours[0].m_arcs[0].m_dRadius;
  double pathLength = 0;
  const nlohmann::json path = FeatureState("CompCurve1");
  for (const auto& curve : path["curves"]) pathLength += curve["length"].get<double>();
  ASSERT_GT(pathLength, 0);
  const double design = M_PI * radius * radius * pathLength;

  kvxtest::StepSolid solid;
  ASSERT_NO_FATAL_FAILURE(ReadBackStep(modeler, "extension.step", solid));
  EXPECT_EQ(solid.solids, 1);
  EXPECT_TRUE(solid.valid);
  EXPECT_NEAR(solid.volume, design, 0.01 * design);
}

TEST_F(SpringModel, ExtensionSpringOfTheSecondFormIsFiveSweepsMadeIntoOneValidSolid) {
  // The first hook, then each follow-on piece from the circle the sweeps
  // before it left: five sweeps named in their order, one body, and the
  // STEP file one valid solid of the wire section times the centre line.
  // The wire's circle lies level where the first hook starts leaning and is
  // swept as it lies, as the program sweeps it, and each follow-on circle
  // keeps that lean: the section across the path is the circle's area times
  // the cosine of the lean.
  KVXXMLOperation document;
  size_t from = 0;
  auto modeler = Build("gallery/extension_spring_b.xml", document, from);
  ASSERT_TRUE(modeler);
  auto* spring = dynamic_cast<KVXSpringData*>(document.m_pSpecialModel);
  ASSERT_NE(spring, nullptr);
  ASSERT_EQ(spring->GetDataType(), KVX_EXTENSION_SPRING_B);
  int sweeps = 0;
  const std::vector<std::string> calls = sw::running()->calls();
  for (size_t i = from; i < calls.size(); ++i)
    if (calls[i].rfind("FeatureManager.InsertProtrusionSwept", 0) == 0) ++sweeps;
  EXPECT_EQ(sweeps, 5);
  for (const char* name : {"Sweep1", "Sweep2", "Sweep3", "Sweep4", "Sweep5"})
    EXPECT_EQ(FeatureState(name)["type"], "Sweep") << name;
  const nlohmann::json part = PartState();
  EXPECT_EQ(part["bodies"].size(), 1u);

  ASSERT_FALSE(spring->m_profileContours.empty());
  ASSERT_FALSE(spring->m_profileContours[0].m_arcs.empty());
  const KVXArc& section = spring->m_profileContours[0].m_arcs[0];
  const std::optional<double> length = CentreLineLength(*spring);
  ASSERT_TRUE(length);
  // The first sweep runs along the first hook, the first arc of the path.
  ASSERT_FALSE(spring->m_pathContours.empty());
  ASSERT_FALSE(spring->m_pathContours[0].m_arcs.empty());
  const KVXArc& hook = spring->m_pathContours[0].m_arcs[0];
  const gp_Vec along = Vec(hook.m_vecNormal).Crossed(Vec(hook.m_ptStart - hook.m_ptCenter)).Normalized();
  const double lean = std::abs(along.Dot(Vec(section.m_vecNormal).Normalized()));
  EXPECT_GT(lean, 0.5);
  const double design = M_PI * section.m_dRadius * section.m_dRadius * lean * *length;

  kvxtest::StepSolid solid;
  ASSERT_NO_FATAL_FAILURE(ReadBackStep(modeler, "extension_b.step", solid));
  EXPECT_EQ(solid.solids, 1);
  EXPECT_TRUE(solid.valid);
  EXPECT_NEAR(solid.volume, design, 0.01 * design);
}

}  // namespace
