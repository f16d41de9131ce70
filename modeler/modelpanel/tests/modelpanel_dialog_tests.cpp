// The parameter dialog edited by the scripted user and the model built from
// it, the value dialog's check, and the dialog's answers to a missing part,
// a missing model and a cancelled folder browser. "XmlPath.ini" lies beside
// the module, here the test program: each test keeps and restores it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "modeler/modelpanel/GetXmlFileDlg.h"
#include "modeler/modelpanel/resource.h"
#include "modeler/modelpanel/tests/modelpanel_test_util.h"
#include "platform/base/files.h"
#include "platform/base/module.h"
#include "platform/base/profile.h"
#include "platform/base/text.h"
#include "platform/ui/controls.h"
#include "platform/ui/list_ctrl.h"
#include "platform/ui/message_box.h"

using namespace modelpanel;
using namespace modelpanel_test;
namespace fs = std::filesystem;
namespace pb = platform::base;
namespace pc = platform::com;
namespace pu = platform::ui;
using pu::DialogAction;

namespace {

// Keeps "XmlPath.ini" beside the module and puts it back at the end.
class SettingsFile {
 public:
  SettingsFile()
      : path_(CGetXmlFileDlg::SettingsPathOf(pb::modulePathOf(reinterpret_cast<const void*>(&FormatParamValue)))) {
    had_ = pb::readFile(path_, saved_);
    pb::deleteFile(path_);
  }
  ~SettingsFile() {
    if (had_)
      pb::writeFileAtomically(path_, saved_);
    else
      pb::deleteFile(path_);
  }
  const std::wstring& path() const { return path_; }
  void write(const std::wstring& xml, const std::wstring& folder) const {
    pb::writeProfileString(L"Path", L"Xml", xml, path_);
    pb::writeProfileString(L"Path", L"SldPart", folder, path_);
  }
  std::wstring read(const wchar_t* key) const { return pb::getProfileString(L"Path", key, L"", path_); }

