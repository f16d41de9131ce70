// The simulated CAXA 3D: the host interfaces an add-in uses (add-in server
// and site, base application, scene documents and their elements, extension
// data objects, custom properties) over a model of open documents, on the
// simulated-CAD framework. The interfaces are this simulation's own; their
// identifiers are those the add-in asks for.
//
// Model state (JSON, "model" of the simulation's state):
//   { "documents": [ { "path": "C:\\a.ics", "kind": "scene" | "part", "active": true,
//                      "elements": [ { "name": "...", "file": "D:\\p.ics",
//                                      "properties": [ ["name", "value"], ... ],
//                                      "extensionData": [ { "clsid": "{...}", "saved": "d2040000" } ],
//                                      "finished": true } ] } ] }
// "saved" is what the object's IPersistStream::Save wrote, in hex ("" when
// it offers no IPersistStream or wrote nothing). A seed's documents take
// "path", "kind" and "active"; an element's "file" in a seed is ignored.
#pragma once
#include <cstdint>
#include <string>

#include "platform/cad/framework/simulation.h"
#include "platform/com/bstr.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

namespace caxasim {

using platform::com::BSTR;
using platform::com::guid;
using platform::com::HRESULT;
using platform::com::IID;
using platform::com::IUnknown;
using platform::com::VARIANT;
using platform::com::VARIANT_BOOL;

struct IZElement;
struct IZDoc;

// The custom-property manager of an element.
struct IZCustomPropMgr : IUnknown {
  static constexpr IID iid = guid("6F1B2C3D-4E5F-4A6B-9C7D-8E9FA0B1C2D3");
  // Sets (adds or replaces) a property; the value must be VT_BSTR.
  virtual HRESULT SetProperty(BSTR name, VARIANT value, int32_t flags) = 0;
  virtual HRESULT GetProperty(BSTR name, BSTR* value) = 0;

 protected:
  ~IZCustomPropMgr() = default;
};

// An element of a scene (a part).
struct IZElement : IUnknown {
  static constexpr IID iid = guid("0B7C5D2E-3F41-4A52-8B63-9C74AD85BE96");
  virtual HRESULT put_Name(BSTR name) = 0;
  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT get_CustomPropMgr(int32_t flags, IZCustomPropMgr** manager) = 0;
  // The finishing call after an add-in changed the element.
  virtual HRESULT Update(VARIANT_BOOL regenerate) = 0;
  // Position of the element's anchor in the scene (millimetres).
  virtual HRESULT put_Position(double x, double y, double z) = 0;
  virtual HRESULT get_Position(double* x, double* y, double* z) = 0;

 protected:
  ~IZElement() = default;
};

// The extension-data face of an element.
struct IZElementExtension : IUnknown {
  static constexpr IID iid = guid("B39740AA-1CFF-4A98-944F-09496C11831E");
  // Creates an extension data object of the class named by its registry
  // text ("{...}") and keeps it with the element. The class must be served
  // in-process (class objects, registry).
  virtual HRESULT AddExtensionDataObject(BSTR clsidText, int32_t flags, IUnknown** object) = 0;
  // The object of that class the element keeps; S_FALSE and null when none.
  virtual HRESULT GetExtensionDataObject(BSTR clsidText, IUnknown** object) = 0;

 protected:
  ~IZElementExtension() = default;
};

// A document as the application hands it out.
struct IZDoc : IUnknown {
  static constexpr IID iid = guid("5A1E9C40-7B2D-4E8F-A1C3-D4E5F6071829");
  virtual HRESULT get_Path(BSTR* path) = 0;

 protected:
  ~IZDoc() = default;
};

// The scene face of a document.
struct IZSceneDoc : IUnknown {
  static constexpr IID iid = guid("3845C6DA-89D6-43F7-8B10-4BE36E0E758B");
  // The document's part element (a document opened from a part file holds
  // one element, the part); S_FALSE and null for an empty scene.
  virtual HRESULT GetPartElement(IZElement** element) = 0;
  // Inserts a part file as a new element of the scene.
  virtual HRESULT InsertPartFile(BSTR path, int32_t flags, IZElement** element) = 0;

 protected:
  ~IZSceneDoc() = default;
};

struct IZBaseApp : IUnknown {
  static constexpr IID iid = guid("8C2D4E6F-1A3B-4C5D-9E7F-A0B1C2D3E4F5");
  // The active document; S_FALSE and null when none is open.
  virtual HRESULT get_ActiveDoc(IZDoc** document) = 0;
  // Opens a file as a document of its own, which becomes the active one.
  virtual HRESULT OpenDocument(BSTR path, int32_t flags, IZDoc** document) = 0;
  virtual HRESULT get_DocumentCount(int32_t* count) = 0;

