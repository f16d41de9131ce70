// The CAXA road across real processes, as the demo runs it: the catalogue
// stand-in writes the job and the settings, registers caxaplug, starts the
// host program with the simulated CAXA and caxaplug, and runs caxarunner
// -Kvx_CAXA; the scripted user in the host answers the settings and
// insert-option dialogs; the host's state shows what was inserted, and the
// catalogue's window heard caxaplug unload.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/cad_road.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

struct RoadCase {
  const char* name;
  std::vector<std::string> options;
  size_t documents;                  // CAXA holds afterwards
  std::vector<std::string> names;    // of the elements of the last document
  std::vector<json> positions;
  std::vector<std::string> pictures;
  bool downloadKept;
};

void PrintTo(const RoadCase& c, std::ostream* os) { *os << c.name; }

class CaxaRoad : public ::testing::TestWithParam<RoadCase> {};

TEST_P(CaxaRoad, TheCatalogueInsertsThroughTheLauncherIntoTheHost) {
  const RoadCase& c = GetParam();
  kvxtest::CadRoad road;
  const std::optional<int> code = road.runCatalogue({"--cad", "caxa", "--part", "bolt"}, c.options);
  ASSERT_TRUE(code.has_value());
  const std::string out = road.text("out.txt");
  SCOPED_TRACE(out + road.text("err.txt"));
  EXPECT_EQ(*code, 0);
  EXPECT_NE(out.find("caxaplug registered (DllRegisterServer 0)"), std::string::npos);
  EXPECT_NE(out.find("caxarunner -Kvx_CAXA ended with 0"), std::string::npos);
  EXPECT_NE(out.find("caxaplug unloaded: 1 notice(s) to the catalogue window"), std::string::npos)
      << "the stop posts 0x60B once to the catalogue's window";
  EXPECT_NE(out.find(c.downloadKept ? "is still there" : "was removed"), std::string::npos);
  EXPECT_NE(out.find("part data object {D68FB801-C8A3-40F2-A5A1-21121E4447FD}: part id 0"), std::string::npos);

  EXPECT_EQ(road.pictures(), c.pictures);

  const json state = json::parse(road.text("state.json"));
  EXPECT_EQ(state["cad"], "caxa");
  const json& model = state["model"];
  ASSERT_EQ(model["documents"].size(), c.documents);
  const json& doc = model["documents"][c.documents - 1];
  EXPECT_TRUE(doc["active"].get<bool>());
  ASSERT_EQ(doc["elements"].size(), c.names.size());
  for (size_t i = 0; i < c.names.size(); ++i) {
    const json& e = doc["elements"][i];
    EXPECT_EQ(e["name"], c.names[i]);
    EXPECT_EQ(e["position"], c.positions[i]);
    // The catalogue attributes in the order of the attribute mapping.
    EXPECT_EQ(e["properties"],
              json::parse(R"([["名称","六角头螺栓"],["标准","GB_T 5782-2000"],["标记","M8x40-8.8"]])"));
    ASSERT_EQ(e["extensionData"].size(), 1u);
    EXPECT_EQ(e["extensionData"][0]["saved"], "00000000");
    EXPECT_TRUE(e["finished"].get<bool>());
  }
  EXPECT_EQ(model["sinks"], json({{"application", 0}, {"dataTransfer", 0}}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CaxaRoad,
    ::testing::Values(
        // First use: the settings dialog names the part (standard code and
        // configuration; CAXA's second separator is empty), then the
        // insert-option dialog puts it into the active scene.
        RoadCase{"FirstRunIntoTheActiveScene", {}, 1, {"GB_T 5782-2000M8x40"}, {json({0, 0, 0})},
                 {"01-CSettingDlg.png", "02-CInsertDlg.png"}, false},
        // Then dropped onto the scene once more: moved to the drop point.
        RoadCase{"InsertedThenDropped", {"--settings-done", "--drop", "120,35,-8"}, 1,
                 {"GB_T 5782-2000_M8x40", "GB_T 5782-2000_M8x40"}, {json({0, 0, 0}), json({120, 35, -8})},
                 {"01-CInsertDlg.png"}, false},
        RoadCase{"OpenedOnItsOwn", {"--settings-done", "--target", "0"}, 2, {"GB_T 5782-2000_M8x40"},
                 {json({0, 0, 0})}, {"01-CInsertDlg.png"}, false}),
    [](const ::testing::TestParamInfo<RoadCase>& info) { return std::string(info.param.name); });

}  // namespace
