/*
 * Simulates a COM host application's object model in process: an application that is also add-in
 * site and move maker, documents, elements, positions, directions, commands, environments and a
 * data transfer manager. Each entry point first reports its name and arguments through the
 * process-wide simulation returned by sim(). A failed result returns that error before any state
 * changes, so state only changes after the call succeeds. All objects share the documents, active
 * index, environments, commands, toolbars and formats kept in that one simulation. raiseEvent
 * turns a driver's json request into an event on connected sinks, modelState serialises everything
 * to json, and reset drops the state and disconnects every sink.
 */
#include <cstdio>
#include <vector>

#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/cad/caxa/caxasim.h"
#include "platform/com/class_object.h"
#include "platform/com/connection_point.h"
#include "platform/com/dispatch.h"
#include "platform/com/persist.h"
#include "platform/com/safearray.h"
#include "platform/com/stream.h"

namespace caxasim {

namespace pb = platform::base;
namespace pcom = platform::com;
using nlohmann::json;
using pcom::ComPtr;
using pcom::E_FAIL;
using pcom::E_INVALIDARG;
using pcom::E_POINTER;
using pcom::S_FALSE;
using pcom::S_OK;

namespace {

// Copies the BSTR's characters into an owned wide string, so comparisons and stored values no
// longer depend on the caller's BSTR.
std::wstring textOf(BSTR b) { return std::wstring(pcom::stringView(b)); }
// Turns a failed call result into an HRESULT: an integer error such as 5 is returned as 5, while a
// string or any other form of error becomes E_FAIL.
HRESULT failure(const platform::cad::CallResult& r) {
  return r.error.is_number_integer() ? r.error.get<int32_t>() : E_FAIL;
}

// Declared ahead so the object classes below can be written before the simulation they report to.
class CaxaSimulation;
CaxaSimulation& sim();

// Reads exactly three doubles; every caller passes a three-element buffer.
json triple(const double* v) { return json::array({v[0], v[1], v[2]}); }

// A translation copied once at construction and never changed afterwards.
class Move final : public pcom::Object<IZMove> {
 public:
  explicit Move(const double* t) { std::copy(t, t + 3, t_); }
  // All three out pointers are checked before any is written, so a partial null writes nothing.
  HRESULT GetTranslation(double* x, double* y, double* z) override {
    if (!x || !y || !z) return E_POINTER;
    *x = t_[0], *y = t_[1], *z = t_[2];
    return S_OK;
  }

 private:
  double t_[3];
};

// An origin copied at construction; Transform shifts this copy only.
class Position final : public pcom::Object<IZPosition> {
 public:
  explicit Position(const double* origin) { std::copy(origin, origin + 3, origin_); }
  HRESULT GetOrigin(double* x, double* y, double* z) override {
    if (!x || !y || !z) return E_POINTER;
    *x = origin_[0], *y = origin_[1], *z = origin_[2];
    return S_OK;
  }
  HRESULT Transform(IZMove* move) override;
  const double* origin() const { return origin_; }

 private:
  double origin_[3];
};

// The vector stays at zero until a SetVector call succeeds.
class Direction final : public pcom::Object<IZDirection> {
 public:
  HRESULT SetVector(const double* xyz) override;
  // Copies three doubles, so the caller's buffer must hold at least three.
  HRESULT GetVector(double* xyz) override {
    if (!xyz) return E_POINTER;
    std::copy(v_, v_ + 3, xyz);
    return S_OK;
  }

 private:
  double v_[3] = {0, 0, 0};
};

// The class object of the host's direction class.
class DirectionFactory final : public pcom::Object<pcom::IClassFactory> {
 public:
  HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) override;
  // Ignores the lock count and always reports success.
  HRESULT LockServer(int32_t) override { return S_OK; }
};

// A hit point whose coordinates are fixed at construction; put_Reference stores a position but
// never moves the coordinates.
class Point final : public pcom::Object<IZPoint> {
 public:
  explicit Point(const double* p) { std::copy(p, p + 3, p_); }
  HRESULT get_X(double* v) override { return get(0, v); }
  HRESULT get_Y(double* v) override { return get(1, v); }
  HRESULT get_Z(double* v) override { return get(2, v); }
  HRESULT put_Reference(IZPosition* position) override;

 private:
  // i is 0, 1 or 2, as passed by the three getters only.
  HRESULT get(int i, double* v) const {
    if (!v) return E_POINTER;
    *v = p_[i];
    return S_OK;
  }
  double p_[3];
  // Null until put_Reference succeeds; a later put_Reference with null clears it again.
  ComPtr<IZPosition> reference_;
};

// The data handed to drop-event sinks: point_ is always set, while element_ is null when the drop
// request named no hit element.
class Transfer final : public pcom::Object<IZUniDataTransfer> {
 public:
  Transfer(ComPtr<Point> point, ComPtr<IUnknown> element) : point_(std::move(point)), element_(std::move(element)) {}
  HRESULT get_HitElement(IUnknown** element) override;
  HRESULT get_HitPoint(IZPoint** point) override;

