// The add-in inside the simulated SolidWorks of this process: registration
// and the class objects, the program loading it through its class object
// (menus, toolbar, commands invoked by name, disconnection), the event sinks
// following documents and views, and the batch build of a model folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <cmath>
#include <fstream>

#include "modeler/modelpanel/SwModeler.h"
#include "modeler/modelpanel/modelpanel_interfaces.h"
#include "modeler/modelpanel/tests/modelpanel_test_util.h"
#include "platform/base/module.h"
#include "platform/base/registry.h"
#include "platform/base/text.h"
#include "platform/base/trace.h"
#include "platform/cad/framework/cad_program.h"
#include "platform/cad/sldworks/sldworks_pmpage.h"
#include "platform/com/class_object.h"
#include "tests/support/com_outer.h"

using namespace modelpanel;
using namespace modelpanel_test;
namespace fs = std::filesystem;
namespace pb = platform::base;
namespace pc = platform::com;
namespace reg = platform::base::registry;

namespace {

using Root = pb::RegistryRoot;

std::optional<std::wstring> value(Root root, const std::wstring& key, const std::wstring& name = L"") {
  return reg::getString(root, key, name);
}

}  // namespace

TEST_F(AddinFixture, RegistersItsSixClassesAndTheAddinKey) {
  ModuleLibrary module;
  ASSERT_EQ(module.call("DllRegisterServer"), pc::S_OK);
  const std::wstring addin = L"{DBFC1126-36D1-4F9D-8049-339E9EAFF4AB}";
  EXPECT_EQ(value(Root::ClassesRoot, L"modelpanel.SwModeler.1"), L"SwModeler Class");
  EXPECT_EQ(value(Root::ClassesRoot, L"modelpanel.SwModeler\\CLSID"), addin);
  EXPECT_EQ(value(Root::ClassesRoot, L"modelpanel.SwModeler\\CurVer"), L"modelpanel.SwModeler.1");
  EXPECT_TRUE(reg::keyExists(Root::ClassesRoot, L"CLSID\\" + addin + L"\\Programmable"));
  EXPECT_EQ(value(Root::ClassesRoot, L"CLSID\\" + addin + L"\\InprocServer32", L"ThreadingModel"), L"Apartment");
  EXPECT_EQ(value(Root::ClassesRoot, L"CLSID\\" + addin + L"\\TypeLib"), L"{AD191375-4736-41EA-868B-F75DF8C8CF4F}");
  EXPECT_EQ(reg::getDword(Root::LocalMachine, L"SOFTWARE\\SolidWorks\\AddIns\\" + addin, L""), 0u);
  EXPECT_EQ(value(Root::LocalMachine, L"SOFTWARE\\SolidWorks\\AddIns\\" + addin, L"Description"),
            L"modelpanel AddIn");
  EXPECT_EQ(value(Root::LocalMachine, L"SOFTWARE\\SolidWorks\\AddIns\\" + addin, L"Title"), L"modelpanel");
  // The other classes' keys carry their interface's identifier; the page
  // class registers "PMPage" ProgIDs that its class key names otherwise.
  const std::wstring page = L"CLSID\\{034B5402-5DDD-4090-89AD-6D0EA52F3A56}";
  EXPECT_EQ(value(Root::ClassesRoot, page + L"\\ProgID"), L"modelpanel.AddinPMPage.1");
  EXPECT_EQ(value(Root::ClassesRoot, L"modelpanel.PMPage.1\\CLSID"), L"{034B5402-5DDD-4090-89AD-6D0EA52F3A56}");
  EXPECT_FALSE(reg::keyExists(Root::ClassesRoot, L"modelpanel.AddinPMPage.1"));
  EXPECT_FALSE(reg::keyExists(Root::ClassesRoot, L"modelpanel.PMPage\\CurVer"));
  EXPECT_EQ(value(Root::ClassesRoot, L"modelpanel.Part\\CLSID"), L"{56ABF706-CEA3-4053-B31C-77BF1B2D778A}");
  EXPECT_EQ(value(Root::ClassesRoot, L"modelpanel.Drawing\\CLSID"), L"{7F2F9225-DA50-449D-BB09-1A88B5F193F3}");
  EXPECT_EQ(value(Root::ClassesRoot, L"CLSID\\{6AF1051A-8F08-4513-BD05-B8C65956CDE3}\\InprocServer32",
                  L"ThreadingModel"),
            L"Apartment");

  ASSERT_EQ(module.call("DllUnregisterServer"), pc::S_OK);
  EXPECT_FALSE(reg::keyExists(Root::LocalMachine, L"SOFTWARE\\SolidWorks\\AddIns\\" + addin));
  EXPECT_FALSE(reg::keyExists(Root::ClassesRoot, L"CLSID\\" + addin));
  EXPECT_FALSE(reg::keyExists(Root::ClassesRoot, L"modelpanel.PMPage"));
  EXPECT_FALSE(reg::keyExists(Root::ClassesRoot, L"modelpanel.DocView.1"));
}

