// The sketch-based abstract features (extrude, revolve, wrap). Their DoFeature
// is a fixed template: every contour of the record is sketched (open, draw,
// close, select), then the feature is prepared and created, and the colour is
// applied when the manager exports colours. The CAD binding supplies the steps.
#pragma once
#include "modeler/featbuild/KVXBaseFeature.h"
#include "modeler/featstore/KVXContour.h"
#include "modeler/featstore/KVXExtrudeData.h"
#include "modeler/featstore/KVXRevolveData.h"
#include "modeler/featstore/KVXWrapData.h"
#include "modeler/featbuild/featbuild_export.h"

// Extrusion (record types 1 to 3); the class name is spelled as the CAD
// bindings know it.
class FEATBUILD_API KVXBaseExturdeFeature : public KVXBaseFeature {
 public:
  explicit KVXBaseExturdeFeature(KVXBaseFeatureManager* manager);
  ~KVXBaseExturdeFeature() override;

  bool InitializeData(const KVXBaseData* data) override;
  int DoFeature() override;

  virtual int OpenSketch() = 0;
  virtual int CloseSketch() = 0;
  virtual int DrawContour(const KVXContour* contour) = 0;
  virtual int SelectSketch() = 0;
  virtual int PrepareFeature() = 0;
  virtual int CreateFeature() = 0;

  const KVXExtrudeData& GetExtrudeData() const { return m_extrudeData; }

 protected:
  virtual int ApplyColorAttribute();

  KVXExtrudeData m_extrudeData;
};

// Revolution (record types 4 and 5).
class FEATBUILD_API KVXBaseRevolveFeature : public KVXBaseFeature {
 public:
  explicit KVXBaseRevolveFeature(KVXBaseFeatureManager* manager);
  ~KVXBaseRevolveFeature() override;

  bool InitializeData(const KVXBaseData* data) override;
  int DoFeature() override;

  virtual int OpenSketch() = 0;
  virtual int CloseSketch() = 0;
  virtual int DrawContour(const KVXContour* contour) = 0;
  virtual int SelectSketch() = 0;
  virtual int PrepareFeature() = 0;
  virtual int CreateFeature() = 0;

 protected:
  virtual int ApplyColorAttribute();

  KVXRevolveData m_revolveData;
};

// Wrap (record type 17).
class FEATBUILD_API KVXBaseWrapFeature : public KVXBaseFeature {
 public:
  explicit KVXBaseWrapFeature(KVXBaseFeatureManager* manager);
  ~KVXBaseWrapFeature() override;

  bool InitializeData(const KVXBaseData* data) override;
  int DoFeature() override;

  virtual int OpenSketch() = 0;
  virtual int CloseSketch() = 0;
  virtual int DrawContour(const KVXContour* contour) = 0;
  virtual int SelectSketch() = 0;
  virtual int PrepareFeature() = 0;
  virtual int CreateFeature() = 0;

 protected:
  virtual int ApplyColorAttribute();

  KVXWrapData m_wrapData;
};