 private:
  std::wstring path_;
  std::string saved_;
  bool had_ = false;
};

std::string parameterValue(const fs::path& model, const std::string& name) {
  std::ifstream in(model, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  // The saved file is indented: the value follows the parameter's element.
  const size_t at = text.find("<" + name + ">");
  if (at == std::string::npos) return "";
  const size_t value = text.find("<ParameterValue>", at);
  if (value == std::string::npos) return "";
  const size_t begin = value + 16;
  return text.substr(begin, text.find('<', begin) - begin);
}

// The model builder attaches to the running program once in the life of its
// process, as it does inside SolidWorks. So the tests here share one program
// for the whole suite, as the add-in does in a user's session, and each test
// leaves it as it found it: the add-ins it connected are disconnected, its
// documents closed, the calls and scripted failures forgotten.
class DialogTest : public AddinFixture {
 protected:
  static void SetUpTestSuite() {
    installProgram();
    sw::start();
  }
  static void TearDownTestSuite() { sw::uninstall(); }
  void startProgram() override { sw::start(); }
  void endProgram() override {
    for (auto& addin : connected_) {
      sw::VARIANT_BOOL status = pc::VARIANT_FALSE;
      addin->DisconnectFromSW(&status);
    }
    connected_.clear();
    sw::Model* running = sw::running();
    if (!running) return;
    auto application = running->application().as<sw::ISldWorks>();
    for (const sw::DocumentInfo& d : running->documents())
      application->CloseDoc(pc::Bstr(d.title).get());
    running->clearFailures();
    running->clearCalls();
  }
  pc::ComPtr<CSwModeler> connect() {
    auto addin = AddinFixture::connect();
    connected_.push_back(addin);
    return addin;
  }

  void SetUp() override {
    AddinFixture::SetUp();
    fs::create_directories(driveD() / "models");
    fs::create_directories(driveD() / "parts");
    writeModel(model_, {{"Length", 30}, {"Width", 2.5}, {"Pitch", 4}}, {25, 2.5, 4});
    ASSERT_TRUE(sw::writeDocumentFile(L"D:\\parts\\Spring.SLDPRT", sw::kDocPart));
  }

  SettingsFile settings_;
  const fs::path model_ = driveD() / "models" / "Spring.xml";
  std::vector<pc::ComPtr<CSwModeler>> connected_;
};

}  // namespace

TEST_F(DialogTest, ParametersEditedByTheUserAreWrittenAndTheModelIsBuilt) {
  settings_.write(L"D:\\models\\Spring.xml", L"D:\\parts");
  const std::string pictures = dir().str() + "/pictures";
  fs::create_directories(pictures);
  pu::ScriptedUser::setPictureFolder(pictures);
  std::map<int, std::wstring> shown;
  pu::ScriptedUser::answerDialog({IDD_GETXMLFILE, "CGetXmlFileDlg",
                                  {DialogAction::doubleClickCell(IDC_PARAM_LIST, 2, 0), DialogAction::press(pu::IDOK)}});
  pu::ScriptedUser::answerDialog(
      {IDD_MODIFY, "CDlgModify", {DialogAction::type(IDC_MODIFY_VALUE, L"7"), DialogAction::press(pu::IDOK)}});
  auto addin = connect();
  std::string partPath;
  std::vector<KVXParam> params;
  ASSERT_EQ(addin->BuildFromXmlDialog(partPath, params), 1);

  // What the dialogs showed: the defaults in both columns, the edited row's
  // value in the value dialog.
  const auto records = pu::ScriptedUser::shownDialogs();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].texts.at(IDC_XML_PATH), L"D:\\models\\Spring.xml");
  EXPECT_EQ(records[0].texts.at(IDC_MODEL_FOLDER), L"D:\\parts");
  EXPECT_EQ(records[1].texts.at(IDC_MODIFY_NAME), L"Pitch");
  EXPECT_EQ(records[1].texts.at(IDC_MODIFY_VALUE), L"4");
  const auto dialogs = pu::ScriptedUser::dialogs();
  ASSERT_EQ(dialogs.size(), 2u);
  for (const auto& d : dialogs) EXPECT_TRUE(fs::exists(d.picture)) << d.className << "'s picture";
  if (const char* keep = std::getenv("KVX_KEEP_PICTURES"))
    for (const auto& d : dialogs) fs::copy_file(d.picture, fs::path(keep) / fs::path(d.picture).filename(),
                                                fs::copy_options::overwrite_existing);
  EXPECT_TRUE(pu::ScriptedUser::messageBoxes().empty());

  // The third parameter took the new value; the others their defaults.
  ASSERT_EQ(params.size(), 3u);
  EXPECT_STREQ(params[2].m_szName, "Pitch");
  EXPECT_EQ(params[2].m_dValue, 7);
  EXPECT_EQ(params[0].m_dValue, 25);
  EXPECT_EQ(parameterValue(model_, "Pitch"), "7.00000000000");
  EXPECT_EQ(parameterValue(model_, "Length"), "25.00000000000");
  EXPECT_EQ(parameterValue(model_, "Width"), "2.50000000000");
  EXPECT_EQ(partPath, "D:\\parts\\Spring.SLDPRT");
  EXPECT_EQ(settings_.read(L"SldPart"), L"D:\\parts\\");
  EXPECT_EQ(settings_.read(L"Xml"), L"D:\\models\\Spring.xml");
  // The model was built in a new part, the program's active document.
  EXPECT_EQ(model().activeDocument().rfind(L"Part", 0), 0u) << pb::wideToUtf8(model().activeDocument());
}

