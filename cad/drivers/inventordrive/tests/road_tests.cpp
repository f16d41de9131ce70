// The whole road in one process: the catalogue side's job and settings
// files, the simulated Inventor, the export InsertPartToIvt and the dialogs
// answered by the scripted user.
#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <functional>
#include <utility>

#include "cad/clientcfg/cad_type.h"
#include "cad/clientcfg/part_file_name.h"
#include "cad/drivers/inventordrive/inventordrive.h"
#include "cad/insertui/wait_dlg.h"
#include "inventor_road_fixture.h"

using namespace ivttest;

TEST_F(InventorRoad, InsertsTheDownloadBesideTheSavedAssemblyAndSavesItAsAPart) {
  // Frame.iam saved in the user's folder, a part open beside it; the bolt
  // downloaded as x.stp; the naming rule made GB70_M8x20.
  inventor_->newDocument(kAssembly, L"Frame", Win(assemblies()));
  inventor_->newDocument(kPart, L"Loose");
  inventor_->newDocument(kAssembly, L"Base", Win(assemblies()));
  const fs::path download = DownloadBolt("x.stp");
  WriteFiles(download, L"LocalAssembly", L"", L"GB70_M8x20");
  ChooseTarget(1);  // Frame.iam, first of the two listed assemblies

  EXPECT_EQ(InsertPartToIvt(), 0);

  EXPECT_EQ(DialogClasses(), std::vector<std::string>{"CInsertDlg"});
  EXPECT_EQ(inventor_->activeDocument(), L"Frame.iam");
  const sim::DocumentInfo* frame = Document(L"Frame.iam");
  ASSERT_NE(frame, nullptr);
  ASSERT_EQ(frame->occurrences.size(), 1u);
  EXPECT_EQ(frame->occurrences[0].name, L"GB70_M8x20:1");
  // Saved as a part beside the assembly; the STEP copy and the download gone.
  EXPECT_TRUE(fs::exists(assemblies() / "GB70_M8x20.ipt"));
  EXPECT_FALSE(fs::exists(assemblies() / "GB70_M8x20.stp"));
  EXPECT_FALSE(fs::exists(download));
  EXPECT_EQ(inventor_->savedFiles().back(), Win(assemblies() / "GB70_M8x20.ipt"));
  EXPECT_TRUE(Document(L"Base.iam")->occurrences.empty());
  // The attributes on the new part, identifiers from count + 3.
  const sim::DocumentInfo* part = Document(L"GB70_M8x20.ipt");
  ASSERT_NE(part, nullptr);
  // The part's key last; written before the part is saved, so that its
  // file holds them.
  ASSERT_EQ(part->userProperties.size(), 3u);
  EXPECT_EQ(part->userProperties[0].name, L"材料");
  EXPECT_EQ(part->userProperties[0].value, L"45");
  EXPECT_EQ(part->userProperties[0].id, 3);
  EXPECT_EQ(part->userProperties[1].id, 4);
  EXPECT_EQ(part->userProperties[2].name, clientcfg::kPartKeyAttribute);
  EXPECT_EQ(part->userProperties[2].value, clientcfg::PartKeyOf(Job(kCapScrew, download)));
  std::string file;
  ASSERT_TRUE(pb::readFile(Win(assemblies() / "GB70_M8x20.ipt"), file));
  EXPECT_NE(file.find(U8(clientcfg::PartKeyOf(Job(kCapScrew, download)))), std::string::npos);
  // Visible after the attach; the finishing calls on the target assembly.
  EXPECT_TRUE(json::parse(inventor_->stateJson())["model"]["visible"].get<bool>());
  EXPECT_EQ(CallsOf("Document.Finish"),
            (std::vector<std::string>{"Document.Finish(0x03000259)(Frame.iam, true)",
                                      "Document.Finish(0x0300024B)(Frame.iam, true)"}));
}

