/*
 * Simulates a CAD application driven through COM dispatch. Model::Impl holds the shared state: the
 * listed documents, the active one, saved paths, queued file-dialog answers and the titles shown.
 * Each dispatch object holds a shared_ptr to it, takes its recursive lock for the whole Invoke,
 * and passes the call through enter before the member runs, so every call lands in the
 * simulation's call log. Documents come from a JSON file form or from STEP text, and SaveAs writes
 * them back out. program() registers the class id and builds Impl, the application object and
 * Model on start. Model's methods let tests seed and inspect the state under the same lock.
 */
#include "platform/cad/inventor/inventor.h"

#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/base/clock.h"
#include "platform/base/files.h"
#include "platform/base/process.h"
#include "platform/base/text.h"
#include "platform/cad/framework/installed_program.h"
#include "platform/cad/framework/simulation.h"
#include "platform/com/activation.h"
#include "platform/com/dispatch_table.h"

namespace platform::cad::inventor {

namespace pb = platform::base;
namespace pc = platform::com;
using json = nlohmann::json;
using pc::ComPtr;
using pc::DispatchArguments;
using pc::HRESULT;
using pc::IID;
using pc::S_OK;
using pc::Variant;
using pc::VT_BOOL;
using pc::VT_BSTR;
using pc::VT_BYREF;
using pc::VT_DISPATCH;
using pc::VT_I4;
using pc::VT_VARIANT;

namespace {

// The class id under which the simulated program registers.
constexpr pc::CLSID kInventorClsid = pc::guid("3B5E9C1D-8A42-4F07-B6D3-51E0A7C4D298");
// Interface ids that its objects answer besides IDispatch.
constexpr IID kApplicationIid = pc::guid("70109AA0-63C1-11D2-B78B-0060B0EC020B");
constexpr IID kDocumentIid = pc::guid("70109AA1-63C1-11D2-B78B-0060B0EC020B");
constexpr IID kAssemblyDocumentIid = pc::guid("29F0D465-C114-11D2-B77F-0060B0F159EF");
constexpr IID kPartDocumentIid = pc::guid("29F0D463-C114-11D2-B77F-0060B0F159EF");
// The user-defined property set.
constexpr const wchar_t* kUserDefinedSetId = L"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}";
constexpr const wchar_t* kUserDefinedSetName = L"User Defined Properties";

// Dispatch ids of the members.
enum : pc::DISPID {
  // The Count and Item ids are shared by every collection object below; each class's own member
  // table keeps them apart.
  kCount = 0x7F000006,
  kItem = 0,
  // application
  kAppVisible = 0x0300010C,
  kAppDocuments = 0x03000103,
  kAppActiveDocument = 0x03000101,
  kAppActiveDocumentType = 0x03000102,
  kAppReady = 0x0300014E,
  kAppCreateFileDialog = 0x0300014D,
  kAppMatrixMaker = 0x03000137,
  // documents
  kDocsOpen = 0x03000302,
  // document
  kDocType = 0x0300020C,
  kDocDisplayName = 0x03000201,
  kDocActivate = 0x03000206,
  kDocFullFileName = 0x03000202,
  kDocSaveAs = 0x0300020A,
  kDocDefinition = 0x06000102,
  kDocPropertySets = 0x0300021F,
  kDocDirty = 0x03000208,
  kDocFinishNt6 = 0x03000259,
  kDocFinishOther = 0x0300022F,
  kDocFinishLast = 0x0300024B,
  // definition, occurrences, occurrence
  kDefOccurrences = 0x04001134,
  kDefDocument = 0x04001136,
  kOccsAdd = 0x04001631,
  kOccName = 0x0400133B,
  kOccDefinition = 0x04001333,
  // matrix maker
  kMakeMatrix = 0x04004681,
  // file dialog
  kDlgFilter = 0x0300B404,
  kDlgTitle = 0x0300B402,
  kDlgFilterIndex = 0x0300B405,
  kDlgCancelError = 0x0300B401,
  kDlgShow = 0x0300B407,
  kDlgFileName = 0x0300B403,
  // property sets and sets
  kSetsAdd = 0x03001A01,
  kSetsFlush = 0x03001A04,
  kSetAdd = 0x03001B03,
};

// Any type other than assembly or part maps to ".idw", so an unknown type gets the drawing
// extension.
std::wstring extensionFor(int32_t type) {
  return type == Model::kAssembly ? L".iam" : type == Model::kPart ? L".ipt" : L".idw";
}

// The same fallback as extensionFor: anything that is not an assembly or a part reads as
// "drawing".
const char* typeText(int32_t type) {
  return type == Model::kAssembly ? "assembly" : type == Model::kPart ? "part" : "drawing";
}

template <class T>
Variant objectVariant(const ComPtr<T>& object) {
  return Variant(static_cast<pc::IDispatch*>(object.get()));
}

class DocumentObj;

}  // namespace

// The state shared by every object of one running program. The objects reach it through a
// shared_ptr, and Model reaches it through impl_.
struct Model::Impl : platform::cad::Simulation {
  Impl() : Simulation("inventor") {}
  std::vector<std::wstring> saved;
  std::deque<std::wstring> dialogAnswers;
  std::vector<std::wstring> dialogTitles;
  bool visible = false;
  ComPtr<pc::IDispatch> application;
  std::vector<ComPtr<DocumentObj>> documents;
  ComPtr<DocumentObj> active;
  // open() locks this to give the documents it creates the same shared owner. program() sets it
  // right after make_shared, before any object can call open.
  std::weak_ptr<Impl> selfRef;  // what the objects it makes hold

