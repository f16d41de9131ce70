// The feature manager driven through a fake factory and recording features:
// what becomes a feature, the progress codes, the run order, the handling of
// results, colours, the special model and ownership.
#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "modeler/featbuild/tests/featbuild_fakes.h"
#include "platform/base/trace.h"

using namespace fbtest;

namespace {

// Records a test owns, with the pointer list the manager takes.
class Records {
 public:
  // Keeps ownership in owned_ and puts the raw pointer in list, in the order added. Tests pop a
  // pointer from list to keep a record out of the manager's list while it stays alive. The type is
  // an int so that values past the last record type, such as 42, can be given.
  KVXBaseData* Add(const std::string& name, int type) {
    auto record = std::make_unique<KVXBaseData>();
    record->m_strName = name;
    record->m_nDataType = static_cast<KVXDataType>(type);
    owned_.push_back(std::move(record));
    list.push_back(owned_.back().get());
    return list.back();
  }
  // Handed to the manager unchanged by Init, in the order the records were added.
  std::vector<KVXBaseData*> list;

 private:
  std::vector<std::unique_ptr<KVXBaseData>> owned_;
};

class ManagerTest : public ::testing::Test {
 protected:
  // The progress lists are globals shared by all tests, so they are emptied first. The manager is
  // given the address of `callback`, not its value; the callback test relies on this.
  void SetUp() override {
    g_progress.clear();
    g_otherProgress.clear();
    callback = &RecordProgress;
    manager = std::make_unique<FakeManager>(&recorder);
    manager->SetCallBack(&callback);
  }

  // Passes the fixture's table, colours, flag and faces. With no special record, no special model
  // is made.
  bool Init(KVXBaseData* special = nullptr) {
    return manager->InitializeData(records.list, table, colors, flag, faces, faceColors, special);
  }
  // Names of the ordinary features, in the manager's order; the special model is never among them.
  std::vector<std::string> FeatureNames() const {
    std::vector<std::string> names;
    for (KVXBaseFeature* f : manager->Features()) names.push_back(f->GetFeatureName());
    return names;
  }

