// A model file read by featstore's document runs through the manager: the
// records that have a feature class become features in file order, take over
// their records (which may then go away) and run with their sketch steps.
#include <algorithm>
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "modeler/featbuild/KVXBaseFeatures.h"
#include "modeler/featbuild/KVXBaseSpclFeatures.h"
#include "modeler/featbuild/tests/featbuild_fakes.h"
#include "modeler/featstore/KVXXMLOperation.h"
#include "platform/base/files.h"
#include "tests/support/testsupport.h"

using namespace fbtest;

namespace {

using Log = std::vector<std::string>;

class RecordingFillet : public KVXBaseFilletFeature {
 public:
  RecordingFillet(KVXBaseFeatureManager* manager, Log* log)
      : KVXBaseFilletFeature(manager), log_(log) {}
  int DoFeature() override {
    log_->push_back(GetFeatureName() + ":Fillet" + std::to_string(m_filletData.m_vecContours.size()));
    return 1;
  }

 private:
  Log* log_;
};

// Maps the record types of the fixture as a CAD binding's factory does: the
// cut variants are marked as removing material before they take their record.
class RecordingFactory : public KVXBaseFeatureFactory {
 public:
  explicit RecordingFactory(Log* log) : log_(log) {}
  KVXBaseFeature* GetFeature(KVXDataType type, KVXBaseFeatureManager* manager) override {
    KVXBaseFeature* feature = nullptr;
    switch (type) {
      case KVX_EXTRUDE_BOSS:
      case KVX_EXTRUDE_CUT:
        feature = new RecordingSketch<KVXBaseExturdeFeature>(manager, log_, true);
        break;
      case KVX_REVOLVE_BOSS:
      case KVX_REVOLVE_CUT:
        feature = new RecordingSketch<KVXBaseRevolveFeature>(manager, log_, true);
        break;
      case KVX_FILLET:
        feature = new RecordingFillet(manager, log_);
        break;
      default:
        return nullptr;
    }
    if (type == KVX_EXTRUDE_CUT || type == KVX_REVOLVE_CUT)
      feature->SetFeatureResultType(KVXBaseFeature::eResultRemove);
    return feature;
  }

 private:
  Log* log_;
};

// An extrude that, while the manager holds a special model, builds nothing
// itself and hands its record to the special model, as a CAD binding's
// extrude does.
class HandingExtrude : public RecordingSketch<KVXBaseExturdeFeature> {
 public:
  HandingExtrude(KVXBaseFeatureManager* manager, Log* log)
      : RecordingSketch<KVXBaseExturdeFeature>(manager, log, true) {}
  int DoFeature() override {
    if (KVXBaseSpecialFeature* special = m_pManager->GetSpecialModel())
      return special->DoSpecialModel(&m_extrudeData);
    return KVXBaseExturdeFeature::DoFeature();
  }
};

// A gear that takes the records of its sub-features: -1 for a record that is
// not one of them, 1 for one that is.
class RecordingGear : public KVXBaseGearFeature {
 public:
  RecordingGear(KVXBaseFeatureManager* manager, Log* log) : KVXBaseGearFeature(manager), log_(log) {}
  int DoFeature() override { return 0; }
  int DoSpecialModel(KVXBaseData* data) override {
    m_bFirstCall = false;
    const auto& names = m_gearData.m_featureNames;
    const bool mine = std::find(names.begin(), names.end(), data->m_strName) != names.end();
    log_->push_back(GetFeatureName() + (mine ? ":takes " : ":refuses ") + data->m_strName);
    return mine ? 1 : -1;
  }

 private:
  Log* log_;
};

class GearFactory : public KVXBaseFeatureFactory {
 public:
  explicit GearFactory(Log* log) : log_(log) {}
  KVXBaseFeature* GetFeature(KVXDataType type, KVXBaseFeatureManager* manager) override {
    if (type == KVX_EXTRUDE_BOSS) return new HandingExtrude(manager, log_);
    if (type == KVX_EXTRUDE_CUT) {
      auto* cut = new HandingExtrude(manager, log_);
      cut->SetFeatureResultType(KVXBaseFeature::eResultRemove);
      return cut;
    }
    if (type == KVX_FILLET) return new RecordingFillet(manager, log_);
    return nullptr;
  }
  KVXBaseSpecialFeature* GetSpeciaModel(KVXDataType type, KVXBaseFeatureManager* manager) override {
    if (type >= KVX_HELICAL_GEAR && type <= KVX_ARC_HELICAL_GEAR) return new RecordingGear(manager, log_);
    return nullptr;
  }

