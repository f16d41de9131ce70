// Records of the extrude, revolve, fillet and chamfer features as the model
// file gives them, a feature manager that can hold a stand-in special
// model, and the arguments of the feature calls read back from the
// simulated program's call log.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "modeler/featbuild/KVXBaseFeature.h"
#include "modeler/featbuild/KVXBaseSpclFeature.h"
#include "modeler/featstore/KVXChamferData.h"
#include "modeler/featstore/KVXExtrudeData.h"
#include "modeler/featstore/KVXFilletData.h"
#include "modeler/featstore/KVXRevolveData.h"
#include "modeler/swmodeler/KVXSWFeatureFactory.h"
#include "modeler/swmodeler/KVXSWFeatureManager.h"
#include "modeler/swmodeler/tests/sw_part.h"
#include "platform/cad/sldworks/sldworks.h"

namespace swtest {

// ---- records ----

inline ExtrudeDirData Blind(KVXVector direction, double depth, int kind = ExtrudeDirData::kBlind) {
  ExtrudeDirData d;
  d.m_vecDir = direction;
  d.m_nEndType = kind;
  d.m_pEndValue = new double(depth);
  return d;
}
inline ExtrudeDirData ThroughAll(KVXVector direction) {
  ExtrudeDirData d;
  d.m_vecDir = direction;
  d.m_nEndType = ExtrudeDirData::kThroughAll;
  return d;
}
inline ExtrudeDirData UpToPoint(KVXVector direction, KVXPoint* point) {
  ExtrudeDirData d;
  d.m_vecDir = direction;
  d.m_nEndType = ExtrudeDirData::kUpToPoint;
  d.m_pEndValue = point;
  return d;
}
inline ExtrudeDirData UpToFace(KVXVector direction, KVXFace* face) {
  ExtrudeDirData d;
  d.m_vecDir = direction;
  d.m_nEndType = ExtrudeDirData::kUpToSurface;
  d.m_pEndValue = face;
  return d;
}
inline ExtrudeDirData UpToPlane(KVXVector direction, KVXPlane* plane) {
  ExtrudeDirData d = UpToFace(direction, nullptr);
  d.m_nEndSubType = 1;
  d.m_pEndValue = plane;
  return d;
}

// An extrude record of the contours; it owns the directions' values.
inline std::unique_ptr<KVXExtrudeData> ExtrudeRecord(const char* name, KVXDataType type,
                                                     std::vector<KVXContour> contours,
                                                     std::vector<ExtrudeDirData> directions, bool merge = true) {
  auto record = std::make_unique<KVXExtrudeData>();
  record->m_strName = name;
  record->m_nDataType = type;
  record->m_vecContours = std::move(contours);
  record->m_vecDirData = std::move(directions);
  record->m_bBothDirections = record->m_vecDirData.size() > 1;
  record->m_bOption1443 = merge;
  return record;
}

inline std::unique_ptr<KVXRevolveData> RevolveRecord(const char* name, KVXDataType type,
                                                     std::vector<KVXContour> contours, KVXPoint axisPoint,
                                                     KVXVector axisDirection, double angle1, int revolveType = 0,
                                                     double angle2 = 0.0) {
  auto record = std::make_unique<KVXRevolveData>();
  record->m_strName = name;
  record->m_nDataType = type;
  record->m_vecContours = std::move(contours);
  record->m_ptAxis = axisPoint;
  record->m_vecAxisDir = axisDirection;
  record->m_dAngle1 = angle1;
  record->m_dAngle2 = angle2;
  record->m_nRevolveType = revolveType;
  record->m_bOption1443 = true;
  return record;
}

inline KVXContour Segment(KVXPoint a, KVXPoint b) {
  KVXContour contour;
  contour.AddLine(KVXLine(a, b));
  return contour;
}

inline std::unique_ptr<KVXFilletData> FilletRecord(const char* name, std::vector<KVXContour> edges, double radius) {
  auto record = std::make_unique<KVXFilletData>();
  record->m_strName = name;
  record->m_nDataType = KVX_FILLET;
  record->m_vecContours = std::move(edges);
  record->m_dRadius = radius;
  return record;
}

inline std::unique_ptr<KVXChamferData> ChamferRecord(const char* name, std::vector<KVXContour> edges, double first,
                                                     double second, bool option = true) {
  auto record = std::make_unique<KVXChamferData>();
  record->m_strName = name;
  record->m_nDataType = KVX_CHAMFER;
  record->m_vecContours = std::move(edges);
  record->m_dValue1 = first;
  record->m_dValue2 = second;
  record->m_bOption1530 = option;
  return record;
}

// ---- a manager with a stand-in special model ----

// A special model that takes the sub-features' records and answers 7.
class RecordingSpecial : public KVXBaseSpecialFeature {
 public:
  using KVXBaseSpecialFeature::KVXBaseSpecialFeature;
  int DoFeature() override { return 1; }
  int DoSpecialModel(KVXBaseData* data) override {
    received.push_back(data ? data->m_strName : std::string());
    return 7;
  }
  std::vector<std::string> received;
};

class TestManager : public KVXSWFeatureManager {
 public:
  RecordingSpecial* HoldSpecial() {
    auto* special = new RecordingSpecial(this);
    m_pSpecialModel = special;  // freed by the manager
    return special;
  }
  void SetTable(const KVXFeatureTable& table) { m_featureTable = table; }
};

// Runs a feature of the record's type (made by the SolidWorks factory) on
// the connection's part; its DoFeature result and the feature itself.
struct Built {
  int result = 0;
  std::unique_ptr<KVXBaseFeature> feature;
};
inline Built RunFeature(KVXBaseFeatureManager& manager, const KVXBaseData& record) {
  KVXSWFeatureFactory factory;
  Built run;
  run.feature.reset(factory.GetFeature(record.GetDataType(), &manager));
  if (!run.feature || !run.feature->InitializeData(&record)) {
    ADD_FAILURE() << "no feature for the record";
    return run;
  }
  run.result = run.feature->DoFeature();
  return run;
}

// ---- the call log ----

// Scripted failures of earlier cases are forgotten.
inline void ClearFailures() { sw::running()->clearFailures(); }

inline size_t CallCount() { return sw::running()->calls().size(); }

// The calls since `from` to that member.
inline std::vector<std::string> CallsTo(const std::string& member, size_t from = 0) {
  std::vector<std::string> out;
  const std::vector<std::string> calls = sw::running()->calls();
  for (size_t i = from; i < calls.size(); ++i)
    if (calls[i].rfind(member + "(", 0) == 0) out.push_back(calls[i]);
  return out;
}

// The JSON arguments of the last call to the member since `from`; null
// when there was none.
inline nlohmann::json LastArguments(const std::string& member, size_t from = 0) {
  const std::vector<std::string> calls = CallsTo(member, from);
  if (calls.empty()) return nullptr;
  const std::string& call = calls.back();
  const size_t open = call.find('(');
  return nlohmann::json::parse(call.substr(open + 1, call.size() - open - 2), nullptr, false);
}

// Volume and centre of the part's solid bodies.
inline double PartVolume(double centre[3] = nullptr) {
  ComPtr<sw::IModelDocExtension> extension;
  Part::document()->GetExtension(extension.put());
  if (!extension) return -1.0;
  int32_t status = -1;
  Variant values;
  extension->GetMassProperties(1, &status, values.put());
  if (values.vt == platform::com::VT_EMPTY || VariantDoubleCount(values) < 4) return 0.0;
  double v[4];
  VariantToDoubles(v, 4, values);
  if (centre)
    for (int i = 0; i < 3; ++i) centre[i] = v[i];
  return v[3];
}

}  // namespace swtest