  Recorder recorder;
  // Declared before manager, so it is destroyed after the manager that holds its address.
  KVXProgressCallback callback = nullptr;
  std::unique_ptr<FakeManager> manager;
  Records records;
  std::vector<std::vector<std::string>> table;
  std::vector<KVXColor> colors;
  bool flag = false;
  std::vector<KVXFace*> faces;
  std::vector<KVXColor> faceColors;
};

// An empty list still sends code 1, "InitilizeDone", and nothing else. DoCreate then answers true,
// sends no code and runs no feature.
TEST_F(ManagerTest, EmptyRecordListSendsOnlyInitDoneAndRunsNothing) {
  EXPECT_TRUE(Init());
  EXPECT_EQ(g_progress, (Progress{{1, "InitilizeDone"}}));
  EXPECT_EQ(manager->FeaturenCount(), 0);

  EXPECT_TRUE(manager->DoCreate());
  EXPECT_EQ(g_progress.size(), 1u);
  EXPECT_TRUE(recorder.With("do:").empty());
}

// The factory is asked once for every record type, in list order. Only types 1 and 10 yield
// features, and code 0 goes only to those, before code 1.
TEST_F(ManagerTest, UnmappedTypesMakeNoFeatureAndNoRecordCode) {
  records.Add("Boss", 1);
  records.Add("Variant", 3);
  records.Add("Unknown", 42);  // past the last record type
  records.Add("None", 0);
  records.Add("Gear", 20);  // a special type is never an ordinary feature
  records.Add("Round", 10);

  EXPECT_TRUE(Init());
  EXPECT_EQ(recorder.With("make:"),
            (std::vector<std::string>{"make:1", "make:3", "make:42", "make:0", "make:20", "make:10"}));
  EXPECT_EQ(FeatureNames(), (std::vector<std::string>{"Boss", "Round"}));
  EXPECT_EQ(g_progress, (Progress{{0, "Boss"}, {0, "Round"}, {1, "InitilizeDone"}}));
}

// The refused record still gets its code 0. The feature is deleted right after its init and before
// the next record is made, so it never reaches the feature list.
TEST_F(ManagerTest, RejectedFeatureIsDeletedAfterItsRecordCode) {
  records.Add("Boss", 1);
  records.Add("Bad", 4);
  records.Add("Cut", 2);
  recorder.scripts["Bad"].accept = false;

  EXPECT_TRUE(Init());
  EXPECT_EQ(FeatureNames(), (std::vector<std::string>{"Boss", "Cut"}));
  EXPECT_EQ(g_progress,
            (Progress{{0, "Boss"}, {0, "Bad"}, {0, "Cut"}, {1, "InitilizeDone"}}));
  EXPECT_EQ(recorder.events,
            (std::vector<std::string>{"make:1", "init:Boss", "make:4", "init:Bad", "delete:Bad",
                                      "make:2", "init:Cut"}));
}

// A table-driven case: the script gives each feature's answer, whether it raises, and the build
// state it leaves. `dealt` says whether the manager passes the result on, which happens only for a
// non-zero answer.
TEST_F(ManagerTest, RunsFeaturesInOrderHandsEveryNonZeroResultOnAndReportsEachFailure) {
  // A feature fails when it answers -1, raises an error, or made nothing: the
  // CAD program returned no feature, or it stopped while building. Each
  // failure is counted, reported with code 3 between the feature's codes 2
  // and 4, and traced with its reason; the run goes on with the next feature.
  struct Case {
    std::string name;
    int result;
    bool raise;
    std::optional<KVXModelerResult> state;
    bool dealt;
    const char* failure;  // the traced reason; null when the feature did not fail
  };
  const std::vector<Case> cases = {
      {"Done", 1, false, KVX_MODELER_DONE, true, nullptr},
      {"Failed", -1, false, std::nullopt, true, "it failed (-1)"},
      {"Raises", 1, true, std::nullopt, true, "an error was raised: CAD error in Raises"},
      {"Nothing", 0, false, std::nullopt, false, nullptr},
      {"Other", 7, false, std::nullopt, true, nullptr},
      {"NoFeature", 1, false, KVX_MODELER_NO_FEATURE, true, "the CAD program made no feature"},
      {"NoFeatureZero", 0, false, KVX_MODELER_NO_FEATURE, false, "the CAD program made no feature"},
      {"WrongShape", 1, false, KVX_MODELER_WRONG_SHAPE, true,
       "the CAD program's feature did not make the shape it should (measured)"},
      {"Stopped", 0, false, KVX_MODELER_BUILDING, false, "it stopped before its feature was made"},
      {"StepsIgnored", 1, false, KVX_MODELER_BUILDING, true, "it stopped before its feature was made"},
  };
  // All records are of type 1; the scripts are looked up by feature name.
  for (const Case& c : cases) {
    records.Add(c.name, 1);
    recorder.scripts[c.name].result = c.result;
    recorder.scripts[c.name].raise = c.raise;
    recorder.scripts[c.name].state = c.state;
  }
  ASSERT_TRUE(Init());
  // Init's codes and factory events are dropped, so only DoCreate's are compared.
  g_progress.clear();
  recorder.events.clear();
  std::vector<std::string> traced;
  // Captures the traced failure reasons. The sink is reset right after DoCreate so that later
  // traces do not reach this local vector.
  platform::base::setTraceSink([&traced](const std::string& line) { traced.push_back(line); });

  EXPECT_TRUE(manager->DoCreate());
  platform::base::setTraceSink({});

  // For example, "Failed" expects do:Failed and deal:Failed, then codes (2,Failed), (3,Failed),
  // (4,Failed) and the trace "feature Failed failed: it failed (-1)". Seven cases fail: Failed,
  // Raises, NoFeature, NoFeatureZero, WrongShape, Stopped and StepsIgnored.
  std::vector<std::string> expectedEvents, expectedTrace;
  Progress expectedProgress;
  int failed = 0;
  for (const Case& c : cases) {
    expectedEvents.push_back("do:" + c.name);
    if (c.dealt) expectedEvents.push_back("deal:" + c.name);
    expectedProgress.emplace_back(2, c.name);
    if (c.failure != nullptr) {
      ++failed;
      expectedProgress.emplace_back(3, c.name);
      expectedTrace.push_back("feature " + c.name + " failed: " + c.failure);
    }
    expectedProgress.emplace_back(4, c.name);
  }
  EXPECT_EQ(recorder.events, expectedEvents);
  EXPECT_EQ(g_progress, expectedProgress);
  EXPECT_EQ(traced, expectedTrace);
  EXPECT_EQ(manager->FailedFeatureCount(), failed);

  // The next build counts afresh.
  for (const Case& c : cases) recorder.scripts[c.name] = Script{};
  ASSERT_TRUE(Init());
  EXPECT_TRUE(manager->DoCreate());
  EXPECT_EQ(manager->FailedFeatureCount(), 0);
}

// Three steps fail: Pattern (no feature), Sweep (0 while building) and Refused (-1). EndCut
// answers 0 with the state at done, and Skipped answers 0 with the state untouched; neither
// counts.
TEST_F(ManagerTest, AStepOfASpecialModelFailsByTheSpecialModelsState) {
  // The steps hand their records to the special model, which keeps one
  // build state for all of them: a step fails when no feature came back, or
  // when it answered 0 while building; a step that built nothing of its own
  // kind (0, state untouched) has not failed, even after a failed step.
  struct Case {
    std::string name;
    int result;
    std::optional<KVXModelerResult> state;
    bool failed;
  };
  const std::vector<Case> cases = {
      {"Blank", 1, KVX_MODELER_BUILDING, false},  {"Cone", 1, KVX_MODELER_DONE, false},
      {"Pattern", 0, KVX_MODELER_NO_FEATURE, true}, {"Skipped", 0, std::nullopt, false},
      {"Sweep", 0, KVX_MODELER_BUILDING, true},   {"Refused", -1, std::nullopt, true},
      {"EndCut", 0, KVX_MODELER_DONE, false},
  };
  for (const Case& c : cases) {
    records.Add(c.name, 1);
    // Each feature is expected to log exactly one step:<name> event during DoCreate.
    recorder.scripts[c.name] = Script{true, c.result, false, c.state, true};
  }
  // Type 36 goes in as the special record; popping it keeps it out of the ordinary list.
  KVXBaseData* spline = records.Add("Spline", 36);
  records.list.pop_back();
  ASSERT_TRUE(Init(spline));
  g_progress.clear();

  EXPECT_TRUE(manager->DoCreate());
  Progress expectedProgress;
  int failed = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(recorder.With("step:" + c.name).size(), 1u) << c.name;
    expectedProgress.emplace_back(2, c.name);
    if (c.failed) {
      ++failed;
      expectedProgress.emplace_back(3, c.name);
    }
    expectedProgress.emplace_back(4, c.name);
  }
  EXPECT_EQ(g_progress, expectedProgress);
  EXPECT_EQ(manager->FailedFeatureCount(), failed);
}

