// The automation interfaces of the simulated CATIA, as the CATIA driver calls
// them: one abstract struct per object role, identified by the IIDs that the
// driver queries. The members are our own (names and order), one per
// operation the driver uses; every member answers an HRESULT and hands back
// new references and BSTRs that the caller owns.
#pragma once
#include <cstdint>

#include "platform/com/bstr.h"
#include "platform/com/safearray.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

namespace platform::cad::catia {

using platform::com::BSTR;
using platform::com::guid;
using platform::com::HRESULT;
using platform::com::IDispatch;
using platform::com::IID;
using platform::com::SAFEARRAY;
using platform::com::VARIANT;
using platform::com::VARIANT_BOOL;

struct Application;
struct Documents;
struct Document;
struct ProductDocument;
struct PartDocument;
struct Product;
struct Products;
struct Parameters;
struct Parameter;
struct Selection;
struct SelectedElement;
struct VisPropertySet;
struct Position;
struct ViewHolder;
struct View;

// The base of the named collections: documents, products, parameters.
struct Collection : IDispatch {
  static constexpr IID iid = guid("91D1D553-495C-11D1-A26E-0000F87546FD");
  virtual HRESULT get_Count(int32_t* count) = 0;
  // The item of that name; E_FAIL when there is none.
  virtual HRESULT GetItem(BSTR* name, IDispatch** item) = 0;

 protected:
  ~Collection() = default;
};

struct Application : IDispatch {
  static constexpr IID iid = guid("7D2C8116-DC44-0000-0280-030BA6000000");
  virtual HRESULT get_Documents(Documents** documents) = 0;
  // Null (S_OK) when no document is open.
  virtual HRESULT get_ActiveDocument(Document** document) = 0;
  virtual HRESULT get_ActiveWindow(ViewHolder** window) = 0;
  virtual HRESULT put_Visible(VARIANT_BOOL visible) = 0;

 protected:
  ~Application() = default;
};

struct Documents : Collection {
  static constexpr IID iid = guid("7FBD9BE6-3CBE-0000-0280-030BA6000000");
  // 1-based index as VT_I4.
  virtual HRESULT Item(VARIANT index, Document** document) = 0;
  // Opens a file: a document of ours, or a STEP file (part or product).
  virtual HRESULT Open(BSTR path, Document** document) = 0;

 protected:
  ~Documents() = default;
};

struct Document : IDispatch {
  static constexpr IID iid = guid("7FBD9D5A-CFBA-0000-0280-030BA6000000");
  virtual HRESULT get_FullName(BSTR* fullName) = 0;
  // The folder it was saved in; empty for a document never saved.
  virtual HRESULT get_Path(BSTR* folder) = 0;
  virtual HRESULT get_Selection(Selection** selection) = 0;
  virtual HRESULT Activate() = 0;
  virtual HRESULT Save() = 0;
  virtual HRESULT SaveAs(BSTR* path) = 0;
  virtual HRESULT Close() = 0;

 protected:
  ~Document() = default;
};

struct ProductDocument : Document {
  static constexpr IID iid = guid("C9090BFC-5B42-11D1-A124-080009DCA4AE");
  virtual HRESULT get_Product(Product** root) = 0;

 protected:
  ~ProductDocument() = default;
};

struct PartDocument : Document {
  static constexpr IID iid = guid("818C8B33-806B-0000-0280-030D3B000000");
  virtual HRESULT get_Product(Product** product) = 0;

 protected:
  ~PartDocument() = default;
};

struct BaseObject : IDispatch {
  static constexpr IID iid = guid("7FAFF68C-2E6A-0000-0280-020AEF000000");
  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT get_Parent(IDispatch** parent) = 0;