TEST_F(AddinFixture, ServesTheAddinAndThePageClassOnly) {
  ModuleLibrary module;
  const struct {
    pc::CLSID clsid;
    pc::IID iid;
    pc::HRESULT hr;
  } cases[] = {
      {CLSID_SwModeler, sw::ISwAddin::iid, pc::S_OK},
      {CLSID_AddinPMPage, IAddinPMPage::iid, pc::S_OK},
      {CLSID_AddinPMPage, sw::IPropertyManagerPage2Handler::iid, pc::S_OK},
      {CLSID_Part, IPart::iid, pc::CLASS_E_CLASSNOTAVAILABLE},
      {CLSID_DocView, IDocView::iid, pc::CLASS_E_CLASSNOTAVAILABLE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(pc::formatGuidA(c.clsid));
    pc::ComPtr<pc::IClassFactory> factory;
    ASSERT_EQ(module.getClassObject()(c.clsid, pc::IClassFactory::iid, factory.putVoid()), c.hr);
    if (c.hr != pc::S_OK) continue;
    pc::ComPtr<pc::IUnknown> object;
    EXPECT_EQ(factory->CreateInstance(nullptr, c.iid, object.putVoid()), pc::S_OK);
    EXPECT_TRUE(object);
  }
  // The add-in answers IDispatch with its own dual interface.
  pc::ComPtr<pc::IClassFactory> factory;
  module.getClassObject()(CLSID_SwModeler, pc::IClassFactory::iid, factory.putVoid());
  pc::ComPtr<pc::IDispatch> dispatch;
  ASSERT_EQ(factory->CreateInstance(nullptr, pc::IID_IDispatch, dispatch.putVoid()), pc::S_OK);
  pc::DISPID id = 0;
  EXPECT_EQ(pc::dispatchIdOf(dispatch.get(), L"DisplayPMP", &id), pc::S_OK);
  EXPECT_EQ(id, DISPID_DisplayPMP);
  // The module stays loaded while one of its objects or a class-object lock lives.
  EXPECT_EQ(module.call("DllCanUnloadNow"), pc::S_FALSE);
  dispatch.reset();
  EXPECT_EQ(module.call("DllCanUnloadNow"), pc::S_OK);
  factory->LockServer(1);
  EXPECT_EQ(module.call("DllCanUnloadNow"), pc::S_FALSE);
  factory->LockServer(0);
  EXPECT_EQ(module.call("DllCanUnloadNow"), pc::S_OK);
}

namespace {

struct IController : pc::IUnknown {
  static constexpr pc::IID iid = pc::guid("5C0F7A10-2D41-4B8E-9F0A-7D6C1E2B3A40");
  virtual int Answer() = 0;
};

// An outer object holding one of the module's objects.
class Controller final : public kvxtest::OuterObject<IController> {
 public:
  int Answer() override { return 5; }
};

}  // namespace

TEST_F(AddinFixture, EveryClassItServesCanBeCreatedAggregated) {
  ModuleLibrary module;
  const struct {
    pc::CLSID clsid;
    pc::IID iid;
  } cases[] = {{CLSID_SwModeler, sw::ISwAddin::iid}, {CLSID_AddinPMPage, sw::IPropertyManagerPage2Handler::iid}};
  for (const auto& c : cases) {
    SCOPED_TRACE(pc::formatGuidA(c.clsid));
    pc::ComPtr<pc::IClassFactory> factory;
    ASSERT_EQ(module.getClassObject()(c.clsid, pc::IClassFactory::iid, factory.putVoid()), pc::S_OK);
    auto outer = pc::make<Controller>();
    // The outer object asks for the non-delegating IUnknown, nothing else.
    pc::ComPtr<pc::IUnknown> refused;
    EXPECT_EQ(factory->CreateInstance(outer->Self(), c.iid, refused.putVoid()), pc::CLASS_E_NOAGGREGATION);
    EXPECT_FALSE(refused);
    ASSERT_EQ(factory->CreateInstance(outer->Self(), pc::IID_IUnknown, outer->inner.putVoid()), pc::S_OK);
    ASSERT_TRUE(outer->inner);
    EXPECT_NE(outer->inner.get(), outer->Self());

    // Its interface, through the outer object, answers as the outer object.
    pc::ComPtr<pc::IUnknown> part;
    ASSERT_EQ(outer->QueryInterface(c.iid, part.putVoid()), pc::S_OK);
    EXPECT_EQ(part.as<pc::IUnknown>().get(), outer->Self());
    ASSERT_TRUE(part.as<IController>());
    EXPECT_EQ(part.as<IController>()->Answer(), 5);
    EXPECT_EQ(module.call("DllCanUnloadNow"), pc::S_FALSE);
    part.reset();
    outer.reset();
    // The object went with its outer object.
    EXPECT_EQ(module.call("DllCanUnloadNow"), pc::S_OK);
  }

  // The aggregated add-in runs its commands.
  pc::ComPtr<pc::IClassFactory> factory;
  module.getClassObject()(CLSID_SwModeler, pc::IClassFactory::iid, factory.putVoid());
  auto outer = pc::make<Controller>();
  ASSERT_EQ(factory->CreateInstance(outer->Self(), pc::IID_IUnknown, outer->inner.putVoid()), pc::S_OK);
  pc::ComPtr<ISwModeler> commands;
  ASSERT_EQ(outer->QueryInterface(ISwModeler::iid, commands.putVoid()), pc::S_OK);
  int32_t status = 0;
  EXPECT_EQ(commands->ToolbarUpdate(&status), pc::S_OK);
  EXPECT_EQ(status, 1);
}

TEST_F(AddinFixture, ProgramLoadsTheAddinThroughItsClassObjectAndRunsItsCommandsByName) {
  ModuleLibrary module;
  ASSERT_EQ(module.call("DllRegisterServer"), pc::S_OK);
  sw::stop();  // the host program starts its own
  auto create = reinterpret_cast<platform::cad::CreateCadProgramFunction>(
      pb::getProcAddress(pb::loadLibrary(L"cadsim_sldworks"), platform::cad::kCreateCadProgramSymbol));
  ASSERT_TRUE(create);
  platform::cad::CadHostContext context;
  std::unique_ptr<platform::cad::CadProgram> program(create(&context));
  std::string error;
  ASSERT_TRUE(program->loadAddin(module.handle(), module.path(), error)) << error;
  sw::AddinHost host(*sw::running());

  // Menus at 3 (no document) and 5, each with the two items; one toolbar
  // whose three buttons all run StartNotepad.
  const auto menus = host.menus();
  ASSERT_EQ(menus.size(), 4u);
  for (int type = 0; type < 4; ++type) {
    EXPECT_EQ(menus[type].docType, type);
    EXPECT_EQ(menus[type].menu, L"modelpanel");
    EXPECT_EQ(menus[type].position, type == 0 ? 3 : 5);
  }
  const auto items = host.menuItems();
  ASSERT_EQ(items.size(), 8u);
  EXPECT_EQ(items[0].item, L"Notepad@modelpanel");
  EXPECT_EQ(items[0].callback, L"StartNotepad");
  EXPECT_EQ(items[0].enable, L"");
  EXPECT_EQ(items[1].item, L"AddinPMPage@modelpanel");
  EXPECT_EQ(items[1].callback, L"DisplayPMP");
  EXPECT_EQ(items[1].hint, L"Display The PropertyManagerPage");
  const auto toolbars = host.toolbars();
  ASSERT_EQ(toolbars.size(), 1u);
  EXPECT_EQ(toolbars[0].title, L"Sample toolbar title");
  EXPECT_EQ(toolbars[0].smallBitmap, 122);
  EXPECT_EQ(toolbars[0].largeBitmap, 121);
  EXPECT_EQ(toolbars[0].menuPosition, -1);
  EXPECT_EQ(toolbars[0].docTypes, 15);
  ASSERT_EQ(toolbars[0].buttons.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(toolbars[0].buttons[i].index, i);
    EXPECT_EQ(toolbars[0].buttons[i].callback, L"StartNotepad");
    EXPECT_EQ(toolbars[0].buttons[i].enable, L"ToolbarUpdate");
    EXPECT_EQ(toolbars[0].buttons[i].tip, L"Toolbar tip text");
  }
  EXPECT_EQ(host.callbackCookies(), std::vector<int32_t>{1});

  // Commands by the names the menus and buttons give.
  pc::Variant status;
  EXPECT_EQ(host.invokeCommand(L"ToolbarUpdate", &status), pc::S_OK);
  EXPECT_EQ(status.vt, pc::VT_I4);
  EXPECT_EQ(status.lVal, 1);
  EXPECT_EQ(host.invokeCommand(L"DisplayPMP"), pc::S_OK);  // an empty batch root
  EXPECT_EQ(host.invokeCommand(L"Rebuild"), pc::E_INVALIDARG);
  std::string answer;
  EXPECT_TRUE(program->runCommand("ToolbarUpdate", answer));
  EXPECT_FALSE(program->runCommand("Rebuild", answer));

  // Unloading takes the menus and the toolbar away.
  program->unloadAddin();
  EXPECT_TRUE(host.menus().empty());
  EXPECT_TRUE(host.menuItems().empty());
  EXPECT_TRUE(host.toolbars().empty());
  EXPECT_EQ(host.applicationSinkCount(), 0u);
}

TEST_F(AddinFixture, ConnectionAndDisconnectionAnswers) {
  auto addin = pc::make<CSwModeler>();
  sw::VARIANT_BOOL flag = pc::VARIANT_FALSE;
  EXPECT_EQ(addin->ConnectToSW(application(), 1, nullptr), pc::E_POINTER);
  EXPECT_EQ(addin->DisconnectFromSW(nullptr), pc::E_POINTER);
  // An application without the program's interface: nothing is attached.
  auto other = pc::make<CSwModeler>();
  EXPECT_EQ(addin->ConnectToSW(static_cast<ISwModeler*>(other.get()), 1, &flag), pc::S_OK);
  EXPECT_FALSE(addin->connected());
  EXPECT_TRUE(host().menus().empty());
  EXPECT_EQ(addin->DisconnectFromSW(&flag), pc::E_NOTIMPL);

  host().setRevision(L"17.5.2");
  EXPECT_EQ(addin->ConnectToSW(application(), 9, &flag), pc::S_OK);
  EXPECT_EQ(flag, pc::VARIANT_TRUE);
  EXPECT_EQ(addin->majorRevision(), 17);
  // A second creation adds the menus again but no second toolbar.
  const long toolbar = addin->toolbarId();
  addin->CreateMenusAndToolbar();
  EXPECT_EQ(addin->toolbarId(), toolbar);
  EXPECT_EQ(host().toolbars().size(), 1u);
  EXPECT_EQ(host().menuItems().size(), 16u);
  int32_t status = 0;
  EXPECT_EQ(addin->ToolbarUpdate(&status), pc::S_OK);
  EXPECT_EQ(status, 1);
  // A complete clean-up still answers E_NOTIMPL.
  EXPECT_EQ(addin->DisconnectFromSW(&flag), pc::E_NOTIMPL);
  EXPECT_FALSE(addin->connected());
  EXPECT_EQ(addin->toolbarId(), 0);
  EXPECT_TRUE(host().toolbars().empty());
  EXPECT_TRUE(host().menus().empty());
}

TEST_F(AddinFixture, SinksFollowDocumentsAndViewsAsTheyOpenAndClose) {
  model().newDocument(sw::kDocPart, L"Shaft");
  model().newDocument(sw::kDocAssembly, L"Gearbox");
  model().newDocument(sw::kDocDrawing, L"Sheet");
  host().setRevision(L"18.0.1");
  auto addin = connect();
  EXPECT_EQ(addin->openDocumentCount(), 3u);
  EXPECT_EQ(host().applicationSinkCount(), 1u);
  for (const wchar_t* title : {L"Shaft", L"Gearbox", L"Sheet"}) {
    SCOPED_TRACE(pb::wideToUtf8(title));
    EXPECT_EQ(host().documentSinkCount(title), 1u);
    EXPECT_EQ(host().viewSinkCount(title), 1u);
  }
  EXPECT_EQ(addin->applicationEvents().typeLibMajor(), 18);
  auto shaft = document(L"Shaft");
  ASSERT_TRUE(addin->sinkOf(shaft.get()));
  EXPECT_EQ(addin->sinkOf(shaft.get())->type(), sw::kDocPart);
  EXPECT_EQ(addin->sinkOf(shaft.get())->events().typeLibMajor(), 18);

  // A document opened later is followed through the load notification.
  model().newDocument(sw::kDocPart, L"Collar");
  EXPECT_EQ(addin->openDocumentCount(), 4u);
  EXPECT_EQ(host().documentSinkCount(L"Collar"), 1u);

  // A part with two views: closing it detaches both view sinks, then the
  // part sink, and leaves both tables without its entries.
  ASSERT_TRUE(host().addModelView(L"Shaft"));
  addin->OnDocumentLoad(L"Shaft", L"");  // already attached: nothing new
  EXPECT_EQ(addin->openDocumentCount(), 4u);
  EXPECT_EQ(host().documentSinkCount(L"Shaft"), 1u);
  EXPECT_EQ(addin->sinkOf(shaft.get())->viewCount(), 1u);  // views after the attach get no sink
  shaft.reset();

  model().newDocument(sw::kDocPart, L"Bolt");
  ASSERT_TRUE(host().addModelView(L"Bolt"));
  auto bolt = document(L"Bolt");
  // The view added after the attach: detach and attach again to cover it.
  addin->sinkOf(bolt.get())->Attach();
  EXPECT_EQ(addin->sinkOf(bolt.get())->viewCount(), 2u);
  EXPECT_EQ(host().viewSinkCount(L"Bolt"), 2u);
  ASSERT_TRUE(host().closeDocument(L"Bolt"));
  EXPECT_EQ(addin->sinkOf(bolt.get()), nullptr);
  EXPECT_EQ(addin->openDocumentCount(), 4u);
  bolt.reset();

  // Disconnection lets every sink go.
  sw::VARIANT_BOOL flag = pc::VARIANT_FALSE;
  addin->DisconnectFromSW(&flag);
  EXPECT_EQ(addin->openDocumentCount(), 0u);
  EXPECT_EQ(host().applicationSinkCount(), 0u);
  EXPECT_EQ(host().documentSinkCount(L"Gearbox"), 0u);
  EXPECT_EQ(host().viewSinkCount(L"Sheet"), 0u);
}

TEST_F(AddinFixture, LoadNotificationAttachesEveryDocumentOfThatTitleOnce) {
  auto addin = connect();
  addin->DetachAllDocuments();  // the notifications go unheard from here
  model().newDocument(sw::kDocPart, L"Spring");
  model().newDocument(sw::kDocPart, L"Spring");
  model().newDocument(sw::kDocPart, L"Washer");
  EXPECT_EQ(addin->openDocumentCount(), 0u);
  EXPECT_EQ(addin->OnDocumentLoad(L"Spring", L"D:\\ignored.sldprt"), pc::S_OK);
  EXPECT_EQ(addin->openDocumentCount(), 2u);
  addin->OnDocumentLoad(L"Spring", L"");
  EXPECT_EQ(addin->openDocumentCount(), 2u);
}

TEST_F(AddinFixture, SinksAskForTheTypeLibraryOfTheRevisionFromTen) {
  for (const auto& [revision, major] : {std::pair{L"9.2.0", 0}, {L"10.0", 10}, {L"18.1.0", 18}}) {
    SCOPED_TRACE(pb::wideToUtf8(revision));
    host().setRevision(revision);
    auto addin = connect();
    EXPECT_EQ(addin->GetEventTypeLibMajor(), major);
    EXPECT_EQ(addin->applicationEvents().typeLibMajor(), major);
    sw::VARIANT_BOOL flag = pc::VARIANT_FALSE;
    addin->DisconnectFromSW(&flag);
  }
}

TEST_F(AddinFixture, BatchBuildsUnmarkedModelsDepthFirstWithoutLoopingThroughLinks) {
  const fs::path root = driveD() / "batch";
  fs::create_directories(root / "sub");
  fs::create_directories(root / ".cache");
  for (const char* name : {"a.xml", "b.XML", "c.xml.bak", "noext", "A.Yes", "sub/d.xml", ".cache/e.xml"})
    std::ofstream(root / name) << "x";
  fs::create_directory_symlink(root, root / "sub" / "loop");
  std::vector<std::pair<std::string, std::string>> built;
  auto addin = connect();
  addin->SetModelBuilder([&](const char* model, const char* marker, ShapeforgeProgress* callback) {
    EXPECT_EQ(callback, nullptr);
    built.emplace_back(model, marker);
  });
  addin->BuildXmlFolder("D:\\batch\\");
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"D:\\batch\\sub\\d.xml", "D:\\batch\\sub\\D.Yes"},
      {"D:\\batch\\b.XML", "D:\\batch\\B.Yes"},
  };
  EXPECT_EQ(built, expected);

  // A folder whose search pattern does not fit in 260 characters is skipped.
  built.clear();
  const std::string deep(200, 'd');
  fs::create_directories(root / deep / deep);
  std::ofstream(root / deep / "f.xml") << "x";
  std::ofstream(root / deep / deep / "g.xml") << "x";
  addin->BuildXmlFolder("D:\\batch\\" + deep + "\\");
  ASSERT_EQ(built.size(), 1u);
  EXPECT_EQ(built[0].second, "D:\\batch\\" + deep + "\\F.Yes");
}