 private:
  Log* log_;
};

std::string FixturePath(const char* name) {
  return platform::base::fromHostPathA(kvxtest::sourcePath(std::string("modeler/featbuild/tests/data/") + name));
}

TEST(ModelFixtureTest, RecordsOfAModelFileRunThroughTheManager) {
  auto doc = std::make_unique<KVXXMLOperation>();
  ASSERT_TRUE(doc->ReadXML(FixturePath("bracket.xml")));
  // The engraving has no record class; the extrude of the third kind has one
  // but no feature.
  ASSERT_EQ(doc->m_records.size(), 5u);
  ASSERT_EQ(doc->m_pSpecialModel, nullptr);

  Recorder recorder;
  Log log;
  FakeManager manager(&recorder, new RecordingFactory(&log));
  KVXProgressCallback callback = &RecordProgress;
  manager.SetCallBack(&callback);
  g_progress.clear();

  ASSERT_TRUE(manager.InitializeData(doc->m_records, doc->m_featureTable, doc->m_groupColors,
                                     doc->m_bColor, doc->m_faces, doc->m_faceColors,
                                     doc->m_pSpecialModel));
  EXPECT_EQ(g_progress, (Progress{{0, "Plate"},
                                  {0, "Slot"},
                                  {0, "Knob"},
                                  {0, "Round"},
                                  {1, "InitilizeDone"}}));
  ASSERT_EQ(manager.FeaturenCount(), 4);
  EXPECT_EQ(manager.Table(), doc->m_featureTable);
  EXPECT_TRUE(manager.IsExportColorAttribute());
  ASSERT_EQ(manager.Colors().size(), 2u);
  EXPECT_EQ(manager.Colors()[1].m_g, 128);
  EXPECT_EQ(manager.Faces().size(), 1u);

  struct Expected {
    const char* name;
    KVXDataType type;
    int resultType;
  };
  const std::vector<Expected> expected = {{"Plate", KVX_EXTRUDE_BOSS, 2},
                                          {"Slot", KVX_EXTRUDE_CUT, 1},
                                          {"Knob", KVX_REVOLVE_BOSS, 0},
                                          {"Round", KVX_FILLET, -1}};
  for (size_t i = 0; i < expected.size(); ++i) {
    KVXBaseFeature* feature = manager.Features()[i];
    EXPECT_EQ(feature->GetFeatureName(), expected[i].name);
    EXPECT_EQ(feature->GetFeatureType(), expected[i].type);
    EXPECT_EQ(feature->GetFeatureResultType(), expected[i].resultType) << expected[i].name;
    EXPECT_EQ(manager.GetFeatureByName(expected[i].name), feature);
  }
  EXPECT_EQ(manager.Features()[0]->GetFeatureColor().m_r, 200);

  // The features hold their own records: the document can go before the run.
  doc.reset();
  g_progress.clear();
  EXPECT_TRUE(manager.DoCreate());

  EXPECT_EQ(log, (Log{"Plate:Open",  "Plate:Draw4",  "Plate:Close",   "Plate:Select", "Plate:Open",
                      "Plate:Draw3", "Plate:Close",  "Plate:Select",  "Plate:Prepare",
                      "Plate:Create", "Plate:Colour", "Slot:Open",    "Slot:Draw3",   "Slot:Close",
                      "Slot:Select", "Slot:Prepare", "Slot:Create",   "Slot:Colour",  "Knob:Open",
                      "Knob:Draw3",  "Knob:Close",   "Knob:Select",   "Knob:Prepare", "Knob:Create",
                      "Knob:Colour", "Round:Fillet1"}));
  Progress run;
  for (const Expected& e : expected) {
    run.emplace_back(2, e.name);
    run.emplace_back(4, e.name);
  }
  EXPECT_EQ(g_progress, run);
  EXPECT_EQ(recorder.With("deal:"),
            (std::vector<std::string>{"deal:Plate", "deal:Slot", "deal:Knob", "deal:Round"}));
}

TEST(ModelFixtureTest, SpecialModelTakesOverTheRecordsOfItsSubFeatures) {
  auto doc = std::make_unique<KVXXMLOperation>();
  ASSERT_TRUE(doc->ReadXML(FixturePath("gear.xml")));
  ASSERT_NE(doc->m_pSpecialModel, nullptr);
  ASSERT_EQ(doc->m_records.size(), 4u);

  Recorder recorder;
  Log log;
  FakeManager manager(&recorder, new GearFactory(&log));
  KVXProgressCallback callback = &RecordProgress;
  manager.SetCallBack(&callback);
  g_progress.clear();

  ASSERT_TRUE(manager.InitializeData(doc->m_records, doc->m_featureTable, doc->m_groupColors,
                                     doc->m_bColor, doc->m_faces, doc->m_faceColors,
                                     doc->m_pSpecialModel));
  EXPECT_EQ(g_progress, (Progress{{0, "Blank1"},
                                  {0, "ToothCut1"},
                                  {0, "Hub1"},
                                  {0, "Round1"},
                                  {0, "Gear1"},
                                  {1, "InitilizeDone"}}));
  KVXBaseSpecialFeature* gear = manager.GetSpecialModel();
  ASSERT_NE(gear, nullptr);
  EXPECT_EQ(gear->GetFeatureType(), KVX_SPUR_GEAR);
  EXPECT_EQ(gear->GetFeatureResultType(), KVXBaseFeature::eResultRemove);
  EXPECT_EQ(manager.FeaturenCount(), 4);
  // With a special model only its sub-features are searched, and the
  // framework itself gives it none.
  EXPECT_EQ(manager.GetFeatureByName("Blank1"), nullptr);

  doc.reset();
  recorder.events.clear();
  EXPECT_TRUE(manager.DoCreate());
  EXPECT_EQ(log, (Log{"Gear1:takes Blank1", "Gear1:takes ToothCut1", "Gear1:refuses Hub1",
                      "Round1:Fillet1"}));
  // The refused hub (-1) is still handed on like the built features.
  EXPECT_EQ(recorder.With("deal:"), (std::vector<std::string>{"deal:Blank1", "deal:ToothCut1",
                                                              "deal:Hub1", "deal:Round1"}));
}

}  // namespace