 protected:
  ~IZBaseApp() = default;
};

// What the host hands an add-in server when it starts it.
struct IZAddinSite : IUnknown {
  static constexpr IID iid = guid("2D652377-6B3B-450E-840A-5DE09A48B464");
  virtual HRESULT GetBaseApp(IZBaseApp** application) = 0;

 protected:
  ~IZAddinSite() = default;
};

// The add-in server the host creates through the add-in's class object.
struct IZAddinServer : IUnknown {
  static constexpr IID iid = guid("2C08D687-3532-4F9B-812D-A381306D53A1");
  virtual HRESULT InitSelf(IUnknown* site) = 0;
  virtual HRESULT DeInitSelf() = 0;

 protected:
  ~IZAddinServer() = default;
};

// Identifiers of the extension data object's interfaces, from the host's
// type library.
inline constexpr IID IID_IZExtensionDataObject = guid("35884A4A-C212-4814-96D8-93F716DA4689");
inline constexpr IID IID_IZEDOInteractionCallback = guid("93DA42D2-9CC4-452C-BC75-FEDCF939C055");
inline constexpr IID IID_IZEDOMouseCallback = guid("8D375DEF-4B7B-4EAB-934C-A3A965E2648F");
inline constexpr IID IID_IZEDORenderCallback = guid("88D57D54-2D44-408B-A853-9DCADFEAF4D4");
inline constexpr IID IID_IZEDOHittestCallback = guid("3A4D4A1C-E898-4F6A-B475-0CA7E3BECAC0");

// The extension data object's own interfaces, which the host calls. Texts
// are handed out as new BSTRs.
struct IZExtensionDataObject : IUnknown {
  static constexpr IID iid = IID_IZExtensionDataObject;
  virtual HRESULT get_Author(BSTR* text) = 0;
  virtual HRESULT get_Name(BSTR* text) = 0;
  virtual HRESULT get_Description(BSTR* text) = 0;
  virtual HRESULT get_Version(BSTR* text) = 0;
  virtual HRESULT get_Icon(IUnknown** icon) = 0;

 protected:
  ~IZExtensionDataObject() = default;
};

struct IZEDOInteractionCallback : IUnknown {
  static constexpr IID iid = IID_IZEDOInteractionCallback;
  // The element's context menu is about to show; entries go into menu.
  virtual HRESULT OnContextMenu(IUnknown* element, IUnknown* view, int32_t x, int32_t y, int32_t flags,
                                IUnknown* menu, VARIANT_BOOL* handled) = 0;
  virtual HRESULT OnCommand(IUnknown* element, int32_t commandId) = 0;

 protected:
  ~IZEDOInteractionCallback() = default;
};

struct IZEDOMouseCallback : IUnknown {
  static constexpr IID iid = IID_IZEDOMouseCallback;
#define CAXASIM_MOUSE(name)                                                                                  \
  virtual HRESULT name(IUnknown* element, IUnknown* view, int32_t x, int32_t y, int32_t flags, double wx, \
                       double wy, double wz, VARIANT_BOOL* handled) = 0;
  CAXASIM_MOUSE(OnLButtonDown)
  CAXASIM_MOUSE(OnLButtonUp)
  CAXASIM_MOUSE(OnLButtonDblClk)
  CAXASIM_MOUSE(OnMouseMove)
  CAXASIM_MOUSE(OnRButtonDown)
#undef CAXASIM_MOUSE

 protected:
  ~IZEDOMouseCallback() = default;
};

struct IZEDORenderCallback : IUnknown {
  static constexpr IID iid = IID_IZEDORenderCallback;
  virtual HRESULT PreRender(IUnknown* element, IUnknown* view, int32_t pass) = 0;
  virtual HRESULT Render(IUnknown* element, IUnknown* view, int32_t pass) = 0;
  virtual HRESULT PostRender(IUnknown* element, IUnknown* view, int32_t pass) = 0;

 protected:
  ~IZEDORenderCallback() = default;
};

struct IZEDOHittestCallback : IUnknown {
  static constexpr IID iid = IID_IZEDOHittestCallback;
  virtual HRESULT HitTest(IUnknown* element, IUnknown* view, int32_t x, int32_t y, double wx, double wy, double wz,
                          double tolerance, VARIANT_BOOL* hit) = 0;
  virtual HRESULT HitTestBox(IUnknown* element, IUnknown* view, int32_t x, int32_t y, VARIANT_BOOL* hit) = 0;

 protected:
  ~IZEDOHittestCallback() = default;
};

// The simulation of this process and its application object.
CADSIM_API platform::cad::Simulation& simulation();
CADSIM_API IZBaseApp* application();  // not AddRef'd; lives as long as the process
// Closes every document and forgets calls and failures.
CADSIM_API void reset();

}  // namespace caxasim
