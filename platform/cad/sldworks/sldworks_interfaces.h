// The automation interfaces of the simulated SolidWorks that the SolidWorks
// driver calls: the application, a model document and an assembly document,
// identified by the IIDs that the driver queries. The members are our own
// (names and order), one per operation the driver uses; every member answers
// an HRESULT and hands back new references and BSTRs that the caller owns.
#pragma once
#include <cstdint>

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