TEST_F(InventorRoad, FinishingCallsFollowTheWindowsVersion) {
  struct Case {
    const char* version;
    const char* first;  // the first finishing call
  } cases[] = {
      {"6.1", "Document.Finish(0x03000259)(Frame.iam, true)"},  // Windows 7
      {"6.0", "Document.Finish(0x03000259)(Frame.iam, true)"},
      {"5.1", "Document.Finish(0x0300022F)(Frame.iam)"},  // Windows XP
      {"10.0", "Document.Finish(0x0300022F)(Frame.iam)"},
      {"6.0.1", "Document.Finish(0x0300022F)(Frame.iam)"},  // not the NT platform
  };
  inventor_->newDocument(kAssembly, L"Frame", Win(assemblies()));
  int inserted = 0;
  for (const Case& c : cases) {
    kvxtest::ScopedEnv version("KVX_WINDOWS_VERSION", c.version);
    WriteFiles(DownloadBolt("x.stp"), L"LocalAssembly", L"", L"GB70_M8x20_" + std::to_wstring(++inserted));
    ChooseTarget(1);
    const size_t before = CallsOf("Document.Finish").size();
    EXPECT_EQ(InsertPartToIvt(), 0) << c.version;
    const std::vector<std::string> finishing = CallsOf("Document.Finish");
    EXPECT_EQ(std::vector<std::string>(finishing.begin() + static_cast<std::ptrdiff_t>(before), finishing.end()),
              (std::vector<std::string>{c.first, "Document.Finish(0x0300024B)(Frame.iam, true)"}))
        << c.version;
  }
  EXPECT_EQ(Document(L"Frame.iam")->occurrences.size(), std::size(cases));
}

TEST_F(InventorRoad, DownloadedAssemblyOpenedOnItsOwnSavesEveryPartByOccurrenceNameInAFolderOfItsOwn) {
  // No assembly open: the model is opened on its own without asking.
  const json bolt = {{"type", "part"}, {"name", "Bolt"}};
  const json nut = {{"type", "part"}, {"name", "Nut"}};
  const fs::path download =
      DownloadModel("Flange.iam", {{"type", "assembly"},
                                   {"name", "Flange"},
                                   {"occurrences", {{{"name", "Bolt:1"}, {"document", bolt}},
                                                    {{"name", "Bolt:2"}, {"document", bolt}},
                                                    {{"name", "Nut:1"}, {"document", nut}}}}});
  WriteFiles(download, L"CustomLocal", Win(saveFolder()) + L"\\\\", L"ignored");

  EXPECT_EQ(InsertPartToIvt(), 0);

  EXPECT_TRUE(DialogClasses().empty());
  // From the last occurrence to the first, each part under its occurrence's
  // name (Bolt twice) in the assembly's own folder, then the assembly under
  // its own file name in the save folder (exactly one backslash).
  const std::wstring folder = Win(saveFolder()) + L"\\";
  EXPECT_EQ(inventor_->savedFiles(),
            (std::vector<std::wstring>{folder + L"Flange\\Nut.ipt", folder + L"Flange\\Bolt.ipt",
                                       folder + L"Flange\\Bolt.ipt", folder + L"Flange.iam"}));
  for (const char* file : {"Flange/Nut.ipt", "Flange/Bolt.ipt", "Flange.iam"})
    EXPECT_TRUE(fs::exists(saveFolder() / file)) << file;
  const json saved = json::parse(std::ifstream(saveFolder() / "Flange.iam"));
  EXPECT_EQ(saved["occurrences"][0]["file"], U8(folder + L"Flange\\Bolt.ipt"));
  // The attributes and the key go on the opened assembly; opening keeps the
  // download.
  EXPECT_EQ(Document(L"Flange.iam")->userProperties.size(), 3u);
  EXPECT_TRUE(fs::exists(download));
}

