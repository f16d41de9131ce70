// The driver's operations where the road cannot reach them: the save folder
// it makes, and the activation of a target that is gone.
#include <gtest/gtest.h>

#include "cad/clientcfg/user_settings.h"
#include "cad/clientcfg/working_copy.h"
#include "cad/drivers/driverflow/file_names.h"
#include "cad/drivers/inventordrive/ivt_driver.h"
#include "inventor_road_fixture.h"
#include "platform/com/bstr.h"

using namespace ivttest;

TEST(InventorNames, SaveFolderEndsInOneBackslash) {
  struct Case {
    std::wstring saveAdd, download, expected;
  } cases[] = {
      {L"D:\\Parts\\\\", L"C:\\Down\\x.stp", L"D:\\Parts\\"},
      {L"D:\\Parts", L"C:\\Down\\x.stp", L"D:\\Parts\\"},
      {L"", L"C:\\Down\\x.stp", L"C:\\Down\\"},  // no folder: the download's
  };
  for (const Case& c : cases) {
    clientcfg::CadUserSettings settings;
    settings.SaveFolder = c.saveAdd;
    settings.DownPartPath = c.download;
    EXPECT_EQ(inventordrive::IvtDriver::SaveFolder(settings), c.expected);
  }
}

TEST_F(InventorRoad, ChosenAssemblyClosedMeanwhileInsertsNothing) {
  inventor_->newDocument(kAssembly, L"Frame", Win(assemblies()));
  inventor_->newDocument(kAssembly, L"Base", Win(assemblies()));
  const fs::path download = DownloadBolt("x.stp");
  WriteFiles(download, L"LocalAssembly", L"", L"GB70_M8x20");
  const std::string userSet = pb::wideToGbk(UserSetPath()), customBom = pb::wideToGbk(CustomBomPath());
  const driverflow::DriverSpec spec = inventordrive::InventorDriverSpec();
  // What the export stores before it lists the targets.
  const std::string downPath = pb::wideToGbk(Win(download));
  ASSERT_TRUE(clientcfg::ChangeEncryptedFile(
      UserSetPath(), [&](const char* plain) {
        return clientcfg::WriteDownPartPath(plain, "DownPartPath", downPath.c_str());
      }));

  // A name that differs only in case is another name.
  for (const wchar_t* chosen : {L"Gone.iam", L"frame.iam"}) {
    platform::com::Bstr name(chosen);
    wchar_t* choice = name.get();
    EXPECT_EQ(driverflow::RunInsertion(spec, customBom.c_str(), "Inventor.Application", L"", userSet.c_str(), &choice),
              driverflow::kNothingInserted);
  }
  EXPECT_TRUE(Document(L"Frame.iam")->occurrences.empty());
  EXPECT_TRUE(Document(L"Base.iam")->occurrences.empty());
  EXPECT_TRUE(fs::exists(download));

  // The second listed assembly receives the part, whichever was active.
  platform::com::Bstr name(L"Frame.iam");
  wchar_t* choice = name.get();
  EXPECT_EQ(inventor_->activeDocument(), L"Base.iam");
  EXPECT_EQ(driverflow::RunInsertion(spec, customBom.c_str(), "Inventor.Application", L"", userSet.c_str(), &choice), 0);
  EXPECT_EQ(Document(L"Frame.iam")->occurrences.size(), 1u);
}