 private:
  ComPtr<Point> point_;
  ComPtr<IUnknown> element_;
};

// An object that raises one event interface through its connection point.
template <class... Is>
class EventSource : public pcom::Object<Is..., pcom::IConnectionPointContainer> {
 public:
  // Only the event IID given at construction is answered; any other IID leaves the out pointer
  // null and returns CONNECT_E_NOCONNECTION.
  HRESULT FindConnectionPoint(const IID& iid, pcom::IConnectionPoint** point) override {
    if (!point) return E_POINTER;
    *point = nullptr;
    if (iid != events_) return pcom::CONNECT_E_NOCONNECTION;
    *point = ComPtr<pcom::IConnectionPoint>(point_.get()).detach();
    return S_OK;
  }
  // Calls the event on every advised sink through IDispatch::Invoke; the
  // last sink's answer, S_FALSE when none is advised.
  HRESULT raise(pcom::DISPID id, const std::vector<pcom::Variant>& arguments) {
    // Each sink overwrites answer. With two sinks, where the first returns S_OK and the second
    // lacks IDispatch, the result is E_NOINTERFACE.
    HRESULT answer = S_FALSE;
    point_->raise([&](IUnknown* sink) {
      ComPtr<pcom::IDispatch> dispatch;
      sink->QueryInterface(pcom::IDispatch::iid, dispatch.putVoid());
      answer = dispatch ? pcom::callMethod(dispatch.get(), id, std::span<const pcom::Variant>(arguments))
                        : pcom::E_NOINTERFACE;
    });
    return answer;
  }
  size_t sinkCount() const { return point_->sinkCount(); }
  void disconnect() { point_->disconnectAll(); }

 protected:
  // Derived classes pass their event IID; the connection point is made with this object as its
  // container.
  explicit EventSource(const IID& events)
      : events_(events), point_(pcom::make<pcom::ConnectionPoint>(events, this)) {}
  // Disconnects the sinks before the connection point is released.
  ~EventSource() override { point_->disconnectAll(); }

 private:
  IID events_;
  ComPtr<pcom::ConnectionPoint> point_;
};

// A command the add-in made; the host keeps it with its pictures.
class Command final : public pcom::Object<IUnknown> {
 public:
  HRESULT QueryInterface(const IID& iid, void** object) override { return Object::QueryInterface(iid, object); }
  json texts;
  ComPtr<pcom::IPictureDisp> pictures[2];

  // Starts from the four texts given to CreateCommand and adds one entry per picture slot, small
  // first, with null for an empty slot.
  json state() const {
    json s = texts;
    json pics = json::array();
    for (const auto& p : pictures) {
      if (!p) {
        pics.push_back(nullptr);
        continue;
      }
      std::wstring module;
      int id = 0;
      pcom::pictureSource(p.get(), &module, &id);
      // The references held on the picture besides the host's own.
      p->AddRef();
      // Release returns the count left after it, which equals the count before the AddRef. If the
      // command and the add-in both hold the picture, Release returns 2 and otherReferences is 1.
      const uint32_t references = p->Release();
      // Only the file name of the picture's module is kept, not its directory.
      pics.push_back({{"resource", id}, {"module", pb::wideToUtf8(pb::fileNameOf(module))},
                      {"otherReferences", references - 1}});
    }
    s["pictures"] = pics;
    return s;
  }
};

// Identified by the number it was requested with; EnvironmentMgr returns the same object for the
// same number.
class Environment final : public pcom::Object<IZEnvironment> {
 public:
  explicit Environment(int32_t number) : number_(number) {}
  HRESULT GetRibbonBar(int32_t index, IUnknown** ribbonBar) override;
  HRESULT CreateControlBar(IUnknown* site, BSTR title, IUnknown** controlBar) override;

 private:
  int32_t number_;
};

// Holds no state; the environments it hands out are kept in the simulation.
class EnvironmentMgr final : public pcom::Object<IZEnvironmentMgr> {
 public:
  HRESULT GetEnvironment(int32_t number, IZEnvironment** environment) override;
};

// Its events are raised only by raiseDrop; RegisterFormat numbers are kept in the simulation's
// formats list.
class TransferMgr final : public EventSource<IZUniDataTransferMgr> {
 public:
  TransferMgr() : EventSource(DIID__IZUniDataTransferEvents) {}
  HRESULT RegisterFormat(BSTR format, uint32_t* number) override;
};

// One object answers for the element, its extension interface and its custom property manager;
// get_CustomPropMgr hands out this same object.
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
  HRESULT get_Position(IZPosition** position) override;
  HRESULT put_Position(IZPosition* position) override;
  HRESULT AddExtensionDataObject(BSTR clsidText, int32_t flags, IUnknown** object) override;
  // Returns the first object stored for the parsed CLSID. Unparsable text gives CO_E_CLASSSTRING,
  // and no match gives S_FALSE with a null out pointer. Nothing is reported to the simulation.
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
  // Names are compared exactly, character by character; an absent name gives S_FALSE with a null
  // value.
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