TEST_F(InventorRoad, AttributesFollowTheSetsCountAndExistingNamesAreRefused) {
  // A part whose user-defined set holds 2 properties, one of them named
  // like a mapping: that one is refused, the others still written.
  const fs::path download =
      DownloadModel("Washer.ipt", {{"type", "part"},
                                   {"name", "Washer"},
                                   {"properties", {{{"name", "供应商"}, {"value", "A"}, {"id", 2}},
                                                   {{"name", "表面处理"}, {"value", "镀锌"}, {"id", 3}}}}});
  WriteFiles(download, L"CustomLocal", Win(saveFolder()), L"Washer_8",
             {{L"材料", L"材料", L"45"}, {L"表面", L"表面处理", L"发黑"}, {L"性能等级", L"性能等级", L"8.8"}});

  EXPECT_EQ(InsertPartToIvt(), 0);

  const sim::DocumentInfo* part = Document(L"Washer_8.ipt");
  ASSERT_NE(part, nullptr);
  ASSERT_EQ(part->userProperties.size(), 5u);
  EXPECT_EQ(part->userProperties[1].value, L"镀锌");  // not replaced
  EXPECT_EQ(part->userProperties[2].name, L"材料");
  EXPECT_EQ(part->userProperties[2].id, 5);
  EXPECT_EQ(part->userProperties[3].name, L"性能等级");
  EXPECT_EQ(part->userProperties[3].id, 7);  // 6 went to the refused one
  EXPECT_EQ(CallsOf("PropertySet.Add"),
            (std::vector<std::string>{"PropertySet.Add(User Defined Properties, 45, 材料, 5)",
                                      "PropertySet.Add(User Defined Properties, 发黑, 表面处理, 6)",
                                      "PropertySet.Add(User Defined Properties, 8.8, 性能等级, 7)",
                                      "PropertySet.Add(User Defined Properties, " +
                                          U8(clientcfg::PartKeyOf(Job(kCapScrew, download))) + ", VantorPartKey, 8)"}));
  // The closing calls ran once.
  EXPECT_EQ(CallsOf("PropertySets.Flush").size(), 1u);
  EXPECT_TRUE(part->dirty);
}

TEST_F(InventorRoad, NeverSavedTargetAssemblyAsksForAFileFirst) {
  inventor_->newDocument(kAssembly, L"Assembly1");
  const fs::path download = DownloadBolt("x.stp");
  WriteFiles(download, L"LocalAssembly", L"", L"GB70_M8x20");

  // Cancelled: nothing is inserted, the download stays.
  ChooseTarget(1);
  EXPECT_EQ(InsertPartToIvt(), 2);
  EXPECT_EQ(inventor_->fileDialogTitles(), std::vector<std::wstring>{L"请先保存装配体"});
  EXPECT_TRUE(Document(L"Assembly1")->occurrences.empty());
  EXPECT_TRUE(fs::exists(download));

  // Saved where the user says: the part goes beside it.
  inventor_->queueFileDialogAnswer(Win(assemblies() / "Rack.iam"));
  ChooseTarget(1);
  EXPECT_EQ(InsertPartToIvt(), 0);
  ASSERT_NE(Document(L"Rack.iam"), nullptr);
  EXPECT_EQ(Document(L"Rack.iam")->occurrences.size(), 1u);
  EXPECT_TRUE(fs::exists(assemblies() / "GB70_M8x20.ipt"));
}

TEST_F(InventorRoad, TooManyOpenDocumentsListNothing) {
  inventor_->newDocument(kAssembly, L"Frame", Win(assemblies()));
  for (int i = 0; i < 260; ++i) inventor_->newDocument(kPart, L"P" + std::to_wstring(i));
  const fs::path download = DownloadBolt("x.stp");
  WriteFiles(download, L"LocalAssembly", L"", L"GB70_M8x20");
  EXPECT_EQ(InsertPartToIvt(), -2);
  EXPECT_TRUE(DialogClasses().empty());
  EXPECT_TRUE(fs::exists(download));
}

// ---- faults mended ----

TEST_F(InventorRoad, FailedCopyKeepsTheDownload) {
  inventor_->newDocument(kAssembly, L"Frame", Win(assemblies()));
  const fs::path download = DownloadBolt("x.stp");
  WriteFiles(download, L"CustomLocal", Win(root() / "missing"), L"GB70_M8x20");
  ChooseTarget(1);
  EXPECT_EQ(InsertPartToIvt(), 6);
  EXPECT_EQ(MessageTexts(), std::vector<std::wstring>{L"你设置的保存路径有误，请自行保存零件！路径名称:" +
                                                       Win(root() / "missing" / "GB70_M8x20.stp")});
  EXPECT_TRUE(fs::exists(download));
  EXPECT_TRUE(Document(L"Frame.iam")->occurrences.empty());
}

