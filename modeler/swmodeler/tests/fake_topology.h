// Hand-made model edges, curves and bodies answering the SolidWorks
// interfaces that edge matching reads: for the cases a modelling kernel does
// not make on demand (periodic B-spline parameter arrays, helix-like edges,
// damaged arrays) and for exact control of curve kinds and parameters.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "modeler/swmodeler/SldWorksApi.h"
#include "platform/com/safearray.h"
#include "platform/com/variant.h"

namespace fake {

using platform::com::BSTR;
using platform::com::DISPID;
using platform::com::DISPPARAMS;
using platform::com::EXCEPINFO;
using platform::com::HRESULT;
using platform::com::IDispatch;
using platform::com::IID;
using platform::com::LCID;
using platform::com::VARIANT;
using platform::com::VARIANT_BOOL;

// IDispatch of objects reached through their vtables only.
#define FAKE_NO_DISPATCH                                                                                      \
  HRESULT GetTypeInfoCount(uint32_t* count) override {                                                       \
    *count = 0;                                                                                               \
    return platform::com::S_OK;                                                                               \
  }                                                                                                           \
  HRESULT GetTypeInfo(uint32_t, LCID, void**) override { return platform::com::E_NOTIMPL; }                   \
  HRESULT GetIDsOfNames(const IID&, wchar_t**, uint32_t, LCID, DISPID*) override {                            \
    return platform::com::E_NOTIMPL;                                                                          \
  }                                                                                                           \
  HRESULT Invoke(DISPID, const IID&, LCID, uint16_t, DISPPARAMS*, VARIANT*, EXCEPINFO*, uint32_t*) override { \
    return platform::com::E_NOTIMPL;                                                                          \
  }

inline void PutDoubles(const std::vector<double>& values, VARIANT* out) {
  // out is cleared first, so whatever it held is not simply written over.
  platform::com::variantClear(out);
  out->vt = platform::com::VT_ARRAY | platform::com::VT_R8;
  out->parray = platform::com::makeDoubleArray(values);
}

// Dimension, order, control-point count and periodicity packed into two
// doubles, as a B-spline parameter array begins.
inline std::vector<double> BSplineHeader(int32_t dimension, int32_t order, int32_t count, int32_t periodic) {
  // Four 32-bit ints take exactly the 16 bytes of two doubles.
  const int32_t header[4] = {dimension, order, count, periodic};
  std::vector<double> packed(2);
  // memcpy moves the bits unchanged, so a reader that copies them back gets the ints again; a
  // numeric conversion would garble them.
  std::memcpy(packed.data(), header, sizeof header);
  return packed;
}

class Curve : public platform::com::Object<sw::ICurve> {
 public:
  FAKE_NO_DISPATCH
  int32_t kind = sw::kCurveLine;
  bool bcurve = false;
  // A vector left empty makes its getter return S_OK with the VARIANT untouched, which stands for
  // a missing array.
  std::vector<double> circle, ellipse, bspline;

  HRESULT Identity(int32_t* k) override {
    *k = kind;
    return platform::com::S_OK;
  }
  HRESULT IsBcurve(VARIANT_BOOL* b) override {
    *b = bcurve ? platform::com::VARIANT_TRUE : platform::com::VARIANT_FALSE;
    return platform::com::S_OK;
  }
  HRESULT GetCircleParams(VARIANT* p) override { return Give(circle, p); }
  HRESULT GetEllipseParams(VARIANT* p) override { return Give(ellipse, p); }
  // Line parameters are not served, so a line is known only through Identity and the edge's
  // params.
  HRESULT GetLineParams(VARIANT*) override { return platform::com::E_NOTIMPL; }
  HRESULT GetBCurveParams(VARIANT_BOOL, VARIANT_BOOL, VARIANT_BOOL, VARIANT* p) override { return Give(bspline, p); }

