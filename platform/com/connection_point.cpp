/*
 * Implements the connection point for one outgoing interface. Advise queries the sink for that
 * interface and stores the reference under a fresh cookie in a table kept in advise order.
 * Unadvise and disconnectAll drop entries, and raise walks the table to deliver an event. The
 * container pointer is handed out but never owned. The free functions advise and unadvise reach a
 * point through an object's IConnectionPointContainer and forward to it.
 */
#include "platform/com/connection_point.h"

namespace platform::com {

ConnectionPoint::ConnectionPoint(const IID& outgoing, IConnectionPointContainer* container)
    : outgoing_(outgoing), container_(container) {}

HRESULT ConnectionPoint::GetConnectionInterface(IID* iid) {
  if (!iid) return E_POINTER;
  *iid = outgoing_;
  return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
  if (!container) return E_POINTER;
  *container = container_;
  // *container is written before this check, so a caller gets null together with E_UNEXPECTED; the
  // AddRef gives the caller its own reference to release.
  if (!container_) return E_UNEXPECTED;
  container_->AddRef();
  return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, uint32_t* cookie) {
  if (!cookie) return E_POINTER;
  *cookie = 0;
  if (!sink) return E_POINTER;
  void* outgoing = nullptr;
  // The reference QueryInterface returns is adopted by the table, not AddRef'd again; a sink
  // without the outgoing interface is refused and *cookie stays 0.
  if (failed(sink->QueryInterface(outgoing_, &outgoing)) || !outgoing) return CONNECT_E_CANNOTCONNECT;
  // The interface pointer starts with its IUnknown part.
  sinks_.emplace_back(nextCookie_, ComPtr<IUnknown>::adopt(static_cast<IUnknown*>(outgoing)));
  *cookie = nextCookie_++;
  // 0 is what a failed Advise leaves in *cookie, so the counter skips it on wrap-around and goes
  // from the largest uint32_t value to 1.
  if (nextCookie_ == 0) nextCookie_ = 1;
  return S_OK;
}

HRESULT ConnectionPoint::Unadvise(uint32_t cookie) {
  for (auto it = sinks_.begin(); it != sinks_.end(); ++it) {
    if (it->first == cookie) {
      ComPtr<IUnknown> sink = std::move(it->second);
      sinks_.erase(it);
      return S_OK;  // the sink is released after the table is consistent
    }
  }
  return CONNECT_E_NOCONNECTION;
}

size_t ConnectionPoint::raise(const std::function<void(IUnknown* sink)>& raise) {
  // A snapshot keeps every sink alive for its call, whatever the handlers do
  // to the table.
  const auto snapshot = sinks_;
  size_t called = 0;
  for (const auto& [cookie, sink] : snapshot) {
    bool stillAdvised = false;
    for (const auto& s : sinks_)
      if (s.first == cookie) stillAdvised = true;
    // Example: with sinks 1 and 2 advised, if sink 1's handler unadvises sink 2, sink 2 is skipped
    // and 1 is returned; a sink advised during the event is not in the snapshot and is not called.
    if (!stillAdvised) continue;
    raise(sink.get());
    ++called;
  }
  return called;
}

void ConnectionPoint::disconnectAll() {
  // Moving the table into a local leaves sinks_ empty before any sink is released, which happens
  // when the local goes out of scope.
  auto sinks = std::move(sinks_);
  sinks_.clear();
}

HRESULT advise(IUnknown* container, IUnknown* sink, const IID& iid, uint32_t* cookie) {
  if (!container || !cookie) return E_INVALIDARG;
  ComPtr<IConnectionPointContainer> cpc;
  // A failing step's HRESULT is returned as it stands; the ComPtrs release the container and the
  // point on return.
  HRESULT hr = container->QueryInterface(IConnectionPointContainer::iid, cpc.putVoid());
  if (failed(hr)) return hr;
  ComPtr<IConnectionPoint> point;
  hr = cpc->FindConnectionPoint(iid, point.put());
  if (failed(hr)) return hr;
  return point->Advise(sink, cookie);
}

HRESULT unadvise(IUnknown* container, const IID& iid, uint32_t cookie) {
  if (!container) return E_INVALIDARG;
  ComPtr<IConnectionPointContainer> cpc;
  HRESULT hr = container->QueryInterface(IConnectionPointContainer::iid, cpc.putVoid());
  if (failed(hr)) return hr;
  ComPtr<IConnectionPoint> point;
  hr = cpc->FindConnectionPoint(iid, point.put());
  if (failed(hr)) return hr;
  return point->Unadvise(cookie);
}

}  // namespace platform::com
