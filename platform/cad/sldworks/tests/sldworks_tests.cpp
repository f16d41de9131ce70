// The simulated SolidWorks at document level: how it starts and registers,
// the documents it lists, saves, opens and loads from STEP, and the
// assembly's components.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/base/clock.h"
#include "platform/base/files.h"
#include "platform/base/process.h"
#include "platform/cad/sldworks/sldworks.h"
#include "platform/cad/sldworks/sldworks_interfaces.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;
namespace pb = platform::base;
namespace pc = platform::com;
namespace sim = platform::cad::sldworks;
using json = nlohmann::json;

namespace {

// The program path is given in mixed case here, and the test below starts it through an
// all-lower-case path with an upper-case extension, so the path match is expected to ignore case.
constexpr const wchar_t* kProgram = L"C:\\CAD\\SolidWorks\\SLDWORKS.exe";

// Resolves the ProgID to a class id, then looks in the running-object table, and returns null when
// either step finds nothing. getActiveObject also fails when COM is not initialised on the calling
// thread, which is why the fixture holds com_. The object found is then queried for ISldWorks
// through as().
pc::ComPtr<sim::ISldWorks> Running(const wchar_t* progId = L"SldWorks.Application") {
  pc::CLSID clsid;
  pc::ComPtr<pc::IUnknown> object;
  if (pc::failed(pc::clsidFromProgId(progId, &clsid))) return nullptr;
  if (pc::getActiveObject(clsid, object.put()) != pc::S_OK) return nullptr;
  return object.as<sim::ISldWorks>();
}

// A BSTR for one call.
struct Text {
  // Holds a BSTR only for the length of the call it is passed to. The callee does not take it, so
  // the destructor frees it.
  explicit Text(std::wstring_view text) : s(pc::allocString(text)) {}
  ~Text() { pc::freeString(s); }
  pc::BSTR s;
};

// Copies a BSTR that a call handed out through an out parameter, then frees it. A null BSTR gives
// an empty string, because stringView and freeString both accept null.
std::wstring Take(pc::BSTR s) {
  std::wstring out(pc::stringView(s));
  pc::freeString(s);
  return out;
}

class SimulatedSolidWorks : public ::testing::Test {
 protected:
  // The base clock is scaled for the simulation during each test. TearDown uninstalls first and
  // then restores scale 1, so the next test starts with nothing installed and a normal clock.
  void SetUp() override { pb::setClockScale(0.01); }
  void TearDown() override {
    sim::uninstall();
    pb::setClockScale(1);
  }
  // Gives the Windows form of a path in the test's temporary directory. Win("") gives the
  // directory itself, which the tests pass as the folder of new documents.
  std::wstring Win(const std::string& name) const { return pb::fromHostPath((dir_.path() / name).string()); }
  // OpenDoc is called with an empty configuration, and the warnings are discarded. The call is
  // expected to return S_OK even when the open is refused, so a refusal shows only through *errors
  // and a null document.
  pc::ComPtr<sim::IModelDoc2> Open(sim::ISldWorks* app, const std::wstring& path, int32_t type, int32_t* errors) {
    Text file(path), config(L"");
    int32_t warnings = 0;
    pc::ComPtr<sim::IModelDoc2> document;
    EXPECT_EQ(app->OpenDoc(file.s, type, 1, config.s, errors, &warnings, document.put()), pc::S_OK);
    return document;
  }
  // COM is initialised on the test thread for the whole test, so getActiveObject in Running can
  // succeed.
  pc::ScopedInitialize com_;
  kvxtest::TempDir dir_;
};

}  // namespace

// After shellOpen the test polls for the program, expects at least 2000 ticks to pass before it
// registers, and expects it under both ProgIDs with one start. After uninstall the versioned
// ProgID must no longer resolve.
TEST_F(SimulatedSolidWorks, StartsThroughItsProgramPathUnderBothProgIds) {
  sim::install({L"SldWorks.Application", 20, kProgram, 2000});
  EXPECT_FALSE(Running());
  const uint32_t start = pb::tickCount();
  EXPECT_EQ(pb::shellOpen(L"c:\\cad\\solidworks\\sldworks.EXE"), 1);
  while (!Running() && pb::tickCount() - start < 60000) pb::sleep(50);
  EXPECT_GE(pb::tickCount() - start, 2000u);
  ASSERT_TRUE(Running());
  EXPECT_TRUE(Running(L"SldWorks.Application.20"));
  EXPECT_EQ(sim::startCount(), 1);
  sim::uninstall();
  pc::CLSID clsid;
  EXPECT_TRUE(pc::failed(pc::clsidFromProgId(L"SldWorks.Application.20", &clsid)));
}