TEST_F(DialogTest, ListShowsDefaultsAndAnEditChangesOnlyItsRow) {
  settings_.write(L"D:\\models\\Spring.xml", L"");
  CGetXmlFileDlg dialog;
  std::vector<std::wstring> rows;
  pu::ScriptedUser::answerDialog({IDD_MODIFY, "CDlgModify",
                                  {DialogAction::type(IDC_MODIFY_VALUE, L" 7e0 "), DialogAction::press(pu::IDOK)}});
  pu::ScriptedUser::answerDialog({IDD_GETXMLFILE, "CGetXmlFileDlg",
                                  {DialogAction::doubleClickCell(IDC_PARAM_LIST, 2, 1), DialogAction::end(pu::IDCANCEL)}});
  QObject::connect(&dialog, &QDialog::finished, [&] {
    auto* list = dialog.control<pu::ListCtrl>(IDC_PARAM_LIST);
    for (int row = 0; row < list->GetItemCount(); ++row)
      rows.push_back(list->GetItemText(row, 0) + L"|" + list->GetItemText(row, 1) + L"|" + list->GetItemText(row, 2));
  });
  EXPECT_EQ(dialog.doModal(), pu::IDCANCEL);
  const std::vector<std::wstring> expected = {L"Length|25.00000000000|25.00000000000",
                                              L"Width|2.50000000000|2.50000000000",
                                              L"Pitch|4.00000000000|7.00000000000"};
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(dialog.m_vParams[2].m_dValue, 7);
  EXPECT_EQ(dialog.m_vParams[1].m_dValue, 2.5);
  // Cancel writes nothing into the model.
  EXPECT_EQ(parameterValue(model_, "Pitch"), "4.00000000000");
}

TEST_F(DialogTest, ModelChosenAfterOneWithParametersKeepsNoneOfItsValues) {
  // The dialog opens on Spring.xml (three parameters); the user then moves
  // to a model without parameters, or types a path that is no model file.
  writeModel(driveD() / "models" / "Plain.xml", {});
  ASSERT_TRUE(sw::writeDocumentFile(L"D:\\parts\\Plain.SLDPRT", sw::kDocPart));
  struct Case {
    const char* what;
    std::vector<DialogAction> actions;
    const wchar_t* picked;  // for the file browser, or null
  };
  const Case cases[] = {
      {"browsed to a model without parameters",
       {DialogAction::press(IDC_BROWSE_XML), DialogAction::press(pu::IDOK)}, L"D:\\models\\Plain.xml"},
      {"typed the path of a folder", {DialogAction::type(IDC_XML_PATH, L"D:\\models"), DialogAction::press(pu::IDOK)},
       nullptr},
  };
  auto addin = connect();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    settings_.write(L"D:\\models\\Spring.xml", L"D:\\parts");
    pu::ScriptedUser::reset();
    pu::ScriptedUser::activate();
    if (c.picked) pu::ScriptedUser::queuePickedPath(c.picked);
    pu::ScriptedUser::answerDialog({IDD_GETXMLFILE, "CGetXmlFileDlg", c.actions});
    std::string partPath;
    std::vector<KVXParam> params;
    ASSERT_EQ(addin->BuildFromXmlDialog(partPath, params), 1);
    EXPECT_TRUE(params.empty()) << params.size() << " parameters, the first " << params[0].m_szName;
    EXPECT_EQ(parameterValue(driveD() / "models" / "Plain.xml", "Length"), "");
  }
  // Spring.xml itself was not written.
  EXPECT_EQ(parameterValue(model_, "Length"), "30.00000000000");
}

TEST_F(DialogTest, ValueThatIsNoNumberIsReportedTwiceAndKeepsTheDialogOpen) {
  CDlgModify dialog(L"Pitch", 4);
  pu::ScriptedUser::answerDialog({IDD_MODIFY, "CDlgModify",
                                  {DialogAction::type(IDC_MODIFY_VALUE, L"4mm"), DialogAction::press(pu::IDOK),
                                   DialogAction::end(pu::IDCANCEL)}});
  EXPECT_EQ(dialog.doModal(), pu::IDCANCEL);
  const auto boxes = pu::ScriptedUser::messageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, L"Please enter a number.");
  EXPECT_EQ(dialog.m_dValue, 4);
}

TEST_F(DialogTest, MissingPartStillBuildsButComparesNothing) {
  settings_.write(L"D:\\models\\Spring.xml", L"D:\\elsewhere\\");
  pu::ScriptedUser::answerDialog({IDD_GETXMLFILE, "CGetXmlFileDlg", {DialogAction::press(pu::IDOK)}});
  auto addin = connect();
  EXPECT_EQ(addin->StartNotepad(), pc::S_OK);
  const auto boxes = pu::ScriptedUser::messageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, L"D:\\elsewhere\\Spring.SLDPRT零件文件不存在");
  EXPECT_EQ(model().activeDocument().rfind(L"Part", 0), 0u) << pb::wideToUtf8(model().activeDocument());
}

