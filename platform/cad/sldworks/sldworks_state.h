// Internal to the simulated SolidWorks: not one of its public headers, for
// its own sources only.
//
// Inside the simulated SolidWorks: the model that the program keeps (its
// open documents, the active one, its settings) and the document object.
//
// A document's modelling state (sketches, features, bodies of a part) hangs
// on DocumentImpl::modelling(): the document level only keeps it, saves it
// into the document file and reads it back; the model builder fills it.
#pragma once
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/cad/framework/simulation.h"
#include "platform/cad/sldworks/sldworks.h"
#include "platform/cad/sldworks/sldworks_interfaces.h"
#include "platform/cad/sldworks/sldworks_no_late_binding.h"

namespace platform::cad::sldworks {

class DocumentImpl;
class PartModel;
// The add-in side of the program and of a document (sldworks_addins.cpp).
struct ProgramAddins;
struct DocumentAddins;
// The program's property-manager pages (sldworks_pmpage.cpp).
struct ProgramPages;

inline constexpr const char* kDocumentFormat = "kvx-sldworks-document";

struct Model::Impl : platform::cad::Simulation {
  Impl() : Simulation("sldworks") {}
  std::vector<platform::com::ComPtr<DocumentImpl>> documents;
  platform::com::ComPtr<DocumentImpl> active;
  platform::com::ComPtr<IDispatch> application;
  std::vector<std::wstring> saved;
  // The three application settings, null until set.
  nlohmann::json settings = {{"visible", nullptr}, {"userControl", nullptr}, {"commandInProgress", nullptr}};
  // Per-type "open in a window" settings, true until changed.
  std::map<int32_t, bool> documentVisible;
  std::weak_ptr<Impl> self;
  // Menus, toolbars, callbacks and the application's events.
  std::shared_ptr<ProgramAddins> addins;
  std::shared_ptr<ProgramPages> pages;

  // Records a call and answers a scripted failure, if one is due: the
  // failure's error is the HRESULT (E_FAIL when the script gave none; the
  // script's error itself in *error).
  HRESULT enter(const std::string& member, const std::string& arguments = {}, nlohmann::json* error = nullptr);
  // The scripted error of a failure that the kernel throws inside the call
  // (Model::failKernel); the part's members throw it (PartModel::enter).
  static constexpr const char* kKernelFailure = "kernel";
  std::recursive_mutex& lock() const { return mutex(); }
  void closeAll();
  // The open document with that path (ignoring case), or null.
  platform::com::ComPtr<DocumentImpl> findByPath(std::wstring_view path);
  platform::com::ComPtr<DocumentImpl> findByTitle(std::wstring_view title);
  // A new document, listed and made active.
  platform::com::ComPtr<DocumentImpl> add(int32_t type, const std::wstring& title, const std::wstring& path);
  // Opens a document file of ours (or finds it open); null with *error set
  // when it cannot be read. The document is listed and made active.
  platform::com::ComPtr<DocumentImpl> open(const std::wstring& path, int32_t* error);
  void close(const platform::com::ComPtr<DocumentImpl>& document);

 protected:
  nlohmann::json modelState() const override;
};

// The document's type from a path's extension: ".sldprt", ".sldasm",
// ".slddrw" (ignoring case); kDocNone for any other.
int32_t typeOfPath(std::wstring_view path);
std::wstring extensionOf(int32_t type);

class DocumentImpl : public NoLateBinding<platform::com::Object<IModelDoc2>> {
 public:
  DocumentImpl(std::shared_ptr<Model::Impl> sim, int32_t type, std::wstring title, std::wstring path);

  // IModelDoc2
  HRESULT GetTitle(BSTR* title) override;
  HRESULT GetPathName(BSTR* path) override;
  HRESULT GetType(int32_t* type) override;
  HRESULT GetNext(IDispatch** document) override;
  HRESULT AddCustomInfo(BSTR configuration, BSTR name, int32_t type, BSTR value, VARIANT_BOOL* added) override;
  HRESULT SaveAs(BSTR path, int32_t version, int32_t options, int32_t* errors, int32_t* warnings,
                 VARIANT_BOOL* saved) override;
  HRESULT Save(int32_t options, int32_t* errors, int32_t* warnings, VARIANT_BOOL* saved) override;

  // IModelDoc2: modelling, answered by parts (sldworks_part_document.cpp).
  HRESULT GetExtension(IModelDocExtension** extension) override;
  HRESULT GetSketchManager(ISketchManager** manager) override;
  HRESULT GetFeatureManager(IFeatureManager** manager) override;
  HRESULT GetSelectionManager(ISelectionMgr** manager) override;
  HRESULT FirstFeature(IFeature** feature) override;
  HRESULT ClearSelection2(VARIANT_BOOL all) override;
  HRESULT ClearSelection() override;
  HRESULT SetAddToDB(VARIANT_BOOL on) override;
  HRESULT InsertSketch(VARIANT_BOOL rebuild) override;
  HRESULT Insert3DSketch(VARIANT_BOOL rebuild) override;
  HRESULT CreatePoint(double x, double y, double z, IDispatch** point) override;
  HRESULT EditRebuild(VARIANT_BOOL* done) override;
  HRESULT ViewZoomToFit() override;
  HRESULT CreatePlaneFixed(platform::com::VARIANT point1, platform::com::VARIANT point2,
                           platform::com::VARIANT point3, VARIANT_BOOL useGlobal, IDispatch** plane) override;
  HRESULT BlankSketch() override;
  HRESULT BlankRefGeom() override;
  HRESULT InsertAxis(VARIANT_BOOL rebuild, VARIANT_BOOL* made) override;
  HRESULT InsertHelix(VARIANT_BOOL reversed, VARIANT_BOOL clockwise, VARIANT_BOOL tapered, VARIANT_BOOL outward,
                      int32_t definition, double height, double pitch, double revolutions, double taperAngle,
                      double startAngle) override;
  HRESULT InsertCompositeCurve(VARIANT_BOOL* made) override;
  HRESULT InsertFeatureShell(double thickness, VARIANT_BOOL outward) override;
  HRESULT SelectByRay(platform::com::VARIANT ray, int32_t entityType, VARIANT_BOOL* selected) override;

