#include <cstdio>
#include <vector>

#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/cad/caxa/caxasim.h"
#include "platform/com/class_object.h"
#include "platform/com/persist.h"
#include "platform/com/stream.h"

namespace caxasim {

namespace pcom = platform::com;
using nlohmann::json;
using pcom::ComPtr;
using pcom::E_FAIL;
using pcom::E_INVALIDARG;
using pcom::E_POINTER;
using pcom::S_FALSE;
using pcom::S_OK;

namespace {

std::string utf8(std::wstring_view text) { return platform::base::wideToUtf8(text); }
std::wstring wide(const std::string& text) { return platform::base::utf8ToWide(text); }
std::wstring textOf(BSTR b) { return std::wstring(pcom::stringView(b)); }
HRESULT failure(const platform::cad::CallResult& r) {
  return r.error.is_number_integer() ? r.error.get<int32_t>() : E_FAIL;
}

class CaxaSimulation;
CaxaSimulation& sim();

class Element final : public pcom::Object<IZElement, IZElementExtension, IZCustomPropMgr> {
 public:
  explicit Element(std::wstring file) : file_(std::move(file)) {}

  HRESULT put_Name(BSTR name) override;
  HRESULT get_Name(BSTR* name) override {
    if (!name) return E_POINTER;
    *name = pcom::allocString(name_);
    return S_OK;
  }
  HRESULT get_CustomPropMgr(int32_t flags, IZCustomPropMgr** manager) override;
  HRESULT Update(VARIANT_BOOL regenerate) override;
  HRESULT put_Position(double x, double y, double z) override {
    position_[0] = x, position_[1] = y, position_[2] = z;
    return S_OK;
  }
  HRESULT get_Position(double* x, double* y, double* z) override {
    if (!x || !y || !z) return E_POINTER;
    *x = position_[0], *y = position_[1], *z = position_[2];
    return S_OK;
  }
  HRESULT AddExtensionDataObject(BSTR clsidText, int32_t flags, IUnknown** object) override;
  HRESULT GetExtensionDataObject(BSTR clsidText, IUnknown** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    auto clsid = pcom::parseGuid(pcom::stringView(clsidText));
    if (!clsid) return pcom::CO_E_CLASSSTRING;
    for (auto& [c, o] : extensions_)
      if (c == *clsid) {
        *object = ComPtr<IUnknown>(o).detach();
        return S_OK;
      }
    return S_FALSE;
  }
  HRESULT SetProperty(BSTR name, VARIANT value, int32_t flags) override;
  HRESULT GetProperty(BSTR name, BSTR* value) override {
    if (!value) return E_POINTER;
    *value = nullptr;
    for (auto& [n, v] : properties_)
      if (n == textOf(name)) {
        *value = pcom::allocString(v);
        return S_OK;
      }
    return S_FALSE;
  }

  json state() const {
    json props = json::array(), edos = json::array();
    for (auto& [n, v] : properties_) props.push_back({utf8(n), utf8(v)});
    for (auto& [clsid, object] : extensions_) {
      std::string saved;
      ComPtr<pcom::IPersistStream> persist;
      object->QueryInterface(pcom::IPersistStream::iid, persist.putVoid());
      if (persist) {
        auto stream = pcom::createMemoryStream();
        persist->Save(stream.get(), 1);
        stream->Seek(0, pcom::STREAM_SEEK_SET, nullptr);
        char hex[3];
        for (uint8_t b : pcom::readToEnd(stream.get())) {
          std::snprintf(hex, sizeof hex, "%02x", b);
          saved += hex;
        }
      }
      edos.push_back({{"clsid", pcom::formatGuidA(clsid)}, {"saved", saved}});
    }
    return {{"name", utf8(name_)},
            {"file", utf8(file_)},
            {"position", {position_[0], position_[1], position_[2]}},
            {"properties", props},
            {"extensionData", edos},
            {"finished", finished_}};
  }

 private:
  std::wstring file_, name_;
  double position_[3] = {0, 0, 0};
  std::vector<std::pair<std::wstring, std::wstring>> properties_;  // in the order they were first set
  std::vector<std::pair<pcom::CLSID, ComPtr<IUnknown>>> extensions_;
  bool finished_ = false;
};

class Document final : public pcom::Object<IZDoc, IZSceneDoc> {
 public:
  Document(std::wstring path, std::string kind) : path_(std::move(path)), kind_(std::move(kind)) {}
  HRESULT get_Path(BSTR* path) override {
    if (!path) return E_POINTER;
    *path = pcom::allocString(path_);
    return S_OK;
  }
  HRESULT GetPartElement(IZElement** element) override;
  HRESULT InsertPartFile(BSTR path, int32_t flags, IZElement** element) override;

  void addElement(ComPtr<Element> e) { elements_.push_back(std::move(e)); }
  json state(bool active) const {
    json elements = json::array();
    for (auto& e : elements_) elements.push_back(e->state());
    return {{"path", utf8(path_)}, {"kind", kind_}, {"active", active}, {"elements", elements}};
  }

 private:
  std::wstring path_;
  std::string kind_;
  std::vector<ComPtr<Element>> elements_;
};

class Application final : public pcom::Object<IZBaseApp, IZAddinSite> {
 public:
  HRESULT get_ActiveDoc(IZDoc** document) override;
  HRESULT OpenDocument(BSTR path, int32_t flags, IZDoc** document) override;
  HRESULT get_DocumentCount(int32_t* count) override;
  HRESULT GetBaseApp(IZBaseApp** application) override {
    if (!application) return E_POINTER;
    *application = ComPtr<IZBaseApp>(this).detach();
    return S_OK;
  }
};

class CaxaSimulation final : public platform::cad::Simulation {
 public:
  CaxaSimulation() : Simulation("caxa") {}
  std::vector<ComPtr<Document>> documents;
  int active = -1;
  ComPtr<Application> app = pcom::make<Application>();

