// The simulated SolidWorks: its application object, the program's
// installation, start-up and running object, and the model that tests seed
// and read.
#include "platform/cad/sldworks/sldworks.h"

#include <cctype>
#include <mutex>
#include <thread>

#include "platform/base/clock.h"
#include "platform/base/files.h"
#include "platform/base/process.h"
#include "platform/base/text.h"
#include "platform/cad/framework/installed_program.h"
#include "platform/cad/sldworks/sldworks_addins_state.h"
#include "platform/cad/sldworks/sldworks_state.h"
#include "platform/cad/sldworks/sldworks_views.h"
#include "platform/com/activation.h"
#include "platform/com/dispatch.h"

namespace platform::cad::sldworks {

namespace pb = platform::base;
namespace pc = platform::com;
using json = nlohmann::json;
using pc::ComPtr;
using pc::E_FAIL;
using pc::E_NOTIMPL;
using pc::E_POINTER;
using pc::S_OK;

namespace {

// The folder of the program when its installation names no executable, and
// its default part template.
constexpr const wchar_t* kDefaultFolder = L"C:\\Program Files\\SldWorks";
constexpr const wchar_t* kPartTemplate = L"C:\\ProgramData\\SldWorks\\templates\\Part.prtdot";
// Declared ahead because GetExecutableFolder in the application class calls it before its
// definition further down, beside the installation path it reads.
std::wstring executableFolder();

// The class id under which the simulated program registers.
constexpr pc::CLSID kSldWorksClsid = guid("2C8E51A7-6B0D-4F93-8E1C-7A45D90B3E26");

// Renders a VARIANT_BOOL as text for the call record; any nonzero value prints "true", not only
// VARIANT_TRUE.
const char* flag(VARIANT_BOOL value) { return value ? "true" : "false"; }

// The number of plain PRODUCT entities of a STEP file: more than one makes
// an assembly.
size_t stepProductCount(const std::string& text) {
  size_t count = 0, pos = 0;
  while ((pos = text.find("PRODUCT(", pos)) != std::string::npos) {
    // An occurrence counts only when the character before it is not a letter, digit or underscore,
    // so "#5=PRODUCT(" counts while "X_PRODUCT(" does not.
    const bool plain = pos == 0 || !(std::isalnum(static_cast<unsigned char>(text[pos - 1])) || text[pos - 1] == '_');
    // Skips the 8 characters of "PRODUCT(" whether or not the match counted, so the next search
    // starts past it and never finds the same spot twice.
    pos += 8;
    if (plain) ++count;
  }
  return count;
}

// Hands the object out as an IDispatch with one added reference that the caller owns; a null
// object yields null and still S_OK, and E_POINTER comes only from a null out pointer.
template <class T>
HRESULT handOut(const ComPtr<T>& object, IDispatch** out) {
  if (!out) return E_POINTER;
  *out = object ? static_cast<IDispatch*>(object.get()) : nullptr;
  if (*out) (*out)->AddRef();
  return S_OK;
}

// The application object handed to drivers. Each member first passes through sim_->enter, which
// records the call and may answer a scripted failure, and only then takes the model lock to read
// or change the shared documents.
class ApplicationImpl : public NoLateBinding<pc::Object<ISldWorks>> {
 public:
  explicit ApplicationImpl(std::shared_ptr<Model::Impl> sim) : sim_(std::move(sim)) {}


  HRESULT get_ActiveDoc(IDispatch** document) override {
    if (!document) return E_POINTER;
    *document = nullptr;
    // A scripted failure returns here, before any state is read, so the out pointer stays null.
    if (HRESULT hr = sim_->enter("SldWorks.ActiveDoc"); hr) return hr;
    std::lock_guard guard(sim_->lock());
    return handOut(sim_->active, document);
  }

  HRESULT CloseDoc(BSTR name) override {
    const std::wstring wanted(pc::stringView(name));
    // The name is tried as a saved path first, then as a title, both ignoring case; an unknown
    // name is not an error and still answers S_OK.
    if (HRESULT hr = sim_->enter("SldWorks.CloseDoc", pb::wideToUtf8(wanted)); hr) return hr;
    std::lock_guard guard(sim_->lock());
    auto document = sim_->findByPath(wanted);
    if (!document) document = sim_->findByTitle(wanted);
    if (document) sim_->close(document);
    return S_OK;
  }

