// The modeller facade: the answers of a modeller without a manager and the
// forwarding of callback, initialisation, run and export to the manager.
#include <climits>

#include <gtest/gtest.h>

#include "modeler/featbuild/KVXModeler.h"
#include "modeler/featbuild/tests/featbuild_fakes.h"

using namespace fbtest;

namespace {

// A modeller over the fake manager. The manager can be attached late to show
// that a callback set before it existed still reaches it.
class TestModeler : public KVXModeler {
 public:
  // With attach false the modeller gets no manager until Attach is called, so a callback can be
  // set while none exists.
  explicit TestModeler(Recorder* recorder, bool attach = true) : recorder_(recorder) {
    if (attach) Attach();
  }
  // The test modeller frees the fake manager it created in Attach.
  ~TestModeler() override { delete m_pManager; }
  // Attach creates a fake manager that writes its events into the shared recorder.
  void Attach() { m_pManager = new FakeManager(recorder_); }
  // The cast holds because Attach is the only place here that sets m_pManager, and it always
  // stores a FakeManager.
  FakeManager* Manager() const { return static_cast<FakeManager*>(m_pManager); }

 private:
  Recorder* recorder_;
};

// ModelInput holds the six container and flag arguments of InitializeData, all empty and false by
// default, so each test fills only what it checks.
struct ModelInput {
  std::vector<KVXBaseData*> records;
  std::vector<std::vector<std::string>> table;
  std::vector<KVXColor> colors;
  bool flag = false;
  std::vector<KVXFace*> faces;
  std::vector<KVXColor> faceColors;
};

// With no manager, initialisation, building and both exports report false. Setting a callback,
// cutting and appending report true, and no builder is returned.
TEST(ModelerTest, WithoutAManagerOnlyTheHarmlessOperationsSucceed) {
  KVXModeler modeler;
  ModelInput in;
  KVXProgressCallback callback = &RecordProgress;
  std::vector<unsigned> ids = {3, 1, 2};

  EXPECT_FALSE(modeler.InitializeData(in.records, in.table, in.colors, in.flag, in.faces,
                                      in.faceColors, nullptr));
  EXPECT_FALSE(modeler.DoCreate());
  EXPECT_FALSE(modeler.ExportStep("C:\\out\\part.step"));
  EXPECT_FALSE(modeler.ExportSat("C:\\out\\part.Yes", 1, 2));
  EXPECT_TRUE(modeler.SetCallBack(&callback));
  EXPECT_TRUE(modeler.SetCallBack(nullptr));
  EXPECT_TRUE(modeler.DoCut(7));
  // The id list passes through DoCut unchanged: no sorting and no removal, as the next check
  // shows.
  EXPECT_TRUE(modeler.DoCut(7, ids));
  EXPECT_EQ(ids, (std::vector<unsigned>{3, 1, 2}));
  EXPECT_TRUE(modeler.Append(9));
  EXPECT_EQ(modeler.GetBuilder(), nullptr);
}

// SetCallBack forwards the callback as soon as a manager exists. A manager attached later gets it
// only when InitializeData runs.
TEST(ModelerTest, CallbackReachesTheManagerAtOnceAndAgainAtInitialisation) {
  Recorder recorder;
  KVXProgressCallback callback = &RecordProgress;
  g_progress.clear();

  TestModeler modeler(&recorder);
  EXPECT_TRUE(modeler.SetCallBack(&callback));
  EXPECT_EQ(modeler.Manager()->CallBack(), &callback);

  // A manager attached after SetCallBack gets the callback with InitializeData.
  TestModeler late(&recorder, false);
  late.SetCallBack(&callback);
  late.Attach();
  // The late manager starts without a callback, because SetCallBack ran before it existed.
  EXPECT_EQ(late.Manager()->CallBack(), nullptr);
  ModelInput in;
  EXPECT_TRUE(late.InitializeData(in.records, in.table, in.colors, in.flag, in.faces,
                                  in.faceColors, nullptr));
  EXPECT_EQ(late.Manager()->CallBack(), &callback);
  // Initialisation sends exactly one progress report to the callback, {1, "InitilizeDone"}.
  EXPECT_EQ(g_progress, (Progress{{1, "InitilizeDone"}}));
}

// The callback held by the modeller wins at initialisation, even when it is null and the manager
// was given one directly. The build that follows then reports no progress.
TEST(ModelerTest, NullCallbackBeforeInitialisationSilencesTheManager) {
  Recorder recorder;
  KVXProgressCallback callback = &RecordProgress;
  TestModeler modeler(&recorder);
  modeler.Manager()->SetCallBack(&callback);  // set on the manager directly
  modeler.SetCallBack(nullptr);
  modeler.Manager()->SetCallBack(&callback);  // and again behind the modeller's back
  g_progress.clear();

  KVXBaseData record;
  record.m_strName = "Boss";
  record.m_nDataType = KVX_EXTRUDE_BOSS;
  ModelInput in;
  in.records = {&record};
  EXPECT_TRUE(modeler.InitializeData(in.records, in.table, in.colors, in.flag, in.faces,
                                     in.faceColors, nullptr));
  EXPECT_EQ(modeler.Manager()->CallBack(), nullptr);
  EXPECT_TRUE(modeler.DoCreate());
  EXPECT_TRUE(g_progress.empty());
  // Only one build event is recorded, for the single record named Boss.
  EXPECT_EQ(recorder.With("do:"), std::vector<std::string>{"do:Boss"});
}

// Each InitializeData argument reaches the manager as given: one record counts as one feature, and
// the table, the colour-attribute flag, the face pointers and the special model are all passed on.
TEST(ModelerTest, InitialisationArgumentsReachTheManagerUnchanged) {
  Recorder recorder;
  TestModeler modeler(&recorder);
  KVXBaseData record, special;
  record.m_strName = "Cut";
  record.m_nDataType = KVX_EXTRUDE_CUT;
  special.m_strName = "Gear";
  special.m_nDataType = KVX_SPUR_GEAR;
  KVXFace face;
  ModelInput in;
  in.records = {&record};
  in.table = {{"Cut"}};
  in.colors = {KVXColor(10, 20, 30)};
  in.flag = true;
  in.faces = {&face};
  in.faceColors = {KVXColor(1, 1, 1)};

  EXPECT_TRUE(modeler.InitializeData(in.records, in.table, in.colors, in.flag, in.faces,
                                     in.faceColors, &special));
  FakeManager* manager = modeler.Manager();
  EXPECT_EQ(manager->FeaturenCount(), 1);
  EXPECT_EQ(manager->Table(), in.table);
  EXPECT_TRUE(manager->IsExportColorAttribute());
  EXPECT_EQ(manager->Colors().size(), 1u);
  EXPECT_EQ(manager->Faces(), in.faces);
  // ASSERT stops the test here, so the next line never dereferences a null special model.
  ASSERT_NE(manager->GetSpecialModel(), nullptr);
  EXPECT_EQ(manager->GetSpecialModel()->GetFeatureName(), "Gear");
}

// Zero, negative and extreme integers reach the manager unchanged. Each SAT export is recorded as
// "sat:path:a:b", in call order, before the STEP event.
TEST(ModelerTest, ExportsPassPathAndIntegersUntouched) {
  Recorder recorder;
  TestModeler modeler(&recorder);
  const std::vector<std::pair<int, int>> cases = {{0, 0}, {-1, 7}, {INT_MIN, INT_MAX}};
  for (const auto& [a, b] : cases) {
    EXPECT_TRUE(modeler.ExportSat("C:\\m\\gear.Yes", a, b));
  }
  EXPECT_TRUE(modeler.ExportStep("C:\\m\\gear.step"));
  EXPECT_EQ(recorder.events,
            (std::vector<std::string>{"sat:C:\\m\\gear.Yes:0:0", "sat:C:\\m\\gear.Yes:-1:7",
                                      "sat:C:\\m\\gear.Yes:" + std::to_string(INT_MIN) + ":" +
                                          std::to_string(INT_MAX),
                                      "step:C:\\m\\gear.step"}));
}

}  // namespace
