/*
 * Event sinks for one open document and its model views. A CSwDocument advises the document's
 * events and keeps a table of CDocView sinks keyed by view pointer, each entry holding references
 * to the view and its sink; a CDocView advises one view and points back at its document sink. Both
 * hand their EventSink's reference counting to the object itself. A destroy notification runs
 * Detach: the document sink unadvises, detaches every view sink (each erasing its own table
 * entry), then asks the add-in to erase the document's entry, which may hold the last reference.
 */
#include "modeler/modelpanel/SwDocument.h"

#include "modeler/modelpanel/SwModeler.h"

namespace modelpanel {

namespace pc = platform::com;
namespace sw = platform::cad::sldworks;

// The event interface is chosen by the document type; notifications go to OnNotify, and the sink's
// AddRef and Release go to this object.
CSwDocument::CSwDocument(int type)
    : m_nType(type),
      m_events(
          sw::documentEventsIid(type), [this](pc::DISPID id, pc::DISPPARAMS*) { return OnNotify(id); },
          [this] { return AddRef(); }, [this] { return Release(); }) {}

pc::HRESULT CSwDocument::OnNotify(pc::DISPID id) {
  if (id == sw::kDocumentDestroyNotify) {
    // The table's reference may be the last one: keep this sink alive until
    // the notification returns.
    pc::ComPtr<CSwDocument> self(this);
    Detach();
  }
  return pc::S_OK;
}

void CSwDocument::Init(CSwModeler* addin, pc::IDispatch* document) {
  m_pAddin = addin;
  m_iDocument = document;
  // The type-library version must be set before Attach advises; with no add-in it is 0.
  m_events.SetTypeLibVersion(addin ? addin->GetEventTypeLibMajor() : 0);
  Attach();
}

void CSwDocument::Attach() {
  if (!m_iDocument) return;
  m_events.Advise(m_iDocument.get());
  auto faces = pc::ComPtr<pc::IDispatch>(m_iDocument).as<sw::IModelDocAddins>();
  if (!faces) return;
  pc::ComPtr<pc::IDispatch> view;
  faces->GetFirstModelView(view.put());
  while (view) {
    // Views already in the table are skipped, so a second Attach only adds sinks for views that
    // are new.
    if (m_views.find(view.get()) == m_views.end()) {
      auto sink = pc::make<CDocView>();
      sink->Init(m_pAddin, view.get(), this);
      m_views[view.get()] = ViewEntry{view, sink};
    }
    pc::ComPtr<pc::IDispatch> next;
    if (auto modelView = view.as<sw::IModelView>()) modelView->GetNext(next.put());
    view = next;
  }
}

void CSwDocument::Detach() {
  m_events.Unadvise(m_iDocument.get());
  // Each view's Detach erases its own entry: move on before the call.
  for (auto it = m_views.begin(); it != m_views.end();) {
    pc::ComPtr<CDocView> sink = it->second.sink;
    ++it;
    sink->Detach();
  }
  if (m_pAddin) m_pAddin->DetachDocumentSink(m_iDocument.get());
}

void CSwDocument::RemoveViewSink(pc::IDispatch* view) {
  auto found = m_views.find(view);
  if (found == m_views.end()) return;
  m_views.erase(found);
}

CDocView::CDocView()
    : m_events(
          sw::kModelViewEventsIid, [this](pc::DISPID id, pc::DISPPARAMS*) { return OnNotify(id); },
          [this] { return AddRef(); }, [this] { return Release(); }) {}

void CDocView::Init(CSwModeler* addin, pc::IDispatch* view, CSwDocument* document) {
  m_pAddin = addin;
  m_iView = view;
  m_pDocument = document;
  m_events.SetTypeLibVersion(addin ? addin->GetEventTypeLibMajor() : 0);
  Advise();
}

void CDocView::Advise() { m_events.Advise(m_iView.get()); }

void CDocView::Detach() {
  pc::ComPtr<CDocView> self(this);  // the view table holds the last reference
  m_events.Unadvise(m_iView.get());
  if (m_pDocument) m_pDocument->RemoveViewSink(m_iView.get());
}

pc::HRESULT CDocView::OnNotify(pc::DISPID id) {
  if (id == sw::kViewDestroyNotify) Detach();
  return pc::S_OK;
}

}  // namespace modelpanel