TEST_F(DialogTest, MissingModelOrCancelledDialogBuildsNothing) {
  auto addin = connect();
  settings_.write(L"D:\\models\\Gone.xml", L"D:\\parts");
  pu::ScriptedUser::answerDialog({IDD_GETXMLFILE, "CGetXmlFileDlg", {DialogAction::press(pu::IDOK)}});
  EXPECT_EQ(addin->StartNotepad(), pc::S_FALSE);
  auto boxes = pu::ScriptedUser::messageBoxes();
  ASSERT_EQ(boxes.size(), 2u);  // the missing part first, then the path
  EXPECT_EQ(boxes[1].text, L"路径不正确，请重新输入！");
  // A folder typed as the model path passes the existence test.
  settings_.write(L"D:\\models", L"D:\\parts");
  pu::ScriptedUser::answerDialog({IDD_GETXMLFILE, "CGetXmlFileDlg", {DialogAction::press(pu::IDOK)}});
  std::string partPath;
  std::vector<KVXParam> params;
  EXPECT_EQ(addin->BuildFromXmlDialog(partPath, params), 1);
  pu::ScriptedUser::answerDialog({IDD_GETXMLFILE, "CGetXmlFileDlg", {DialogAction::end(pu::IDCANCEL)}});
  EXPECT_EQ(addin->StartNotepad(), pc::S_FALSE);
  EXPECT_TRUE(model().documents().empty());
}

TEST_F(DialogTest, CancelledFolderBrowserStillStoresTheFolderText) {
  settings_.write(L"D:\\models\\Spring.xml", L"D:\\parts");
  pu::ScriptedUser::answerDialog({IDD_GETXMLFILE, "CGetXmlFileDlg",
                                  {DialogAction::type(IDC_MODEL_FOLDER, L"D:\\typed"),
                                   DialogAction::press(IDC_BROWSE_FOLDER), DialogAction::end(pu::IDCANCEL)}});
  CGetXmlFileDlg dialog;
  dialog.doModal();
  EXPECT_EQ(settings_.read(L"SldPart"), L"D:\\parts");  // the member, not yet the typed text
  // A picked folder is stored and shown.
  pu::ScriptedUser::queuePickedPath(L"D:\\picked");
  pu::ScriptedUser::answerDialog({IDD_GETXMLFILE, "CGetXmlFileDlg",
                                  {DialogAction::press(IDC_BROWSE_FOLDER), DialogAction::end(pu::IDCANCEL)}});
  CGetXmlFileDlg second;
  second.doModal();
  EXPECT_EQ(settings_.read(L"SldPart"), L"D:\\picked");
}

TEST_F(DialogTest, ComparisonThatCannotMeasureReportsAFailureNotDifferentVolumes) {
  settings_.write(L"D:\\models\\Spring.xml", L"D:\\parts");
  auto addin = connect();
  struct Case {
    const char* what;
    bool buildsPart;
    const wchar_t* message;
  };
  const Case cases[] = {
      // The build left no new part: the part active before is not measured.
      {"no part built", false, L"造型失败：没有生成新的零件，无法比较体积！"},
      // The part built has no mass properties (no bodies).
      {"part without volume", true, L"造型零件的体积无法计算，无法比较体积！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pu::ScriptedUser::reset();
    pu::ScriptedUser::activate();
    model().newDocument(sw::kDocPart, L"Before");
    addin->SetModelBuilder([&](const char* xml, const char* output, ShapeforgeProgress* progress) {
      if (c.buildsPart) makeSWModel(xml, output, progress);
    });
    pu::ScriptedUser::answerDialog({IDD_GETXMLFILE, "CGetXmlFileDlg", {DialogAction::press(pu::IDOK)}});
    EXPECT_EQ(addin->StartNotepad(), pc::S_FALSE);
    const auto boxes = pu::ScriptedUser::messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.message);
  }
}