// A download that Inventor cannot read: the copy made for the occurrence
// goes, the download stays for another try, and the user is told.
TEST_F(InventorRoad, UnreadableDownloadLeavesNoCopyAndKeepsTheDownload) {
  for (const std::wstring saveType : {L"LocalAssembly", L"CustomLocal"}) {
    SCOPED_TRACE(U8(saveType));
    FreshSession();
    pu::ScriptedUser::reset();
    pu::ScriptedUser::activate();
    pu::ScriptedUser::answerDialog({0, "CWaitDlg", {pu::DialogAction::end(1)}});
    inventor_->newDocument(kAssembly, L"Frame", Win(assemblies()));
    const fs::path download = downloads() / "BROKEN-STD_B1.stp";
    std::ofstream(download) << "not a model\n";
    WriteFiles(download, saveType, Win(saveFolder()), L"GB70_M8x20");
    ChooseTarget(1);
    EXPECT_EQ(InsertPartToIvt(), 1);
    EXPECT_TRUE(fs::exists(download));
    EXPECT_FALSE(fs::exists(assemblies() / "GB70_M8x20.stp"));
    EXPECT_FALSE(fs::exists(saveFolder() / "GB70_M8x20.stp"));
    EXPECT_TRUE(Document(L"Frame.iam")->occurrences.empty());
    bool told = false;
    for (const auto& shown : pu::ScriptedUser::shownDialogs())
      told = told || (shown.className == "CWaitDlg" && shown.texts.count(insertui::IDC_WAIT_TEXT) &&
                      shown.texts.at(insertui::IDC_WAIT_TEXT) == L"打开零部件失败！");
    EXPECT_TRUE(told);
  }
}

TEST_F(InventorRoad, FailedSaveIsReportedAndKeepsTheFileTheOccurrenceUses) {
  inventor_->newDocument(kAssembly, L"Frame", Win(assemblies()));
  const fs::path download = DownloadBolt("x.stp");
  WriteFiles(download, L"LocalAssembly", L"", L"GB70_M8x20");
  inventor_->failNext("Document.SaveAs", platform::com::E_ACCESSDENIED);
  ChooseTarget(1);
  EXPECT_EQ(InsertPartToIvt(), 0);  // inserted, but not saved
  const std::wstring path = Win(assemblies() / "GB70_M8x20.ipt");
  EXPECT_EQ(MessageTexts(), std::vector<std::wstring>{L"保存文件\"" + path + L"\"失败，请用户自行保存。"});
  EXPECT_FALSE(fs::exists(assemblies() / "GB70_M8x20.ipt"));
  EXPECT_TRUE(fs::exists(assemblies() / "GB70_M8x20.stp"));
  EXPECT_EQ(Document(L"Frame.iam")->occurrences.size(), 1u);
}

TEST_F(InventorRoad, FailedSaveOfAPartOpenedOnItsOwnIsNoSuccess) {
  const fs::path download = DownloadBolt("x.stp");
  WriteFiles(download, L"CustomLocal", Win(saveFolder()), L"GB70_M8x20");
  inventor_->failNext("Document.SaveAs", platform::com::E_FAIL);
  EXPECT_EQ(InsertPartToIvt(), 1);
  EXPECT_EQ(MessageTexts().size(), 1u);
  EXPECT_TRUE(fs::exists(download));
}