  // Success gives S_OK. A failure whose error is an integer is returned as that HRESULT; any other
  // failure gives E_FAIL. Empty argument text sends an empty object, which Model::calls renders as
  // "()".
  HRESULT enter(const std::string& member, const std::string& arguments) {
    auto result = call(member, arguments.empty() ? json::object() : json{{"text", arguments}});
    if (result) return S_OK;
    return result.error.is_number_integer() ? static_cast<HRESULT>(result.error.get<int64_t>()) : pc::E_FAIL;
  }
  // This is the Simulation mutex, so Invoke and Model's methods exclude each other. Because it is
  // recursive, a thread that already holds it can take it again.
  std::recursive_mutex& lock() const { return mutex(); }
  void closeAll();
  ComPtr<DocumentObj> findOpen(std::wstring_view fullFileName);
  ComPtr<DocumentObj> findByName(std::wstring_view displayName);
  // Opens a file as a document (or finds it open already); null when it
  // cannot be read. The document is listed, not made active.
  ComPtr<DocumentObj> open(const std::wstring& path);

 protected:
  json modelState() const override;
};

namespace {

using Sim = std::shared_ptr<Model::Impl>;

// Every object of the simulation: its calls are logged, scripted failures
// answer them, and the model's lock is held while one runs.
class SimObject : public pc::DispatchObject {
 public:
  HRESULT Invoke(pc::DISPID id, const IID& riid, pc::LCID lcid, uint16_t flags, pc::DISPPARAMS* params,
                 pc::VARIANT* result, pc::EXCEPINFO* exception, uint32_t* argumentError) override {
    // The lock is held across beforeCall and the member itself, so a call's log entry and its
    // effect on the state appear as one step to Model's readers.
    std::lock_guard guard(sim_->lock());
    return DispatchObject::Invoke(id, riid, lcid, flags, params, result, exception, argumentError);
  }

 protected:
  SimObject(Sim sim, std::initializer_list<IID> alsoAnswers = {})
      : DispatchObject(alsoAnswers), sim_(std::move(sim)) {}
  HRESULT beforeCall(const pc::DispatchMember& member, const DispatchArguments& args) override {
    // The log text starts with logName and adds each argument by its type. For example, SaveAs on
    // "Asm1.iam" with a BSTR path "C:\a.iam" and a BOOL true gives "Asm1.iam, C:\a.iam, true".
    std::string text = logName();
    for (size_t i = 0; i < args.size(); ++i) {
      const Variant& a = args.at(i);
      std::string part;
      if (a.vt == VT_BSTR) part = pb::wideToUtf8(a.toString());
      else if (a.vt == VT_I4) part = std::to_string(a.toInt());
      else if (a.vt == VT_BOOL) part = a.toBool() ? "true" : "false";
      else if (a.vt == VT_DISPATCH) part = a.dispatch() ? "object" : "null";
      else if (a.vt == pc::VT_EMPTY) part = "empty";
      else part = "value";
      // A comma is added only when the text is already non-empty, so an object with an empty
      // logName starts its text with the first argument.
      text += (text.empty() ? "" : ", ") + part;
    }
    return sim_->enter(member.name, text);
  }
  // What the log shows of the object before the arguments.
  virtual std::string logName() const { return {}; }

  // Shared ownership keeps the model alive for as long as any object is still referenced.
  Sim sim_;
};

class PropertyObj : public SimObject {
 public:
  PropertyObj(Sim sim, PropertyInfo info) : SimObject(std::move(sim)), info_(std::move(info)) {
    table().get(0x03001C02, "Property.Name", {}, [this](const DispatchArguments&, Variant& r) {
      r = Variant(info_.name);
      return S_OK;
    });
  }
  PropertyInfo info_;
};

class PropertySetObj : public SimObject {
 public:
  PropertySetObj(Sim sim, std::wstring name, std::wstring internalName)
      : SimObject(std::move(sim)), name_(std::move(name)), internalName_(std::move(internalName)) {
    table().get(kCount, "PropertySet.Count", {}, [this](const DispatchArguments&, Variant& r) {
      r = Variant(static_cast<int32_t>(properties_.size()));
      return S_OK;
    });
    // Add(value, name, id): a name that the set holds already is refused.
    table().method(kSetAdd, "PropertySet.Add", {VT_VARIANT, VT_VARIANT, VT_VARIANT},
                   [this](const DispatchArguments& a, Variant& r) {
                     const Variant& name = a.at(1);
                     // The name is the second argument and must be a non-empty string; otherwise
                     // the call gets E_INVALIDARG.
                     if (name.vt != VT_BSTR || name.toString().empty()) return pc::E_INVALIDARG;
                     for (const auto& p : properties_)
                       if (pc::equalNamesNoCase(p->info_.name, name.toString())) return pc::E_INVALIDARG;
                     Variant id;
                     // The id is the third argument, converted to a 32-bit integer; if it cannot
                     // be converted, the call gets DISP_E_TYPEMISMATCH.
                     if (pc::failed(pc::convertDispatchArgument(a.at(2), VT_I4, id))) return pc::DISP_E_TYPEMISMATCH;
                     PropertyInfo info{name.toString(), textOf(a.at(0)), id.toInt()};
                     properties_.push_back(pc::make<PropertyObj>(sim_, info));
                     r = objectVariant(properties_.back());
                     return S_OK;
                   });
  }
  std::string logName() const override { return pb::wideToUtf8(name_); }
  // Tries conversion to a string first, then to a double formatted through JSON, so 2.5 becomes
  // "2.5". If neither conversion works, the value is an empty string.
  static std::wstring textOf(const Variant& v) {
    Variant text;
    if (pc::succeeded(pc::convertDispatchArgument(v, VT_BSTR, text))) return text.toString();
    Variant number;
    if (pc::succeeded(pc::convertDispatchArgument(v, pc::VT_R8, number))) {
      std::string s = json(number.toDouble()).dump();
      return pb::utf8ToWide(s);
    }
    return {};
  }
  // Unlike the Add member, this skips the checks for a name and for duplicates. loadDocument and
  // Model::addUserProperty use it to seed properties.
  void add(const PropertyInfo& info) { properties_.push_back(pc::make<PropertyObj>(sim_, info)); }
  std::vector<PropertyInfo> infos() const {
    std::vector<PropertyInfo> out;
    for (const auto& p : properties_) out.push_back(p->info_);
    return out;
  }

