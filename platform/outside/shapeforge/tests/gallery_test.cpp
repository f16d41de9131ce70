// The gallery of model files, each built from its file as a caller of the
// outside modelling library builds it: shapeforge's makeSWModel reads the
// file with featstore and has the model builder make the part in the
// simulated SolidWorks and write it as STEP. Each STEP file is read back by
// the geometry kernel and checked against figures worked out apart from the
// builder: one valid solid, its volume (exact solids for the ordinary
// features; the design's area times width or length for the special models)
// and its bounding box (the design's lengths and radii).
//
// A build counts as done (the batch's marker) only when every feature made
// its feature; one that made nothing is reported with its name and traced.
// A build that writes nothing says why in the trace.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/files.h"
#include "platform/base/module.h"
#include "platform/base/text.h"
#include "platform/base/trace.h"
#include "platform/cad/sldworks/sldworks.h"
#include "platform/outside/shapeforge/shapeforge.h"
#include "tests/support/model_values.h"
#include "tests/support/step_solid.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;
namespace pb = platform::base;
namespace sw = platform::cad::sldworks;

namespace {

constexpr double kPi = 3.14159265358979323846;

using MakeModel = void (*)(const char*, const char*, ShapeforgeProgress*);

// The ring between the radii, `width` long (mm3).
constexpr double PitchRing(double outer, double inner, double width) {
  return kPi * (outer * outer - inner * inner) * width;
}
// The frustum of a cone between the radii, `length` long (mm3).
constexpr double Frustum(double r1, double r2, double length) {
  return kPi * length / 3 * (r1 * r1 + r1 * r2 + r2 * r2);
}
// The part of the disc of radius `a` (mm) within |x| <= 4, twice the area
// under its circle from 0 to 4 (mm2).
double StripOfDisc(double a) { return 4 * std::sqrt(a * a - 16) + a * a * std::asin(4 / a); }
// The length of a coil's centre line of radius `radius` rising `rise` while
// its pitch changes linearly with the turned angle from p0 to p1 (mm): the
// integral of sqrt(radius^2 + (p / 2 pi)^2) over the angle, by the midpoint
// rule.
double CoilLength(double radius, double rise, double p0, double p1) {
  const double angle = 2 * kPi * 2 * rise / (p0 + p1);
  constexpr int kSteps = 2000;
  double length = 0;
  for (int i = 0; i < kSteps; ++i) {
    const double pitch = p0 + (p1 - p0) * (i + 0.5) / kSteps;
    length += std::sqrt(radius * radius + std::pow(pitch / (2 * kPi), 2)) * angle / kSteps;
  }
  return length;
}
// A compression spring of coil 10 and wire 1, or the wire given (mm3), whose
// centre line rises through the heights at the pitches given there: the
// wire's section along the centre line, less what the flat end cuts take.
// At each end the wire's centre starts on the cut plane and rises by the
// wire's radius r within r / p of a turn at the end pitch p; the section
// below the plane shrinks from half the disc to nothing meanwhile, on
// average (2 / 3) r^2.
double CompressionSpring(const std::vector<double>& heights, const std::vector<double>& pitches, double wire = 1) {
  constexpr double radius = 5;
  const double r = wire / 2;
  double length = 0;
  for (size_t i = 0; i + 1 < heights.size(); ++i)
    length += CoilLength(radius, heights[i + 1] - heights[i], pitches[i], pitches[i + 1]);
  const double p = pitches.front();
  const double ground = 2 * (2.0 / 3) * r * r * (r / p) * std::sqrt(std::pow(2 * kPi * radius, 2) + p * p);
  return kPi * r * r * length - ground;
}
// How far inside its tip circle a side of the box may lie: a tooth tip
// misses the side by less than half a pitch.
double TipSlack(double tip, int teeth) { return tip * (1 - std::cos(kPi / teeth)) + 1e-3; }

struct GalleryCase {
  const char* file;   // in modeler/swmodeler/tests/data
  double volume;      // mm3, the independent figure
  double tolerance;   // relative, of the volume
  double box[6];      // mm: xmin, ymin, zmin, xmax, ymax, zmax
  double slack;       // mm, of each side of the box
  double beyond = 1e-3;  // mm, how far a side may be read beyond its design
};

std::ostream& operator<<(std::ostream& out, const GalleryCase& c) { return out << c.file; }

const GalleryCase kGallery[] = {
    // Exact solids of the ordinary features (the file comments give the
    // figures): the kernel's own volume integration is good to far below
    // 1e-5, the box to the triangulation's micrometres.
    {"gallery/extrude_cut.xml", 40 * 20 * 10 - 10 * 10 * 6, 1e-6, {0, 0, 0, 40, 20, 10}, 1e-3},
    {"gallery/revolve_ring.xml", kPi * (400 - 100) * 10, 1e-5, {-20, -20, 0, 20, 20, 10}, 5e-3},
    {"gallery/sweep_rod.xml", kPi * 9 * (30 + 10 * kPi), 1e-4, {-3, -3, 0, 20, 3, 53}, 5e-3},
    {"gallery/loft_frustum.xml", 10.0 / 3 * (400 + 100 + 200), 1e-6, {-10, -10, 0, 10, 10, 10}, 1e-3},
    {"gallery/fillet_block.xml", 8000 - (4 - kPi) * 20, 1e-5, {0, 0, 0, 20, 20, 20}, 1e-3},
    {"gallery/chamfer_block.xml", 8000 - 2 * 2 / 2.0 * 20, 1e-6, {0, 0, 0, 20, 20, 20}, 1e-3},
    {"gallery/shell_box.xml", 8000 - 16 * 16 * 18, 1e-6, {0, 0, 0, 20, 20, 20}, 1e-3},
    {"gallery/circular_pattern.xml", kPi * 400 * 5 + 6 * kPi * 9 * 5, 1e-5, {-20, -20, 0, 20, 20, 10}, 5e-3},
    {"gallery/linear_pattern.xml", 60 * 20 * 5 + 4 * 6 * 6 * 5, 1e-6, {0, 0, 0, 60, 20, 10}, 1e-3},
    {"gallery/mirror.xml", 60 * 20 * 5 + 2 * 6 * 6 * 5, 1e-6, {0, 0, 0, 60, 20, 10}, 1e-3},
    {"gallery/move_copy.xml", 8000, 1e-6, {10, 0, 0, 30, 20, 20}, 1e-3},
    {"gallery/rib_block.xml", 4000 + 20 * 4 * 10, 1e-6, {0, 0, 0, 40, 20, 15}, 1e-3},
    // The emboss is the ring between radii 10 and 11 within the strip the
    // label's projection covers, 10 high.
    {"gallery/wrap_emboss.xml", kPi * 100 * 20 + 10 * (StripOfDisc(11) - StripOfDisc(10)), 1e-5,
     {-10, -11, 0, 10, 10, 20}, 5e-3},
    // A gear and a spline (the helical, internal and arc gears, slower to
    // build, are read back in the gear tests): the ring at the pitch circle
    // (where teeth and spaces are equally wide) times the face width, less
    // the bore; the box reaches the tip circle, a tooth tip missing a side of
    // it by less than half a pitch, and spans the face width.
    {"spur_gear_20.xml", PitchRing(20, 10, 10), 0.03, {-22, -22, 0, 22, 22, 10}, TipSlack(22, 20)},
    // Module 1, 20 teeth, 30 long, no bore: the major radius m (z + 0.9) / 2.
    {"spline_shaft.xml", PitchRing(10, 0, 30), 0.03, {-10.45, -10.45, 0, 10.45, 10.45, 30}, TipSlack(10.45, 20)},
    // The other cylindrical spline forms, module 1, 20 teeth, 10 long:
    // external ones reach their major radius m (z + 1) / 2, or m (z + 0.8) / 2
    // for the 45 degree form; internal ones have a 5 mm wall outside their
    // major radius (m (z + 1.5, 1.8, 1.4, 1.2) / 2 for the forms A to D), the
    // ring from the pitch circle out.
    {"gallery/spline_external_a.xml", PitchRing(10, 0, 10), 0.03, {-10.5, -10.5, 0, 10.5, 10.5, 10},
     TipSlack(10.5, 20)},
    {"gallery/spline_external_b.xml", PitchRing(10, 0, 10), 0.03, {-10.5, -10.5, 0, 10.5, 10.5, 10},
     TipSlack(10.5, 20)},
    // The form B at 37.5 degrees: its root fillets meet on the space's
    // centre line.
    {"gallery/spline_external_b_37_5.xml", PitchRing(10, 0, 10), 0.03, {-10.5, -10.5, 0, 10.5, 10.5, 10},
     TipSlack(10.5, 20)},
    {"gallery/spline_external_d.xml", PitchRing(10, 0, 10), 0.03, {-10.4, -10.4, 0, 10.4, 10.4, 10},
     TipSlack(10.4, 20)},
    {"gallery/spline_internal_a.xml", PitchRing(15.75, 10, 10), 0.03, {-15.75, -15.75, 0, 15.75, 15.75, 10}, 5e-3},
    {"gallery/spline_internal_b.xml", PitchRing(15.9, 10, 10), 0.03, {-15.9, -15.9, 0, 15.9, 15.9, 10}, 5e-3},
    {"gallery/spline_internal_c.xml", PitchRing(15.7, 10, 10), 0.03, {-15.7, -15.7, 0, 15.7, 15.7, 10}, 5e-3},
    {"gallery/spline_internal_d.xml", PitchRing(15.6, 10, 10), 0.03, {-15.6, -15.6, 0, 15.6, 15.6, 10}, 5e-3},
    // Conical splines, module 1, 12 teeth, 12 long, taper 1:15 on the
    // diameter: the pitch circle (radius 6), where teeth and spaces are
    // equally wide, leans outwards with the tooth spaces to radius 6.4 at the
    // far end. The hub (45 degrees) is the cylinder of radius 11.6 less that
    // cone; the shaft (30 degrees) is that cone, its tips on the major cone
    // of radii 6.4 and 6.8. The edges where the leaning tooth spaces meet
    // the end faces are the kernel's approximations of their intersection,
    // up to 10 um off the faces. The hub is cut whole at the usual spline
    // pressure angles too: 30 degrees, and 37.5, where its leaning spaces
    // meet their neighbours inside the bore.
    {"gallery/spline_conical_internal.xml", kPi * 11.6 * 11.6 * 12 - Frustum(6, 6.4, 12), 0.03,
     {-11.6, -11.6, 0, 11.6, 11.6, 12}, 5e-3, 0.01},
    {"gallery/spline_conical_internal_30.xml", kPi * 11.6 * 11.6 * 12 - Frustum(6, 6.4, 12), 0.03,
     {-11.6, -11.6, 0, 11.6, 11.6, 12}, 5e-3, 0.01},
    {"gallery/spline_conical_internal_37_5.xml", kPi * 11.6 * 11.6 * 12 - Frustum(6, 6.4, 12), 0.03,
     {-11.6, -11.6, 0, 11.6, 11.6, 12}, 5e-3, 0.01},
    {"gallery/spline_conical_external.xml", Frustum(6, 6.4, 12), 0.03, {-6.8, -6.8, 0, 6.8, 6.8, 12},
     TipSlack(6.8, 12), 0.01},
    // Compression springs of both forms, wire 1, coil 10, 5 active turns,
    // ground flat at 0 and 30 mm: the design's pitch tables. Across the axis
    // the read-back coil reaches up to 10 um beyond the coil radius plus the
    // wire's.
    {"gallery/compression_spring_a.xml",
     CompressionSpring({0, 1, 1.7, 28.3, 29, 30}, {1.015, 1.015, 5.32, 5.32, 1.015, 1.015}), 0.01,
     {-5.51, -5.51, 0, 5.51, 5.51, 30}, 0.011},
    {"compression_spring.xml", CompressionSpring({0, 1, 3.8, 26.2, 29, 30}, {1.005, 1.005, 4.48, 4.48, 1.005, 1.005}),
     0.01, {-5.51, -5.51, 0, 5.51, 5.51, 30}, 0.011},
    // The extension spring of the second form, wire 1, coil 10, 10 turns,
    // free length 50: its centre line is the coil (10 turns of pitch 3.1
    // over 31 mm), a loop of 210 degrees of the coil radius 5.5 mm beyond
    // each end, and a transition from each loop to the coil, about a quarter
    // turn rising 5.5 mm. The wire's circle (0.85 of the wire) is swept
    // leaning 30 degrees against the path: its area times cos 30 across it.
    // The loops reach 5.425 mm below the coil's start and above its end; the
    // leaning wire is up to 0.06 mm narrower across.
    {"gallery/extension_spring_b.xml",
     kPi * 0.425 * 0.425 * std::cos(kPi / 6) *
         (10 * std::hypot(10 * kPi, 3.1) + 2 * 5 * 7 * kPi / 6 + 2 * std::hypot(2.5 * kPi, 5.5)),
     0.01, {-5.425, -5.425, -10.925, 5.425, 5.425, 41.925}, 0.06},
};

// The Windows form of a host path, as callers of makeSWModel pass it.
std::string WinPath(const fs::path& path) { return pb::wideToGbk(pb::fromHostPath(path.string())); }

// One simulated SolidWorks and one loaded shapeforge for each suite.
class Shapeforge : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sw::Installation installation;
    installation.version = 20;
    installation.programPath = L"C:\\Program Files\\SolidWorks Corp\\SLDWORKS\\SLDWORKS.exe";
    installation.startupDelayMs = 0;
    sw::install(installation);
    sw::start();
    void* library = pb::loadLibrary(L"shapeforge.dll");
    s_make = library ? reinterpret_cast<MakeModel>(pb::getProcAddress(library, "makeSWModel")) : nullptr;
    s_folder = new kvxtest::TempDir;
  }
  static void TearDownTestSuite() {
    delete s_folder;
    s_folder = nullptr;
    sw::uninstall();
  }

  static MakeModel s_make;
  static kvxtest::TempDir* s_folder;
};

