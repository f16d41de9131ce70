// The conical special models built end to end through the modeller: the
// model's records with the special record, the progress codes, the feature
// calls in order, and a solid whose volume after each step and whose bounding
// box agree with the design values; the STEP file written reads back in the
// geometry kernel with the same volume.
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepGProp.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <STEPControl_Reader.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS_Shape.hxx>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "modeler/featbuild/KVXBaseSpclFeature.h"
#include "modeler/featstore/KVXExtrudeData.h"
#include "modeler/featstore/KVXLoftData.h"
#include "modeler/featstore/KVXRevolveData.h"
#include "modeler/featstore/KVXSweepData.h"
#include "modeler/swmodeler/KVXSWFeatureFactory.h"
#include "modeler/swmodeler/KVXSWFeatureManager.h"
#include "modeler/swmodeler/KVXSolidworksModeler.h"
#include "modeler/swmodeler/tests/conical_fixtures.h"
#include "modeler/swmodeler/tests/sw_part.h"
#include "modeler/swmodeler/tests/test_modeler.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "tests/support/step_solid.h"
#include "tests/support/testsupport.h"

using namespace swtest;
using namespace conicaltest;

namespace {

// A sub-feature of a special model: it builds nothing of its own and hands
// its record to the special model, as the model's ordinary features do.
class HandOffFeature : public KVXBaseFeature {
 public:
  using KVXBaseFeature::KVXBaseFeature;
  bool InitializeData(const KVXBaseData* data) override {
    if (!KVXBaseFeature::InitializeData(data)) return false;
    if (const auto* pattern = dynamic_cast<const KVXCirPatternData*>(data))
      m_record = std::make_unique<KVXCirPatternData>(*pattern);
    else
      m_record = std::make_unique<KVXBaseData>(*data);
    return true;
  }
  int DoFeature() override {
    KVXBaseSpecialFeature* special = GetFeatureManager()->GetSpecialModel();
    return special == nullptr ? -1 : special->DoSpecialModel(m_record.get());
  }

 private:
  std::unique_ptr<KVXBaseData> m_record;
};

// The modeller's own factory; a type it has no class for gets a hand-off
// sub-feature.
KVXBaseFeature* SubFeature(KVXDataType type, KVXBaseFeatureManager* manager) {
  if (KVXBaseFeature* feature = KVXSWFeatureFactory().GetFeature(type, manager)) return feature;
  return new HandOffFeature(manager);
}

class ConicalModeler : public swtest::TestModeler {
 public:
  ConicalModeler() : TestModeler(SubFeature) {}
};

// Progress, and the part's volume after each feature ran.
std::vector<std::pair<unsigned, std::string>> g_progress;
std::vector<double> g_volumes;
void OnProgress(unsigned code, std::string text) {
  if (code == 4) g_volumes.push_back(PartVolume());
  g_progress.emplace_back(code, std::move(text));
}

template <class Record>
std::unique_ptr<KVXBaseData> Sub(const char* name, KVXDataType type) {
  auto record = std::make_unique<Record>();
  record->m_strName = name;
  record->m_nDataType = type;
  return record;
}

std::unique_ptr<KVXBaseData> Pattern(const char* name, const char* feature) {
  return std::make_unique<KVXCirPatternData>(PatternRecord(name, {feature}));
}

struct Solid {
  bool written = false;  // the modeller wrote the STEP file
  TopoDS_Shape shape;
  double volume = 0;
  Bnd_Box box;
  int solids = 0;
};

// The STEP file read back by the kernel.
Solid ReadStep(const std::wstring& path) {
  Solid solid;
  STEPControl_Reader reader;
  if (reader.ReadFile(platform::base::toHostPath(path).c_str()) != IFSelect_RetDone) return solid;
  if (reader.TransferRoots() <= 0) return solid;
  const TopoDS_Shape shape = reader.OneShape();
  solid.shape = shape;
  for (TopExp_Explorer e(shape, TopAbs_SOLID); e.More(); e.Next()) ++solid.solids;
  GProp_GProps props;
  BRepGProp::VolumeProperties(shape, props);
  solid.volume = props.Mass();
  double box[6];
  kvxtest::TightBox(shape, box);
  solid.box.Update(box[0], box[1], box[2], box[3], box[4], box[5]);
  return solid;
}

class ConicalModel : public Part {
 protected:
  void SetUp() override {
    g_progress.clear();
    g_volumes.clear();
  }
  void TearDown() override { connection().Reset(); }