  std::wstring name_, internalName_;
  std::vector<ComPtr<PropertyObj>> properties_;
};

class PropertySetsObj : public SimObject {
 public:
  explicit PropertySetsObj(Sim sim) : SimObject(sim) {
    // The set order is fixed: index 1 is the summary set and index 2 the user-defined set, which
    // userDefined() reads as sets_[1].
    sets_.push_back(pc::make<PropertySetObj>(sim, L"Summary Information", L"{F29F85E0-4FF9-1068-AB91-08002B27B3D9}"));
    sets_.push_back(pc::make<PropertySetObj>(sim, kUserDefinedSetName, kUserDefinedSetId));
    table().get(kCount, "PropertySets.Count", {}, [this](const DispatchArguments&, Variant& r) {
      r = Variant(static_cast<int32_t>(sets_.size()));
      return S_OK;
    });
    // Item by 1-based index, set name or internal name (format id).
    table().get(kItem, "PropertySets.Item", {VT_VARIANT}, [this](const DispatchArguments& a, Variant& r) {
      Variant index;
      // An argument that converts to an integer is taken as a 1-based index. With the two initial
      // sets, 2 gives the user-defined set and 0 or 3 gives E_INVALIDARG.
      if (pc::succeeded(pc::convertDispatchArgument(a.at(0), VT_I4, index))) {
        const int32_t i = index.toInt();
        if (i < 1 || i > static_cast<int32_t>(sets_.size())) return pc::E_INVALIDARG;
        r = objectVariant(sets_[static_cast<size_t>(i - 1)]);
        return S_OK;
      }
      const std::wstring key = a.at(0).toString();
      for (const auto& s : sets_) {
        // The internal name is compared case-insensitively, the display name exactly.
        if (pc::equalNamesNoCase(s->internalName_, key) || s->name_ == key) {
          r = objectVariant(s);
          return S_OK;
        }
      }
      return pc::E_INVALIDARG;
    });
    // Add(name, internal name): a new set; a set needs a name.
    table().method(kSetsAdd, "PropertySets.Add", {VT_BSTR, VT_VARIANT}, [this](const DispatchArguments& a, Variant& r) {
      const std::wstring name = a.text(0);
      if (name.empty()) return pc::E_INVALIDARG;
      // This duplicate check is case-sensitive, unlike the one in PropertySet.Add.
      for (const auto& s : sets_)
        if (s->name_ == name) return pc::E_INVALIDARG;
      std::wstring internalName = a.at(1).toString();
      sets_.push_back(pc::make<PropertySetObj>(sim_, name, internalName));
      r = objectVariant(sets_.back());
      return S_OK;
    });
    table().method(kSetsFlush, "PropertySets.Flush", {}, [this](const DispatchArguments&, Variant&) {
      // Only counted; the count appears as propertyFlushes in the document's state.
      ++flushes_;
      return S_OK;
    });
  }
  PropertySetObj& userDefined() { return *sets_[1]; }
  int flushes_ = 0;
  std::vector<ComPtr<PropertySetObj>> sets_;
};

class MatrixObj : public SimObject {
 public:
  explicit MatrixObj(Sim sim) : SimObject(std::move(sim)) {}
};

class MatrixMakerObj : public SimObject {
 public:
  explicit MatrixMakerObj(Sim sim) : SimObject(std::move(sim)) {
    table().method(kMakeMatrix, "MatrixMaker.CreateMatrix", {}, [this](const DispatchArguments&, Variant& r) {
      // Each call makes a new matrix with no members. Callers can pass it as the position that
      // Occurrences.Add requires to be a non-null object.
      r = objectVariant(pc::make<MatrixObj>(sim_));
      return S_OK;
    });
  }
};

class ReadyObj : public SimObject {
 public:
  explicit ReadyObj(Sim sim) : SimObject(std::move(sim)) {}
};

class FileDialogObj : public SimObject {
 public:
  explicit FileDialogObj(Sim sim) : SimObject(std::move(sim)) {
    table().put(kDlgFilter, "FileDialog.Filter", VT_BSTR, [this](const DispatchArguments& a) {
      filter_ = a.text(0);
      return S_OK;
    });
    table().put(kDlgTitle, "FileDialog.Title", VT_BSTR, [this](const DispatchArguments& a) {
      title_ = a.text(0);
      return S_OK;
    });
    // FilterIndex and CancelError are accepted and ignored.
    table().put(kDlgFilterIndex, "FileDialog.FilterIndex", VT_I4, [](const DispatchArguments&) { return S_OK; });
    table().put(kDlgCancelError, "FileDialog.CancelError", VT_BOOL, [](const DispatchArguments&) { return S_OK; });
    table().method(kDlgShow, "FileDialog.Show", {}, [this](const DispatchArguments&, Variant&) {
      // The title is recorded when the dialog is shown, not when it is set, so only dialogs that
      // were shown appear in the state.
      sim_->dialogTitles.push_back(title_);
      // Cleared first, so a Show with no queued answer reports an empty FileName instead of the
      // previous answer.
      fileName_.clear();
      if (!sim_->dialogAnswers.empty()) {
        fileName_ = sim_->dialogAnswers.front();
        sim_->dialogAnswers.pop_front();
      }
      return S_OK;
    });
    table().get(kDlgFileName, "FileDialog.FileName", {}, [this](const DispatchArguments&, Variant& r) {
      r = Variant(fileName_);
      return S_OK;
    });
  }
  std::wstring filter_, title_, fileName_;
};

class OccurrencesObj;
class DefinitionObj;

class OccurrenceObj : public SimObject {
 public:
  OccurrenceObj(Sim sim, std::wstring name, ComPtr<DocumentObj> document);
  std::string logName() const override { return pb::wideToUtf8(name_); }
  std::wstring name_;
  // A strong reference to the document this occurrence uses, which keeps it alive even after the
  // document list is cleared.
  ComPtr<DocumentObj> document_;
};

class OccurrencesObj : public SimObject {
 public:
  explicit OccurrencesObj(Sim sim);
  // A new occurrence of the document, named after it: "<name>:<n>".
  ComPtr<OccurrenceObj> add(const ComPtr<DocumentObj>& document);
  // Keeps the name exactly as given, without numbering, so occurrence names read from a file are
  // restored unchanged.
  void addNamed(const std::wstring& name, const ComPtr<DocumentObj>& document) {
    items_.push_back(pc::make<OccurrenceObj>(sim_, name, document));
  }
  std::vector<ComPtr<OccurrenceObj>> items_;
};

class DefinitionObj : public SimObject {
 public:
  DefinitionObj(Sim sim, DocumentObj* owner, bool isAssembly);
  // A raw pointer, since a ComPtr here would form a reference cycle (document to definition to
  // document). closeAll nulls it, after which the Document getter fails.
  DocumentObj* owner_;  // the document that owns this definition
  ComPtr<OccurrencesObj> occurrences_;
};

class DocumentObj : public SimObject {
 public:
  DocumentObj(Sim sim, int32_t type, std::wstring displayName, std::wstring fullFileName)
      : SimObject(sim, {kDocumentIid, type == Model::kAssembly ? kAssemblyDocumentIid : kPartDocumentIid}),
        type_(type),
        displayName_(std::move(displayName)),
        fullFileName_(std::move(fullFileName)),
        definition_(pc::make<DefinitionObj>(sim, this, type == Model::kAssembly)),
        propertySets_(pc::make<PropertySetsObj>(sim)) {
    table().get(kDocType, "Document.DocumentType", {}, [this](const DispatchArguments&, Variant& r) {
      r = Variant(type_);
      return S_OK;
    });
    table().get(kDocDisplayName, "Document.DisplayName", {}, [this](const DispatchArguments&, Variant& r) {
      r = Variant(displayName_);
      return S_OK;
    });
    table().method(kDocActivate, "Document.Activate", {}, [this](const DispatchArguments&, Variant&) {
      // Activate has no effect beyond setting the model's active document; the document list is
      // unchanged.
      sim_->active = ComPtr<DocumentObj>(this);
      return S_OK;
    });
    table().get(kDocFullFileName, "Document.FullFileName", {}, [this](const DispatchArguments&, Variant& r) {
      r = Variant(fullFileName_);
      return S_OK;
    });
    table().method(kDocSaveAs, "Document.SaveAs", {VT_BSTR, VT_BOOL}, [this](const DispatchArguments& a, Variant&) {
      return saveAs(a.text(0), a.boolean(1));
    });
    table().get(kDocDefinition, "Document.ComponentDefinition", {}, [this](const DispatchArguments&, Variant& r) {
      r = objectVariant(definition_);
      return S_OK;
    });
    table().get(kDocPropertySets, "Document.PropertySets", {}, [this](const DispatchArguments&, Variant& r) {
      r = objectVariant(propertySets_);
      return S_OK;
    });
    table().put(kDocDirty, "Document.Dirty", VT_BOOL, [this](const DispatchArguments& a) {
      dirty_ = a.boolean(0);
      return S_OK;
    });
    // Only assemblies get the finishing members; on parts and drawings these ids have no entry.
    if (type == Model::kAssembly) {
      // The finishing calls after an insertion: they bring the assembly up
      // to date; the simulation only counts them.
      table().method(kDocFinishNt6, "Document.Finish(0x03000259)", {VT_BOOL},
                     [](const DispatchArguments&, Variant& r) {
                       r = Variant(true);
                       return S_OK;
                     });
      table().method(kDocFinishOther, "Document.Finish(0x0300022F)", {},
                     [](const DispatchArguments&, Variant&) { return S_OK; });
      table().method(kDocFinishLast, "Document.Finish(0x0300024B)", {VT_BOOL},
                     [](const DispatchArguments&, Variant& r) {
                       r = Variant(true);
                       return S_OK;
                     });
    }
  }
  std::string logName() const override { return pb::wideToUtf8(displayName_); }