  // Reports each property as a name and value pair, and each extension object with its CLSID and
  // its saved stream as hex text.
  json state() const {
    json props = json::array(), edos = json::array();
    for (auto& [n, v] : properties_) props.push_back({pb::wideToUtf8(n), pb::wideToUtf8(v)});
    for (auto& [clsid, object] : extensions_) {
      std::string saved;
      ComPtr<pcom::IPersistStream> persist;
      // An extension object without IPersistStream is reported with an empty saved text.
      object->QueryInterface(pcom::IPersistStream::iid, persist.putVoid());
      if (persist) {
        auto stream = pcom::createMemoryStream();
        // A second argument of 1 asks the object to clear its dirty flag while saving.
        persist->Save(stream.get(), 1);
        // Save leaves the stream position at its end, so without rewinding readToEnd would return
        // no bytes.
        stream->Seek(0, pcom::STREAM_SEEK_SET, nullptr);
        char hex[3];
        // Each byte becomes two lowercase hex digits; bytes 0x0A and 0xFF give "0aff". The
        // three-char buffer holds the two digits and the terminator.
        for (uint8_t b : pcom::readToEnd(stream.get())) {
          std::snprintf(hex, sizeof hex, "%02x", b);
          saved += hex;
        }
      }
      edos.push_back({{"clsid", pcom::formatGuidA(clsid)}, {"saved", saved}});
    }
    return {{"name", pb::wideToUtf8(name_)},
            {"file", pb::wideToUtf8(file_)},
            {"position", {position_[0], position_[1], position_[2]}},
            {"properties", props},
            {"extensionData", edos},
            {"finished", finished_}};
  }

 private:
  std::wstring file_, name_;
  // Changed only by put_Position, which copies another position's origin.
  double position_[3] = {0, 0, 0};
  std::vector<std::pair<std::wstring, std::wstring>> properties_;  // in the order they were first set
  // Kept in the order added. Adding the same CLSID twice keeps both objects, and lookups return
  // the first.
  std::vector<std::pair<pcom::CLSID, ComPtr<IUnknown>>> extensions_;
  // Becomes true after the first successful Update and is never cleared.
  bool finished_ = false;
};

// kind is "part" for documents opened from a file and "scene" for new or seeded documents.
class Document final : public EventSource<IZDoc, IZSceneDoc> {
 public:
  Document(std::wstring path, std::string kind)
      : EventSource(DIID__IZDocEvents), path_(std::move(path)), kind_(std::move(kind)) {}
  HRESULT get_Path(BSTR* path) override {
    if (!path) return E_POINTER;
    *path = pcom::allocString(path_);
    return S_OK;
  }
  HRESULT GetPartElement(IZElement** element) override;
  HRESULT InsertPartFile(BSTR path, int32_t flags, IZElement** element) override;

  void addElement(ComPtr<Element> e) { elements_.push_back(std::move(e)); }
  // The simulation decides which document is active and passes that flag in.
  json state(bool active) const {
    json elements = json::array();
    for (auto& e : elements_) elements.push_back(e->state());
    return {{"path", pb::wideToUtf8(path_)}, {"kind", kind_}, {"active", active}, {"elements", elements},
            {"sinks", sinkCount()}};
  }
  // Returns null for an index past the end; raiseDrop relies on this to reject bad indices.
  ComPtr<Element> element(size_t i) const { return i < elements_.size() ? elements_[i] : nullptr; }

 private:
  std::wstring path_;
  std::string kind_;
  std::vector<ComPtr<Element>> elements_;
};

// A single object answers for the base application, the add-in site and the move maker.
class Application final : public EventSource<IZBaseApp, IZAddinSite, IZMoveMaker> {
 public:
  Application() : EventSource(DIID__IZApplicationEvents) {}
  // The move maker can be scripted away ("BaseApp.QueryMoveMaker").
  HRESULT QueryInterface(const IID& iid, void** object) override;
  HRESULT get_ActiveDoc(IZDoc** document) override;
  HRESULT OpenDocument(BSTR path, int32_t flags, IZDoc** document) override;
  HRESULT get_DocumentCount(int32_t* count) override;
  HRESULT get_Documents(VARIANT* documents) override;
  HRESULT get_EnvironmentMgr(IZEnvironmentMgr** manager) override;
  HRESULT get_UniDataTransferMgr(IZUniDataTransferMgr** manager) override;
  HRESULT CreateCommand(BSTR uniqueName, BSTR displayName, BSTR statusText, BSTR tooltip,
                        pcom::IPictureDisp* smallPicture, pcom::IPictureDisp* largePicture,
                        IUnknown** command) override;
  HRESULT CreateTranslation(IZDirection* direction, IZMove** move) override;
  HRESULT GetBaseApp(IZBaseApp** application) override;
};

