// The abstract features: what they take over from a record, the result-type
// rules, the refusal of records of another class and the step order of the
// sketch-based template.
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "modeler/featbuild/KVXBaseFeatures.h"
#include "modeler/featbuild/KVXBaseSketchFeatures.h"
#include "modeler/featbuild/KVXBaseSpclFeatures.h"
#include "modeler/featbuild/tests/featbuild_fakes.h"

using namespace fbtest;

namespace {

using Log = std::vector<std::string>;

// The other abstract features made concrete with a DoFeature that does nothing.
template <class Base>
class Concrete : public Base {
 public:
  // The manager pointer defaults to null so that Make<> can build every kind with no arguments.
  // DoFeature answers 1 and has no steps.
  explicit Concrete(KVXBaseFeatureManager* manager = nullptr) : Base(manager) {}
  int DoFeature() override { return 1; }
};

// Answers 1 from DrawSketch and CreateFeature as well as from DoFeature, so the rib kind in the
// record table builds with no arguments.
class ConcreteRib : public Concrete<KVXBaseRibFeature> {
 public:
  int DrawSketch() override { return 1; }
  int CreateFeature() override { return 1; }
};

class ConcreteMoveCopy : public Concrete<KVXBaseMoveCopyFeature> {
 public:
  // Exposes ApplyColorAttribute. The last test expects 1 from it on a feature that has no manager.
  int Colour() { return ApplyColorAttribute(); }
};

class ConcreteFillet : public Concrete<KVXBaseFilletFeature> {
 public:
  // Exposes the fillet's own record copy, so a test can see that a refused InitializeData left it
  // unchanged.
  const KVXFilletData& Record() const { return m_filletData; }
};

// Builds a contour of `lines` unit segments along x. For example, 3 gives (0,0,0)-(1,0,0),
// (1,0,0)-(2,0,0) and (2,0,0)-(3,0,0). The recording sketch logs "Draw" plus the line count, so
// ContourOfLines(3) shows up as "Draw3".
KVXContour ContourOfLines(int lines) {
  KVXContour contour;
  for (int i = 0; i < lines; ++i)
    contour.AddLine(KVXLine(KVXPoint(i, 0, 0), KVXPoint(i + 1, 0, 0)));
  return contour;
}

// ---- sketch template, the same for extrude, revolve and wrap ----

template <class Base, class Record>
struct SketchKind {
  using Feature = RecordingSketch<Base>;
  using Data = Record;
};
using SketchKinds = ::testing::Types<SketchKind<KVXBaseExturdeFeature, KVXExtrudeData>,
                                     SketchKind<KVXBaseRevolveFeature, KVXRevolveData>,
                                     SketchKind<KVXBaseWrapFeature, KVXWrapData>>;

// Each test below runs once for each of the three sketch kinds in SketchKinds.
template <class Kind>
class SketchTemplateTest : public ::testing::Test {
 protected:
  // Runs a feature made from a record with the given contours.
  int Run(std::vector<KVXContour> contours, KVXBaseFeatureManager* manager) {
    // The record is local to Run and is the only source of the feature's name and contours.
    typename Kind::Data record;
    record.m_strName = "Sketch1";
    record.m_vecContours = std::move(contours);
    typename Kind::Feature feature(manager, &log);
    // EXPECT rather than ASSERT, because Run must still return DoFeature's result.
    EXPECT_TRUE(feature.InitializeData(&record));
    return feature.DoFeature();
  }
  // Each sketch step the feature takes is appended here in call order.
  Log log;
  // Backs the FakeManager that some tests hand to Run.
  Recorder recorder;
};
TYPED_TEST_SUITE(SketchTemplateTest, SketchKinds);

// Each contour in list order gets Open, Draw<n>, Close, Select. Prepare and Create then run once,
// after every contour has been sketched. With no manager, no Colour step follows.
TYPED_TEST(SketchTemplateTest, TwoContoursAreSketchedInOrderThenPreparedAndCreated) {
  EXPECT_EQ(this->Run({ContourOfLines(1), ContourOfLines(2)}, nullptr), 1);
  EXPECT_EQ(this->log, (Log{"Open", "Draw1", "Close", "Select", "Open", "Draw2", "Close", "Select",
                            "Prepare", "Create"}));
}

// The first run has a manager that does not export colours, so the log ends at Create. The second
// run turns export on and expects Colour after Create.
TYPED_TEST(SketchTemplateTest, ColourIsAppliedOnlyWhenTheManagerExportsColours) {
  FakeManager manager(&this->recorder);
  EXPECT_EQ(this->Run({ContourOfLines(3)}, &manager), 1);
  EXPECT_EQ(this->log.back(), "Create");

  // Cleared so that the second run's log can be compared as a whole.
  this->log.clear();
  manager.SetExportColorAttribute(true);
  EXPECT_EQ(this->Run({ContourOfLines(3)}, &manager), 1);
  EXPECT_EQ(this->log, (Log{"Open", "Draw3", "Close", "Select", "Prepare", "Create", "Colour"}));
}

// An empty contour list gives -1 and logs no step, not even Colour, although the manager exports
// colours.
TYPED_TEST(SketchTemplateTest, RecordWithoutContoursFailsBeforeAnyStep) {
  FakeManager manager(&this->recorder);
  manager.SetExportColorAttribute(true);
  EXPECT_EQ(this->Run({}, &manager), -1);
  EXPECT_TRUE(this->log.empty());
}

// ---- taking over a record ----

// One abstract feature class with a record of its class and one of another.
struct FeatureKind {
  // Used in SCOPED_TRACE, together with the merge state, to name the failing kind.
  std::string label;
  // Returns a fresh feature with no record, so each loop pass starts from the defaults.
  std::function<std::unique_ptr<KVXBaseFeature>()> make;
  // A record of the feature's class; merge sets its merge flag where it has one.
  std::function<std::unique_ptr<KVXBaseData>(bool merge)> record;
  // Expected GetFeatureResultType after taking a record whose merge flag is false; resultWhenMerge
  // is the same for a flag set to true.
  int resultWhenClear;
  int resultWhenMerge;
};

// Sets m_bOption1443, the flag the table treats as merge, to the requested value.
template <class Record>
std::unique_ptr<KVXBaseData> WithMerge(bool merge) {
  auto record = std::make_unique<Record>();
  record->m_bOption1443 = merge;
  return record;
}
// For kinds with no merge flag. Their two expected results are therefore equal.
template <class Record>
std::unique_ptr<KVXBaseData> Plain(bool /*merge*/) {
  return std::make_unique<Record>();
}

// Lets Make<> build a recording sketch with no arguments; its steps go to a log of its own that no
// test reads.
template <class Base>
class QuietSketch : public RecordingSketch<Base> {
 public:
  QuietSketch() : RecordingSketch<Base>(nullptr, &log_) {}

