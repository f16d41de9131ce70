// The add-in server and its event sinks against the simulated CAXA in this
// process: start-up in the order of its host calls and its failures, the
// application and document sinks, the unload notice, and parts dropped onto
// the scene through the data-transfer event.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cad/caxaplug/caxa_plug_addin.h"
#include "caxa_fixture.h"
#include "platform/ui/controls.h"
#include "platform/win/gui_thread.h"
#include "platform/win/window.h"

namespace {

namespace pcom = platform::com;
namespace pu = platform::ui;
namespace pw = platform::win;
using caxaplug::CCaxaPlugAddin;
using caxaplug_test::CaxaInsert;
using nlohmann::json;

// The operations of the simulation's call log, in order, that start with
// one of the prefixes.
std::vector<std::string> Operations(const std::vector<std::string>& prefixes = {}) {
  std::vector<std::string> out;
  for (const auto& c : caxasim::simulation().calls()) {
    bool wanted = prefixes.empty();
    for (const auto& p : prefixes) wanted = wanted || c.operation.rfind(p, 0) == 0;
    if (wanted) out.push_back(c.operation);
  }
  return out;
}

class CaxaAddin : public CaxaInsert {
 protected:
  void SetUp() override {
    CaxaInsert::SetUp();
    caxaplug::g_spiBaseApp = nullptr;  // the add-in sets it when it starts
    caxasim::simulation().clearCalls();
  }
  void TearDown() override {
    if (addin_) addin_->DeInitSelf();
    addin_ = nullptr;
    CaxaInsert::TearDown();
  }
  pcom::HRESULT Start() { return addin_->InitSelf(caxasim::application()); }
  static json Sinks() { return caxasim::simulation().state()["model"]["sinks"]; }
  static pcom::HRESULT Raise(const json& request) { return caxasim::raiseEvent(request); }

