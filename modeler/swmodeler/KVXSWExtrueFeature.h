// An extrude record built in the open SolidWorks part: an extruded boss, or
// an extruded cut for data type 2. The contours are sketched on a plane
// found or made for them; the vertex points and faces that the end
// conditions need are made or looked up and selected with the marks the
// extrusion expects. In a special model (gear, spline, spring) the record is
// handed to the special-model feature instead.
#pragma once
#include "modeler/featbuild/KVXBaseSketchFeatures.h"
#include "modeler/swmodeler/SldWorksApi.h"

class KVXSWExtrueFeature : public KVXBaseExturdeFeature {
 public:
  explicit KVXSWExtrueFeature(KVXBaseFeatureManager* manager);
  ~KVXSWExtrueFeature() override;

  // The special model's result when the manager holds one; -1 when the
  // record cannot be built (a direction without the point or face its end
  // condition needs) or its sketch cannot be drawn; otherwise 1, whatever
  // CreateFeature achieved (see GetModelerResult).
  int DoFeature() override;
  bool DebugSave(const char* path) override;

  // The template's steps: the sketch is drawn by DoFeature.
  int OpenSketch() override { return 1; }
  int CloseSketch() override { return 1; }
  int DrawContour(const KVXContour*) override { return 1; }
  int SelectSketch() override { return 1; }
  int PrepareFeature() override { return 1; }
  // Selects what the end conditions need and calls the extrusion or the
  // cut; always 1. The modeller result says whether a feature came back.
  int CreateFeature() override;

  const KVXVector& GetSketchNormal() const { return m_vecSketchNormal; }

 private:
  // Whether every direction the record uses holds the value its end
  // condition needs.
  bool DirectionsUsable() const;

  KVXVector m_vecSketchNormal;
  ComPtr<platform::com::IDispatch> m_pSketchPlane;
};