TEST_F(AddinFixture, BatchOfThreeModelsBuildsOnceThenNothing) {
  const fs::path root = driveD() / "KVXModels";
  fs::create_directories(root / "springs");
  writeModel(root / "Gear.xml", {});
  writeModel(root / "Shaft.xml", {{"Length", 20}});
  writeModel(root / "springs" / "Spring.xml", {{"Pitch", 4}});
  int builds = 0;
  auto addin = connect();
  addin->SetModelBuilder([&](const char* model, const char* marker, ShapeforgeProgress* callback) {
    ++builds;
    makeSWModel(model, marker, callback);
  });
  // The command of the second menu item.
  EXPECT_EQ(host().invokeCommand(L"DisplayPMP"), pc::S_OK);
  EXPECT_EQ(builds, 3);
  for (const char* marker : {"GEAR.Yes", "SHAFT.Yes", "springs/SPRING.Yes"}) {
    SCOPED_TRACE(marker);
    ASSERT_TRUE(fs::exists(root / marker));
    EXPECT_EQ(fs::file_size(root / marker), 0u);
  }
  // The built parts were closed again.
  EXPECT_TRUE(model().documents().empty());
  EXPECT_EQ(host().invokeCommand(L"DisplayPMP"), pc::S_OK);
  EXPECT_EQ(builds, 3);
}