// Documents are listed through GetFirstDocument and GetNext in the order they were created. The
// assembly, created with a folder, gets ".sldasm" added to its title, while the two without a
// folder keep their bare titles.
TEST_F(SimulatedSolidWorks, ListsDocumentsInOrderAndActivatesByTitle) {
  sim::install({});
  sim::Model& model = sim::start();
  model.newDocument(sim::kDocAssembly, L"Gearbox", Win(""));
  model.newDocument(sim::kDocPart, L"Part1");
  model.newDocument(sim::kDocDrawing, L"Sheet");
  auto app = Running();
  ASSERT_TRUE(app);

  std::vector<std::pair<std::wstring, int32_t>> seen;
  pc::ComPtr<pc::IDispatch> document;
  app->GetFirstDocument(document.put());
  while (document) {
    auto doc = document.as<sim::IModelDoc2>();
    ASSERT_TRUE(doc);
    pc::BSTR title = nullptr;
    int32_t type = 0;
    doc->GetTitle(&title);
    doc->GetType(&type);
    seen.emplace_back(Take(title), type);
    // GetNext writes null after the last document, which ends the loop.
    document = nullptr;
    doc->GetNext(document.put());
  }
  EXPECT_EQ(seen, (std::vector<std::pair<std::wstring, int32_t>>{
                      {L"Gearbox.sldasm", sim::kDocAssembly}, {L"Part1", sim::kDocPart}, {L"Sheet", sim::kDocDrawing}}));
  // Only the assembly answers the assembly interface.
  pc::ComPtr<sim::IModelDoc2> active;
  // At this point the active document is not the assembly.
  app->get_IActiveDoc2(active.put());
  EXPECT_FALSE(active.as<sim::IAssemblyDoc>());

  struct Case {
    const wchar_t* title;
    int32_t error;
    const wchar_t* active;
  } cases[] = {{L"GEARBOX.SLDASM", 0, L"Gearbox.sldasm"}, {L"Missing.sldasm", 1, L"Gearbox.sldasm"}};
  for (const Case& c : cases) {
    Text title(c.title);
    int32_t error = -1;
    pc::ComPtr<pc::IDispatch> activated;
    app->ActivateDoc(title.s, pc::VARIANT_TRUE, &error, activated.put());
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(static_cast<bool>(activated), c.error == 0);
    EXPECT_EQ(model.activeDocument(), c.active);
  }
  active = nullptr;
  app->get_IActiveDoc2(active.put());
  EXPECT_TRUE(active.as<sim::IAssemblyDoc>());
}

