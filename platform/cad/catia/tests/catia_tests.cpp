// The simulated CATIA on its own: how it starts and registers, and the
// documents it saves and opens again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/base/clock.h"
#include "platform/base/files.h"
#include "platform/base/process.h"
#include "platform/cad/catia/catia.h"
#include "platform/cad/catia/catia_interfaces.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "tests/support/testsupport.h"

namespace pb = platform::base;
namespace pc = platform::com;
namespace sim = platform::cad::catia;
using json = nlohmann::json;

namespace {

constexpr const wchar_t* kProgram = L"C:\\CAD\\CATIA\\bin\\catia.exe";

// Resolves the ProgID to its class id and asks the running-object table for it; null when the
// ProgID is not registered or no object is registered yet, so it shows whether the program has
// finished starting.
pc::ComPtr<sim::Application> Running() {
  pc::CLSID clsid;
  pc::ComPtr<pc::IUnknown> object;
  if (pc::failed(pc::clsidFromProgId(L"CATIA.Application", &clsid))) return nullptr;
  if (pc::getActiveObject(clsid, object.put()) != pc::S_OK) return nullptr;
  return object.as<sim::Application>();
}

class SimulatedCatia : public ::testing::Test {
 protected:
  // TearDown sets the clock scale back to 1 and uninstalls, so no installation or running program
  // carries over into the next test.
  void SetUp() override { pb::setClockScale(0.01); }
  void TearDown() override {
    sim::uninstall();
    pb::setClockScale(1);
  }
  // As a member, COM stays initialized from before SetUp until after TearDown.
  pc::ScopedInitialize com_;
};

}  // namespace

TEST_F(SimulatedCatia, StartsThroughItsProgramPathAfterItsDelayAndStopsAgain) {
  sim::install({L"CATIA.Application", kProgram, 2000});
  EXPECT_FALSE(Running());
  const uint32_t start = pb::tickCount();
  // The path differs from kProgram only in letter case, yet the shell open still starts the
  // program.
  EXPECT_EQ(pb::shellOpen(L"c:\\cad\\catia\\BIN\\catia.exe"), 1);
  while (!Running() && pb::tickCount() - start < 60000) pb::sleep(50);
  // The 2000 ms start-up delay is counted on the platform clock, so at least that much tick time
  // passes before registration.
  EXPECT_GE(pb::tickCount() - start, 2000u);
  ASSERT_TRUE(Running());
  EXPECT_EQ(sim::startCount(), 1);
  // Started again while it runs: still the one program.
  sim::start();
  EXPECT_EQ(sim::startCount(), 1);
  sim::stop();
  EXPECT_FALSE(Running());
  sim::uninstall();
  pc::CLSID clsid;
  // After uninstall() the ProgID no longer resolves.
  EXPECT_EQ(pc::clsidFromProgId(L"CATIA.Application", &clsid), pc::CO_E_CLASSSTRING);
}

TEST_F(SimulatedCatia, SavedProductOpensAgainWithItsTreeAndProperties) {
  kvxtest::TempDir dir;
  const std::wstring folder = pb::fromHostPath(dir.str());
  // A default Installation has an empty program path, so only start() can start the program;
  // start() also skips the delay.
  sim::install({});
  sim::Model& model = sim::start();
  model.newProduct(L"Gearbox");
  ASSERT_TRUE(model.addComponent({}, L"Drive"));
  ASSERT_TRUE(model.addComponent({L"Drive"}, L"Shaft"));
  // No product with part number "Nothing" exists under the root, so nothing is added and the call
  // answers false.
  EXPECT_FALSE(model.addComponent({L"Nothing"}, L"Lost"));

  pc::ComPtr<sim::Application> app = Running();
  pc::ComPtr<sim::Document> doc;
  ASSERT_EQ(app->get_ActiveDocument(doc.put()), pc::S_OK);
  pc::ComPtr<sim::Product> root;
  ASSERT_EQ(doc.as<sim::ProductDocument>()->get_Product(root.put()), pc::S_OK);
  // The active document is a product document, so the part-document query gives null.
  EXPECT_FALSE(doc.as<sim::PartDocument>());
  pc::ComPtr<sim::Parameters> properties;
  ASSERT_EQ(root->get_UserRefProperties(properties.put()), pc::S_OK);
  pc::Bstr name(L"材料"), value(L"45钢");
  pc::BSTR n = name.get(), v = value.get();
  pc::ComPtr<sim::Parameter> created;
  ASSERT_EQ(properties->CreateString(&n, &v, created.put()), pc::S_OK);
  pc::ComPtr<pc::IDispatch> found;
  pc::Bstr missing(L"重量");
  pc::BSTR m = missing.get();
  // A name never created answers E_FAIL rather than S_OK with a null item.
  EXPECT_EQ(properties->GetItem(&m, found.put()), pc::E_FAIL);

  // Saving needs an existing folder.
  pc::Bstr nowhere(folder + L"\\missing\\Gearbox.CATProduct"), path(folder + L"\\Gearbox.CATProduct");
  pc::BSTR p = nowhere.get();
  EXPECT_EQ(doc->SaveAs(&p), pc::E_FAIL);
  p = path.get();
  ASSERT_EQ(doc->SaveAs(&p), pc::S_OK);
  // The root's tree and properties are captured after the save and compared after reopening, to
  // show they survive the file.
  const json before = json::parse(model.stateJson())["model"]["documents"][0]["root"];
  ASSERT_EQ(doc->Close(), pc::S_OK);
  // Close removes the document from the model.
  EXPECT_TRUE(model.documents().empty());

  pc::ComPtr<sim::Documents> documents;
  ASSERT_EQ(app->get_Documents(documents.put()), pc::S_OK);
  pc::ComPtr<sim::Document> reopened;
  ASSERT_EQ(documents->Open(path.get(), reopened.put()), pc::S_OK);
  const auto docs = model.documents();
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(docs[0].fullName, folder + L"\\Gearbox.CATProduct");
  EXPECT_EQ(docs[0].folder, folder);
  EXPECT_EQ(json::parse(model.stateJson())["model"]["documents"][0]["root"], before);
  // Opening the same file again gives the open document.
  pc::ComPtr<sim::Document> again;
  ASSERT_EQ(documents->Open(path.get(), again.put()), pc::S_OK);
  // The second Open hands back the document already open, so the count stays 1.
  EXPECT_EQ(model.documents().size(), 1u);
  // A file that is neither a document of ours nor STEP is refused.
  std::ofstream(dir.path() / "notes.txt") << "text";
  pc::Bstr notes(folder + L"\\notes.txt");
  // The file exists but is neither a saved document nor STEP.
  EXPECT_EQ(documents->Open(notes.get(), again.put()), pc::E_FAIL);
}
