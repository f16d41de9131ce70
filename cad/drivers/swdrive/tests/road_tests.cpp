// The whole road in one process: the catalogue side's job and settings
// files, the simulated SolidWorks, the export InsertPartToSw and the dialogs
// answered by the scripted user.
#include <gtest/gtest.h>

#include <functional>

#include "cad/clientcfg/cad_type.h"
#include "cad/clientcfg/part_file_name.h"
#include "cad/drivers/swdrive/swdrive.h"
#include "sw_road_fixture.h"

using namespace swtest;

namespace {

// The modelling of an older file of the part downloaded to `download`: it
// holds the part's key, as a file an earlier insertion of it saved.
std::string OlderFileOf(const fs::path& download) {
  return R"({"old":true,"key":")" +
         pb::wideToUtf8(clientcfg::PartKeyOf(kvxtest::RoadFixture::Job(kvxtest::RoadFixture::kCapScrew, L"SolidWorks",
                                                                        download, kProgram, kProgId))) +
         R"("})";
}

}  // namespace

TEST_F(SolidWorksRoad, InsertsTheDownloadAsAComponentAtTheOriginWithItsPropertiesSaved) {
  sw_->newDocument(sim::kDocAssembly, L"Frame", Win(assemblies()));
  sw_->newDocument(sim::kDocPart, L"Loose");
  sw_->newDocument(sim::kDocAssembly, L"Base", Win(assemblies()));
  const fs::path download = DownloadPart("x.sldprt");
  WriteFiles(download, L"LocalAssembly", L"", L"GB70_M8x20");
  ChooseTarget(1);  // Frame.sldasm, first of the two listed assemblies

  EXPECT_EQ(InsertPartToSw(), 0);

  EXPECT_EQ(sw_->activeDocument(), L"Frame.sldasm");
  const sim::DocumentInfo* frame = Document(L"Frame.sldasm");
  ASSERT_NE(frame, nullptr);
  const std::wstring part = Win(assemblies() / "GB70_M8x20.sldprt");
  ASSERT_EQ(frame->components.size(), 1u);
  EXPECT_EQ(frame->components[0].path, part);
  EXPECT_EQ(frame->components[0].configuration, L"");
  EXPECT_EQ(std::vector<double>({frame->components[0].x, frame->components[0].y, frame->components[0].z}),
            std::vector<double>({0, 0, 0}));
  EXPECT_TRUE(Document(L"Base.sldasm")->components.empty());
  // The part was given its properties in file order, saved and closed again;
  // the download stays.
  EXPECT_EQ(Document(L"GB70_M8x20.sldprt"), nullptr);
  EXPECT_TRUE(fs::exists(download));
  std::string text;
  ASSERT_TRUE(pb::readFile(part, text));
  const json saved = json::parse(text);
  ASSERT_EQ(saved["properties"].size(), 4u);
  EXPECT_EQ(saved["properties"][0]["name"], "材料");
  EXPECT_EQ(saved["properties"][1]["name"], "Grade");  // CusName, not DeName
  EXPECT_EQ(saved["properties"][1]["value"], "8.8");
  EXPECT_EQ(saved["properties"][2]["type"], 30);
  // Last, the part's key, by which the file is known as this part's.
  EXPECT_EQ(saved["properties"][3]["name"], "VantorPartKey");
  EXPECT_EQ(saved["properties"][3]["value"], pb::wideToUtf8(clientcfg::PartKeyOf(Job(kCapScrew, download))));
  EXPECT_EQ(saved["modelling"]["from"], "catalogue");
  EXPECT_EQ(sw_->savedFiles(), std::vector<std::wstring>{part});
  // Opened without a window of its own, switched back afterwards; the
  // application settings after each attach.
  EXPECT_EQ(CallsOf("SldWorks.DocumentVisible"),
            (std::vector<std::string>{"SldWorks.DocumentVisible(false, 1)", "SldWorks.DocumentVisible(true, 1)"}));
  const json state = json::parse(sw_->stateJson())["model"];
  EXPECT_EQ(state["settings"], (json{{"visible", true}, {"userControl", false}, {"commandInProgress", true}}));
  EXPECT_TRUE(HintCodes().empty());
}