// With the flag set, the colours, faces and face colours are copied. With it clear, those three
// keep their earlier values, but the table is still replaced.
TEST_F(ManagerTest, ColoursFacesAndFaceColoursAreCopiedOnlyWhenTheFlagIsSet) {
  KVXFace face1, face2;
  table = {{"Boss"}};
  flag = true;
  colors = {KVXColor(1, 2, 3)};
  faces = {&face1};
  faceColors = {KVXColor(4, 5, 6)};
  ASSERT_TRUE(Init());
  EXPECT_TRUE(manager->IsExportColorAttribute());
  ASSERT_EQ(manager->Colors().size(), 1u);
  EXPECT_EQ(manager->Colors()[0].m_g, 2);
  EXPECT_EQ(manager->Faces(), std::vector<KVXFace*>{&face1});
  ASSERT_EQ(manager->FaceColors().size(), 1u);

  // Flag false: the lists of the earlier model stay; the table is replaced.
  table = {{"Cut"}, {"Rib"}};
  flag = false;
  colors = {KVXColor(7, 8, 9), KVXColor(0, 0, 0)};
  faces = {&face2, &face1};
  faceColors = {};
  ASSERT_TRUE(Init());
  EXPECT_FALSE(manager->IsExportColorAttribute());
  EXPECT_EQ(manager->Table(), table);
  ASSERT_EQ(manager->Colors().size(), 1u);
  EXPECT_EQ(manager->Colors()[0].m_r, 1);
  EXPECT_EQ(manager->Faces(), std::vector<KVXFace*>{&face1});
  EXPECT_EQ(manager->FaceColors().size(), 1u);

  // Flag true again: replaced, also by empty lists.
  flag = true;
  ASSERT_TRUE(Init());
  EXPECT_EQ(manager->Colors().size(), 2u);
  EXPECT_EQ(manager->Faces(), (std::vector<KVXFace*>{&face2, &face1}));
  EXPECT_TRUE(manager->FaceColors().empty());
}

