/*
 * Implements the extension data object that marks parts in a scene. CCaxaPlugEDOBase supplies the
 * descriptive texts; CCaxaPlugEDO adds a part id, persistence and stub callbacks, all behind one
 * IUnknown. Of the setters, only SetPartID keeps a value. Load and Save move that id through a
 * stream as exactly four little-endian bytes.
 */
#include "cad/caxaplug/caxa_plug_edo.h"

namespace caxaplug {

namespace pcom = platform::com;
using pcom::E_FAIL;
using pcom::E_NOTIMPL;
using pcom::E_POINTER;
using pcom::S_OK;

namespace {
// Rejects a null out-pointer with E_POINTER. Otherwise it stores a newly allocated BSTR, which the
// caller then owns under COM rules.
HRESULT handOut(const std::wstring& text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = pcom::allocString(text);
  return S_OK;
}
}  // namespace

CCaxaPlugEDOBase::CCaxaPlugEDOBase()
    : m_strAuthor(L"IronCAD R&D"),
      m_strName(L"EDOBase"),
      m_strDescription(L"EmptyShell of an EDO- can be used as a base class.") {}

HRESULT CCaxaPlugEDOBase::get_Author(BSTR* text) { return handOut(m_strAuthor, text); }
HRESULT CCaxaPlugEDOBase::get_Name(BSTR* text) { return handOut(m_strName, text); }
HRESULT CCaxaPlugEDOBase::get_Description(BSTR* text) { return handOut(m_strDescription, text); }
HRESULT CCaxaPlugEDOBase::get_Version(BSTR*) { return E_NOTIMPL; }
HRESULT CCaxaPlugEDOBase::get_Icon(IUnknown**) { return E_NOTIMPL; }

CCaxaPlugEDO::CCaxaPlugEDO() {
  // The base's name and description are cleared, so get_Name and get_Description hand out empty
  // texts while get_Author keeps the base's text.
  m_strName.clear();
  m_strDescription.clear();
}

void* CCaxaPlugEDO::queryExtra(const pcom::IID& iid) {
  // The shell interface is reached through the base-class subobject, and its IUnknown calls are
  // routed back to Object.
  if (iid == caxasim::IZExtensionDataObject::iid) return static_cast<caxasim::IZExtensionDataObject*>(this);
  return nullptr;
}

HRESULT CCaxaPlugEDO::SetPartID(int32_t* lPartID) {
  // The id is copied from the pointer; the pointer is not kept.
  if (!lPartID) return E_FAIL;
  m_lPartID = *lPartID;
  return S_OK;
}

// Only checks the pointer; the type is not stored.
HRESULT CCaxaPlugEDO::SetType(int32_t* nType) { return nType ? S_OK : E_FAIL; }
HRESULT CCaxaPlugEDO::SetProductID(int32_t*) { return S_OK; }

HRESULT CCaxaPlugEDO::GetPartID(int32_t* partID) {
  if (!partID) return E_POINTER;
  *partID = m_lPartID;
  return S_OK;
}

HRESULT CCaxaPlugEDO::GetProdectID(int32_t*) { return S_OK; }
HRESULT CCaxaPlugEDO::SetPartIDStr(BSTR) { return S_OK; }
HRESULT CCaxaPlugEDO::SetConfigID(BSTR) { return S_OK; }
HRESULT CCaxaPlugEDO::GetPartIDStr(BSTR*) { return S_OK; }
HRESULT CCaxaPlugEDO::GetConfigID(BSTR*) { return S_OK; }

HRESULT CCaxaPlugEDO::GetClassID(pcom::CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = CLSID_CaxaPlugEDO;
  return S_OK;
}

// Always dirty, so the host always saves the object.
HRESULT CCaxaPlugEDO::IsDirty() { return S_OK; }

// The saved form is the part id alone, little-endian. A read that does not
// give all four bytes leaves the id as it was and is reported.
HRESULT CCaxaPlugEDO::Load(pcom::IStream* stream) {
  if (!stream) return E_POINTER;
  uint8_t bytes[4] = {};
  uint32_t read = 0;
  HRESULT hr = stream->Read(bytes, sizeof bytes, &read);
  if (pcom::failed(hr)) return hr;
  if (read != sizeof bytes) return pcom::STG_E_READFAULT;
  // The low byte comes first. For example, bytes 2A 00 00 00 give 42, and FF FF FF FF give -1, the
  // same as the unset default.
  m_lPartID = static_cast<int32_t>(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                                   uint32_t(bytes[3]) << 24);
  return S_OK;
}

HRESULT CCaxaPlugEDO::Save(pcom::IStream* stream, int32_t) {
  if (!stream) return E_POINTER;
  // The same order as Load. For example, id 258 is written as 02 01 00 00.
  const uint32_t v = static_cast<uint32_t>(m_lPartID);
  const uint8_t bytes[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  uint32_t written = 0;
  HRESULT hr = stream->Write(bytes, sizeof bytes, &written);
  if (pcom::failed(hr)) return hr;
  // A short write is reported even though the stream's own call succeeded.
  if (written != sizeof bytes) return pcom::STG_E_WRITEFAULT;
  return S_OK;
}

HRESULT CCaxaPlugEDO::GetSizeMax(uint64_t*) { return E_NOTIMPL; }

HRESULT CCaxaPlugEDO::OnContextMenu(IUnknown*, IUnknown*, int32_t, int32_t, int32_t, IUnknown*,
                                    pcom::VARIANT_BOOL*) {
  return S_OK;
}
HRESULT CCaxaPlugEDO::OnCommand(IUnknown*, int32_t) { return S_OK; }

}  // namespace caxaplug