TEST_F(DialogTest, BuiltModelIsComparedWithItsSourcePartDrivenToTheSameValues) {
  // The source part: a box of 10 x 10 x 10 mm whose depth is its dimension
  // "D1@Boss-Extrude1", and the map that ties the model's Length to it.
  writeModel(model_, {{"Length", 10}});
  model().newDocument(sw::kDocPart, L"Source");
  auto source = document(L"Source");
  ASSERT_TRUE(addBox(source.get(), 10, 10));
  int32_t errors = 0, warnings = 0;
  sw::VARIANT_BOOL saved = pc::VARIANT_FALSE;
  source.as<sw::IModelDoc2>()->SaveAs(pc::Bstr(L"D:\\parts\\Spring.SLDPRT").get(), 0, 1, &errors, &warnings, &saved);
  ASSERT_TRUE(saved);
  ASSERT_TRUE(host().setDimension(L"Spring.SLDPRT", L"D1@Boss-Extrude1", 8));
  std::ofstream(driveD() / "parts" / "Spring.txt") << ";\nLength\nD1@Boss-Extrude1\n";
  settings_.write(L"D:\\models\\Spring.xml", L"D:\\parts");
  auto addin = connect();

  struct Case {
    const char* what;
    double depth;  // of the part the build makes
    const wchar_t* message;
  };
  const Case cases[] = {
      {"0.5% smaller", 9.95, L"原始模型体积1000.000000,造型体积995.000000\n模型体积一致！"},
      {"5% bigger", 10.5, L"原始模型体积1000.000000,造型体积1050.000000\n模型体积不同，请确认！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pu::ScriptedUser::reset();
    pu::ScriptedUser::activate();
    // The outside library's build, and the part's geometry that the model
    // describes (the library's stand-in makes no geometry).
    addin->SetModelBuilder([&](const char* xml, const char* output, ShapeforgeProgress* progress) {
      makeSWModel(xml, output, progress);
      pc::ComPtr<pc::IDispatch> built;
      model().application().as<sw::ISldWorks>()->get_ActiveDoc(built.put());
      EXPECT_TRUE(addBox(built.get(), 10, c.depth));
    });
    pu::ScriptedUser::answerDialog({IDD_GETXMLFILE, "CGetXmlFileDlg", {DialogAction::press(pu::IDOK)}});
    EXPECT_EQ(addin->StartNotepad(), pc::S_OK);
    const auto boxes = pu::ScriptedUser::messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.message);
    // The source part's dimension took the model's value.
    double depth = 0;
    ASSERT_TRUE(host().dimension(L"Spring.SLDPRT", L"D1@Boss-Extrude1", depth));
    EXPECT_EQ(depth, 10);
    host().setDimension(L"Spring.SLDPRT", L"D1@Boss-Extrude1", 8);
  }
}

