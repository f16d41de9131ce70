// The UG NX road as the demo runs it: the catalogue stand-in writes the job
// and the settings, starts the host program with the simulated NX and
// nxplug, and runs nxrunner -Kvx_UGNX; the scripted user in the host answers
// the first-run settings dialog, the insert-option dialog and the point
// dialog; the host's state shows what NX holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tests/support/child_process.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

struct RoadCase {
  const char* name;
  std::vector<std::string> options;
  size_t components;  // in Gearbox afterwards
};

void PrintTo(const RoadCase& c, std::ostream* os) { *os << c.name; }

class NxCatalogueRoad : public ::testing::TestWithParam<RoadCase> {};

TEST_P(NxCatalogueRoad, TheCatalogueInsertsThroughTheLauncherIntoTheHost) {
  const RoadCase& c = GetParam();
  kvxtest::TempDir dir;
  const fs::path root = dir.path();
  for (const char* folder : {"appdata", "temp", "runtime"}) fs::create_directories(root / folder);
  fs::permissions(root / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  std::vector<std::string> arguments{"--cad", "nx", "--part", "bolt", "--work", root.string(), "--assembly",
                                     "Gearbox", "--component", "Shaft", "--pictures", (root / "pictures").string(),
                                     "--state", (root / "state.json").string()};
  arguments.insert(arguments.end(), c.options.begin(), c.options.end());
  kvxtest::ChildProcess program(kvxtest::binPath("catalogue"), arguments,
                                {.environment = {{"KVX_APPDATA", (root / "appdata").string()},
                                                 {"KVX_TEMP", (root / "temp").string()},
                                                 {"KVX_RUNTIME_DIR", (root / "runtime").string()},
                                                 {"XDG_RUNTIME_DIR", (root / "runtime").string()},
                                                 {"KVX_REGISTRY_FILE", (root / "registry.json").string()},
                                                 {"KVX_SCRIPTED_USER", ""},
                                                 {"QT_QPA_PLATFORM", "offscreen"}},
                                 .outputFile = (root / "out.txt").string(),
                                 .errorFile = (root / "err.txt").string()});
  const std::optional<int> code = program.wait(120000);
  ASSERT_TRUE(code.has_value());
  const std::string out = kvxtest::readTextFile((root / "out.txt").string());
  SCOPED_TRACE(out + kvxtest::readTextFile((root / "err.txt").string()));
  EXPECT_EQ(*code, 0);
  EXPECT_NE(out.find("nxrunner -Kvx_UGNX ended with 0"), std::string::npos);
  EXPECT_NE(out.find("NX Open calls outside a session: 0"), std::string::npos);
  EXPECT_NE(out.find("was removed"), std::string::npos);

  std::vector<std::string> pictures;
  for (const auto& entry : fs::directory_iterator(root / "pictures")) pictures.push_back(entry.path().filename());
  std::sort(pictures.begin(), pictures.end());
  EXPECT_EQ(pictures, (std::vector<std::string>{"01-CSettingDlg.png", "02-CInsertDlg.png"}));

  const json state = json::parse(kvxtest::readTextFile((root / "state.json").string()));
  EXPECT_EQ(state["cad"], "nx");
  const json& model = state["model"];
  const json& gearbox = model["parts"][0];
  ASSERT_TRUE(gearbox["file"].get<std::string>().ends_with("Gearbox.prt"));
  ASSERT_EQ(gearbox["components"].size(), c.components);
  // Saved beside the assembly, as the settings dialog chose.
  const fs::path part = root / "assemblies" / "GB_T_5782_M8x40.prt";
  EXPECT_TRUE(fs::exists(part));
  EXPECT_FALSE(fs::exists(root / "assemblies" / "GB_T_5782_M8x40.stp"));
  if (c.components < 2) return;
  const json& bolt = gearbox["components"][1];
  EXPECT_EQ(bolt["instance"], "GB_T_5782_M8x40");
  EXPECT_EQ(bolt["origin"], json({120, 35, 0}));
  const json file = json::parse(kvxtest::readTextFile(part.string()));
  EXPECT_EQ(file["attributes"][0], json({"PARTID", "100482"}));
  EXPECT_EQ(file["attributes"].size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NxCatalogueRoad,
    ::testing::Values(RoadCase{"FirstRunInsertsAtThePickedPoint", {"--target", "1", "--pick", "120,35,0"}, 2},
                      RoadCase{"PointDialogCancelledAddsNothing", {"--target", "1"}, 1}),
    [](const ::testing::TestParamInfo<RoadCase>& info) { return std::string(info.param.name); });

}  // namespace