TEST_F(InventorRoad, NamesFromOutsideStayInsideTheSaveFolder) {
  // Occurrence names that would lead out of the folder.
  const json evil = {{"type", "part"}, {"name", "Evil"}};
  const json plain = {{"type", "part"}, {"name", "Plain"}};
  const fs::path download =
      DownloadModel("Kit.iam", {{"type", "assembly"},
                                {"name", "Kit"},
                                {"occurrences", {{{"name", "..\\..\\Evil:1"}, {"document", evil}},
                                                 {{"name", "..:1"}, {"document", plain}}}}});
  WriteFiles(download, L"CustomLocal", Win(saveFolder()), L"Kit");
  EXPECT_EQ(InsertPartToIvt(), 0);
  const std::wstring folder = Win(saveFolder()) + L"\\";
  EXPECT_EQ(inventor_->savedFiles(), (std::vector<std::wstring>{folder + L"Kit\\Plain.ipt",
                                                                folder + L"Kit\\.._.._Evil.ipt", folder + L"Kit.iam"}));
  for (const auto& entry : fs::directory_iterator(root()))
    EXPECT_TRUE(entry.is_directory()) << entry.path() << " was written outside the save folder";
}

// A file name that could name a path elsewhere is refused before anything is
// copied or opened, on both ways in; the download stays.
TEST_F(InventorRoad, FileNameThatIsAPathIsRefused) {
  inventor_->newDocument(kAssembly, L"Frame", Win(assemblies()));
  for (const bool intoAssembly : {true, false}) {
    SCOPED_TRACE(intoAssembly ? "inserted" : "opened on its own");
    pu::ScriptedUser::reset();
    pu::ScriptedUser::activate();
    const fs::path download = DownloadBolt("x.stp");
    WriteFiles(download, L"CustomLocal", Win(saveFolder()), L"..\\..\\GB70");
    ChooseTarget(intoAssembly ? 1 : 0);
    EXPECT_EQ(InsertPartToIvt(), 1);
    EXPECT_EQ(MessageTexts(), std::vector<std::wstring>{L"文件名 \"..\\..\\GB70\" 含有特殊字符，无法导入！"});
    EXPECT_TRUE(fs::exists(download));
    EXPECT_TRUE(Document(L"Frame.iam")->occurrences.empty());
    EXPECT_TRUE(CallsOf("Documents.Open").empty());
    EXPECT_TRUE(CallsOf("Document.SaveAs").empty());
  }
}

TEST_F(InventorRoad, DownloadedStepAssemblyInsertedIsSavedPartByPartAndTheCopyRemoved) {
  // A STEP assembly inserted into a saved assembly: Inventor imports it as
  // a new assembly with one occurrence per part; its parts, in a folder of
  // its own, and then itself are saved beside the target, and the STEP copy
  // goes.
  inventor_->newDocument(kAssembly, L"Frame", Win(assemblies()));
  const fs::path download = downloads() / "bearing.stp";
  fs::copy_file(kvxtest::sourcePath("tools/catalogue/samples/GB_T_276_6205.stp"), download);
  WriteFiles(download, L"LocalAssembly", L"", L"Bearing_6205");
  ChooseTarget(1);

  EXPECT_EQ(InsertPartToIvt(), 0);

  const std::wstring folder = Win(assemblies()) + L"\\";
  EXPECT_EQ(inventor_->savedFiles(),
            (std::vector<std::wstring>{folder + L"Frame.iam", folder + L"Bearing_6205\\6205_ball_set.ipt",
                                       folder + L"Bearing_6205\\6205_inner_ring.ipt",
                                       folder + L"Bearing_6205\\6205_outer_ring.ipt", folder + L"Bearing_6205.iam"}));
  EXPECT_FALSE(fs::exists(assemblies() / "Bearing_6205.stp"));
  EXPECT_FALSE(fs::exists(download));
  const sim::DocumentInfo* bearing = Document(L"Bearing_6205.iam");
  ASSERT_NE(bearing, nullptr);
  EXPECT_EQ(bearing->occurrences.size(), 3u);
  EXPECT_EQ(bearing->userProperties.size(), 3u);
  EXPECT_EQ(Document(L"Frame.iam")->occurrences[0].name, L"Bearing_6205:1");
}