TEST_F(SolidWorksRoad, StepDownloadIsConvertedBeforeItIsInsertedAndOnlyThenDeleted) {
  sw_->newDocument(sim::kDocAssembly, L"Frame", Win(assemblies()));
  // A part of the same base name from an earlier insertion of this part
  // (it holds the part's key) is replaced.
  const fs::path download = DownloadBolt("x.stp");
  ASSERT_TRUE(sim::writeDocumentFile(Win(saveFolder() / "GB70.sldprt"), sim::kDocPart, OlderFileOf(download)));
  WriteFiles(download, L"CustomLocal", Win(saveFolder()) + L"\\\\\\", L"GB70");
  ChooseTarget(1);

  EXPECT_EQ(InsertPartToSw(), 0);

  const std::wstring converted = Win(saveFolder() / "GB70.sldprt");
  EXPECT_FALSE(fs::exists(download));
  EXPECT_FALSE(fs::exists(saveFolder() / "GB70.stp"));
  ASSERT_TRUE(fs::exists(saveFolder() / "GB70.sldprt"));
  const sim::DocumentInfo* frame = Document(L"Frame.sldasm");
  ASSERT_EQ(frame->components.size(), 1u);
  EXPECT_EQ(frame->components[0].path, converted);
  std::string text;
  ASSERT_TRUE(pb::readFile(converted, text));
  EXPECT_FALSE(json::parse(text)["modelling"].contains("old"));
  EXPECT_EQ(CallsOf("SldWorks.LoadFile").size(), 1u);
}

TEST_F(SolidWorksRoad, StepThatDoesNotConvertKeepsTheDownloadAndReportsFailure) {
  sw_->newDocument(sim::kDocAssembly, L"Frame", Win(assemblies()));
  sw_->failCall("SldWorks.LoadFile", 0);
  const fs::path download = DownloadBolt("x.stp");
  WriteFiles(download, L"LocalAssembly", L"", L"GB70");
  ChooseTarget(1);

  EXPECT_EQ(InsertPartToSw(), 1);

  EXPECT_EQ(HintCodes(), std::vector<std::wstring>{L"0367"});
  EXPECT_TRUE(fs::exists(download));  // the part is not lost
  EXPECT_FALSE(fs::exists(assemblies() / "GB70.stp"));
  // The active assembly was not taken for the loaded file: neither saved
  // under the part's name nor deleted.
  EXPECT_TRUE(sw_->savedFiles().empty());
  EXPECT_TRUE(fs::exists(assemblies() / "Frame.sldasm"));
  EXPECT_FALSE(fs::exists(assemblies() / "GB70.sldasm"));
  EXPECT_TRUE(Document(L"Frame.sldasm")->components.empty());
}

TEST_F(SolidWorksRoad, PartThatDoesNotOpenIsReportedAndNotInserted) {
  sw_->newDocument(sim::kDocAssembly, L"Frame", Win(assemblies()));
  sw_->failCall("SldWorks.OpenDoc", 0);
  WriteFiles(DownloadPart("x.sldprt"), L"LocalAssembly", L"", L"GB70");
  ChooseTarget(1);

  EXPECT_EQ(InsertPartToSw(), 1);

  EXPECT_EQ(HintCodes(), std::vector<std::wstring>{L"0368"});
  EXPECT_TRUE(Document(L"Frame.sldasm")->components.empty());
}

