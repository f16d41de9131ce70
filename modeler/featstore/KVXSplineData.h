// Special records of the straight involute splines. KVXCylInvoluteSplinesData:
// splines on a cylinder, data types 28 to 31 internal (hub) and 32 to 35
// external (shaft), four tooth forms each. KVXConicalInvoluteSplineData:
// splines on a cone, 36 internal and 37 external. toothgen builds the space
// outline, the blank circles, the sweep path and (conical) the cone.
#pragma once
#include <vector>

#include "modeler/featstore/KVXSpecialModelData.h"
#include "modeler/featstore/featstore_export.h"

// Basic-rack coefficients of a cylindrical spline's tooth form.
struct KVXSplineCoefficients {
  double m_dMajorFactor;   // major-diameter factor
  double m_dMinorFactor;   // minor-diameter factor
  double m_dFilletFactor;  // fillet-radius factor
};

// The coefficient row of data types 28 to 35; false for any other type.
FEATSTORE_API bool KVXSplineCoefficientsOf(int type, KVXSplineCoefficients& row);

class FEATSTORE_API KVXCylInvoluteSplinesData : public KVXSpecialModelData {
 public:
  double m_dFaceWidth;      // read and written; no computation uses it
  double m_dPressureAngle;  // degrees
  double m_dModule;
  int m_nTeeth;
  double m_dLength;         // length of the sweep path
  double m_dWallThickness;  // internal forms: the hub's wall outside the major circle

  std::vector<KVXContour> m_blankContours;  // internal: minor and outer circle; external: major circle
  std::vector<KVXContour> m_toothContours;  // one tooth space
  std::vector<KVXContour> m_pathContours;   // one line
  KVXAxis m_gearAxis;

  KVXCylInvoluteSplinesData();
  KVXCylInvoluteSplinesData(XMLParser* parser, bool color);
  KVXCylInvoluteSplinesData(const KVXCylInvoluteSplinesData& other);
  KVXCylInvoluteSplinesData& operator=(const KVXCylInvoluteSplinesData& other);
  ~KVXCylInvoluteSplinesData() override;

  bool WriteXML() override;
  // Reads the design values and builds the geometry; false when the builder
  // failed (the values were still read).
  bool ReadXML() override;
  // Builds the geometry members; false when the builder failed or the type
  // has no coefficient row.
  bool GSplinesToSweep();

 private:
  void CopyData(const KVXCylInvoluteSplinesData& other);
};

class FEATSTORE_API KVXConicalInvoluteSplineData : public KVXSpecialModelData {
 public:
  double m_dPressureAngle;  // degrees
  double m_dModule;
  int m_nTeeth;
  double m_dLength;         // cone length
  double m_dConeDiameter;   // 36: hub bore at the start of the cone
  double m_dWallThickness;  // 36: the hub's wall outside the major circle

  std::vector<KVXContour> m_blankContours;      // 36: the hub's outer circle
  std::vector<KVXContour> m_toothContours;      // one tooth space
  std::vector<KVXContour> m_pathContours;       // one line
  std::vector<KVXContour> m_shaftConeContours;  // 37: one per cone circle
  std::vector<KVXContour> m_hubConeContours;    // 36: one per cone circle
  std::vector<KVXContour> m_coneLineContours;   // one line
  KVXAxis m_gearAxis;

  KVXConicalInvoluteSplineData();
  KVXConicalInvoluteSplineData(XMLParser* parser, bool color);
  KVXConicalInvoluteSplineData(const KVXConicalInvoluteSplineData& other);
  KVXConicalInvoluteSplineData& operator=(const KVXConicalInvoluteSplineData& other);
  ~KVXConicalInvoluteSplineData() override;

  bool WriteXML() override;
  // Reads the design values and builds the geometry; false when the builder
  // failed or the type is no conical spline (the values were still read).
  bool ReadXML() override;
  // True when the builder succeeded and the geometry was made.
  bool GConSplinesToSweep();

 private:
  void CopyData(const KVXConicalInvoluteSplineData& other);
};