class CaxaSimulation final : public platform::cad::Simulation {
 public:
  CaxaSimulation() : Simulation("caxa") {
    // The host serves its direction class in its own process.
    pcom::registerClassObject(CLSID_ZDirection, pcom::make<DirectionFactory>().get());
  }
  // Indices here are the ones "document" events and the active index refer to.
  std::vector<ComPtr<Document>> documents;
  // -1 means no document is active; otherwise it indexes documents.
  int active = -1;
  ComPtr<Application> app = pcom::make<Application>();
  ComPtr<EnvironmentMgr> environmentMgr = pcom::make<EnvironmentMgr>();
  ComPtr<TransferMgr> transferMgr = pcom::make<TransferMgr>();
  // Searched linearly by number; each number appears once because GetEnvironment reuses any
  // existing entry.
  std::vector<std::pair<int32_t, ComPtr<Environment>>> environments;
  std::vector<ComPtr<Command>> commands;
  json toolbars = json::array();
  // A format's position in this list gives its registered number, 0xC000 plus the index.
  json formats = json::array();

  // The document just added always becomes the active one.
  void addDocument(ComPtr<Document> doc) {
    documents.push_back(std::move(doc));
    active = int(documents.size()) - 1;
  }

 protected:
  // Lists documents in index order, commands in creation order, and the number of sinks on the
  // application and on the data transfer manager.
  json modelState() const override {
    json docs = json::array(), cmds = json::array();
    for (size_t i = 0; i < documents.size(); ++i) docs.push_back(documents[i]->state(int(i) == active));
    for (const auto& c : commands) cmds.push_back(c->state());
    return {{"documents", docs},
            {"commands", cmds},
            {"toolbars", toolbars},
            {"formats", formats},
            {"sinks", {{"application", app->sinkCount()}, {"dataTransfer", transferMgr->sinkCount()}}}};
  }
  // Appends to existing documents without clearing them. A missing path becomes empty, a missing
  // kind becomes "scene", and the last document marked active wins; when none is marked, active
  // keeps its value.
  void seedModel(const json& model) override {
    if (!model.contains("documents")) return;
    for (const auto& d : model["documents"]) {
      documents.push_back(pcom::make<Document>(pb::utf8ToWide(d.value("path", "")), d.value("kind", "scene")));
      if (d.value("active", false)) active = int(documents.size()) - 1;
    }
  }
};

CaxaSimulation& sim() {
  // The function-local static is built on first use, and building it registers the direction class
  // object.
  static CaxaSimulation* s = new CaxaSimulation;  // lives to the end of the process
  return *s;
}

HRESULT Element::put_Name(BSTR name) {
  if (auto r = sim().call("Element.Name", {{"name", pb::wideToUtf8(pcom::stringView(name))}}); !r) return failure(r);
  name_ = textOf(name);
  return S_OK;
}

HRESULT Element::get_CustomPropMgr(int32_t flags, IZCustomPropMgr** manager) {
  if (!manager) return E_POINTER;
  *manager = nullptr;
  // flags are only reported; the element itself is handed back as the manager.
  if (auto r = sim().call("Element.CustomPropMgr", {{"flags", flags}}); !r) return failure(r);
  *manager = ComPtr<IZCustomPropMgr>(this).detach();
  return S_OK;
}

HRESULT Element::Update(VARIANT_BOOL regenerate) {
  // The raw value is recorded: callers pass 1 or VARIANT_TRUE (-1).
  if (auto r = sim().call("Element.Update", {{"regenerate", regenerate != 0}, {"value", static_cast<int>(regenerate)}});
      !r)
    return failure(r);
  // Set only after the reported call succeeds.
  finished_ = true;
  return S_OK;
}

HRESULT Element::AddExtensionDataObject(BSTR clsidText, int32_t flags, IUnknown** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (auto r = sim().call("Element.AddExtensionDataObject",
                          {{"clsid", pb::wideToUtf8(pcom::stringView(clsidText))}, {"flags", flags}});
      !r)
    return failure(r);
  // The raw text is reported before parsing, so an unparsable CLSID is recorded and then answered
  // with CO_E_CLASSSTRING.
  auto clsid = pcom::parseGuid(pcom::stringView(clsidText));
  if (!clsid) return pcom::CO_E_CLASSSTRING;
  ComPtr<IUnknown> created;
  // A creation failure is returned as is and nothing is stored.
  HRESULT hr = pcom::coCreateInstance(*clsid, nullptr, pcom::CLSCTX_INPROC_SERVER, pcom::IID_IUnknown,
                                      created.putVoid());
  if (pcom::failed(hr)) return hr;
  // The element keeps one reference and the caller gets another through detach.
  extensions_.emplace_back(*clsid, created);
  *object = created.detach();
  return S_OK;
}

