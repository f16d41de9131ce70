// The UG NX road as the demo runs it: the catalogue stand-in writes the job
// and the settings, starts the host program with the simulated NX and
// nxplug, and runs nxrunner -Kvx_UGNX; the scripted user in the host answers
// the first-run settings dialog, the insert-option dialog and the point
// dialog; the host's state shows what NX holds.
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "tests/support/cad_road.h"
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
  kvxtest::CadRoad road;
  const fs::path root = road.root().path();
  const std::optional<int> code = road.runCatalogue({"--cad", "nx", "--part", "bolt", "--assembly", "Gearbox", "--component", "Shaft"}, c.options);
  ASSERT_TRUE(code.has_value());
  const std::string out = road.text("out.txt");
  SCOPED_TRACE(out + road.text("err.txt"));
  EXPECT_EQ(*code, 0);
  EXPECT_NE(out.find("nxrunner -Kvx_UGNX ended with 0"), std::string::npos);
  EXPECT_NE(out.find("NX Open calls outside a session: 0"), std::string::npos);
  EXPECT_NE(out.find("was removed"), std::string::npos);

  EXPECT_EQ(road.pictures(), (std::vector<std::string>{"01-CSettingDlg.png", "02-CInsertDlg.png"}));

  const json state = json::parse(road.text("state.json"));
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
  EXPECT_EQ(file["attributes"].size(), 5u);  // the mapped ones and the part's key
  EXPECT_EQ(file["attributes"][4][0], "VantorPartKey");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NxCatalogueRoad,
    ::testing::Values(RoadCase{"FirstRunInsertsAtThePickedPoint", {"--target", "1", "--pick", "120,35,0"}, 2},
                      RoadCase{"PointDialogCancelledAddsNothing", {"--target", "1"}, 1}),
    [](const ::testing::TestParamInfo<RoadCase>& info) { return std::string(info.param.name); });

}  // namespace