  HRESULT saveAs(const std::wstring& path, bool copy) {
    const std::wstring folder = pb::parentFolder(path);
    // Refuses a path with no file name, or one whose parent folder is missing, before anything is
    // written.
    if (pb::fileNameOf(path).empty() || folder.empty() || !pb::isFolder(folder)) return pc::E_FAIL;
    if (!pb::writeFileAtomically(path, fileContent())) return pc::E_FAIL;
    // Both plain and copy saves are recorded in savedFiles.
    sim_->saved.push_back(path);
    // Only a plain save renames the document and marks it saved; a copy leaves its name and path
    // as they were, so findOpen keeps matching the old file.
    if (!copy) {
      fullFileName_ = path;
      displayName_ = pb::fileNameOf(path);
      saved_ = true;
    }
    return S_OK;
  }

  // Our own file form: the document's type, its user-defined properties and,
  // for an assembly, its occurrences with the files they use (the document
  // itself when it was never saved).
  json toFile() const {
    json j;
    j["format"] = "kvx-inventor-document";
    j["type"] = typeText(type_);
    // The name stored in the file is what loadDocument uses as the display name of an embedded
    // document.
    j["name"] = pb::wideToUtf8(pb::fileTitleOf(displayName_));
    json props = json::array();
    for (const auto& p : propertySets_->userDefined().infos())
      props.push_back({{"name", pb::wideToUtf8(p.name)}, {"value", pb::wideToUtf8(p.value)}, {"id", p.id}});
    j["properties"] = props;
    if (type_ == Model::kAssembly) {
      json occs = json::array();
      for (const auto& o : definition_->occurrences_->items_) {
        json occ{{"name", pb::wideToUtf8(o->name_)}};
        // A saved occurrence refers to its file by path; an unsaved one is embedded whole,
        // recursively, so loadDocument can rebuild it without a file.
        if (o->document_->saved_) occ["file"] = pb::wideToUtf8(o->document_->fullFileName_);
        else occ["document"] = o->document_->toFile();
        occs.push_back(occ);
      }
      j["occurrences"] = occs;
    }
    return j;
  }
  std::string fileContent() const { return toFile().dump(2) + "\n"; }

