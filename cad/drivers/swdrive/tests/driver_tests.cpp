// SwDriver's operations where the road does not reach them: the target
// scan's limit and order, activation failures, an active document that is
// not an assembly, the save folder's rules and the package's unpacking.
#include <gtest/gtest.h>

#include "cad/clientcfg/cad_type.h"
#include "cad/clientcfg/part_file_name.h"
#include "cad/clientcfg/user_settings.h"
#include "cad/clientcfg/working_copy.h"
#include "cad/drivers/driverflow/driver_flow.h"
#include "cad/drivers/swdrive/sw_driver.h"
#include "tests/support/zip_writer.h"
#include "platform/base/module.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "sw_road_fixture.h"

using namespace swtest;
namespace pc = platform::com;

namespace {

// Tests drive SwDriver directly against the simulated SolidWorks that the fixture starts, so that
// each operation's result codes can be checked on its own.
class SwDriverTest : public SolidWorksRoad {
 protected:
  // A driver attached to the running program, over the fixture's settings.
  // What the entry flow stores in the settings before a driver runs.
  static void StoreDownPath(const fs::path& download) {
    // The settings take narrow strings, so the Windows form of the download path is converted to
    // GBK first.
    const std::string path = pb::wideToGbk(Win(download));
    // The lambda edits the decrypted settings text; the assertion holds only if both the download
    // path and the SolidWorks part file name are written.
    ASSERT_TRUE(clientcfg::ChangeEncryptedFile(
        UserSetPath(), [&](const char* plain) {
          return clientcfg::WriteDownPartPath(plain, "DownPartPath", path.c_str()) &&
                 clientcfg::WritePartFileName(plain, clientcfg::kCadSolidWorks, Job(kCapScrew, download));
        }));
  }
  std::unique_ptr<swdrive::SwDriver> Attached() {
    // The paths are kept in members so the pointers handed to the constructor stay valid past this
    // call.
    bom_ = pb::wideToGbk(CustomBomPath());
    userSet_ = pb::wideToGbk(UserSetPath());
    auto driver = std::make_unique<swdrive::SwDriver>(bom_.c_str(), userSet_.c_str());
    // Finds the SolidWorks instance the simulator registered, by its ProgID, and hands it to the
    // driver.
    pc::CLSID clsid;
    pc::ComPtr<pc::IUnknown> running;
    EXPECT_EQ(pc::clsidFromProgId(kProgId, &clsid), pc::S_OK);
    EXPECT_EQ(pc::getActiveObject(clsid, running.put()), pc::S_OK);
    EXPECT_TRUE(driver->TakeApplication(running.get()));
    return driver;
  }
  std::string bom_, userSet_;
};

}  // namespace

TEST_F(SwDriverTest, ScanListsOnlyAssembliesUpToTheTableSize) {
  sw_->newDocument(sim::kDocPart, L"First");
  // Two more assemblies than the table holds, between a part and a drawing, so the scan's type
  // filter and its limit are both exercised.
  for (int i = 0; i < driverflow::kTargetSlots + 2; ++i) sw_->newDocument(sim::kDocAssembly, L"A" + std::to_wstring(i));
  sw_->newDocument(sim::kDocDrawing, L"Sheet");
  auto driver = Attached();
  std::vector<wchar_t*> table(driverflow::kTargetSlots, nullptr);
  int count = -1;
  EXPECT_EQ(driver->ScanTargets(&count, table.data()), 0);
  // The scan stops at the table size; for example, with kTargetSlots of 4, assemblies A0 to A5
  // exist and only A0 to A3 are listed, in the order they were opened.
  EXPECT_EQ(count, driverflow::kTargetSlots);
  EXPECT_EQ(std::wstring(table[0]), L"A0");
  EXPECT_EQ(std::wstring(table[driverflow::kTargetSlots - 1]), L"A" + std::to_wstring(driverflow::kTargetSlots - 1));
  // The titles are COM strings that belong to the caller.
  for (wchar_t* title : table) pc::freeString(title);

  // A driver with no settings paths and no application reports 1 and an empty list.
  swdrive::SwDriver detached(nullptr, nullptr);
  count = -1;
  EXPECT_EQ(detached.ScanTargets(&count, table.data()), 1);
  EXPECT_EQ(count, 0);
}

