/*
 * Implements CAXA's event sinks. Each base constructor fills a dispatch table that maps its event
 * interface's ids to virtual handlers, unpacking the arguments by position. AdviseSource and
 * UnadviseSource keep the source reference and the connection cookie. The application sink
 * attaches a sink to each document that is opened or created, keyed by the document's identity.
 * The transfer sink, on a drop, inserts the downloaded part with the CAXA settings files, deletes
 * that file and moves the inserted element to the hit point.
 */
#include "cad/caxaplug/caxa_event_sinks.h"

#include "platform/base/files.h"

#include <memory>
#include <string>

#include "cad/caxaplug/download_part_process.h"
#include "cad/clientcfg/ansi_text.h"
#include "cad/clientcfg/cad_folders.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/base/trace.h"
#include "platform/com/class_object.h"
#include "platform/com/connection_point.h"

namespace caxaplug {

namespace pcom = platform::com;
using pcom::ComPtr;
using pcom::DispatchArguments;
using pcom::E_FAIL;
using pcom::S_OK;
using pcom::Variant;
using pcom::VT_BOOL;
using pcom::VT_BSTR;
using pcom::VT_BYREF;
using pcom::VT_I4;
using pcom::VT_VARIANT;

namespace {

// The object identity COM compares: the IUnknown a query answers.
ComPtr<IUnknown> identityOf(IUnknown* object) {
  // A null object gives an empty pointer; comparing these identities is how two different
  // interface pointers of the same document are recognized as one object.
  ComPtr<IUnknown> identity;
  if (object) object->QueryInterface(pcom::IID_IUnknown, identity.putVoid());
  return identity;
}

// A pointer argument, whatever way the host passes the object.
IUnknown* objectArgument(const DispatchArguments& args, size_t i) { return args.at(i).unknown(); }
// Returns the variant's own BSTR without copying it, so the text belongs to the arguments.
BSTR textArgument(const DispatchArguments& args, size_t i) { return args.at(i).bstrVal; }

}  // namespace

// ---- the base layer --------------------------------------------------------------------

CZEventsSinkBase::CZEventsSinkBase(const pcom::IID& events) : DispatchObject({events}), m_events(events) {}

HRESULT CZEventsSinkBase::AdviseSource(IUnknown* source) {
  // The reference is kept whatever advise answers; the cookie that advise writes is what
  // UnadviseSource later passes back.
  m_spiSource = source;
  return pcom::advise(source, static_cast<pcom::IDispatch*>(this), m_events, &m_dwCookie);
}

void CZEventsSinkBase::UnadviseSource() {
  // With no source held there is nothing to unadvise, so a second call does nothing.
  if (!m_spiSource) return;
  // The source goes before the sink's last reference could.
  ComPtr<IUnknown> source = std::move(m_spiSource);
  // The local keeps the source alive through the unadvise; m_spiSource is already empty, so
  // IsAttached is false and a reentrant call returns early.
  pcom::unadvise(source.get(), m_events, m_dwCookie);
  m_dwCookie = 0;
}

// Ids 1 to 6 of the application event interface; the document events pass the document as a
// variant, which objectArgument unpacks.
CZAppEventsSink::CZAppEventsSink() : CZEventsSinkBase(caxasim::DIID__IZApplicationEvents) {
  auto& t = table();
  t.method(1, "ApplicationEvent1", {VT_VARIANT}, [this](const DispatchArguments& a, Variant&) {
    return OnApplicationEvent1(objectArgument(a, 0));
  });
  t.method(2, "ApplicationClosing", {}, [this](const DispatchArguments&, Variant&) { return OnApplicationClosing(); });
  t.method(3, "ApplicationEvent3", {VT_BSTR, VT_BSTR}, [this](const DispatchArguments& a, Variant&) {
    return OnApplicationEvent3(textArgument(a, 0), textArgument(a, 1));
  });
  t.method(4, "DocumentOpened", {VT_VARIANT}, [this](const DispatchArguments& a, Variant&) {
    return OnDocumentOpened(objectArgument(a, 0));
  });
  t.method(5, "DocumentCreated", {VT_VARIANT}, [this](const DispatchArguments& a, Variant&) {
    return OnDocumentCreated(objectArgument(a, 0));
  });
  t.method(6, "ApplicationEvent6", {VT_BSTR}, [this](const DispatchArguments& a, Variant&) {
    return OnApplicationEvent6(textArgument(a, 0));
  });
}

CZDocEventsSink::CZDocEventsSink() : CZEventsSinkBase(caxasim::DIID__IZDocEvents) {
  auto& t = table();
  // Both selection events take the same five arguments; the last is a by-reference bool that the
  // handler can write through the pointer.
  const std::vector<pcom::VARTYPE> selection{VT_VARIANT, VT_VARIANT, VT_VARIANT, VT_I4, VT_BYREF | VT_BOOL};
  t.method(1, "DocEvent1", selection, [this](const DispatchArguments& a, Variant&) {
    return OnDocEvent1(objectArgument(a, 0), objectArgument(a, 1), objectArgument(a, 2), a.integer(3),
                       a.reference(4).pboolVal);
  });
  t.method(2, "DocEvent2", selection, [this](const DispatchArguments& a, Variant&) {
    return OnDocEvent2(objectArgument(a, 0), objectArgument(a, 1), objectArgument(a, 2), a.integer(3),
                       a.reference(4).pboolVal);
  });
  t.method(3, "DocEvent3", {}, [this](const DispatchArguments&, Variant&) { return OnDocEvent3(); });
  t.method(4, "DocEvent4", {}, [this](const DispatchArguments&, Variant&) { return OnDocEvent4(); });
  t.method(5, "DocEvent5", {}, [this](const DispatchArguments&, Variant&) { return OnDocEvent5(); });
  t.method(6, "DocEvent6", {VT_VARIANT}, [this](const DispatchArguments& a, Variant&) {
    return OnDocEvent6(objectArgument(a, 0));
  });
  t.method(7, "DocEvent7", {VT_BSTR}, [this](const DispatchArguments& a, Variant&) {
    return OnDocEvent7(textArgument(a, 0));
  });
  t.method(8, "DocEvent8", {VT_BSTR}, [this](const DispatchArguments& a, Variant&) {
    return OnDocEvent8(textArgument(a, 0));
  });
  t.method(9, "DocEvent9", {VT_BSTR, VT_BOOL}, [this](const DispatchArguments& a, Variant&) {
    return OnDocEvent9(textArgument(a, 0), a.boolean(1));
  });
}

CZUniDataTransferEventsSink::CZUniDataTransferEventsSink()
    : CZEventsSinkBase(caxasim::DIID__IZUniDataTransferEvents) {
  // The third argument is read with toInt64, so it keeps its full width whatever integer type
  // carries it.
  table().method(1, "TransferDrop", {VT_I4, VT_I4, VT_VARIANT, VT_I4}, [this](const DispatchArguments& a, Variant&) {
    return OnTransferDrop(a.integer(0), a.integer(1), a.at(2).toInt64(), a.integer(3));
  });
}

// ---- the application's sink ------------------------------------------------------------

CCaxaPlugAppEventsSink::~CCaxaPlugAppEventsSink() {
  // Each document sink is unadvised before the map releases it, and the documents before the
  // application.
  for (auto& [document, sink] : m_docSinks) sink->Detach();
  m_docSinks.clear();
  DetachApplication();
}

HRESULT CCaxaPlugAppEventsSink::AttachApplication(IUnknown* application) {
  if (!application) {
    // A null application clears any held reference and fails.
    m_spiSource = nullptr;
    return E_FAIL;
  }
  return AdviseSource(application);
}

HRESULT CCaxaPlugAppEventsSink::DetachApplication() {
  UnadviseSource();
  return S_OK;
}

HRESULT CCaxaPlugAppEventsSink::AttachDocument(IUnknown* document) {
  if (!document) return E_FAIL;
  // A new sink is made on every call, even for a document that is already held; the map decides
  // which sink stays.
  auto sink = pcom::make<CCaxaPlugDocEventsSink>();
  if (!sink) return E_FAIL;
  sink->Attach(document);
  // Keyed by the document's identity; the sink holds the document alive. A
  // sink that this one replaces is detached first, so that the document
  // does not keep it advised for good.
  auto& entry = m_docSinks[identityOf(document).get()];
  if (entry) entry->Detach();
  entry = sink;
  return S_OK;
}

void CCaxaPlugAppEventsSink::AttachFromEvent(IUnknown* document) {
  if (!document) return;
  ComPtr<caxasim::IZDoc> spiDocDisp;
  // Only objects that answer IZDoc get a sink, and the sink advises on the IZDoc pointer rather
  // than on the event's argument.
  if (pcom::succeeded(document->QueryInterface(caxasim::IZDoc::iid, spiDocDisp.putVoid())) && spiDocDisp)
    AttachDocument(spiDocDisp.get());
}

HRESULT CCaxaPlugAppEventsSink::OnApplicationClosing() {
  // Only the application is unadvised; the document sinks stay in the map until this sink is
  // destroyed.
  DetachApplication();
  return S_OK;
}

HRESULT CCaxaPlugAppEventsSink::OnDocumentOpened(IUnknown* document) {
  AttachFromEvent(document);
  return S_OK;
}

HRESULT CCaxaPlugAppEventsSink::OnDocumentCreated(IUnknown* document) {
  AttachFromEvent(document);
  return S_OK;
}

// ---- a document's sink -----------------------------------------------------------------

HRESULT CCaxaPlugDocEventsSink::Attach(IUnknown* document) {
  if (!document) return E_FAIL;
  // The same object keeps its existing connection and cookie instead of being advised again.
  if (m_spiSource && identityOf(m_spiSource.get()) == identityOf(document)) return S_OK;
  Detach();
  AdviseSource(document);
  return S_OK;
}

HRESULT CCaxaPlugDocEventsSink::Detach() {
  UnadviseSource();
  return S_OK;
}

// ---- the data-transfer sink ------------------------------------------------------------

HRESULT CCaxaPlugUniDataTransferEventsSink::AttachTransferManager(IUnknown* manager) {
  if (!manager) {
    m_spiSource = nullptr;
    return E_FAIL;
  }
  return AdviseSource(manager);
}

HRESULT CCaxaPlugUniDataTransferEventsSink::DetachTransferManager() {
  UnadviseSource();
  return S_OK;
}

HRESULT CCaxaPlugUniDataTransferEventsSink::OnTransferDrop(int32_t first, int32_t second, int64_t transfer,
                                                           int32_t) {
  // A zero in any of the first three arguments rejects the drop before any file is read.
  if (first == 0 || second == 0 || transfer == 0) return E_FAIL;

  // The same two settings files as the message window's insert handling.
  std::wstring folder;
  // The converted paths live in NewText buffers that last for the whole handler.
  clientcfg::GetCadClientCfgDir(folder);
  const platform::base::NewText<char> customBom(clientcfg::CStringToAnsi(folder + L"\\CaxaCustomBom.xml"));
  const platform::base::NewText<char> userSet(clientcfg::CStringToAnsi(folder + L"\\CaxaUserSet.xml"));
  CDownLoadPartProcess downPart;
  // A non-zero insertion result fails the event, and the downloaded file is then kept.
  if (downPart.InsertDownloadedPart(customBom.get(), userSet.get()) != 0) return E_FAIL;
  // The part is in the scene: its downloaded file goes, as on the message
  // road; only the file that was inserted.
  platform::base::deleteFile(downPart.PartFile());

  // From here on, a failure returns E_FAIL with the part already inserted and its file deleted;
  // nothing is undone.
  ComPtr<caxasim::IZElement> spiSceneEle = downPart.GetInsertedPart();
  if (!spiSceneEle) return E_FAIL;

  // The host hands the transfer object's pointer in the event's argument.
  auto* spiTransfer = reinterpret_cast<caxasim::IZUniDataTransfer*>(static_cast<intptr_t>(transfer));
  ComPtr<caxasim::IZPoint> spiHitPoint;
  ComPtr<IUnknown> spiHitEle;
  // Only the resulting pointers are checked, not the calls' results.
  spiTransfer->get_HitPoint(spiHitPoint.put());
  spiTransfer->get_HitElement(spiHitEle.put());
  // Without a hit point there is nowhere to move the part.
  if (!spiHitPoint) return E_FAIL;

  // When an element was hit, its position becomes the hit point's reference before the coordinates
  // are read; a hit object that is not an IZElement fails the drop.
  if (spiHitEle) {
    auto spiSceneEle2 = spiHitEle.as<caxasim::IZElement>();
    if (!spiSceneEle2) return E_FAIL;
    ComPtr<caxasim::IZPosition> spiGPos2;
    spiSceneEle2->get_Position(spiGPos2.put());
    spiHitPoint->put_Reference(spiGPos2.get());
  }

  double fNewPosX = 0.0, fNewPosY = 0.0, fNewPosZ = 0.0;
  spiHitPoint->get_X(&fNewPosX);
  spiHitPoint->get_Y(&fNewPosY);
  spiHitPoint->get_Z(&fNewPosZ);

  ComPtr<caxasim::IZPosition> spiGPos;
  spiSceneEle->get_Position(spiGPos.put());
  if (!spiGPos) return E_FAIL;
  double fOldPosX = 0.0, fOldPosY = 0.0, fOldPosZ = 0.0;
  spiGPos->GetOrigin(&fOldPosX, &fOldPosY, &fOldPosZ);

  // For example, a hit point of (100, 50, 0) and an origin of (20, 10, 0) give a move of (80, 40,
  // 0), which shifts the origin by exactly that amount.
  const double move[3] = {fNewPosX - fOldPosX, fNewPosY - fOldPosY, fNewPosZ - fOldPosZ};
  ComPtr<caxasim::IZDirection> spiDirection;
  pcom::coCreateInstance(caxasim::CLSID_ZDirection, nullptr, pcom::CLSCTX_ALL, caxasim::IZDirection::iid,
                         spiDirection.putVoid());
  // Only the direction pointer is checked, not the creation's result.
  if (!spiDirection) return E_FAIL;
  spiDirection->SetVector(move);

  // The move comes from the application's move maker.
  ComPtr<caxasim::IZMoveMaker> spiMoveMaker;
  // Without an application object that answers IZMoveMaker, the drop fails after the insertion.
  if (g_spiBaseApp) spiMoveMaker = g_spiBaseApp.as<caxasim::IZMoveMaker>();
  if (!spiMoveMaker) return E_FAIL;
  ComPtr<caxasim::IZMove> spiMove;
  spiMoveMaker->CreateTranslation(spiDirection.get(), spiMove.put());
  if (!spiMove) return E_FAIL;

  // Transform changes only the position object, so the element gets the moved position only when
  // it is written back with put_Position.
  spiGPos->Transform(spiMove.get());
  spiSceneEle->put_Position(spiGPos.get());
  return S_OK;
}

}  // namespace caxaplug