// An inserted assembly whose folder of parts cannot be made (a file lies at
// its name): nothing of it is saved, neither its parts nor the assembly that
// would point at them; the user is told, the download stays for another try
// and the insertion answers a failure. The file in the way stays as it was.
TEST_F(InventorRoad, InsertedAssemblyWhoseFolderOfPartsCannotBeMadeIsNotHalfSaved) {
  inventor_->newDocument(kAssembly, L"Frame", Win(assemblies()));
  const fs::path download = downloads() / "bearing.stp";
  fs::copy_file(kvxtest::sourcePath("tools/catalogue/samples/GB_T_276_6205.stp"), download);
  WriteFiles(download, L"LocalAssembly", L"", L"Bearing_6205");
  const fs::path inTheWay = assemblies() / "Bearing_6205";
  std::ofstream(inTheWay) << "a colleague's notes";
  ChooseTarget(1);

  EXPECT_EQ(InsertPartToIvt(), 1);

  const std::wstring folder = Win(assemblies()) + L"\\";
  EXPECT_EQ(MessageTexts(), std::vector<std::wstring>{L"保存文件\"" + folder + L"Bearing_6205\"失败，请用户自行保存。"});
  for (const std::wstring& saved : inventor_->savedFiles())
    EXPECT_EQ(saved.find(L"Bearing_6205"), std::wstring::npos) << U8(saved);
  EXPECT_FALSE(fs::exists(assemblies() / "Bearing_6205.iam"));
  EXPECT_TRUE(fs::exists(download));
  EXPECT_EQ(Snapshot(inTheWay), "a colleague's notes");
}

TEST_F(InventorRoad, RefusedReadOfTheAssemblysFileNameEndsTheExportWithMinusOne) {
  // Only the reads of the full file name and of the occurrences raise; one
  // that is not caught where it happens ends the export, which never lets
  // the error leave the library.
  inventor_->newDocument(kAssembly, L"Frame", Win(assemblies()));
  const fs::path download = DownloadBolt("x.stp");
  WriteFiles(download, L"LocalAssembly", L"", L"GB70_M8x20");
  inventor_->failNext("Document.FullFileName", platform::com::E_FAIL);
  ChooseTarget(1);
  EXPECT_EQ(InsertPartToIvt(), -1);
  EXPECT_TRUE(Document(L"Frame.iam")->occurrences.empty());
  EXPECT_TRUE(fs::exists(download));
}

// Different parts one after another into one assembly: each occurrence keeps
// its own part file, the first part inserted again its own.
TEST_F(InventorRoad, NoPartIsSavedOverAnother) {
  for (const NamingCase& c : NamingCases()) {
    SCOPED_TRACE(c.name);
    FreshSession();
    inventor_->newDocument(kAssembly, L"Frame", Win(assemblies()));

    WriteFiles(DownloadBolt("GB70_M8x20.stp"), L"LocalAssembly", L"", c.fileName);
    StoreNaming(UserSetPath(), 3, c);
    ChooseTarget(1);
    ASSERT_EQ(InsertPartToIvt(), 0);
    ASSERT_TRUE(clientcfg::WriteInsertJob(Job(c.second, DownloadBolt(c.secondDownload + ".stp"))));
    ChooseTarget(1);
    ASSERT_EQ(InsertPartToIvt(), 0);
    ASSERT_TRUE(clientcfg::WriteInsertJob(Job(kCapScrew, DownloadBolt("GB70_M8x20.stp"))));
    ChooseTarget(1);
    ASSERT_EQ(InsertPartToIvt(), 0);

    const sim::DocumentInfo* frame = Document(L"Frame.iam");
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->occurrences.size(), 3u);
    EXPECT_EQ(frame->occurrences[0].document, c.first + L".ipt");
    EXPECT_EQ(frame->occurrences[1].document, c.secondName + L".ipt");
    EXPECT_EQ(frame->occurrences[2].document, c.first + L".ipt");
    for (const std::wstring& name : {c.first, c.secondName}) {
      const sim::DocumentInfo* part = Document(name + L".ipt");
      ASSERT_NE(part, nullptr) << U8(name);
      EXPECT_EQ(part->fullFileName, Win(assemblies() / (name + L".ipt")));
      EXPECT_TRUE(fs::exists(assemblies() / (name + L".ipt"))) << U8(name);
    }
  }
}