 private:
  static HRESULT Give(const std::vector<double>& values, VARIANT* out) {
    // Only a non-empty vector is written, so the caller's VARIANT keeps whatever it held on entry.
    if (!values.empty()) PutDoubles(values, out);
    return platform::com::S_OK;
  }
};

class Edge : public platform::com::Object<sw::IEdge, sw::IEntity> {
 public:
  FAKE_NO_DISPATCH
  ComPtr<Curve> curve = platform::com::make<Curve>();
  // Eleven zeros by default; tests overwrite them to give an edge its own parameters, short arrays
  // included.
  std::vector<double> params = std::vector<double>(11, 0.0);
  // Selections made through the entity: (append, mark) per call.
  std::vector<std::pair<bool, int32_t>> selections;

  HRESULT GetCurve(sw::ICurve** c) override {
    *c = curve.get();
    // The caller receives a reference of its own, so the count is raised before the pointer is
    // handed out.
    curve->AddRef();
    return platform::com::S_OK;
  }
  HRESULT GetCurveParams2(VARIANT* p) override {
    PutDoubles(params, p);
    return platform::com::S_OK;
  }
  HRESULT GetTwoAdjacentFaces2(sw::IFace2**, sw::IFace2**) override { return platform::com::E_NOTIMPL; }
  HRESULT GetStartVertex(sw::IVertex**) override { return platform::com::E_NOTIMPL; }
  HRESULT GetEndVertex(sw::IVertex**) override { return platform::com::E_NOTIMPL; }
  HRESULT GetBody(sw::IBody2**) override { return platform::com::E_NOTIMPL; }
  HRESULT Select2(VARIANT_BOOL append, int32_t mark, VARIANT_BOOL* done) override {
    // Each call is recorded and always reported as done, so tests read back exactly how edge
    // matching selected.
    selections.emplace_back(append != 0, mark);
    *done = platform::com::VARIANT_TRUE;
    return platform::com::S_OK;
  }
  HRESULT Select4(VARIANT_BOOL, sw::ISelectData*, VARIANT_BOOL*) override { return platform::com::E_NOTIMPL; }
};

class Body : public platform::com::Object<sw::IBody2> {
 public:
  FAKE_NO_DISPATCH
  std::vector<ComPtr<Edge>> edges;

  HRESULT GetName(BSTR*) override { return platform::com::E_NOTIMPL; }
  HRESULT GetFeatureCount(int32_t*) override { return platform::com::E_NOTIMPL; }
  HRESULT GetFeatures(VARIANT*) override { return platform::com::E_NOTIMPL; }
  HRESULT GetFaceCount(int32_t*) override { return platform::com::E_NOTIMPL; }
  HRESULT GetFaces(VARIANT*) override { return platform::com::E_NOTIMPL; }
  // Agrees with the number of elements GetEdges puts in its array.
  HRESULT GetEdgeCount(int32_t* count) override {
    *count = static_cast<int32_t>(edges.size());
    return platform::com::S_OK;
  }
  HRESULT GetEdges(VARIANT* out) override {
    // With no edges the VARIANT is left as it came and S_OK is still returned.
    if (edges.empty()) return platform::com::S_OK;
    platform::com::SAFEARRAY* array =
        platform::com::safeArrayCreate(platform::com::VT_DISPATCH, 0, static_cast<uint32_t>(edges.size()));
    for (size_t i = 0; i < edges.size(); ++i)
      platform::com::safeArrayPutElement(array, static_cast<int32_t>(i),
                                         static_cast<IDispatch*>(static_cast<sw::IEdge*>(edges[i].get())));
    out->vt = platform::com::VT_ARRAY | platform::com::VT_DISPATCH;
    out->parray = array;
    return platform::com::S_OK;
  }
  HRESULT GetVertexCount(int32_t*) override { return platform::com::E_NOTIMPL; }
  HRESULT GetVertices(VARIANT*) override { return platform::com::E_NOTIMPL; }
  HRESULT Select2(VARIANT_BOOL, sw::ISelectData*, VARIANT_BOOL*) override { return platform::com::E_NOTIMPL; }
  HRESULT GetMaterialPropertyValues(int32_t, VARIANT, VARIANT*) override { return platform::com::E_NOTIMPL; }
  HRESULT SetMaterialPropertyValues(VARIANT, int32_t, VARIANT) override { return platform::com::E_NOTIMPL; }
  HRESULT GetVolume(double*) override { return platform::com::E_NOTIMPL; }
};

}  // namespace fake
