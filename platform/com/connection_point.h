// Connection points: an object that raises events offers
// IConnectionPointContainer; each outgoing interface has an IConnectionPoint
// with which sinks Advise (and get a cookie) and Unadvise. ConnectionPoint is
// a ready implementation that an event source embeds and raises events
// through; advise()/unadvise() are AtlAdvise/AtlUnadvise.
#pragma once
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/com/unknown.h"
#include "platform/com/platformcom_export.h"

namespace platform::com {

inline constexpr HRESULT CONNECT_E_NOCONNECTION = hresult(0x80040200);
inline constexpr HRESULT CONNECT_E_ADVISELIMIT = hresult(0x80040201);
inline constexpr HRESULT CONNECT_E_CANNOTCONNECT = hresult(0x80040202);

struct IConnectionPointContainer;

struct IConnectionPoint : IUnknown {
  static constexpr IID iid = guid("B196B286-BAB4-101A-B69C-00AA00341D07");
  virtual HRESULT GetConnectionInterface(IID* iid) = 0;
  virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
  // CONNECT_E_CANNOTCONNECT when the sink does not offer the outgoing interface.
  virtual HRESULT Advise(IUnknown* sink, uint32_t* cookie) = 0;
  // CONNECT_E_NOCONNECTION for an unknown cookie.
  virtual HRESULT Unadvise(uint32_t cookie) = 0;

 protected:
  ~IConnectionPoint() = default;
};

struct IConnectionPointContainer : IUnknown {
  static constexpr IID iid = guid("B196B284-BAB4-101A-B69C-00AA00341D07");
  // CONNECT_E_NOCONNECTION when the object raises no events of that interface.
  virtual HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** point) = 0;

 protected:
  ~IConnectionPointContainer() = default;
};

// The connection point of one outgoing interface. The container that owns it
// is held without a reference (it lives as long as the container).
class PLATFORMCOM_API ConnectionPoint final : public Object<IConnectionPoint> {
 public:
  ConnectionPoint(const IID& outgoing, IConnectionPointContainer* container);

  HRESULT GetConnectionInterface(IID* iid) override;
  HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
  HRESULT Advise(IUnknown* sink, uint32_t* cookie) override;
  HRESULT Unadvise(uint32_t cookie) override;

  size_t sinkCount() const { return sinks_.size(); }
  // Calls `raise` on every advised sink (as the outgoing interface), in
  // advise order. A sink that unadvises (or advises another) during the
  // event is handled: the event goes to the sinks advised when it started
  // that are still advised. Returns the number of sinks called.
  size_t raise(const std::function<void(IUnknown* sink)>& raise);
  // The container drops its sinks when it goes away.
  void disconnectAll();

 private:
  IID outgoing_;
  IConnectionPointContainer* container_;
  std::vector<std::pair<uint32_t, ComPtr<IUnknown>>> sinks_;
  uint32_t nextCookie_ = 1;
};

// AtlAdvise: finds the container's connection point for iid and advises the
// sink on it.
PLATFORMCOM_API HRESULT advise(IUnknown* container, IUnknown* sink, const IID& iid, uint32_t* cookie);
// AtlUnadvise.
PLATFORMCOM_API HRESULT unadvise(IUnknown* container, const IID& iid, uint32_t cookie);

}  // namespace platform::com