// A save folder shared with other users: a file under the name the naming
// gives is taken over only when it holds this same part.
TEST_F(InventorRoad, AFileOfTheNameIsTakenOverOnlyWhenItHoldsThisPart) {
  for (const SharedFolderCase& c : SharedFolderCases()) {
    SCOPED_TRACE(c.name);
    FreshSession();
    inventor_->newDocument(kAssembly, L"Frame", Win(assemblies()));
    // Inserts the part with settings made for this insertion alone.
    const auto insert = [&](const CataloguePart& part, const std::string& download) {
      WriteFiles(DownloadBolt(download + ".stp"), L"LocalAssembly", L"", L"A-XYZ");
      ASSERT_TRUE(clientcfg::WriteInsertJob(Job(part, DownloadBolt(download + ".stp"))));
      StoreNaming(UserSetPath(), clientcfg::kCadInventor, FixedTextNaming());
      ChooseTarget(1);
      ASSERT_EQ(InsertPartToIvt(), 0);
    };
    const fs::path named = assemblies() / "A-XYZ.ipt";
    PlaceBefore(c, named, insert, [&] { std::ofstream(named) << "a part of unknown content"; });
    const std::string before = Snapshot(named);
    ASSERT_FALSE(before.empty());
    insert(kHexNut, "GB6170_M8");

    const bool reused = c.before == InFolder::ThisPart;
    const std::wstring own = reused ? L"A-XYZ.ipt" : L"GB6170_M8.ipt";
    const sim::DocumentInfo* frame = Document(L"Frame.iam");
    ASSERT_NE(frame, nullptr);
    ASSERT_FALSE(frame->occurrences.empty());
    EXPECT_EQ(frame->occurrences.back().document, own);
    EXPECT_TRUE(fs::is_regular_file(assemblies() / own));
    if (reused) {
      EXPECT_FALSE(fs::exists(assemblies() / "GB6170_M8.ipt"));
    } else {
      EXPECT_EQ(Snapshot(named), before);
    }
    EXPECT_TRUE(FilesOfExtension(assemblies(), ".stp").empty());
  }
}

// The failure situations of the road: the hint's text and code and the
// export's result.
TEST_F(InventorRoad, FailureHintsTable) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& download)> arrange;
    const wchar_t* text;
    const wchar_t* code;
    int result;
  } cases[] = {
      {"ProgID not registered",
       [](const fs::path& download) {
         clientcfg::CadInsertInfo job;
         job.CADName = L"Inventor";
         job.DownPath = Win(download);
         job.ExeIndex = kProgram;
         job.ProgID = L"Inventor.Missing";
         ASSERT_TRUE(clientcfg::WriteInsertJob(job));
       },
       L"启动Inventor失败，请重试！", L"0382", 4},
      {"program never registers",
       [this](const fs::path&) {
         sim::uninstall();
         sim::install({kProgId, L"", 3000});
         inventor_ = nullptr;
       },
       L"启动Inventor失败，请重试！", L"0383", 4},
      {"download missing when inserting",
       [this](const fs::path& download) {
         inventor_->newDocument(kAssembly, L"Frame", Win(assemblies()));
         ChooseTarget(1);
         fs::remove(download);
       },
       L"下载零件不存在，请检查！", L"0384", 6},
      {"no documents when opening on its own",
       [this](const fs::path&) { inventor_->failCall("Application.Documents", 2, platform::com::E_FAIL); },
       L"无法获取当前文档！", L"0385", 1},
      {"download Inventor cannot read, inserting",
       [this](const fs::path& download) {
         inventor_->newDocument(kAssembly, L"Frame", Win(assemblies()));
         ChooseTarget(1);
         std::ofstream(download, std::ios::trunc) << "not a model\n";
       },
       L"打开零部件失败！", L"0386", 1},
      {"model does not open on its own",
       [this](const fs::path&) { inventor_->failNext("Documents.Open", platform::com::E_FAIL); },
       L"打开零部件失败！", L"0386", 1},
      {"download missing when opening on its own", [](const fs::path& download) { fs::remove(download); },
       L"下载零件不存在！", L"0387", 6},
      {"no documents when activating the chosen assembly",
       [this](const fs::path&) {
         inventor_->newDocument(kAssembly, L"Frame", Win(assemblies()));
         ChooseTarget(1);
         inventor_->failCall("Application.Documents", 2, platform::com::E_FAIL);
       },
       L"获取Inventor文档失败！", L"0391", -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshSession();
    pu::ScriptedUser::reset();
    pu::ScriptedUser::activate();
    // The user closes the message hints.
    for (int i = 0; i < 4; ++i) pu::ScriptedUser::answerDialog({0, "CWaitDlg", {pu::DialogAction::end(1)}});
    const fs::path download = DownloadBolt("x.stp");
    WriteFiles(download, L"LocalAssembly", L"", L"GB70_M8x20");
    c.arrange(download);

    EXPECT_EQ(InsertPartToIvt(), c.result);

    std::vector<std::pair<std::wstring, std::wstring>> hints;
    for (const auto& shown : pu::ScriptedUser::shownDialogs()) {
      if (shown.className != "CWaitDlg" || !shown.texts.count(insertui::IDC_WAIT_CODE)) continue;
      const std::wstring& code = shown.texts.at(insertui::IDC_WAIT_CODE);
      if (code.empty() || code == L"Static") continue;
      hints.emplace_back(code, shown.texts.at(insertui::IDC_WAIT_TEXT));
    }
    EXPECT_EQ(hints, (std::vector<std::pair<std::wstring, std::wstring>>{{c.code, c.text}}));
  }
}

