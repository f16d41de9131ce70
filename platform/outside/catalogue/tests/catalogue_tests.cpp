// The catalogue program run as the demo runs it: in a fresh folder, a bolt
// inserted into a saved assembly in the simulated CATIA and placed at a
// picked point; what it prints and what it leaves on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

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

}  // namespace

TEST(CatalogueProgram, InsertsTheBoltIntoTheAssemblyAndPrintsWhatCatiaHolds) {
  kvxtest::TempDir dir;
  const fs::path root = dir.path();
  for (const char* folder : {"appdata", "temp", "runtime"}) fs::create_directories(root / folder);
  fs::permissions(root / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  kvxtest::ChildProcess program(
      kvxtest::binPath("catalogue"),
      {"--cad", "catia", "--part", "bolt", "--work", root.string(), "--assembly", "Gearbox", "--component",
       "Shaft", "--pick", "120,35,0", "--pictures", (root / "pictures").string(), "--state",
       (root / "state.json").string()},
      {.environment = {{"KVX_APPDATA", (root / "appdata").string()},
                       {"KVX_TEMP", (root / "temp").string()},
                       {"KVX_RUNTIME_DIR", (root / "runtime").string()},
                       {"XDG_RUNTIME_DIR", (root / "runtime").string()},
                       {"QT_QPA_PLATFORM", "offscreen"}},
       .outputFile = (root / "out.txt").string(),
       .errorFile = (root / "err.txt").string()});
  const std::optional<int> code = program.wait(120000);
  ASSERT_TRUE(code.has_value());
  const std::string out = ReadAll(root / "out.txt");
  SCOPED_TRACE(out + ReadAll(root / "err.txt"));
  EXPECT_EQ(*code, 0);
  EXPECT_NE(out.find("InsertPartToCatia() returned 0"), std::string::npos);
  // The settings dialog was confirmed with the naming mode of standard code
  // and configuration, so the part is saved under that name; a blank and '-'
  // are legal in a file name and stay.
  EXPECT_NE(out.find("GB_T 5782-2000_M8x40.1  (part number GB_T 5782-2000_M8x40)  at (120, 35, 0)"), std::string::npos);
  EXPECT_NE(out.find("was removed"), std::string::npos);
  // The first run showed the settings dialog, then the insert-option dialog;
  // both pictures are there.
  EXPECT_TRUE(fs::exists(root / "pictures" / "01-CSettingDlg.png"));
  EXPECT_TRUE(fs::exists(root / "pictures" / "02-CInsertDlg.png"));
  EXPECT_TRUE(fs::exists(root / "assemblies" / "GB_T 5782-2000_M8x40.CATPart"));
  const json state = json::parse(ReadAll(root / "state.json"));
  EXPECT_EQ(state["cad"], "catia");
  EXPECT_EQ(state["model"]["documents"][0]["root"]["children"].size(), 2u);
}
