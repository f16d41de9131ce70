// The add-in's event sinks: one on CAXA's application, one per open
// document and one on the data-transfer manager. Each is a dispatch sink in
// two layers: a base class per event interface (CZAppEventsSink,
// CZDocEventsSink, CZUniDataTransferEventsSink) maps the event interface's
// dispatch ids to virtual handlers that answer S_OK, and the add-in's class
// overrides the handlers it needs.
#pragma once
#include <cstdint>
#include <map>

#include "platform/cad/caxa/caxasim.h"
#include "platform/com/dispatch_table.h"
#include "platform/com/unknown.h"

namespace caxaplug {

using platform::com::BSTR;
using platform::com::HRESULT;
using platform::com::IUnknown;

// A dispatch sink of one event interface, advised on one source object.
class CZEventsSinkBase : public platform::com::DispatchObject {
 public:
  bool IsAttached() const { return m_spiSource != nullptr; }

 protected:
  explicit CZEventsSinkBase(const platform::com::IID& events);
  // Holds a counted reference to the source and advises this sink on its
  // connection point; the advise result.
  HRESULT AdviseSource(IUnknown* source);
  // When a source is held: unadvises and releases it.
  void UnadviseSource();

  platform::com::ComPtr<IUnknown> m_spiSource;

 private:
  platform::com::IID m_events;
  uint32_t m_dwCookie = 0;
};

// DIID__IZApplicationEvents.
class CZAppEventsSink : public CZEventsSinkBase {
 public:
  virtual HRESULT OnApplicationEvent1(IUnknown*) { return platform::com::S_OK; }
  virtual HRESULT OnApplicationClosing() { return platform::com::S_OK; }
  virtual HRESULT OnApplicationEvent3(BSTR, BSTR) { return platform::com::S_OK; }
  virtual HRESULT OnDocumentOpened(IUnknown*) { return platform::com::S_OK; }
  virtual HRESULT OnDocumentCreated(IUnknown*) { return platform::com::S_OK; }
  virtual HRESULT OnApplicationEvent6(BSTR) { return platform::com::S_OK; }

 protected:
  CZAppEventsSink();
};

// DIID__IZDocEvents.
class CZDocEventsSink : public CZEventsSinkBase {
 public:
  virtual HRESULT OnDocEvent1(IUnknown*, IUnknown*, IUnknown*, int32_t, platform::com::VARIANT_BOOL*) {
    return platform::com::S_OK;
  }
  virtual HRESULT OnDocEvent2(IUnknown*, IUnknown*, IUnknown*, int32_t, platform::com::VARIANT_BOOL*) {
    return platform::com::S_OK;
  }
  virtual HRESULT OnDocEvent3() { return platform::com::S_OK; }
  virtual HRESULT OnDocEvent4() { return platform::com::S_OK; }
  virtual HRESULT OnDocEvent5() { return platform::com::S_OK; }
  virtual HRESULT OnDocEvent6(IUnknown*) { return platform::com::S_OK; }
  virtual HRESULT OnDocEvent7(BSTR) { return platform::com::S_OK; }
  virtual HRESULT OnDocEvent8(BSTR) { return platform::com::S_OK; }
  virtual HRESULT OnDocEvent9(BSTR, bool) { return platform::com::S_OK; }

 protected:
  CZDocEventsSink();
};

// DIID__IZUniDataTransferEvents. The transfer object's pointer comes as a
// 64-bit integer (VT_I8): a 32-bit long cannot carry a pointer here.
class CZUniDataTransferEventsSink : public CZEventsSinkBase {
 public:
  virtual HRESULT OnTransferDrop(int32_t, int32_t, int64_t, int32_t) { return platform::com::S_OK; }

 protected:
  CZUniDataTransferEventsSink();
};

class CCaxaPlugDocEventsSink final : public CZDocEventsSink {
 public:
  // E_FAIL for null; S_OK at once when it already holds the same object;
  // otherwise drops the held document, holds the new one and advises on it
  // (the advise result is not used).
  HRESULT Attach(IUnknown* document);
  HRESULT Detach();
};

class CCaxaPlugAppEventsSink final : public CZAppEventsSink {
 public:
  CCaxaPlugAppEventsSink() = default;
  // Detaches and releases every document sink, then the application.
  ~CCaxaPlugAppEventsSink() override;

  HRESULT AttachApplication(IUnknown* application);
  HRESULT DetachApplication();
  // Creates a document sink, attaches it to the document and keeps it under
  // the document's identity (an earlier sink of that document is replaced).
  HRESULT AttachDocument(IUnknown* document);
  size_t DocumentSinkCount() const { return m_docSinks.size(); }

  HRESULT OnApplicationClosing() override;
  HRESULT OnDocumentOpened(IUnknown* document) override;
  HRESULT OnDocumentCreated(IUnknown* document) override;

 private:
  void AttachFromEvent(IUnknown* document);
  std::map<IUnknown*, platform::com::ComPtr<CCaxaPlugDocEventsSink>> m_docSinks;
};

class CCaxaPlugUniDataTransferEventsSink final : public CZUniDataTransferEventsSink {
 public:
  HRESULT AttachTransferManager(IUnknown* manager);
  HRESULT DetachTransferManager();
  // A part dropped onto the scene: inserts the downloaded part and moves it
  // to the transfer's hit point.
  HRESULT OnTransferDrop(int32_t first, int32_t second, int64_t transfer, int32_t fourth) override;
};

}  // namespace caxaplug