  // A value snapshot for Model::documents. The caller holds the model lock while it is taken.
  DocumentInfo info() const {
    DocumentInfo i;
    i.displayName = displayName_;
    i.fullFileName = fullFileName_;
    i.type = type_;
    i.saved = saved_;
    i.dirty = dirty_;
    i.userProperties = propertySets_->userDefined().infos();
    if (type_ == Model::kAssembly)
      for (const auto& o : definition_->occurrences_->items_) i.occurrences.push_back({o->name_, o->document_->displayName_});
    return i;
  }
  json toJson() const {
    const DocumentInfo i = info();
    json j{{"displayName", pb::wideToUtf8(i.displayName)},
           {"fullFileName", pb::wideToUtf8(i.fullFileName)},
           {"type", typeText(i.type)},
           {"saved", i.saved},
           {"dirty", i.dirty},
           {"propertyFlushes", propertySets_->flushes_}};
    json props = json::array();
    for (const auto& p : i.userProperties)
      props.push_back({{"name", pb::wideToUtf8(p.name)}, {"value", pb::wideToUtf8(p.value)}, {"id", p.id}});
    j["userProperties"] = props;
    if (i.type == Model::kAssembly) {
      json occs = json::array();
      for (const auto& o : i.occurrences)
        occs.push_back({{"name", pb::wideToUtf8(o.name)}, {"document", pb::wideToUtf8(o.document)}});
      j["occurrences"] = occs;
    }
    return j;
  }