  HRESULT DocumentVisible(VARIANT_BOOL visible, int32_t type) override {
    if (HRESULT hr = sim_->enter("SldWorks.DocumentVisible", std::string(flag(visible)) + ", " + std::to_string(type));
        hr)
      return hr;
    std::lock_guard guard(sim_->lock());
    // Stored per document type; Impl::open consults it to decide whether an opened document
    // becomes the active one.
    sim_->documentVisible[type] = visible != 0;
    return S_OK;
  }

  HRESULT put_Visible(VARIANT_BOOL value) override { return setting("visible", "SldWorks.Visible", value); }
  HRESULT put_UserControl(VARIANT_BOOL value) override {
    return setting("userControl", "SldWorks.UserControl", value);
  }
  HRESULT put_CommandInProgress(VARIANT_BOOL value) override {
    return setting("commandInProgress", "SldWorks.CommandInProgress", value);
  }

  HRESULT LoadFile(BSTR path, BSTR arguments, int32_t* errors, VARIANT_BOOL* loaded) override {
    const std::wstring file(pc::stringView(path));
    if (errors) *errors = 0;
    if (loaded) *loaded = pc::VARIANT_FALSE;
    // Unlike most members, LoadFile reports every failure, a scripted one included, through errors
    // = 1 with S_OK rather than through the HRESULT.
    if (HRESULT hr =
            sim_->enter("SldWorks.LoadFile", pb::wideToUtf8(file) + ", " + pb::wideToUtf8(pc::stringView(arguments)));
        hr) {
      if (errors) *errors = 1;
      return S_OK;
    }
    std::string text;
    const std::wstring extension = pb::extensionOf(file);
    const bool step = pb::compareNoCase(extension, L".stp") == 0 || pb::compareNoCase(extension, L".step") == 0;
    // The file must have a .stp or .step extension (any case), be readable, and contain the
    // ISO-10303-21 header marker; anything else is a load error.
    if (!step || !pb::readFile(file, text) || text.find("ISO-10303-21") == std::string::npos) {
      if (errors) *errors = 1;
      return S_OK;
    }
    // For example a file with two plain PRODUCT( entities loads as an assembly, while one with
    // zero or one loads as a part.
    const int32_t type = stepProductCount(text) > 1 ? kDocAssembly : kDocPart;
    // A loaded file is a new document, not saved yet.
    sim_->add(type, pb::fileTitleOf(file), {});
    if (loaded) *loaded = pc::VARIANT_TRUE;
    return S_OK;
  }

  HRESULT GetFirstDocument(IDispatch** document) override {
    if (!document) return E_POINTER;
    *document = nullptr;
    if (HRESULT hr = sim_->enter("SldWorks.GetFirstDocument"); hr) return hr;
    std::lock_guard guard(sim_->lock());
    // The front of the list is the earliest added document that is still open.
    return handOut(sim_->documents.empty() ? ComPtr<DocumentImpl>() : sim_->documents.front(), document);
  }

  HRESULT ActivateDoc(BSTR title, VARIANT_BOOL silent, int32_t* errors, IDispatch** document) override {
    if (!document) return E_POINTER;
    *document = nullptr;
    if (errors) *errors = 0;
    const std::wstring wanted(pc::stringView(title));
    // Scripted failures, like a title that matches no open document, come back as errors = 1 with
    // S_OK and a null document.
    if (HRESULT hr = sim_->enter("SldWorks.ActivateDoc", pb::wideToUtf8(wanted) + ", " + flag(silent)); hr) {
      if (errors) *errors = 1;
      return S_OK;
    }
    std::lock_guard guard(sim_->lock());
    auto found = sim_->findByTitle(wanted);
    if (!found) {
      if (errors) *errors = 1;
      return S_OK;
    }
    sim_->active = found;
    return handOut(found, document);
  }

