// The automation interfaces of the simulated SolidWorks: the application, a
// model document and an assembly document that the SolidWorks driver calls,
// and the modelling interfaces of sldworks_modelling.h that the model builder
// calls. Interfaces are identified by the IIDs that their callers query. The
// members are our own (names and order), one per operation the callers use;
// every member answers an HRESULT and hands back new references, BSTRs and
// arrays that the caller owns.
#pragma once
#include <cstdint>

#include "platform/cad/sldworks/sldworks_modelling.h"
#include "platform/com/bstr.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

namespace platform::cad::sldworks {

using platform::com::BSTR;
using platform::com::guid;
using platform::com::HRESULT;
using platform::com::IDispatch;
using platform::com::IID;
using platform::com::VARIANT_BOOL;

// Document types.
inline constexpr int32_t kDocNone = 0;
inline constexpr int32_t kDocPart = 1;
inline constexpr int32_t kDocAssembly = 2;
inline constexpr int32_t kDocDrawing = 3;

// Errors of OpenDoc.
inline constexpr int32_t kOpenFileNotFound = 2;
inline constexpr int32_t kOpenGenericError = 1;

// Custom property type of a text.
inline constexpr int32_t kCustomInfoText = 30;

struct IModelDoc2;

struct ISldWorks : IDispatch {
  static constexpr IID iid = guid("83A33D22-27C5-11CE-BFD4-00400513BB57");
  // The active document as an automation object; null (S_OK) when none.
  virtual HRESULT get_ActiveDoc(IDispatch** document) = 0;
  // Closes the open document whose path (or title) is `name`.
  virtual HRESULT CloseDoc(BSTR name) = 0;
  // Whether documents of that type open in a window of their own.
  virtual HRESULT DocumentVisible(VARIANT_BOOL visible, int32_t type) = 0;
  // The three application settings.
  virtual HRESULT put_Visible(VARIANT_BOOL visible) = 0;
  virtual HRESULT put_UserControl(VARIANT_BOOL userControl) = 0;
  virtual HRESULT put_CommandInProgress(VARIANT_BOOL inProgress) = 0;
  // Loads a file of another format (STEP) as a new active document;
  // *loaded false when it could not be read.
  virtual HRESULT LoadFile(BSTR path, BSTR arguments, int32_t* errors, VARIANT_BOOL* loaded) = 0;
  // The first open document; null when none.
  virtual HRESULT GetFirstDocument(IDispatch** document) = 0;
  // Makes the document with that title active; *errors 0 on success.
  virtual HRESULT ActivateDoc(BSTR title, VARIANT_BOOL silent, int32_t* errors, IDispatch** document) = 0;
  virtual HRESULT get_IActiveDoc2(IModelDoc2** document) = 0;
  // Opens a document of ours (or finds it open); null with *errors set when
  // it cannot be read.
  virtual HRESULT OpenDoc(BSTR path, int32_t type, int32_t options, BSTR configuration, int32_t* errors,
                          int32_t* warnings, IModelDoc2** document) = 0;

  // ---- modelling (appended after the driver's members) ----
  // The folder of the program's executable (Windows path, no trailing "\").
  virtual HRESULT GetExecutableFolder(BSTR* folder) = 0;
  // The math utility object (query it for IMathUtility).
  virtual HRESULT GetMathUtility(IDispatch** utility) = 0;
  // A text user preference; kPrefDefaultPartTemplate gives the default part
  // template's path. Unknown preferences give "".
  virtual HRESULT GetUserPreferenceText(int32_t preference, BSTR* value) = 0;
  // A new document from a template (a part for a part template), active and
  // listed; null when the template is not one of ours.
  virtual HRESULT NewDocument(BSTR templatePath, int32_t paperSize, double width, double height,
                              IDispatch** document) = 0;

 protected:
  ~ISldWorks() = default;
};

struct IModelDoc2 : IDispatch {
  static constexpr IID iid = guid("B90793FB-EF3D-4B80-A5C4-99959CDB6CEB");
  virtual HRESULT GetTitle(BSTR* title) = 0;
  // Empty for a document never saved.
  virtual HRESULT GetPathName(BSTR* path) = 0;
  virtual HRESULT GetType(int32_t* type) = 0;
  // The next open document; null after the last.
  virtual HRESULT GetNext(IDispatch** document) = 0;
  virtual HRESULT AddCustomInfo(BSTR configuration, BSTR name, int32_t type, BSTR value, VARIANT_BOOL* added) = 0;
  virtual HRESULT SaveAs(BSTR path, int32_t version, int32_t options, int32_t* errors, int32_t* warnings,
                         VARIANT_BOOL* saved) = 0;
  virtual HRESULT Save(int32_t options, int32_t* errors, int32_t* warnings, VARIANT_BOOL* saved) = 0;