  int32_t type_;
  std::wstring displayName_, fullFileName_;
  // True once the document has its own file, either from a plain saveAs or from being loaded from
  // a path. findOpen matches only saved documents.
  bool saved_ = false;
  bool dirty_ = false;
  ComPtr<DefinitionObj> definition_;
  ComPtr<PropertySetsObj> propertySets_;
};

OccurrenceObj::OccurrenceObj(Sim sim, std::wstring name, ComPtr<DocumentObj> document)
    : SimObject(std::move(sim)), name_(std::move(name)), document_(std::move(document)) {
  table().get(kOccName, "Occurrence.Name", {}, [this](const DispatchArguments&, Variant& r) {
    r = Variant(name_);
    return S_OK;
  });
  table().get(kOccDefinition, "Occurrence.Definition", {}, [this](const DispatchArguments&, Variant& r) {
    // Returns the definition of the used document itself, not a separate definition per
    // occurrence.
    r = objectVariant(document_->definition_);
    return S_OK;
  });
}

OccurrencesObj::OccurrencesObj(Sim sim) : SimObject(std::move(sim)) {
  table().get(kCount, "Occurrences.Count", {}, [this](const DispatchArguments&, Variant& r) {
    r = Variant(static_cast<int32_t>(items_.size()));
    return S_OK;
  });
  table().get(kItem, "Occurrences.Item", {VT_I4}, [this](const DispatchArguments& a, Variant& r) {
    // The index is 1-based; 0 or a value past the count gives E_INVALIDARG.
    const int32_t i = a.integer(0);
    if (i < 1 || i > static_cast<int32_t>(items_.size())) return pc::E_INVALIDARG;
    r = objectVariant(items_[static_cast<size_t>(i - 1)]);
    return S_OK;
  });
  // Add(file, position): opens the file as a document and places it.
  table().method(kOccsAdd, "Occurrences.Add", {VT_BSTR, VT_DISPATCH}, [this](const DispatchArguments& a, Variant& r) {
    // The position must be a non-null object. The file goes through Impl::open, which reuses an
    // open saved document with the same path.
    if (!a.object(1)) return pc::E_INVALIDARG;  // a position is needed
    ComPtr<DocumentObj> document = sim_->open(a.text(0));
    if (!document) return pc::E_FAIL;
    r = objectVariant(add(document));
    return S_OK;
  });
}

ComPtr<OccurrenceObj> OccurrencesObj::add(const ComPtr<DocumentObj>& document) {
  // Occurrences are numbered per document title. With "Bolt:1" and "Bolt:2" already present, the
  // next one is "Bolt:3". Names added by addNamed with the same "title:" prefix also count toward
  // the number.
  const std::wstring base = pb::fileTitleOf(document->displayName_);
  int used = 0;
  for (const auto& o : items_)
    if (o->name_.rfind(base + L":", 0) == 0) ++used;
  items_.push_back(pc::make<OccurrenceObj>(sim_, base + L":" + std::to_wstring(used + 1), document));
  return items_.back();
}

DefinitionObj::DefinitionObj(Sim sim, DocumentObj* owner, bool isAssembly) : SimObject(sim), owner_(owner) {
  table().get(kDefDocument, "ComponentDefinition.Document", {}, [this](const DispatchArguments&, Variant& r) {
    // After closeAll has cleared owner_, the call fails instead of handing out a document that is
    // no longer listed.
    if (!owner_) return pc::E_FAIL;
    r = Variant(static_cast<pc::IDispatch*>(owner_));
    return S_OK;
  });
  // Only assembly definitions get occurrences_ and the Occurrences member; toFile and info read
  // occurrences_ only for assemblies.
  if (isAssembly) {
    occurrences_ = pc::make<OccurrencesObj>(sim);
    table().get(kDefOccurrences, "ComponentDefinition.Occurrences", {}, [this](const DispatchArguments&, Variant& r) {
      r = objectVariant(occurrences_);
      return S_OK;
    });
  }
}

class DocumentsObj : public SimObject {
 public:
  explicit DocumentsObj(Sim sim) : SimObject(std::move(sim)) {
    table().get(kCount, "Documents.Count", {}, [this](const DispatchArguments&, Variant& r) {
      r = Variant(static_cast<int32_t>(sim_->documents.size()));
      return S_OK;
    });
    table().get(kItem, "Documents.Item", {VT_I4}, [this](const DispatchArguments& a, Variant& r) {
      const int32_t i = a.integer(0);
      if (i < 1 || i > static_cast<int32_t>(sim_->documents.size())) return pc::E_INVALIDARG;
      r = objectVariant(sim_->documents[static_cast<size_t>(i - 1)]);
      return S_OK;
    });
    table().method(kDocsOpen, "Documents.Open", {VT_BSTR, VT_BOOL}, [this](const DispatchArguments& a, Variant& r) {
      // Open always lists the document through Impl::open. A true second argument also makes it
      // active.
      ComPtr<DocumentObj> document = sim_->open(a.text(0));
      if (!document) return pc::E_FAIL;
      if (a.boolean(1)) sim_->active = document;
      r = objectVariant(document);
      return S_OK;
    });
  }
};

class ApplicationObj : public SimObject {
 public:
  explicit ApplicationObj(Sim sim)
      : SimObject(sim, {kApplicationIid}),
        documents_(pc::make<DocumentsObj>(sim)),
        ready_(pc::make<ReadyObj>(sim)),
        matrixMaker_(pc::make<MatrixMakerObj>(sim)) {
    table().put(kAppVisible, "Application.Visible", VT_BOOL, [this](const DispatchArguments& a) {
      sim_->visible = a.boolean(0);
      return S_OK;
    });
    table().get(kAppDocuments, "Application.Documents", {}, [this](const DispatchArguments&, Variant& r) {
      r = objectVariant(documents_);
      return S_OK;
    });
    table().get(kAppActiveDocument, "Application.ActiveDocument", {}, [this](const DispatchArguments&, Variant& r) {
      // With no active document the result is left empty, and the call still succeeds.
      if (sim_->active) r = objectVariant(sim_->active);
      return S_OK;
    });
    table().get(kAppActiveDocumentType, "Application.ActiveDocumentType", {},
                [this](const DispatchArguments&, Variant& r) {
                  // 0 when no document is active.
                  r = Variant(sim_->active ? sim_->active->type_ : int32_t{0});
                  return S_OK;
                });
    table().get(kAppReady, "Application.Ready", {}, [this](const DispatchArguments&, Variant& r) {
      r = objectVariant(ready_);
      return S_OK;
    });
    table().method(kAppCreateFileDialog, "Application.CreateFileDialog", {VT_BYREF | VT_DISPATCH},
                   [this](const DispatchArguments& a, Variant&) {
                     // The dialog is returned through a by-reference argument. Whatever the slot
                     // held is released, and the caller receives the new dialog's reference.
                     pc::IDispatch** slot = a.reference(0).ppdispVal;
                     if (*slot) (*slot)->Release();
                     *slot = pc::make<FileDialogObj>(sim_).detach();
                     return S_OK;
                   });
    table().get(kAppMatrixMaker, "Application.MatrixMaker", {}, [this](const DispatchArguments&, Variant& r) {
      r = objectVariant(matrixMaker_);
      return S_OK;
    });
  }