 protected:
  json modelState() const override {
    json docs = json::array();
    for (size_t i = 0; i < documents.size(); ++i) docs.push_back(documents[i]->state(int(i) == active));
    return {{"documents", docs}};
  }
  void seedModel(const json& model) override {
    if (!model.contains("documents")) return;
    for (const auto& d : model["documents"]) {
      documents.push_back(pcom::make<Document>(wide(d.value("path", "")), d.value("kind", "scene")));
      if (d.value("active", false)) active = int(documents.size()) - 1;
    }
  }
};

CaxaSimulation& sim() {
  static CaxaSimulation* s = new CaxaSimulation;  // lives to the end of the process
  return *s;
}

HRESULT Element::put_Name(BSTR name) {
  if (auto r = sim().call("Element.Name", {{"name", utf8(pcom::stringView(name))}}); !r) return failure(r);
  name_ = textOf(name);
  return S_OK;
}

HRESULT Element::get_CustomPropMgr(int32_t flags, IZCustomPropMgr** manager) {
  if (!manager) return E_POINTER;
  *manager = nullptr;
  if (auto r = sim().call("Element.CustomPropMgr", {{"flags", flags}}); !r) return failure(r);
  *manager = ComPtr<IZCustomPropMgr>(this).detach();
  return S_OK;
}

HRESULT Element::Update(VARIANT_BOOL regenerate) {
  if (auto r = sim().call("Element.Update", {{"regenerate", regenerate != 0}}); !r) return failure(r);
  finished_ = true;
  return S_OK;
}

HRESULT Element::AddExtensionDataObject(BSTR clsidText, int32_t flags, IUnknown** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (auto r = sim().call("Element.AddExtensionDataObject", {{"clsid", utf8(pcom::stringView(clsidText))}, {"flags", flags}});
      !r)
    return failure(r);
  auto clsid = pcom::parseGuid(pcom::stringView(clsidText));
  if (!clsid) return pcom::CO_E_CLASSSTRING;
  ComPtr<IUnknown> created;
  HRESULT hr = pcom::coCreateInstance(*clsid, nullptr, pcom::CLSCTX_INPROC_SERVER, pcom::IID_IUnknown,
                                      created.putVoid());
  if (pcom::failed(hr)) return hr;
  extensions_.emplace_back(*clsid, created);
  *object = created.detach();
  return S_OK;
}

HRESULT Element::SetProperty(BSTR name, VARIANT value, int32_t flags) {
  if (value.vt != pcom::VT_BSTR) return pcom::DISP_E_TYPEMISMATCH;
  const std::wstring n = textOf(name), v = textOf(value.bstrVal);
  if (auto r = sim().call("CustomPropMgr.SetProperty", {{"name", utf8(n)}, {"value", utf8(v)}, {"flags", flags}}); !r)
    return failure(r);
  if (n.empty()) return E_INVALIDARG;
  for (auto& [pn, pv] : properties_)
    if (pn == n) {
      pv = v;
      return S_OK;
    }
  properties_.emplace_back(n, v);
  return S_OK;
}

HRESULT Document::GetPartElement(IZElement** element) {
  if (!element) return E_POINTER;
  *element = nullptr;
  if (auto r = sim().call("SceneDoc.GetPartElement"); !r) return failure(r);
  if (elements_.empty()) return S_FALSE;
  *element = ComPtr<IZElement>(elements_.front().get()).detach();
  return S_OK;
}

HRESULT Document::InsertPartFile(BSTR path, int32_t flags, IZElement** element) {
  if (!element) return E_POINTER;
  *element = nullptr;
  const std::wstring file = textOf(path);
  if (auto r = sim().call("SceneDoc.InsertPartFile", {{"path", utf8(file)}, {"flags", flags}}); !r) return failure(r);
  if (!platform::base::fileExists(file)) return pcom::STG_E_FILENOTFOUND;
  auto e = pcom::make<Element>(file);
  elements_.push_back(e);
  *element = ComPtr<IZElement>(e.get()).detach();
  return S_OK;
}

HRESULT Application::get_ActiveDoc(IZDoc** document) {
  if (!document) return E_POINTER;
  *document = nullptr;
  auto& s = sim();
  if (auto r = s.call("BaseApp.ActiveDoc"); !r) return failure(r);
  if (s.active < 0) return S_FALSE;
  *document = ComPtr<IZDoc>(s.documents[s.active].get()).detach();
  return S_OK;
}

HRESULT Application::OpenDocument(BSTR path, int32_t flags, IZDoc** document) {
  if (!document) return E_POINTER;
  *document = nullptr;
  auto& s = sim();
  const std::wstring file = textOf(path);
  if (auto r = s.call("BaseApp.OpenDocument", {{"path", utf8(file)}, {"flags", flags}}); !r) return failure(r);
  if (!platform::base::fileExists(file)) return pcom::STG_E_FILENOTFOUND;
  auto doc = pcom::make<Document>(file, "part");
  doc->addElement(pcom::make<Element>(file));
  s.documents.push_back(doc);
  s.active = int(s.documents.size()) - 1;
  *document = ComPtr<IZDoc>(doc.get()).detach();
  return S_OK;
}

HRESULT Application::get_DocumentCount(int32_t* count) {
  if (!count) return E_POINTER;
  *count = int32_t(sim().documents.size());
  return S_OK;
}

}  // namespace

platform::cad::Simulation& simulation() { return sim(); }
IZBaseApp* application() { return sim().app.get(); }

void reset() {
  auto& s = sim();
  s.documents.clear();
  s.active = -1;
  s.clearCalls();
  s.clearFailures();
}

}  // namespace caxasim
