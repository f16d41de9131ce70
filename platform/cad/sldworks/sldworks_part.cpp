// The modelling members of a part document.
#include "platform/cad/sldworks/sldworks_state.h"

namespace platform::cad::sldworks {

namespace pc = platform::com;
using pc::E_NOTIMPL;

HRESULT DocumentImpl::GetExtension(IModelDocExtension**) { return E_NOTIMPL; }
HRESULT DocumentImpl::GetSketchManager(ISketchManager**) { return E_NOTIMPL; }
HRESULT DocumentImpl::GetFeatureManager(IFeatureManager**) { return E_NOTIMPL; }
HRESULT DocumentImpl::GetSelectionManager(ISelectionMgr**) { return E_NOTIMPL; }
HRESULT DocumentImpl::FirstFeature(IFeature**) { return E_NOTIMPL; }
HRESULT DocumentImpl::ClearSelection2(VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT DocumentImpl::ClearSelection() { return E_NOTIMPL; }
HRESULT DocumentImpl::SetAddToDB(VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT DocumentImpl::InsertSketch(VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT DocumentImpl::Insert3DSketch(VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT DocumentImpl::CreatePoint(double, double, double, IDispatch**) { return E_NOTIMPL; }
HRESULT DocumentImpl::EditRebuild(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT DocumentImpl::ViewZoomToFit() { return E_NOTIMPL; }
HRESULT DocumentImpl::CreatePlaneFixed(pc::VARIANT, pc::VARIANT, pc::VARIANT, VARIANT_BOOL, IDispatch**) {
  return E_NOTIMPL;
}
HRESULT DocumentImpl::BlankSketch() { return E_NOTIMPL; }
HRESULT DocumentImpl::BlankRefGeom() { return E_NOTIMPL; }
HRESULT DocumentImpl::InsertAxis(VARIANT_BOOL, VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT DocumentImpl::InsertHelix(VARIANT_BOOL, VARIANT_BOOL, VARIANT_BOOL, VARIANT_BOOL, int32_t, double, double,
                                  double, double, double) {
  return E_NOTIMPL;
}
HRESULT DocumentImpl::InsertCompositeCurve(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT DocumentImpl::InsertFeatureShell(double, VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT DocumentImpl::SelectByRay(pc::VARIANT, int32_t, VARIANT_BOOL*) { return E_NOTIMPL; }

}  // namespace platform::cad::sldworks
