// The AutoCAD road across real processes, as the demo runs it: the
// catalogue stand-in writes the job and the settings, starts the host
// program with the simulated AutoCAD and acadplug, and runs acadrunner
// -Kvx_AutoCAD; the scripted user in the host answers the settings and type
// dialogs; the host's state shows what was inserted, and the catalogue's
// window heard acadplug unload.
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "tests/support/cad_road.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

const json* Block(const json& doc, const std::string& name) {
  for (const auto& b : doc["blocks"])
    if (b["name"] == name) return &b;
  return nullptr;
}

struct RoadCase {
  const char* name;
  std::vector<std::string> options;
  size_t documents;          // drawings AutoCAD holds afterwards
  size_t references;         // block references in the current drawing's model space
  std::string firstBlock;    // the block of the first reference
  size_t firstBlockEntities;
  std::vector<std::string> dialogs;  // pictures, in order
  bool downloadKept;
};

void PrintTo(const RoadCase& c, std::ostream* os) { *os << c.name; }

class AcadRoad : public ::testing::TestWithParam<RoadCase> {};

TEST_P(AcadRoad, TheCatalogueInsertsThroughTheLauncherIntoTheHost) {
  const RoadCase& c = GetParam();
  kvxtest::CadRoad road;
  const std::optional<int> code = road.runCatalogue({"--cad", "acad"}, c.options);
  ASSERT_TRUE(code.has_value());
  const std::string out = road.text("out.txt");
  SCOPED_TRACE(out + road.text("err.txt"));
  EXPECT_EQ(*code, 0);
  EXPECT_NE(out.find("acadrunner -Kvx_AutoCAD ended with 0"), std::string::npos);
  EXPECT_NE(out.find("acadplug unloaded: 1 notice(s) to the catalogue window"), std::string::npos)
      << "unload posts 0x609 once to the catalogue's window";
  EXPECT_NE(out.find(c.downloadKept ? "is still there" : "was removed"), std::string::npos);

  EXPECT_EQ(road.pictures(), c.dialogs);

  const json state = json::parse(road.text("state.json"));
  EXPECT_EQ(state["cad"], "acad");
  const json& model = state["model"];
  ASSERT_EQ(model["documents"].size(), c.documents);
  const json& doc = model["documents"][c.documents - 1];
  EXPECT_TRUE(doc["current"].get<bool>());
  const json* space = Block(doc, "*Model_Space");
  ASSERT_NE(space, nullptr);
  ASSERT_EQ((*space)["entities"].size(), c.references);
  EXPECT_EQ(model["misuses"], json::array());
  EXPECT_EQ(model["openObjects"], json::array());
  if (c.references == 0) return;
  const json& first = (*space)["entities"][0];
  EXPECT_EQ(first["type"], "AcDbBlockReference");
  EXPECT_EQ(first["block"], c.firstBlock);
  EXPECT_EQ(first["position"], json({250, 120, 0}));
  const json* block = Block(doc, c.firstBlock);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ((*block)["entities"].size(), c.firstBlockEntities);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AcadRoad,
    ::testing::Values(
        // First use: the settings dialog, then the type dialog; 2D views of
        // the flange's three bodies (four lines each) in the current drawing.
        RoadCase{"FirstRunTwoDimensionalViews",
                 {"--part", "flange", "--pick", "250,120,0"},
                 1, 7, "*U1", 12,
                 {"01-CSettingDlg.png", "02-CTypeSelDialog.png", "03-CKVXWaitingDlg.png"}, false},
        RoadCase{"SolidsIntoANewDrawing",
                 {"--part", "flange", "--settings-done", "--new-drawing", "--3d", "--pick", "250,120,0"},
                 2, 1, "*U1", 3, {"01-CTypeSelDialog.png"}, false},
        RoadCase{"DrawingAsABlock",
                 {"--part", "bracket", "--settings-done", "--pick", "250,120,0"},
                 1, 1, "bracket", 5, {"01-CTypeSelDialog.png"}, true},
        RoadCase{"CancelDeletesTheDownload",
                 {"--part", "flange", "--settings-done", "--cancel"},
                 1, 0, "", 0, {"01-CTypeSelDialog.png"}, false}),
    [](const ::testing::TestParamInfo<RoadCase>& info) { return std::string(info.param.name); });

}  // namespace
