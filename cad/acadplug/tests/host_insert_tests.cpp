// acadplug's insertion code inside the host program, against the simulated
// AutoCAD, in a process of its own: requests go to the probe add-in's
// window, the scripted user's points come from the seed, and the drawing is
// read back from the host's state file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/cad/host/cad_host.h"
#include "platform/win/gui_thread.h"
#include "platform/win/window.h"
#include "tests/support/child_process.h"
#include "tests/support/testsupport.h"

namespace pc = platform::cad;
namespace pw = platform::win;
using nlohmann::json;

namespace {

// Gives each test a private temporary folder holding a runtime folder, a folder the host sees
// through KVX_DRIVE_D as its D: drive, and paths for the host's state, seed and error output.
class HostInsert : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(runtime_);
    std::filesystem::permissions(runtime_, std::filesystem::perms::owner_all);  // a runtime folder is private
    std::filesystem::create_directories(drive_);
    ::setenv("KVX_RUNTIME_DIR", runtime_.c_str(), 1);
  }
  // Clears the variable so later tests in this process do not inherit this test's runtime folder.
  void TearDown() override { ::unsetenv("KVX_RUNTIME_DIR"); }

  // Polls the top-level windows for up to 20 seconds for one owned by pid that carries the
  // property, pumping events between scans. On timeout it returns nullptr, and the callers then
  // report the host's error output.
  static pw::HWND windowOf(int pid, const wchar_t* property) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      for (pw::HWND w : pw::topLevelWindows())
        if (pw::windowProcessId(w) == pid && pw::getProperty(w, property) != 0) return w;
      pw::pumpEvents(10);
    }
    return nullptr;
  }
  void writeFile(const std::string& name, const std::string& text) const { std::ofstream(drive_ + "/" + name) << text; }
  bool onDrive(const std::string& name) const { return std::filesystem::exists(drive_ + "/" + name); }
  // The file is only up to date after the host has written it, either on a write-state message or
  // on exit. json::parse throws if the file is missing or malformed.
  json state() const {
    std::ifstream in(state_);
    return json::parse(in);
  }
  // The current document of a state, and its block of that name.
  static json current(const json& state) {
    for (const auto& d : state["model"]["documents"])
      if (d["current"]) return d;
    return {};
  }
  static json block(const json& document, const std::string& name) {
    for (const auto& b : document["blocks"])
      if (b["name"] == name) return b;
    return {};
  }

  // This is declared before the path strings so it is constructed before their initialisers call
  // dir_.str().
  kvxtest::TempDir dir_;
  std::string runtime_ = dir_.str() + "/runtime";
  std::string drive_ = dir_.str() + "/d";
  std::string state_ = dir_.str() + "/state.json";
  std::string seed_ = dir_.str() + "/seed.json";
  std::string errors_ = dir_.str() + "/stderr.txt";
};