// The special model gets its code 0 after the ordinary features. FeaturenCount counts only the
// ordinary ones, so it is 1.
TEST_F(ManagerTest, SpecialRecordBecomesTheSpecialModel) {
  records.Add("Blank", 1);
  KVXBaseData* gear = records.Add("Gear", 20);
  records.list.pop_back();  // the special record is not in the record list

  EXPECT_TRUE(Init(gear));
  ASSERT_NE(manager->GetSpecialModel(), nullptr);
  EXPECT_EQ(manager->GetSpecialModel()->GetFeatureName(), "Gear");
  EXPECT_EQ(manager->FeaturenCount(), 1);
  EXPECT_EQ(g_progress, (Progress{{0, "Blank"}, {0, "Gear"}, {1, "InitilizeDone"}}));

  // The special model is driven by its sub-features, never run by DoCreate.
  recorder.events.clear();
  manager->DoCreate();
  EXPECT_EQ(recorder.With("do:"), std::vector<std::string>{"do:Blank"});
}

// Type 5 gets no special feature from the factory, so Spring gets no code 0. Type 38 gets one that
// refuses the record, so Spring gets code 0 and is then deleted. In both cases Init answers false,
// sends no "InitilizeDone" and keeps Blank.
TEST_F(ManagerTest, UnusableSpecialRecordFailsWithoutInitDoneAndKeepsTheFeatures) {
  struct Case {
    const char* label;
    int type;
    bool accept;
    std::vector<std::string> expectedCodes0;
  };
  const std::vector<Case> cases = {
      {"unknown special type", 5, true, {"Blank"}},
      {"special feature rejects the record", 38, false, {"Blank", "Spring"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Records own;
    own.Add("Blank", 1);
    KVXBaseData* special = own.Add("Spring", c.type);
    own.list.pop_back();
    recorder.scripts["Spring"].accept = c.accept;
    // Reset for each case, because both cases share the fixture's recorder and globals.
    g_progress.clear();
    recorder.events.clear();
    std::vector<std::vector<std::string>> ownTable = {{"Blank"}};
    std::vector<KVXColor> ownColors = {KVXColor(9, 8, 7)};
    bool ownFlag = true;

    EXPECT_FALSE(
        manager->InitializeData(own.list, ownTable, ownColors, ownFlag, faces, faceColors, special));
    EXPECT_EQ(manager->GetSpecialModel(), nullptr);
    EXPECT_EQ(manager->FeaturenCount(), 1);
    // The table and the colours were taken before the special record was looked at.
    EXPECT_EQ(manager->Table(), ownTable);
    EXPECT_TRUE(manager->IsExportColorAttribute());
    ASSERT_EQ(manager->Colors().size(), 1u);
    EXPECT_EQ(manager->Colors()[0].m_r, 9);
    Progress expected;
    for (const std::string& name : c.expectedCodes0) expected.emplace_back(0, name);
    EXPECT_EQ(g_progress, expected);
    if (!c.accept) {
      EXPECT_EQ(recorder.With("delete:Spring").size(), 1u);
    }
  }
}

// Two features are named Boss. The search returns the one at index 0 and compares names exactly,
// so case, a trailing space or an empty name find nothing.
TEST_F(ManagerTest, GetFeatureByNameIsExactAndFirstMatch) {
  records.Add("Boss", 1);
  records.Add("Cut", 2);
  records.Add("Boss", 4);
  ASSERT_TRUE(Init());

  KVXBaseFeature* found = manager->GetFeatureByName("Boss");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found, manager->Features()[0]);
  EXPECT_EQ(manager->GetFeatureByName("Cut"), manager->Features()[1]);
  EXPECT_EQ(manager->GetFeatureByName("boss"), nullptr);
  EXPECT_EQ(manager->GetFeatureByName("Boss "), nullptr);
  EXPECT_EQ(manager->GetFeatureByName(""), nullptr);
}

// While a special model exists, the ordinary list is not searched: Boss is missed, and Cut
// resolves to the sub-feature rather than to the ordinary Cut.
TEST_F(ManagerTest, WithASpecialModelOnlyItsSubFeaturesAreSearched) {
  records.Add("Boss", 1);
  records.Add("Cut", 2);
  KVXBaseData* gear = records.Add("Gear", 19);
  records.list.pop_back();
  ASSERT_TRUE(Init(gear));

  FakeSpecialFeature sub(manager.get(), &recorder);
  sub.SetName("Cut");
  manager->GetSpecialModel()->GetSubFeatures().push_back(&sub);

  EXPECT_EQ(manager->GetFeatureByName("Boss"), nullptr);
  EXPECT_EQ(manager->GetFeatureByName("Cut"), &sub);
  // Cleared before `sub`, a local, goes out of scope, so the special model holds no pointer to it
  // afterwards.
  manager->GetSpecialModel()->GetSubFeatures().clear();
}

// Feature i's result goes to sub-feature i through dealSpecial when that index exists, and
// otherwise to the manager's deal. A result of 0 (Idle) is passed to neither.
TEST_F(ManagerTest, ResultsGoToTheSpecialModelsSubFeatureOfTheSameIndex) {
  records.Add("Blank", 1);
  records.Add("Space", 2);
  records.Add("Idle", 10);
  KVXBaseData* gear = records.Add("Gear", 28);
  records.list.pop_back();
  recorder.scripts["Idle"].result = 0;
  ASSERT_TRUE(Init(gear));

  FakeSpecialFeature sub0(manager.get(), &recorder);
  sub0.SetName("Sub0");
  manager->GetSpecialModel()->GetSubFeatures().push_back(&sub0);
  recorder.events.clear();

  manager->DoCreate();
  // Index 0 has a sub-feature; index 1 lies beyond the list; index 2 made nothing.
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"do:Blank", "dealSpecial:Sub0", "do:Space",
                                                       "deal:Space", "do:Idle"}));
  manager->GetSpecialModel()->GetSubFeatures().clear();
}