TEST_F(SolidWorksRoad, UnsavedAssemblyIsSavedUnderTheNameTheUserTypes) {
  struct Case {
    const char* typed;       // "" cancels
    bool existing;           // a file of that name exists already
    int result;
    const wchar_t* code;     // the failure hint, "" none
    const char* savedAs;     // "" not saved
  } cases[] = {
      {"Frame1", false, 0, L"", "Frame1.sldasm"},
      {"Frame2.SLDASM", false, 0, L"", "Frame2.SLDASM"},
      {"Frame3.sldprt", false, 2, L"0357", ""},
      {"", false, 2, L"0356", ""},
      {"Frame5.sldasm", true, 0, L"", "Frame5.sldasm"},
  };
  int n = 0;
  for (const Case& c : cases) {
    ++n;
    sim::stop();
    sw_ = &sim::start();
    sw_->newDocument(sim::kDocAssembly, L"Assembly" + std::to_wstring(n));
    WriteFiles(DownloadPart("x.sldprt"), L"CustomLocal", Win(saveFolder()), L"P" + std::to_wstring(n));
    MarkRecords();
    if (c.existing) std::ofstream(assemblies() / c.typed) << "older";
    if (*c.typed) pu::ScriptedUser::queuePickedPath(Win(assemblies() / c.typed));
    if (c.existing) {
      // Asked before replacing: the first answer keeps the file and the
      // dialog asks again; the second replaces it.
      pu::ScriptedUser::queueMessageBoxAnswer(2);
      pu::ScriptedUser::queuePickedPath(Win(assemblies() / c.typed));
      pu::ScriptedUser::queueMessageBoxAnswer(1);
    }
    ChooseTarget(1);
    EXPECT_EQ(InsertPartToSw(), c.result) << c.typed;
    EXPECT_EQ(HintCodes(), *c.code ? std::vector<std::wstring>{c.code} : std::vector<std::wstring>{}) << c.typed;
    const sim::DocumentInfo* assembly = Document(*c.savedAs ? pb::utf8ToWide(c.savedAs) : L"Assembly" + std::to_wstring(n));
    ASSERT_NE(assembly, nullptr) << c.typed;
    if (*c.savedAs) {
      EXPECT_EQ(assembly->pathName, Win(assemblies() / c.savedAs)) << c.typed;
      EXPECT_EQ(assembly->components.size(), 1u) << c.typed;
    } else {
      EXPECT_EQ(assembly->pathName, L"") << c.typed;
      EXPECT_TRUE(assembly->components.empty()) << c.typed;
    }
    EXPECT_EQ(MessageBoxesSinceMark(), c.existing ? 2u : 0u) << c.typed;
  }
}

TEST_F(SolidWorksRoad, OpensOnItsOwnWithoutAnAssemblyReplacingAnOlderFileOfTheName) {
  sw_->newDocument(sim::kDocPart, L"Loose");
  const fs::path download = DownloadPart("x.sldprt");
  ASSERT_TRUE(sim::writeDocumentFile(Win(downloads() / "GB70.sldprt"), sim::kDocPart, OlderFileOf(download)));
  // An empty save folder: saved beside the download.
  WriteFiles(download, L"CustomLocal", L"", L"GB70");

  EXPECT_EQ(InsertPartToSw(), 0);

  EXPECT_FALSE(fs::exists(download));
  const sim::DocumentInfo* part = Document(L"GB70.sldprt");
  ASSERT_NE(part, nullptr);  // open for the user, unsaved
  EXPECT_EQ(part->properties.size(), 4u);  // the mapped ones and the part's key
  EXPECT_EQ(sw_->activeDocument(), L"GB70.sldprt");
  EXPECT_TRUE(sw_->savedFiles().empty());
  std::string text;
  ASSERT_TRUE(pb::readFile(Win(downloads() / "GB70.sldprt"), text));
  EXPECT_EQ(json::parse(text)["modelling"]["from"], "catalogue");  // the new download, not the older file
}

TEST_F(SolidWorksRoad, OpeningOnItsOwnConvertsAStepDownload) {
  const fs::path download = DownloadBolt("x.stp");
  WriteFiles(download, L"CustomLocal", Win(saveFolder()), L"GB70");

  EXPECT_EQ(InsertPartToSw(), 0);

  EXPECT_FALSE(fs::exists(download));
  EXPECT_FALSE(fs::exists(saveFolder() / "GB70.stp"));
  EXPECT_TRUE(fs::exists(saveFolder() / "GB70.sldprt"));
  EXPECT_NE(Document(L"GB70.sldprt"), nullptr);
}

TEST_F(SolidWorksRoad, OpeningOnItsOwnReportsAMissingCopyAsFailure) {
  // The save folder does not exist: the copy fails, the download stays.
  const fs::path download = DownloadPart("x.sldprt");
  WriteFiles(download, L"CustomLocal", Win(root() / "gone"), L"GB70");

  EXPECT_EQ(InsertPartToSw(), 1);

  EXPECT_EQ(HintCodes(), std::vector<std::wstring>{L"0366"});
  EXPECT_TRUE(fs::exists(download));
}

