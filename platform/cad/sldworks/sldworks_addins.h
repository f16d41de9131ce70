// What the simulated SolidWorks offers its add-ins: the add-in face of the
// application (callback registration, revision, menus, toolbars), the add-in
// face of a document (model views, dimensions by name, rebuild), model views,
// dimensions, and the event dispinterfaces that the application, the
// documents and the views raise through connection points.
//
// The interfaces' members are our own, one per operation an add-in uses. The
// identifiers of the event dispinterfaces, the document-kind interfaces and
// the dimension interface are the ones add-ins ask for; the two add-in faces
// carry identifiers of this simulation.
//
// Tests and the host reach the add-in side through AddinHost: what the add-in
// put into the menus and toolbars, commands invoked by their method names as
// the program does when the user picks a menu item or a button, model views
// added to documents, dimensions seeded on parts, and the revision text.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/cad/sldworks/sldworks.h"
#include "platform/cad/sldworks/sldworks_interfaces.h"

namespace platform::cad::sldworks {

using platform::com::VARIANT;

// The interface an add-in object offers the program: connected once after
// it is made, disconnected before it is released.
struct ISwAddin : platform::com::IUnknown {
  static constexpr IID iid = guid("DA306A0D-EAC5-4406-8610-B1DA805D9270");
  virtual HRESULT ConnectToSW(IDispatch* application, int32_t cookie, VARIANT_BOOL* connected) = 0;
  virtual HRESULT DisconnectFromSW(VARIANT_BOOL* disconnected) = 0;

 protected:
  ~ISwAddin() = default;
};

// The application's add-in face.
struct ISldWorksAddins : platform::com::IUnknown {
  static constexpr IID iid = guid("5E1C6A02-93D4-4B7E-A1F0-2C7B9E41D6A3");
  // Keeps `callbacks` for the cookie: menu items and toolbar buttons of that
  // cookie invoke their method names on it.
  virtual HRESULT SetAddinCallbackInfo(int64_t module, IDispatch* callbacks, int32_t cookie,
                                       VARIANT_BOOL* done) = 0;
  // "20.0.0" for an installation of version 20 unless told otherwise.
  virtual HRESULT RevisionNumber(BSTR* revision) = 0;
  // A menu for a document type (0 none, 1 part, 2 assembly, 3 drawing) at a
  // position; *result 1 when added, 0 when the menu is there already.
  virtual HRESULT AddMenu(int32_t docType, BSTR menu, int32_t position, int32_t* result) = 0;
  // An item "Item@Menu" calling `callback` by name; `enable` may be empty.
  virtual HRESULT AddMenuItem2(int32_t docType, int32_t cookie, BSTR item, int32_t position, BSTR callback,
                               BSTR enable, BSTR hint, int32_t* result) = 0;
  // Removes a menu of a document type with its items.
  virtual HRESULT RemoveMenu(int32_t docType, BSTR menu, BSTR callback, VARIANT_BOOL* removed) = 0;
  // A toolbar; *toolbarId its id (from 1).
  virtual HRESULT AddToolbar4(int32_t cookie, BSTR title, int32_t smallBitmap, int32_t largeBitmap,
                              int32_t menuPosition, int32_t docTypes, int32_t* toolbarId) = 0;
  virtual HRESULT AddToolbarCommand2(int32_t cookie, int32_t toolbarId, int32_t index, BSTR callback,
                                     BSTR enable, BSTR tip, BSTR hint, VARIANT_BOOL* added) = 0;
  virtual HRESULT RemoveToolbar2(int32_t cookie, int32_t toolbarId, VARIANT_BOOL* removed) = 0;

 protected:
  ~ISldWorksAddins() = default;
};

// A document's add-in face.
struct IModelDocAddins : platform::com::IUnknown {
  static constexpr IID iid = guid("5E1C6A03-93D4-4B7E-A1F0-2C7B9E41D6A3");
  // The first model view (IModelView); null when the document has none.
  virtual HRESULT GetFirstModelView(IDispatch** view) = 0;
  // The dimension "D1@Sketch1" of the document (answers IDimension); null
  // when the document has no dimension of that name.
  virtual HRESULT Parameter(BSTR name, IDispatch** dimension) = 0;
  // Rebuilds the document (a part whose dimensions changed is made again
  // from its features); *rebuilt false when the rebuild failed.
  virtual HRESULT EditRebuild3(VARIANT_BOOL* rebuilt) = 0;

 protected:
  ~IModelDocAddins() = default;
};

struct IModelView : IDispatch {
  static constexpr IID iid = guid("5E1C6A04-93D4-4B7E-A1F0-2C7B9E41D6A3");
  // The document's next view; null after the last.
  virtual HRESULT GetNext(IDispatch** view) = 0;

 protected:
  ~IModelView() = default;
};

// Configuration scopes of a dimension's value.
inline constexpr int32_t kThisConfiguration = 0;
inline constexpr int32_t kAllConfigurations = 1;
inline constexpr int32_t kSpecifyConfiguration = 2;
// Answers of SetValue3.
inline constexpr int32_t kSetValueSuccessful = 0;
inline constexpr int32_t kSetValueInvalidInput = 1;

struct IDimension : IDispatch {
  static constexpr IID iid = guid("83A33D3A-27C5-11CE-BFD4-00400513BB57");
  // Sets the value for a scope; `configurations` is a SAFEARRAY of BSTR (an
  // empty one for the scope of this configuration). *result one of the
  // answers above. Values are in the document's units.
  virtual HRESULT SetValue3(double value, int32_t scope, const VARIANT& configurations, int32_t* result) = 0;
  virtual HRESULT GetValue2(BSTR configuration, double* value) = 0;

