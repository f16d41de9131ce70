// Internal to the simulated SolidWorks: not one of its public headers, for
// its own sources only.
//
// What the files of a part document's interfaces share: the managers and the
// extension that the document hands out (each a view on the part, in a file
// of its own), the helix that both the document and the feature manager make,
// and the hand-out of a view as the interface the caller asked for.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/cad/sldworks/sldworks_part.h"

namespace platform::cad::sldworks {

// ---- the part's managers and extension ----
platform::com::ComPtr<ISelectionMgr> makeSelectionManager(std::weak_ptr<PartModel> part);     // sldworks_selection.cpp
platform::com::ComPtr<ISketchManager> makeSketchManager(std::weak_ptr<PartModel> part);       // sldworks_sketch.cpp
platform::com::ComPtr<IFeatureManager> makeFeatureManager(std::weak_ptr<PartModel> part);     // sldworks_feature_manager.cpp
platform::com::ComPtr<IModelDocExtension> makeExtension(std::weak_ptr<PartModel> part);       // sldworks_extension.cpp

// ---- helices (sldworks_helix.cpp) ----

// One stretch of a helix: from height z0 to z1 along the axis, its pitch
// changing linearly with the turned angle from p0 to p1.
struct HelixSection {
  double z0, z1, p0, p1;
};

// Makes the helix feature on the selected sketch's circle; null when there
// is none or the sections cannot wind.
std::shared_ptr<FeatureData> makeHelix(PartModel& part, const std::string& member, const nlohmann::json& arguments,
                                       bool reversed, bool clockwise, double startAngle,
                                       const std::vector<HelixSection>& sections);

// ---- handing out ----

// Hands out the object as the interface T (null stays null).
template <class T>
HRESULT handOutAs(const platform::com::ComPtr<IDispatch>& object, T** out) {
  if (!out) return platform::com::E_POINTER;
  *out = nullptr;
  if (!object) return platform::com::S_OK;
  return object->QueryInterface(T::iid, reinterpret_cast<void**>(out));
}

}  // namespace platform::cad::sldworks
