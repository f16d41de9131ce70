// The dispatch ids of Inventor's automation objects that the driver calls,
// and the late-bound calls it makes with them. A call that Inventor refuses
// leaves its result empty (a null object, 0, an empty text); only the reads
// that the driver must not go on without raise a COM error (the *OrThrow
// forms).
#pragma once
#include <string>

#include "platform/com/dispatch.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

namespace inventordrive {

namespace dispid {
using platform::com::DISPID;
// collections
inline constexpr DISPID kCount = 0x7F000006;
inline constexpr DISPID kItem = 0;
// application
inline constexpr DISPID kAppVisible = 0x0300010C;
inline constexpr DISPID kAppDocuments = 0x03000103;
inline constexpr DISPID kAppActiveDocument = 0x03000101;
inline constexpr DISPID kAppActiveDocumentType = 0x03000102;
inline constexpr DISPID kAppReady = 0x0300014E;
inline constexpr DISPID kAppCreateFileDialog = 0x0300014D;
inline constexpr DISPID kAppMatrixMaker = 0x03000137;
// documents
inline constexpr DISPID kDocsOpen = 0x03000302;
// document
inline constexpr DISPID kDocType = 0x0300020C;
inline constexpr DISPID kDocDisplayName = 0x03000201;
inline constexpr DISPID kDocActivate = 0x03000206;
inline constexpr DISPID kDocFullFileName = 0x03000202;
inline constexpr DISPID kDocSaveAs = 0x0300020A;
inline constexpr DISPID kDocPropertySets = 0x0300021F;
inline constexpr DISPID kDocDirty = 0x03000208;
// assembly document
inline constexpr DISPID kAsmDefinition = 0x06000102;
inline constexpr DISPID kAsmFinishNt6 = 0x03000259;
inline constexpr DISPID kAsmFinishOther = 0x0300022F;
inline constexpr DISPID kAsmFinishLast = 0x0300024B;
// component definition, occurrences, occurrence
inline constexpr DISPID kDefOccurrences = 0x04001134;
inline constexpr DISPID kDefDocument = 0x04001136;
inline constexpr DISPID kOccsAdd = 0x04001631;
inline constexpr DISPID kOccName = 0x0400133B;
inline constexpr DISPID kOccDefinition = 0x04001333;
// matrix maker
inline constexpr DISPID kMakeMatrix = 0x04004681;
// file dialog
inline constexpr DISPID kDlgFilter = 0x0300B404;
inline constexpr DISPID kDlgTitle = 0x0300B402;
inline constexpr DISPID kDlgFilterIndex = 0x0300B405;
inline constexpr DISPID kDlgCancelError = 0x0300B401;
inline constexpr DISPID kDlgShow = 0x0300B407;
inline constexpr DISPID kDlgFileName = 0x0300B403;
// property sets, property set
inline constexpr DISPID kSetsAdd = 0x03001A01;
inline constexpr DISPID kSetsFlush = 0x03001A04;
inline constexpr DISPID kSetAdd = 0x03001B03;
}  // namespace dispid

namespace iid {
inline constexpr platform::com::IID kApplication = platform::com::guid("70109AA0-63C1-11D2-B78B-0060B0EC020B");
inline constexpr platform::com::IID kDocument = platform::com::guid("70109AA1-63C1-11D2-B78B-0060B0EC020B");
inline constexpr platform::com::IID kAssemblyDocument = platform::com::guid("29F0D465-C114-11D2-B77F-0060B0F159EF");
inline constexpr platform::com::IID kPartDocument = platform::com::guid("29F0D463-C114-11D2-B77F-0060B0F159EF");
}  // namespace iid

using platform::com::ComPtr;
using platform::com::DISPID;
using platform::com::IDispatch;
using platform::com::Variant;

// Property gets; `index` (when not null) is a 32-bit integer argument.
inline Variant Get(IDispatch* object, DISPID id) {
  Variant r;
  if (object && platform::com::failed(platform::com::getProperty(object, id, &r))) r.clear();
  return r;
}
inline ComPtr<IDispatch> GetObject(IDispatch* object, DISPID id) { return ComPtr<IDispatch>(Get(object, id).dispatch()); }
inline ComPtr<IDispatch> GetItem(IDispatch* collection, int32_t index) {
  Variant r;
  const Variant args[] = {Variant(index)};
  if (!collection || platform::com::failed(platform::com::getProperty(collection, dispid::kItem, &r, args)))
    return nullptr;
  return ComPtr<IDispatch>(r.dispatch());
}
inline int32_t GetInt(IDispatch* object, DISPID id) { return Get(object, id).toInt(); }
inline std::wstring GetText(IDispatch* object, DISPID id) { return Get(object, id).toString(); }

// The reads that raise a COM error when Inventor refuses them.
inline std::wstring GetTextOrThrow(IDispatch* object, DISPID id) {
  Variant r;
  platform::com::check(platform::com::getProperty(object, id, &r), platform::com::IDispatch::iid);
  return r.toString();
}
inline ComPtr<IDispatch> GetObjectOrThrow(IDispatch* object, DISPID id) {
  Variant r;
  platform::com::check(platform::com::getProperty(object, id, &r), platform::com::IDispatch::iid);
  return ComPtr<IDispatch>(r.dispatch());
}

// A method call whose failure leaves the result empty.
inline Variant Call(IDispatch* object, DISPID id, std::initializer_list<Variant> args = {}) {
  Variant r;
  if (object && platform::com::failed(platform::com::callMethod(object, id, args, &r))) r.clear();
  return r;
}
inline platform::com::HRESULT Put(IDispatch* object, DISPID id, const Variant& value) {
  return object ? platform::com::putProperty(object, id, value) : platform::com::E_POINTER;
}

// The interface of that id, or null.
inline ComPtr<IDispatch> Query(IDispatch* object, const platform::com::IID& iid) {
  ComPtr<IDispatch> r;
  if (object) object->QueryInterface(iid, r.putVoid());
  return r;
}

}  // namespace inventordrive