 protected:
  ~IDimension() = default;
};

// Interfaces that part and drawing documents answer besides IModelDoc2 (the
// assembly document's is IAssemblyDoc).
inline constexpr IID kPartDocIid = guid("83A33D32-27C5-11CE-BFD4-00400513BB57");
inline constexpr IID kDrawingDocIid = guid("83A33D33-27C5-11CE-BFD4-00400513BB57");

// Event dispinterfaces and their notifications (DISPIDs).
inline constexpr IID kSldWorksEventsIid = guid("83A33D22-37C5-11CE-BFD4-00400513BB57");
inline constexpr IID kPartDocEventsIid = guid("83A33D32-37C5-11CE-BFD4-00400513BB57");
inline constexpr IID kAssemblyDocEventsIid = guid("83A33D35-37C5-11CE-BFD4-00400513BB57");
inline constexpr IID kDrawingDocEventsIid = guid("83A33D34-37C5-11CE-BFD4-00400513BB57");
inline constexpr IID kModelViewEventsIid = guid("83A33D4C-37C5-11CE-BFD4-00400513BB57");
// The type library the event arguments are described in.
inline constexpr IID kSldWorksTypeLibIid = guid("83A33D31-27C5-11CE-BFD4-00400513BB57");
// Application: a document was loaded (title, path).
inline constexpr int32_t kDocumentLoadNotify = 11;
// Document and view: it is going away (no arguments).
inline constexpr int32_t kDocumentDestroyNotify = 2;
inline constexpr int32_t kViewDestroyNotify = 3;

// The event dispinterface of a document type; null GUID for other types.
CADSIM_SLDWORKS_API IID documentEventsIid(int32_t type);

struct MenuRecord {
  int32_t docType = 0;
  std::wstring menu;
  int32_t position = 0;
};

struct MenuItemRecord {
  int32_t docType = 0;
  int32_t cookie = 0;
  std::wstring item;  // "Item@Menu"
  int32_t position = 0;
  std::wstring callback, enable, hint;
};

struct ToolbarRecord {
  int32_t id = 0;
  int32_t cookie = 0;
  std::wstring title;
  int32_t smallBitmap = 0, largeBitmap = 0, menuPosition = 0, docTypes = 0;
  struct Button {
    int32_t index = 0;
    std::wstring callback, enable, tip, hint;
  };
  std::vector<Button> buttons;
};

// A part made in the running program by a builder outside it (the outside
// modelling library): a new part document named `name`, holding the
// modelling state given as JSON text, made active, and closed again at once
// when `close` (as a build that exports and closes its part). Answers its
// title.
CADSIM_SLDWORKS_API std::wstring addBuiltPart(Model& model, const std::wstring& name,
                                              const std::string& modellingJson, bool close = false);

// The add-in side of the running program, for the host and for tests.
class CADSIM_SLDWORKS_API AddinHost {
 public:
  explicit AddinHost(Model& model) : model_(model) {}

  std::vector<MenuRecord> menus() const;
  std::vector<MenuItemRecord> menuItems() const;
  std::vector<ToolbarRecord> toolbars() const;
  // Cookies with registered callbacks.
  std::vector<int32_t> callbackCookies() const;

  // What the program does when the user picks a menu item or toolbar button
  // whose callback is `method`: Invoke of that name on the callbacks of the
  // item's cookie. E_INVALIDARG when no menu item or button calls it;
  // otherwise the answer of GetIDsOfNames or Invoke. `result` gets what the
  // method returned.
  HRESULT invokeCommand(const std::wstring& method, platform::com::Variant* result = nullptr);

  // The revision text ("18.1.0").
  void setRevision(const std::wstring& revision);
  // Adds a model view to the open document with that title; false when
  // there is no such document. Every document has one view from the start.
  bool addModelView(const std::wstring& title);
  // Number of views of the open document with that title (-1: none open).
  int modelViewCount(const std::wstring& title) const;
  // Closes the open document with that title, as the user does; false when
  // none is open.
  bool closeDocument(const std::wstring& title);
  // Number of sinks advised on the application's events, and on the
  // document (and its views) with that title.
  size_t applicationSinkCount() const;
  size_t documentSinkCount(const std::wstring& title) const;
  size_t viewSinkCount(const std::wstring& title) const;

  // Sets a dimension of a part ("D1@Boss-Extrude1"): a feature's own is
  // made effective by the next rebuild; any other name is seeded as a named
  // value, kept with the document's file when it is saved. False when no
  // such document is open or the value is NaN or an infinity.
  bool setDimension(const std::wstring& title, const std::wstring& name, double value);
  // The value of a document's dimension; false when there is none.
  bool dimension(const std::wstring& title, const std::wstring& name, double& value) const;

 private:
  Model& model_;
};

}  // namespace platform::cad::sldworks