 private:
  Log log_;
};

// Turns a feature class into a factory function that fits FeatureKind::make.
template <class Feature>
std::unique_ptr<KVXBaseFeature> Make() {
  return std::make_unique<Feature>();
}

// Thirteen kinds. Only extrude, revolve, sweep and loft map a clear flag to 0 and a set flag to 2.
// Every other kind stays at -1, including the pattern and mirror records that do set the flag. The
// order matters: the refusal test hands each kind the record of the next one.
const std::vector<FeatureKind>& Kinds() {
  static const std::vector<FeatureKind> kinds = {
      {"extrude", Make<QuietSketch<KVXBaseExturdeFeature>>, WithMerge<KVXExtrudeData>, 0, 2},
      {"revolve", Make<QuietSketch<KVXBaseRevolveFeature>>, WithMerge<KVXRevolveData>, 0, 2},
      {"sweep", Make<Concrete<KVXBaseSweepFeature>>, WithMerge<KVXSweepData>, 0, 2},
      {"loft", Make<Concrete<KVXBaseLoftFeature>>, WithMerge<KVXLoftData>, 0, 2},
      {"wrap", Make<QuietSketch<KVXBaseWrapFeature>>, Plain<KVXWrapData>, -1, -1},
      {"fillet", Make<ConcreteFillet>, Plain<KVXFilletData>, -1, -1},
      {"chamfer", Make<Concrete<KVXBaseChamferFeature>>, Plain<KVXChamferData>, -1, -1},
      {"circular pattern", Make<Concrete<KVXBaseCirPatternFeature>>, WithMerge<KVXCirPatternData>,
       -1, -1},
      {"linear pattern", Make<Concrete<KVXBaseLinePatternFeature>>, WithMerge<KVXLPatternData>, -1,
       -1},
      {"mirror", Make<Concrete<KVXBaseMirrorFeature>>, WithMerge<KVXMirrorData>, -1, -1},
      {"shell", Make<Concrete<KVXBaseShellFeature>>, Plain<KVXShellData>, -1, -1},
      {"move/copy", Make<ConcreteMoveCopy>, Plain<KVXMoveCopyData>, -1, -1},
      {"rib", Make<ConcreteRib>, Plain<KVXRibData>, -1, -1},
  };
  // The table is built once, on first use, and reused by every test.
  return kinds;
}

// Checks every kind against both flag values, with a fresh feature and record each time.
TEST(FeatureRecordTest, ResultTypeFollowsTheMergeFlagOnlyForTheFourAddingKinds) {
  for (const FeatureKind& kind : Kinds()) {
    for (bool merge : {false, true}) {
      SCOPED_TRACE(kind.label + (merge ? " merged" : " plain"));
      auto feature = kind.make();
      auto record = kind.record(merge);
      ASSERT_TRUE(feature->InitializeData(record.get()));
      EXPECT_EQ(feature->GetFeatureResultType(), merge ? kind.resultWhenMerge : kind.resultWhenClear);
    }
  }
}

// SetFeatureResultType before InitializeData returns true. The later record, whose merge flag is
// set and would otherwise give 2, does not overwrite the given type.
TEST(FeatureRecordTest, ResultTypeGivenBeforeTheRecordIsKept) {
  for (const FeatureKind& kind : Kinds()) {
    SCOPED_TRACE(kind.label);
    auto feature = kind.make();
    EXPECT_TRUE(feature->SetFeatureResultType(KVXBaseFeature::eResultRemove));
    auto record = kind.record(true);
    ASSERT_TRUE(feature->InitializeData(record.get()));
    EXPECT_EQ(feature->GetFeatureResultType(), KVXBaseFeature::eResultRemove);
  }
}

// Each kind is given the record of its successor, wrapping at the end. For example, i = 12 (rib)
// gets kinds[0], an extrude record with the merge flag set.
TEST(FeatureRecordTest, RecordOfAnotherClassOrNoRecordIsRefused) {
  for (size_t i = 0; i < Kinds().size(); ++i) {
    const FeatureKind& kind = Kinds()[i];
    const FeatureKind& other = Kinds()[(i + 1) % Kinds().size()];
    SCOPED_TRACE(kind.label + " given a " + other.label + " record");
    auto feature = kind.make();
    auto record = other.record(true);
    EXPECT_FALSE(feature->InitializeData(record.get()));
    // A refused record leaves the result type unset, even though that record's merge flag is set.
    EXPECT_EQ(feature->GetFeatureResultType(), KVXBaseFeature::eResultUnset);
    EXPECT_FALSE(feature->InitializeData(nullptr));
    // A plain base record is no feature record either.
    KVXBaseData base;
    EXPECT_FALSE(feature->InitializeData(&base));
  }
}

// The first InitializeData succeeds, so the fillet holds a two-line contour named Fillet1 before
// the refused extrude record arrives.
TEST(FeatureRecordTest, FilletGivenAnExtrudeRecordIsRefusedAndKeepsItsRecordCopy) {
  ConcreteFillet fillet;
  KVXFilletData own;
  own.m_strName = "Fillet1";
  own.m_vecContours = {ContourOfLines(2)};
  ASSERT_TRUE(fillet.InitializeData(&own));

  KVXExtrudeData extrude;
  extrude.m_strName = "Boss1";
  extrude.m_vecContours = {ContourOfLines(4)};
  EXPECT_FALSE(fillet.InitializeData(&extrude));
  // The common fields were taken before the class was checked; the record
  // copy is that of the fillet still.
  EXPECT_EQ(fillet.GetFeatureName(), "Boss1");
  // The extrude record's four-line contour was not copied: the copy still has one contour of two
  // lines.
  ASSERT_EQ(fillet.Record().m_vecContours.size(), 1u);
  EXPECT_EQ(fillet.Record().m_vecContours[0].m_lines.size(), 2u);
  EXPECT_EQ(fillet.Record().m_strName, "Fillet1");
}

// Before any record is taken, the feature is unset, KVX_DATA_NONE, KVX_MODELER_DONE, has the
// manager it was given and an invalid colour.
TEST(FeatureRecordTest, FeatureTakesNameTypeColoursAndItsOwnRecordCopy) {
  Recorder recorder;
  FakeManager manager(&recorder);
  Log log;
  RecordingSketch<KVXBaseExturdeFeature> feature(&manager, &log);

  EXPECT_EQ(feature.GetFeatureResultType(), KVXBaseFeature::eResultUnset);
  EXPECT_EQ(feature.GetFeatureType(), KVX_DATA_NONE);
  EXPECT_EQ(feature.GetModelerResult(), KVX_MODELER_DONE);
  EXPECT_EQ(feature.GetFeatureManager(), &manager);
  EXPECT_FALSE(feature.GetFeatureColor().IsValid());

  {
    // Scoped so that the record is destroyed before DoFeature runs.
    KVXExtrudeData record;
    record.m_strName = "Cut-Extrude2";
    record.m_nDataType = KVX_EXTRUDE_CUT;
    record.m_color = KVXColor(200, 100, 0);
    // m_color2 is set, but only m_color is checked, through GetFeatureColor.
    record.m_color2 = KVXColor(1, 2, 3);
    record.m_vecContours = {ContourOfLines(3)};
    ASSERT_TRUE(feature.InitializeData(&record));
  }
  // The record is gone; the feature works from its own copy.
  EXPECT_EQ(feature.GetFeatureName(), "Cut-Extrude2");
  EXPECT_EQ(feature.GetFeatureType(), KVX_EXTRUDE_CUT);
  EXPECT_EQ(feature.GetFeatureColor().m_r, 200);
  EXPECT_EQ(feature.DoFeature(), 1);
  // The FakeManager was not told to export colours, so no Colour step follows Create.
  EXPECT_EQ(log, (Log{"Open", "Draw3", "Close", "Select", "Prepare", "Create"}));
  // The base DebugSave answers false, and no shapes exist after the run.
  EXPECT_FALSE(feature.DebugSave("C:\\debug.txt"));
  EXPECT_TRUE(feature.GetShapes().empty());
}

// ---- special models ----

template <class Base>
class ConcreteSpecial : public Base {
 public:
  // Special features here get no manager and answer 1 from DoFeature.
  ConcreteSpecial() : Base(nullptr) {}
  int DoFeature() override { return 1; }
  // Exposes the sub-feature list and the first-call flag for the defaults check in the last test.
  const std::vector<KVXBaseSpecialFeature*>& Subs() const { return this->m_vecSubFeatures; }
  bool FirstCall() const { return this->m_bFirstCall; }
};

// A special feature class, a maker for its record, and a data type that the record carries into
// InitializeData.
struct SpecialKind {
  std::string label;
  std::function<std::unique_ptr<KVXBaseSpecialFeature>()> make;
  std::function<std::unique_ptr<KVXBaseData>()> record;
  KVXDataType type;
};

template <class Feature>
std::unique_ptr<KVXBaseSpecialFeature> MakeSpecial() {
  return std::make_unique<Feature>();
}
template <class Record>
std::unique_ptr<KVXBaseData> SpecialRecord() {
  return std::make_unique<Record>();
}

// Six kinds, each paired with one data type of its class. The refusal test hands each kind the
// record of the next one, wrapping from spring back to gear.
const std::vector<SpecialKind>& SpecialKinds() {
  static const std::vector<SpecialKind> kinds = {
      {"gear", MakeSpecial<ConcreteSpecial<KVXBaseGearFeature>>, SpecialRecord<KVXGearData>,
       KVX_GEAR_RACK},
      {"bevel gear", MakeSpecial<ConcreteSpecial<KVXBaseBevelGearFeature>>,
       SpecialRecord<KVXBevelGearData>, KVX_HELICAL_BEVEL_GEAR},
      {"bevel arc gear", MakeSpecial<ConcreteSpecial<KVXBaseBevelArcGearFeature>>,
       SpecialRecord<KVXBevelArcGearData>, KVX_BEVEL_ARC_GEAR_A},
      {"cylindrical spline", MakeSpecial<ConcreteSpecial<KVXBaseCylInvSplnsFeature>>,
       SpecialRecord<KVXCylInvoluteSplinesData>, KVX_EXTERNAL_SPLINE_C},
      {"conical spline", MakeSpecial<ConcreteSpecial<KVXBaseConicalInvSplnFeature>>,
       SpecialRecord<KVXConicalInvoluteSplineData>, KVX_CONICAL_EXTERNAL_SPLINE},
      {"spring", MakeSpecial<ConcreteSpecial<KVXBaseSpringFeature>>, SpecialRecord<KVXSpringData>,
       KVX_EXTENSION_SPRING_B},
  };
  return kinds;
}

// Without a preset, every special kind removes material after taking its record. A preset
// eResultAdd survives the same call.
TEST(SpecialFeatureTest, SpecialModelsRemoveMaterialUnlessTypeWasGiven) {
  for (const SpecialKind& kind : SpecialKinds()) {
    SCOPED_TRACE(kind.label);
    auto record = kind.record();
    record->m_strName = "Special";
    record->m_nDataType = kind.type;

    auto feature = kind.make();
    ASSERT_TRUE(feature->InitializeData(record.get()));
    EXPECT_EQ(feature->GetFeatureResultType(), KVXBaseFeature::eResultRemove);
    EXPECT_EQ(feature->GetFeatureType(), kind.type);
    EXPECT_EQ(feature->GetFeatureName(), "Special");

    // The same record is used for a second feature, so InitializeData leaves the record usable.
    auto preset = kind.make();
    preset->SetFeatureResultType(KVXBaseFeature::eResultAdd);
    ASSERT_TRUE(preset->InitializeData(record.get()));
    EXPECT_EQ(preset->GetFeatureResultType(), KVXBaseFeature::eResultAdd);
  }
}

// A record of another special class, an ordinary extrude record and null are all refused, and the
// result type stays unset through all three.
TEST(SpecialFeatureTest, RecordOfAnotherClassIsRefused) {
  const auto& kinds = SpecialKinds();
  for (size_t i = 0; i < kinds.size(); ++i) {
    SCOPED_TRACE(kinds[i].label);
    auto feature = kinds[i].make();
    auto other = kinds[(i + 1) % kinds.size()].record();
    EXPECT_FALSE(feature->InitializeData(other.get()));
    KVXExtrudeData extrude;
    EXPECT_FALSE(feature->InitializeData(&extrude));
    EXPECT_FALSE(feature->InitializeData(nullptr));
    EXPECT_EQ(feature->GetFeatureResultType(), KVXBaseFeature::eResultUnset);
  }
}

// The qualified call reaches the base DoSpecialModel, bypassing any override in
// FakeSpecialFeature. Like Translate, it answers 1.
TEST(FeatureRecordTest, MoveCopyColourStepAndSpecialDefaultsAnswerOne) {
  ConcreteMoveCopy moveCopy;
  EXPECT_EQ(moveCopy.Colour(), 1);

  Recorder recorder;
  FakeSpecialFeature special(nullptr, &recorder);
  KVXExtrudeData record;
  EXPECT_EQ(special.KVXBaseSpecialFeature::DoSpecialModel(&record), 1);
  EXPECT_EQ(special.Translate(), 1);
  EXPECT_TRUE(special.GetSubFeatures().empty());

  // A fresh gear starts with m_bFirstCall true and no sub-features.
  ConcreteSpecial<KVXBaseGearFeature> gear;
  EXPECT_TRUE(gear.FirstCall());
  EXPECT_TRUE(gear.Subs().empty());
}

}  // namespace
