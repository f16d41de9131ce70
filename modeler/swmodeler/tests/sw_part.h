// A running simulated SolidWorks for the whole test program (the connection
// is made once per process), a fresh part per test, and small helpers that
// build and inspect real bodies through the tools under test.
#pragma once
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "modeler/swmodeler/KVXSWConnection.h"
#include "modeler/swmodeler/KVXSWSelection.h"
#include "modeler/swmodeler/KVXSWTools.h"
#include "modeler/swmodeler/KVXSWVariants.h"
#include "platform/cad/sldworks/sldworks.h"
#include "platform/com/bstr.h"

#ifndef KVX_TEST_SW_VERSION
#define KVX_TEST_SW_VERSION 20
#endif

namespace swtest {

using platform::com::Bstr;
using platform::com::IDispatch;
using platform::com::Variant;
using platform::com::VARIANT_BOOL;
using platform::com::VARIANT_FALSE;
using platform::com::VARIANT_TRUE;

class SolidWorksRunning : public ::testing::Environment {
 public:
  void SetUp() override {
    sw::Installation installation;
    installation.version = KVX_TEST_SW_VERSION;
    installation.programPath = L"C:\\Program Files\\SolidWorks Corp\\SLDWORKS\\SLDWORKS.exe";
    installation.startupDelayMs = 0;
    sw::install(installation);
    sw::start();
    ASSERT_EQ(KVXSWConnection::Instance().GetStatus(), KVXSW_CONNECTED);
    ASSERT_EQ(KVXSWConnection::Instance().GetVersion(), KVX_TEST_SW_VERSION);
  }
  void TearDown() override { sw::uninstall(); }
};
// Once for the program, whichever of its files includes this.
inline ::testing::Environment* const kSolidWorksRunning =
    ::testing::AddGlobalTestEnvironment(new SolidWorksRunning);

inline KVXContour Rectangle(KVXPoint a, KVXVector u, KVXVector v) {
  const KVXPoint b = a + u, c = a + u + v, d = a + v;
  KVXContour contour;
  contour.AddLine(KVXLine(a, b));
  contour.AddLine(KVXLine(b, c));
  contour.AddLine(KVXLine(c, d));
  contour.AddLine(KVXLine(d, a));
  return contour;
}

// A full circle about the centre through the start point.
inline KVXArc CircleArc(KVXPoint centre, KVXPoint start, KVXVector normal = {0, 0, 1}) {
  return KVXArc((start - centre).Length(), start, start, centre, normal, false, true);
}
inline KVXContour Circle(KVXPoint centre, KVXPoint start, KVXVector normal = {0, 0, 1}) {
  KVXContour contour;
  contour.AddArc(CircleArc(centre, start, normal));
  return contour;
}

// A fresh part for each test; the connection is reset afterwards.
class Part : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(connection().NewPartDocument(), KVXSW_PART_READY);
    connection().RecordEntities();
  }
  void TearDown() override { connection().Reset(); }

 public:
  static KVXSWConnection& connection() { return KVXSWConnection::Instance(); }
  static ComPtr<sw::IModelDoc2> document() { return connection().GetModelDoc(); }
  static KVXSWTools& tools() { return KVXSWTools::Instance(); }

  // The active part's state as the simulated program keeps it.
  static nlohmann::json PartState() {
    const nlohmann::json model = nlohmann::json::parse(sw::running()->stateJson())["model"];
    for (const auto& d : model["documents"])
      if (d["title"] == model["active"] && d.contains("part")) return d["part"];
    return {};
  }
  static nlohmann::json FeatureState(const std::string& name) {
    const nlohmann::json part = PartState();
    for (const auto& f : part["features"])
      if (f["name"] == name) return f;
    return {};
  }
  static std::string LastFeatureName() {
    ComPtr<sw::IFeature> last;
    GetLastFeature(document().get(), last);
    if (!last) return {};
    Bstr name;
    last->GetName(name.put());
    return BstrToAnsi(name.get());
  }

  // Sketches the contours with the tools and extrudes the sketch by depth
  // along its normal; the new feature (null when none was made).
  static ComPtr<sw::IFeature> Extrude(const std::vector<KVXContour>& contours, double depth, bool merge = true) {
    ComPtr<IDispatch> plane;
    KVXVector normal;
    if (tools().DrawContourSketch(contours, {}, plane, normal) != 0) return nullptr;
    ComPtr<sw::IFeature> sketch;
    GetLastFeature(document().get(), sketch);
    document()->ClearSelection2(VARIANT_TRUE);
    VARIANT_BOOL done = VARIANT_FALSE;
    sketch->Select2(VARIANT_FALSE, 0, &done);
    ComPtr<sw::IFeatureManager> features;
    document()->GetFeatureManager(features.put());
    ComPtr<sw::IFeature> made;
    features->FeatureExtrusion(VARIANT_TRUE, VARIANT_FALSE, VARIANT_FALSE, sw::kEndBlind, sw::kEndBlind, depth, 0,
                               VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE, 0, 0, VARIANT_FALSE,
                               VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE, merge ? VARIANT_TRUE : VARIANT_FALSE,
                               VARIANT_FALSE, VARIANT_TRUE, sw::kStartSketchPlane, 0, VARIANT_FALSE, made.put());
    document()->ClearSelection2(VARIANT_TRUE);
    return made;
  }

  static void Rename(const ComPtr<sw::IFeature>& feature, const wchar_t* name) {
    ASSERT_TRUE(feature);
    ASSERT_EQ(feature->SetName(Bstr(name).get()), platform::com::S_OK);
  }

  static int32_t SelectedCount(int32_t mark) {
    ComPtr<sw::ISelectionMgr> selection;
    document()->GetSelectionManager(selection.put());
    int32_t count = -1;
    selection->GetSelectedObjectCount2(mark, &count);
    return count;
  }
};

}  // namespace swtest