  // The typed counterpart of ActiveDoc; handOut only produces IDispatch, so the reference for the
  // caller is added here directly.
  HRESULT get_IActiveDoc2(IModelDoc2** document) override {
    if (!document) return E_POINTER;
    *document = nullptr;
    if (HRESULT hr = sim_->enter("SldWorks.IActiveDoc2"); hr) return hr;
    std::lock_guard guard(sim_->lock());
    *document = sim_->active.get();
    if (*document) (*document)->AddRef();
    return S_OK;
  }

  HRESULT OpenDoc(BSTR path, int32_t type, int32_t options, BSTR configuration, int32_t* errors, int32_t* warnings,
                  IModelDoc2** document) override {
    if (!document) return E_POINTER;
    *document = nullptr;
    if (errors) *errors = 0;
    if (warnings) *warnings = 0;
    const std::wstring file(pc::stringView(path));
    if (HRESULT hr = sim_->enter("SldWorks.OpenDoc", pb::wideToUtf8(file) + ", " + std::to_string(type) + ", " +
                                                         std::to_string(options) + ", " +
                                                         pb::wideToUtf8(pc::stringView(configuration)));
        hr) {
      // A scripted failure is reported as kOpenGenericError in errors, not as a failing HRESULT.
      if (errors) *errors = kOpenGenericError;
      return S_OK;
    }
    std::lock_guard guard(sim_->lock());
    int32_t error = 0;
    auto opened = sim_->open(file, &error);
    // When the file holds a different type than asked for, the document stays open in the model
    // (open already added it) but the caller gets null and kOpenGenericError.
    if (opened && opened->type() != type) {
      error = kOpenGenericError;
      opened = nullptr;
    }
    if (!opened) {
      if (errors) *errors = error;
      return S_OK;
    }
    *document = opened.get();
    // This reference belongs to the caller; the local ComPtr releases its own when it leaves
    // scope.
    opened->AddRef();
    return S_OK;
  }

  HRESULT GetExecutableFolder(BSTR* folder) override {
    if (!folder) return E_POINTER;
    *folder = nullptr;
    if (HRESULT hr = sim_->enter("SldWorks.GetExecutableFolder"); hr) return hr;
    *folder = pc::allocString(executableFolder());
    return S_OK;
  }

  HRESULT GetMathUtility(IDispatch** utility) override {
    if (!utility) return E_POINTER;
    *utility = nullptr;
    if (HRESULT hr = sim_->enter("SldWorks.GetMathUtility"); hr) return hr;
    *utility = makeMathUtility(sim_).detach();
    return S_OK;
  }

  HRESULT GetUserPreferenceText(int32_t preference, BSTR* value) override {
    if (!value) return E_POINTER;
    *value = nullptr;
    if (HRESULT hr = sim_->enter("SldWorks.GetUserPreferenceText", std::to_string(preference)); hr) return hr;
    *value = pc::allocString(preference == kPrefDefaultPartTemplate ? std::wstring(kPartTemplate) : std::wstring());
    return S_OK;
  }

  HRESULT NewDocument(BSTR templatePath, int32_t paperSize, double width, double height,
                      IDispatch** document) override {
    if (!document) return E_POINTER;
    *document = nullptr;
    const std::wstring path(pc::stringView(templatePath));
    char size[64];
    // For paperSize 12, width 0.2794 and height 0.2159 the recorded arguments end in ", 12,
    // 0.2794, 0.2159".
    std::snprintf(size, sizeof size, ", %d, %g, %g", paperSize, width, height);
    if (HRESULT hr = sim_->enter("SldWorks.NewDocument", pb::wideToUtf8(path) + size); hr) return hr;
    // Only our own templates make documents: a part, an assembly or a
    // drawing by the template's extension.
    const std::wstring extension = pb::extensionOf(path);
    const int32_t type = pb::compareNoCase(extension, L".prtdot") == 0   ? kDocPart
                         : pb::compareNoCase(extension, L".asmdot") == 0 ? kDocAssembly
                         : pb::compareNoCase(extension, L".drwdot") == 0 ? kDocDrawing
                                                                          : kDocNone;
    // An unknown template extension makes no document: S_OK with a null document.
    if (type == kDocNone) return S_OK;
    std::lock_guard guard(sim_->lock());
    const wchar_t* stem = type == kDocPart ? L"Part" : type == kDocAssembly ? L"Assembly" : L"Draw";
    std::wstring title;
    // Picks the first free number: with "Part1" and "Part2" open (titles compared ignoring case)
    // the new part is "Part3".
    for (int n = 1;; ++n) {
      title = stem + std::to_wstring(n);
      if (!sim_->findByTitle(title)) break;
    }
    return handOut(sim_->add(type, title, {}), document);
  }

