// The part data object CCaxaPlugEDO: the extension data object that the
// add-in attaches to every part it opens or inserts. CAXA keeps it with the
// element and saves it in the document through IPersistStream: exactly four
// bytes, the part id as a little-endian 32-bit signed integer. It answers
// the host's callbacks as an empty shell.
#pragma once
#include <cstdint>
#include <string>

#include "cad/caxaplug/module_lock.h"
#include "platform/cad/caxa/caxasim.h"
#include "platform/com/persist.h"
#include "platform/com/unknown.h"

namespace caxaplug {

using platform::com::BSTR;
using platform::com::HRESULT;
using platform::com::IUnknown;

inline constexpr platform::com::CLSID CLSID_CaxaPlugEDO = platform::com::guid("D68FB801-C8A3-40f2-A5A1-21121E4447FD");

// The add-in's own interface of the data object.
struct ICaxaPlugEDO : IUnknown {
  static constexpr platform::com::IID iid = platform::com::guid("36006F2D-EAEC-4918-94D2-CD1F71B59F06");
  virtual HRESULT SetPartID(int32_t* lPartID) = 0;
  virtual HRESULT SetType(int32_t* nType) = 0;
  virtual HRESULT SetProductID(int32_t* productID) = 0;
  virtual HRESULT GetPartID(int32_t* partID) = 0;
  virtual HRESULT GetProdectID(int32_t* prdID) = 0;
  virtual HRESULT SetPartIDStr(BSTR partID) = 0;
  virtual HRESULT SetConfigID(BSTR config) = 0;
  virtual HRESULT GetPartIDStr(BSTR* out_partID) = 0;
  virtual HRESULT GetConfigID(BSTR* out_Config) = 0;

 protected:
  ~ICaxaPlugEDO() = default;
};

// The empty shell of an extension data object: three texts and no behaviour.
class CCaxaPlugEDOBase : public caxasim::IZExtensionDataObject {
 public:
  HRESULT get_Author(BSTR* text) override;
  HRESULT get_Name(BSTR* text) override;
  HRESULT get_Description(BSTR* text) override;
  HRESULT get_Version(BSTR*) override;
  HRESULT get_Icon(IUnknown**) override;

 protected:
  CCaxaPlugEDOBase();
  ~CCaxaPlugEDOBase() = default;
  std::wstring m_strAuthor;
  std::wstring m_strName;
  std::wstring m_strDescription;
};

class CCaxaPlugEDO final
    : public platform::com::Object<ICaxaPlugEDO, platform::com::IPersistStream, caxasim::IZEDOInteractionCallback,
                                   caxasim::IZEDOMouseCallback, caxasim::IZEDORenderCallback,
                                   caxasim::IZEDOHittestCallback>,
      public CCaxaPlugEDOBase {
 public:
  CCaxaPlugEDO();

  // One IUnknown for every interface, the shell's included.
  HRESULT QueryInterface(const platform::com::IID& iid, void** object) override {
    return Object::QueryInterface(iid, object);
  }
  uint32_t AddRef() override { return Object::AddRef(); }
  uint32_t Release() override { return Object::Release(); }

  // ICaxaPlugEDO
  HRESULT SetPartID(int32_t* lPartID) override;
  HRESULT SetType(int32_t* nType) override;
  HRESULT SetProductID(int32_t* productID) override;
  HRESULT GetPartID(int32_t* partID) override;
  HRESULT GetProdectID(int32_t* prdID) override;
  HRESULT SetPartIDStr(BSTR partID) override;
  HRESULT SetConfigID(BSTR config) override;
  HRESULT GetPartIDStr(BSTR* out_partID) override;
  HRESULT GetConfigID(BSTR* out_Config) override;

  // IPersistStream
  HRESULT GetClassID(platform::com::CLSID* clsid) override;
  HRESULT IsDirty() override;
  HRESULT Load(platform::com::IStream* stream) override;
  HRESULT Save(platform::com::IStream* stream, int32_t clearDirty) override;
  HRESULT GetSizeMax(uint64_t* size) override;

  // IZEDOInteractionCallback
  HRESULT OnContextMenu(IUnknown*, IUnknown*, int32_t, int32_t, int32_t, IUnknown*,
                        platform::com::VARIANT_BOOL*) override;
  HRESULT OnCommand(IUnknown*, int32_t) override;
  // IZEDOMouseCallback
#define CAXAPLUG_MOUSE(name)                                                                      \
  HRESULT name(IUnknown*, IUnknown*, int32_t, int32_t, int32_t, double, double, double,           \
               platform::com::VARIANT_BOOL*) override {                                           \
    return platform::com::E_NOTIMPL;                                                              \
  }
  CAXAPLUG_MOUSE(OnLButtonDown)
  CAXAPLUG_MOUSE(OnLButtonUp)
  CAXAPLUG_MOUSE(OnLButtonDblClk)
  CAXAPLUG_MOUSE(OnMouseMove)
  CAXAPLUG_MOUSE(OnRButtonDown)
#undef CAXAPLUG_MOUSE
  // IZEDORenderCallback
  HRESULT PreRender(IUnknown*, IUnknown*, int32_t) override { return platform::com::S_OK; }
  HRESULT Render(IUnknown*, IUnknown*, int32_t) override { return platform::com::S_OK; }
  HRESULT PostRender(IUnknown*, IUnknown*, int32_t) override { return platform::com::E_NOTIMPL; }
  // IZEDOHittestCallback
  HRESULT HitTest(IUnknown*, IUnknown*, int32_t, int32_t, double, double, double, double,
                  platform::com::VARIANT_BOOL*) override {
    return platform::com::S_OK;
  }
  HRESULT HitTestBox(IUnknown*, IUnknown*, int32_t, int32_t, platform::com::VARIANT_BOOL*) override {
    return platform::com::S_OK;
  }

 protected:
  // IZExtensionDataObject is answered through the base class.
  void* queryExtra(const platform::com::IID& iid) override;

 private:
  int32_t m_lPartID = -1;
  ModuleLock m_moduleLock;
};

}  // namespace caxaplug