MakeModel Shapeforge::s_make = nullptr;
kvxtest::TempDir* Shapeforge::s_folder = nullptr;

class Gallery : public Shapeforge, public ::testing::WithParamInterface<GalleryCase> {};

TEST_P(Gallery, BuildsFromItsFileIntoOneValidSolidOfItsDesign) {
  const GalleryCase& c = GetParam();
  ASSERT_NE(s_make, nullptr) << pb::lastLibraryError();
  const std::string model = kvxtest::sourcePath(std::string("modeler/swmodeler/tests/data/") + c.file);
  const fs::path step = s_folder->path() / (fs::path(c.file).stem().string() + ".step");
  s_make(WinPath(model).c_str(), WinPath(step).c_str(), nullptr);
  ASSERT_TRUE(fs::exists(step));

  kvxtest::StepSolid solid;
  ASSERT_TRUE(kvxtest::ReadStepSolid(step.string(), solid, "MM"));
  EXPECT_EQ(solid.solids, 1);
  EXPECT_TRUE(solid.valid);
  EXPECT_GT(solid.volume, 0);
  EXPECT_NEAR(solid.volume, c.volume, c.tolerance * c.volume);
  // A side reaches its design value, never beyond it, and lies inside it by
  // no more than the slack.
  for (int i = 0; i < 3; ++i) {
    EXPECT_GE(solid.box[i], c.box[i] - c.beyond) << "box side " << i;
    EXPECT_LE(solid.box[i], c.box[i] + c.slack) << "box side " << i;
    EXPECT_LE(solid.box[i + 3], c.box[i + 3] + c.beyond) << "box side " << i + 3;
    EXPECT_GE(solid.box[i + 3], c.box[i + 3] - c.slack) << "box side " << i + 3;
  }
}