TEST_F(HostInsert, SolidsDrawingsAndACancelInOneSession) {
  writeFile("p.sat", "KVXSAT 1\nbody b 1 0 0 2 1 1\n");
  writeFile("q.sat", "KVXSAT 1\nbody b 0 0 0 1 1 1\n");
  writeFile("bracket.dwg", "KVXDWG 1\nline 0 0 0 0 10 0 0\n");
  // The four point answers are used in order across the three inserts. The first solid gets a pick
  // with one move, the drawing gets an empty answer and then a pick, and the last solid gets a
  // cancel. DYNMODE 0 must come through the first insert unchanged.
  std::ofstream(seed_) << json({{"model",
                                 {{"variables", {{"DYNMODE", 0}}},
                                  {"pointAnswers",
                                   {{{"pick", {10, 20, 0}}, {"moves", {{1, 1, 0}}}},
                                    {{"empty", true}},
                                    {{"pick", {-5, 0, 0}}},
                                    {{"cancel", true}}}}}}})
                                  .dump();
  kvxtest::ChildProcess host(kvxtest::binPath("cadhost"),
                             {"--cad", "acad", "--addin", "acadplug_probe", "--state", state_, "--seed", seed_},
                             {.environment = {{"KVX_DRIVE_D", drive_}}, .errorFile = errors_});
  ASSERT_TRUE(host.started());
  pw::HWND main = windowOf(host.pid(), pc::kHostWindowProperty);
  ASSERT_NE(main, nullptr) << kvxtest::readTextFile(errors_);
  pw::HWND probe = windowOf(host.pid(), L"KvxAcadplugProbe");
  ASSERT_NE(probe, nullptr) << kvxtest::readTextFile(errors_);
  // Sends the request text, without a terminator, to the probe window as copy data tagged 1 and
  // returns the reply. Each request below expects 1.
  auto send = [&](const json& request) {
    std::string text = request.dump();
    return pw::sendCopyData(probe, nullptr, 1, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  };

  // A 3D solid into the current drawing, dragged by the jig to (10, 20, 0).
  ASSERT_EQ(send({{"kind", 1}, {"path", "D:\\p.sat"}, {"createType", 1}}), 1);
  // The state file is read only after the host confirms that it rewrote it.
  ASSERT_EQ(pw::sendMessage(main, pc::kHostWriteStateMessage), 1);
  json s = state();
  EXPECT_EQ(s["cad"], "acad");
  json doc = current(s);
  // The solid becomes the anonymous block *U1, and model space holds a single reference to it at
  // the jig's pick.
  ASSERT_EQ(block(doc, "*U1")["entities"].size(), 1u);
  json space = block(doc, "*Model_Space")["entities"];
  ASSERT_EQ(space.size(), 1u);
  EXPECT_EQ(space[0]["type"], "AcDbBlockReference");
  EXPECT_EQ(space[0]["block"], "*U1");
  EXPECT_EQ(space[0]["position"], json({10, 20, 0}));
  EXPECT_EQ(s["model"]["variables"]["DYNMODE"], 0);
  // The imported file no longer exists on the drive after a successful insert.
  EXPECT_FALSE(onDrive("p.sat"));

  // A drawing into a new drawing: an empty answer first, then (-5, 0, 0).
  ASSERT_EQ(send({{"kind", 1}, {"path", "D:\\bracket.dwg"}, {"insertType", 1}, {"drawingKind", 1}}), 1);
  ASSERT_EQ(pw::sendMessage(main, pc::kHostWriteStateMessage), 1);
  s = state();
  // A second document now exists, is the current one and was made from acadiso.dwt.
  EXPECT_EQ(s["model"]["documents"].size(), 2u);
  doc = current(s);
  EXPECT_EQ(doc["template"], "acadiso.dwt");
  EXPECT_EQ(block(doc, "bracket")["entities"].size(), 1u);
  space = block(doc, "*Model_Space")["entities"];
  ASSERT_EQ(space.size(), 1u);
  EXPECT_EQ(space[0]["position"], json({-5, 0, 0}));
  EXPECT_NE(s["model"]["printed"].get<std::string>().find("\ninsert ok\n选择无效"), std::string::npos);

  // A cancelled 3D insert leaves no reference.
  ASSERT_EQ(send({{"kind", 1}, {"path", "D:\\q.sat"}, {"createType", 1}}), 1);
  // Closing the main window ends the host, so the state read next is the one it wrote on exit.
  pw::sendMessage(main, pw::WM_CLOSE);
  const std::optional<int> code = host.wait(20000);
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, pc::kHostDone) << kvxtest::readTextFile(errors_);
  s = state();
  doc = current(s);
  // Model space still holds a single entity, so the cancelled insert added no reference.
  EXPECT_EQ(block(doc, "*Model_Space")["entities"].size(), 1u);
  EXPECT_EQ(block(doc, "*U1")["entities"].size(), 1u);
  // Both lists are empty: the simulation recorded no misuse and no object was left open.
  EXPECT_EQ(s["model"]["misuses"], json::array());
  EXPECT_EQ(s["model"]["openObjects"], json::array());
}

}  // namespace
