// caxaplug against the simulated CAXA in this process: the part data object,
// the scene insertion and opening of a downloaded part, and the insert
// handling of the message window with the dialogs answered by the scripted
// user.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "cad/caxaplug/caxa_addin_dlg.h"
#include "cad/caxaplug/caxa_plug_edo.h"
#include "cad/caxaplug/download_part_process.h"
#include "cad/clientcfg/user_settings.h"
#include "cad/clientcfg/working_copy.h"
#include "cad/insertui/insert_dlg.h"
#include "cad/insertui/setting_dlg.h"
#include "cad/clientcfg/insert_job.h"
#include "caxa_fixture.h"
#include "platform/base/files.h"
#include "platform/cad/caxa/caxasim.h"
#include "platform/com/class_object.h"
#include "platform/com/stream.h"
#include "platform/base/text.h"
#include "platform/ui/scripted_user.h"
#include "tests/support/cad_road.h"

namespace {

namespace pcom = platform::com;
namespace pu = platform::ui;
using caxaplug::CCaxaPlugEDO;
using caxaplug::ICaxaPlugEDO;
using caxaplug_test::CaxaInsert;
using nlohmann::json;

// Gets the object's IPersistStream, saves it into a fresh memory stream and returns every byte
// written; the Seek back to offset 0 lets readToEnd start at the first saved byte rather than at
// the end where Save left the position.
std::vector<uint8_t> saved(ICaxaPlugEDO* edo) {
  auto persist = pcom::ComPtr<ICaxaPlugEDO>(edo).as<pcom::IPersistStream>();
  auto stream = pcom::createMemoryStream();
  EXPECT_EQ(pcom::S_OK, persist->Save(stream.get(), 1));
  stream->Seek(0, pcom::STREAM_SEEK_SET, nullptr);
  return pcom::readToEnd(stream.get());
}

// The id is stored as a 32-bit two's-complement little-endian value: the default -1 is FF FF FF
// FF, and 1234 = 0x000004D2 is written low byte first as D2 04 00 00.
TEST(CaxaPlugEDO, PartIdIsSavedAsFourLittleEndianBytes) {
  auto edo = pcom::make<CCaxaPlugEDO>().as<ICaxaPlugEDO>();
  int32_t id = 0;
  ASSERT_EQ(pcom::S_OK, edo->GetPartID(&id));
  EXPECT_EQ(-1, id);
  EXPECT_EQ(std::vector<uint8_t>({0xFF, 0xFF, 0xFF, 0xFF}), saved(edo.get()));

  int32_t value = 1234;
  // The id is set before the other setters run, so the checks further down show that those calls
  // leave it at 1234.
  ASSERT_EQ(pcom::S_OK, edo->SetPartID(&value));
  // Calls that store nothing leave the id and their outputs alone.
  int32_t product = 77, untouched = 55;
  pcom::BSTR text = nullptr;
  EXPECT_EQ(pcom::S_OK, edo->SetProductID(&product));
  EXPECT_EQ(pcom::S_OK, edo->SetPartIDStr(nullptr));
  EXPECT_EQ(pcom::S_OK, edo->SetConfigID(nullptr));
  // GetProdectID is called with 55 already in its output, so the later check can show that the
  // call writes nothing there.
  EXPECT_EQ(pcom::S_OK, edo->GetProdectID(&untouched));
  EXPECT_EQ(pcom::S_OK, edo->GetPartIDStr(&text));
  EXPECT_EQ(pcom::S_OK, edo->GetConfigID(&text));
  EXPECT_EQ(55, untouched);
  EXPECT_EQ(nullptr, text);
  // The return value is ignored here because the first GetPartID call in this test already
  // asserted S_OK.
  edo->GetPartID(&id);
  EXPECT_EQ(1234, id);
  EXPECT_EQ(std::vector<uint8_t>({0xD2, 0x04, 0x00, 0x00}), saved(edo.get()));

  // Loading the saved bytes into another object gives the id back.
  auto other = pcom::make<CCaxaPlugEDO>().as<pcom::IPersistStream>();
  // The stream is built from the four bytes saved above, so Load has to reverse the little-endian
  // layout to get 1234 back.
  auto stream = pcom::createMemoryStream({0xD2, 0x04, 0x00, 0x00});
  EXPECT_EQ(pcom::S_OK, other->Load(stream.get()));
  other.as<ICaxaPlugEDO>()->GetPartID(&id);
  EXPECT_EQ(1234, id);
}

// Both cases hold fewer than the four bytes an id takes; Load must fail and must not partly
// overwrite the default id.
TEST(CaxaPlugEDO, ShortStreamsAndNullPointersAreReported) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {{"empty", {}}, {"three bytes", {1, 2, 3}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto edo = pcom::make<CCaxaPlugEDO>();
    auto stream = pcom::createMemoryStream(c.bytes);
    // Only failure is checked, not a particular HRESULT, so any failing code passes.
    EXPECT_TRUE(pcom::failed(edo->Load(stream.get())));
    int32_t id = 0;
    edo->GetPartID(&id);
    EXPECT_EQ(-1, id);  // unchanged
  }
  // A stream that refuses writes: the failure reaches the caller.
  std::vector<uint8_t> bytes(2);
  // The view wraps a fixed two-byte buffer, which gives Save a stream that cannot take the
  // four-byte id.
  auto readOnly = pcom::createMemoryStreamView(bytes);
  EXPECT_TRUE(pcom::failed(pcom::make<CCaxaPlugEDO>()->Save(readOnly.get(), 0)));

  auto edo = pcom::make<CCaxaPlugEDO>();
  int32_t type = 3;
  // A null input to a setter gives E_FAIL, while a null output pointer, stream or load target
  // gives E_POINTER; a caller that checks for one code will miss the other.
  EXPECT_EQ(pcom::E_FAIL, edo->SetPartID(nullptr));
  EXPECT_EQ(pcom::E_FAIL, edo->SetType(nullptr));
  EXPECT_EQ(pcom::S_OK, edo->SetType(&type));
  EXPECT_EQ(pcom::E_POINTER, edo->GetPartID(nullptr));
  EXPECT_EQ(pcom::E_POINTER, edo->Load(nullptr));
  EXPECT_EQ(pcom::E_POINTER, edo->Save(nullptr, 1));
  // IsDirty answers S_OK on a fresh object that has had no setter called.
  EXPECT_EQ(pcom::S_OK, edo->IsDirty());
  // GetSizeMax is not implemented, so callers cannot size a buffer before Save.
  EXPECT_EQ(pcom::E_NOTIMPL, edo->GetSizeMax(nullptr));
  pcom::CLSID clsid;
  EXPECT_EQ(pcom::S_OK, edo->GetClassID(&clsid));
  EXPECT_EQ(caxaplug::CLSID_CaxaPlugEDO, clsid);
}

// Each interface the object exposes must give back the same IUnknown pointer as the object itself,
// because COM compares identity through IUnknown.
TEST(CaxaPlugEDO, AnswersEveryInterfaceAsOneObjectWithTheShellsTexts) {
  auto edo = pcom::make<CCaxaPlugEDO>();
  pcom::ComPtr<pcom::IUnknown> identity;
  edo->QueryInterface(pcom::IID_IUnknown, identity.putVoid());
  for (const pcom::IID& iid : {ICaxaPlugEDO::iid, pcom::IPersistStream::iid, caxasim::IZEDOInteractionCallback::iid,
                               caxasim::IZEDOMouseCallback::iid, caxasim::IZEDORenderCallback::iid,
                               caxasim::IZEDOHittestCallback::iid, caxasim::IZExtensionDataObject::iid}) {
    SCOPED_TRACE(pcom::formatGuidA(iid));
    pcom::ComPtr<pcom::IUnknown> face, back;
    ASSERT_EQ(pcom::S_OK, edo->QueryInterface(iid, face.putVoid()));
    face->QueryInterface(pcom::IID_IUnknown, back.putVoid());
    EXPECT_EQ(identity, back);
  }
  auto shell = edo.as<caxasim::IZExtensionDataObject>();
  ASSERT_TRUE(shell);
  pcom::Bstr author, name, description;
  shell->get_Author(author.put());
  shell->get_Name(name.put());
  shell->get_Description(description.put());
  // Only the author text is filled in; name and description come back as empty strings rather than
  // null, and get_Version answers E_NOTIMPL before it looks at its null argument.
  EXPECT_EQ(L"IronCAD R&D", std::wstring(author.view()));
  EXPECT_EQ(L"", std::wstring(name.view()));
  EXPECT_EQ(L"", std::wstring(description.view()));
  EXPECT_EQ(pcom::E_NOTIMPL, shell->get_Version(nullptr));
}

// The user settings name the part "bolt M8 " with a trailing blank, and the mapping lists Zeta,
// Alpha, Mid; the properties must keep that order and must not be sorted.
TEST_F(CaxaInsert, InsertNamesTheElementAttachesTheObjectAndWritesPropertiesInMappingOrder) {
  WritePart();
  WriteUserSet(PartFile(), L"bolt M8 ");
  WriteBom({{L"a", L"Zeta", L"1"}, {L"b", L"Alpha", L"钢"}, {L"c", L"Mid", L""}});
  caxaplug::CDownLoadPartProcess process;
  process.SetDownloadedFile(PartFile());
  // Ansi turns the wide paths into the narrow strings this API takes; 0 means the part was
  // inserted.
  ASSERT_EQ(0, process.InsertDownloadedPart(Ansi(Bom()).c_str(), Ansi(UserSet()).c_str()));

  json doc = model()["documents"][0];
  ASSERT_EQ(1u, doc["elements"].size());
  json e = doc["elements"][0];
  EXPECT_EQ("bolt M8", e["name"]);  // the reader drops the trailing blank
  EXPECT_EQ(json::parse(R"([["Zeta","1"],["Alpha","钢"],["Mid",""]])"), e["properties"]);
  ASSERT_EQ(1u, e["extensionData"].size());
  EXPECT_EQ("{D68FB801-C8A3-40F2-A5A1-21121E4447FD}", e["extensionData"][0]["clsid"]);
  // "saved" holds the object's persisted bytes in hex, so eight zeros are the four little-endian
  // bytes of part id 0.
  EXPECT_EQ("00000000", e["extensionData"][0]["saved"]);  // SetPartID(0)
  EXPECT_TRUE(e["finished"]);
  // After a successful insert the job's download is deleted and the cache folder holds no copy of
  // the mapping.
  EXPECT_FALSE(partExists());
  EXPECT_EQ(0, copiesInCache());
  EXPECT_TRUE(process.GetInsertedPart());
}

// The job's download is matched without regard to case, so "BOLT.ICS" still counts as the job's
// file; an empty download or a different file leaves the job's file in place.
TEST_F(CaxaInsert, OnlyTheJobsDownloadIsEverDeleted) {
  WritePart();
  WriteUserSet(PartFile());
  WriteBom({});
  struct Case {
    const char* name;
    std::wstring downloaded;
    bool deleted;
  } cases[] = {
      {"the job's file, other case", DownloadDir() + L"\\BOLT.ICS", true},
      {"no job", L"", false},
      {"another file", DownloadDir() + L"\\other.ics", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WritePart();
    // For the case with a different file, that file is created so the insert has something to read
    // while the job's own part must survive.
    if (!c.downloaded.empty() && !c.deleted) WritePlain(c.downloaded, "x");
    caxaplug::CDownLoadPartProcess process;
    process.SetDownloadedFile(c.downloaded);
    EXPECT_EQ(0, process.InsertDownloadedPart(Ansi(Bom()).c_str(), Ansi(UserSet()).c_str()));
    // partExists looks only at the job's own download, so it must still be there in every case
    // that is not deleted.
    EXPECT_EQ(!c.deleted, partExists());
  }
}

TEST_F(CaxaInsert, OpenOnItsOwnMakesADocumentOfThePart) {
  WritePart();
  WriteUserSet(PartFile());
  WriteBom({{L"a", L"Maker", L"V"}});
  caxaplug::CDownLoadPartProcess process;
  process.SetDownloadedFile(PartFile());
  // Opening does not insert into the current document; it adds a second document of kind "part",
  // makes it active and names and tags the element the same way an insert does.
  ASSERT_EQ(0, process.OpenDownloadedPart(Ansi(Bom()).c_str(), Ansi(UserSet()).c_str()));
  json docs = model()["documents"];
  ASSERT_EQ(2u, docs.size());
  EXPECT_TRUE(docs[1]["active"]);
  EXPECT_EQ("part", docs[1]["kind"]);
  EXPECT_EQ("bolt M8", docs[1]["elements"][0]["name"]);
  EXPECT_EQ(json::parse(R"([["Maker","V"]])"), docs[1]["elements"][0]["properties"]);
  EXPECT_EQ("00000000", docs[1]["elements"][0]["extensionData"][0]["saved"]);
  EXPECT_FALSE(partExists());
}

TEST_F(CaxaInsert, MissingPartAndFailingCaxaCalls) {
  WriteUserSet(PartFile());
  WriteBom({});
  {
    caxaplug::CDownLoadPartProcess process;
    pu::ScriptedUser::queueMessageBoxAnswer(pu::IDOK);
    // With no download present the insert returns 6 and shows one box with the missing-part text;
    // that box is answered by the queued IDOK.
    EXPECT_EQ(6, process.InsertDownloadedPart(Ansi(Bom()).c_str(), Ansi(UserSet()).c_str()));
    auto boxes = pu::ScriptedUser::messageBoxes();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(L"CAXA提示：下载零件不存在，请检查！", boxes[0].text);
    EXPECT_EQ(L"Vantor", boxes[0].caption);
    // Opening also returns 6, but the box count stays at 1, and the scene's insert is never called
    // on either path.
    EXPECT_EQ(6, process.OpenDownloadedPart(Ansi(Bom()).c_str(), Ansi(UserSet()).c_str()));
    EXPECT_EQ(1u, pu::ScriptedUser::messageBoxes().size());
    EXPECT_EQ(0u, caxasim::simulation().callCount("SceneDoc.InsertPartFile"));
  }
  WritePart();
  caxasim::simulation().failCall("SceneDoc.InsertPartFile", 1);
  {
    caxaplug::CDownLoadPartProcess process;
    // A failing InsertPartFile makes the insert return 3.
    EXPECT_EQ(3, process.InsertDownloadedPart(Ansi(Bom()).c_str(), Ansi(UserSet()).c_str()));
  }
  // No data object: the part stays in the scene, named, without properties.
  caxasim::simulation().failCall("Element.AddExtensionDataObject", 0);
  {
    caxaplug::CDownLoadPartProcess process;
    EXPECT_EQ(0, process.InsertDownloadedPart(Ansi(Bom()).c_str(), Ansi(UserSet()).c_str()));
    json e = model()["documents"][0]["elements"][0];
    EXPECT_EQ("bolt M8", e["name"]);
    EXPECT_TRUE(e["extensionData"].empty());
  }
  // A mapping that cannot be decrypted gives no properties, even with a copy
  // of another mapping left in the cache folder.
  caxasim::simulation().clearFailures();
  // Plain text at the mapping path cannot be decrypted, so the mapping yields no items.
  WritePlain(Bom(), "plain");
  // A stale decrypted mapping is left in the cache folder; the empty properties below show it is
  // not read in place of the real mapping, and the cache ends with no copies.
  WritePlain(CacheDir() + L"\\CaxaCustomBom_UnEnc",
             "<?xml version=\"1.0\" ?><DefClientInfo><bomCfg><ProList><Item><DeName>a</DeName>"
             "<CusName>Stale</CusName><Value>1</Value></Item></ProList></bomCfg></DefClientInfo>");
  WritePart();
  {
    caxaplug::CDownLoadPartProcess process;
    EXPECT_EQ(0, process.InsertDownloadedPart(Ansi(Bom()).c_str(), Ansi(UserSet()).c_str()));
    // back() is used because the earlier inserts in this test already added elements to the same
    // document.
    json e = model()["documents"][0]["elements"].back();
    EXPECT_EQ(1u, e["extensionData"].size());
    EXPECT_TRUE(e["properties"].empty());
    EXPECT_EQ(0, copiesInCache());
  }
  // No host application: opening fails with 1.
  WritePart();
  // With the global base application cleared, opening returns 1 before it reaches the part.
  caxaplug::g_spiBaseApp = nullptr;
  caxaplug::CDownLoadPartProcess process;
  EXPECT_EQ(1, process.OpenDownloadedPart(Ansi(Bom()).c_str(), Ansi(UserSet()).c_str()));
}

TEST_F(CaxaInsert, HandlingFirstRunCancelInsertAndOpenAlone) {
  WritePart();
  WriteJob(PartFile());
  WriteBom({{L"a", L"Maker", L"V"}});
  // No user settings yet: made with CAXA's defaults, the first-run dialog
  // shows once (closed here), then the insert dialog is cancelled.
  pu::ScriptedUser::answerDialog(
      {insertui::IDD_SETTING_DLG, "", {pu::DialogAction::press(insertui::IDC_SETTING_CANCEL)}});
  pu::ScriptedUser::answerDialog(
      {insertui::IDD_INSERT_DLG, "", {pu::DialogAction::press(insertui::IDC_INSERT_CLOSE)}});
  // HandleInsertPartMessage returns -2 when the insert dialog is closed; by then the user settings
  // have been created and saved with the first-run flag off and the job's download path.
  EXPECT_EQ(-2, caxaplug::HandleInsertPartMessage());
  {
    std::string plain = ReadContainer(UserSet());
    EXPECT_NE(std::string::npos, plain.find("<CAXAIsFirst>No</CAXAIsFirst>"));
    EXPECT_NE(std::string::npos, plain.find("<DownPartPath>" + Ansi(PartFile()) + "</DownPartPath>"));
  }
  EXPECT_EQ(0, copiesInCache());
  // Cancelling leaves the download in place and inserts nothing.
  EXPECT_TRUE(partExists());
  EXPECT_TRUE(model()["documents"][0]["elements"].empty());

  // The next message skips the first-run dialog; the one target is offered
  // and chosen.
  pu::ScriptedUser::reset();
  pu::ScriptedUser::activate();
  pu::ScriptedUser::answerDialog({insertui::IDD_INSERT_DLG, "",
                                  {pu::DialogAction::pickRadio(insertui::IDC_FIRST_TARGET_RADIO),
                                   pu::DialogAction::press(insertui::IDC_INSERT_CONFIRM)}});
  EXPECT_EQ(0, caxaplug::HandleInsertPartMessage());
  auto shown = pu::ScriptedUser::shownDialogs();
  ASSERT_EQ(1u, shown.size());
  EXPECT_EQ(insertui::IDD_INSERT_DLG, shown[0].templateId);
  // The first target radio is labelled with the current-assembly text.
  EXPECT_EQ(L"当前装备体", shown[0].texts[insertui::IDC_FIRST_TARGET_RADIO]);
  EXPECT_EQ(1u, model()["documents"][0]["elements"].size());
  EXPECT_FALSE(partExists());
  EXPECT_EQ(0, copiesInCache());

  // Opening on its own answers the opening's result: 0 when it opened, 6
  // when the part is missing.
  WritePart();
  // Confirming without picking the target radio takes the open-on-its-own path, which adds the
  // second document instead of an element.
  pu::ScriptedUser::answerDialog({insertui::IDD_INSERT_DLG, "", {pu::DialogAction::press(insertui::IDC_INSERT_CONFIRM)}});
  EXPECT_EQ(0, caxaplug::HandleInsertPartMessage());
  EXPECT_EQ(2u, model()["documents"].size());
  EXPECT_FALSE(partExists());
  pu::ScriptedUser::answerDialog({insertui::IDD_INSERT_DLG, "", {pu::DialogAction::press(insertui::IDC_INSERT_CONFIRM)}});
  // Through the message handler a missing part returns 6 without any message box, unlike the
  // direct call to InsertDownloadedPart.
  EXPECT_EQ(6, caxaplug::HandleInsertPartMessage());
  EXPECT_EQ(2u, model()["documents"].size());
  EXPECT_TRUE(pu::ScriptedUser::messageBoxes().empty());
}

// Two different parts through the message road, the settings not confirmed
// in between: each element is named after its own part.
TEST_F(CaxaInsert, TwoDifferentPartsAreEachNamedAfterTheirOwnPart) {
  WriteBom({{L"a", L"Maker", L"V"}});
  struct Case {
    const char* name;
    const wchar_t* confirmed;  // the name confirmed with mode 1; null: never confirmed
    const char* first;
    const char* second;
  } cases[] = {
      {"never confirmed", nullptr, "bolt", "nut"},
      {"confirmed for the first part", L"螺栓M8", "螺栓M8", "螺母M10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The settings hold the confirmed name with mode 1, or no name with mode 0.
    WriteUserSet(PartFile(), c.confirmed, false, c.confirmed ? 1 : 0, false);
    // Each download is paired with the two fields passed to WriteJob.
    const std::pair<std::wstring, std::pair<const wchar_t*, const wchar_t*>> parts[] = {
        {DownloadDir() + L"\\bolt.ics", {L"螺栓", L"M8"}}, {DownloadDir() + L"\\nut.ics", {L"螺母", L"M10"}}};
    for (const auto& [download, fields] : parts) {
      WritePlain(download, "part");
      WriteJob(download, fields.first, fields.second);
      pu::ScriptedUser::answerDialog({insertui::IDD_INSERT_DLG, "",
                                      {pu::DialogAction::pickRadio(insertui::IDC_FIRST_TARGET_RADIO),
                                       pu::DialogAction::press(insertui::IDC_INSERT_CONFIRM)}});
      // Every handled message must also delete that part's download.
      EXPECT_EQ(0, caxaplug::HandleInsertPartMessage());
      EXPECT_FALSE(platform::base::fileExists(download));
    }
    // Only the last two elements are compared, because the document keeps the elements added by
    // earlier cases.
    const json elements = model()["documents"][0]["elements"];
    ASSERT_GE(elements.size(), 2u);
    // With no confirmed name, elements take the file names "bolt" and "nut"; with "螺栓M8"
    // confirmed, the second element still gets "螺母M10" from its own job fields.
    EXPECT_EQ(std::string(c.first), elements[elements.size() - 2]["name"].get<std::string>());
    EXPECT_EQ(std::string(c.second), elements[elements.size() - 1]["name"].get<std::string>());
  }
}

TEST_F(CaxaInsert, MessageWindowCarriesItsPropertyAndAnswersZero) {
  caxaplug::CCaxaAddInDlg dlg;
  ASSERT_TRUE(dlg.Create());
  // The message window carries the property value the launcher searches for.
  EXPECT_EQ(0x457, platform::win::getProperty(dlg.GetSafeHwnd(), L"MyCADCAXAFlag"));
  // No job, no settings: the insert dialog is cancelled; the sender gets 0.
  pu::ScriptedUser::answerDialog({insertui::IDD_SETTING_DLG, "", {pu::DialogAction::press(insertui::IDC_SETTING_CANCEL)}});
  pu::ScriptedUser::answerDialog({insertui::IDD_INSERT_DLG, "", {pu::DialogAction::press(insertui::IDC_INSERT_CLOSE)}});
  // The sender receives 0 even though the handling ends with the insert dialog closed.
  EXPECT_EQ(0, platform::win::sendMessage(dlg.GetSafeHwnd(), caxaplug::InsertPartMessage));
}

// A part the naming gives no name of its own, or one it cannot tell from the
// part before: each element is named after its own part, and the first part
// inserted again by the name it had.
TEST_F(CaxaInsert, NoPartTakesTheNameOfAnother) {
  using Road = kvxtest::RoadFixture;
  for (const Road::NamingCase& c : Road::NamingCases()) {
    SCOPED_TRACE(c.name);
    WriteUserSet(PartFile(), nullptr);
    Road::StoreNaming(UserSet(), 5, c);
    // The cap screw is inserted, then the case's own second part, then the cap screw again, which
    // must get back the name it had the first time.
    const std::pair<Road::CataloguePart, std::string> parts[] = {
        {Road::kCapScrew, "GB70_M8x20"}, {c.second, c.secondDownload}, {Road::kCapScrew, "GB70_M8x20"}};
    for (const auto& [part, name] : parts) {
      const std::wstring download = DownloadDir() + L"\\" + platform::base::utf8ToWide(name) + L".ics";
      WritePlain(download, "part");
      // The job stores the download as a host path.
      ASSERT_TRUE(clientcfg::WriteInsertJob(Road::Job(part, L"CAXA", platform::base::toHostPath(download), L"", L"")));
      pu::ScriptedUser::answerDialog({insertui::IDD_INSERT_DLG, "",
                                      {pu::DialogAction::pickRadio(insertui::IDC_FIRST_TARGET_RADIO),
                                       pu::DialogAction::press(insertui::IDC_INSERT_CONFIRM)}});
      EXPECT_EQ(0, caxaplug::HandleInsertPartMessage());
    }
    // CAXA's naming modes have no separator: a name that mode 2 gives lacks
    // the "_" the shared modes put in.
    const bool byMode2 = c.chooseNumber == 2 && !c.fileName.empty();
    // Removes every '_' when byMode is set; for example "GB70_M8x20" becomes "GB70M8x20". The
    // result is converted to UTF-8 so it can be compared with the JSON names.
    const auto named = [](std::wstring name, bool byMode) {
      if (byMode) std::erase(name, L'_');
      return platform::base::wideToUtf8(name);
    };
    const std::string first = named(c.first, byMode2);
    // The second part's name loses its underscores only when that part has a non-empty standard
    // code.
    const std::string second = named(c.secondName, byMode2 && *c.second.standardCode);
    const json elements = model()["documents"][0]["elements"];
    ASSERT_GE(elements.size(), 3u);
    const size_t n = elements.size();
    // The last three elements are, in order, the first cap screw, the second part and the repeated
    // cap screw.
    EXPECT_EQ(first, elements[n - 3]["name"].get<std::string>());
    EXPECT_EQ(second, elements[n - 2]["name"].get<std::string>());
    EXPECT_EQ(first, elements[n - 1]["name"].get<std::string>());
  }
}

}  // namespace