TEST_F(SwDriverTest, SelectTargetActivatesByTitleOrGivesFive) {
  sw_->newDocument(sim::kDocAssembly, L"Frame", Win(assemblies()));
  sw_->newDocument(sim::kDocPart, L"Loose");
  auto driver = Attached();
  // An unknown title gives 5 and leaves the active document as it was.
  EXPECT_EQ(driver->SelectTarget(L"Gone.sldasm"), 5);
  EXPECT_EQ(sw_->activeDocument(), L"Loose");
  EXPECT_EQ(driver->SelectTarget(L"Frame.sldasm"), 0);
  EXPECT_EQ(sw_->activeDocument(), L"Frame.sldasm");
  EXPECT_EQ(driver->SelectTarget(nullptr), 1);
}

// An insert needs an active assembly: a part or a drawing gives 2 with no hint, and no document at
// all gives -1 with hint 0358; SolidWorks is never asked to open the part.
TEST_F(SwDriverTest, ActivePartOrDrawingOrNoDocumentInsertsNothing) {
  struct Case {
    int32_t type;  // 0: no document open
    int result;
    std::vector<std::wstring> codes;
  } cases[] = {{sim::kDocPart, 2, {}}, {sim::kDocDrawing, 2, {}}, {0, -1, {L"0358"}}};
  for (const Case& c : cases) {
    // SolidWorks is restarted for each case so the previous case's document is not still active.
    sim::stop();
    sw_ = &sim::start();
    if (c.type) sw_->newDocument(c.type, L"Active");
    const fs::path download = DownloadPart("x.sldprt");
    WriteFiles(download, L"LocalAssembly", L"", L"GB70");
    StoreDownPath(download);
    auto driver = Attached();
    // Marks the records here so that HintCodes holds only what this insert shows.
    MarkRecords();
    EXPECT_EQ(driver->InsertLibPart({}), c.result) << c.type;
    EXPECT_EQ(HintCodes(), c.codes) << c.type;
    EXPECT_TRUE(CallsOf("SldWorks.OpenDoc").empty());
  }
}

TEST_F(SwDriverTest, SettingsFolderIsUsedWithExactlyOneBackslashOrRefusedWhenMissing) {
  struct Case {
    std::wstring folder;
    int result;
    std::vector<std::wstring> codes;
  } cases[] = {{Win(saveFolder()) + L"\\\\\\", 0, {}}, {Win(root() / "gone"), 1, {L"0360"}}};
  for (const Case& c : cases) {
    sw_->newDocument(sim::kDocAssembly, L"Frame", Win(assemblies()));
    const fs::path download = DownloadPart("x.sldprt");
    WriteFiles(download, L"CustomNet", c.folder, L"GB70");
    StoreDownPath(download);
    auto driver = Attached();
    MarkRecords();
    EXPECT_EQ(driver->InsertLibPart({}), c.result);
    EXPECT_EQ(HintCodes(), c.codes);
    if (c.result == 0) {
      EXPECT_EQ(driver->m_saveFolder, Win(saveFolder()) + L"\\");
      EXPECT_TRUE(fs::exists(saveFolder() / "GB70.sldprt"));
    }
  }
}

// Unpacking skips an entry whose library this process already loaded from the target folder: the
// loaded shapeforge keeps the build's size, while featstore, loaded from the build folder, is
// written.
TEST_F(SwDriverTest, PackageNeverReplacesALibraryLoadedInThisProcess) {
  const fs::path own = root() / "own";
  fs::create_directories(own);
  const std::string shapeforge = pb::wideToUtf8(pb::libraryFileName(L"shapeforge.dll"));
  const std::string featstore = pb::wideToUtf8(pb::libraryFileName(L"featstore.dll"));
  // The built library sits beside the test executable.
  const fs::path built = fs::read_symlink("/proc/self/exe").parent_path() / shapeforge;
  fs::copy_file(built, own / shapeforge);
  // The libraries the copy needs come from the build, loaded before.
  for (const wchar_t* name : {L"featstore.dll", L"featbuild.dll"})
    ASSERT_NE(pb::loadLibrary(name), nullptr) << pb::lastLibraryError();
  ASSERT_NE(pb::loadLibrary(Win(own / "shapeforge.dll")), nullptr) << pb::lastLibraryError();
  const uint32_t time = kvxtest::dosDateTime(2024, 5, 6, 7, 8, 10);
  const fs::path package = downloads() / "Modeller.zip";
  kvxtest::writeZip(package.string(), {{shapeforge, "a newer shapeforge", time}, {featstore, "featstore", time}});

  // Skipping the loaded library still counts as success.
  EXPECT_TRUE(swdrive::UnpackModellingPackage(Win(package), Win(own)));

  EXPECT_EQ(fs::file_size(own / shapeforge), fs::file_size(built));
  std::string written;
  ASSERT_TRUE(pb::readFile(Win(own / featstore), written));
  EXPECT_EQ(written, "featstore");
}