 protected:
  // The add-in face and the application's events.
  void* queryExtra(const IID& iid) override {
    // Page interfaces are asked first; only when they return null does the add-in face answer.
    if (void* pages = applicationPageInterface(*sim_, *this, iid)) return pages;
    return applicationAddinInterface(*sim_, *this, iid);
  }

 private:
  // Shared by the three property setters: records the call under its member name, then stores the
  // flag under the settings key that modelState reports.
  HRESULT setting(const char* key, const char* member, VARIANT_BOOL value) {
    if (HRESULT hr = sim_->enter(member, flag(value)); hr) return hr;
    std::lock_guard guard(sim_->lock());
    sim_->settings[key] = value != 0;
    return S_OK;
  }

  // The model state shared with the documents and the Model that tests hold.
  std::shared_ptr<Model::Impl> sim_;
};

// ---- the program: installation, start-up, running object ----

std::wstring installedProgramPath;

// Falls back to the default folder when no program path is installed, for example a program
// started only by start().
std::wstring executableFolder() {
  const std::wstring folder = pb::folderOf(installedProgramPath);
  return folder.empty() ? kDefaultFolder : folder;
}

// For progId "SldWorks.Application" and version 20 this gives "SldWorks.Application.20".
std::wstring versionedProgId(const Installation& installation) {
  return installation.progId + L"." + std::to_wstring(installation.version);
}

using Program = platform::cad::InstalledProgram<Model, Installation>;

Program& program() {
  // Built on the first call and kept for the process. The first lambda makes a fresh model on each
  // start; the second lists the ProgIDs to register for an installation.
  static Program p(
      kSldWorksClsid,
      [] {
        auto impl = std::make_shared<Model::Impl>();
        // The model keeps a handle to itself so that add and open can pass self.lock() to each new
        // document.
        impl->self = impl;
        auto app = pc::make<ApplicationImpl>(impl);
        // The model holds the application's reference, so the object lives until closeAll drops
        // it.
        impl->application = ComPtr<IDispatch>(static_cast<IDispatch*>(app.get()));
        return Program::Started{std::make_unique<Model>(impl), app.get()};
      },
      [](const Installation& installation) {
        std::vector<std::wstring> ids{installation.progId};
        // A version of 0 registers only the version-independent ProgID.
        if (installation.version > 0) ids.push_back(versionedProgId(installation));
        return ids;
      });
  return p;
}

}  // namespace

// ---- the model's documents ----

HRESULT Model::Impl::enter(const std::string& member, const std::string& arguments, json* error) {
  // Arguments are recorded as {"text": ...}, which Model::calls reads back; a call without
  // arguments records an empty object.
  auto result = call(member, arguments.empty() ? json::object() : json{{"text", arguments}});
  if (result) return S_OK;
  if (error) *error = result.error;
  // An integer error is the HRESULT scripted by failCall; any other error form answers E_FAIL.
  return result.error.is_number_integer() ? static_cast<HRESULT>(result.error.get<int64_t>()) : E_FAIL;
}

void Model::Impl::closeAll() {
  std::lock_guard guard(lock());
  // Listeners are told before the lists are cleared, so they still see the open documents.
  programStopping(*this);
  pagesStopping(*this);
  active = nullptr;
  documents.clear();
  application = nullptr;
}

ComPtr<DocumentImpl> Model::Impl::findByPath(std::wstring_view path) {
  std::lock_guard guard(lock());
  // Callers such as CloseDoc already hold lock(), so this nested lock relies on it being
  // re-entrant; an empty path matches nothing, and unsaved documents, whose path is empty, are
  // never found by path.
  if (path.empty()) return nullptr;
  for (const auto& d : documents)
    if (!d->path().empty() && pb::compareNoCase(d->path(), path) == 0) return d;
  return nullptr;
}

ComPtr<DocumentImpl> Model::Impl::findByTitle(std::wstring_view title) {
  std::lock_guard guard(lock());
  for (const auto& d : documents)
    if (pb::compareNoCase(d->title(), title) == 0) return d;
  return nullptr;
}

ComPtr<DocumentImpl> Model::Impl::add(int32_t type, const std::wstring& title, const std::wstring& path) {
  std::lock_guard guard(lock());
  // Every added document becomes the active one, and listeners hear of it while the lock is held.
  auto document = pc::make<DocumentImpl>(self.lock(), type, title, path);
  documents.push_back(document);
  active = document;
  documentLoaded(*this, document);
  return document;
}

ComPtr<DocumentImpl> Model::Impl::open(const std::wstring& path, int32_t* error) {
  std::lock_guard guard(lock());
  *error = 0;
  // A path that is already open is returned as is, without reading the file again.
  auto document = findByPath(path);
  if (!document) {
    std::string text;
    if (!pb::fileExists(path) || !pb::readFile(path, text)) {
      *error = kOpenFileNotFound;
      return nullptr;
    }
    // Parsing without exceptions: text that is not valid JSON yields a discarded value, which
    // fails the is_object test below.
    const json file = json::parse(text, nullptr, false);
    if (!file.is_object() || file.value("format", "") != kDocumentFormat) {
      *error = kOpenGenericError;
      return nullptr;
    }
    // A file without a "type" field opens as kDocNone.
    const int32_t type = file.value("type", kDocNone);
    document = pc::make<DocumentImpl>(self.lock(), type, pb::fileNameOf(path), path);
    document->load(file);
    documents.push_back(document);
    documentLoaded(*this, document);
  }
  // A type whose documents open without a window leaves the active one.
  auto visible = documentVisible.find(document->type());
  // With no setting recorded for the type, the opened document becomes active.
  if (visible == documentVisible.end() || visible->second) active = document;
  return document;
}

void Model::Impl::close(const ComPtr<DocumentImpl>& document) {
  std::lock_guard guard(lock());
  documentClosing(*this, document);
  std::erase(documents, document);
  // Closing the active document activates the last one left: with A, B, C open and C active,
  // closing C makes B active.
  if (active == document) active = documents.empty() ? nullptr : documents.back();
}

json Model::Impl::modelState() const {
  std::lock_guard guard(lock());
  json docs = json::array(), saves = json::array(), perType = json::object();
  for (const auto& d : documents) docs.push_back(d->toJson());
  for (const auto& s : saved) saves.push_back(pb::wideToUtf8(s));
  // JSON object keys must be strings, so the type number is converted, giving keys like "1".
  for (const auto& [type, visible] : documentVisible) perType[std::to_string(type)] = visible;
  return {{"documents", docs},       {"active", active ? pb::wideToUtf8(active->title()) : ""}, {"settings", settings},
          {"documentVisible", perType}, {"saved", saves}};
}

bool writeDocumentFile(const std::wstring& path, int32_t type, const std::string& modellingJson) {
  json file{{"format", kDocumentFormat},
            {"type", type},
            {"properties", json::array()},
            {"components", json::array()},
            {"modelling", json::parse(modellingJson, nullptr, false)}};
  // Modelling text that is not valid JSON is written as an empty object.
  if (file["modelling"].is_discarded()) file["modelling"] = json::object();
  return pb::writeFileAtomically(path, file.dump(2));
}

// ---- installation ----

namespace {

// The extra versioned ProgIDs registered beside the installation; the mutex guards both fields.
struct OtherVersions {
  std::mutex mutex;
  std::wstring progId;
  std::vector<int> versions;
};

OtherVersions& otherVersions() {
  static OtherVersions others;
  return others;
}

// The class of an installed version that never runs: the program's class
// with the version in its last byte.
pc::CLSID otherVersionClsid(int version) {
  pc::CLSID clsid = kSldWorksClsid;
  // For example version 18 registers under the program's class id with 18 in its final byte.
  clsid.Data4[7] = static_cast<uint8_t>(version);
  return clsid;
}

void removeOtherVersions() {
  auto& others = otherVersions();
  std::lock_guard guard(others.mutex);
  // Unregisters using the ProgID recorded at registration, so the entries go even after a later
  // install has changed the ProgID.
  for (int version : others.versions) pc::unregisterProgId(others.progId + L"." + std::to_wstring(version));
  others.versions.clear();
}

// The ProgID that installOtherVersions registers its versions under; it takes the value from the
// latest install.
std::wstring installedProgId = L"SldWorks.Application";

}  // namespace

// The other versions are removed before the ProgID changes, since they were registered under the
// old one.
void install(const Installation& installation) {
  removeOtherVersions();
  installedProgId = installation.progId;
  installedProgramPath = installation.programPath;
  program().install(installation);
}

void installOtherVersions(const std::vector<int>& versions) {
  removeOtherVersions();
  auto& others = otherVersions();
  std::lock_guard guard(others.mutex);
  others.progId = installedProgId;
  for (int version : versions) {
    pc::registerProgId(others.progId + L"." + std::to_wstring(version), otherVersionClsid(version));
    others.versions.push_back(version);
  }
}

void uninstall() {
  removeOtherVersions();
  program().uninstall();
}

Model& start() { return program().start(); }

void stop() { program().stop(); }

Model* running() { return program().running(); }

int startCount() { return program().startCount(); }

// ---- Model ----

Model::Model(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
Model::~Model() = default;

// Seeding bypasses enter: it records no call and is never hit by scripted failures. With folder
// C:\W and name "Gearbox" for an assembly, the file is C:\W\Gearbox.sldasm and the title
// "Gearbox.sldasm".
void Model::newDocument(int32_t type, const std::wstring& name, const std::wstring& folder) {
  std::lock_guard guard(impl_->lock());
  if (folder.empty()) {
    impl_->add(type, name, {});
    return;
  }
  const std::wstring path = pb::joinPath(folder, name + extensionOf(type));
  auto document = impl_->add(type, pb::fileNameOf(path), path);
  // The file is written after the document is added, so it holds the document's state as added.
  document->writeFile(path);
}

bool Model::activate(const std::wstring& title) {
  std::lock_guard guard(impl_->lock());
  auto document = impl_->findByTitle(title);
  // An unknown title returns false and leaves the active document as it was.
  if (document) impl_->active = document;
  return static_cast<bool>(document);
}

void Model::failCall(const std::string& member, unsigned nth, platform::com::HRESULT hr) {
  // The HRESULT is stored as an integer, which enter turns back into the HRESULT the call answers.
  impl_->Simulation::failCall(member, nth, static_cast<int64_t>(hr));
}

void Model::failKernel(const std::string& member, unsigned nth) {
  impl_->Simulation::failCall(member, nth, Impl::kKernelFailure);
}

std::vector<DocumentInfo> Model::documents() const {
  std::lock_guard guard(impl_->lock());
  std::vector<DocumentInfo> out;
  for (const auto& d : impl_->documents) out.push_back(d->info());
  return out;
}

std::wstring Model::activeDocument() const {
  std::lock_guard guard(impl_->lock());
  return impl_->active ? impl_->active->title() : std::wstring();
}

std::vector<std::string> Model::calls() const {
  std::vector<std::string> out;
  for (const auto& c : impl_->calls()) {
    // Each entry reads like "SldWorks.CloseDoc(Part1)", or "SldWorks.ActiveDoc()" when the call
    // had no arguments.
    std::string text = c.operation + "(";
    if (c.arguments.contains("text")) text += c.arguments["text"].get<std::string>();
    out.push_back(text + ")");
  }
  return out;
}

std::vector<std::wstring> Model::savedFiles() const {
  std::lock_guard guard(impl_->lock());
  return impl_->saved;
}

std::string Model::stateJson() const { return impl_->state().dump(2); }

void Model::clearFailures() { impl_->clearFailures(); }

void Model::clearCalls() { impl_->clearCalls(); }

ComPtr<IDispatch> Model::application() const {
  std::lock_guard guard(impl_->lock());
  return impl_->application;
}

ComPtr<IDispatch> Model::document(const std::wstring& title) const {
  // findByTitle takes the model lock itself, so none is taken here.
  auto found = impl_->findByTitle(title);
  return found ? ComPtr<IDispatch>(static_cast<IDispatch*>(found.get())) : nullptr;
}

}  // namespace platform::cad::sldworks
