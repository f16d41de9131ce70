// Models of extrudes, cuts, revolves, fillets and chamfers built end to end
// through the modeller that GetModeler gives: its own factory makes the
// features, the build runs them on a new part of the simulated SolidWorks,
// ExportStep writes the part, and the geometry kernel reads the STEP file
// back for its volume. A record that is refused does not stop the model.
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <STEPControl_Reader.hxx>

#include <memory>
#include <numbers>

#include "modeler/swmodeler/KVXSolidworksModeler.h"
#include "modeler/swmodeler/tests/feature_records.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "tests/support/testsupport.h"

using namespace swtest;

namespace {

constexpr double kPi = std::numbers::pi;
const KVXVector kUp(0, 0, 1), kDown(0, 0, -1);

// The volume of the solids of a STEP file; -1 when it cannot be read.
double StepVolume(const std::string& hostPath) {
  STEPControl_Reader reader;
  if (reader.ReadFile(hostPath.c_str()) != IFSelect_RetDone || reader.TransferRoots() <= 0) return -1;
  GProp_GProps props;
  BRepGProp::VolumeProperties(reader.OneShape(), props);
  return props.Mass();
}

class Models : public Part {
 protected:
  void SetUp() override {}  // the modeller opens its own part
  void TearDown() override { connection().Reset(); }
};

TEST_F(Models, EachFeatureKindBuildsThroughTheModellerIntoAStepFile) {
  const KVXContour plate = Rectangle({0, 0, 0}, {0.04, 0, 0}, {0, 0.02, 0});
  const KVXContour hole = Circle({0.02, 0.01, 0}, {0.025, 0.01, 0});
  const double box = 0.04 * 0.02 * 0.01;
  const KVXContour corner = Segment({0.04, 0.02, 0}, {0.04, 0.02, 0.01});
  struct Case {
    const char* name;
    std::vector<std::unique_ptr<KVXBaseData>> records;
    double volume;
  };
  std::vector<Case> cases;
  auto add = [&](const char* name, double volume, auto... records) {
    Case c{name, {}, volume};
    (c.records.push_back(std::move(records)), ...);
    cases.push_back(std::move(c));
  };
  add("extruded boss", box, ExtrudeRecord("Plate", KVX_EXTRUDE_BOSS, {plate}, {Blind(kUp, 0.01)}));
  add("extruded cut", box - kPi * 0.005 * 0.005 * 0.01,
      ExtrudeRecord("Plate", KVX_EXTRUDE_BOSS, {plate}, {Blind(kUp, 0.01)}),
      ExtrudeRecord("Hole", KVX_EXTRUDE_CUT, {hole}, {ThroughAll(kUp)}));
  add("revolved torus", 2 * kPi * kPi * 0.02 * 0.005 * 0.005,
      RevolveRecord("Ring", KVX_REVOLVE_BOSS, {Circle({0.02, 0, 0}, {0.025, 0, 0})}, {0, 0, 0}, {0, 1, 0}, 2 * kPi));
  add("fillet", box - (1 - kPi / 4) * 0.004 * 0.004 * 0.01,
      ExtrudeRecord("Plate", KVX_EXTRUDE_BOSS, {plate}, {Blind(kUp, 0.01)}), FilletRecord("Round", {corner}, 0.004));
  add("chamfer", box - 0.003 * 0.003 / 2 * 0.01, ExtrudeRecord("Plate", KVX_EXTRUDE_BOSS, {plate}, {Blind(kUp, 0.01)}),
      ChamferRecord("Bevel", {corner}, 0.003, 0.003));
  add("a refused record among good ones", box,
      ExtrudeRecord("Refused", KVX_EXTRUDE_BOSS, {plate}, {UpToPlane(kUp, new KVXPlane{{0, 0, 0.01}, {0, 0, 1}})}),
      ExtrudeRecord("Plate", KVX_EXTRUDE_BOSS, {plate}, {Blind(kUp, 0.01)}));

  kvxtest::TempDir folder;
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<KVXModeler> modeler(GetModeler());
    ASSERT_TRUE(modeler);
    std::vector<KVXBaseData*> records;
    for (auto& r : c.records) records.push_back(r.get());
    std::vector<KVXColor> colors;
    std::vector<KVXFace*> faces;
    bool exportColor = false;
    ASSERT_TRUE(modeler->InitializeData(records, {}, colors, exportColor, faces, colors, nullptr));
    EXPECT_TRUE(modeler->DoCreate());
    const std::string host = folder.str() + "/model.step";
    const std::string path = platform::base::wideToGbk(platform::base::fromHostPath(host));
    ASSERT_TRUE(modeler->ExportStep(path.c_str()));
    EXPECT_NEAR(StepVolume(host), c.volume, 1e-10);
  }
}

}  // namespace