TEST_F(ManagerTest, EachInitialisationStartsFromAReleasedState) {
  records.Add("Boss", 1);
  records.Add("Cut", 2);
  KVXBaseData* gear = records.Add("Gear", 19);
  records.list.pop_back();
  table = {{"Boss", "Cut"}};
  ASSERT_TRUE(Init(gear));
  // One shape is added so that the next Init can be seen to clear BodyCount back to 0.
  manager->GetShapes().push_back(boost::any(42));
  EXPECT_EQ(manager->BodyCount(), 1);

  Records next;
  next.Add("Rib", 18);
  recorder.events.clear();
  std::vector<std::vector<std::string>> emptyTable;
  // Re-initialising first deletes the ordinary features in order, then the special model, before
  // the new record is made. It also clears the shapes and the table.
  ASSERT_TRUE(manager->InitializeData(next.list, emptyTable, colors, flag, faces, faceColors, nullptr));
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"delete:Boss", "delete:Cut", "delete:Gear",
                                                       "make:18", "init:Rib"}));
  EXPECT_EQ(manager->FeaturenCount(), 1);
  EXPECT_EQ(manager->BodyCount(), 0);
  EXPECT_TRUE(manager->Table().empty());
  EXPECT_EQ(manager->GetSpecialModel(), nullptr);

  // ReleaseFeatures answers 1 and leaves no features.
  EXPECT_EQ(manager->ReleaseFeatures(), 1);
  EXPECT_EQ(manager->FeaturenCount(), 0);
}