HRESULT Element::SetProperty(BSTR name, VARIANT value, int32_t flags) {
  // Checked before reporting, so a value that is not a BSTR is never recorded.
  if (value.vt != pcom::VT_BSTR) return pcom::DISP_E_TYPEMISMATCH;
  const std::wstring n = textOf(name), v = textOf(value.bstrVal);
  if (auto r = sim().call("CustomPropMgr.SetProperty",
                          {{"name", pb::wideToUtf8(n)}, {"value", pb::wideToUtf8(v)}, {"flags", flags}});
      !r)
    return failure(r);
  // An empty name is rejected only after the call has been recorded.
  if (n.empty()) return E_INVALIDARG;
  // An existing name is updated in place, which keeps first-set order. Setting A, then B, then A
  // again leaves the order A, B with A's newer value.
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
  // Scene documents start with no elements, so they answer S_FALSE with a null element until a
  // part is inserted.
  if (elements_.empty()) return S_FALSE;
  *element = ComPtr<IZElement>(elements_.front().get()).detach();
  return S_OK;
}

HRESULT Document::InsertPartFile(BSTR path, int32_t flags, IZElement** element) {
  if (!element) return E_POINTER;
  *element = nullptr;
  const std::wstring file = textOf(path);
  if (auto r = sim().call("SceneDoc.InsertPartFile", {{"path", pb::wideToUtf8(file)}, {"flags", flags}}); !r)
    return failure(r);
  // The file is checked after the call is recorded; a missing file gives STG_E_FILENOTFOUND and no
  // element is added.
  if (!pb::fileExists(file)) return pcom::STG_E_FILENOTFOUND;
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
  // With no active document the answer is S_FALSE and a null document.
  if (s.active < 0) return S_FALSE;
  *document = ComPtr<IZDoc>(s.documents[s.active].get()).detach();
  return S_OK;
}

HRESULT Application::OpenDocument(BSTR path, int32_t flags, IZDoc** document) {
  if (!document) return E_POINTER;
  *document = nullptr;
  auto& s = sim();
  const std::wstring file = textOf(path);
  if (auto r = s.call("BaseApp.OpenDocument", {{"path", pb::wideToUtf8(file)}, {"flags", flags}}); !r)
    return failure(r);
  if (!pb::fileExists(file)) return pcom::STG_E_FILENOTFOUND;
  // The opened document holds one element for the file and becomes active. Opening the same path
  // twice yields two separate documents.
  auto doc = pcom::make<Document>(file, "part");
  doc->addElement(pcom::make<Element>(file));
  s.addDocument(doc);
  *document = ComPtr<IZDoc>(doc.get()).detach();
  // The application tells its sinks that a document was opened.
  s.app->raise(4, {pcom::Variant(static_cast<IUnknown*>(static_cast<IZDoc*>(doc.get())))});
  return S_OK;
}

// Not reported to the simulation, so no script can change this answer.
HRESULT Application::get_DocumentCount(int32_t* count) {
  if (!count) return E_POINTER;
  *count = int32_t(sim().documents.size());
  return S_OK;
}

HRESULT Application::QueryInterface(const IID& iid, void** object) {
  // Only a request for the move maker with a non-null out pointer is reported; when that call
  // fails the interface is refused. Other IIDs go straight to the base.
  if (iid == IZMoveMaker::iid && object) {
    if (auto r = sim().call("BaseApp.QueryMoveMaker"); !r) {
      *object = nullptr;
      return pcom::E_NOINTERFACE;
    }
  }
  return EventSource::QueryInterface(iid, object);
}

HRESULT Application::GetBaseApp(IZBaseApp** application) {
  if (!application) return E_POINTER;
  *application = nullptr;
  if (auto r = sim().call("AddinSite.GetBaseApp"); !r) return failure(r);
  *application = ComPtr<IZBaseApp>(this).detach();
  return S_OK;
}