// Different parts one after another into one assembly: each component keeps
// its own part and its own file, the first part inserted again its own.
TEST_F(SolidWorksRoad, NoPartIsSavedOverAnother) {
  for (const NamingCase& c : NamingCases()) {
    SCOPED_TRACE(c.name);
    FreshSolidWorks();
    sw_->newDocument(sim::kDocAssembly, L"Frame", Win(assemblies()));

    const fs::path bolt = downloads() / "GB70_M8x20.sldprt";
    ASSERT_TRUE(sim::writeDocumentFile(Win(bolt), sim::kDocPart, R"({"part":"bolt"})"));
    WriteFiles(bolt, L"LocalAssembly", L"", c.fileName);
    StoreNaming(UserSetPath(), 1, c);
    ChooseTarget(1);
    ASSERT_EQ(InsertPartToSw(), 0);

    const fs::path second = downloads() / (c.secondDownload + ".sldprt");
    ASSERT_TRUE(sim::writeDocumentFile(Win(second), sim::kDocPart, R"({"part":"second"})"));
    ASSERT_TRUE(clientcfg::WriteInsertJob(Job(c.second, second)));
    ChooseTarget(1);
    ASSERT_EQ(InsertPartToSw(), 0);

    ASSERT_TRUE(sim::writeDocumentFile(Win(bolt), sim::kDocPart, R"({"part":"bolt"})"));
    ASSERT_TRUE(clientcfg::WriteInsertJob(Job(kCapScrew, bolt)));
    ChooseTarget(1);
    ASSERT_EQ(InsertPartToSw(), 0);

    const sim::DocumentInfo* frame = Document(L"Frame.sldasm");
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->components.size(), 3u);
    const std::pair<std::wstring, std::string> expected[] = {{c.first, "bolt"}, {c.secondName, "second"}};
    for (size_t i = 0; i < 2; ++i) {
      const std::wstring path = Win(assemblies() / (expected[i].first + L".sldprt"));
      EXPECT_EQ(frame->components[i].path, path);
      std::string text;
      ASSERT_TRUE(pb::readFile(path, text));
      EXPECT_EQ(json::parse(text)["modelling"]["part"], expected[i].second);
    }
    EXPECT_EQ(frame->components[2].path, frame->components[0].path);
  }
}

// A save folder shared with other users: a file under the name the naming
// gives is taken over only when it holds this same part.
TEST_F(SolidWorksRoad, AFileOfTheNameIsTakenOverOnlyWhenItHoldsThisPart) {
  for (const SharedFolderCase& c : SharedFolderCases()) {
    SCOPED_TRACE(c.name);
    FreshSolidWorks();
    sw_->newDocument(sim::kDocAssembly, L"Frame", Win(assemblies()));
    // Inserts the part with settings made for this insertion alone.
    const auto insert = [&](const CataloguePart& part, const std::string& download, const char* content) {
      const fs::path file = downloads() / (download + ".sldprt");
      ASSERT_TRUE(sim::writeDocumentFile(Win(file), sim::kDocPart, content));
      WriteFiles(file, L"LocalAssembly", L"", L"A-XYZ");
      ASSERT_TRUE(clientcfg::WriteInsertJob(Job(part, file)));
      StoreNaming(UserSetPath(), clientcfg::kCadSolidWorks, FixedTextNaming());
      ChooseTarget(1);
      ASSERT_EQ(InsertPartToSw(), 0);
    };
    const fs::path named = assemblies() / "A-XYZ.sldprt";
    PlaceBefore(
        c, named,
        [&](const CataloguePart& part, const std::string& download) {
          insert(part, download,
                 std::wstring_view(part.partId) == kCapScrew.partId ? R"({"part":"bolt"})" : R"({"part":"washer"})");
        },
        [&] { ASSERT_TRUE(sim::writeDocumentFile(Win(named), sim::kDocPart, R"({"part":"unknown"})")); });
    const std::string before = Snapshot(named);
    ASSERT_FALSE(before.empty());
    insert(kHexNut, "GB6170_M8", R"({"part":"washer"})");

    const bool reused = c.before == InFolder::ThisPart;
    const std::wstring own = Win(assemblies() / (reused ? "A-XYZ.sldprt" : "GB6170_M8.sldprt"));
    const sim::DocumentInfo* frame = Document(L"Frame.sldasm");
    ASSERT_NE(frame, nullptr);
    ASSERT_FALSE(frame->components.empty());
    EXPECT_EQ(frame->components.back().path, own);
    std::string after;
    ASSERT_TRUE(pb::readFile(own, after));
    EXPECT_EQ(json::parse(after)["modelling"]["part"], "washer");
    if (reused) {
      EXPECT_FALSE(fs::exists(assemblies() / "GB6170_M8.sldprt"));
    } else {
      EXPECT_EQ(Snapshot(named), before);
    }
    EXPECT_TRUE(FilesOfExtension(assemblies(), ".stp").empty());
  }
}