 protected:
  ~BaseObject() = default;
};

struct Product : BaseObject {
  static constexpr IID iid = guid("180C7AA4-5B43-11D1-A124-080009DCA4AE");
  virtual HRESULT get_Products(Products** children) = 0;
  virtual HRESULT get_ReferenceProduct(Product** reference) = 0;
  virtual HRESULT get_UserRefProperties(Parameters** properties) = 0;
  virtual HRESULT get_Position(Position** position) = 0;
  virtual HRESULT Update() = 0;
  // The text property that names the product's file (the driver's file name).
  virtual HRESULT put_PartNumber(BSTR partNumber) = 0;

 protected:
  ~Product() = default;
};

struct Products : Collection {
  static constexpr IID iid = guid("01B73398-5B43-11D1-A124-080009DCA4AE");
  // Adds a component that uses the reference product; the new component back.
  virtual HRESULT AddComponent(Product* reference, Product** component) = 0;
  // 1-based index as VT_I4.
  virtual HRESULT Item(VARIANT index, Product** product) = 0;

 protected:
  ~Products() = default;
};

struct Parameters : Collection {
  static constexpr IID iid = guid("60CE5A40-5478-11D1-A272-0000F87546FD");
  virtual HRESULT CreateString(BSTR* name, BSTR* value, Parameter** created) = 0;

 protected:
  ~Parameters() = default;
};

struct Parameter : IDispatch {
  static constexpr IID iid = guid("A0FB5546-5464-11D1-A272-0000F87546FD");
  virtual HRESULT ValuateFromString(BSTR* value) = 0;

 protected:
  ~Parameter() = default;
};

struct Selection : IDispatch {
  static constexpr IID iid = guid("816AAD14-C5E5-0000-0280-030D3B000000");
  virtual HRESULT Add(IDispatch* object) = 0;
  virtual HRESULT Clear() = 0;
  virtual HRESULT get_VisProperties(VisPropertySet** properties) = 0;
  virtual HRESULT get_Count(int32_t* count) = 0;
  // 1-based.
  virtual HRESULT Item(int32_t index, SelectedElement** element) = 0;
  // Asks the user to pick one element: filter (array of type names), prompt,
  // and a flag; the status text is "Normal" after a pick, "Cancel" otherwise.
  virtual HRESULT SelectElement(SAFEARRAY** filter, BSTR prompt, VARIANT_BOOL flag, BSTR* status) = 0;

 protected:
  ~Selection() = default;
};

struct SelectedElement : IDispatch {
  static constexpr IID iid = guid("6EF9EAD4-7378-11D4-85B4-00508B675233");
  virtual HRESULT get_Value(IDispatch** value) = 0;
  // Writes the picked point into the array's three elements (VT_R8 VARIANTs).
  virtual HRESULT GetCoordinates(SAFEARRAY** coordinates) = 0;

 protected:
  ~SelectedElement() = default;
};

struct VisPropertySet : IDispatch {
  static constexpr IID iid = guid("69274990-9DBE-11D4-A74B-0004AC37AE57");
  // Whether the selected objects can be picked while a pick runs.
  virtual HRESULT SetPick(int32_t state) = 0;

 protected:
  ~VisPropertySet() = default;
};

struct Position : IDispatch {
  static constexpr IID iid = guid("50884DF4-9405-11D1-A5E2-00A0C95AF74C");
  // The 12 components: the 3x3 rotation (9) and the origin (3), into and
  // from an array of 12 VT_R8 VARIANTs.
  virtual HRESULT GetComponents(SAFEARRAY** components) = 0;
  virtual HRESULT SetComponents(SAFEARRAY** components) = 0;

 protected:
  ~Position() = default;
};

struct ViewHolder : IDispatch {
  static constexpr IID iid = guid("7FBD9AB0-6840-0000-0280-030BA6000000");
  virtual HRESULT get_ActiveViewer(View** view) = 0;

 protected:
  ~ViewHolder() = default;
};

struct View : IDispatch {
  static constexpr IID iid = guid("80BA5F08-1DAB-0000-0280-030BA6000000");
  virtual HRESULT Update() = 0;

 protected:
  ~View() = default;
};

}  // namespace platform::cad::catia