 private:
  ComPtr<DocumentsObj> documents_;
  ComPtr<ReadyObj> ready_;
  ComPtr<MatrixMakerObj> matrixMaker_;
};

// The part numbers of a STEP file's PRODUCT entities, in file order.
std::vector<std::wstring> stepProducts(const std::string& text) {
  // Finds each "PRODUCT(" and takes the text between the next pair of single quotes. For example,
  // "#1=PRODUCT('P-100','Bolt',...)" gives "P-100".
  std::vector<std::wstring> ids;
  size_t pos = 0;
  while ((pos = text.find("PRODUCT(", pos)) != std::string::npos) {
    // A letter, digit or underscore before the match means a longer entity name such as
    // "ABC_PRODUCT(", which is skipped.
    const bool plain = pos == 0 || !(std::isalnum(static_cast<unsigned char>(text[pos - 1])) || text[pos - 1] == '_');
    pos += 8;
    if (!plain) continue;
    const size_t open = text.find('\'', pos);
    const size_t close = open == std::string::npos ? open : text.find('\'', open + 1);
    // A missing quote ends the scan and keeps the ids found so far.
    if (close == std::string::npos) break;
    ids.push_back(pb::utf8ToWide(text.substr(open + 1, close - open - 1)));
    pos = close;
  }
  return ids;
}

// Builds a document from our file form. Embedded documents of one file with
// the same name are one document.
ComPtr<DocumentObj> loadDocument(const Sim& sim, const json& j, const std::wstring& path,
                                 std::map<std::wstring, ComPtr<DocumentObj>>& embedded) {
  const std::string kind = j.value("type", "part");
  // Any type text other than "assembly" or "drawing" becomes a part.
  const int32_t type = kind == "assembly" ? Model::kAssembly : kind == "drawing" ? Model::kDrawing : Model::kPart;
  const std::wstring name = pb::utf8ToWide(j.value("name", "Part"));
  // With a path, the display name is the file name and the document counts as saved. An embedded
  // document (empty path) uses the "name" field and stays unsaved.
  auto doc = pc::make<DocumentObj>(sim, type, path.empty() ? name : pb::fileNameOf(path),
                                   path.empty() ? std::wstring() : path);
  doc->saved_ = !path.empty();
  for (const auto& p : j.value("properties", json::array()))
    doc->propertySets_->userDefined().add(
        {pb::utf8ToWide(p.value("name", "")), pb::utf8ToWide(p.value("value", "")), p.value("id", 0)});
  if (type == Model::kAssembly) {
    for (const auto& o : j.value("occurrences", json::array())) {
      ComPtr<DocumentObj> used;
      if (o.contains("file")) {
        // File references go through Impl::open, so files already open are reused. A file that
        // cannot be read leaves used null and adds no occurrence.
        used = sim->open(pb::utf8ToWide(o["file"].get<std::string>()));
      } else if (o.contains("document")) {
        const std::wstring key = pb::utf8ToWide(o["document"].value("name", ""));
        // The map is shared across the whole recursive load, so occurrences that embed the same
        // name share one document. Each embedded document is listed as soon as it is built, ahead
        // of the document that uses it.
        auto& slot = embedded[key];
        if (!slot) {
          slot = loadDocument(sim, o["document"], L"", embedded);
          sim->documents.push_back(slot);
        }
        used = slot;
      }
      if (used) doc->definition_->occurrences_->addNamed(pb::utf8ToWide(o.value("name", "")), used);
    }
  }
  return doc;
}

}  // namespace

ComPtr<DocumentObj> Model::Impl::open(const std::wstring& path) {
  // Reuse is by case-insensitive full path, among saved documents only.
  if (auto already = findOpen(path)) return already;
  std::string bytes;
  if (!pb::readFile(path, bytes)) return nullptr;
  const std::wstring stem = pb::fileTitleOf(path);
  const std::wstring folder = pb::parentFolder(path);
  ComPtr<DocumentObj> doc;
  Sim self = selfRef.lock();
  // STEP text is recognized by its header prefix; everything else must be the JSON file form.
  if (bytes.rfind("ISO-10303-21", 0) == 0) {
    // A STEP file is imported as a new document that was never saved; it
    // proposes the Inventor file of the same name beside the STEP file.
    const auto products = stepProducts(bytes);
    // STEP text without any PRODUCT entity cannot be imported.
    if (products.empty()) return nullptr;
    const bool isAssembly = bytes.find("NEXT_ASSEMBLY_USAGE_OCCURRENCE") != std::string::npos;
    const int32_t type = isAssembly ? Model::kAssembly : Model::kPart;
    // The proposed path is folder\stem plus .iam or .ipt. The document stays unsaved, so findOpen
    // never matches it by that path.
    doc = pc::make<DocumentObj>(self, type, stem, pb::joinPath(folder, stem + extensionFor(type)));
    // The first product is taken as the assembly itself. Each later product becomes a new unsaved
    // part that is listed and placed, numbered through OccurrencesObj::add.
    for (size_t i = 1; isAssembly && i < products.size(); ++i) {
      auto part = pc::make<DocumentObj>(self, Model::kPart, products[i], L"");
      documents.push_back(part);
      doc->definition_->occurrences_->add(part);
    }
  } else {
    json j = json::parse(bytes, nullptr, false);
    // Anything that is not a JSON object carrying the format marker is refused with null.
    if (j.is_discarded() || !j.is_object() || j.value("format", "") != "kvx-inventor-document") return nullptr;
    std::map<std::wstring, ComPtr<DocumentObj>> embedded;
    doc = loadDocument(self, j, path, embedded);
  }
  // The outer document is listed after any embedded documents that it pulled in.
  documents.push_back(doc);
  return doc;
}

void Model::Impl::closeAll() {
  // Each definition's owner_ is cleared before the list is released, so definitions still held by
  // clients stop returning their document. Dropping application releases the model's reference to
  // it.
  std::lock_guard guard(lock());
  active = nullptr;
  for (const auto& d : documents) d->definition_->owner_ = nullptr;
  documents.clear();
  application = nullptr;
}

ComPtr<DocumentObj> Model::Impl::findOpen(std::wstring_view fullFileName) {
  for (const auto& d : documents)
    if (d->saved_ && pb::compareNoCase(d->fullFileName_, fullFileName) == 0) return d;
  return nullptr;
}

ComPtr<DocumentObj> Model::Impl::findByName(std::wstring_view displayName) {
  for (const auto& d : documents)
    if (d->displayName_ == displayName) return d;
  return nullptr;
}

json Model::Impl::modelState() const {
  json j;
  j["visible"] = visible;
  // An empty string when no document is active.
  j["activeDocument"] = active ? pb::wideToUtf8(active->displayName_) : "";
  json docs = json::array();
  for (const auto& d : documents) docs.push_back(d->toJson());
  j["documents"] = docs;
  json files = json::array();
  for (const auto& f : saved) files.push_back(pb::wideToUtf8(f));
  j["savedFiles"] = files;
  json titles = json::array();
  for (const auto& t : dialogTitles) titles.push_back(pb::wideToUtf8(t));
  j["fileDialogs"] = titles;
  return j;
}

// ---- the program: installation, start-up, running object ----

namespace {

using Program = platform::cad::InstalledProgram<Model, Installation>;

Program& program() {
  // Built once, on first use. The factory makes Impl, sets selfRef, creates the application, and
  // keeps it in impl as an IDispatch so that closeAll can drop it.
  static Program p(
      kInventorClsid,
      [] {
        auto impl = std::make_shared<Model::Impl>();
        impl->selfRef = impl;
        auto app = pc::make<ApplicationObj>(impl);
        impl->application = ComPtr<pc::IDispatch>(static_cast<pc::IDispatch*>(app.get()));
        return Program::Started{std::make_unique<Model>(impl), app.get()};
      });
  return p;
}

}  // namespace

void install(const Installation& installation) { program().install(installation); }

void uninstall() { program().uninstall(); }

Model& start() { return program().start(); }

void stop() { program().stop(); }

Model* running() { return program().running(); }

int startCount() { return program().startCount(); }

// ---- Model ----

Model::Model(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
Model::~Model() = default;

// The new document becomes active. With a folder, it is saved as folder\name plus the type's
// extension, which renames it to that file name and marks it saved.
void Model::newDocument(int32_t type, const std::wstring& name, const std::wstring& folder) {
  std::lock_guard guard(impl_->lock());
  Sim sim = impl_;
  auto doc = pc::make<DocumentObj>(sim, type, name, L"");
  impl_->documents.push_back(doc);
  impl_->active = doc;
  if (!folder.empty()) doc->saveAs(pb::joinPath(folder, name + extensionFor(type)), false);
}

bool Model::addOccurrence(const std::wstring& part) {
  std::lock_guard guard(impl_->lock());
  // Refused unless the active document is an assembly.
  if (!impl_->active || impl_->active->type_ != kAssembly) return false;
  // Reuses a listed document with that display name; otherwise a new unsaved part is listed and
  // used.
  auto doc = impl_->findByName(part);
  if (!doc) {
    doc = pc::make<DocumentObj>(impl_, kPart, part, L"");
    impl_->documents.push_back(doc);
  }
  impl_->active->definition_->occurrences_->add(doc);
  return true;
}

bool Model::addUserProperty(const std::wstring& document, const PropertyInfo& property) {
  std::lock_guard guard(impl_->lock());
  auto doc = impl_->findByName(document);
  if (!doc) return false;
  // The Add member's duplicate and empty-name checks do not apply here.
  doc->propertySets_->userDefined().add(property);
  return true;
}

bool Model::activate(const std::wstring& document) {
  std::lock_guard guard(impl_->lock());
  auto doc = impl_->findByName(document);
  if (!doc) return false;
  impl_->active = doc;
  return true;
}

void Model::queueFileDialogAnswer(const std::wstring& path) {
  std::lock_guard guard(impl_->lock());
  impl_->dialogAnswers.push_back(path);
}

void Model::failNext(const std::string& member, platform::com::HRESULT hr, int times) {
  // Failures are scheduled by call number. With 3 calls to the member so far and times 2, calls 4
  // and 5 answer with hr.
  const unsigned next = static_cast<unsigned>(impl_->callCount(member)) + 1;
  for (int i = 0; i < times; ++i) impl_->failCall(member, next + static_cast<unsigned>(i), hr);
}

void Model::failCall(const std::string& member, unsigned nth, platform::com::HRESULT hr) {
  impl_->failCall(member, nth, hr);
}

std::vector<DocumentInfo> Model::documents() const {
  std::lock_guard guard(impl_->lock());
  std::vector<DocumentInfo> out;
  for (const auto& d : impl_->documents) out.push_back(d->info());
  return out;
}

std::wstring Model::activeDocument() const {
  std::lock_guard guard(impl_->lock());
  return impl_->active ? impl_->active->displayName_ : std::wstring();
}

std::vector<std::string> Model::calls() const {
  std::vector<std::string> out;
  for (const auto& c : impl_->calls()) {
    // Each entry is formatted as "<operation>(<text>)", with " failed" appended when it failed.
    // The text is the argument string that beforeCall passed through enter.
    const std::string text = c.arguments.is_object() ? c.arguments.value("text", "") : std::string();
    out.push_back(c.operation + "(" + text + ")" + (c.failed ? " failed" : ""));
  }
  return out;
}

std::vector<std::wstring> Model::savedFiles() const {
  std::lock_guard guard(impl_->lock());
  return impl_->saved;
}

std::vector<std::wstring> Model::fileDialogTitles() const {
  std::lock_guard guard(impl_->lock());
  return impl_->dialogTitles;
}

// The pretty-printed Simulation state, whose model part comes from modelState.
std::string Model::stateJson() const { return impl_->state().dump(2); }

}  // namespace platform::cad::inventor