// A file name that could name a path elsewhere is refused before anything
// is copied or made; the download stays.
TEST_F(SolidWorksRoad, FileNameThatIsAPathIsRefused) {
  for (const std::wstring name : {L"..\\..\\GB70", L"sub/GB70", L"C:GB70"}) {
    SCOPED_TRACE(pb::wideToUtf8(name));
    pu::ScriptedUser::reset();
    pu::ScriptedUser::activate();
    const fs::path download = DownloadPart("x.sldprt");
    WriteFiles(download, L"CustomLocal", Win(saveFolder()), name);
    EXPECT_EQ(InsertPartToSw(), 1);
    EXPECT_TRUE(fs::exists(download));
    EXPECT_TRUE(fs::is_empty(saveFolder()));
    ASSERT_EQ(pu::ScriptedUser::messageBoxes().size(), 1u);
    EXPECT_EQ(pu::ScriptedUser::messageBoxes()[0].text, L"文件名 \"" + name + L"\" 含有特殊字符，无法导入！");
  }
}

// The failure situations of the road: the hint's text and code, the export's
// result, and whether the download is still there.
TEST_F(SolidWorksRoad, FailureHintsTable) {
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
         job.CADName = L"SolidWorks";
         job.DownPath = Win(download);
         job.ExeIndex = kProgram;
         job.ProgID = L"SldWorks.Missing";
         ASSERT_TRUE(clientcfg::WriteInsertJob(job));
       },
       L"启动SolidWorks失败，请重试！", L"0354", 4},
      {"program never registers",
       [this](const fs::path&) {
         sim::uninstall();
         sim::install({kProgId, 20, L"", 3000});
         sw_ = nullptr;
       },
       L"启动SolidWorks失败，请重试！", L"0355", 4},
      {"download missing",
       [this](const fs::path& download) {
         sw_->newDocument(sim::kDocAssembly, L"Frame", Win(assemblies()));
         ChooseTarget(1);
         fs::remove(download);
       },
       L"下载零件失败，请检查！", L"0364", 1},
      {"copy refused",
       [this](const fs::path& download) {
         sw_->newDocument(sim::kDocAssembly, L"Frame", Win(assemblies()));
         ChooseTarget(1);
         // A file where the save folder goes: the copy cannot be put there.
         std::ofstream(root() / "not-a-folder") << "notes";
         WriteFiles(download, L"CustomLocal", Win(root() / "not-a-folder"), L"GB70");
       },
       L"文件拷贝下载失败，请检查！", L"0363", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshSolidWorks();
    pu::ScriptedUser::reset();
    pu::ScriptedUser::activate();
    // The user closes the message hints.
    for (int i = 0; i < 4; ++i) pu::ScriptedUser::answerDialog({0, "CWaitDlg", {pu::DialogAction::end(1)}});
    const fs::path download = DownloadPart("x.sldprt");
    WriteFiles(download, L"LocalAssembly", L"", L"GB70");
    c.arrange(download);
    MarkRecords();

    EXPECT_EQ(InsertPartToSw(), c.result);

    EXPECT_EQ(HintCodes(), std::vector<std::wstring>{c.code});
    std::vector<std::wstring> texts;
    for (const auto& shown : pu::ScriptedUser::shownDialogs())
      if (shown.className == "CWaitDlg" && shown.texts.count(insertui::IDC_WAIT_CODE) &&
          shown.texts.at(insertui::IDC_WAIT_CODE) == c.code)
        texts.push_back(shown.texts.at(insertui::IDC_WAIT_TEXT));
    EXPECT_EQ(texts, std::vector<std::wstring>{c.text});
    if (std::wstring(c.code) != L"0364") {
      EXPECT_TRUE(fs::exists(download));
    }
  }
}
