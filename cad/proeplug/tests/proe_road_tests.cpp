// The Pro/ENGINEER road across real processes, as the demo runs it: the
// catalogue stand-in writes the job and the settings, starts the host
// program with the simulated Pro/ENGINEER and proeplug, and sends
// InsertPartMessage to proeplug's window itself; the scripted user in the
// host answers the dialogs; the host's state shows what the session holds.
#include <gtest/gtest.h>

#include <algorithm>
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
  std::vector<std::string> pictures;
  std::string components;  // the models assembled into GEARBOX, joined by ","
  std::string window;      // the model of the last window
  std::vector<std::string> savedParts;  // files saved under assemblies/ besides GEARBOX
};

void PrintTo(const RoadCase& c, std::ostream* os) { *os << c.name; }

class ProeRoad : public ::testing::TestWithParam<RoadCase> {};

TEST_P(ProeRoad, TheCatalogueSignalsTheAddinInTheHost) {
  const RoadCase& c = GetParam();
  kvxtest::CadRoad road;
  const fs::path root = road.root().path();
  const std::optional<int> code = road.runCatalogue({"--cad", "proe", "--assembly", "GEARBOX"}, c.options);
  ASSERT_TRUE(code.has_value());
  const std::string out = road.text("out.txt");
  SCOPED_TRACE(out + road.text("err.txt"));
  EXPECT_EQ(*code, 0);
  EXPECT_NE(out.find("InsertPartMessage answered 0"), std::string::npos);
  EXPECT_NE(out.find("was removed"), std::string::npos) << "the download is moved away";

  EXPECT_EQ(road.pictures(), c.pictures);

  const json state = json::parse(road.text("state.json"));
  EXPECT_EQ(state["cad"], "proe");
  const json& model = state["model"];
  std::string components;
  for (const auto& m : model["models"])
    if (m["name"] == "GEARBOX")
      for (const auto& comp : m["components"]) components += (components.empty() ? "" : ",") + comp["model"].get<std::string>();
  EXPECT_EQ(c.components, components);
  ASSERT_FALSE(model["windows"].empty());
  EXPECT_EQ(c.window, model["windows"].back()["model"]);
  std::vector<std::string> saved;
  for (const auto& entry : fs::directory_iterator(root / "assemblies"))
    if (entry.path().filename() != "GEARBOX.asm.1") saved.push_back(entry.path().filename());
  std::sort(saved.begin(), saved.end());
  EXPECT_EQ(c.savedParts, saved);
  // The add-in unloaded: its window rectangle is in the user's settings folder.
  EXPECT_TRUE(fs::exists(root / "appdata" / "Vantor Apps" / "CADClientCfg" / "proeaddin_vtr.ini"));
  EXPECT_NE(road.text("state.json").find("user_terminate"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProeRoad,
    ::testing::Values(
        // First use: the settings dialog names the part, the insert-option
        // dialog picks GEARBOX; the STEP bolt is imported, placed and saved
        // beside the assembly.
        RoadCase{"FirstRunStepIntoTheAssembly",
                 {"--part", "bolt", "--target", "1"},
                 {"01-CSettingDlg.png", "02-CInsertDlg.png"},
                 "GB_T 5782-2000_M8x40", "GEARBOX", {"GB_T 5782-2000_M8x40.prt.1"}},
        // Settings confirmed before, for another part: the chosen mode
        // (standard code, "_", configuration) names this one; the part is
        // opened on its own in a window.
        RoadCase{"NativePartOnItsOwn",
                 {"--part", "hexnut", "--target", "0", "--save-type", "0", "--file-name", "NUT_M10"},
                 {"01-CInsertDlg.png"},
                 "", "GB_T 6170-2015_M10", {}}),
    [](const ::testing::TestParamInfo<RoadCase>& info) { return std::string(info.param.name); });

}  // namespace