INSTANTIATE_TEST_SUITE_P(Models, Gallery, ::testing::ValuesIn(kGallery),
                         [](const ::testing::TestParamInfo<GalleryCase>& info) {
                           std::string name = fs::path(info.param.file).stem().string();
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

// What one build reported: the features it named as failed (code 3) and
// the trace lines it wrote.
struct Reports {
  std::vector<std::string> failed;
  std::vector<std::string> traced;
};
Reports* g_reports = nullptr;
void CollectFailures(unsigned code, const char* text) {
  if (code == 3 && g_reports != nullptr) g_reports->failed.emplace_back(text);
}

// makeSWModel with its reports collected.
Reports Build(MakeModel make, const fs::path& model, const fs::path& part) {
  Reports reports;
  g_reports = &reports;
  pb::setTraceSink([&reports](const std::string& line) { reports.traced.push_back(line); });
  ShapeforgeProgress progress = &CollectFailures;
  make(WinPath(model).c_str(), WinPath(part).c_str(), &progress);
  pb::setTraceSink({});
  g_reports = nullptr;
  return reports;
}

bool Traced(const Reports& reports, const std::string& text) {
  for (const std::string& line : reports.traced)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

struct DoneCase {
  const char* label;
  const char* file;           // from the source tree
  const char* pressureAngle;  // replaces the file's <PressureAngle>; null keeps it
  const char* failed;         // the feature that makes nothing; null when none does
};

std::ostream& operator<<(std::ostream& out, const DoneCase& c) { return out << c.label; }

// The conical hub spline makes every feature at 30, 37.5 and 45 degrees;
// the bracket's slot cuts where the plate is not.
const DoneCase kDone[] = {
    {"hub_45", "modeler/swmodeler/tests/data/gallery/spline_conical_internal.xml", nullptr, nullptr},
    {"hub_30", "modeler/swmodeler/tests/data/gallery/spline_conical_internal.xml", "30.00000000000", nullptr},
    {"hub_37_5", "modeler/swmodeler/tests/data/gallery/spline_conical_internal.xml", "37.50000000000", nullptr},
    {"bracket_slot", "modeler/featbuild/tests/data/bracket.xml", nullptr, "Slot"},
};

class Done : public Shapeforge, public ::testing::WithParamInterface<DoneCase> {};

TEST_P(Done, OnlyABuildWhoseEveryFeatureWasMadeIsMarkedDone) {
  const DoneCase& c = GetParam();
  ASSERT_NE(s_make, nullptr) << pb::lastLibraryError();
  std::string xml = kvxtest::readTextFile(kvxtest::sourcePath(c.file));
  if (c.pressureAngle != nullptr) {
    ASSERT_NE(xml.find("<PressureAngle>"), std::string::npos);
    xml = kvxtest::WithDesignValues(xml, {{"PressureAngle", c.pressureAngle}});
  }
  const fs::path model = s_folder->path() / (std::string(c.label) + ".xml");
  std::ofstream(model, std::ios::binary) << xml;
  const std::vector<std::string> failed = c.failed ? std::vector<std::string>{c.failed} : std::vector<std::string>{};

  // The batch's build: the marker only when the build is done.
  const fs::path marker = s_folder->path() / (std::string(c.label) + ".Yes");
  const Reports batch = Build(s_make, model, marker);
  EXPECT_EQ(fs::exists(marker), c.failed == nullptr);
  EXPECT_EQ(batch.failed, failed);
  if (c.failed != nullptr) {
    EXPECT_TRUE(Traced(batch, std::string("feature ") + c.failed + " failed: the CAD program made no feature"));
    EXPECT_TRUE(Traced(batch, std::string("not marked done (feature ") + c.failed + " failed)"));
  }

  // Written as a part, it keeps every feature that was made.
  const fs::path step = s_folder->path() / (std::string(c.label) + ".step");
  const Reports written = Build(s_make, model, step);
  EXPECT_EQ(written.failed, failed);
  kvxtest::StepSolid solid;
  ASSERT_TRUE(kvxtest::ReadStepSolid(step.string(), solid, "MM"));
  EXPECT_TRUE(solid.valid);
  EXPECT_GT(solid.volume, 0);
}

INSTANTIATE_TEST_SUITE_P(Models, Done, ::testing::ValuesIn(kDone),
                         [](const ::testing::TestParamInfo<DoneCase>& info) { return std::string(info.param.label); });

// featstore's fixtures of single records have no model header; the other
// rows are a file that is not there, one that is no XML, and a model whose
// header names another program.
struct UnbuiltCase {
  const char* label;
  const char* file;      // from the source tree; null for the text below
  const char* contents;  // written as the model file when there is no file
  const char* reason;    // in the trace line
};

std::ostream& operator<<(std::ostream& out, const UnbuiltCase& c) { return out << c.label; }

const UnbuiltCase kUnbuilt[] = {
    {"dress", "modeler/featstore/tests/data/dress.xml", nullptr, "(its header has no Source: a SolidWorks 2008 part model"},
    {"extrude", "modeler/featstore/tests/data/extrude.xml", nullptr, "(its header has no Source"},
    {"movecopy", "modeler/featstore/tests/data/movecopy.xml", nullptr, "(its header has no Source"},
    {"pattern", "modeler/featstore/tests/data/pattern.xml", nullptr, "(its header has no Source"},
    {"revolve", "modeler/featstore/tests/data/revolve.xml", nullptr, "(its header has no Source"},
    {"sweeploft", "modeler/featstore/tests/data/sweeploft.xml", nullptr, "(its header has no Source"},
    {"wraprib", "modeler/featstore/tests/data/wraprib.xml", nullptr, "(its header has no Source"},
    {"missing", nullptr, nullptr, "(no such file)"},
    {"not_xml", nullptr, "solid block 20 x 20 x 20\n", "(not an XML document"},
    {"other_root", nullptr, "<Part><Source>SolidWorks</Source></Part>", "(its root element is Part, not ModelInfo)"},
    {"other_program", nullptr,
     "<ModelInfo><Source>Other</Source><Version>2008</Version><Type>SLDPRT</Type></ModelInfo>",
     "(its Source is \"Other\", not SolidWorks)"},
};

class Unbuilt : public Shapeforge, public ::testing::WithParamInterface<UnbuiltCase> {};

TEST_P(Unbuilt, ABuildThatWritesNothingTracesWhy) {
  const UnbuiltCase& c = GetParam();
  ASSERT_NE(s_make, nullptr) << pb::lastLibraryError();
  fs::path model = s_folder->path() / (std::string(c.label) + ".xml");
  if (c.file != nullptr)
    model = kvxtest::sourcePath(c.file);
  else if (c.contents != nullptr)
    std::ofstream(model, std::ios::binary) << c.contents;
  const fs::path step = s_folder->path() / (std::string(c.label) + ".step");

  const Reports reports = Build(s_make, model, step);
  EXPECT_FALSE(fs::exists(step));
  ASSERT_EQ(reports.traced.size(), 1u);
  EXPECT_EQ(reports.traced[0].rfind("model file not built (", 0), 0u) << reports.traced[0];
  EXPECT_NE(reports.traced[0].find(c.reason), std::string::npos) << reports.traced[0];
  EXPECT_NE(reports.traced[0].find(WinPath(model)), std::string::npos) << reports.traced[0];
}

TEST_F(Shapeforge, ABuildToldToFailTracesWhy) {
  ASSERT_NE(s_make, nullptr) << pb::lastLibraryError();
  kvxtest::ScopedEnv fail("KVX_SHAPEFORGE_FAIL", "1");
  const fs::path step = s_folder->path() / "told.step";
  const Reports reports =
      Build(s_make, kvxtest::sourcePath("modeler/swmodeler/tests/data/gallery/extrude_cut.xml"), step);
  EXPECT_FALSE(fs::exists(step));
  ASSERT_EQ(reports.traced.size(), 1u);
  EXPECT_NE(reports.traced[0].find("model file not built (KVX_SHAPEFORGE_FAIL is set)"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Files, Unbuilt, ::testing::ValuesIn(kUnbuilt),
                         [](const ::testing::TestParamInfo<UnbuiltCase>& info) { return std::string(info.param.label); });


// ---- models beyond what the CAD program can build, or build in time ----

class BuildBounds : public Gallery {
 protected:
  void SetUp() override {
    pb::setTraceSink([this](const std::string& line) { trace_.push_back(line); });
  }
  void TearDown() override { pb::setTraceSink(nullptr); }

  // The 20-tooth spur gear's file with design values replaced.
  static std::string SpurGear(const kvxtest::DesignValues& values) {
    return kvxtest::WithDesignValues(
        kvxtest::readTextFile(kvxtest::sourcePath("modeler/swmodeler/tests/data/spur_gear_20.xml")), values);
  }
  // Builds the model text into a STEP file; whether the file was written.
  bool Build(const std::string& model, const std::string& name) {
    const fs::path file = s_folder->path() / (name + ".xml");
    const fs::path step = s_folder->path() / (name + ".step");
    std::ofstream(file, std::ios::binary) << model;
    const std::string modelPath = pb::wideToGbk(pb::fromHostPath(file.string()));
    const std::string stepPath = pb::wideToGbk(pb::fromHostPath(step.string()));
    s_make(modelPath.c_str(), stepPath.c_str(), nullptr);
    return fs::exists(step);
  }
  bool Traced(const std::string& text) const {
    for (const std::string& line : trace_)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  std::vector<std::string> trace_;
};

// Teeth finer than the kernel builds killed the program; hundreds of teeth
// held it for minutes; a pressure angle of 89 degrees built as 20. Each is
// refused, naming the value, and the program is never asked.
TEST_F(BuildBounds, ModelsTheCheckRefusesNeverReachTheProgram) {
  ASSERT_NE(s_make, nullptr);
  const struct {
    const char* name;
    kvxtest::DesignValues values;
    const char* refusal;
  } cases[] = {
      {"module_0_01", {{"Module", "0.01"}, {"b", "0.1"}, {"bore", "0.01"}}, "Module 0.01 is not a module from 0.05"},
      {"teeth_3", {{"Module", "0.5"}, {"z", "3"}, {"b", "2.5"}, {"bore", "0.2"}}, "Teeth 3 is below 5 for a spur gear"},
      {"module_0_001", {{"Module", "0.001"}, {"b", "0.1"}, {"bore", "0.01"}}, "Module 0.001"},
      {"module_0_001_500", {{"Module", "0.001"}, {"z", "500"}, {"b", "0.1"}, {"bore", "0.01"}}, "Module 0.001"},
      {"teeth_500", {{"z", "500"}}, "Teeth 500 is not a tooth count from 3 to 200"},
      {"pressure_89", {{"alpha", "89"}}, "PressureAngle 89"},
  };
  const size_t calls = sw::running()->calls().size();
  for (const auto& c : cases) {
    EXPECT_FALSE(Build(SpurGear(c.values), c.name)) << c.name;
    EXPECT_TRUE(Traced(std::string("model file refused (") + c.refusal)) << c.name;
  }
  EXPECT_EQ(sw::running()->calls().size(), calls);
}

// The smallest parts the check lets through build exactly. Spur gears of
// 20 teeth, face width 5 m and bore 10 m are the module 2 gear scaled:
// 9286.659 (m / 2)^3 mm3, each tooth space cut; splines and springs are
// their fixtures scaled, the spring's wire section along its centre line
// (CompressionSpring, for wire 1) by the cube of the wire; the spur gear of
// the fewest teeth at the smallest module is one valid solid.
TEST_F(BuildBounds, TheSmallestPartsBuild) {
  ASSERT_NE(s_make, nullptr);
  struct Small {
    const char* name;
    const char* fixture;  // in modeler/swmodeler/tests/data
    kvxtest::DesignValues values;
    double volume;     // mm3; 0 for a valid solid of any volume
    double tolerance;  // relative
  };
  const auto spur = [](double m) {
    const std::string text = std::to_string(m);
    return Small{nullptr, "spur_gear_20.xml",
                 {{"Module", text}, {"b", std::to_string(5 * m)}, {"bore", std::to_string(10 * m)}},
                 9286.659 * std::pow(m / 2, 3), 1e-4};
  };
  const auto spring = [](double d) {
    return Small{nullptr, "compression_spring.xml",
                 {{"WireDiameter", std::to_string(d)},
                  {"MeanDiameter", std::to_string(10 * d)},
                  {"ExtraValue", std::to_string(0.5 * d)},
                  {"H", std::to_string(30 * d)}},
                 CompressionSpring({0, 1, 3.8, 26.2, 29, 30}, {1.005, 1.005, 4.48, 4.48, 1.005, 1.005}) *
                     std::pow(d, 3),
                 0.01};
  };
  std::vector<Small> cases;
  for (double m : {0.05, 0.1, 0.2, 0.3, 0.4, 0.5, 2.0}) {
    cases.push_back(spur(m));
    cases.back().name = "spur";
  }
  cases.push_back({"spline", "spline_shaft.xml", {{"Module", "0.25"}, {"FaceWidth", "3"}, {"L", "7.5"}},
                   PitchRing(10, 0, 30) / 64, 0.03});
  for (double d : {0.2, 0.3}) {
    cases.push_back(spring(d));
    cases.back().name = "spring";
  }
  cases.push_back({"spur_5_teeth", "spur_gear_20.xml",
                   {{"Module", "0.05"}, {"z", "5"}, {"b", "0.25"}, {"bore", "0.01"}}, 0, 0});
  for (size_t i = 0; i < cases.size(); ++i) {
    const Small& c = cases[i];
    const std::string name = std::string(c.name) + "_" + std::to_string(i);
    SCOPED_TRACE(name);
    const std::string model = kvxtest::WithDesignValues(
        kvxtest::readTextFile(kvxtest::sourcePath(std::string("modeler/swmodeler/tests/data/") + c.fixture)),
        c.values);
    ASSERT_TRUE(Build(model, name));
    kvxtest::StepSolid solid;
    ASSERT_TRUE(kvxtest::ReadStepSolid((s_folder->path() / (name + ".step")).string(), solid, "MM"));
    EXPECT_EQ(solid.solids, 1);
    EXPECT_TRUE(solid.valid);
    if (c.volume > 0) EXPECT_NEAR(solid.volume, c.volume, c.tolerance * c.volume);
  }
}

// Thin wire in the fixture's coil (10 mm, free length 30, 5 active turns):
// the ground ends' cut planes graze the wire along its whole first turn.
// Each spring is one valid solid between its ground ends at 0 and 30 mm of
// the design's volume, or it is refused with the reason, or the build fails
// the end cut and says so; an end cut that leaves an end standing (30 + d / 2
// high, the volume of one end uncut) is never reported built.
TEST_F(BuildBounds, ThinWireSpringsInTheFixturesCoilAreRightOrTheirEndCutFails) {
  ASSERT_NE(s_make, nullptr);
  const struct {
    const char* name;
    const char* fixture;  // in modeler/swmodeler/tests/data
    double wire;
    // The design's centre line: heights and pitches (mm).
    std::vector<double> heights, pitches;
  } cases[] = {
      {"b_0_1", "compression_spring.xml", 0.1, {0, 0.1, 3.08, 26.92, 29.9, 30},
       {0.1005, 0.1005, 4.768, 4.768, 0.1005, 0.1005}},
      {"b_0_15", "compression_spring.xml", 0.15, {0, 0.15, 3.12, 26.88, 29.85, 30},
       {0.15075, 0.15075, 4.752, 4.752, 0.15075, 0.15075}},
      {"b_0_2", "compression_spring.xml", 0.2, {0, 0.2, 3.16, 26.84, 29.8, 30},
       {0.201, 0.201, 4.736, 4.736, 0.201, 0.201}},
      {"b_0_25", "compression_spring.xml", 0.25, {0, 0.25, 3.2, 26.8, 29.75, 30},
       {0.25125, 0.25125, 4.72, 4.72, 0.25125, 0.25125}},
      {"a_0_2", "gallery/compression_spring_a.xml", 0.2, {0, 0.2, 0.94, 29.06, 29.8, 30},
       {0.203, 0.203, 5.624, 5.624, 0.203, 0.203}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    trace_.clear();
    const std::string model = kvxtest::WithDesignValues(
        kvxtest::readTextFile(kvxtest::sourcePath(std::string("modeler/swmodeler/tests/data/") + c.fixture)),
        {{"WireDiameter", std::to_string(c.wire)}});
    const bool written = Build(model, c.name);
    if (Traced("model file refused (")) {  // the check's refusal, with its reason
      EXPECT_FALSE(written);
      continue;
    }
    if (Traced("feature Cut1 failed")) {
      EXPECT_TRUE(Traced("feature Cut1 failed: the CAD program made no feature"));
      continue;
    }
    EXPECT_FALSE(Traced("failed"));
    ASSERT_TRUE(written);
    kvxtest::StepSolid solid;
    ASSERT_TRUE(kvxtest::ReadStepSolid((s_folder->path() / (std::string(c.name) + ".step")).string(), solid, "MM"));
    EXPECT_EQ(solid.solids, 1);
    EXPECT_TRUE(solid.valid);
    EXPECT_NEAR(solid.box[2], 0, 1e-3);
    EXPECT_NEAR(solid.box[5], 30, 1e-3);
    const double volume = CompressionSpring(c.heights, c.pitches, c.wire);
    EXPECT_NEAR(solid.volume, volume, 0.005 * volume);
  }
}

// A build that runs past its time is stopped inside the kernel and fails
// with a trace line, exporting nothing; the same model builds in its time.
TEST_F(BuildBounds, ABuildPastItsTimeStopsAndExportsNothing) {
  ASSERT_NE(s_make, nullptr);
  const std::string gear = SpurGear({{"z", "100"}});
  {
    kvxtest::ScopedEnv seconds("KVX_MODEL_BUILD_SECONDS", "0.05");
    EXPECT_FALSE(Build(gear, "stopped"));
    EXPECT_TRUE(Traced("model build stopped: it took longer than 0.05 s"));
  }
  trace_.clear();
  EXPECT_TRUE(Build(gear, "built"));
  EXPECT_FALSE(Traced("model build stopped"));
}

}  // namespace
