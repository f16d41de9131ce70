// The document and view event sinks: one CSwPart, CSwAssembly or
// CSwDrawing on every open document of its type, one CDocView on every
// model view of such a document. Their destroy notifications keep the
// add-in's tables in step with the program's documents and views.
#pragma once
#include <map>

#include "modeler/modelpanel/EventSink.h"
#include "modeler/modelpanel/modelpanel_interfaces.h"
#include "platform/cad/sldworks/sldworks_addins.h"

namespace modelpanel {

class CSwModeler;
class CDocView;

// The base of the three document sinks.
class CSwDocument {
 public:
  virtual ~CSwDocument() = default;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;

  // Keeps the add-in and the document, then attaches.
  void Init(CSwModeler* addin, platform::com::IDispatch* document);
  // Advises the document's events and puts a view sink on every view that
  // has none.
  void Attach();
  // Unadvises, detaches every view sink and leaves the add-in's table.
  void Detach();
  // Drops one view from the view table.
  void RemoveViewSink(platform::com::IDispatch* view);

  int type() const { return m_nType; }
  platform::com::IDispatch* document() const { return m_iDocument.get(); }
  size_t viewCount() const { return m_views.size(); }
  const EventSink& events() const { return m_events; }

 protected:
  explicit CSwDocument(int type);
  // Notification 2 detaches, 5 answers S_OK.
  platform::com::HRESULT OnNotify(platform::com::DISPID id);

  int m_nType;
  CSwModeler* m_pAddin = nullptr;
  platform::com::ComPtr<platform::com::IDispatch> m_iDocument;
  struct ViewEntry {
    platform::com::ComPtr<platform::com::IDispatch> view;
    platform::com::ComPtr<CDocView> sink;
  };
  std::map<platform::com::IDispatch*, ViewEntry> m_views;
  EventSink m_events;
  ModuleLockHolder m_lock;
};

template <class I, int Type>
class CSwDocumentOf : public CSwDocument, public platform::com::Object<DispatchStub<I>> {
 public:
  CSwDocumentOf() : CSwDocument(Type) {}
  uint32_t AddRef() override { return platform::com::Object<DispatchStub<I>>::AddRef(); }
  uint32_t Release() override { return platform::com::Object<DispatchStub<I>>::Release(); }
};

class CSwPart final : public CSwDocumentOf<IPart, platform::cad::sldworks::kDocPart> {};
class CSwAssembly final : public CSwDocumentOf<IAssembly, platform::cad::sldworks::kDocAssembly> {};
class CSwDrawing final : public CSwDocumentOf<IDrawing, platform::cad::sldworks::kDocDrawing> {};

class CDocView final : public platform::com::Object<DispatchStub<IDocView>> {
 public:
  CDocView();
  // Keeps the three, then advises.
  void Init(CSwModeler* addin, platform::com::IDispatch* view, CSwDocument* document);
  void Advise();
  // Unadvises and asks the document sink to drop this view.
  void Detach();
  const EventSink& events() const { return m_events; }

 private:
  // Notification 3 detaches, 1 answers S_OK.
  platform::com::HRESULT OnNotify(platform::com::DISPID id);

  CSwModeler* m_pAddin = nullptr;
  platform::com::ComPtr<platform::com::IDispatch> m_iView;
  CSwDocument* m_pDocument = nullptr;
  EventSink m_events;
  ModuleLockHolder m_lock;
};

}  // namespace modelpanel