TEST_F(SimulatedSolidWorks, SavesPropertiesAndComponentsAndOpensThemAgain) {
  sim::install({});
  sim::Model& model = sim::start();
  auto app = Running();
  const std::wstring part = Win("Bolt.sldprt"), assemblyPath = Win("Frame.sldasm");
  ASSERT_TRUE(sim::writeDocumentFile(part, sim::kDocPart));
  model.newDocument(sim::kDocAssembly, L"Frame", Win(""));

  int32_t errors = -1;
  auto bolt = Open(app.get(), part, sim::kDocPart, &errors);
  ASSERT_TRUE(bolt);
  EXPECT_EQ(errors, 0);
  // The property name is non-ASCII text, so wide characters must survive the save and the reload.
  Text config(L""), name(L"材料"), value(L"45");
  pc::VARIANT_BOOL added = 0;
  bolt->AddCustomInfo(config.s, name.s, sim::kCustomInfoText, value.s, &added);
  EXPECT_TRUE(added);
  // A second add of the same name keeps the first value.
  Text other(L"Q235");
  bolt->AddCustomInfo(config.s, name.s, sim::kCustomInfoText, other.s, &added);
  EXPECT_FALSE(added);
  int32_t warnings = 0;
  pc::VARIANT_BOOL saved = 0;
  bolt->Save(1, &errors, &warnings, &saved);
  EXPECT_TRUE(saved);

  model.activate(L"Frame.sldasm");
  pc::ComPtr<sim::IModelDoc2> frame;
  app->get_IActiveDoc2(frame.put());
  auto assembly = frame.as<sim::IAssemblyDoc>();
  ASSERT_TRUE(assembly);
  Text boltPath(part), missing(Win("Missing.sldprt"));
  pc::ComPtr<pc::IDispatch> component;
  assembly->AddComponent(boltPath.s, config.s, 0, 0, 0, component.put());
  EXPECT_TRUE(component);
  component = nullptr;
  // A component whose file does not exist is not added, so the reloaded assembly lists exactly one
  // component.
  assembly->AddComponent(missing.s, config.s, 0, 0, 0, component.put());
  EXPECT_FALSE(component);
  frame->Save(1, &errors, &warnings, &saved);
  EXPECT_TRUE(saved);

  // Another run of the program reads both files back.
  bolt = nullptr;
  frame = nullptr;
  assembly = nullptr;
  app = nullptr;
  sim::stop();
  sim::Model& again = sim::start();
  app = Running();
  ASSERT_TRUE(Open(app.get(), assemblyPath, sim::kDocAssembly, &errors));
  ASSERT_TRUE(Open(app.get(), part, sim::kDocPart, &errors));
  // Documents are listed in the order they were opened: the assembly first, with the bolt as its
  // only component, then the part, with its one property.
  const auto documents = again.documents();
  ASSERT_EQ(documents.size(), 2u);
  ASSERT_EQ(documents[0].components.size(), 1u);
  EXPECT_EQ(documents[0].components[0].path, part);
  ASSERT_EQ(documents[1].properties.size(), 1u);
  EXPECT_EQ(documents[1].properties[0].value, L"45");
}

TEST_F(SimulatedSolidWorks, OpenRefusesMissingForeignAndMistypedFiles) {
  sim::install({});
  sim::start();
  auto app = Running();
  ASSERT_TRUE(sim::writeDocumentFile(Win("Bolt.sldprt"), sim::kDocPart));
  // A file with the right extension but no document content must be refused as a generic error,
  // not as a missing file.
  std::ofstream(dir_.path() / "Plain.sldprt") << "not a document";
  struct Case {
    const char* file;
    int32_t type;
    int32_t error;
  } cases[] = {
      {"Missing.sldprt", sim::kDocPart, sim::kOpenFileNotFound},
      {"Plain.sldprt", sim::kDocPart, sim::kOpenGenericError},
      {"Bolt.sldprt", sim::kDocAssembly, sim::kOpenGenericError},
      {"Bolt.sldprt", sim::kDocPart, 0},
  };
  // A refused open must return no document, and only a clean open (error 0) returns one.
  for (const Case& c : cases) {
    int32_t errors = -1;
    auto document = Open(app.get(), Win(c.file), c.type, &errors);
    EXPECT_EQ(errors, c.error) << c.file;
    EXPECT_EQ(static_cast<bool>(document), c.error == 0) << c.file;
  }
}

