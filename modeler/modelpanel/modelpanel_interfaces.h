// The module's own interfaces and class identifiers (type library
// MODELPANELLib): the add-in's dual interface ISwModeler, whose methods are
// the command callbacks that SolidWorks calls by name, and the five empty
// dispatch interfaces of the page class and the sink classes.
#pragma once
#include <cstdint>

#include "platform/com/unknown.h"

namespace modelpanel {

using platform::com::guid;
using platform::com::HRESULT;
using platform::com::IDispatch;
using platform::com::IID;

inline constexpr IID LIBID_MODELPANELLib = guid("AD191375-4736-41EA-868B-F75DF8C8CF4F");

struct ISwModeler : IDispatch {
  static constexpr IID iid = guid("18152F7B-D711-47D5-BABC-486E03CB0085");
  virtual HRESULT StartNotepad() = 0;                 // DISPID 1
  virtual HRESULT ToolbarUpdate(int32_t* status) = 0;  // DISPID 2
  virtual HRESULT DisplayPMP() = 0;                    // DISPID 3

 protected:
  ~ISwModeler() = default;
};
inline constexpr platform::com::DISPID DISPID_StartNotepad = 1;
inline constexpr platform::com::DISPID DISPID_ToolbarUpdate = 2;
inline constexpr platform::com::DISPID DISPID_DisplayPMP = 3;

#define MODELPANEL_EMPTY_INTERFACE(Name, Iid) \
  struct Name : IDispatch {                   \
    static constexpr IID iid = guid(Iid);     \
                                              \
   protected:                                 \
    ~Name() = default;                        \
  };
MODELPANEL_EMPTY_INTERFACE(IAddinPMPage, "034B5402-5DDD-4090-89AD-6D0EA52F3A56")
MODELPANEL_EMPTY_INTERFACE(IPart, "56ABF706-CEA3-4053-B31C-77BF1B2D778A")
MODELPANEL_EMPTY_INTERFACE(IAssembly, "E04A5CAB-1C39-43BC-AA6F-E5A762CF81D2")
MODELPANEL_EMPTY_INTERFACE(IDrawing, "7F2F9225-DA50-449D-BB09-1A88B5F193F3")
MODELPANEL_EMPTY_INTERFACE(IDocView, "6AF1051A-8F08-4513-BD05-B8C65956CDE3")
#undef MODELPANEL_EMPTY_INTERFACE

// Coclasses.
inline constexpr platform::com::CLSID CLSID_SwModeler = guid("DBFC1126-36D1-4F9D-8049-339E9EAFF4AB");
inline constexpr platform::com::CLSID CLSID_AddinPMPage = guid("3D3E0C50-63E2-4BC4-8B04-84DA3EF88848");
inline constexpr platform::com::CLSID CLSID_Part = guid("132F1CD9-D08D-4A23-8A4B-5412647F49AF");
inline constexpr platform::com::CLSID CLSID_Assembly = guid("9D621754-146C-4218-AB2F-E738FAF864F3");
inline constexpr platform::com::CLSID CLSID_Drawing = guid("557D52D9-B812-444B-939E-1E797427488F");
inline constexpr platform::com::CLSID CLSID_DocView = guid("FB95EA43-CD89-4121-8B95-3C0D3282A4B0");

// The COM module's lock count: every object of the module holds one while
// it exists, and so do class-object locks.
void ModuleLock();
void ModuleUnlock();
long ModuleLockCount();

class ModuleLockHolder {
 public:
  ModuleLockHolder() { ModuleLock(); }
  ~ModuleLockHolder() { ModuleUnlock(); }
  ModuleLockHolder(const ModuleLockHolder&) = delete;
  ModuleLockHolder& operator=(const ModuleLockHolder&) = delete;
};

// IDispatch without type information or late-bound members: the empty
// dispatch interfaces of the module's classes.
template <class I>
class DispatchStub : public I {
 public:
  HRESULT GetTypeInfoCount(uint32_t* count) override {
    if (!count) return platform::com::E_POINTER;
    *count = 0;
    return platform::com::S_OK;
  }
  HRESULT GetTypeInfo(uint32_t, platform::com::LCID, void** info) override {
    if (info) *info = nullptr;
    return platform::com::E_NOTIMPL;
  }
  HRESULT GetIDsOfNames(const IID&, wchar_t**, uint32_t, platform::com::LCID, platform::com::DISPID*) override {
    return platform::com::DISP_E_UNKNOWNNAME;
  }
  HRESULT Invoke(platform::com::DISPID, const IID&, platform::com::LCID, uint16_t, platform::com::DISPPARAMS*,
                 platform::com::VARIANT*, platform::com::EXCEPINFO*, uint32_t*) override {
    return platform::com::DISP_E_MEMBERNOTFOUND;
  }
};

}  // namespace modelpanel
