// The spring fixture built end to end as the outside modelling library
// builds it: featstore reads the model file, GetModeler's modeller takes the
// records (SetCallBack, InitializeData, DoCreate) and the part is written
// through ExportStep. The progress codes, the feature calls, and a solid
// whose volume and size agree with the spring's design values; the STEP
// file reads back with the same volume.

#include <algorithm>
#include <cmath>
#include <memory>
#include <filesystem>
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

  kvxtest::TempDir folder;
  const std::string step = folder.str() + "/spring.step";
  ASSERT_TRUE(modeler->ExportStep(platform::base::wideToGbk(platform::base::fromHostPath(step)).c_str()));
  modeler.reset();

  // Read back in this process's unit, metres: one valid solid of the same
  // volume; across the axis the coil's mean diameter and the wire, along it
  // the free length between the flat ground ends at z = 0 and z = H0, to a
  // micrometre.
  kvxtest::StepSolid solid;
  ASSERT_TRUE(kvxtest::ReadStepSolid(step, solid, "M"));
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

  kvxtest::TempDir folder;
  const std::string step = folder.str() + "/extension.step";
  ASSERT_TRUE(modeler->ExportStep(platform::base::wideToGbk(platform::base::fromHostPath(step)).c_str()));
  modeler.reset();
  kvxtest::StepSolid solid;
  ASSERT_TRUE(kvxtest::ReadStepSolid(step, solid, "M"));
  EXPECT_EQ(solid.solids, 1);
  EXPECT_TRUE(solid.valid);
  EXPECT_NEAR(solid.volume, design, 0.01 * design);
}

}  // namespace