  // ---- modelling (appended after the driver's members; parts only, other
  // documents answer E_NOTIMPL) ----
  virtual HRESULT GetExtension(IModelDocExtension** extension) = 0;
  virtual HRESULT GetSketchManager(ISketchManager** manager) = 0;
  virtual HRESULT GetFeatureManager(IFeatureManager** manager) = 0;
  virtual HRESULT GetSelectionManager(ISelectionMgr** manager) = 0;
  // The first feature of the tree (follow IFeature::GetNextFeature).
  virtual HRESULT FirstFeature(IFeature** feature) = 0;
  // Clears the selection (`all` is logged only).
  virtual HRESULT ClearSelection2(VARIANT_BOOL all) = 0;
  // The same without an argument.
  virtual HRESULT ClearSelection() = 0;
  // The document's direct-add switch: while on, sketch entities are taken
  // as given (no snapping, no merging), as they always are here; logged and
  // kept in the state.
  virtual HRESULT SetAddToDB(VARIANT_BOOL on) = 0;
  // The sketch toggle: opens a sketch on the selected reference plane or
  // planar face (the last selected one), or closes the open sketch and adds
  // it to the tree. Opening with nothing suitable selected fails (E_FAIL).
  virtual HRESULT InsertSketch(VARIANT_BOOL rebuild) = 0;
  // The 3D sketch toggle: opens a 3D sketch (model coordinates) or closes it.
  virtual HRESULT Insert3DSketch(VARIANT_BOOL rebuild) = 0;
  // A point in the open sketch at model coordinates (in a 2D sketch the
  // point is projected onto its plane); null when no sketch is open.
  virtual HRESULT CreatePoint(double x, double y, double z, IDispatch** point) = 0;
  // Rebuilds; *done true.
  virtual HRESULT EditRebuild(VARIANT_BOOL* done) = 0;
  // Fits the view; nothing to do here but it is logged.
  virtual HRESULT ViewZoomToFit() = 0;
  // A fixed reference plane through three points (arrays of three doubles);
  // the new plane is added to the tree and left selected alone (mark 0).
  // E_FAIL when the points do not span a plane.
  virtual HRESULT CreatePlaneFixed(VARIANT point1, VARIANT point2, VARIANT point3, VARIANT_BOOL useGlobal,
                                   IDispatch** plane) = 0;
  // Hides the selected sketch / the selected reference geometry (its
  // feature's hidden flag).
  virtual HRESULT BlankSketch() = 0;
  virtual HRESULT BlankRefGeom() = 0;
  // A reference axis through the selection: two selected points (sketch
  // points or vertices), a straight edge, or a cylindrical face; *made
  // false when the selection defines none.
  virtual HRESULT InsertAxis(VARIANT_BOOL rebuild, VARIANT_BOOL* made) = 0;
  // A helix on the selected sketch's circle (constant pitch): a feature
  // with a helical curve; E_FAIL when no sketch with a circle is selected.
  virtual HRESULT InsertHelix(VARIANT_BOOL reversed, VARIANT_BOOL clockwise, VARIANT_BOOL tapered,
                              VARIANT_BOOL outward, int32_t definition, double height, double pitch,
                              double revolutions, double taperAngle, double startAngle) = 0;
  // Joins the selected curves into one composite curve feature.
  virtual HRESULT InsertCompositeCurve(VARIANT_BOOL* made) = 0;
  // Hollows the body, removing the selected faces; `outward` false: inward.
  virtual HRESULT InsertFeatureShell(double thickness, VARIANT_BOOL outward) = 0;
  // Selects the first entity of that type (kSelFaces...) hit by the ray
  // (seven doubles: point x, y, z, direction x, y, z, radius), appended to
  // the selection with mark 0; *selected false when none is hit.
  virtual HRESULT SelectByRay(VARIANT ray, int32_t entityType, VARIANT_BOOL* selected) = 0;

 protected:
  ~IModelDoc2() = default;
};

struct IAssemblyDoc : IDispatch {
  static constexpr IID iid = guid("83A33D35-27C5-11CE-BFD4-00400513BB57");
  // Adds the document at `path` as a component at (x, y, z); null when the
  // file cannot be read.
  virtual HRESULT AddComponent(BSTR path, BSTR configuration, double x, double y, double z,
                               IDispatch** component) = 0;

 protected:
  ~IAssemblyDoc() = default;
};

}  // namespace platform::cad::sldworks