TEST_F(AddinFixture, ModelThatCannotBeBuiltIsRefusedBeforeTheProgramSeesIt) {
  const fs::path root = driveD() / "KVXModels";
  fs::create_directories(root);
  std::vector<std::string> traced;
  pb::setTraceSink([&](const std::string& line) { traced.push_back(line); });
  struct Case {
    const char* what;
    double freeLength;  // of a spring of 1 mm wire, 10 mm coil and 5 turns
  } cases[] = {{"not a number", NAN}, {"below the solid length", 5}, {"beyond any part", 1e9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    traced.clear();
    writeSpringModel(root / "Spring.xml", c.freeLength, c.freeLength);
    const size_t callsBefore = model().calls().size();
    makeSWModel("D:\\KVXModels\\Spring.xml", "D:\\KVXModels\\SPRING.Yes", nullptr);
    EXPECT_EQ(model().calls().size(), callsBefore);
    EXPECT_TRUE(model().documents().empty());
    EXPECT_FALSE(fs::exists(root / "SPRING.Yes"));
    // One trace line says what was refused.
    EXPECT_TRUE(std::any_of(traced.begin(), traced.end(), [](const std::string& line) {
      return line.find("refused (FreeLength") != std::string::npos;
    }));
  }
  pb::setTraceSink(nullptr);
  // The same spring at a free length it can have is built.
  writeSpringModel(root / "Spring.xml", 30, 30);
  makeSWModel("D:\\KVXModels\\Spring.xml", "D:\\KVXModels\\SPRING.Yes", nullptr);
  EXPECT_TRUE(fs::exists(root / "SPRING.Yes"));
}

namespace {

KVXParam param(const char* name, double value) {
  KVXParam p{};
  std::snprintf(p.m_szName, sizeof p.m_szName, "%s", name);
  p.m_dValue = value;
  return p;
}

size_t callCount(sw::Model& model, const std::string& prefix) {
  size_t n = 0;
  for (const auto& call : model.calls()) n += call.rfind(prefix, 0) == 0;
  return n;
}

}  // namespace

TEST_F(AddinFixture, SourcePartDimensionsAreDrivenThroughTheMapBesideIt) {
  fs::create_directories(driveD() / "parts");
  ASSERT_TRUE(sw::writeDocumentFile(L"D:\\parts\\Spring.SLDPRT", sw::kDocPart,
                                    R"({"dimensions": {"D1@Sketch1": 10, "D2@Boss-Extrude1": 5, "D3@Sketch2": 1}})"));
  std::ofstream(driveD() / "parts" / "Spring.txt") << ";\nPitch\nD2@Boss-Extrude1\n;\nDiameter\nD1@Sketch1\n";
  auto addin = connect();
  double value = 0;

  // Every mapped parameter drives its dimension. (The parts of this
  // simulation have no volume of their own, so the result is a failure.)
  addin->GetSourcePartVolume(L"D:\\parts\\Spring.SLDPRT", {param("Diameter", 12), param("Pitch", 4.5)});
  ASSERT_TRUE(host().dimension(L"Spring.SLDPRT", L"D1@Sketch1", value));
  EXPECT_EQ(value, 12);
  ASSERT_TRUE(host().dimension(L"Spring.SLDPRT", L"D2@Boss-Extrude1", value));
  EXPECT_EQ(value, 4.5);
  // The part stays open, not saved.
  EXPECT_EQ(model().documents().size(), 1u);
  EXPECT_TRUE(model().savedFiles().empty());

  // A parameter without an entry fails the comparison and skips the rest.
  EXPECT_FALSE(addin->GetSourcePartVolume(L"D:\\parts\\Spring.SLDPRT",
                                          {param("Diameter", 20), param("Coils", 8), param("Pitch", 9)}));
  ASSERT_TRUE(host().dimension(L"Spring.SLDPRT", L"D1@Sketch1", value));
  EXPECT_EQ(value, 20);
  ASSERT_TRUE(host().dimension(L"Spring.SLDPRT", L"D2@Boss-Extrude1", value));
  EXPECT_EQ(value, 4.5);

  // A rebuild that fails fails the comparison before any dimension moves.
  model().failCall("ModelDoc.EditRebuild3", 0);
  EXPECT_FALSE(addin->GetSourcePartVolume(L"D:\\parts\\Spring.SLDPRT", {param("Diameter", 30)}));
  ASSERT_TRUE(host().dimension(L"Spring.SLDPRT", L"D1@Sketch1", value));
  EXPECT_EQ(value, 20);
  model().clearFailures();

  // Without parameters no map is read and no dimension asked for.
  model().clearCalls();
  addin->GetSourcePartVolume(L"D:\\parts\\Spring.SLDPRT", {});
  EXPECT_EQ(callCount(model(), "ModelDoc.EditRebuild3"), 1u);
  EXPECT_EQ(callCount(model(), "ModelDoc.GetPathName"), 0u);
  EXPECT_EQ(callCount(model(), "ModelDoc.Parameter"), 0u);

  // A part that cannot be opened.
  EXPECT_FALSE(addin->GetSourcePartVolume(L"D:\\parts\\Missing.SLDPRT", {}));
}