// A concrete manager's own release runs at the start of every initialisation.
class ReleasingManager : public FakeManager {
 public:
  using FakeManager::FakeManager;
  // Logs the count before releasing. InitializeData reaches this override, so two inits log
  // release:0 and then release:2.
  int ReleaseFeatures() override {
    events.push_back("release:" + std::to_string(FeaturenCount()));
    return KVXBaseFeatureManager::ReleaseFeatures();
  }
  std::vector<std::string> events;
};

TEST_F(ManagerTest, InitialisationReleasesThroughTheConcreteManager) {
  ReleasingManager releasing(&recorder);
  records.Add("Boss", 1);
  records.Add("Cut", 2);
  ASSERT_TRUE(
      releasing.InitializeData(records.list, table, colors, flag, faces, faceColors, nullptr));
  ASSERT_TRUE(
      releasing.InitializeData(records.list, table, colors, flag, faces, faceColors, nullptr));
  EXPECT_EQ(releasing.events, (std::vector<std::string>{"release:0", "release:2"}));
  EXPECT_EQ(releasing.FeaturenCount(), 2);
}

// Destruction deletes the ordinary features first, then the special model.
TEST_F(ManagerTest, DestroyingTheManagerDeletesItsFeaturesAndSpecialModel) {
  records.Add("Boss", 1);
  KVXBaseData* spring = records.Add("Spring", 41);
  records.list.pop_back();
  ASSERT_TRUE(Init(spring));
  recorder.events.clear();

  manager.reset();
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"delete:Boss", "delete:Spring"}));
}

// The manager reads the caller's variable on each call. Switching it redirects codes 2 and 4 to
// the other list, and setting it to null silences both Init and DoCreate without making either
// fail.
TEST_F(ManagerTest, CallbackIsCalledThroughTheCallersVariable) {
  records.Add("Boss", 1);
  ASSERT_TRUE(Init());
  g_progress.clear();

  // The caller changes its variable: the new function is called.
  callback = &RecordOtherProgress;
  manager->DoCreate();
  EXPECT_TRUE(g_progress.empty());
  EXPECT_EQ(g_otherProgress, (Progress{{2, "Boss"}, {4, "Boss"}}));

  // The caller empties its variable: nothing is called.
  callback = nullptr;
  g_otherProgress.clear();
  EXPECT_TRUE(manager->DoCreate());
  EXPECT_TRUE(Init());
  EXPECT_TRUE(g_progress.empty());
  EXPECT_TRUE(g_otherProgress.empty());

  // No variable at all.
  callback = &RecordProgress;
  // With no variable registered at all, no codes are sent, yet both calls still succeed.
  manager->SetCallBack(nullptr);
  EXPECT_TRUE(Init());
  EXPECT_TRUE(manager->DoCreate());
  EXPECT_TRUE(g_progress.empty());
}

// The base box query answers false, and the base special dealing answers -1.
// SetExportColorAttribute returns the value it sets. The base factory yields null for both
// ordinary and special types.
TEST(ManagerBaseTest, BaseOperationsAnswerTheirDefaults) {
  Recorder recorder;
  FakeManager manager(&recorder);
  KVXPoint a, b;
  EXPECT_FALSE(manager.GetCurrentEntityBox(a, b));
  EXPECT_EQ(manager.KVXBaseFeatureManager::DealWithResult_Special(nullptr), -1);
  EXPECT_FALSE(manager.IsExportColorAttribute());
  EXPECT_TRUE(manager.SetExportColorAttribute(true));
  EXPECT_TRUE(manager.IsExportColorAttribute());
  EXPECT_FALSE(manager.SetExportColorAttribute(false));
  EXPECT_EQ(manager.GetSpecialModel(), nullptr);

  KVXBaseFeatureFactory factory;
  EXPECT_EQ(factory.GetFeature(KVX_EXTRUDE_BOSS, &manager), nullptr);
  EXPECT_EQ(factory.GetSpeciaModel(KVX_SPUR_GEAR, &manager), nullptr);
}

}  // namespace
