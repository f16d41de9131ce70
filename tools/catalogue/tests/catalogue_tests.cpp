// The catalogue program run as the demo runs it: in a fresh folder, a bolt
// inserted into a saved assembly in the simulated CATIA (placed at a picked
// point) or the simulated Inventor; what it prints and what it leaves on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/child_process.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the catalogue program in a fresh folder under `root` with the demo's
// environment; its exit code, what it printed in out.txt and err.txt.
int RunCatalogue(const fs::path& root, const std::vector<std::string>& options) {
  for (const char* folder : {"appdata", "temp", "runtime"}) fs::create_directories(root / folder);
  fs::permissions(root / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  std::vector<std::string> arguments{"--work", root.string(), "--pictures", (root / "pictures").string(), "--state",
                                     (root / "state.json").string()};
  arguments.insert(arguments.end(), options.begin(), options.end());
  kvxtest::ChildProcess program(kvxtest::binPath("catalogue"), arguments,
                                {.environment = {{"KVX_APPDATA", (root / "appdata").string()},
                                                 {"KVX_TEMP", (root / "temp").string()},
                                                 {"KVX_RUNTIME_DIR", (root / "runtime").string()},
                                                 {"XDG_RUNTIME_DIR", (root / "runtime").string()},
                                                 {"QT_QPA_PLATFORM", "offscreen"}},
                                 .outputFile = (root / "out.txt").string(),
                                 .errorFile = (root / "err.txt").string()});
  return program.wait(120000).value_or(-1);
}

}  // namespace

TEST(CatalogueProgram, InsertsTheBoltIntoTheAssemblyAndPrintsWhatCatiaHolds) {
  kvxtest::TempDir dir;
  const fs::path root = dir.path();
  const int code = RunCatalogue(root, {"--cad", "catia", "--part", "bolt", "--assembly", "Gearbox", "--component",
                                       "Shaft", "--pick", "120,35,0"});
  const std::string out = ReadAll(root / "out.txt");
  SCOPED_TRACE(out + ReadAll(root / "err.txt"));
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
  const json state = json::parse(ReadAll(root / "state.json"));
  EXPECT_EQ(state["cad"], "catia");
  EXPECT_EQ(state["model"]["documents"][0]["root"]["children"].size(), 2u);
}

// Two parts in one CATIA session, the settings confirmed for the first only:
// each is saved in a file of its own and each component uses its own part.
TEST(CatalogueProgram, InsertsTwoDifferentPartsIntoOneCatiaSession) {
  kvxtest::TempDir dir;
  const fs::path root = dir.path();
  const int code = RunCatalogue(root, {"--cad", "catia", "--part", "bolt", "--part", "bearing", "--assembly",
                                       "Gearbox", "--component", "Shaft", "--pick", "120,35,0"});
  const std::string out = ReadAll(root / "out.txt");
  SCOPED_TRACE(out + ReadAll(root / "err.txt"));
  EXPECT_EQ(code, 0);
  const json state = json::parse(ReadAll(root / "state.json"));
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
  kvxtest::TempDir dir;
  const fs::path root = dir.path();
  const int code =
      RunCatalogue(root, {"--cad", "inventor", "--part", "bolt", "--assembly", "Gearbox", "--component", "Shaft"});
  const std::string out = ReadAll(root / "out.txt");
  SCOPED_TRACE(out + ReadAll(root / "err.txt"));
  EXPECT_EQ(code, 0);
  EXPECT_NE(out.find("InsertPartToIvt() returned 0"), std::string::npos);
  EXPECT_NE(out.find("occurrence GB_T 5782-2000_M8x40:1 of GB_T 5782-2000_M8x40.ipt"), std::string::npos);
  EXPECT_NE(out.find("property 标记 = M8x40-8.8  (id 5)"), std::string::npos);
  EXPECT_NE(out.find("was removed"), std::string::npos);
  EXPECT_TRUE(fs::exists(root / "pictures" / "02-CInsertDlg.png"));
  EXPECT_TRUE(fs::exists(root / "assemblies" / "GB_T 5782-2000_M8x40.ipt"));
  const json state = json::parse(ReadAll(root / "state.json"));
  EXPECT_EQ(state["cad"], "inventor");
  EXPECT_EQ(state["model"]["documents"][0]["occurrences"].size(), 2u);
}