  pcom::ComPtr<CCaxaPlugAddin> addin_ = pcom::make<CCaxaPlugAddin>();
};

TEST_F(CaxaAddin, StartsInTheOrderOfItsHostCallsAndStopsReleasingEverything) {
  ASSERT_EQ(pcom::S_OK, Start());
  const std::vector<std::string> expected{
      "AddinSite.GetBaseApp",                                                             // the base application
      "AddinSite.GetBaseApp",        "BaseApp.Documents",                                 // application sinks
      "AddinSite.GetBaseApp",        "BaseApp.UniDataTransferMgr", "UniDataTransferMgr.RegisterFormat",
      "BaseApp.EnvironmentMgr",      "EnvironmentMgr.Environment",                        // environment 2
      "AddinSite.CreateCommand",                                                          // the command
      "BaseApp.EnvironmentMgr",      "EnvironmentMgr.Environment",                        // again
      "Environment.RibbonBar",       "Environment.CreateControlBar"};
  EXPECT_EQ(expected, Operations({"AddinSite.", "BaseApp.", "UniDataTransferMgr.", "Environment"}));
  for (const auto& c : caxasim::simulation().callsOf("EnvironmentMgr.Environment")) EXPECT_EQ(2, c.arguments["number"]);

  json m = caxasim::simulation().state()["model"];
  EXPECT_EQ(json({{"application", 1}, {"dataTransfer", 1}}), m["sinks"]);
  EXPECT_EQ(1, m["documents"][0]["sinks"]);  // the document open at start-up
  EXPECT_EQ(json::array({"Vantor2.0"}), m["formats"]);
  EXPECT_EQ(json::parse(R"([{"environment":2,"title":"Selvane工具栏"}])"), m["toolbars"]);
  ASSERT_EQ(1u, m["commands"].size());
  const json& command = m["commands"][0];
  EXPECT_EQ("联系我们a", command["uniqueName"]);
  EXPECT_EQ("启动Vantor应用中心", command["displayName"]);
  EXPECT_EQ("启动Vantor应用中心，享受更多便捷服务。", command["statusText"]);
  EXPECT_EQ("联系我们d", command["tooltip"]);
  ASSERT_EQ(2u, command["pictures"].size());
  EXPECT_EQ(238, command["pictures"][0]["resource"]);
  EXPECT_EQ(239, command["pictures"][1]["resource"]);
  // The host holds the only references to the pictures.
  EXPECT_EQ(0, command["pictures"][0]["otherReferences"]);
  EXPECT_EQ(0, command["pictures"][1]["otherReferences"]);
  EXPECT_TRUE(addin_->CommandHandler());
  EXPECT_EQ(caxasim::application(), caxaplug::g_spiBaseApp.get());
  ASSERT_TRUE(caxaplug::HiddenMessageWindow());
  EXPECT_EQ(0x457, pw::getProperty(caxaplug::HiddenMessageWindow()->GetSafeHwnd(), L"MyCADCAXAFlag"));

  // A second start changes nothing; a stop releases everything.
  const size_t calls = caxasim::simulation().calls().size();
  EXPECT_EQ(pcom::E_FAIL, Start());
  EXPECT_EQ(calls, caxasim::simulation().calls().size());
  EXPECT_EQ(pcom::S_OK, addin_->DeInitSelf());
  m = caxasim::simulation().state()["model"];
  EXPECT_EQ(json({{"application", 0}, {"dataTransfer", 0}}), m["sinks"]);
  EXPECT_EQ(0, m["documents"][0]["sinks"]);
  EXPECT_FALSE(caxaplug::HiddenMessageWindow());
  EXPECT_FALSE(caxaplug::g_spiBaseApp);
  EXPECT_FALSE(addin_->CommandHandler());
  EXPECT_FALSE(addin_->Site());
  EXPECT_EQ(0, m["commands"][0]["pictures"][0]["otherReferences"]);
  // Stopped, it can start again.
  EXPECT_EQ(pcom::S_OK, Start());
}

TEST_F(CaxaAddin, StartFailuresEndWithTheFirstFailingCallAndKeepWhatWasMade) {
  const pcom::HRESULT kRefused = pcom::hresult(0x80040154);
  struct Case {
    const char* name;
    const char* operation;
    unsigned nth;
    json error;
    pcom::HRESULT result;
    bool window, command, toolbar;
  } cases[] = {
      {"no base application", "AddinSite.GetBaseApp", 1, int32_t(kRefused), kRefused, false, false, false},
      {"documents not an array", "BaseApp.Documents", 1, "not an array", pcom::E_FAIL, false, false, false},
      {"documents refused", "BaseApp.Documents", 1, int32_t(kRefused), kRefused, false, false, false},
      {"no data-transfer manager", "BaseApp.UniDataTransferMgr", 1, int32_t(kRefused), kRefused, false, false, false},
      {"no environment", "EnvironmentMgr.Environment", 1, int32_t(kRefused), kRefused, true, false, false},
      {"command refused", "AddinSite.CreateCommand", 1, nullptr, pcom::S_OK, true, false, true},
      {"environment refused the second time", "EnvironmentMgr.Environment", 2, int32_t(kRefused), kRefused, true,
       true, false},
      {"no ribbon bar", "Environment.RibbonBar", 1, int32_t(kRefused), kRefused, true, true, false},
      {"tool bar refused", "Environment.CreateControlBar", 1, int32_t(kRefused), kRefused, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    caxasim::simulation().clearFailures();
    caxasim::simulation().clearCalls();
    caxasim::simulation().failCall(c.operation, c.nth, c.error);
    addin_ = pcom::make<CCaxaPlugAddin>();
    EXPECT_EQ(c.result, Start());
    EXPECT_EQ(c.window, caxaplug::HiddenMessageWindow() != nullptr);
    EXPECT_EQ(c.command, addin_->CommandHandler() != nullptr);
    json m = caxasim::simulation().state()["model"];
    EXPECT_EQ(c.toolbar, !m["toolbars"].empty());
    // Nothing is rolled back: the site stays, so a second start fails at once.
    EXPECT_TRUE(addin_->Site());
    EXPECT_EQ(pcom::E_FAIL, Start());
    EXPECT_EQ(pcom::S_OK, addin_->DeInitSelf());
    EXPECT_FALSE(caxaplug::HiddenMessageWindow());
    EXPECT_EQ(json({{"application", 0}, {"dataTransfer", 0}}), caxasim::simulation().state()["model"]["sinks"]);
    caxasim::reset();
    caxasim::simulation().seed({{"model", {{"documents", {{{"path", "C:\\asm.ics"}, {"active", true}}}}}}});
  }
}

TEST_F(CaxaAddin, NullSiteAndStopWithoutStart) {
  EXPECT_EQ(pcom::S_OK, addin_->DeInitSelf());
  EXPECT_TRUE(caxasim::simulation().calls().empty());
  EXPECT_EQ(pcom::E_FAIL, addin_->InitSelf(nullptr));
  EXPECT_TRUE(caxasim::simulation().calls().empty());
  EXPECT_FALSE(caxaplug::HiddenMessageWindow());
}

TEST_F(CaxaAddin, OpenDocumentsAreReadInTheFormTheArrayHoldsThem) {
  struct Case {
    const char* name;
    json seed;     // documents
    json script;   // error of BaseApp.Documents, null: none
    int sinks;     // on each document
  } cases[] = {
      {"interfaces", json::array({{{"path", "C:\\a.ics"}}, {{"path", "C:\\b.ics"}}}), nullptr, 1},
      {"no documents", json::array(), nullptr, 0},
      {"variants", json::array({{{"path", "C:\\a.ics"}}}), "variants", 1},
      {"texts", json::array({{{"path", "C:\\a.ics"}}}), "texts", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    caxasim::reset();
    caxasim::simulation().seed({{"model", {{"documents", c.seed}}}});
    if (!c.script.is_null()) caxasim::simulation().failCall("BaseApp.Documents", 0, c.script);
    addin_ = pcom::make<CCaxaPlugAddin>();
    // Start-up goes on whatever documents are open.
    EXPECT_EQ(pcom::S_OK, Start());
    json docs = caxasim::simulation().state()["model"]["documents"];
    EXPECT_EQ(c.seed.size(), docs.size());
    for (const auto& d : docs) EXPECT_EQ(c.sinks, d["sinks"]);
    EXPECT_EQ(json({{"application", 1}, {"dataTransfer", 1}}), Sinks());
    EXPECT_EQ(pcom::S_OK, addin_->DeInitSelf());
  }
}

TEST_F(CaxaAddin, ApplicationEventsKeepADocumentSinkOnEveryNewDocument) {
  ASSERT_EQ(pcom::S_OK, Start());
  EXPECT_EQ(pcom::S_OK, Raise({{"raise", "newDocument"}, {"path", "C:\\new.ics"}}));
  // Opening a part on its own opens a document, which gets a sink too.
  WritePart();
  WriteUserSet(PartFile());
  WriteBom({});
  caxaplug::CDownLoadPartProcess process;
  ASSERT_EQ(0, process.OpenDownloadedPart(Ansi(Bom()).c_str(), Ansi(UserSet()).c_str()));
  json docs = caxasim::simulation().state()["model"]["documents"];
  ASSERT_EQ(3u, docs.size());
  for (const auto& d : docs) EXPECT_EQ(1, d["sinks"]) << d["path"];
  EXPECT_EQ(3u, addin_->ApplicationSink()->DocumentSinkCount());

  // Document events and the other application events change nothing.
  const json quiet[] = {
      {{"raise", "document"}, {"document", 1}, {"id", 3}},
      {{"raise", "document"}, {"document", 1}, {"id", 7}, {"arguments", {"C:\\new.ics"}}},
      {{"raise", "document"}, {"document", 0}, {"id", 9}, {"arguments", {"C:\\asm.ics", true}}},
      {{"raise", "application"}, {"id", 3}, {"arguments", {"a", "b"}}},
      {{"raise", "application"}, {"id", 6}, {"arguments", {"c"}}},
  };
  const json before = caxasim::simulation().state()["model"];
  for (const auto& event : quiet) EXPECT_EQ(pcom::S_OK, Raise(event)) << event.dump();
  EXPECT_EQ(before, caxasim::simulation().state()["model"]);

  // Application event 2: the application sink lets go of the application;
  // later documents get no sink, the others keep theirs until the stop.
  EXPECT_EQ(pcom::S_OK, Raise({{"raise", "application"}, {"id", 2}}));
  EXPECT_EQ(0, Sinks()["application"]);
  EXPECT_EQ(pcom::S_FALSE, Raise({{"raise", "newDocument"}, {"path", "C:\\later.ics"}}));
  docs = caxasim::simulation().state()["model"]["documents"];
  EXPECT_EQ(0, docs[3]["sinks"]);
  EXPECT_EQ(1, docs[1]["sinks"]);
  ASSERT_EQ(pcom::S_OK, addin_->DeInitSelf());
  docs = caxasim::simulation().state()["model"]["documents"];
  for (const auto& d : docs) EXPECT_EQ(0, d["sinks"]);
}

TEST_F(CaxaAddin, UnloadTellsTheCatalogueWindowOnce) {
  int notices = 0;
  pw::OwnedWindow catalogue([&](pw::HWND w, pw::UINT m, pw::WPARAM wp, pw::LPARAM lp) -> pw::LRESULT {
    if (m == caxaplug::CaxaPlugUnloadedMessage && wp == 0 && lp == 0) ++notices;
    return pw::defaultWindowProc(w, m, wp, lp);
  });
  pw::setProperty(catalogue.get(), L"DeZadorazAriroveProgressFlag", 1);
  ASSERT_EQ(pcom::S_OK, Start());
  EXPECT_EQ(pcom::S_OK, addin_->DeInitSelf());
  EXPECT_EQ(pcom::S_OK, addin_->DeInitSelf());  // stopped: nothing more
  // An add-in that goes without being stopped sends nothing either.
  {
    auto other = pcom::make<CCaxaPlugAddin>();
    ASSERT_EQ(pcom::S_OK, other->InitSelf(caxasim::application()));
  }
  pw::pumpEvents(200);
  EXPECT_EQ(1, notices);
  // The one that went unstopped left its window to the module: the next
  // start replaces it and the stop takes it away.
  EXPECT_TRUE(caxaplug::HiddenMessageWindow());
  ASSERT_EQ(pcom::S_OK, Start());
  EXPECT_EQ(pcom::S_OK, addin_->DeInitSelf());
  EXPECT_FALSE(caxaplug::HiddenMessageWindow());
}

// ---- parts dropped onto the scene ----------------------------------------------

class CaxaDrop : public CaxaAddin {
 protected:
  void SetUp() override {
    CaxaAddin::SetUp();
    WritePart();
    WriteUserSet(PartFile());
    WriteBom({{L"a", L"Maker", L"V"}, {L"b", L"Grade", L"8.8"}});
    ASSERT_EQ(pcom::S_OK, Start());
    caxasim::simulation().clearCalls();
  }
  static json Drop(std::vector<int> arguments, std::vector<double> point) {
    return {{"raise", "drop"}, {"arguments", arguments}, {"point", point}};
  }
  static json Elements() { return caxasim::simulation().state()["model"]["documents"][0]["elements"]; }
};

TEST_F(CaxaDrop, ADropInsertsThePartAndMovesItToTheHitPoint) {
  EXPECT_EQ(pcom::S_OK, Raise(Drop({1, 2, 0}, {10, 20, 30})));
  json e = Elements();
  ASSERT_EQ(1u, e.size());
  EXPECT_EQ("bolt M8", e[0]["name"]);
  EXPECT_EQ(json({10.0, 20.0, 30.0}), e[0]["position"]);
  EXPECT_EQ(json::parse(R"([["Maker","V"],["Grade","8.8"]])"), e[0]["properties"]);
  EXPECT_EQ("00000000", e[0]["extensionData"][0]["saved"]);
  // The part is finished with 1 (true), not VARIANT_TRUE.
  const auto finishes = caxasim::simulation().callsOf("Element.Update");
  ASSERT_EQ(1u, finishes.size());
  EXPECT_EQ(1, finishes[0].arguments["value"]);
  // Inserted: the dropped part's file is gone, as on the message road.
  EXPECT_FALSE(platform::base::fileExists(PartFile()));
  const auto moves = caxasim::simulation().callsOf("BaseApp.CreateTranslation");
  ASSERT_EQ(1u, moves.size());
  EXPECT_EQ(json({10.0, 20.0, 30.0}), moves[0].arguments["direction"]);
  EXPECT_TRUE(caxasim::simulation().callsOf("Point.Reference").empty());

  // Onto that part: the hit point takes the hit element's position as its
  // reference, and the new part goes to the hit point all the same.
  caxasim::simulation().clearCalls();
  WritePart();
  json drop = Drop({1, 1, 7}, {-4, 5.5, 0});
  drop["hitElement"] = 0;
  EXPECT_EQ(pcom::S_OK, Raise(drop));
  e = Elements();
  ASSERT_EQ(2u, e.size());
  EXPECT_EQ(json({-4.0, 5.5, 0.0}), e[1]["position"]);
  EXPECT_EQ(json({10.0, 20.0, 30.0}), e[0]["position"]);
  const auto references = caxasim::simulation().callsOf("Point.Reference");
  ASSERT_EQ(1u, references.size());
  EXPECT_EQ(json({10.0, 20.0, 30.0}), references[0].arguments["origin"]);

  // A part dropped where it already is moves by nothing.
  caxasim::simulation().clearCalls();
  WritePart();
  EXPECT_EQ(pcom::S_OK, Raise(Drop({1, 1, 0}, {0, 0, 0})));
  EXPECT_EQ(json({0.0, 0.0, 0.0}), caxasim::simulation().callsOf("BaseApp.CreateTranslation").at(0).arguments["direction"]);
  EXPECT_EQ(json({0.0, 0.0, 0.0}), Elements()[2]["position"]);
}

TEST_F(CaxaDrop, DropsThatCannotBeDoneAnswerFailureWithoutMovingAnything) {
  struct Case {
    const char* name;
    json drop;
    const char* failing;  // a host call scripted to fail; null: none
    bool inserted;
  } cases[] = {
      {"first argument 0", Drop({0, 1, 0}, {1, 2, 3}), nullptr, false},
      {"second argument 0", Drop({1, 0, 0}, {1, 2, 3}), nullptr, false},
      {"no transfer object", [] { json d = Drop({1, 1, 0}, {1, 2, 3}); d["transfer"] = false; return d; }(), nullptr,
       false},
      {"no hit point", Drop({1, 1, 0}, {1, 2, 3}), "Transfer.HitPoint", true},
      {"no direction object", Drop({1, 1, 0}, {1, 2, 3}), "Direction.Create", true},
      {"no move maker", Drop({1, 1, 0}, {1, 2, 3}), "BaseApp.QueryMoveMaker", true},
      {"no move", Drop({1, 1, 0}, {1, 2, 3}), "BaseApp.CreateTranslation", true},
      {"no element position", Drop({1, 1, 0}, {1, 2, 3}), "Element.Position", true},
      {"insertion refused", Drop({1, 1, 0}, {1, 2, 3}), "SceneDoc.InsertPartFile", false},
  };
  size_t elements = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    caxasim::simulation().clearFailures();
    caxasim::simulation().clearCalls();
    if (c.failing) caxasim::simulation().failCall(c.failing, 0);
    WritePart();
    EXPECT_EQ(pcom::E_FAIL, Raise(c.drop));
    // The file goes once the part is in the scene, and only then.
    EXPECT_EQ(!c.inserted, platform::base::fileExists(PartFile()));
    json e = Elements();
    if (c.inserted) ++elements;
    ASSERT_EQ(elements, e.size());
    for (const auto& element : e) EXPECT_EQ(json({0.0, 0.0, 0.0}), element["position"]);
    EXPECT_TRUE(caxasim::simulation().callsOf("Element.SetPosition").empty());
  }
  EXPECT_TRUE(pu::ScriptedUser::messageBoxes().empty());
}

TEST_F(CaxaDrop, AMissingPartIsToldAndNothingMoves) {
  platform::base::deleteFile(PartFile());
  pu::ScriptedUser::queueMessageBoxAnswer(pu::IDOK);
  EXPECT_EQ(pcom::E_FAIL, Raise(Drop({1, 1, 0}, {1, 2, 3})));
  ASSERT_EQ(1u, pu::ScriptedUser::messageBoxes().size());
  EXPECT_EQ(L"CAXA提示：下载零件不存在，请检查！", pu::ScriptedUser::messageBoxes()[0].text);
  EXPECT_TRUE(Elements().empty());
  EXPECT_TRUE(caxasim::simulation().callsOf("BaseApp.CreateTranslation").empty());
  // After the stop the data-transfer sink hears nothing more.
  ASSERT_EQ(pcom::S_OK, addin_->DeInitSelf());
  WritePart();
  EXPECT_EQ(pcom::S_FALSE, Raise(Drop({1, 1, 0}, {1, 2, 3})));
  EXPECT_TRUE(Elements().empty());
}

}  // namespace
