// The simulated CAXA 3D: the host interfaces an add-in uses (add-in server
// and site, base application, environments, data-transfer manager, scene
// documents and their elements, positions and moves, extension data
// objects, custom properties) and the events it raises through connection
// points, over a model of open documents, on the simulated-CAD framework.
// The interfaces are this simulation's own; their identifiers are those the
// add-in asks for.
//
// Model state (JSON, "model" of the simulation's state):
//   { "documents": [ { "path": "C:\\a.ics", "kind": "scene" | "part", "active": true, "sinks": 1,
//                      "elements": [ { "name": "...", "file": "D:\\p.ics", "position": [x, y, z],
//                                      "properties": [ ["name", "value"], ... ],
//                                      "extensionData": [ { "clsid": "{...}", "saved": "d2040000" } ],
//                                      "finished": true } ] } ],
//     "commands": [ { "uniqueName", "displayName", "statusText", "tooltip",
//                     "pictures": [ { "resource": 238, "module": "...", "otherReferences": 0 } ] } ],
//     "toolbars": [ { "environment": 2, "title": "..." } ], "formats": [ "..." ],
//     "sinks": { "application": 1, "dataTransfer": 1 } }
// "saved" is what the object's IPersistStream::Save wrote, in hex ("" when
// it offers no IPersistStream or wrote nothing); "sinks" count the sinks
// advised; "otherReferences" the references held on a picture besides the
// command's. A seed's documents take "path", "kind" and "active"; an
// element's "file" in a seed is ignored.
#pragma once
#include <cstdint>
#include <string>

#include "platform/cad/framework/simulation.h"
#include "platform/com/bstr.h"
#include "platform/com/picture.h"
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
struct IZMove;

// Identifiers of the host's type library and its event interfaces.
inline constexpr IID LIBID_ICAPIFoundationLib = guid("EB257775-10B9-442E-95AB-8E470A728807");
inline constexpr IID DIID__IZApplicationEvents = guid("BF00132F-57F2-458B-A734-D9E0C883C525");
inline constexpr IID DIID__IZDocEvents = guid("0E18FE8F-174F-4D46-AB72-C8A65D783FE4");
inline constexpr IID DIID__IZUniDataTransferEvents = guid("1B685036-15DA-4B05-8D7B-E0F7BDC15ADA");
// The host's direction class, created through CoCreateInstance.
inline constexpr platform::com::CLSID CLSID_ZDirection = guid("2BCB6E5F-C814-4BD1-AC8F-1DA9E000D5D3");

// A position in the scene. Positions here are translations only: the
// origin is where the element's anchor is.
struct IZPosition : IUnknown {
  static constexpr IID iid = guid("4E2A7B91-5C3D-4F6E-8A1B-2C3D4E5F6A7B");
  virtual HRESULT GetOrigin(double* x, double* y, double* z) = 0;
  // Applies a move (an IZMove) to the position.
  virtual HRESULT Transform(IZMove* move) = 0;

 protected:
  ~IZPosition() = default;
};

// A direction: three doubles.
struct IZDirection : IUnknown {
  static constexpr IID iid = guid("7A3B9C1D-2E4F-4051-9263-748596A7B8C9");
  virtual HRESULT SetVector(const double* xyz) = 0;
  virtual HRESULT GetVector(double* xyz) = 0;

 protected:
  ~IZDirection() = default;
};

// A move made by the application from a direction: a translation by it.
struct IZMove : IUnknown {
  static constexpr IID iid = guid("9B4C0D2E-3F50-4162-A374-8596A7B8C9DA");
  virtual HRESULT GetTranslation(double* x, double* y, double* z) = 0;

 protected:
  ~IZMove() = default;
};

// The application's face that makes moves.
struct IZMoveMaker : IUnknown {
  static constexpr IID iid = guid("AC5D1E3F-4061-4273-B485-96A7B8C9DAEB");
  virtual HRESULT CreateTranslation(IZDirection* direction, IZMove** move) = 0;

 protected:
  ~IZMoveMaker() = default;
};

// A point of the scene, as a transfer reports where it was dropped. The
// point keeps the position object it is given as its reference; its
// coordinates are the scene's.
struct IZPoint : IUnknown {
  static constexpr IID iid = guid("BD6E2F40-5172-4384-C596-A7B8C9DAEBFC");
  virtual HRESULT get_X(double* value) = 0;
  virtual HRESULT get_Y(double* value) = 0;
  virtual HRESULT get_Z(double* value) = 0;
  virtual HRESULT put_Reference(IZPosition* position) = 0;

 protected:
  ~IZPoint() = default;
};