TEST_F(DialogTest, SourcePartIsRebuiltAtTheUsersValueSoOnlyAWrongBuildDiffers) {
  // The source part: a box of 10 x 10 mm, 10 mm deep, whose depth is the
  // dimension that the map ties to the model's Length. The user changes
  // Length to 12: the source part is made again 12 mm deep (1200 mm3), and
  // the built part matches it only when it was built with that value.
  writeModel(model_, {{"Length", 10}});
  model().newDocument(sw::kDocPart, L"Source");
  auto source = document(L"Source");
  ASSERT_TRUE(addBox(source.get(), 10, 10));
  int32_t errors = 0, warnings = 0;
  sw::VARIANT_BOOL saved = pc::VARIANT_FALSE;
  source.as<sw::IModelDoc2>()->SaveAs(pc::Bstr(L"D:\\parts\\Spring.SLDPRT").get(), 0, 1, &errors, &warnings, &saved);
  ASSERT_TRUE(saved);
  std::ofstream(driveD() / "parts" / "Spring.txt") << ";\nLength\nD1@Boss-Extrude1\n";
  auto addin = connect();

  struct Case {
    const char* what;
    bool usesTheValue;  // the build takes Length from the model file
    const wchar_t* message;
  };
  const Case cases[] = {
      {"built with the value given", true, L"原始模型体积1200.000000,造型体积1200.000000\n模型体积一致！"},
      {"built with the old value", false, L"原始模型体积1200.000000,造型体积1000.000000\n模型体积不同，请确认！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeModel(model_, {{"Length", 10}});
    settings_.write(L"D:\\models\\Spring.xml", L"D:\\parts");
    pu::ScriptedUser::reset();
    pu::ScriptedUser::activate();
    addin->SetModelBuilder([&](const char* xml, const char* output, ShapeforgeProgress* progress) {
      makeSWModel(xml, output, progress);
      pc::ComPtr<pc::IDispatch> built;
      model().application().as<sw::ISldWorks>()->get_ActiveDoc(built.put());
      const double depth = c.usesTheValue ? std::stod(parameterValue(model_, "Length")) : 10;
      EXPECT_TRUE(addBox(built.get(), 10, depth));
    });
    pu::ScriptedUser::answerDialog({IDD_GETXMLFILE, "CGetXmlFileDlg",
                                    {DialogAction::doubleClickCell(IDC_PARAM_LIST, 0, 0), DialogAction::press(pu::IDOK)}});
    pu::ScriptedUser::answerDialog(
        {IDD_MODIFY, "CDlgModify", {DialogAction::type(IDC_MODIFY_VALUE, L"12"), DialogAction::press(pu::IDOK)}});
    EXPECT_EQ(addin->StartNotepad(), pc::S_OK);
    const auto boxes = pu::ScriptedUser::messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.message) << pb::wideToUtf8(boxes[0].text);
  }
}

TEST_F(DialogTest, BuiltSpringIsComparedWithItsSourceByTheirRealVolumes) {
  // The source part: the spring built by the outside library from the model
  // at its default length of 30 mm, saved as the source and kept open with
  // its solid; "D1@Sweep1" stands for Length in the map, a named value seeded
  // on the part that none of its features has, so the source stays 30 mm
  // long whatever the user's length.
  const fs::path source = driveD() / "models" / "Source.xml";
  writeSpringModel(source, 30, 30);
  makeSWModel(pb::wideToGbk(L"D:\\models\\Source.xml").c_str(), "", nullptr);
  pc::ComPtr<pc::IDispatch> built;
  model().application().as<sw::ISldWorks>()->get_ActiveDoc(built.put());
  ASSERT_TRUE(built);
  int32_t errors = 0, warnings = 0;
  sw::VARIANT_BOOL saved = pc::VARIANT_FALSE;
  built.as<sw::IModelDoc2>()->SaveAs(pc::Bstr(L"D:\\parts\\Spring.SLDPRT").get(), 0, 1, &errors, &warnings,
                                     &saved);
  ASSERT_TRUE(saved);
  ASSERT_TRUE(host().setDimension(L"Spring.SLDPRT", L"D1@Sweep1", 30));
  std::ofstream(driveD() / "parts" / "Spring.txt") << ";\nLength\nD1@Sweep1\n";
  settings_.write(L"D:\\models\\Spring.xml", L"D:\\parts");
  auto addin = connect();

  struct Case {
    const char* what;
    double length;  // of the model the user builds
    bool same;
  };
  const Case cases[] = {{"the source's own length", 30, true}, {"a spring 10 mm longer", 40, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeSpringModel(model_, c.length, c.length);
    pu::ScriptedUser::reset();
    pu::ScriptedUser::activate();
    pu::ScriptedUser::answerDialog({IDD_GETXMLFILE, "CGetXmlFileDlg", {DialogAction::press(pu::IDOK)}});
    EXPECT_EQ(addin->StartNotepad(), pc::S_OK);
    const auto boxes = pu::ScriptedUser::messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    // Both volumes are the solids' own: the same spring, or one with more
    // wire.
    EXPECT_NE(boxes[0].text.find(c.same ? L"模型体积一致" : L"模型体积不同"), std::wstring::npos) << pb::wideToUtf8(boxes[0].text);
    EXPECT_EQ(boxes[0].text.find(L"原始模型体积0.000000"), std::wstring::npos);
  }
}