HRESULT Application::get_Documents(VARIANT* documents) {
  if (!documents) return E_POINTER;
  pcom::variantInit(documents);
  auto& s = sim();
  auto r = s.call("BaseApp.Documents");
  // A script can make the application answer in another form: "not an
  // array" (an empty VARIANT), "variants" or "texts" (arrays of those).
  const std::string form = !r && r.error.is_string() ? r.error.get<std::string>() : "";
  // A failure whose error is not a string is returned through failure; an error of 5 returns 5.
  if (!r && form.empty()) return failure(r);
  // variantInit has already left the VARIANT empty, so this form answers S_OK with no array.
  if (form == "not an array") return S_OK;
  // Any other string form, for example "other", falls through to an array of IUnknown, just as a
  // successful call does.
  const pcom::VARTYPE type = form == "variants" ? pcom::VT_VARIANT : form == "texts" ? pcom::VT_BSTR : pcom::VT_UNKNOWN;
  // With no documents this creates an empty array, not a null one.
  pcom::SAFEARRAY* array = pcom::safeArrayCreate(type, 0, uint32_t(s.documents.size()));
  if (!array) return pcom::E_OUTOFMEMORY;
  for (size_t i = 0; i < s.documents.size(); ++i) {
    IUnknown* doc = static_cast<IZDoc*>(s.documents[i].get());
    if (type == pcom::VT_VARIANT) {
      pcom::Variant v(doc);
      pcom::safeArrayPutElement(array, int32_t(i), &v);
    } else if (type == pcom::VT_BSTR) {
      // Every element carries the same fixed word, not the document's path.
      pcom::Bstr text(L"document");
      pcom::safeArrayPutElement(array, int32_t(i), text.get());
    } else {
      pcom::safeArrayPutElement(array, int32_t(i), doc);
    }
  }
  // The type is set only after the array is filled, so an early return leaves the VARIANT empty.
  documents->vt = pcom::VT_ARRAY | type;
  documents->parray = array;
  return S_OK;
}

HRESULT Application::get_EnvironmentMgr(IZEnvironmentMgr** manager) {
  if (!manager) return E_POINTER;
  *manager = nullptr;
  if (auto r = sim().call("BaseApp.EnvironmentMgr"); !r) return failure(r);
  *manager = ComPtr<IZEnvironmentMgr>(sim().environmentMgr.get()).detach();
  return S_OK;
}

HRESULT Application::get_UniDataTransferMgr(IZUniDataTransferMgr** manager) {
  if (!manager) return E_POINTER;
  *manager = nullptr;
  if (auto r = sim().call("BaseApp.UniDataTransferMgr"); !r) return failure(r);
  *manager = ComPtr<IZUniDataTransferMgr>(sim().transferMgr.get()).detach();
  return S_OK;
}

HRESULT Application::CreateCommand(BSTR uniqueName, BSTR displayName, BSTR statusText, BSTR tooltip,
                                   pcom::IPictureDisp* smallPicture, pcom::IPictureDisp* largePicture,
                                   IUnknown** command) {
  if (!command) return E_POINTER;
  *command = nullptr;
  json texts = {{"uniqueName", pb::wideToUtf8(pcom::stringView(uniqueName))},
                {"displayName", pb::wideToUtf8(pcom::stringView(displayName))},
                {"statusText", pb::wideToUtf8(pcom::stringView(statusText))},
                {"tooltip", pb::wideToUtf8(pcom::stringView(tooltip))}};
  // The same texts are reported and then stored on the command for modelState.
  if (auto r = sim().call("AddinSite.CreateCommand", texts); !r) return failure(r);
  auto c = pcom::make<Command>();
  c->texts = texts;
  c->pictures[0] = smallPicture;
  c->pictures[1] = largePicture;
  sim().commands.push_back(c);
  *command = ComPtr<IUnknown>(c.get()).detach();
  return S_OK;
}

HRESULT Application::CreateTranslation(IZDirection* direction, IZMove** move) {
  if (!move) return E_POINTER;
  *move = nullptr;
  // The out pointer is cleared before the direction is checked, so a null direction still leaves
  // it null.
  if (!direction) return E_POINTER;
  double v[3] = {0, 0, 0};
  direction->GetVector(v);
  if (auto r = sim().call("BaseApp.CreateTranslation", {{"direction", triple(v)}}); !r) return failure(r);
  *move = ComPtr<IZMove>(pcom::make<Move>(v).get()).detach();
  return S_OK;
}

// Only this Position copy moves: origin (1, 2, 3) moved by (0, 0, 5) becomes (1, 2, 8). An element
// changes only when the position is passed to put_Position.
HRESULT Position::Transform(IZMove* move) {
  if (!move) return E_POINTER;
  double t[3] = {0, 0, 0};
  move->GetTranslation(&t[0], &t[1], &t[2]);
  if (auto r = sim().call("Position.Transform", {{"translation", triple(t)}}); !r) return failure(r);
  for (int i = 0; i < 3; ++i) origin_[i] += t[i];
  return S_OK;
}

HRESULT Direction::SetVector(const double* xyz) {
  if (!xyz) return E_POINTER;
  if (auto r = sim().call("Direction.Vector", {{"vector", triple(xyz)}}); !r) return failure(r);
  std::copy(xyz, xyz + 3, v_);
  return S_OK;
}

