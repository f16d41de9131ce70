// The catalogue program run as the demo runs it: into a fresh road, a bolt
// inserted into a saved assembly in the simulated CATIA (placed at a picked
// point) or the simulated Inventor; what it prints and what it leaves on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/cad_road.h"
#include "tests/support/child_process.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

TEST(CatalogueProgram, InsertsTheBoltIntoTheAssemblyAndPrintsWhatCatiaHolds) {
  kvxtest::CadRoad road;
  const fs::path root = road.root().path();
  const int code = road.runCatalogue({"--cad", "catia", "--part", "bolt", "--assembly", "Gearbox", "--component",
                                      "Shaft", "--pick", "120,35,0"})
                       .value_or(-1);
  const std::string out = road.text("out.txt");
  SCOPED_TRACE(out + road.text("err.txt"));
  EXPECT_EQ(code, 0);
  EXPECT_NE(out.find("InsertPartToCatia() returned 0"), std::string::npos);
  EXPECT_NE(out.find("GB_T 5782-2000_M8x40.1  (part number GB_T 5782-2000_M8x40)  at (120, 35, 0)"), std::string::npos);
  EXPECT_NE(out.find("was removed"), std::string::npos);
  // The first run showed the settings dialog, then the insert-option dialog;
  // both pictures are there.
  EXPECT_TRUE(fs::exists(root / "pictures" / "01-CSettingDlg.png"));
  EXPECT_TRUE(fs::exists(root / "pictures" / "02-CInsertDlg.png"));
  // Named by the settings dialog's default mode: standard code, "_", configuration.
  EXPECT_TRUE(fs::exists(root / "assemblies" / "GB_T 5782-2000_M8x40.CATPart"));
  const json state = json::parse(road.text("state.json"));
  EXPECT_EQ(state["cad"], "catia");
  EXPECT_EQ(state["model"]["documents"][0]["root"]["children"].size(), 2u);
}

// Two parts in one CATIA session, the settings confirmed for the first only:
// each is saved in a file of its own and each component uses its own part.
TEST(CatalogueProgram, InsertsTwoDifferentPartsIntoOneCatiaSession) {
  kvxtest::CadRoad road;
  const fs::path root = road.root().path();
  const int code = road.runCatalogue({"--cad", "catia", "--part", "bolt", "--part", "bearing", "--assembly",
                                      "Gearbox", "--component", "Shaft", "--pick", "120,35,0"})
                       .value_or(-1);
  const std::string out = road.text("out.txt");
  SCOPED_TRACE(out + road.text("err.txt"));
  EXPECT_EQ(code, 0);
  const json state = json::parse(road.text("state.json"));
  const json& children = state["model"]["documents"][0]["root"]["children"];
  ASSERT_EQ(children.size(), 3u);
  EXPECT_EQ(children[1]["partNumber"], "GB_T 5782-2000_M8x40");
  EXPECT_EQ(children[2]["partNumber"], "GB_T 276-2013_6205");
  EXPECT_EQ(children[2]["children"].size(), 3u) << "the bearing is a product of three parts";
  EXPECT_TRUE(fs::exists(root / "assemblies" / "GB_T 5782-2000_M8x40.CATPart"));
  EXPECT_TRUE(fs::exists(root / "assemblies" / "GB_T 276-2013_6205" / "GB_T 276-2013_6205.CATProduct"));
  EXPECT_EQ(json::parse(std::ifstream(root / "assemblies" / "GB_T 5782-2000_M8x40.CATPart"))["root"]["partNumber"],
            "GB_T 5782-2000_M8x40");
  EXPECT_EQ(out.find("is still there"), std::string::npos) << "both downloads are gone";
}

TEST(CatalogueProgram, InsertsTheBoltIntoTheAssemblyAndPrintsWhatInventorHolds) {
  kvxtest::CadRoad road;
  const fs::path root = road.root().path();
  const int code =
      road.runCatalogue({"--cad", "inventor", "--part", "bolt", "--assembly", "Gearbox", "--component", "Shaft"})
          .value_or(-1);
  const std::string out = road.text("out.txt");
  SCOPED_TRACE(out + road.text("err.txt"));
  EXPECT_EQ(code, 0);
  EXPECT_NE(out.find("InsertPartToIvt() returned 0"), std::string::npos);
  EXPECT_NE(out.find("occurrence GB_T 5782-2000_M8x40:1 of GB_T 5782-2000_M8x40.ipt"), std::string::npos);
  EXPECT_NE(out.find("property 标记 = M8x40-8.8  (id 5)"), std::string::npos);
  EXPECT_NE(out.find("was removed"), std::string::npos);
  EXPECT_TRUE(fs::exists(root / "pictures" / "02-CInsertDlg.png"));
  EXPECT_TRUE(fs::exists(root / "assemblies" / "GB_T 5782-2000_M8x40.ipt"));
  const json state = json::parse(road.text("state.json"));
  EXPECT_EQ(state["cad"], "inventor");
  EXPECT_EQ(state["model"]["documents"][0]["occurrences"].size(), 2u);
}

namespace {

// True when a process of the road's runtime folder has a window with the
// property `name` in the window registry.
bool RegistryNames(const fs::path& runtime, const std::string& name) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(runtime / "windows", ec))
    if (entry.path().extension() == ".win" &&
        kvxtest::readTextFile(entry.path().string()).find(name) != std::string::npos)
      return true;
  return false;
}

}  // namespace

// A second Pro/ENGINEER comes up while the catalogue's runs: its windows are
// newer, and windows are seen across processes, yet the catalogue closes
// only the program it started and leaves the other one running.
TEST(CatalogueProgram, ClosesTheProgramItStartedWhenAnotherOneRunsBeside) {
  kvxtest::CadRoad road;
  const fs::path root = road.root().path();
  const fs::path runtime = root / "run";
  const std::vector<std::string> arguments{"--work",  root.string(), "--pictures", (root / "pictures").string(),
                                           "--state", (root / "state.json").string(), "--cad", "proe", "--part",
                                           "bolt", "--assembly", "GEARBOX", "--target", "1"};
  const std::map<std::string, std::string> environment{
      {"XDG_RUNTIME_DIR", runtime.string()}, {"KVX_SCRIPTED_USER", ""}, {"QT_QPA_PLATFORM", "offscreen"}};
  kvxtest::ChildProcess catalogue(kvxtest::binPath("catalogue"), arguments,
                                  {.environment = environment,
                                   .outputFile = (root / "out.txt").string(),
                                   .errorFile = (root / "err.txt").string()});
  ASSERT_TRUE(kvxtest::waitFor([&] { return RegistryNames(runtime, "ZoDARProEFlag"); }, 30000));
  fs::create_directories(root / "other");
  kvxtest::ChildProcess other(kvxtest::binPath("cadhost"),
                              {"--cad", "proe", "--addin", "proeplug", "--state", (root / "other" / "state.json").string()},
                              {.environment = environment, .outputFile = (root / "other" / "out.txt").string()});
  const int code = catalogue.wait(120000).value_or(-1);
  SCOPED_TRACE(road.text("out.txt") + road.text("err.txt"));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(road.text("err.txt").find("did not end"), std::string::npos);
  EXPECT_FALSE(other.wait(0).has_value()) << "the other Pro/ENGINEER was closed";
  const json state = json::parse(road.text("state.json"), nullptr, false);
  ASSERT_TRUE(state.is_object());
  EXPECT_EQ(state["cad"], "proe");
}
