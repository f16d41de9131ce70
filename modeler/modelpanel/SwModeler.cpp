/*
 * The add-in's behaviour. Connecting reads the program's revision, attaches event sinks to every
 * open document and adds the menus and toolbar; disconnecting undoes these. The single-build
 * command runs the XML dialog and builds the model through the injected builder. It then opens the
 * source part, drives its dimensions to the dialog's parameter values through a map file beside
 * the part, and compares the two volumes. The batch command walks a folder tree and builds every
 * XML model that has no done-marker file yet.
 */
#include "modeler/modelpanel/SwModeler.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "modeler/modelpanel/GetXmlFileDlg.h"
#include "modeler/modelpanel/resource.h"
#include "platform/base/file_guard.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/base/trace.h"
#include "platform/com/bstr.h"
#include "platform/com/safearray.h"
#include "platform/com/variant.h"
#include "platform/ui/message_box.h"

namespace modelpanel {

namespace pb = platform::base;
namespace pc = platform::com;
namespace pu = platform::ui;
using pc::BSTR;
using pc::ComPtr;
using pc::HRESULT;
using pc::S_FALSE;
using pc::S_OK;

namespace {

// The folder tree that the batch build walks.
constexpr const char* kBatchRoot = "D:\\KVXModels\\";
// The search pattern's buffer (the system path limit).
constexpr size_t kPatternBuffer = 260;

std::wstring S(int id) { return LoadResourceString(id); }

bool endsWithNoCase(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  for (size_t i = 0; i < suffix.size(); ++i) {
    const char a = text[text.size() - suffix.size() + i], b = suffix[i];
    if (std::toupper(static_cast<unsigned char>(a)) != std::toupper(static_cast<unsigned char>(b))) return false;
  }
  return true;
}

// Upper case of the ASCII letters of a GBK text; the trail bytes of its
// double-byte characters are left as they are.
std::string upperGbk(std::string text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // A lead byte takes its trail byte with it, so a trail byte that falls in the 'a'..'z' range
    // is not changed; a lead byte that is the last byte is treated as a single byte.
    if (pb::isGbkLeadByte(c) && i + 1 < text.size()) {
      ++i;
      continue;
    }
    if (c >= 'a' && c <= 'z') text[i] = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::wstring bstrText(BSTR text) { return std::wstring(pc::stringView(text)); }

}  // namespace

void IgnoreProgress(unsigned, const char*) {}

bool VolumesAreSame(double sourceVolume, double builtVolume) {
  const double difference = std::fabs(sourceVolume - builtVolume);
  // Example: source 1000 and built 1005 differ by 5, below 1% of 1000 (10), so they count as the
  // same; a source of 0 leaves only the 0.00001 bound.
  return difference < 0.00001 || difference < 0.01 * sourceVolume;
}

std::wstring VolumeMessage(double sourceVolume, double builtVolume) {
  char numbers[128];
  // The source number is formatted with a trailing comma that the substr below cuts off, so both
  // numbers read as plain %f text, e.g. 12.5 as 12.500000.
  std::snprintf(numbers, sizeof numbers, "%f,", sourceVolume);
  std::string source = numbers;
  std::snprintf(numbers, sizeof numbers, "%f", builtVolume);
  std::wstring text = L"原始模型体积" + pb::utf8ToWide(source.substr(0, source.size() - 1)) + L",造型体积" +
                      pb::utf8ToWide(numbers);
  text += VolumesAreSame(sourceVolume, builtVolume) ? L"\n模型体积一致！" : L"\n模型体积不同，请确认！";
  return text;
}

std::wstring DimensionMapPathOf(const std::wstring& partPath) {
  constexpr std::wstring_view kExtension = L".SLDPRT";
  // Example: C:\m\a.sldprt gives C:\m\a.txt, while a.SLDPRT.bak gives empty.
  if (partPath.size() < kExtension.size() ||
      pb::compareNoCase(std::wstring_view(partPath).substr(partPath.size() - kExtension.size()), kExtension) != 0)
    return {};
  return partPath.substr(0, partPath.size() - kExtension.size()) + L".txt";
}

bool ReadDimensionMapFile(const std::wstring& mapPath, DimensionTable& table) {
  // Read whole through the bounded reader: a FIFO, a device or a file larger
  // than any map is refused at once, never waited on or read to its end.
  std::string bytes;
  if (!pb::readFile(mapPath, bytes, kMaxDimensionMapBytes)) return false;
  // Lines without their line ends, as a text-mode read gives them; a line
  // past the end reads as empty.
  size_t at = 0;
  auto getLine = [&](std::string& line) {
    if (at >= bytes.size()) return false;
    // find gives npos on a last line without a line end; min clamps it to the size, and at then
    // moves past the end so the next call stops.
    const size_t end = std::min(bytes.find('\n', at), bytes.size());
    line.assign(bytes, at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  };
  auto next = [&]() {
    std::string line;
    getLine(line);
    return line;
  };
  std::string line;
  // A map is a series of three-line records: a line holding only ';', the parameter name, then the
  // dimension name. Example: lines ';', 'L', 'Boss' set table['L'].dimension to 'Boss'. Lines
  // outside records are skipped, and a record cut short by the end of the file reads its missing
  // lines as empty.
  while (getLine(line)) {
    if (line != ";") continue;
    const std::string parameter = next();
    const std::string dimension = next();
    // table[] creates the entry when missing and leaves its value alone; a repeated parameter
    // overwrites only the dimension.
    table[parameter].dimension = dimension;
  }
  return true;
}

long MajorRevisionOf(const std::string& revision) { return std::strtol(revision.c_str(), nullptr, 10); }

std::string ModelDoneMarkerOf(const std::string& folder, const std::string& fileName) {
  if (!endsWithNoCase(fileName, ".xml")) return {};
  const std::string upper = upperGbk(fileName);
  // Example: folder 'D:\m\' and 'part.Xml' give 'D:\m\PART.Yes'; the four characters removed are
  // the extension that endsWithNoCase has just checked.
  return folder + upper.substr(0, upper.size() - 4) + ".Yes";
}

// ---- the add-in object ----

CSwModeler::CSwModeler()
    : m_appEvents(
          sw::kSldWorksEventsIid,
          [this](pc::DISPID id, pc::DISPPARAMS* params) { return OnApplicationNotify(id, params); },
          [this] { return AddRef(); }, [this] { return Release(); }),
      m_build(makeSWModel) {}

CSwModeler::~CSwModeler() = default;

const char* CSwModeler::BatchRoot() { return kBatchRoot; }

std::span<const CSwModeler::Name> CSwModeler::memberNames() const {
  static const Name names[] = {{L"StartNotepad", DISPID_StartNotepad},
                               {L"ToolbarUpdate", DISPID_ToolbarUpdate},
                               {L"DisplayPMP", DISPID_DisplayPMP}};
  return names;
}

HRESULT CSwModeler::Invoke(pc::DISPID id, const pc::IID&, pc::LCID, uint16_t flags, pc::DISPPARAMS* params,
                           pc::VARIANT* result, pc::EXCEPINFO*, uint32_t*) {
  // Only method calls with no positional arguments are served; property gets and puts are refused
  // as unknown members.
  if (!(flags & pc::DISPATCH_METHOD)) return pc::DISP_E_MEMBERNOTFOUND;
  if (params && pc::positionalCount(*params) != 0) return pc::DISP_E_BADPARAMCOUNT;
  // A method answers its HRESULT; a failing one goes back as the call's.
  switch (id) {
    case DISPID_StartNotepad:
      return StartNotepad();
    case DISPID_DisplayPMP:
      return DisplayPMP();
    case DISPID_ToolbarUpdate: {
      int32_t status = 0;
      const HRESULT hr = ToolbarUpdate(&status);
      // The status goes back as a 32-bit integer; the result is cleared first so a value the
      // caller left there is freed.
      if (result) {
        pc::variantClear(result);
        result->vt = pc::VT_I4;
        result->lVal = status;
      }
      return hr;
    }
    default:
      return pc::DISP_E_MEMBERNOTFOUND;
  }
}

ComPtr<sw::ISldWorksAddins> CSwModeler::Addins() const {
  return m_iSldWorks ? m_iSldWorks.as<sw::ISldWorksAddins>() : nullptr;
}

HRESULT CSwModeler::ConnectToSW(pc::IDispatch* application, int32_t cookie, sw::VARIANT_BOOL* connected) {
  if (!connected) return pc::E_POINTER;
  m_lAddinID = cookie;
  m_iSldWorks.reset();
  if (application) application->QueryInterface(sw::ISldWorks::iid, m_iSldWorks.putVoid());
  if (!m_iSldWorks) return S_OK;
  auto addins = Addins();
  if (addins) {
    sw::VARIANT_BOOL done = pc::VARIANT_FALSE;
    // The progress function's address goes to the program as a 64-bit integer, with this object as
    // the callback target.
    addins->SetAddinCallbackInfo(reinterpret_cast<int64_t>(&IgnoreProgress), static_cast<ISwModeler*>(this),
                                 m_lAddinID, &done);
    BSTR revision = nullptr;
    // The revision is read before AttachOpenDocuments because GetEventTypeLibMajor, which gives
    // the sinks their type-library version, depends on it.
    if (addins->RevisionNumber(&revision) == S_OK && revision)
      m_nMajorRevision = MajorRevisionOf(pb::wideToGbk(pc::stringView(revision)));
    pc::freeString(revision);
  }
  AttachOpenDocuments();
  CreateMenusAndToolbar();
  *connected = pc::VARIANT_TRUE;
  return S_OK;
}

HRESULT CSwModeler::DisconnectFromSW(sw::VARIANT_BOOL* status) {
  if (!status) return pc::E_POINTER;
  if (m_iSldWorks) {
    DetachAllDocuments();
    RemoveMenusAndToolbar();
    m_iSldWorks.reset();
  }
  return pc::E_NOTIMPL;
}

void CSwModeler::CreateMenusAndToolbar() {
  AddToolbar();
  AddMenus();
}

void CSwModeler::AddToolbar() {
  auto addins = Addins();
  // A toolbar already added (id not 0) is not added again; RemoveMenusAndToolbar sets the id back
  // to 0 so a later connection can add it.
  if (!addins || m_lToolbarID != 0) return;
  int32_t id = 0;
  addins->AddToolbar4(m_lAddinID, pc::Bstr(S(IDS_TOOLBAR_TITLE)).get(), IDB_TOOLBAR_SMALL, IDB_TOOLBAR_LARGE, -1, 15,
                      &id);
  m_lToolbarID = id;
  // Three buttons, indexed 0 to 2, all bound to the same callback, enable, tip and hint texts.
  for (int32_t button = 0; button < 3; ++button) {
    sw::VARIANT_BOOL added = pc::VARIANT_FALSE;
    addins->AddToolbarCommand2(m_lAddinID, m_lToolbarID, button, pc::Bstr(S(IDS_TOOLBAR_CALLBACK)).get(),
                               pc::Bstr(S(IDS_TOOLBAR_ENABLE)).get(), pc::Bstr(S(IDS_TOOLBAR_TIP)).get(),
                               pc::Bstr(S(IDS_TOOLBAR_HINT)).get(), &added);
  }
}

void CSwModeler::AddMenus() {
  auto addins = Addins();
  if (!addins) return;
  // Each document type from none to drawing gets the menu and two items, each naming its method by
  // a resource string.
  for (int32_t docType = sw::kDocNone; docType <= sw::kDocDrawing; ++docType) {
    int32_t answer = 0;
    addins->AddMenu(docType, pc::Bstr(S(IDS_MENU)).get(), docType == sw::kDocNone ? 3 : 5, &answer);
    addins->AddMenuItem2(docType, m_lAddinID, pc::Bstr(S(IDS_NOTEPAD_ITEM)).get(), -1,
                         pc::Bstr(S(IDS_NOTEPAD_METHOD)).get(), pc::Bstr(L"").get(),
                         pc::Bstr(S(IDS_NOTEPAD_HINT)).get(), &answer);
    addins->AddMenuItem2(docType, m_lAddinID, pc::Bstr(S(IDS_PMP_ITEM)).get(), -1, pc::Bstr(S(IDS_PMP_METHOD)).get(),
                         pc::Bstr(L"").get(), pc::Bstr(S(IDS_PMP_HINT)).get(), &answer);
  }
}

void CSwModeler::RemoveMenusAndToolbar() {
  auto addins = Addins();
  if (!addins) return;
  for (int32_t docType = sw::kDocNone; docType <= sw::kDocDrawing; ++docType) {
    sw::VARIANT_BOOL removed = pc::VARIANT_FALSE;
    addins->RemoveMenu(docType, pc::Bstr(S(IDS_MENU)).get(), pc::Bstr(L"").get(), &removed);
  }
  if (m_lToolbarID != 0) {
    sw::VARIANT_BOOL removed = pc::VARIANT_FALSE;
    addins->RemoveToolbar2(m_lAddinID, m_lToolbarID, &removed);
    m_lToolbarID = 0;
  }
}

HRESULT CSwModeler::ToolbarUpdate(int32_t* status) {
  if (!status) return pc::E_POINTER;
  *status = 1;
  return S_OK;
}

HRESULT CSwModeler::DisplayPMP() {
  BuildXmlFolder(kBatchRoot);
  return S_OK;
}

// ---- event sinks ----

int CSwModeler::GetEventTypeLibMajor() const {
  // Example: revision 18 gives 18, revision 9 gives 0.
  return m_nMajorRevision >= 10 ? static_cast<int>(m_nMajorRevision) : 0;
}

HRESULT CSwModeler::OnApplicationNotify(pc::DISPID id, pc::DISPPARAMS* params) {
  // Only the document-load notification is handled; its first positional argument is the title,
  // its second the path, and one that is missing or not a string reads as empty.
  if (id != sw::kDocumentLoadNotify || !params) return S_OK;
  const pc::VARIANT* title = pc::positionalArgument(*params, 0);
  const pc::VARIANT* path = pc::positionalArgument(*params, 1);
  auto text = [](const pc::VARIANT* v) {
    return v && v->vt == pc::VT_BSTR ? std::wstring(pc::stringView(v->bstrVal)) : std::wstring();
  };
  return OnDocumentLoad(text(title), text(path));
}

void CSwModeler::AttachByType(pc::IDispatch* document) {
  // A document already in the table is skipped, so attaching twice makes no second sink.
  if (!document || m_openDocs.count(document)) return;
  auto model = ComPtr<pc::IDispatch>(document).as<sw::IModelDoc2>();
  if (!model) return;
  int32_t type = sw::kDocNone;
  model->GetType(&type);
  ComPtr<CSwDocument> sink;
  // A sink is made only when the document also answers the interface for the type it reports;
  // other types get none.
  auto answers = [&](const pc::IID& iid) {
    ComPtr<pc::IUnknown> face;
    document->QueryInterface(iid, face.putVoid());
    return static_cast<bool>(face);  // released at once
  };
  switch (type) {
    case sw::kDocPart:
      if (answers(sw::kPartDocIid)) sink = ComPtr<CSwDocument>(pc::make<CSwPart>().get());
      break;
    case sw::kDocAssembly:
      if (answers(sw::IAssemblyDoc::iid)) sink = ComPtr<CSwDocument>(pc::make<CSwAssembly>().get());
      break;
    case sw::kDocDrawing:
      if (answers(sw::kDrawingDocIid)) sink = ComPtr<CSwDocument>(pc::make<CSwDrawing>().get());
      break;
    default:
      break;
  }
  if (!sink) return;
  sink->Init(this, document);
  // Init advises the document and its views before the entry is stored; the entry keeps both the
  // document and the sink alive until DetachDocumentSink erases it.
  m_openDocs[document] = DocumentEntry{ComPtr<pc::IDispatch>(document), sink};
}

void CSwModeler::AttachOpenDocuments() {
  if (!m_iSldWorks) return;
  // The version must be set before Advise; the revision it comes from was read in ConnectToSW.
  m_appEvents.SetTypeLibVersion(GetEventTypeLibMajor());
  m_appEvents.Advise(m_iSldWorks.get());
  ComPtr<pc::IDispatch> document;
  m_iSldWorks->GetFirstDocument(document.put());
  while (document) {
    AttachByType(document.get());
    ComPtr<pc::IDispatch> next;
    // The walk follows GetNext; a document without the model interface ends it.
    if (auto model = document.as<sw::IModelDoc2>()) model->GetNext(next.put());
    document = next;
  }
}

HRESULT CSwModeler::OnDocumentLoad(const std::wstring& title, const std::wstring&) {
  if (!m_iSldWorks) return S_OK;
  // Titles are compared after conversion to GBK text, so every open document with that title is
  // attached; AttachByType skips the ones already attached.
  const std::string wanted = pb::wideToGbk(title);
  ComPtr<pc::IDispatch> document;
  m_iSldWorks->GetFirstDocument(document.put());
  while (document) {
    auto model = document.as<sw::IModelDoc2>();
    if (model) {
      BSTR docTitle = nullptr;
      model->GetTitle(&docTitle);
      const bool same = pb::wideToGbk(pc::stringView(docTitle)) == wanted;
      pc::freeString(docTitle);
      if (same) AttachByType(document.get());
    }
    ComPtr<pc::IDispatch> next;
    if (model) model->GetNext(next.put());
    document = next;
  }
  return S_OK;
}

void CSwModeler::DetachAllDocuments() {
  m_appEvents.Unadvise(m_iSldWorks.get());
  for (auto it = m_openDocs.begin(); it != m_openDocs.end();) {
    // Each sink's Detach erases its own entry through DetachDocumentSink: the iterator moves on
    // first, and the local reference keeps the sink alive through the call.
    ComPtr<CSwDocument> sink = it->second.sink;
    ++it;
    sink->Detach();
  }
}

void CSwModeler::DetachDocumentSink(pc::IDispatch* document) {
  auto found = m_openDocs.find(document);
  if (found == m_openDocs.end()) return;
  m_openDocs.erase(found);
}

CSwDocument* CSwModeler::sinkOf(pc::IDispatch* document) const {
  auto found = m_openDocs.find(document);
  return found == m_openDocs.end() ? nullptr : found->second.sink.get();
}

// ---- single build and comparison ----

int CSwModeler::BuildFromXmlDialog(std::string& partPath, std::vector<KVXParam>& params) {
  CGetXmlFileDlg dialog;
  // -1 both when cancelled and when the XML path does not exist; otherwise 1 is returned whatever
  // the build does.
  if (dialog.doModal() != pu::IDOK) return -1;
  if (pb::getFileAttributes(dialog.m_strXmlPath) == pb::kInvalidFileAttributes) {
    pu::messageBox(nullptr, L"路径不正确，请重新输入！", L"", pu::MB_OK);
    return -1;
  }
  params = dialog.m_vParams;
  partPath = pb::wideToGbk(dialog.m_strPartPath);
  ShapeforgeProgress progress = IgnoreProgress;
  // The build gets an empty output path and the do-nothing progress function.
  m_build(pb::wideToGbk(dialog.m_strXmlPath).c_str(), "", &progress);
  return 1;
}

HRESULT CSwModeler::StartNotepad() {
  if (!m_iSldWorks) return S_FALSE;
  // The document active before the build: the build makes a new one.
  ComPtr<pc::IDispatch> before;
  m_iSldWorks->get_ActiveDoc(before.put());
  std::string partPath;
  std::vector<KVXParam> params;
  if (BuildFromXmlDialog(partPath, params) == -1) return S_FALSE;
  // No source part path means there is nothing to compare, and the build counts as done.
  if (partPath.empty()) return S_OK;
  ComPtr<pc::IDispatch> active;
  m_iSldWorks->get_ActiveDoc(active.put());
  if (!active) return S_FALSE;
  // The active document after the build must differ from the one before, or no new part was made.
  if (active == before) {
    pu::messageBox(nullptr, L"造型失败：没有生成新的零件，无法比较体积！", L"", pu::MB_OK);
    return S_FALSE;
  }
  const std::optional<double> built = GetModelVolume(active.as<sw::IModelDoc2>());
  if (!built) {
    pu::messageBox(nullptr, L"造型零件的体积无法计算，无法比较体积！", L"", pu::MB_OK);
    return S_FALSE;
  }
  const std::optional<double> source = GetSourcePartVolume(pb::gbkToWide(partPath), params);
  if (!source) {
    pu::messageBox(nullptr, L"原始模型无法打开、重建、驱动尺寸或计算体积，无法比较体积！", L"", pu::MB_OK);
    return S_FALSE;
  }
  pu::messageBox(nullptr, VolumeMessage(*source, *built), L"", pu::MB_OK);
  return S_OK;
}

std::optional<double> CSwModeler::GetSourcePartVolume(const std::wstring& partPath,
                                                      const std::vector<KVXParam>& params) {
  if (!m_iSldWorks) return std::nullopt;
  ComPtr<sw::IModelDoc2> document;
  int32_t errors = 0, warnings = 0;
  m_iSldWorks->OpenDoc(pc::Bstr(partPath).get(), sw::kDocPart, 3, pc::Bstr(L"").get(), &errors, &warnings,
                       document.put());
  if (!document) return std::nullopt;
  auto faces = document.as<sw::IModelDocAddins>();
  sw::VARIANT_BOOL rebuilt = pc::VARIANT_FALSE;
  if (!faces || faces->EditRebuild3(&rebuilt) != S_OK || !rebuilt) return std::nullopt;
  if (!params.empty()) {
    DimensionTable table;
    // The map supplies the dimension names; parameters it does not name are still driven below.
    ReadDimensionMap(document.get(), table);
    for (const KVXParam& param : params) {
      // The name is a fixed-size char array that may fill the array without a terminating zero;
      // strnlen bounds it.
      const std::string name(param.m_szName, strnlen(param.m_szName, sizeof param.m_szName));
      // table[] adds a parameter missing from the map with an empty dimension name.
      DimensionEntry& entry = table[name];
      entry.value = param.m_dValue;
      // The first dimension that cannot be set or rebuilt ends the comparison with nullopt.
      if (!SetDimensionValue(document.get(), pb::gbkToWide(entry.dimension), entry.value)) return std::nullopt;
    }
  }
  return GetModelVolume(document);
}

bool CSwModeler::ReadDimensionMap(sw::IModelDoc2* document, DimensionTable& table) {
  if (!document) return false;
  BSTR path = nullptr;
  document->GetPathName(&path);
  const std::wstring partPath = bstrText(path);
  pc::freeString(path);
  // A document with no saved path has no map beside it.
  if (partPath.empty()) return false;
  const std::wstring mapPath = DimensionMapPathOf(partPath);
  // A missing map file is no error by itself; the result is true only when the table ends up with
  // entries.
  if (!mapPath.empty() && pb::pathExists(mapPath) && !ReadDimensionMapFile(mapPath, table)) return false;
  return !table.empty();
}

bool CSwModeler::SetDimensionValue(sw::IModelDoc2* document, const std::wstring& dimension, double value) {
  if (!document) return false;
  auto faces = ComPtr<sw::IModelDoc2>(document).as<sw::IModelDocAddins>();
  if (!faces) return false;
  ComPtr<pc::IDispatch> parameter;
  faces->Parameter(pc::Bstr(dimension).get(), parameter.put());
  // The parameter must answer the dimension interface to be driven.
  auto driven = parameter ? parameter.as<sw::IDimension>() : nullptr;
  if (!driven) return false;
  // This configuration only, with an empty list of configuration names.
  pc::Variant configurations = pc::Variant::adoptArray(pc::safeArrayCreate(pc::VT_BSTR, 0, 0));
  int32_t answer = 0;
  driven->SetValue3(value, sw::kThisConfiguration, configurations, &answer);
  sw::VARIANT_BOOL rebuilt = pc::VARIANT_FALSE;
  if (faces->EditRebuild3(&rebuilt) != S_OK) return false;
  return rebuilt != pc::VARIANT_FALSE;
}

// ---- batch build ----

void CSwModeler::BuildXmlFolder(const std::string& folder) {
  // The (device, inode) pairs of folders already searched, shared by the whole recursion.
  std::set<std::pair<uint64_t, uint64_t>> visited;
  BuildXmlFolder(folder, visited);
}

void CSwModeler::BuildXmlFolder(const std::string& folder, std::set<std::pair<uint64_t, uint64_t>>& visited) {
  const std::string pattern = folder + "*.*";
  // Example: a 257-character folder gives a 260-character pattern, which would not fit the buffer
  // with its terminating zero, so the folder is skipped.
  if (pattern.size() >= kPatternBuffer) {
    pb::tracef("modelpanel: the folder %s is skipped: its search pattern is longer than %zu characters\n",
              folder.c_str(), kPatternBuffer - 1);
    return;
  }
  const std::wstring wideFolder = pb::gbkToWide(folder);
  // A folder reached again through a link is not searched twice.
  struct stat st {};
  const std::string host = pb::toHostPath(wideFolder);
  // A path that cannot be converted, does not exist or is not a folder is skipped.
  if (host.empty() || ::stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  if (!visited.insert({static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)}).second) return;

  std::vector<std::pair<std::string, std::string>> buildList;  // model path, marker path
  for (const pb::FindEntry& entry : pb::findFiles(wideFolder, L"*.*")) {
    const std::string name = pb::wideToGbk(entry.name);
    if (entry.isFolder()) {
      // Names starting with '.' are skipped, which covers '.' and '..'; subfolders are built
      // before the files of this folder.
      if (!name.empty() && name[0] != '.') BuildXmlFolder(folder + name + "\\", visited);
      continue;
    }
    const std::string path = folder + name;
    if (name.find('.') == std::string::npos) continue;
    const std::string marker = ModelDoneMarkerOf(folder, name);
    // Only names ending in .xml (any case) have a marker; a model whose marker already exists is
    // left out.
    if (marker.empty()) continue;
    if (!pb::pathExists(pb::gbkToWide(marker))) buildList.emplace_back(path, marker);
  }
  // Builds run after the listing ends, so files a build writes into the folder do not change this
  // search; the marker path is passed as the build's output path, with no progress callback.
  for (const auto& [path, marker] : buildList) m_build(path.c_str(), marker.c_str(), nullptr);
}

}  // namespace modelpanel