HRESULT DirectionFactory::CreateInstance(IUnknown* outer, const IID& iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // Aggregation is refused before anything is reported.
  if (outer) return pcom::CLASS_E_NOAGGREGATION;
  if (auto r = sim().call("Direction.Create"); !r) return failure(r);
  return pcom::make<Direction>()->QueryInterface(iid, object);
}

HRESULT Point::put_Reference(IZPosition* position) {
  double o[3] = {0, 0, 0};
  // A null position is allowed: the call records a null origin and the stored reference is
  // cleared.
  if (position) position->GetOrigin(&o[0], &o[1], &o[2]);
  if (auto r = sim().call("Point.Reference", {{"origin", position ? triple(o) : json()}}); !r) return failure(r);
  reference_ = position;
  return S_OK;
}

HRESULT Transfer::get_HitElement(IUnknown** element) {
  if (!element) return E_POINTER;
  *element = nullptr;
  if (auto r = sim().call("Transfer.HitElement"); !r) return failure(r);
  // Drops that named no hit element answer S_FALSE here.
  if (!element_) return S_FALSE;
  *element = ComPtr<IUnknown>(element_).detach();
  return S_OK;
}

HRESULT Transfer::get_HitPoint(IZPoint** point) {
  if (!point) return E_POINTER;
  *point = nullptr;
  if (auto r = sim().call("Transfer.HitPoint"); !r) return failure(r);
  *point = ComPtr<IZPoint>(point_.get()).detach();
  return S_OK;
}

HRESULT Environment::GetRibbonBar(int32_t index, IUnknown** ribbonBar) {
  if (!ribbonBar) return E_POINTER;
  *ribbonBar = nullptr;
  if (auto r = sim().call("Environment.RibbonBar", {{"environment", number_}, {"index", index}}); !r)
    return failure(r);
  *ribbonBar = ComPtr<IUnknown>(pcom::make<Command>().get()).detach();
  return S_OK;
}

HRESULT Environment::CreateControlBar(IUnknown* site, BSTR title, IUnknown** controlBar) {
  if (!controlBar) return E_POINTER;
  *controlBar = nullptr;
  const std::string text = pb::wideToUtf8(pcom::stringView(title));
  if (auto r = sim().call("Environment.CreateControlBar", {{"environment", number_}, {"title", text}, {"site", site != nullptr}});
      !r)
    return failure(r);
  // Recorded only after the call succeeds; each call adds an entry, even for a repeated title.
  sim().toolbars.push_back({{"environment", number_}, {"title", text}});
  *controlBar = ComPtr<IUnknown>(pcom::make<Command>().get()).detach();
  return S_OK;
}

HRESULT EnvironmentMgr::GetEnvironment(int32_t number, IZEnvironment** environment) {
  if (!environment) return E_POINTER;
  *environment = nullptr;
  auto& s = sim();
  if (auto r = s.call("EnvironmentMgr.Environment", {{"number", number}}); !r) return failure(r);
  // A number seen before gets the same environment object back.
  for (auto& [n, e] : s.environments)
    if (n == number) {
      *environment = ComPtr<IZEnvironment>(e.get()).detach();
      return S_OK;
    }
  auto e = pcom::make<Environment>(number);
  s.environments.emplace_back(number, e);
  *environment = ComPtr<IZEnvironment>(e.get()).detach();
  return S_OK;
}

HRESULT TransferMgr::RegisterFormat(BSTR format, uint32_t* number) {
  if (!number) return E_POINTER;
  *number = 0;
  const std::string name = pb::wideToUtf8(pcom::stringView(format));
  if (auto r = sim().call("UniDataTransferMgr.RegisterFormat", {{"format", name}}); !r) return failure(r);
  auto& formats = sim().formats;
  size_t i = 0;
  while (i < formats.size() && formats[i] != name) ++i;
  if (i == formats.size()) formats.push_back(name);
  *number = 0xC000 + uint32_t(i);
  return S_OK;
}

HRESULT Element::get_Position(IZPosition** position) {
  if (!position) return E_POINTER;
  *position = nullptr;
  if (auto r = sim().call("Element.Position"); !r) return failure(r);
  *position = ComPtr<IZPosition>(pcom::make<Position>(position_).get()).detach();
  return S_OK;
}

HRESULT Element::put_Position(IZPosition* position) {
  // The origin is read before reporting, so the call records the coordinates that are then copied.
  if (!position) return E_POINTER;
  double o[3] = {0, 0, 0};
  position->GetOrigin(&o[0], &o[1], &o[2]);
  if (auto r = sim().call("Element.SetPosition", {{"origin", triple(o)}}); !r) return failure(r);
  std::copy(o, o + 3, position_);
  return S_OK;
}