  // IAssemblyDoc, answered by assemblies only.
  HRESULT AddComponent(BSTR path, BSTR configuration, double x, double y, double z, IDispatch** component);

  // ---- the model's view ----
  int32_t type() const { return type_; }
  const std::wstring& title() const { return title_; }
  const std::wstring& path() const { return path_; }
  DocumentInfo info() const;
  nlohmann::json toJson() const;
  // What the document file holds; false when it cannot be written.
  bool writeFile(const std::wstring& path) const;
  // Takes the properties, components and modelling state of a file's JSON.
  void load(const nlohmann::json& file);
  // The modelling state of the document (a part's sketches, features and
  // bodies once the model builder makes them); saved with the document.
  nlohmann::json& modelling() { return modelling_; }
  // A part's modelling on the geometry kernel (null for other documents).
  const std::shared_ptr<PartModel>& part() const { return part_; }
  void makePart();
  nlohmann::json partJson() const;
  // Writes the part's bodies as STEP (".step", ".stp") or our SAT stand-in
  // (".sat"); *handled false for any other extension.
  bool exportPart(const std::wstring& path, bool* handled) const;
  const std::shared_ptr<Model::Impl>& simulation() const { return sim_; }
  // Model views, dimensions and events of the document.
  std::shared_ptr<DocumentAddins> addins;

 protected:
  void* queryExtra(const IID& iid) override;

 private:
  // The assembly-document interface as a part of the document object.
  class AssemblyFace : public IAssemblyDoc {
   public:
    explicit AssemblyFace(DocumentImpl& owner) : owner_(owner) {}
    HRESULT QueryInterface(const IID& iid, void** object) override { return owner_.QueryInterface(iid, object); }
    uint32_t AddRef() override { return owner_.AddRef(); }
    uint32_t Release() override { return owner_.Release(); }
    HRESULT GetTypeInfoCount(uint32_t* count) override { return owner_.GetTypeInfoCount(count); }
    HRESULT GetTypeInfo(uint32_t n, platform::com::LCID l, void** info) override {
      return owner_.GetTypeInfo(n, l, info);
    }
    HRESULT GetIDsOfNames(const IID& i, wchar_t** names, uint32_t n, platform::com::LCID l,
                          platform::com::DISPID* ids) override {
      return owner_.GetIDsOfNames(i, names, n, l, ids);
    }
    HRESULT Invoke(platform::com::DISPID d, const IID& i, platform::com::LCID l, uint16_t f,
                   platform::com::DISPPARAMS* p, platform::com::VARIANT* r, platform::com::EXCEPINFO* e,
                   uint32_t* a) override {
      return owner_.Invoke(d, i, l, f, p, r, e, a);
    }
    HRESULT AddComponent(BSTR path, BSTR configuration, double x, double y, double z,
                         IDispatch** component) override {
      return owner_.AddComponent(path, configuration, x, y, z, component);
    }

   private:
    DocumentImpl& owner_;
  };

  // The part-document interface as a part of the document object.
  class PartFace : public IPartDoc {
   public:
    explicit PartFace(DocumentImpl& owner) : owner_(owner) {}
    HRESULT QueryInterface(const IID& iid, void** object) override { return owner_.QueryInterface(iid, object); }
    uint32_t AddRef() override { return owner_.AddRef(); }
    uint32_t Release() override { return owner_.Release(); }
    HRESULT GetTypeInfoCount(uint32_t* count) override { return owner_.GetTypeInfoCount(count); }
    HRESULT GetTypeInfo(uint32_t n, platform::com::LCID l, void** info) override {
      return owner_.GetTypeInfo(n, l, info);
    }
    HRESULT GetIDsOfNames(const IID& i, wchar_t** names, uint32_t n, platform::com::LCID l,
                          platform::com::DISPID* ids) override {
      return owner_.GetIDsOfNames(i, names, n, l, ids);
    }
    HRESULT Invoke(platform::com::DISPID d, const IID& i, platform::com::LCID l, uint16_t f,
                   platform::com::DISPPARAMS* p, platform::com::VARIANT* r, platform::com::EXCEPINFO* e,
                   uint32_t* a) override {
      return owner_.Invoke(d, i, l, f, p, r, e, a);
    }
    HRESULT FeatureByName(BSTR name, IDispatch** feature) override { return owner_.FeatureByName(name, feature); }
    HRESULT GetBodies(platform::com::VARIANT* bodies) override { return owner_.GetBodies(bodies); }

   private:
    DocumentImpl& owner_;
  };
  HRESULT FeatureByName(BSTR name, IDispatch** feature);
  HRESULT GetBodies(platform::com::VARIANT* bodies);

  std::shared_ptr<Model::Impl> sim_;
  int32_t type_;
  std::wstring title_, path_;
  std::vector<CustomProperty> properties_;
  std::vector<ComponentInfo> components_;
  nlohmann::json modelling_ = nlohmann::json::object();
  std::shared_ptr<PartModel> part_;
  AssemblyFace assemblyFace_{*this};
  PartFace partFace_{*this};
};

}  // namespace platform::cad::sldworks
