// The document objects of the simulated SolidWorks: title, path, type,
// custom properties, saving, and an assembly's components.
#include <cwctype>

#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/cad/sldworks/sldworks_addins_state.h"
#include "platform/cad/sldworks/sldworks_part.h"
#include "platform/cad/sldworks/sldworks_state.h"
#include "platform/com/dispatch.h"

namespace platform::cad::sldworks {

namespace pb = platform::base;
namespace pc = platform::com;
using json = nlohmann::json;
using pc::E_NOTIMPL;
using pc::E_POINTER;
using pc::S_OK;

namespace {

// Lowercases one character at a time, so ".SLDPRT", ".SldPrt" and ".sldprt" all compare equal to
// ".sldprt" in typeOfPath below.
std::wstring lower(std::wstring_view text) {
  std::wstring out(text);
  for (wchar_t& c : out) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  return out;
}

// A null out pointer gives E_POINTER before anything is allocated; otherwise the caller receives a
// newly made string from allocString and is left to free it.
HRESULT handOutText(std::wstring_view text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = pc::allocString(text);
  return S_OK;
}

}  // namespace

// The extension decides the kind, ignoring case: "Bracket.SLDASM" gives kDocAssembly, while a path
// with no extension or any other one gives kDocNone.
int32_t typeOfPath(std::wstring_view path) {
  const std::wstring extension = lower(pb::extensionOf(path));
  if (extension == L".sldprt") return kDocPart;
  if (extension == L".sldasm") return kDocAssembly;
  if (extension == L".slddrw") return kDocDrawing;
  return kDocNone;
}

// The reverse of typeOfPath for the three document kinds; any other type, kDocNone included, falls
// back to the part extension.
std::wstring extensionOf(int32_t type) {
  return type == kDocAssembly ? L".sldasm" : type == kDocDrawing ? L".slddrw" : L".sldprt";
}

DocumentImpl::DocumentImpl(std::shared_ptr<Model::Impl> sim, int32_t type, std::wstring title, std::wstring path)
    : sim_(std::move(sim)), type_(type), title_(std::move(title)), path_(std::move(path)) {
  // The part model is set up during construction, before any caller can reach the document through
  // its interfaces.
  makePart();
}


// The assembly face is offered only to assembly documents and the part face only when a part model
// exists; every other IID goes on to the add-in side, which answers null for interfaces it does
// not know.
void* DocumentImpl::queryExtra(const IID& iid) {
  if (iid == IAssemblyDoc::iid && type_ == kDocAssembly) return static_cast<IAssemblyDoc*>(&assemblyFace_);
  if (iid == IPartDoc::iid && part_) return static_cast<IPartDoc*>(&partFace_);
  return documentAddinInterface(*this, iid);
}

HRESULT DocumentImpl::GetTitle(BSTR* title) {
  // A nonzero result from enter is passed straight back to the caller before the out pointer is
  // checked or written.
  if (HRESULT hr = sim_->enter("ModelDoc.GetTitle", pb::wideToUtf8(title_)); hr) return hr;
  return handOutText(title_, title);
}

HRESULT DocumentImpl::GetPathName(BSTR* path) {
  // The log entry carries the title, not the path being asked for.
  if (HRESULT hr = sim_->enter("ModelDoc.GetPathName", pb::wideToUtf8(title_)); hr) return hr;
  return handOutText(path_, path);
}

HRESULT DocumentImpl::GetType(int32_t* type) {
  if (!type) return E_POINTER;
  if (HRESULT hr = sim_->enter("ModelDoc.GetType", pb::wideToUtf8(title_)); hr) return hr;
  *type = type_;
  return S_OK;
}

// The order is the simulation's document list: this document is looked up under the lock and the
// one after it is handed out with a reference added; for the last document, or one no longer in
// the list, the answer is S_OK with null.
HRESULT DocumentImpl::GetNext(IDispatch** document) {
  if (!document) return E_POINTER;
  *document = nullptr;
  if (HRESULT hr = sim_->enter("ModelDoc.GetNext", pb::wideToUtf8(title_)); hr) return hr;
  std::lock_guard guard(sim_->lock());
  auto& docs = sim_->documents;
  for (size_t i = 0; i < docs.size(); ++i) {
    if (docs[i].get() != this) continue;
    if (i + 1 < docs.size()) {
      *document = static_cast<IDispatch*>(docs[i + 1].get());
      (*document)->AddRef();
    }
    break;
  }
  return S_OK;
}

// The texts are copied before enter, and added is cleared first, so every early return reports
// that nothing was added.
HRESULT DocumentImpl::AddCustomInfo(BSTR configuration, BSTR name, int32_t type, BSTR value, VARIANT_BOOL* added) {
  const std::wstring config(pc::stringView(configuration)), key(pc::stringView(name)), text(pc::stringView(value));
  if (added) *added = pc::VARIANT_FALSE;
  if (HRESULT hr = sim_->enter("ModelDoc.AddCustomInfo", pb::wideToUtf8(title_ + L", " + key + L"=" + text)); hr)
    return hr;
  std::lock_guard guard(sim_->lock());
  // A property of that name in the configuration is kept, as an add does.
  for (const auto& p : properties_)
    if (p.configuration == config && pb::compareNoCase(p.name, key) == 0) return S_OK;
  // Properties are kept in the order they were added; the same name under another configuration
  // counts as a different property.
  properties_.push_back({config, key, text, type});
  if (added) *added = pc::VARIANT_TRUE;
  return S_OK;
}

// The saved file leaves out title, path and the part's geometry, keeping type, properties,
// components and modelling plus the format marker; the result is false when the atomic write
// fails.
bool DocumentImpl::writeFile(const std::wstring& path) const {
  json file = toJson();
  file.erase("title");
  file.erase("pathName");
  file.erase("part");
  file["format"] = kDocumentFormat;
  const std::string text = file.dump(2);
  return pb::writeFileAtomically(path, text);
}

HRESULT DocumentImpl::SaveAs(BSTR path, int32_t version, int32_t options, int32_t* errors, int32_t* warnings,
                             VARIANT_BOOL* saved) {
  // A part saved under an exchange extension is written by the kernel.
  return runMember(outs(errors, warnings, saved), [&]() -> HRESULT {
    const std::wstring target(pc::stringView(path));
    if (HRESULT hr = sim_->enter("ModelDoc.SaveAs", pb::wideToUtf8(title_ + L" -> " + target) + ", " +
                                                        std::to_string(version) + ", " + std::to_string(options));
        hr) {
      if (errors) *errors = 1;
      return S_OK;  // the failure is in the answer, as the program reports it
    }
    std::lock_guard guard(sim_->lock());
    // A part saved under an exchange extension is exported; the document
    // keeps its own path and title.
    bool handled = false;
    // exportPart sets handled when the target is an exchange format it writes; only then does its
    // result decide the answer.
    const bool exported = exportPart(target, &handled);
    if (handled) {
      if (!exported) {
        if (errors) *errors = 1;
        return S_OK;
      }
      // Every successful save, exported or native, is recorded in the simulation's saved list.
      sim_->saved.push_back(target);
      if (saved) *saved = pc::VARIANT_TRUE;
      return S_OK;
    }
    // A native save must keep the document's kind: saving a part to "x.sldasm" gives errors = 1
    // and leaves path and title unchanged.
    const int32_t targetType = typeOfPath(target);
    if (targetType != type_ || !writeFile(target)) {
      if (errors) *errors = 1;
      return S_OK;
    }
    // Only a native save moves the document to the new file; its title becomes that file's name.
    path_ = target;
    title_ = pb::fileNameOf(target);
    sim_->saved.push_back(target);
    if (saved) *saved = pc::VARIANT_TRUE;
    return S_OK;
  });
}

// The outputs are reset first so that each failure path only has to set errors; failures come back
// as S_OK with errors = 1, never as an HRESULT.
HRESULT DocumentImpl::Save(int32_t options, int32_t* errors, int32_t* warnings, VARIANT_BOOL* saved) {
  if (errors) *errors = 0;
  if (warnings) *warnings = 0;
  if (saved) *saved = pc::VARIANT_FALSE;
  if (HRESULT hr = sim_->enter("ModelDoc.Save", pb::wideToUtf8(title_) + ", " + std::to_string(options)); hr) {
    if (errors) *errors = 1;
    return S_OK;
  }
  std::lock_guard guard(sim_->lock());
  // A document that has never had a path cannot be saved in place.
  if (path_.empty() || !writeFile(path_)) {
    if (errors) *errors = 1;
    return S_OK;
  }
  sim_->saved.push_back(path_);
  if (saved) *saved = pc::VARIANT_TRUE;
  return S_OK;
}

HRESULT DocumentImpl::AddComponent(BSTR path, BSTR configuration, double x, double y, double z,
                                   IDispatch** component) {
  if (!component) return E_POINTER;
  *component = nullptr;
  const std::wstring part(pc::stringView(path)), config(pc::stringView(configuration));
  char at[96];
  // Each %g writes at most about a dozen characters, so three of them and the text around fit well
  // within 96.
  std::snprintf(at, sizeof at, " at (%g, %g, %g)", x, y, z);
  if (HRESULT hr = sim_->enter("AssemblyDoc.AddComponent", pb::wideToUtf8(title_ + L", " + part) + at); hr) return hr;
  std::lock_guard guard(sim_->lock());
  // The component's document must be open or readable.
  if (!sim_->findByPath(part) && !pb::fileExists(part)) return S_OK;
  // The position is stored exactly as given, with no units changed.
  components_.push_back({part, config, x, y, z});
  // The component object is the document it uses, as the driver only
  // releases it.
  if (auto used = sim_->findByPath(part)) {
    *component = static_cast<IDispatch*>(used.get());
  } else {
    *component = static_cast<IDispatch*>(this);
  }
  (*component)->AddRef();
  return S_OK;
}

DocumentInfo DocumentImpl::info() const { return {title_, path_, type_, properties_, components_}; }

// The part's own data is written under "part" only when a part model exists; writeFile strips it
// again.
json DocumentImpl::toJson() const {
  json properties = json::array(), components = json::array();
  for (const auto& p : properties_)
    properties.push_back({{"configuration", pb::wideToUtf8(p.configuration)},
                          {"name", pb::wideToUtf8(p.name)},
                          {"type", p.type},
                          {"value", pb::wideToUtf8(p.value)}});
  for (const auto& c : components_)
    components.push_back({{"path", pb::wideToUtf8(c.path)},
                          {"configuration", pb::wideToUtf8(c.configuration)},
                          {"position", {c.x, c.y, c.z}}});
  json out{{"title", pb::wideToUtf8(title_)},        {"pathName", pb::wideToUtf8(path_)},         {"type", type_},
           {"properties", properties}, {"components", components}, {"modelling", modelling_}};
  if (part_) out["part"] = partJson();
  return out;
}

// Properties and components are replaced, not merged; title, path and type are not read here and
// keep their current values.
void DocumentImpl::load(const json& file) {
  properties_.clear();
  components_.clear();
  for (const auto& p : file.value("properties", json::array()))
    properties_.push_back({pb::utf8ToWide(p.value("configuration", "")), pb::utf8ToWide(p.value("name", "")),
                           pb::utf8ToWide(p.value("value", "")), p.value("type", kCustomInfoText)});
  for (const auto& c : file.value("components", json::array())) {
    ComponentInfo info{pb::utf8ToWide(c.value("path", "")), pb::utf8ToWide(c.value("configuration", ""))};
    const json position = c.value("position", json::array());
    // A position that is missing or not exactly three numbers leaves the component's coordinates
    // as ComponentInfo sets them.
    if (position.size() == 3) {
      info.x = position[0].get<double>();
      info.y = position[1].get<double>();
      info.z = position[2].get<double>();
    }
    components_.push_back(std::move(info));
  }
  // A file with no "modelling" entry leaves the document with an empty object.
  modelling_ = file.value("modelling", json::object());
}

}  // namespace platform::cad::sldworks