// Event arguments from a request: texts, integers and booleans.
bool eventArguments(const json& request, std::vector<pcom::Variant>& out) {
  out.clear();
  if (!request.contains("arguments")) return true;
  const json& args = request["arguments"];
  if (!args.is_array()) return false;
  for (const auto& a : args) {
    if (a.is_string()) out.emplace_back(std::wstring_view(pb::utf8ToWide(a.get<std::string>())));
    else if (a.is_boolean()) out.emplace_back(a.get<bool>());
    else if (a.is_number_integer()) out.emplace_back(a.get<int32_t>());
    else return false;
  }
  return true;
}

// Needs three integer arguments and a three-number point, which defaults to the origin;
// "hitElement" indexes the active document's elements.
HRESULT raiseDrop(const json& request) {
  auto& s = sim();
  const json& args = request.value("arguments", json::array());
  const json& point = request.value("point", json::array({0, 0, 0}));
  if (!args.is_array() || args.size() != 3 || !point.is_array() || point.size() != 3) return E_INVALIDARG;
  for (const auto& v : args)
    if (!v.is_number_integer()) return E_INVALIDARG;
  double p[3];
  for (int i = 0; i < 3; ++i) {
    if (!point[i].is_number()) return E_INVALIDARG;
    p[i] = point[i].get<double>();
  }
  ComPtr<IUnknown> hit;
  if (request.contains("hitElement")) {
    const json& k = request["hitElement"];
    if (s.active < 0 || !k.is_number_integer() || k.get<int64_t>() < 0) return E_INVALIDARG;
    auto e = s.documents[s.active]->element(k.get<size_t>());
    if (!e) return E_INVALIDARG;
    hit = static_cast<IZElement*>(e.get());
  }
  auto transfer = pcom::make<Transfer>(pcom::make<Point>(p), hit);
  const bool passTransfer = request.value("transfer", true);
  // The sinks receive the transfer's interface address as an integer, or 0 when "transfer" is
  // false. The local transfer keeps the object alive while the event is raised.
  const int64_t pointer = passTransfer ? int64_t(reinterpret_cast<intptr_t>(static_cast<IZUniDataTransfer*>(transfer.get()))) : 0;
  // The call is recorded but its result is not checked, so a scripted failure does not stop the
  // event.
  s.call("UniDataTransferMgr.Drop", {{"arguments", args}, {"point", point}, {"hitElement", hit != nullptr}});
  // Argument order is first argument, second argument, transfer pointer, third argument; the last
  // sink's answer is returned.
  return s.transferMgr->raise(1, {pcom::Variant(args[0].get<int32_t>()), pcom::Variant(args[1].get<int32_t>()),
                                  pcom::Variant(pointer), pcom::Variant(args[2].get<int32_t>())});
}

}  // namespace

platform::cad::Simulation& simulation() { return sim(); }

// Dispatches on "raise": "drop" and "newDocument" have their own forms, while "application" and
// "document" need an integer "id" and optional arguments.
HRESULT raiseEvent(const json& request) {
  if (!request.is_object() || !request.contains("raise") || !request["raise"].is_string()) return E_INVALIDARG;
  auto& s = sim();
  const std::string kind = request["raise"].get<std::string>();
  std::vector<pcom::Variant> args;
  if (kind == "drop") return raiseDrop(request);
  if (kind == "newDocument") {
    // The new scene document becomes active before the call is recorded and the event is raised.
    auto doc = pcom::make<Document>(pb::utf8ToWide(request.value("path", "")), "scene");
    s.addDocument(doc);
    s.call("BaseApp.NewDocument", {{"path", request.value("path", "")}});
    return s.app->raise(5, {pcom::Variant(static_cast<IUnknown*>(static_cast<IZDoc*>(doc.get())))});
  }
  if (!request.contains("id") || !request["id"].is_number_integer() || !eventArguments(request, args))
    return E_INVALIDARG;
  const auto id = request["id"].get<pcom::DISPID>();
  if (kind == "application") return s.app->raise(id, args);
  if (kind == "document") {
    // The index defaults to 0, the first document, not the active one.
    const size_t i = request.value("document", size_t(0));
    if (i >= s.documents.size()) return E_INVALIDARG;
    return s.documents[i]->raise(id, args);
  }
  return E_INVALIDARG;
}
// Returns the pointer without adding a reference; the simulation keeps the object alive.
IZBaseApp* application() { return sim().app.get(); }

void reset() {
  auto& s = sim();
  // Sinks are disconnected before the documents are dropped, so no document keeps calling into
  // sinks; the application and transfer manager objects stay and only lose their sinks.
  for (auto& d : s.documents) d->disconnect();
  s.documents.clear();
  s.active = -1;
  s.app->disconnect();
  s.transferMgr->disconnect();
  s.environments.clear();
  s.commands.clear();
  s.toolbars = json::array();
  s.formats = json::array();
  s.clearCalls();
  s.clearFailures();
}

}  // namespace caxasim