// The object of one data transfer (a drop onto the scene), handed to the
// data-transfer event as its third argument.
struct IZUniDataTransfer : IUnknown {
  static constexpr IID iid = guid("CE7F3051-6283-4495-D6A7-B8C9DAEBFC0D");
  // The element under the drop point (an IUnknown of a scene element), or
  // null.
  virtual HRESULT get_HitElement(IUnknown** element) = 0;
  virtual HRESULT get_HitPoint(IZPoint** point) = 0;

 protected:
  ~IZUniDataTransfer() = default;
};

// The host's data-transfer manager; it raises DIID__IZUniDataTransferEvents
// through its connection point.
struct IZUniDataTransferMgr : IUnknown {
  static constexpr IID iid = guid("DF804162-7394-45A6-E7B8-C9DAEBFC0D1E");
  // Registers a clipboard format by name; its number.
  virtual HRESULT RegisterFormat(BSTR format, uint32_t* number) = 0;

 protected:
  ~IZUniDataTransferMgr() = default;
};

// An environment of the host (its ribbon and tool bars).
struct IZEnvironment : IUnknown {
  static constexpr IID iid = guid("E0915273-84A5-46B7-F8C9-DAEBFC0D1E2F");
  virtual HRESULT GetRibbonBar(int32_t index, IUnknown** ribbonBar) = 0;
  virtual HRESULT CreateControlBar(IUnknown* site, BSTR title, IUnknown** controlBar) = 0;

 protected:
  ~IZEnvironment() = default;
};

struct IZEnvironmentMgr : IUnknown {
  static constexpr IID iid = guid("F1A26384-95B6-47C8-09DA-EBFC0D1E2F30");
  virtual HRESULT GetEnvironment(int32_t number, IZEnvironment** environment) = 0;

 protected:
  ~IZEnvironmentMgr() = default;
};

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
  // The element's position object: a new object holding a copy of where the
  // element's anchor is in the scene (millimetres).
  virtual HRESULT get_Position(IZPosition** position) = 0;
  // Gives the element the position that the object holds.
  virtual HRESULT put_Position(IZPosition* position) = 0;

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
  // The open documents: a one-dimensional SAFEARRAY of VT_UNKNOWN.
  virtual HRESULT get_Documents(VARIANT* documents) = 0;
  virtual HRESULT get_EnvironmentMgr(IZEnvironmentMgr** manager) = 0;
  virtual HRESULT get_UniDataTransferMgr(IZUniDataTransferMgr** manager) = 0;

 protected:
  ~IZBaseApp() = default;
};

// What the host hands an add-in server when it starts it.
struct IZAddinSite : IUnknown {
  static constexpr IID iid = guid("2D652377-6B3B-450E-840A-5DE09A48B464");
  virtual HRESULT GetBaseApp(IZBaseApp** application) = 0;
  // Adds a command to the host's user interface; the command object (which
  // runs nothing of the add-in's) comes back.
  virtual HRESULT CreateCommand(BSTR uniqueName, BSTR displayName, BSTR statusText, BSTR tooltip,
                                platform::com::IPictureDisp* smallPicture, platform::com::IPictureDisp* largePicture,
                                IUnknown** command) = 0;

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
// Closes every document, drops the commands, tool bars, formats and every
// event connection, and forgets calls and failures.
CADSIM_API void reset();

// Raises an event of the host, as the user's actions in CAXA would, on the
// sinks advised at that moment. The request (JSON):
//   {"raise": "application", "id": n, "arguments": [...]}   application event n
//   {"raise": "newDocument", "path": "C:\\b.ics"}         a new active scene
//                                                         document, then event 5
//   {"raise": "document", "document": i, "id": n, "arguments": [...]}
//                                                         event n of document i
//   {"raise": "drop", "arguments": [a, b, d], "point": [x, y, z],
//    "hitElement": k, "transfer": false}                  the data-transfer event
// Arguments are texts (BSTR), integers (VT_I4) or booleans. A drop makes a
// transfer object whose hit point is the point and whose hit element is
// element k of the active document (absent: none); the event's arguments are
// a, b, the transfer object's pointer (VT_I8: a 32-bit long cannot carry a
// pointer here; "transfer": false passes 0 in its place) and d.
// The answer is the HRESULT the last advised sink returned, S_FALSE when no
// sink is advised, E_INVALIDARG for a request of another shape.
CADSIM_API HRESULT raiseEvent(const nlohmann::json& request);
// The tag of WM_COPYDATA that carries such a request (UTF-8 JSON) to the
// host program's main window; the answer is the HRESULT.
inline constexpr uintptr_t kRaiseEventCopyDataTag = 0xCA7A0001;

}  // namespace caxasim