TEST_F(SimulatedSolidWorks, LoadsStepFilesAsNewPartsOrAssemblies) {
  sim::install({});
  sim::Model& model = sim::start();
  auto app = Running();
  const std::string header = "ISO-10303-21;\nDATA;\n";
  std::ofstream(dir_.path() / "bolt.stp") << header << "#1=PRODUCT('Bolt','Bolt','',(#2));\nENDSEC;\n";
  // Two PRODUCT entries make an assembly, and one makes a part. The upper-case ".STEP" extension
  // is accepted, while a file without the STEP header, or with no file at all, is not loaded.
  std::ofstream(dir_.path() / "pair.STEP") << header << "#1=PRODUCT('A','A','',(#2));\n#5=PRODUCT('B','B','',(#2));\n";
  std::ofstream(dir_.path() / "other.stp") << "no step data";
  struct Case {
    const char* file;
    bool loaded;
    int32_t type;
  } cases[] = {{"bolt.stp", true, sim::kDocPart}, {"pair.STEP", true, sim::kDocAssembly}, {"other.stp", false, 0},
               {"absent.stp", false, 0}};
  for (const Case& c : cases) {
    Text path(Win(c.file)), arguments(L"r");
    int32_t errors = 0;
    pc::VARIANT_BOOL loaded = 0;
    app->LoadFile(path.s, arguments.s, &errors, &loaded);
    EXPECT_EQ(loaded != 0, c.loaded) << c.file;
    if (!c.loaded) continue;
    pc::ComPtr<pc::IDispatch> active;
    app->get_ActiveDoc(active.put());
    auto document = active.as<sim::IModelDoc2>();
    ASSERT_TRUE(document);
    int32_t type = 0;
    pc::BSTR pathName = nullptr;
    document->GetType(&type);
    document->GetPathName(&pathName);
    EXPECT_EQ(type, c.type) << c.file;
    EXPECT_EQ(Take(pathName), L"") << c.file;  // not saved yet
  }
  // Only the two loaded files add documents.
  EXPECT_EQ(model.documents().size(), 2u);
}

TEST_F(SimulatedSolidWorks, SavingAsAnotherTypeOrAScriptedFailureReportsAnError) {
  sim::install({});
  sim::Model& model = sim::start();
  model.newDocument(sim::kDocPart, L"Part1");
  auto app = Running();
  pc::ComPtr<sim::IModelDoc2> part;
  app->get_IActiveDoc2(part.put());
  // Of the cases, the assembly extension is refused for a part, and the scripted failure refuses
  // the second call. Only the third save succeeds, and both savedFiles and the active title take
  // the file name with its case as given.
  model.failCall("ModelDoc.SaveAs", 2);
  struct Case {
    const char* file;
    bool saved;
  } cases[] = {{"Part1.sldasm", false}, {"Part1.sldprt", false}, {"Part1.SLDPRT", true}};
  for (const Case& c : cases) {
    Text path(Win(c.file));
    int32_t errors = -1, warnings = 0;
    pc::VARIANT_BOOL saved = 0;
    part->SaveAs(path.s, 0, 1, &errors, &warnings, &saved);
    EXPECT_EQ(saved != 0, c.saved) << c.file;
    EXPECT_EQ(errors == 0, c.saved) << c.file;
  }
  EXPECT_EQ(model.savedFiles(), std::vector<std::wstring>{Win("Part1.SLDPRT")});
  EXPECT_EQ(model.activeDocument(), L"Part1.SLDPRT");
}

TEST_F(SimulatedSolidWorks, DocumentsOfAHiddenTypeOpenWithoutBecomingActive) {
  sim::install({});
  sim::Model& model = sim::start();
  model.newDocument(sim::kDocAssembly, L"Frame", Win(""));
  ASSERT_TRUE(sim::writeDocumentFile(Win("Bolt.sldprt"), sim::kDocPart));
  auto app = Running();
  // Hiding parts lets an opened part load without taking over the active document, which stays the
  // assembly.
  app->DocumentVisible(pc::VARIANT_FALSE, sim::kDocPart);
  int32_t errors = 0;
  ASSERT_TRUE(Open(app.get(), Win("Bolt.sldprt"), sim::kDocPart, &errors));
  EXPECT_EQ(model.activeDocument(), L"Frame.sldasm");
  Text name(Win("Bolt.sldprt"));
  // CloseDoc takes the full path of the document.
  app->CloseDoc(name.s);
  EXPECT_EQ(model.documents().size(), 1u);
  app->put_Visible(pc::VARIANT_TRUE);
  app->put_UserControl(pc::VARIANT_FALSE);
  // The state JSON reflects the two settings just put, and commandInProgress is null because no
  // command was started. documentVisible is keyed by the document type as text.
  const json state = json::parse(model.stateJson())["model"];
  EXPECT_EQ(state["settings"]["visible"], true);
  EXPECT_EQ(state["settings"]["userControl"], false);
  EXPECT_TRUE(state["settings"]["commandInProgress"].is_null());
  EXPECT_EQ(state["documentVisible"]["1"], false);
}