  // Builds the records with the special record; the progress codes and the
  // feature calls are checked, the part is written to STEP and read back.
  // With `failed`, the features reported failed are put there instead of
  // failing the progress check.
  Solid Build(std::vector<std::unique_ptr<KVXBaseData>>& records, KVXBaseData& special,
              const std::vector<std::string>& creationCalls, std::vector<std::string>* failed = nullptr) {
    ConicalModeler modeler;
    static KVXProgressCallback callback = &OnProgress;
    modeler.SetCallBack(&callback);
    std::vector<KVXBaseData*> pointers;
    for (auto& r : records) pointers.push_back(r.get());
    std::vector<KVXColor> colors;
    std::vector<KVXFace*> faces;
    bool exportColor = false;
    EXPECT_TRUE(modeler.InitializeData(pointers, {}, colors, exportColor, faces, colors, &special));
    const size_t before = CallCount();
    EXPECT_TRUE(modeler.DoCreate());

    std::vector<std::pair<unsigned, std::string>> expected;
    for (auto& r : records) expected.emplace_back(0, r->m_strName);
    expected.emplace_back(0, special.m_strName);
    expected.emplace_back(1, "InitilizeDone");
    for (auto& r : records) {
      expected.emplace_back(2, r->m_strName);
      expected.emplace_back(4, r->m_strName);
    }
    std::vector<std::pair<unsigned, std::string>> progress;
    for (const auto& p : g_progress)
      if (failed != nullptr && p.first == KVX_PROGRESS_FEATURE_FAILED)
        failed->push_back(p.second);
      else
        progress.push_back(p);
    EXPECT_EQ(progress, expected);

    std::vector<std::string> made;
    for (const std::string& call : CallsSince(before))
      if (call.rfind("FeatureManager.", 0) == 0 && call.rfind("FeatureManager.GetFeature", 0) != 0)
        made.push_back(call.substr(0, call.find('(')));
    EXPECT_EQ(made, creationCalls);

    kvxtest::TempDir folder;
    const std::wstring step = platform::base::fromHostPath(folder.str() + "/conical.step");
    const bool written = modeler.ExportStep(platform::base::wideToGbk(step).c_str());
    Solid solid = written ? ReadStep(step) : Solid();
    solid.written = written;
    return solid;
  }
};

TEST_F(ConicalModel, StraightBevelGear) {
  KVXBevelGearData gear = BevelGear(KVX_STRAIGHT_BEVEL_GEAR, 20, 20);
  std::vector<std::unique_ptr<KVXBaseData>> records;
  records.push_back(Sub<KVXRevolveData>("Blank1", KVX_REVOLVE_BOSS));
  records.push_back(Sub<KVXLoftData>("ToothLoft1", KVX_LOFT_CUT));
  records.push_back(Pattern("Pattern1", "ToothLoft1"));
  const Solid solid =
      Build(records, gear,
            {"FeatureManager.FeatureRevolve", "FeatureManager.InsertCutBlend", "FeatureManager.FeatureCircularPattern"});

  // The blank is the half-section turned about the axis; the tooth space,
  // lofted to the cone apex, takes material out, and each of the 20 tooth
  // spaces removes what the first removed.
  ASSERT_EQ(g_volumes.size(), 3u);
  const double blank = RevolvedVolume(gear.m_blankContours);
  EXPECT_NEAR(g_volumes[0], blank, blank * 1e-6);
  const double space = g_volumes[0] - g_volumes[1];
  EXPECT_GT(space, blank * 1e-3);
  EXPECT_LT(space, blank / 20);
  EXPECT_NEAR(g_volumes[2], blank - 20 * space, space * 1e-3);

  ASSERT_TRUE(solid.written);
  ASSERT_EQ(solid.solids, 1);
  EXPECT_NEAR(solid.volume, g_volumes[2], g_volumes[2] * 1e-6);
  // Axially from the back cone to the small end; radially the tip circle of
  // the large end, d/2 + m cos(delta).
  double low = 0, high = 0;
  ZRange(gear.m_blankContours, low, high);
  double x0, y0, z0, x1, y1, z1;
  solid.box.Get(x0, y0, z0, x1, y1, z1);
  EXPECT_NEAR(z0, low, 1e-6);
  EXPECT_NEAR(z1, high, 1e-6);
  const double tip = OuterRadius(gear.m_blankContours);
  EXPECT_NEAR(tip, 0.5 * 3 * 20 * 0.001 + 0.003 * std::cos(std::atan(0.5)), 1e-9);
  for (double extent : {x1, -x0, y1, -y0}) {
    EXPECT_LE(extent, tip + 1e-6);
    EXPECT_GE(extent, tip * std::cos(kPi / 20) - 1e-6);
  }
}

TEST_F(ConicalModel, StraightBevelGearsCutEverySpaceUpToTheirWidestFace) {
  // Module 2, a third of the cone distance wide at most. The tooth space is
  // a cone from its outline at the large end towards the apex, and the
  // blank's tip cone also runs to the apex: with the space lofted to that
  // very point the kernel cut nothing of the blank (20 or 12 to 10 or 6 at
  // any face width, 80 to 40 from 0.32 of the cone distance, 12 to 24 at
  // 0.33), and the pattern found no space to repeat. Each space
  // removes the part of that cone between the root and the tip cones over
  // the face width: about 2.25 m deep and half a pitch wide at the large
  // end, every size scaled towards the apex, R (1 - k^3) / 3 of its area for
  // k = (R - b) / R at the small end (within 20%, the space's width not
  // being the same at every depth).
  // 80 to 80 teeth at a third of the cone distance: the kernel's pattern
  // left 19 spaces uncut at modules 0.5 to 1 (and at module 2 while the
  // first space was cut with its end face on the blank's back cone), 0.23 of
  // one at 80 to 60, and the part was reported built. A gear is built with every space cut, or its
  // pattern is reported failed; never a wrong part reported built.
  const struct {
    int teeth, mating;
    double face, module;
    bool mayFail;
  } cases[] = {{12, 24, 8.9, 2, false},  {12, 6, 3, 2, false},     {12, 6, 4.4, 2, false},
               {80, 80, 37.7, 2, false}, {80, 80, 18.85, 1, true}, {80, 80, 9, 0.5, true},
               {80, 60, 16.66, 1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.teeth << " to " << c.mating << ", face " << c.face << ", module "
                                      << c.module);
    g_progress.clear();
    g_volumes.clear();
    KVXBevelGearData gear = BevelGear(KVX_STRAIGHT_BEVEL_GEAR, c.teeth, 4);
    gear.m_nMatingTeeth = c.mating;
    gear.m_dModule = c.module;
    gear.m_dFaceWidth = c.face;
    gear.m_blankContours.clear();
    gear.m_toothContours.clear();
    ASSERT_TRUE(gear.GBevelGearToSweep());
    std::vector<std::unique_ptr<KVXBaseData>> records;
    records.push_back(Sub<KVXRevolveData>("Blank1", KVX_REVOLVE_BOSS));
    records.push_back(Sub<KVXLoftData>("ToothLoft1", KVX_LOFT_CUT));
    records.push_back(Pattern("Pattern1", "ToothLoft1"));
    std::vector<std::string> failed;
    const Solid solid = Build(records, gear,
                              {"FeatureManager.FeatureRevolve", "FeatureManager.InsertCutBlend",
                               "FeatureManager.FeatureCircularPattern"},
                              &failed);
    ASSERT_EQ(g_volumes.size(), 3u);
    const double m = c.module * 0.001;
    const double delta = kPi / 2 - std::atan(static_cast<double>(c.mating) / c.teeth);
    const double cone = m * c.teeth / 2 / std::sin(delta), k = (cone - c.face * 0.001) / cone;
    const double expected = 2.25 * m * kPi * m / 2 * cone * (1 - k * k * k) / 3;
    const double space = g_volumes[0] - g_volumes[1];
    EXPECT_NEAR(space, expected, 0.2 * expected);
    if (c.mayFail && failed == std::vector<std::string>{"Pattern1"}) continue;
    EXPECT_TRUE(failed.empty());
    EXPECT_NEAR(g_volumes[2], g_volumes[0] - c.teeth * space, 1e-3 * space * c.teeth);
    ASSERT_TRUE(solid.written);
    EXPECT_EQ(solid.solids, 1);
  }
}

TEST_F(ConicalModel, ArcToothBevelGear) {
  // The step contours travel in the sub-feature records and reach the gear
  // through its contour map.
  const KVXBevelArcGearData design = ArcGear(6);
  std::vector<std::unique_ptr<KVXBaseData>> records;
  auto revolve = [&](const char* name, KVXDataType type) {
    auto r = std::make_unique<KVXRevolveData>();
    r->m_strName = name;
    r->m_nDataType = type;
    r->m_vecContours = design.m_contourMap.at(name);
    records.push_back(std::move(r));
  };
  auto loft = [&](const char* name, KVXDataType type) {
    auto r = std::make_unique<KVXLoftData>();
    r->m_strName = name;
    r->m_nDataType = type;
    r->m_vecSections = design.m_contourMap.at(name);
    records.push_back(std::move(r));
  };
  revolve("Disc", KVX_REVOLVE_BOSS);
  revolve("Bore", KVX_REVOLVE_CUT);
  loft("Groove", KVX_LOFT_CUT);
  records.push_back(Pattern("Pattern", "Groove"));
  loft("Hat", KVX_LOFT_BOSS);
  KVXBevelArcGearData gear = ArcGear(6);
  gear.m_contourMap.clear();
  std::vector<KVXBaseData*> pointers;
  for (auto& r : records) pointers.push_back(r.get());
  gear.FillContourMap(pointers);

  const Solid solid = Build(records, gear,
                            {"FeatureManager.FeatureRevolve", "FeatureManager.FeatureRevolveCut",
                             "FeatureManager.InsertCutBlend", "FeatureManager.FeatureCircularPattern",
                             "FeatureManager.InsertProtrusionBlend"});
  ASSERT_EQ(g_volumes.size(), 5u);
  const double disc = kPi * kDiscR * kDiscR * kDiscH;
  const double bored = disc - kPi * kBoreR * kBoreR * kDiscH;
  const double notch = NotchVolume();
  const double expected[] = {disc, bored, bored - notch, bored - 6 * notch,
                             bored - 6 * notch + FrustumVolume(kHatR1, kHatR2, kHatH)};
  for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(g_volumes[i], expected[i], expected[i] * 1e-6) << "after step " << i;

  ASSERT_TRUE(solid.written);
  ASSERT_EQ(solid.solids, 1);
  EXPECT_NEAR(solid.volume, expected[4], expected[4] * 1e-6);
  double x0, y0, z0, x1, y1, z1;
  solid.box.Get(x0, y0, z0, x1, y1, z1);
  // Notches at 0 and 180 degrees narrow x; y reaches the rim at 90 degrees.
  const double notchedX = std::sqrt(kDiscR * kDiscR - 0.25 * kGrooveW * kGrooveW);
  EXPECT_NEAR(x1, notchedX, 1e-6);
  EXPECT_NEAR(-x0, notchedX, 1e-6);
  EXPECT_NEAR(y1, kDiscR, 1e-6);
  EXPECT_NEAR(-y0, kDiscR, 1e-6);
  EXPECT_NEAR(z0, 0, 1e-6);
  EXPECT_NEAR(z1, kDiscH + kHatH, 1e-6);
}

TEST_F(ConicalModel, ConicalSplines) {
  // The hub at the usual spline pressure angles: at 37.5 and 45 degrees its
  // leaning tooth spaces meet their neighbours inside the bore.
  struct Case {
    const char* name;
    KVXDataType type;
    double pressureAngle;
    std::vector<std::string> calls;
  };
  const std::vector<std::string> hub = {"FeatureManager.FeatureExtrusion", "FeatureManager.InsertCutBlend",
                                        "FeatureManager.InsertCutSwept", "FeatureManager.FeatureCircularPattern"};
  const Case cases[] = {
      {"internal at 30 degrees", KVX_CONICAL_INTERNAL_SPLINE, 30, hub},
      {"internal at 37.5 degrees", KVX_CONICAL_INTERNAL_SPLINE, 37.5, hub},
      {"internal at 45 degrees", KVX_CONICAL_INTERNAL_SPLINE, 45, hub},
      {"external", KVX_CONICAL_EXTERNAL_SPLINE, 30,
       {"FeatureManager.InsertProtrusionBlend", "FeatureManager.InsertCutSwept",
        "FeatureManager.FeatureCircularPattern"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_progress.clear();
    g_volumes.clear();
    KVXConicalInvoluteSplineData spline = ConicalSpline(c.type, c.pressureAngle);
    const bool internal = c.type == KVX_CONICAL_INTERNAL_SPLINE;
    const std::vector<KVXContour>& cone = internal ? spline.m_hubConeContours : spline.m_shaftConeContours;
    ASSERT_EQ(cone.size(), 2u);
    std::vector<std::unique_ptr<KVXBaseData>> records;
    if (internal) {
      auto hub = std::make_unique<KVXExtrudeData>();
      hub->m_strName = "Hub";
      hub->m_vecContours = spline.m_blankContours;
      records.push_back(std::move(hub));
    }
    auto coneLoft = std::make_unique<KVXLoftData>();
    coneLoft->m_strName = internal ? "Bore" : "Shaft";
    coneLoft->m_nDataType = internal ? KVX_LOFT_CUT : KVX_LOFT_BOSS;
    coneLoft->m_vecSections = cone;
    records.push_back(std::move(coneLoft));
    auto space = std::make_unique<KVXSweepData>();
    space->m_strName = "Space";
    space->m_nDataType = KVX_SWEEP_CUT;
    space->m_vecProfile = spline.m_toothContours;
    space->m_vecPath = spline.m_pathContours;
    records.push_back(std::move(space));
    records.push_back(Pattern("Teeth", "Space"));
    const Solid solid = Build(records, spline, c.calls);

    // The cone between its two circles (inside the hub for the internal
    // spline); every tooth space removes what the first removed.
    ASSERT_EQ(g_volumes.size(), records.size());
    const double r1 = OuterRadius({cone[0]}), r2 = OuterRadius({cone[1]});
    double low = 0, high = 0;
    ZRange(cone, low, high);
    const double length = high - low;
    EXPECT_NEAR(length, 0.012, 1e-9);
    const double frustum = FrustumVolume(r1, r2, length);
    const double outer = internal ? OuterRadius(spline.m_blankContours) : std::max(r1, r2);
    const size_t coneStep = internal ? 1 : 0;
    const double body = internal ? kPi * outer * outer * length - frustum : frustum;
    EXPECT_NEAR(g_volumes[coneStep], body, body * 1e-6);
    // The tooth space swept along its leaning path takes material out.
    const double removed = g_volumes[coneStep] - g_volumes[coneStep + 1];
    EXPECT_GT(removed, body * 1e-3);
    EXPECT_LT(removed, body / 12);
    // On the external spline every one of the 12 tooth spaces removes what
    // the first removed. The hub's spaces overlap their neighbours inside
    // the bore, where they remove nothing: together no more than 12 times
    // the first.
    if (internal) {
      EXPECT_LT(g_volumes.back(), g_volumes[coneStep] - 11 * removed);
      EXPECT_GE(g_volumes.back(), g_volumes[coneStep] - 12 * removed - removed * 1e-3);
    } else {
      EXPECT_NEAR(g_volumes.back(), g_volumes[coneStep] - 12 * removed, removed * 1e-3);
    }
    ASSERT_EQ(solid.solids, 1);
    // Every tooth space is cut: near the start face, halfway between the
    // pitch and the major circle of the hub (the pitch and minor circle of
    // the shaft), the space's middle is empty and the tooth's middle, half a
    // pitch on, is material. The space's middle is the line through the
    // middle of its outline's straight side.
    if (internal) {
      ASSERT_EQ(spline.m_toothContours.size(), 1u);
      ASSERT_EQ(spline.m_toothContours[0].m_lines.size(), 1u);
      const KVXLine& side = spline.m_toothContours[0].m_lines[0];
      const double middle = std::atan2(side.m_ptStart.m_y + side.m_ptEnd.m_y, side.m_ptStart.m_x + side.m_ptEnd.m_x);
      const double probe = 0.5 * (0.006 + 0.0066), z = low + 0.0005;
      auto inside = [&](double angle) {
        BRepClass3d_SolidClassifier at(solid.shape, gp_Pnt(probe * std::cos(angle), probe * std::sin(angle), z),
                                       1e-9);
        return at.State() == TopAbs_IN;
      };
      for (int k = 0; k < 12; ++k) {
        EXPECT_FALSE(inside(middle + 2 * kPi * k / 12)) << "space " << k;
        EXPECT_TRUE(inside(middle + 2 * kPi * (k + 0.5) / 12)) << "tooth " << k;
      }
    }
    // The edges where the swept tooth spaces meet the lofted cone are the
    // kernel's approximations, a few micrometres off the surfaces: the file
    // reads back within 1e-4 of the volume and 2e-5 m of the length.
    EXPECT_NEAR(solid.volume, g_volumes.back(), g_volumes.back() * 1e-4);
    double x0, y0, z0, x1, y1, z1;
    solid.box.Get(x0, y0, z0, x1, y1, z1);
    EXPECT_NEAR(z1 - z0, length, 2e-5);
    EXPECT_LE(x1, outer + 1e-6);
    EXPECT_GE(x1, outer * std::cos(kPi / 12) - 1e-6);
  }
}

}  // namespace