// Two different bearings whose parts have the same occurrence names, then the
// first again, into one assembly: each bearing's assembly file uses part
// files that hold its own parts, and no part file of one is saved over the
// other's.
TEST_F(InventorRoad, AssembliesWithLikeNamedPartsKeepTheirOwnPartFiles) {
  inventor_->newDocument(kAssembly, L"Frame", Win(assemblies()));
  const auto Bearing = [](const std::string& bore) {
    json occurrences = json::array();
    for (const char* ring : {"outer_ring", "inner_ring", "ball"}) {
      const json part = {{"type", "part"}, {"name", ring}, {"properties", {{{"name", "bore"}, {"value", bore}}}}};
      occurrences.push_back({{"name", std::string(ring) + ":1"}, {"document", part}});
    }
    return json{{"type", "assembly"}, {"name", "bearing"}, {"occurrences", occurrences}};
  };
  const std::pair<const char*, const char*> bearings[] = {{"6205", "25"}, {"6206", "30"}, {"6205", "25"}};
  for (const auto& [name, bore] : bearings) {
    SCOPED_TRACE(name);
    WriteFiles(DownloadModel(std::string("bearing_") + name + ".iam", Bearing(bore)), L"CustomLocal",
               Win(saveFolder()), L"BRG_" + pb::utf8ToWide(name));
    ChooseTarget(1);
    ASSERT_EQ(InsertPartToIvt(), 0);
  }
  ASSERT_EQ(Document(L"Frame.iam")->occurrences.size(), 3u);
  for (const auto& [name, bore] : bearings) {
    SCOPED_TRACE(name);
    const fs::path assembly = saveFolder() / (std::string("BRG_") + name + ".iam");
    ASSERT_TRUE(fs::exists(assembly));
    const json saved = json::parse(std::ifstream(assembly));
    ASSERT_EQ(saved["occurrences"].size(), 3u);
    for (const auto& occurrence : saved["occurrences"]) {
      SCOPED_TRACE(occurrence["name"].get<std::string>());
      ASSERT_TRUE(occurrence.contains("file"));
      const fs::path file = pb::toHostPath(pb::utf8ToWide(occurrence["file"].get<std::string>()));
      ASSERT_TRUE(fs::exists(file));
      const json part = json::parse(std::ifstream(file));
      EXPECT_EQ(part["properties"][0]["value"], bore) << file;
    }
  }
}
